// Fuzz target: the rewrite of an arbitrary statement into the
// output-parameter batch, on a connection to a lenient simulated server that
// knows every procedure, and the send of the batch built.  Checked: the
// texts and flags agree, every text ends inside its capacity, the look-ups
// quote what they paste, and nothing is left allocated.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "db/common/commands.h"
#include "db/common/host_services.h"
#include "db/common/lib_entry.h"
#include "db/mssql/mss_connection.h"
#include "db/mssql/mss_driver.h"
#include "platform/host/host_control.h"
#include "platform/sim/fuzz/fuzz_checks.h"
#include "platform/sim/sim.h"
#include "platform/win16/win16_control.h"

// Each input becomes one statement for mss_rewrite_output_exec and, when the flags report a batch,
// the batch's four texts are checked and then sent by mss_exec_output_batch. The server's journal
// is the evidence for both steps: it is emptied before each one and read after it, first for the
// look-ups and then for the batch. The session, its context and its connection serve all inputs,
// so a run must end with the flags clear, the text pointers null and as many live blocks as it
// began with.
extern "C" const win16::ModuleResources qs_module_resources;

namespace {

// The text is a regular expression, so a parenthesis meant literally has to be escaped, as the
// object_id rule does. The reply is the one result set given.
sim::Rule pattern(std::string regex, sim::ResultSet result) {
    sim::Rule r;
    r.match.how = sim::Match::How::Pattern;
    r.match.text = std::move(regex);
    r.reply.results.push_back(std::move(result));
    return r;
}

// The driver loaded and logged in once, in front of the server.
struct Session {
    sim::Server server;
    DriverContext* ctx = nullptr;

