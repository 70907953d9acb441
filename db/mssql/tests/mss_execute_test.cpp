// The statements against the simulated server: the exact batches that the
// statement commands send, with their option items; the execution's
// outcomes; the cursor connection's statements; and the small answers.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "db/common/commands.h"
#include "db/mssql/mss_connection.h"
#include "db/mssql/mss_driver.h"
#include "db/mssql/tests/mss_server_test.h"

namespace {

using namespace mss_test;

// Runs the driver's real handlers on a logged-in connection. A test takes mark() before a command
// and passes it to batches_since() afterwards, which reads what the library calls left in the
// server's journal from that position on.
class MssStatementTest : public MssLoggedInTest {
protected:
    // The batches sent since the mark, as the library shows them: the text
    // quoted, the option items where they stand.
    std::vector<std::string> batches_since(size_t mark) const {
        std::vector<std::string> shown;
        const std::vector<sim::JournalEntry>& journal = server_.journal();
        for (size_t i = mark; i < journal.size(); ++i) {
            const sim::JournalEntry& e = journal[i];
            // Both ways of sending count, the blocking dbsqlexec and dbsqlsend, which does not
            // wait for the reply. Other library calls and other kinds of entry are skipped.
            if (e.kind != sim::JournalEntry::Kind::Call || (e.name != "dbsqlexec" && e.name != "dbsqlsend")) continue;
            // The batch follows the word "batch " in the entry, and 6 is the length of that marker
            // with its blank. An entry without the marker is shown whole, so it turns up in the
            // comparison instead of vanishing.
            const size_t at = e.detail.find("batch ");
            shown.push_back(at == std::string::npos ? e.detail : e.detail.substr(at + 6));
        }
        return shown;
    }
    // A position in the journal, good until clear_journal() is called; after that a new mark is
    // needed.
    size_t mark() const { return server_.journal().size(); }
    // The connection's session on the server.
    int session() const {
        // Finds the logon in the journal, so it works as long as the journal has not been cleared
        // since the login. Without a logon entry the answer is 0.
        for (const sim::JournalEntry& e : server_.journal())
            if (e.kind == sim::JournalEntry::Kind::Logon) return e.session;
        return 0;
    }
    // A rule that answers only with the session options given.
    static sim::Rule rule_with(std::string sql, std::map<std::string, std::string> options, sim::Reply reply = {}) {
        // Ties the answer to the state of the session: when such a rule answers, the options were
        // in force at the moment the statement arrived, which the list of batches alone would not
        // prove.
        sim::Rule r = rule(std::move(sql), std::move(reply));
        r.options = std::move(options);
        return r;
    }
    // Builds a single unnamed integer column with one row per value, the shape of the lookups for
    // object, column and identity values.
    static sim::Rule int_query(std::string sql, std::vector<int64_t> values) {
        std::vector<sim::Row> rows;
        for (int64_t v : values) rows.push_back({sim::Value::of_int(v)});
        return sim::query_rule(std::move(sql), {sim::column("", sim::Kind::Int4)}, std::move(rows));
    }
};

const std::map<std::string, std::string> kNoexec = {{"noexec", "on"}};

// What each statement command sends, piece by piece, with its option
// items, and what it answers.
TEST_F(MssStatementTest, BatchesThatReachTheServer) {
    // Stands in for the host variable that receives the identity value. The cases hold its
    // address, so it is declared ahead of them and outlives them.
    int32_t identity = 0;
    // In batches, a bracketed item is an option set or cleared through the library, shown where it
    // stands in the batch. The syntax check sets NOEXEC in a batch of its own and clears it behind
    // the statement, so the statement is still compiled under the option. For an EXECUTE the
    // clearing is a separate batch.
    struct Case {
        const char* what;
        uint16_t command;
        std::function<void()> arrange;
        std::vector<sim::Rule> rules;
        std::vector<std::string> batches;
        uint32_t result = 0;
    };
    // Returns a function instead of acting at once, because the cases are built together before
    // the first one runs and would otherwise overwrite each other's context fields.
    const auto with_text = [this](const char* text, uint16_t word_arg = 0, uint32_t first_arg = 0) {
        return [this, text, word_arg, first_arg] {
            set_text(text);
            ctx_->word_arg = word_arg;
            ctx_->first_arg = first_arg;
        };
    };
    const auto identity_of = [this, &identity](const char* table) {
        return [this, &identity, table] {
            ctx_->second_arg = u32_from_ptr(table);
            ctx_->first_arg = u32_from_ptr(&identity);
            // The size of the receiving variable goes with its address, 4 bytes for this int32_t.
            ctx_->fourth_arg = sizeof identity;
            ctx_->fifth_arg = 0;
        };
    };
    // Takes the name as it should appear after quoting, not as the host passes it. The batches end
    // in a blank that the rule text lacks, and the syntax check sends leading blanks its rule
    // lacks; the exact spacing is therefore checked in batches.
    const auto max_identity = [](const char* from) { return int_query(std::string("select MAX(IDENTITYCOL) from ") + from, {41}); };
    // As first_arg this asks for an object id, and so does 0x80000000; both have the top bit set.
    // A value such as 77 is instead taken as the id of a table, and the text as the name of one of
    // its columns.
    const uint32_t kObject = 0xFFFFFFFFu;
    // The identity cases show how a name is split at its dots and judged part by part. Plain
    // identifiers, properly delimited parts and the empty owner in sales..orders stay as they are.
    // In a]b.order details both parts need brackets and the inner ] is doubled, giving
    // [a]]b].[order details]. For [a]b the bracket closes before the part ends, so the whole part
    // is wrapped again as [[a]]b]. Object lookups put the name in a string literal, so there a
    // single quote is doubled.
    const Case cases[] = {
        {"syntax check: the statement compiled only, NOEXEC off after it", CMD_CHECK_SYNTAX,
         with_text("  select a from t"), {rule_with("select a from t", kNoexec)},
         {"[set DBNOEXEC]", "\"  select a from t\" [clear DBNOEXEC]"}},
        {"syntax check of an EXECUTE: its OUTPUT batch compiled only", CMD_CHECK_SYNTAX,
         with_text(" EXECUTE p @a = 5 output"),
         {int_query("select object_id('p')", {0}),
          rule_with("DECLARE @P001 int SELECT @P001 = 5 EXECUTE p @a = @P001 output SELECT @P001", kNoexec)},
         {"\"select object_id('p')\"", "[set DBNOEXEC]",
          "\"DECLARE @P001 int SELECT @P001 = 5 EXECUTE p @a = @P001 output SELECT @P001 \"", "[clear DBNOEXEC]"}},
        {"access plan: SHOWPLAN and NOEXEC around the statement", CMD_EXPLAIN, with_text("select a from t"),
         {rule_with("select a from t", {{"noexec", "on"}, {"showplan", "on"}})},
         {"[set DBSHOWPLAN] [set DBNOEXEC]", "\"select a from t\"", "[clear DBNOEXEC] [clear DBSHOWPLAN]"}},
        {"describe only: FMTONLY first, the statement under it", CMD_PREPARE_SELECT, with_text("\t select a from t"),
         {rule("set FMTONLY ON", [] { sim::Reply r; r.set_options = {{"fmtonly", "on"}}; return r; }()),
          rule_with("select a from t", {{"fmtonly", "on"}},
                    sim::query_rule("", {sim::column("a", sim::Kind::Int4)}, {}).reply),
          rule("set FMTONLY OFF", [] { sim::Reply r; r.set_options = {{"fmtonly", "off"}}; return r; }())},
         {"\"set FMTONLY ON\"", "\"\t select a from t\""}},
        {"executed at once: the statement alone", CMD_PREPARE_SELECT, with_text("select a from t", 1),
         {int_query("select a from t", {1})}, {"\"select a from t\""}},
        {"object id with the owner", CMD_GET_OBJECT_ID,
         [&] { with_text("t'1", 0, kObject)(); set(&ctx_->owner, "o'x"); },
         {int_query("select object_id('o''x.t''1')", {77})}, {"\"select object_id('o''x.t''1')\""}, 77},
        {"object id with the user: an owner starting with a blank is none", CMD_GET_OBJECT_ID,
         [&] { with_text("t", 0, kObject)(); set(&ctx_->owner, " x"); set(&ctx_->user_id, "b'ob"); },
         {int_query("select object_id('b''ob.t')", {78})}, {"\"select object_id('b''ob.t')\""}, 78},
        {"object id of the bare name", CMD_GET_OBJECT_ID, with_text("t", 0, 0x80000000u),
         {int_query("select object_id('t')", {79})}, {"\"select object_id('t')\""}, 79},
        {"column id", CMD_GET_OBJECT_ID, with_text("c'1", 0, 77),
         {int_query("select colid from syscolumns where name = 'c''1' and id = 77", {3})},
         {"\"select colid from syscolumns where name = 'c''1' and id = 77\""}, 3},
        {"column id: no row is 0", CMD_GET_OBJECT_ID, with_text("c", 0, 77),
         {sim::query_rule("select colid from syscolumns where name = 'c' and id = 77", {sim::column("", sim::Kind::Int4)}, {})},
         {"\"select colid from syscolumns where name = 'c' and id = 77\""}, 0},
        {"max identity: owner and name of plain identifiers", CMD_GET_IDENTITY_VALUE, identity_of("dbo.orders"),
         {max_identity("dbo.orders")}, {"\"select MAX(IDENTITYCOL) from dbo.orders \""}, 1},
        {"max identity: delimited parts stand", CMD_GET_IDENTITY_VALUE, identity_of("[order details].\"x\"\"y\""),
         {max_identity("[order details].\"x\"\"y\"")}, {"\"select MAX(IDENTITYCOL) from [order details].\"x\"\"y\" \""}, 1},
        {"max identity: a database with the default owner", CMD_GET_IDENTITY_VALUE, identity_of("sales..orders"),
         {max_identity("sales..orders")}, {"\"select MAX(IDENTITYCOL) from sales..orders \""}, 1},
        {"max identity: other parts bracketed, ] doubled", CMD_GET_IDENTITY_VALUE, identity_of("a]b.order details"),
         {max_identity("[a]]b].[order details]")}, {"\"select MAX(IDENTITYCOL) from [a]]b].[order details] \""}, 1},
        {"max identity: a pasted statement stays a name", CMD_GET_IDENTITY_VALUE, identity_of("t; drop table u"),
         {max_identity("[t; drop table u]")}, {"\"select MAX(IDENTITYCOL) from [t; drop table u] \""}, 1},
        {"max identity: an unclosed delimiter is bracketed", CMD_GET_IDENTITY_VALUE, identity_of("[t"),
         {max_identity("[[t]")}, {"\"select MAX(IDENTITYCOL) from [[t] \""}, 1},
        {"max identity: a delimited part followed by more is bracketed", CMD_GET_IDENTITY_VALUE, identity_of("[a]b"),
         {max_identity("[[a]]b]")}, {"\"select MAX(IDENTITYCOL) from [[a]]b] \""}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (sim::Rule r : c.rules) {
            // Several cases use the same statement text under different options. Limiting a rule
            // to one use keeps an earlier case from answering for a later one. The rule is a copy
            // because the cases are const.
            r.uses = 1;
            server_.add_rule(r);
        }
        set(&ctx_->owner, nullptr);
        set(&ctx_->user_id, nullptr);
        // Back to 0, so a 41 found afterwards was written by this case and not left by the one
        // before.
        identity = 0;
        // Has to follow the resets above, as some of the cases set the owner or the user
        // themselves.
        c.arrange();
        const size_t before = mark();
        send(c.command);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        // Compared before the cancel below, which is why the describe-only case lists FMTONLY ON
        // without the matching OFF.
        EXPECT_EQ(batches_since(before), c.batches);
        if (c.command == CMD_EXPLAIN) {
            ASSERT_NE(+ctx_->result, 0u);
            // The plan text passes to the caller: the connection no longer points to it, and
            // whoever receives it returns it to the context's pool.
            char* plan = ptr_from_u32<char>(ctx_->result);
            EXPECT_STREQ(plan, "COMMAND: select a from t\r\n\r\n");
            EXPECT_EQ(conn().plan_text, nullptr);
            host_mem_free(ctx_->pool, plan);
        } else if (c.command == CMD_GET_IDENTITY_VALUE) {
            EXPECT_EQ(identity, 41);
        } else {
            EXPECT_EQ(+ctx_->result, c.result);
        }
        // Ends whatever the case left open, including the describe-only mode that stays on until a
        // cancel. The session must then have no options set, or the next case's rules would meet a
        // state they don't expect.
        send(CMD_CANCEL);
        EXPECT_EQ(server_.options(session()), (std::map<std::string, std::string>{})) << "options left set";
    }
}

// The reply changes the session's options on the simulated server, so later rules that ask for an
// option see the effect of a SET statement sent as plain text. An option answered with "off"
// counts as not set.
sim::Reply with_options(std::map<std::string, std::string> options) {
    sim::Reply reply;
    reply.set_options = std::move(options);
    return reply;
}

// A reply that carries a message and no result set, for testing how the driver judges the message
// itself.
sim::Reply with_message(sim::Message message) {
    sim::Reply reply;
    reply.messages.push_back(std::move(message));
    return reply;
}

// The execution of the host's statements: what is sent, the answer, the
// flags it leaves, and the clean-up of a failure.
TEST_F(MssStatementTest, ExecutionOutcomes) {
    const sim::Rule fmtonly_on = rule("set FMTONLY ON", with_options({{"fmtonly", "on"}}));
    const sim::Rule fmtonly_off = rule("set FMTONLY OFF", with_options({{"fmtonly", "off"}}));
    struct Case {
        const char* what;
        const char* text;
        uint16_t command;
        uint16_t word_arg;
        std::vector<sim::Rule> rules;
        std::vector<std::string> batches;  // of the command and of a CMD_CANCEL after it
        int32_t return_code;
        const char* message;
        uint8_t flags_before;
        uint8_t flags_after;  // of MSS_SHARED_DBPROC and MSS_FMTONLY_ON, before the cancel
        int cancels;          // dbcancel calls of the command
    };
    // The last two rows mark the boundary for messages. Number 3902 is dropped although its
    // severity is 16, so the statement succeeds without a cancel. Number 5701 has just severity
    // 10, yet it becomes the return code and costs one dbcancel. The number decides here, not the
    // severity.
    const Case cases[] = {
        {"no text", nullptr, CMD_EXECUTE, 0, {}, {}, 999, "Null string passed to Execute request", 0, 0, 0},
        {"describe only keeps the shared connection's flag and FMTONLY until the cancel", "  select a from t",
         CMD_PREPARE_SELECT, 0, {fmtonly_on, rule_with("select a from t", {{"fmtonly", "on"}}), fmtonly_off},
         {"\"set FMTONLY ON\"", "\"  select a from t\"", "\"set FMTONLY OFF\""}, 0, "", MSS_SHARED_DBPROC,
         MSS_SHARED_DBPROC | MSS_FMTONLY_ON, 0},
        {"executed at once clears the shared connection's flag", "  select a from t", CMD_PREPARE_SELECT, 1,
         {rule("select a from t")}, {"\"  select a from t\""}, 0, "", MSS_SHARED_DBPROC, 0, 0},
        {"a described statement that fails switches FMTONLY off", "select x from t", CMD_PREPARE_SELECT, 0,
         {fmtonly_on, rule("select x from t", failing(207, 16, "Invalid column name 'x'.")), fmtonly_off},
         {"\"set FMTONLY ON\"", "\"select x from t\"", "\"set FMTONLY OFF\""}, 207, "Invalid column name 'x'.", 0,
         0, 1},
        {"errors a statement may leave are removed", "drop table t", CMD_EXECUTE, 0,
         {rule("drop table t", with_message(notice(3902, 16, "no transaction")))}, {"\"drop table t\""}, 0, "", 0, 0,
         0},
        {"any other message fails the statement and cancels it", "use sales", CMD_EXECUTE_IMMEDIATE, 0,
         {rule("use sales", with_message(notice(5701, 10, "Changed database context to 'sales'.")))},
         {"\"use sales\""}, 5701, "Changed database context to 'sales'.", 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (sim::Rule r : c.rules) {
            r.uses = 1;
            server_.add_rule(r);
        }
        // Replaces the two bits under test and keeps the others as the login left them.
        conn().flags = static_cast<uint8_t>((conn().flags & ~(MSS_SHARED_DBPROC | MSS_FMTONLY_ON)) | c.flags_before);
        set_text(c.text);
        ctx_->word_arg = c.word_arg;
        const size_t before = mark();
        // The calls are counted over the whole journal, so the command's share is the difference.
        // It is taken before CMD_CANCEL is sent, so that cancel's own work is not included.
        const int cancels = count_calls("dbcancel");
        send(c.command);
        EXPECT_EQ(+ctx_->return_code, c.return_code);
        EXPECT_STREQ(ctx_->message, c.message);
        // Tells when FMTONLY was switched off, which the batch list cannot, as it also covers the
        // cancel. A successful describe still has the flag here; a failed one has lost it already.
        EXPECT_EQ(conn().flags & (MSS_SHARED_DBPROC | MSS_FMTONLY_ON), c.flags_after);
        EXPECT_EQ(count_calls("dbcancel") - cancels, c.cancels);
        send(CMD_CANCEL);
        EXPECT_EQ(conn().flags & MSS_FMTONLY_ON, 0);
        EXPECT_EQ(batches_since(before), c.batches);
        // Nothing is left for the next command.
        send(CMD_ROWS_AFFECTED);
        // An error still queued from the statement would come out as the status of this unrelated
        // command.
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        server_.clear_journal();
    }
}

// A statement that does not compile: the check and the plan report the
// server's error, the plan text is freed, and the options go off again.
TEST_F(MssStatementTest, FailedChecksAndPlansSwitchTheirOptionsOff) {
    const struct {
        uint16_t command;
        std::map<std::string, std::string> options;
        std::vector<std::string> batches;
    } cases[] = {
        {CMD_CHECK_SYNTAX, kNoexec, {"[set DBNOEXEC]", "\"selec a from t\" [clear DBNOEXEC]"}},
        {CMD_EXPLAIN, {{"noexec", "on"}, {"showplan", "on"}},
         {"[set DBSHOWPLAN] [set DBNOEXEC]", "\"selec a from t\"", "[clear DBNOEXEC] [clear DBSHOWPLAN]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        sim::Rule r = rule_with("selec a from t", c.options);
        // The error is part of a rule that needs the options, so receiving 102 also shows that
        // they were on when the statement was compiled. It is a parse error, and the batches
        // expected are those of a successful run: failing must not skip the clearing of the
        // options.
        r.reply.parse_error = sim::Error{102, "Incorrect syntax near 'a'.", 15, 1};
        r.uses = 1;
        server_.add_rule(r);
        set_text("selec a from t");
        const size_t before = mark();
        send(c.command);
        EXPECT_EQ(+ctx_->return_code, 102);
        EXPECT_STREQ(ctx_->message, "Incorrect syntax near 'a'.");
        // No plan is handed over after a failure, so the caller has nothing to free; the driver
        // has to release the text itself.
        EXPECT_EQ(+ctx_->result, 0u);
        EXPECT_EQ(conn().plan_text, nullptr);
        EXPECT_EQ(batches_since(before), c.batches);
        // Checked without a cancel in between, so the failing command must have cleared its
        // options on its own.
        EXPECT_EQ(server_.options(session()), (std::map<std::string, std::string>{}));
        send(CMD_ROWS_AFFECTED);
        EXPECT_EQ(+ctx_->return_code, 0) << "nothing left queued: " << ctx_->message;
    }
}

// Results without columns are read past with their rows dropped; the first
// result with columns is left for the fetch.
TEST_F(MssStatementTest, TheFirstResultWithColumnsIsLeftForTheFetch) {
    sim::Rule batch = int_query("update t set a = 1 select a from t", {5, 6});
    sim::ResultSet update;
    update.rows_affected = 3;
    // Places the update, which has 3 affected rows and no columns, ahead of the select, so the
    // execution has to step over it to reach the rows.
    batch.reply.results.insert(batch.reply.results.begin(), update);
    server_.add_rule(batch);
    set_text("update t set a = 1 select a from t");
    send(CMD_EXECUTE);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    const DBPROC dbproc = mss_dbproc(ctx_);
    // A count of 1 shows that the select is the current result; the update would give 0.
    ASSERT_EQ(dbnumcols(dbproc), 1);
    DBINT a = 0;
    // The binding must come before dbnextrow(), which copies the column into the bound variable as
    // it reads the row.
    dbbind(dbproc, 1, INTBIND, 0, &a);
    EXPECT_EQ(dbnextrow(dbproc), DB_ROW_READ);
    // The first value, so the execution consumed no row of this result. The row with 6 is still
    // unread, and the cancel that follows discards it before the bound variable goes out of scope.
    EXPECT_EQ(a, 5);
    send(CMD_CANCEL);
}

}  // namespace
