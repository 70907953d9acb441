// Running a request script: one context per name, one simulated server at a
// time, and after every command its answer and what reached the server.
#include "tools/qshost/runner.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "db/common/catalog_records.h"
#include "db/common/commands.h"
#include "db/common/host_services.h"
#include "db/common/sql_records.h"
#include "platform/sim/sim.h"
#include "platform/win16/win16_control.h"
#include "tools/qshost/registry_queue.h"

namespace qshost_tool {

namespace {

// Executes the parsed lines in order against the current context. A send or fetch line goes
// through begin_command, which clears the results of the last command and queues the dialogs, then
// send, which runs the command and prints its answer, statements, trace and syntax, and then
// end_command. Show and expect lines read what that left in the context and in the last_ members.
// A failed expectation is counted and the run goes on; an error ends it. finish makes the last
// checks, and release frees everything in a fixed order, because contexts, driver and server
// depend on each other.
constexpr size_t MAX_READ_TEXT = 1u << 20;
constexpr size_t SHOWN_BLOB_BYTES = 16;
constexpr const char* NO_REGISTRY = "no driver loaded the message registry";

// memcpy is used because a field of a packed record need not be aligned for a 32-bit read. The
// four bytes at offset must be readable; addresses that come from a driver go through read_memory
// instead.
uint32_t read_word(const void* base, uint32_t offset) {
    uint32_t value;
    std::memcpy(&value, static_cast<const char*>(base) + offset, sizeof value);
    return value;
}

// A width of 1 gives 0xFF and a width of 2 gives 0xFFFF. A width of 4 is answered on its own,
// since shifting a 32-bit value by 32 bits is undefined.
uint32_t width_mask(uint32_t width) { return width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1; }

// The bits of an integer field, zero-extended.
uint32_t read_bits(const void* base, const FieldDesc& field) {
    uint32_t value = 0;
    // Fewer than four bytes land at the low end of the zeroed word, which gives the right number
    // on a little-endian machine. The width must not exceed 4, or the copy would run past value.
    std::memcpy(&value, static_cast<const char*>(base) + field.offset, field.width);
    return value & width_mask(field.width);
}

std::string format_integer(const FieldDesc& field, uint32_t bits) {
    switch (field.kind) {
        case FieldKind::Signed: {
            // The sign bit is the top bit of the field, not of the word. With a width of 2 and
            // bits 0xFFFE, sign is 0x8000 and the value is 65534 - 65536 = -2. The sum is done in
            // 64 bits because for a width of 4 the amount to subtract is 2 to the power 32.
            const uint32_t sign = 1u << (8 * field.width - 1);
            const int64_t value = (bits & sign) ? static_cast<int64_t>(bits) - (int64_t{sign} << 1) : bits;
            return std::to_string(value);
        }
        case FieldKind::Word:
            return format_word(bits);
        default:
            return std::to_string(bits);
    }
}

// The fields that hold a password print as one * per character, as a
// password edit does.
bool is_password_field(const FieldDesc& field) {
    // The match is on the descriptor's name, whatever record it belongs to. A new field that holds
    // a password must have one of these names, or it is printed with no more than the statement
    // masking.
    return field.name == "log_pass" || field.name == "db_pass" || field.name == "password";
}

// A text as a field prints it, quoted: a password as stars, any other text
// with the passwords of a statement in it masked.
std::string quoted_field_text(const std::string& text, bool password, Masking masking) {
    return quoted_text(password ? password_shown(text) : mask_passwords(text, masking));
}

// A text behind a far pointer, as printed: quoted, null, or unreadable.
std::string format_text_at(uint32_t address, bool password, Masking masking, PointerNames& pointers) {
    if (address == 0) return "null";
    std::string text;
    if (!read_text(address, &text)) return "<unreadable " + pointers(address) + ">";
    return quoted_field_text(text, password, masking);
}

// A u16 array as "1,2,3", up to its last non-zero number ("0" when all are).
std::string format_numbers(const void* base, const FieldDesc& field) {
    const auto* bytes = static_cast<const unsigned char*>(base) + field.offset;
    size_t count = field.width / 2;
    // Puts each number together from two bytes, low byte first, so the array may start at an odd
    // address.
    auto at = [bytes](size_t i) { return static_cast<unsigned>(bytes[2 * i] | (bytes[2 * i + 1] << 8)); };
    while (count > 1 && at(count - 1) == 0) --count;
    // Four numbers 3, 0, 1, 0 print as 3,0,1: the loop above drops only zeros at the end, and it
    // stops at one number so that an array of zeros still prints something.
    std::string text;
    for (size_t i = 0; i < count; ++i) text += (i ? "," : "") + std::to_string(at(i));
    return text;
}

std::string format_chars(const void* base, const FieldDesc& field, Masking masking) {
    const char* chars = static_cast<const char*>(base) + field.offset;
    // strnlen stops at the field's width, so a text that fills the field with no NUL after it is
    // read whole and not beyond.
    return quoted_field_text(std::string(chars, strnlen(chars, field.width)), is_password_field(field), masking);
}

void write_bytes(void* base, uint32_t offset, const void* value, size_t size) {
    std::memcpy(static_cast<char*>(base) + offset, value, size);
}

// "204800 bytes 0x4C4F4E47...": never the whole of a long value.
std::string blob_summary(uint32_t length, const std::vector<unsigned char>& bytes) {
    std::string text = std::to_string(length) + " bytes";
    if (length == 0) return text;
    text += " 0x";
    // The third limit guards against a bytes vector shorter than the length claims. A length of 3
    // shows three pairs of digits and no dots; a length of 204800 shows 16 pairs and then the
    // dots.
    const size_t shown = std::min<size_t>({length, SHOWN_BLOB_BYTES, bytes.size()});
    for (size_t i = 0; i < shown; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
        text += hex;
    }
    if (shown < length) text += "...";
    return text;
}

// A blob value at address: its u32 length, and its bytes when want_bytes.
// The reason in why when it cannot be read.
bool read_blob(uint32_t address, bool want_bytes, uint32_t* length, std::vector<unsigned char>* bytes,
               std::string* why) {
    if (address == 0) {
        *why = "null";
        return false;
    }
    // The length is read on its own first, since it decides how much more there is to read.
    if (!read_memory(address, length, sizeof *length)) {
        *why = "<unreadable " + format_word(address) + ">";
        return false;
    }
    // On this path the length is returned as it was found: neither the limit below nor the bytes
    // behind it have been checked.
    if (!want_bytes) return true;
    // Checked before the resize, so that a garbage length ends as a message and not as a huge
    // allocation.
    if (*length > MAX_BUFFER_SIZE) {
        *why = "a length of " + std::to_string(*length) + ", beyond 16 MiB";
        return false;
    }
    bytes->resize(*length);
    if (!read_memory(address + 4, bytes->data(), bytes->size())) {
        *why = std::to_string(*length) + " bytes that cannot be read";
        return false;
    }
    return true;
}

// Texts one after the other, each NUL-terminated, up to the empty one that
// ends them.
std::vector<std::string> in_place_texts(const void* base, const FieldDesc& field) {
    const char* bytes = static_cast<const char*>(base) + field.offset;
    std::vector<std::string> texts;
    // Takes the bytes A NUL B C NUL NUL as two texts: at goes from 0 to 2 to 5, where the zero
    // byte ends the loop. A text that reaches the end of the field without a NUL is cut there, and
    // the loop ends on the width.
    for (size_t at = 0; at < field.width && bytes[at];) {
        const size_t length = strnlen(bytes + at, field.width - at);
        texts.emplace_back(bytes + at, length);
        at += length + 1;
    }
    return texts;
}

bool read_texts(uint32_t address, std::vector<std::string>* texts) {
    texts->clear();
    // A null address gives false, and so does a run of MAX_LIST_ITEMS texts with no empty one
    // among them. In the second case texts holds what was read, so it must not be used after a
    // false.
    for (size_t n = 0; address && n < MAX_LIST_ITEMS; ++n) {
        std::string text;
        if (!read_text(address, &text)) return false;
        if (text.empty()) return true;
        // The step covers the text and its NUL. It has to come before the move below, which may
        // leave text empty.
        address += static_cast<uint32_t>(text.size() + 1);
        texts->push_back(std::move(text));
    }
    return false;
}

// The key of a catalog-style record: the text its first field points to.
uint32_t key_at_start(void* item) {
    // Passed to host_keytable_create as the key function, so an item put into such a table must
    // start with a 32-bit pointer to its key. The pointer itself is returned, not the text.
    uint32_t key = 0;
    std::memcpy(&key, item, sizeof key);
    return key;
}

}  // namespace

// The kernel copies for us and reports a bad address instead of faulting.
bool read_memory(uint32_t address, void* out, size_t size) {
    // Reading nothing succeeds even at address 0, so a blob of length 0 is no error.
    if (size == 0) return true;
    if (address == 0) return false;
    iovec local{out, size};
    iovec remote{ptr_from_u32<void>(address), size};
    // The call can copy less than asked when only the first part of the range is mapped. Anything
    // but the full size is a failure, and out may then hold some of the bytes.
    return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

bool read_text(uint32_t address, std::string* text) {
    text->clear();
    constexpr uint32_t page = 4096;
    // The first chunk reaches to the end of its page and the later ones are whole pages: address
    // 0x1FF0 gives 16 bytes, then reading goes on at 0x2000. A text with no NUL within the limit
    // is a failure, and text then holds what was read so far.
    while (text->size() < MAX_READ_TEXT) {
        // Never read across a page that may not be there.
        const uint32_t chunk = page - (address % page);
        char buffer[page];
        if (!read_memory(address, buffer, chunk)) return false;
        // A length below the chunk means that the NUL was found. An equal length means the text
        // goes on in the next page.
        const size_t length = strnlen(buffer, chunk);
        text->append(buffer, length);
        if (length < chunk) return true;
        address += chunk;
        if (address == 0) return false;  // ran off the end of the address space
    }
    return false;
}

Runner::Runner(std::ostream& out, std::ostream& err, std::string modules_dir)
    : out_(out), err_(err), modules_dir_(std::move(modules_dir)) {}

// Covers the run that execute ended early, where finish was not reached. After finish it does
// nothing, since release works once.
Runner::~Runner() { release(); }

// Answers null for a name not used yet; switch_context relies on that to know when to create one.
DriverContext* Runner::context(const std::string& name) const {
    for (const NamedContext& c : contexts_)
        if (c.name == name) return c.ctx;
    return nullptr;
}

// For what makes the rest of the script pointless. It returns false so that a handler can pass it
// straight on, and that false ends the run.
bool Runner::error(int line, const std::string& reason) {
    err_ << script_name_ << ":" << line << ": " << reason << "\n";
    return false;
}

// Goes to the normal output, not to stderr, so a failed expectation is part of what an
// expected-output file is compared with. The run continues, and finish turns a count above zero
// into EXIT_FAILED.
void Runner::failed(int line, const std::string& what) {
    out_ << script_name_ << ":" << line << ": " << what << "\n";
    ++failures_;
}

// Passing here means only that all lines were carried out. Failed expectations are counted in
// failures_ and judged by finish, which the caller has to call next.
int Runner::execute(const Script& script) {
    script_name_ = script.name;
    // Empty when the script was named without a folder; load_server then leaves a relative name as
    // it is.
    script_folder_ = std::filesystem::path(script.name).parent_path().string();
    for (const Line& line : script.lines)
        if (!run_line(line)) return EXIT_ERROR;
    return EXIT_PASSED;
}

// False is reserved for an error that ends the run. An expectation that fails returns true like
// any other line.
bool Runner::run_line(const Line& line) {
    switch (line.kind) {
        case Line::Kind::Driver: return load_driver(line);
        case Line::Kind::Server: return load_server(line);
        case Line::Kind::Context: switch_context(line.name); return true;
        case Line::Kind::Task: win16::set_current_task(line.task); return true;
        case Line::Kind::Set: return set_field(line);
        case Line::Kind::Send:
            begin_command();
            send(line.command);
            end_command(line.number);
            return true;
        case Line::Kind::Fetch:
            // Called once for the whole loop, so the statements and calls of all the fetches add
            // up, and a later expectation sees them as those of one command.
            begin_command();
            // Stopping at the limit is not a failure: a script may fetch a few rows only.
            for (uint32_t i = 0; i < line.limit; ++i) {
                send(line.command);
                const int32_t code = current_.ctx->return_code;
                // A row that came with a warning is a real row and is printed, but the loop still
                // ends after it, because the test further down lets only STATUS_OK go on.
                if (code == STATUS_OK || code == STATUS_ROW_WARNING) {
                    if (line.command == CMD_FETCH_NEXT && variables(current_.ctx))
                        out_ << variables_line(current_.ctx) << "\n";
                    else if (host_columns(current_.ctx))
                        out_ << row_line(current_.ctx) << "\n";
                }
                if (code != STATUS_OK) break;
            }
            end_command(line.number);
            return true;
        case Line::Kind::Expect: expect(line); return true;
        case Line::Kind::ExpectColumn: expect_column(line); return true;
        case Line::Kind::ExpectSql: expect_sql(line); return true;
        case Line::Kind::Show: show(line); return true;
        case Line::Kind::ShowRow: out_ << row_line(current_.ctx) << "\n"; return true;
        case Line::Kind::Dialog:
            // Remembers the first line of a group that waits for a command. finish names this line
            // if no send or fetch follows.
            if (pending_dialogs_.empty() && pending_boxes_.empty()) pending_line_ = line.number;
            pending_dialogs_.push_back({line.dialog.template_id, {}});
            return true;
        // Adds to the latest dialog line. There must be one since the last command, because
        // begin_command empties the list and back() on an empty list is undefined.
        case Line::Kind::User: pending_dialogs_.back().second.push_back(line.dialog.action); return true;
        case Line::Kind::Box:
            if (pending_dialogs_.empty() && pending_boxes_.empty()) pending_line_ = line.number;
            pending_boxes_.push_back(line.dialog.button);
            return true;
        case Line::Kind::ShowDialogs: show_dialogs(); return true;
        case Line::Kind::ExpectDialog: expect_dialog(line); return true;
        case Line::Kind::ExpectBox:
        case Line::Kind::ExpectBoxes: expect_box(line); return true;
        case Line::Kind::ShowVariables: out_ << variables_line(current_.ctx) << "\n"; return true;
        case Line::Kind::ExpectVariable: expect_variable(line); return true;
        case Line::Kind::ShowArgs: show_args(line); return true;
        case Line::Kind::ExpectArg: expect_arg(line); return true;
        case Line::Kind::ExpectBlob: expect_blob(line); return true;
        case Line::Kind::ShowCalls: show_calls(); return true;
        case Line::Kind::ShowInputs: show_inputs(); return true;
        case Line::Kind::ExpectCall:
        case Line::Kind::ExpectNoCalls: expect_call(line); return true;
        // Only the line number is kept. The comparison is made in finish, when the calls of the
        // whole run are known, and a later line of this kind replaces an earlier one.
        case Line::Kind::ExpectCallsFile: calls_file_line_ = line.number; return true;
        case Line::Kind::ShowSyntax: show_syntax(); return true;
        case Line::Kind::ExpectSyntax: expect_syntax(line); return true;
        case Line::Kind::Ini: qshost::set_ini(line.name.c_str(), line.sql.c_str(), line.value.text.c_str()); return true;
        case Line::Kind::Width:
            win16::set_char_width(0, static_cast<unsigned char>(line.sql[0]), static_cast<int16_t>(line.value.bits));
            return true;
        case Line::Kind::ExpectList: expect_list(line); return true;
        case Line::Kind::ExpectTrace: expect_trace(line); return true;
        case Line::Kind::ExpectRecord: expect_record(line); return true;
        case Line::Kind::ShowMenus: show_menus(); return true;
        case Line::Kind::ShowWindows: show_windows(); return true;
        case Line::Kind::ShowTexts: show_texts(); return true;
        case Line::Kind::ShowQueue: show_queue(); return true;
        case Line::Kind::ExpectQueueLength: expect_queue_length(line); return true;
    }
    return true;
}

bool Runner::load_driver(const Line& line) {
    const std::string path = modules_dir_ + "/" + std::string(line.build->path);
    std::error_code ignored;
    // Tested first so that a build that is not there gets a message of its own. The form with an
    // error code does not throw, and a path that cannot be examined counts as not there.
    if (!std::filesystem::exists(path, ignored))
        return error(line.number, "driver " + std::string(line.build->name) + ": no build at " + path);
    std::string why;
    if (!qshost::load_driver(path.c_str(), &driver_, &why))
        return error(line.number, "driver " + std::string(line.build->name) + ": " + why);
    // Set before any command runs, since nearly everything printed from here on is masked by the
    // rules of this driver's build.
    masking_ = line.build->masking;
    build_name_ = line.build->name;
    // Has to follow the load, because a new context is made with the driver's entry point. It
    // gives a script a current context without a context line.
    switch_context("main");
    return true;
}

bool Runner::load_server(const Line& line) {
    std::filesystem::path file = line.name;
    // A relative name is taken from the script's folder, so a script finds its server file
    // whatever directory qshost is started in.
    if (file.is_relative() && !script_folder_.empty()) file = std::filesystem::path(script_folder_) / file;
    auto server = std::make_unique<sim::Server>();
    std::string why;
    // The new server is complete before the old one is touched, so a file that fails to load
    // leaves the installed one in place.
    if (!server->load_file(file.string(), &why)) return error(line.number, why);
    // The old server goes a few lines further down, and its violations and unused rules with it,
    // so they are copied now.
    collect_server_misuse();
    // Installed before the assignment below destroys the old server, so that the installed pointer
    // never refers to a deleted one. Moving the unique_ptr does not move the server, and the
    // pointer stays valid.
    sim::install(server.get());
    server_ = std::move(server);
    return true;
}

void Runner::switch_context(const std::string& name) {
    // The first use of a name creates the context; later uses find it again with its fields as
    // they were left.
    DriverContext* ctx = context(name);
    if (!ctx) {
        ctx = qshost::new_context(driver_.entry);
        contexts_.push_back({name, ctx});
    }
    current_ = {name, ctx};
}

std::string Runner::context_label(uint32_t address) const {
    if (address == 0) return "null";
    for (const NamedContext& c : contexts_)
        if (u32_from_ptr(c.ctx) == address) return "context " + c.name;
    return pointers_(address);
}

// The kind of the field decides how the value is stored, and a value that needs memory gets it
// from this context's pool.
bool Runner::set_field(const Line& line) {
    DriverContext* ctx = current_.ctx;
    const FieldDesc& field = *line.field;
    char* base = reinterpret_cast<char*>(ctx);
    switch (field.kind) {
        case FieldKind::Text: {
            // The field may sit unaligned in the packed record: set_text copies through it.
            auto* slot = reinterpret_cast<char**>(base + field.offset);
            if (line.value.form == Value::Form::Record) {
                // Built before the old text is released, so a failure leaves the field as it was.
                void* record = build_record(line.value, ctx);
                if (!record) return error(line.number, "the context's pool has no memory left");
                qshost::set_text(ctx, slot, nullptr);  // the old text goes, as a new one would replace it
                write_bytes(base, field.offset, &record, sizeof record);
                return true;
            }
            qshost::set_text(ctx, slot, line.value.form == Value::Form::Null ? nullptr : line.value.text.c_str());
            return true;
        }
        case FieldKind::Chars:
            std::memset(base + field.offset, 0, field.width);
            // The clearing above removes the rest of a longer old text. The new text must fit the
            // width, which is not checked here; one that fills it exactly has no NUL after it.
            std::memcpy(base + field.offset, line.value.text.data(), line.value.text.size());
            return true;
        case FieldKind::Unsigned:
        case FieldKind::Signed:
        case FieldKind::Context: {
            // A plain number needs no memory and skips resolve. Other forms, such as a menu or a
            // window, are made first and leave their handle in word.
            uint32_t word = line.value.bits;
            if (line.value.form != Value::Form::Number && !resolve(line.value, ctx, &word))
                return error(line.number, "the menu or window cannot be made");
            // Writes the low bytes of word, so a value too large for the field is cut: 65537 in a
            // field of width 2 becomes 1.
            write_bytes(base, field.offset, &word, field.width);
            return true;
        }
        case FieldKind::Word: {
            uint32_t word = 0;
            if (!resolve(line.value, ctx, &word)) return error(line.number, "the context's pool has no memory left");
            write_bytes(base, field.offset, &word, sizeof word);
            return true;
        }
        case FieldKind::Variables: {
            // Fresh entries: the describe fills them in, and attach_variables gives them storage.
            auto v = std::make_unique<HostVariables>();
            // Setting the field again makes a new set and keeps the old one in variables_ until
            // release, so a pointer that the driver took from the old set does not dangle.
            v->entries.assign(line.value.bits, HostColumnEntry{});
            v->indicators.assign(line.value.bits, 0);
            v->block.assign(line.value.bits, -1);
            // The context gets a bare pointer into the vector. It stays valid because the set
            // lives on the heap and moving its unique_ptr below leaves it where it is, but entries
            // must not grow afterwards.
            ctx->column_array = v->entries.data();
            ctx->column_count = static_cast<uint16_t>(line.value.bits);
            variables_[ctx].push_back(std::move(v));
            return true;
        }
        case FieldKind::TextAt:
        case FieldKind::Texts:
        case FieldKind::TextsAt:
        case FieldKind::Numbers:  // only in records
            break;
    }
    return true;
}

// The u32 that a value of an argument field stands for.
bool Runner::resolve(const Value& value, DriverContext* ctx, uint32_t* word) {
    // True means that word is ready to be stored. False means that something could not be made,
    // and the caller turns it into an error or a null record. Blocks already taken from the pool
    // are not given back here.
    switch (value.form) {
        case Value::Form::Number: *word = value.bits; return true;
        case Value::Form::Null: *word = 0; return true;
        case Value::Form::Context: *word = u32_from_ptr(context(value.text)); return true;
        // Copies what the field holds at this moment. A later change of that field does not reach
        // the place where the word was stored.
        case Value::Form::Field: *word = read_word(ctx, value.bits); return true;
        case Value::Form::DbParm: {
            // The host parses the context's own dbparm: lend it the text for the call.
            char* saved_dbparm = ctx->dbparm;
            const uint32_t saved_result = ctx->result;
            std::string text = value.text;
            // The parser reads its text from the context, so the local copy is put there for one
            // call. It has to be taken out again before text goes out of scope.
            ctx->dbparm = text.data();
            host_dbparm_parse(ctx);
            *word = ctx->result;
            ctx->dbparm = saved_dbparm;
            // The parser answers in result, which belongs to the last command. Without this a show
            // or expect line after the set would see the parsed list.
            ctx->result = saved_result;
            // A parsed list is not part of the pool bookkeeping here: release frees it through the
            // same context, so the context is kept with it.
            if (*word) dbparm_lists_.emplace_back(ctx, ptr_from_u32<HostList>(*word));
            return true;
        }
        case Value::Form::Buffer: {
            void* block = host_mem_alloc(ctx->pool, value.bits, 0);
            if (!block) return false;
            std::memset(block, 0, value.bits);
            *word = u32_from_ptr(block);
            return true;
        }
        case Value::Form::PoolText:
        case Value::Form::Text: {
            char* copy = host_mem_strdup(ctx->pool, value.text.c_str(), 0);
            *word = u32_from_ptr(copy);
            return copy != nullptr;
        }
        case Value::Form::Record: {
            void* record = build_record(value, ctx);
            *word = u32_from_ptr(record);
            return record != nullptr;
        }
        case Value::Form::Values: {
            HostList* list = make_bind_list(ctx->pool, value.binds);
            *word = u32_from_ptr(list);
            return list != nullptr;
        }
        case Value::Form::Args:
        case Value::Form::Arg: return make_args(value, ctx, word);
        case Value::Form::Blob: {
            // A blob is a 32-bit length followed by that many bytes, the layout that read_blob
            // expects, hence the four extra bytes.
            auto* block = static_cast<unsigned char*>(host_mem_alloc(ctx->pool, value.bits + 4, 0));
            if (!block) return false;
            std::memcpy(block, &value.bits, 4);
            if (value.text.empty()) std::memset(block + 4, 0, value.bits);
            // The text is repeated until the blob is full: a length of 5 with the text AB gives
            // ABABA. A blob given without text is zeroed by the line above.
            for (size_t i = 0; !value.text.empty() && i < value.bits; ++i) block[4 + i] = static_cast<unsigned char>(value.text[i % value.text.size()]);
            *word = u32_from_ptr(block);
            return true;
        }
        case Value::Form::Pool: *word = u32_from_ptr(ctx->pool); return true;
        case Value::Form::Cache: {
            StatementCache* cache = qshost::new_statement_cache(value.bits);
            // Recorded even when it is null, which is why release tests each cache before it frees
            // it.
            caches_.push_back(cache);
            *word = u32_from_ptr(cache);
            return cache != nullptr;
        }
        case Value::Form::Menu: {
            const HMENU menu = win16::create_menu();
            // The place in this list is the number that show_menus prints, counted from 1, so the
            // order of creation matters.
            menus_.push_back(menu);
            *word = menu;
            return menu != 0;
        }
        case Value::Form::Window: return make_window(value, word);
        case Value::Form::KeyTable: {
            // The table finds an item's key through key_at_start, so every field listed in the
            // value must point to a record that begins with a pointer to its name.
            KeyTable* table = host_keytable_create(0, key_at_start, 0, 0, ctx->pool, 0);
            if (!table) return false;
            // Recorded before the inserts, so the table is destroyed in release whatever happens
            // to it later.
            key_tables_.push_back(table);
            for (uint32_t offset : value.items) host_keytable_insert(table, ptr_from_u32<void>(read_word(ctx, offset)));
            *word = u32_from_ptr(table);
            return true;
        }
        case Value::Form::Variables: return false;  // column_array only
        case Value::Form::List: {
            // The items stay the blocks they are; the list only points to them.
            HostList* list = host_list_create(ctx->pool, 0);
            if (!list) return false;
            for (uint32_t offset : value.items) host_list_append(list, ptr_from_u32<void>(read_word(ctx, offset)));
            *word = u32_from_ptr(list);
            return true;
        }
    }
    return false;
}

// A zeroed record of the context's pool with the named fields filled in.
void* Runner::build_record(const Value& value, DriverContext* ctx) {
    // Returns null as soon as one part cannot be made. The record and its texts come from the
    // context's pool and are not freed here, and the runner keeps no pointer to them.
    const RecordType& type = *value.record;
    auto* record = static_cast<char*>(host_mem_alloc(ctx->pool, type.size, 0));
    if (!record) return nullptr;
    // A field that the script does not name is therefore zero or null. It also ends a Chars field
    // with a NUL, as long as the text is shorter than the field.
    std::memset(record, 0, type.size);
    for (const RecordValue& given : value.fields) {
        const FieldDesc& field = *given.field;
        switch (field.kind) {
            case FieldKind::Unsigned:
            case FieldKind::Signed: {
                uint32_t word = given.value.bits;
                if (given.value.form != Value::Form::Number && !resolve(given.value, ctx, &word)) return nullptr;
                write_bytes(record, field.offset, &word, field.width);
                break;
            }
            case FieldKind::Chars:
                std::memcpy(record + field.offset, given.value.text.data(), given.value.text.size());
                break;
            case FieldKind::Text: {
                // A value of any other form than Text stores this null pointer, which is how a
                // script gives a missing text.
                char* copy = nullptr;
                if (given.value.form == Value::Form::Text) {
                    copy = host_mem_strdup(ctx->pool, given.value.text.c_str(), 0);
                    if (!copy) return nullptr;
                }
                write_bytes(record, field.offset, &copy, sizeof copy);
                break;
            }
            case FieldKind::Context:
            case FieldKind::Word: {
                uint32_t word = 0;
                if (!resolve(given.value, ctx, &word)) return nullptr;
                write_bytes(record, field.offset, &word, sizeof word);
                break;
            }
            case FieldKind::Numbers: {
                size_t index = 0;
                // Cuts the list at the commas. For 3,1 the first round takes 3 and moves start to
                // 2; the second finds no comma, takes 1 and moves start to 4, past the size of 3,
                // and the loop ends. Each piece must be a number, since stoul throws on anything
                // else, and the pieces must fit the field, which is not checked here.
                for (size_t start = 0; start <= given.value.text.size(); ++index) {
                    const size_t comma = std::min(given.value.text.find(',', start), given.value.text.size());
                    const uint16_t number = static_cast<uint16_t>(std::stoul(given.value.text.substr(start, comma - start)));
                    write_bytes(record, static_cast<uint32_t>(field.offset + 2 * index), &number, 2);
                    start = comma + 1;
                }
                break;
            }
            case FieldKind::TextAt:
            case FieldKind::Texts:
            case FieldKind::TextsAt:
            case FieldKind::Variables:  // context fields only
                break;
        }
    }
    return record;
}

// Before a send or fetch line: what was left of the last command's
// statements, and a fresh start for this one.
void Runner::begin_command() {
    // Has to come first: it reports on the statements that the next line throws away.
    check_sql_left_over();
    last_sql_.clear();
    last_calls_.clear();
    syntax_mark_ = qshost::syntax_statements().size();
    last_list_.clear();
    trace_mark_ = qshost::trace().size();
    sql_checked_ = 0;
    last_expect_sql_line_ = 0;
    // Dialogs and box answers wait in the runner until the command that is to use them, so the
    // script can give them on the lines before it. The actions are moved out, and the lists are
    // cleared below so that the next command starts with none.
    for (auto& [template_id, actions] : pending_dialogs_) win16::queue_dialog(template_id, std::move(actions));
    for (int button : pending_boxes_) win16::queue_box_answer(button);
    pending_dialogs_.clear();
    pending_boxes_.clear();
    // The records of dialogs and boxes only grow during the run. Their size now is where those of
    // the coming command begin.
    dialog_mark_ = win16::dialog_records().size();
    box_mark_ = win16::message_boxes().size();
}

void Runner::check_sql_left_over() {
    // A script that has no expect_sql line for a command has made no claim about its statements,
    // so nothing is reported. Once it has one, the rest count as unexpected: with three statements
    // and sql_checked_ at 2, the third is printed.
    if (!last_expect_sql_line_ || sql_checked_ >= last_sql_.size()) return;
    for (size_t i = sql_checked_; i < last_sql_.size(); ++i)
        out_ << script_name_ << ":" << last_expect_sql_line_ << ": expect_sql: statement not expected: \""
             << escape(mask_passwords(last_sql_[i], masking_), true) << "\"\n";
    // Makes a second call find nothing left, so the same statements are not reported twice.
    // However many there were, they count as one failure.
    sql_checked_ = last_sql_.size();
    ++failures_;
}

void Runner::send(uint16_t command) {
    DriverContext* ctx = current_.ctx;
    sim::Server* server = sim::current();
    // The journal and the other logs are appended to by everyone, so their sizes are taken before
    // the command. What lies beyond them afterwards is what this command did. This is done per
    // send, since one fetch line sends many times.
    const size_t journal_before = server ? server->journal().size() : 0;
    const size_t trace_before = qshost::trace().size();
    const size_t syntax_before = qshost::syntax_statements().size();
    const size_t list_before = ctx->syntax_list ? host_list_count(ctx->syntax_list) : 0;
    const size_t records_before = win16::dialog_records().size();
    const size_t boxes_before = win16::message_boxes().size();

    // Parsed before the command runs, so the lines show what the driver was given. They are
    // printed later, below the answer, and for the two commands that connect only.
    const std::vector<std::string> dbparm = (command == CMD_LOGIN || command == CMD_CONNECT) ? dbparm_lines(ctx)
                                                                                              : std::vector<std::string>{};
    qshost::send(ctx, command);
    // Results seen by the script are kept for the leak check in release. The plus sign makes a
    // copy of the value, because push_back takes a reference and a reference cannot be bound to a
    // field of a packed record.
    if (ctx->result) held_.push_back(+ctx->result);
    ++commands_;
    // Done after each command, so that columns and variables described by this one have their
    // storage before a later command fetches into them.
    attach_columns(ctx);
    attach_variables(ctx);

    out_ << "[" << current_.name << "] " << command_label(command) << " (" << command << "): return_code="
         << ctx->return_code << " sql_code=" << ctx->sql_code << " result=" << pointers_(ctx->result)
         << " message=\"" << escape(mask_passwords(std::string(ctx->message, strnlen(ctx->message, MESSAGE_SIZE)), masking_), true)
         << "\"\n";
    for (const std::string& item : dbparm) out_ << "    dbparm> " << item << "\n";
    // Only if the same server is still installed does journal_before refer to its journal.
    if (server && server == sim::current()) {
        const std::vector<sim::JournalEntry>& journal = server->journal();
        for (size_t i = journal_before; i < journal.size(); ++i) {
            // last_calls_ is emptied before each send or fetch line, run_calls_ keeps the calls of
            // the whole run. Statements also go to last_sql_; violations are printed but are not
            // statements to expect.
            last_calls_.push_back(journal[i]);
            run_calls_.push_back(journal[i]);
            if (journal[i].kind == sim::JournalEntry::Kind::Statement) {
                out_ << "    sql> " << escape(mask_passwords(journal[i].detail, masking_), false) << "\n";
                last_sql_.push_back(journal[i].detail);
            } else if (journal[i].kind == sim::JournalEntry::Kind::Violation) {
                out_ << "    violation> " << escape(mask_passwords(journal[i].detail, masking_), false) << "\n";
            }
        }
    }
    const std::vector<qshost::TraceEntry>& trace = qshost::trace();
    for (size_t i = trace_before; i < trace.size(); ++i)
        out_ << "    trace> " << escape(mask_passwords(trace[i].text, masking_), false) << "\n";
    const std::vector<qshost::SyntaxStatement>& syntax = qshost::syntax_statements();
    for (size_t i = syntax_before; i < syntax.size(); ++i)
        out_ << "    syntax> " << escape(mask_passwords(syntax[i].text, masking_), false) << "\n";
    // What the syntax stream handed over is in the list too, shown above.
    if (syntax.size() == syntax_before) report_syntax_list(ctx, list_before);
    report_dialogs(records_before, boxes_before);
}

// The items of the context's DBParm as the host parses them for the
// driver: keyword, value text (null for a bare number) and number.
std::vector<std::string> Runner::dbparm_lines(DriverContext* ctx) const {
    std::vector<std::string> lines;
    // No text means no lines, and the parser is not called at all.
    if (!ctx->dbparm || !*ctx->dbparm) return lines;
    // Parsing answers in result and freeing reads first_arg. Both are put back at the end, so that
    // printing the items does not change what the driver is about to see.
    const uint32_t saved_result = ctx->result, saved_first = ctx->first_arg;
    host_dbparm_parse(ctx);
    auto* list = ptr_from_u32<HostList>(ctx->result);
    size_t count = 0;
    // The limit ends the walk even if the list should run in a circle. The texts are copied into
    // lines here, because the list is freed right after.
    for (HostListNode* node = list ? list->head : nullptr; node && count < MAX_LIST_ITEMS; node = node->next, ++count) {
        const auto* entry = static_cast<const DbParmEntry*>(node->item);
        std::string item = escape(entry->keyword ? entry->keyword : "", false) + " value=";
        item += entry->value ? quoted_text(mask_passwords(entry->value, masking_)) : "null";
        lines.push_back(item + " number=" + std::to_string(entry->number));
    }
    if (list) {
        // host_dbparm_free takes the list to free from first_arg, so it is moved there from
        // result.
        ctx->first_arg = ctx->result;
        host_dbparm_free(ctx);
    }
    ctx->result = saved_result;
    ctx->first_arg = saved_first;
    return lines;
}


// The records of an args or arg value, registered under the address the field gets.
bool Runner::make_args(const Value& value, DriverContext* ctx, uint32_t* word) {
    MadeArgs made{0, {}};
    HostList* list = nullptr;
    // An args value puts its records into a list and the field gets the list. An arg value has no
    // list and the field gets the record itself, so at least one argument must be given for
    // front() below.
    if (value.form == Value::Form::Args) {
        list = host_list_create(ctx->pool, 0);
        if (!list) return false;
    }
    for (const ArgumentRequest& asked : value.args) {
        ProcCallArgument* record = make_arg_record(ctx->pool, asked);
        if (!record) return false;
        if (list) host_list_append(list, record);
        // The size is that of the requested type and is kept with the record, because arg_value
        // needs to know how many bytes to read back.
        made.args.push_back({asked.name, record, asked.type->arg_size});
    }
    made.address = list ? u32_from_ptr(list) : u32_from_ptr(made.args.front().record);
    *word = made.address;
    // Stored only when all records were made. After a failure no lookup finds a half-built set.
    made_args_[ctx].push_back(std::move(made));
    return true;
}

// An argument as the call left it: the value by its host type, the low
// words of indicator and length (what the client library writes).
bool Runner::arg_value(const MadeArg& arg, ColumnText* value, int16_t* indicator, uint16_t* length) const {
    // The indicator and the length are wider in the record than what is written to them, so only
    // their low 16 bits count: an indicator of 0x0000FFFF is read as -1.
    ProcCallArgument record;
    std::memcpy(&record, arg.record, sizeof record);
    *indicator = static_cast<int16_t>(record.indicator & 0xFFFF);
    *length = static_cast<uint16_t>(record.length & 0xFFFF);
    std::vector<unsigned char> bytes(arg.size);
    // The driver has had the record in its hands, so the pointer in it is read with care: a bad
    // one makes the function return false, and the caller reports it.
    if (!read_memory(u32_from_ptr(record.value), bytes.data(), bytes.size())) return false;
    *value = host_value_text(record.host_type, bytes.data(), bytes.size(), *indicator == -1);
    return true;
}

void Runner::show_args(const Line& line) {
    // The field is matched by the address it holds now. If the driver has replaced it, no set is
    // found and the line says so. If two sets have had the same address, the later one is taken.
    const uint32_t address = read_word(current_.ctx, line.field->offset);
    const auto found = made_args_.find(current_.ctx);
    const MadeArgs* made = nullptr;
    if (found != made_args_.end())
        for (const MadeArgs& m : found->second)
            if (m.address == address && address) made = &m;
    if (!made) {
        out_ << "  args: " << line.field->name << " holds no arguments of this context's args or arg lines\n";
        return;
    }
    for (const MadeArg& arg : made->args) {
        ColumnText value;
        int16_t indicator = 0;
        uint16_t length = 0;
        out_ << "  arg " << arg.name << "=";
        if (!arg_value(arg, &value, &indicator, &length)) out_ << "<unreadable>\n";
        else out_ << column_shown(value) << " indicator=" << indicator << " length=" << length << "\n";
    }
}

void Runner::expect_arg(const Line& line) {
    // Looks the argument up by name in all sets made for this context, so unlike show_args it
    // still works when the field has been changed since.
    const std::string what = "expect arg " + line.name + ": ";
    const auto found = made_args_.find(current_.ctx);
    const MadeArg* arg = nullptr;
    if (found != made_args_.end())
        for (const MadeArgs& m : found->second)
            for (const MadeArg& a : m.args)
                if (a.name == line.name) arg = &a;  // the latest of that name
    if (!arg) {
        failed(line.number, what + "no args or arg line of this context made it");
        return;
    }
    ColumnText got;
    int16_t indicator = 0;
    uint16_t length = 0;
    if (!arg_value(*arg, &got, &indicator, &length)) {
        failed(line.number, what + "its value cannot be read");
        return;
    }
    expect_shown(line, what, got);
}

void Runner::expect_blob(const Line& line) {
    const DriverContext* ctx = current_.ctx;
    // The line has two forms: the blob equals the one that another field points to, or it has a
    // given length. The second does not read the bytes at all.
    const bool same = line.value.form == Value::Form::Field;
    const std::string what = same ? "expect result_blob same " + line.name + ": " : "expect result_blob length: ";
    uint32_t length = 0;
    std::vector<unsigned char> bytes;
    std::string why;
    if (!same) {
        if (!read_blob(ctx->result, false, &length, &bytes, &why))
            failed(line.number, what + "wanted " + std::to_string(line.value.bits) + ", got " + why);
        else if (length != line.value.bits)
            failed(line.number, what + "wanted " + std::to_string(line.value.bits) + ", got " + std::to_string(length));
        return;
    }
    uint32_t want_length = 0;
    std::vector<unsigned char> want;
    // The wanted blob is read first. If the field to compare with holds none, the fault lies there
    // and the result is not looked at.
    if (!read_blob(read_word(ctx, line.value.bits), true, &want_length, &want, &why)) {
        failed(line.number, what + line.name + " holds no blob: " + why);
        return;
    }
    const std::string wanted = "wanted the " + blob_summary(want_length, want) + " of " + line.name;
    if (!read_blob(ctx->result, true, &length, &bytes, &why)) {
        failed(line.number, what + wanted + ", got " + why);
        return;
    }
    if (bytes == want) return;
    std::string difference;
    // std::mismatch walks the second range as far as the first one goes, so it is used for equal
    // lengths only. For different lengths the two summaries show the difference.
    if (length == want_length) {
        const size_t at = static_cast<size_t>(std::mismatch(bytes.begin(), bytes.end(), want.begin()).first - bytes.begin());
        difference = ", first difference at byte " + std::to_string(at);
    }
    failed(line.number, what + wanted + ", got " + blob_summary(length, bytes) + difference);
}

void Runner::expect(const Line& line) { expect_field(line, current_.ctx, std::string(line.field->name)); }

// A field of the record at base compared with the wanted value of the line.
void Runner::expect_field(const Line& line, const void* ctx, const std::string& label) {
    const FieldDesc& field = *line.field;
    const Value& wanted = line.value;
    std::string want_text, got_text;
    bool same = false;
    switch (field.kind) {
        case FieldKind::Text:
        case FieldKind::TextAt: {
            const uint32_t address = read_word(ctx, field.offset);
            std::string text;
            const bool readable = address != 0 && read_text(address, &text);
            // A wanted null matches address 0 alone, so an empty text is not null. An address that
            // cannot be read matches no text.
            same = wanted.form == Value::Form::Null ? address == 0 : readable && text == wanted.text;
            want_text = wanted.form == Value::Form::Null ? "null" : quoted_field_text(wanted.text, is_password_field(field), masking_);
            got_text = format_text_at(address, is_password_field(field), masking_, pointers_);
            break;
        }
        case FieldKind::Chars: {
            const char* chars = static_cast<const char*>(ctx) + field.offset;
            // The comparison uses the real text, and masking is applied only to the two texts
            // prepared for the message. A password can thus be checked without being printed.
            same = std::string(chars, strnlen(chars, field.width)) == wanted.text;
            want_text = quoted_field_text(wanted.text, is_password_field(field), masking_);
            got_text = format_chars(ctx, field, masking_);
            break;
        }
        case FieldKind::Texts:
        case FieldKind::TextsAt: {
            std::vector<std::string> texts;
            // Texts inside the record can always be read, hence the constant true after the comma.
            // Texts behind a pointer may fail, and then the comparison fails too, whatever was
            // read up to that point.
            const bool readable = field.kind == FieldKind::Texts ? (texts = in_place_texts(ctx, field), true)
                                                                 : read_texts(read_word(ctx, field.offset), &texts);
            std::string joined;
            for (const std::string& t : texts) joined += (joined.empty() ? "" : "|") + t;
            same = readable && joined == wanted.text;
            want_text = quoted_field_text(wanted.text, false, masking_);
            got_text = field.kind == FieldKind::Texts ? texts_line(texts) : texts_at(read_word(ctx, field.offset));
            break;
        }
        default: {
            const uint32_t got = read_bits(ctx, field);
            // The wanted number is cut to the field's width so that both sides have the same form.
            // For a field of width 2 a wanted -1 is 0xFFFFFFFF, which becomes 0xFFFF and equals
            // the bits read. A Signed field then prints it as -1, an Unsigned one as 65535.
            const uint32_t want = wanted.bits & width_mask(field.width);
            same = got == want;
            want_text = format_integer(field, want);
            got_text = format_integer(field, got);
            break;
        }
    }
    if (!same) failed(line.number, "expect " + label + ": wanted " + want_text + ", got " + got_text);
}

std::string Runner::record_line(const RecordType& type, const void* record) const {
    return "  " + std::string(type.name) + ":" + record_fields(type, record);
}

// " name=value" for each field of the record.
std::string Runner::record_fields(const RecordType& type, const void* record) const {
    std::string text;
    for (const FieldDesc& field : type.fields) {
        text += " " + std::string(field.name) + "=";
        switch (field.kind) {
            case FieldKind::Text: text += format_text_at(read_word(record, field.offset), is_password_field(field), masking_, pointers_); break;
            case FieldKind::Chars: text += format_chars(record, field, masking_); break;
            case FieldKind::Context: text += context_label(read_word(record, field.offset)); break;
            case FieldKind::TextAt: break;
            case FieldKind::Texts: text += texts_line(in_place_texts(record, field)); break;
            case FieldKind::TextsAt: text += texts_at(read_word(record, field.offset)); break;
            case FieldKind::Numbers: text += format_numbers(record, field); break;
            case FieldKind::Word: text += pointers_(read_bits(record, field)); break;
            default: text += format_integer(field, read_bits(record, field)); break;
        }
    }
    return text;
}

void Runner::show(const Line& line) {
    const RecordType& type = *line.record;
    const uint32_t address = current_.ctx->result;
    const std::string label =
        "  " + std::string(type.name) + (line.show_list ? " list" : line.show_key_table ? " keytable" : "") + ": ";
    if (address == 0) {
        out_ << label << "null\n";
        return;
    }
    auto print_record = [&](uint32_t at) {
        // The record is copied out first and printed from the copy, so a bad address gives a line
        // of text and does not stop the program.
        std::vector<char> bytes(type.size);
        if (!read_memory(at, bytes.data(), bytes.size()))
            out_ << "  " << type.name << ": <unreadable " << pointers_(at) << ">\n";
        else
            out_ << record_line(type, bytes.data()) << "\n";
    };
    if (line.show_key_table) {
        // The host's own table: walked in key order through its services.
        auto* table = ptr_from_u32<KeyTable>(address);
        // The walk uses the table's own position, so it is set to the start first and has moved
        // when the show line is done. The table is used directly, without the checked reads of the
        // list below, so result must really be a key table.
        host_keytable_rewind(table);
        for (size_t n = 0; n < MAX_LIST_ITEMS; ++n) {
            void* item = host_keytable_next(table);
            if (!item) break;
            print_record(u32_from_ptr(item));
        }
        return;
    }
    if (!line.show_list) {
        print_record(address);
        return;
    }
    HostList list;
    // The head of the list and each node are copied with checked reads, because result may be
    // something else than the list the script claims.
    if (!read_memory(address, &list, sizeof list)) {
        out_ << label << "<unreadable " << pointers_(address) << ">\n";
        return;
    }
    uint32_t node_address = u32_from_ptr(list.head);
    // Ends at a null link, or at the limit if the links run in a circle. A node that cannot be
    // read ends the walk, but an item that cannot be read is only reported.
    for (size_t n = 0; node_address && n < MAX_LIST_ITEMS; ++n) {
        HostListNode node;
        if (!read_memory(node_address, &node, sizeof node)) {
            out_ << label << "<unreadable node " << pointers_(node_address) << ">\n";
            return;
        }
        print_record(u32_from_ptr(node.item));
        node_address = u32_from_ptr(node.next);
    }
}

// What a strict run fails on, read before the server goes.
void Runner::collect_server_misuse() {
    // There is none yet at the first server line. With several servers the lists grow, so a rule
    // that went unused in one of them fails the run even if the next server is used in full.
    if (!server_) return;
    const std::vector<std::string> violations = server_->violations();
    server_violations_.insert(server_violations_.end(), violations.begin(), violations.end());
    const std::vector<std::string> unused = server_->unused_rules();
    unused_rules_.insert(unused_rules_.end(), unused.begin(), unused.end());
}

// A page window with its controls; a list or combo box gets its items.
bool Runner::make_window(const Value& value, uint32_t* word) {
    const HWND window = win16::create_dialog_window(0);
    if (!window) return false;
    // Recorded before the controls are made, so release destroys the window even when one of them
    // fails. The next list must grow together with this one, since show_windows uses one index for
    // both.
    windows_.push_back(window);
    window_controls_.push_back(value.controls);
    for (const WindowControl& c : value.controls) {
        const HWND control = win16::create_control(window, c.id, c.class_name.c_str(), 0);
        if (!control) return false;
        const bool list = c.class_name == "LISTBOX", combo = c.class_name == "COMBOBOX";
        if (!list && !combo) {
            SetWindowText(control, c.text.c_str());
            continue;
        }
        // The text is split at the bars: a|b adds two items, and a||b adds three, the middle one
        // empty. An empty text adds none, which is why it is tested here: the splitting alone
        // would add one empty item.
        for (size_t start = 0; !c.text.empty() && start <= c.text.size();) {
            const size_t bar = std::min(c.text.find('|', start), c.text.size());
            const std::string item = c.text.substr(start, bar - start);
            // The address of the item travels as a number, and item lives until the end of this
            // round, so it is valid for the whole call.
            SendMessage(control, list ? LB_ADDSTRING : CB_ADDSTRING, 0,
                               static_cast<LPARAM>(u32_from_ptr(item.c_str())));
            start = bar + 1;
        }
    }
    *word = window;
    return true;
}

void Runner::show_menus() {
    if (menus_.empty()) out_ << "  menus: none\n";
    for (size_t m = 0; m < menus_.size(); ++m) {
        const std::vector<win16::MenuItem> items = win16::menu_items(menus_[m]);
        out_ << "  menu " << m + 1 << ":" << (items.empty() ? " empty" : "") << "\n";
        for (const win16::MenuItem& item : items) {
            out_ << "    item " << item.id << " \"" << escape(item.text, true) << "\"";
            if (item.flags & MF_SEPARATOR) out_ << " separator";
            if (item.flags & MF_GRAYED) out_ << " grayed";
            if (item.flags & MF_DISABLED) out_ << " disabled";
            out_ << "\n";
        }
    }
}

void Runner::show_windows() {
    if (windows_.empty()) out_ << "  windows: none\n";
    for (size_t w = 0; w < windows_.size(); ++w) {
        out_ << "  window " << w + 1 << ":\n";
        // Goes through the controls that the script asked for, not those that the window has now.
        // A control added by the driver is not listed.
        for (const WindowControl& c : window_controls_[w]) {
            const HWND control = GetDlgItem(windows_[w], c.id);
            // Takes 1023 characters at most; a longer text is shown cut.
            char text[1024] = {};
            GetWindowText(control, text, sizeof text);
            out_ << "    control " << c.id << " " << c.class_name << " \"" << escape(text, true) << "\"";
            const std::vector<std::string> items = win16::control_items(control);
            for (const std::string& item : items) out_ << " [" << escape(item, false) << "]";
            out_ << "\n";
        }
    }
}

// Each text quoted, "" for none: the block printed whole.
std::string Runner::texts_line(const std::vector<std::string>& texts) const {
    if (texts.empty()) return "\"\"";
    std::string line;
    for (const std::string& text : texts) line += (line.empty() ? "" : " ") + quoted_field_text(text, false, masking_);
    return line;
}

std::string Runner::texts_at(uint32_t address) const {
    // Keeps three cases apart: a null pointer, a block that cannot be read to its end, and a
    // readable block with no texts in it, which prints as two quotes.
    if (address == 0) return "null";
    std::vector<std::string> texts;
    if (!read_texts(address, &texts)) return "<unreadable " + pointers_(address) + ">";
    return texts_line(texts);
}

void Runner::show_texts() { out_ << "  texts: " << texts_at(current_.ctx->result) << "\n"; }


// The record at result, item N of the list at result, or host variable N.
void Runner::expect_record(const Line& line) {
    const RecordType& type = *line.record;
    // The name selects where the record comes from. The label for messages follows it, for example
    // queue 2.field for a queued record, TableEntry 3.name for an item of a list and
    // TableEntry.name for the record at result.
    const bool variable = line.name == "variable";
    std::string label = variable || line.name == "queue"
                            ? line.name + " " + std::to_string(line.index)
                            : std::string(type.name) + (line.index ? " " + std::to_string(line.index) : "");
    label += "." + std::string(line.field->name);
    uint32_t address = 0;
    if (variable) {
        const HostVariables* v = variables(current_.ctx);
        // Counted from 1, and entries is read at index - 1, so an index of 0 would reach before
        // the first entry; only the upper end is tested here.
        if (!v || line.index > v->entries.size()) {
            failed(line.number, "expect " + label + ": the context has " + std::to_string(v ? v->entries.size() : 0) +
                                    " variables");
            return;
        }
        address = u32_from_ptr(&v->entries[line.index - 1]);
    } else if (line.name == "queue") {
        std::vector<const DblibMessage*> records;
        if (!registry_queue(&records)) {
            failed(line.number, "expect " + label + ": " + NO_REGISTRY);
            return;
        }
        // A number beyond the queue becomes address 0, which the common test below reports as no
        // such record.
        address = line.index <= records.size() ? u32_from_ptr(records[line.index - 1]) : 0;
    } else {
        address = current_.ctx->result;
        // Without an index the record at result itself is meant; with one, result has to be a
        // list.
        if (line.index) address = list_item(address, line.index);
    }
    std::vector<char> bytes(type.size);
    // Works on a copy, so the comparison cannot fault on a bad address. The field's offsets apply
    // to the copy in the same way.
    if (address == 0 || !read_memory(address, bytes.data(), bytes.size())) {
        failed(line.number, "expect " + label + ": there is no such record");
        return;
    }
    expect_field(line, bytes.data(), label);
}

// The registry's queue as it stands, one line per record, oldest first.
void Runner::show_queue() {
    std::vector<const DblibMessage*> records;
    if (!registry_queue(&records)) {
        out_ << "  queue: " << NO_REGISTRY << "\n";
        return;
    }
    if (records.empty()) out_ << "  queue: empty\n";
    // Used without a test, so the type of that name must be among the rows that record_types
    // gives.
    const RecordType& type = *find_record_type("DblibMessage");
    for (size_t i = 0; i < records.size(); ++i)
        out_ << "  queue " << i + 1 << ":" << record_fields(type, records[i]) << "\n";
}

void Runner::expect_queue_length(const Line& line) {
    std::vector<const DblibMessage*> records;
    if (!registry_queue(&records)) {
        failed(line.number, std::string("expect queue length: ") + NO_REGISTRY);
        return;
    }
    // The queue is read at the time of this line, not at the time of the last command.
    if (records.size() != line.value.bits)
        failed(line.number, "expect queue length: wanted " + std::to_string(line.value.bits) + ", got " +
                                std::to_string(records.size()));
}

// Item n (from 1) of the host list at address, 0 when it has fewer.
uint32_t Runner::list_item(uint32_t address, uint32_t n) const {
    HostList list;
    // A list that cannot be read gives 0, the same as one that is too short, so a caller cannot
    // tell the two apart.
    if (!read_memory(address, &list, sizeof list)) return 0;
    uint32_t node_address = u32_from_ptr(list.head);
    // Counts from 1, and asking for item 0 therefore matches nothing. The limit keeps a list that
    // runs in a circle from looping forever.
    for (uint32_t i = 1; node_address && i < MAX_LIST_ITEMS; ++i) {
        HostListNode node;
        if (!read_memory(node_address, &node, sizeof node)) return 0;
        if (i == n) return u32_from_ptr(node.item);
        node_address = u32_from_ptr(node.next);
    }
    return 0;
}

// Everything the run made, in the order that leaves no dangling pointer.
void Runner::release() {
    if (released_) return;
    // Set before the work begins, so finish and the destructor together free everything once.
    released_ = true;
    // A cache frees its cursors through the driver and the contexts.
    for (StatementCache* cache : caches_)
        if (cache) qshost::free_statement_cache(cache);
    caches_.clear();
    // The tables were made in the pools of contexts, so they have to go while those contexts still
    // exist.
    for (KeyTable* table : key_tables_) host_keytable_destroy(table);
    key_tables_.clear();
    for (HWND window : windows_) win16::destroy_window(window);
    windows_.clear();
    window_controls_.clear();
    for (auto& [ctx, list] : dbparm_lists_) {
        // host_dbparm_free finds the list in first_arg of a living context. This is why the lists
        // go before the contexts, and why the field is borrowed and put back for each.
        const uint32_t saved = ctx->first_arg;
        ctx->first_arg = u32_from_ptr(list);
        host_dbparm_free(ctx);
        ctx->first_arg = saved;
    }
    dbparm_lists_.clear();
    qshost::close_application();
    // Taken after the application is closed but before the contexts are freed: what is still alive
    // at this point is what the driver has not given back. Later the contexts would be gone.
    const std::vector<qshost::LiveBlock> blocks = qshost::live_blocks(held_);
    std::map<const DriverContext*, std::string> names;
    // The leak report is made after the contexts have been freed, so their names are copied now.
    // From then on a context's address serves only as the key of this map and is not followed.
    for (const NamedContext& c : contexts_) names[c.ctx] = c.name;
    // Has to come while the driver is still loaded and before the variables are dropped, because a
    // context has pointers into them and was made with the driver's entry point.
    for (const NamedContext& c : contexts_) qshost::free_context(c.ctx);
    contexts_.clear();
    current_ = {"main", nullptr};
    host_columns_.clear();
    variables_.clear();
    made_args_.clear();
    // The contexts are gone by now, and the server still exists, so code that the driver runs
    // while it is unloaded can reach both the simulation and its own memory.
    if (driver_.library) qshost::unload_driver(&driver_);
    server_.reset();
    // The driver may hold global blocks until it is unloaded.
    leaks_ = qshost::describe_leaks(blocks, win16::global_blocks(),
                                    [&names](const DriverContext* ctx) { return names[ctx]; });
}

int Runner::finish() {
    // No command follows that would make this check through begin_command, so the statements of
    // the last one are judged here. It must come before the summary, which prints the count of
    // failures.
    check_sql_left_over();
    if (calls_file_line_) expect_calls_file(calls_file_line_);
    if (!pending_dialogs_.empty() || !pending_boxes_.empty())
        failed(pending_line_, "dialog and box lines after the last send or fetch: no command used them");
    // Reads the last server, which release then destroys. On the path where execute failed this is
    // not reached, and nothing is reported about misuse.
    collect_server_misuse();
    // Comes before the rest of the report, since it fills leaks_ and since freeing may itself
    // cause refused calls, which the counters below then include.
    release();
    out_ << commands_ << " commands, " << failures_ << " expectations failed\n";
    int status = failures_ ? EXIT_FAILED : EXIT_PASSED;
    // Either list fails the run. With unused rules alone the line reads 0 violations, followed by
    // the rules. From here on the status can only change to EXIT_FAILED, so each kind of trouble
    // is printed and none hides another.
    if (!server_violations_.empty() || !unused_rules_.empty()) {
        out_ << "server misuse: " << server_violations_.size() << " violations\n";
        for (const std::string& rule : unused_rules_) out_ << "  unused rule: " << escape(mask_passwords(rule, masking_), false) << "\n";
        status = EXIT_FAILED;
    }
    if (!leaks_.empty()) {
        out_ << "leaks: " << leaks_ << "\n";
        status = EXIT_FAILED;
    }
    if (const int misuse = qshost::misuse_count()) {
        out_ << "host misuse: " << misuse << " refused calls\n";
        status = EXIT_FAILED;
    }
    if (const int misuse = win16::stats().misuse) {
        out_ << "windows misuse: " << misuse << " refused calls\n";
        status = EXIT_FAILED;
    }
    return status;
}

}  // namespace qshost_tool