    // The order matters: the driver library is started before a context is made, and the server
    // has its login and rules and is installed before CMD_LOGIN is sent.
    Session() {
        const HINSTANCE instance = win16::register_module(&qs_module_resources);
        fuzz::check(drv_lib_main(instance, 0, qs_module_resources.heap_size, const_cast<char*>("")) != 0, "load");
        server.set_lenient(true);
        server.add_server({"SRV", {"master"}, "master"});
        server.add_login({"bob", "pw", "SRV", std::nullopt});
        sim::ResultSet id;
        id.columns = {sim::column("", sim::Kind::Int4)};
        // Every object name gets the id 7. The column rule below and the text expected in
        // check_look_ups both contain this 7, so the three must change together.
        id.rows = {{sim::Value::of_int(7)}};
        server.add_rule(pattern("select object_id\\('.*'\\)", id));
        sim::ResultSet type;
        type.columns = {sim::column("type", sim::Kind::Int1), sim::column("length", sim::Kind::Int2)};
        type.rows = {{sim::Value::of_int(106), sim::Value::of_int(17)}};
        server.add_rule(pattern("select type, length from syscolumns where id = 7 and name = '.*'", type));
        sim::install(&server);
        ctx = qshost::new_context(QS_MSS_ROUT);
        qshost::set_text(ctx, &ctx->log_id, "bob");
        qshost::set_text(ctx, &ctx->log_pass, "pw");
        qshost::set_text(ctx, &ctx->server_name, "SRV");
        qshost::send(ctx, CMD_LOGIN);
        // The connection is tested as well as the return code because the fuzz entry dereferences
        // mss_connection(ctx) without a test of its own.
        fuzz::check(ctx->return_code == 0 && mss_connection(ctx), "the login");
    }
};

Session& session() {
    static Session s;
    return s;
}

// A pasted text between single quotes holds no quote that is not doubled.
bool quoted(std::string_view body) {
    // At a quote the index steps onto the next character, which must be a quote too, and the loop
    // then moves past the pair. So a''b passes, a'b fails, and three quotes in a row fail because
    // the last has no partner.
    for (std::size_t i = 0; i < body.size(); ++i)
        if (body[i] == '\'' && (i + 1 >= body.size() || body[++i] != '\'')) return false;
    return true;
}

void check_look_ups(const std::vector<std::string>& sent) {
    const std::string object = "select object_id('";
    const std::string column = "select type, length from syscolumns where id = 7 and name = '";
    for (const std::string& s : sent) {
        // A statement that does not begin as an object look-up is held against the column
        // look-up's start, so one that is neither fails the next check.
        const std::string& start = s.compare(0, object.size(), object) == 0 ? object : column;
        fuzz::check(s.compare(0, start.size(), start) == 0, "only look-ups reach the server while rewriting");
        const std::size_t tail = start == object ? 2 : 1;  // "')" or "'"
        // This comes before the subtraction below, which is unsigned and would wrap for a
        // statement that stops right after its start.
        fuzz::check(s.size() >= start.size() + tail, "a look-up ends its literal");
        // For select object_id('o''x') the start has 18 characters and the tail 2 of the 24, which
        // leaves the 4 characters o''x to be checked.
        fuzz::check(quoted(std::string_view(s).substr(start.size(), s.size() - start.size() - tail)),
                    "a look-up doubles the quotes of what it pastes");
    }
}

std::size_t count(const std::string& text, const char* what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The texts of a built batch: each ends inside the capacity; the lists are
// finished and declare as many variables as they select.
std::string check_batch(const MssConnection& conn) {
    const std::size_t capacity = static_cast<std::size_t>(conn.batch_capacity);
    fuzz::check(conn.batch_capacity > 0, "a positive capacity");
    // One capacity holds for all four texts. memchr looks at no more than that many bytes, so this
    // has to pass before the std::string copies below, which read on until they meet a terminator.
    for (const char* text : {conn.batch_declare, conn.batch_assign, conn.batch_exec, conn.batch_select})
        fuzz::check(text && std::memchr(text, '\0', capacity), "every text ends inside its capacity");
    const std::string declare = conn.batch_declare;
    const std::string select = conn.batch_select;
    // The assignment counts only when its flag is set; otherwise it is taken as empty here and
    // adds nothing to the batch expected at the server.
    const std::string assign = conn.flags & MSS_BATCH_ASSIGN ? conn.batch_assign : "";
    fuzz::check(declare.rfind("DECLARE ", 0) == 0 && select.rfind("SELECT ", 0) == 0, "the lists' starts");
    fuzz::check(assign.empty() || assign.rfind("SELECT ", 0) == 0, "the assignment's start");
    // The last two characters exist for a list that is not empty, since its start was checked
    // above. "SELECT @a " passes, while "SELECT @a, " fails for its open comma.
    for (const std::string* list : {&declare, &select, &assign})
        fuzz::check(list->empty() || (list->back() == ' ' && list->compare(list->size() - 2, 2, ", ") != 0),
                    "a finished list ends in one blank");
    // Literals are the assignment's own; names and types hold no blank.
    for (const std::string* list : {&declare, &select})
        fuzz::check(list->find(",  ") == std::string::npos, "a list has one blank after each comma");
    // A list of n variables has n - 1 separators, so equal counts mean equally many variables:
    // "DECLARE @a int, @b int " and "SELECT @a, @b " have one each.
    fuzz::check(count(declare, ", ") == count(select, ", "), "as many variables declared as selected");
    const std::string exec = conn.batch_exec;
    fuzz::check(!exec.empty() && exec.back() == ' ', "the statement ends in a blank");
    // This is the order in which the server must receive the texts. Each ends in a blank, so they
    // are joined without a separator.
    return declare + assign + exec + select;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Session& s = session();
    DriverContext* ctx = s.ctx;
    MssConnection& conn = *mss_connection(ctx);
    char* text = fuzz::text_of(data, size);
    // Counted after the login, so the blocks the session itself holds are part of the figure
    // compared at the end.
    const int before = qshost::pool_stats(ctx->pool).live_blocks;
    s.server.clear_journal();
    {
        // The rewrite is called directly and not by sending a command, so a DriverCall is in scope
        // for just that call and gone before the checks.
        qshost::DriverCall call;
        mss_rewrite_output_exec(ctx, text);
    }
    check_look_ups(s.server.statements());
    const bool built = conn.flags & MSS_BATCH_OUTPUT;
    fuzz::check(built || !(conn.flags & MSS_BATCH_ASSIGN), "no assignment without a batch");
    if (built) {
        const std::string batch = check_batch(conn);
        s.server.clear_journal();
        {
            qshost::DriverCall call;
            mss_exec_output_batch(ctx, text);
        }
        const std::vector<std::string> sent = s.server.statements();
        fuzz::check(sent.size() == 1 && sent[0] == batch, "the batch reaches the server as its texts");
        // The context is used again for the next input, so a code or message left by the send must
        // not carry over.
        ctx->return_code = 0;
        ctx->message[0] = '\0';
    }
    // From here on the checks hold for both outcomes, a batch built and sent or a statement for
    // which none was built.
    fuzz::check(!(conn.flags & (MSS_BATCH_OUTPUT | MSS_BATCH_ASSIGN)), "the flags go with the texts");
    for (const char* t : {conn.batch_declare, conn.batch_assign, conn.batch_exec, conn.batch_select})
        fuzz::check(t == nullptr, "the texts are given back");
    fuzz::check(qshost::pool_stats(ctx->pool).live_blocks == before, "nothing is left allocated");
    fuzz::check(qshost::misuse_count() == 0, "no misuse of the host");
    std::free(text);
    return 0;
}
