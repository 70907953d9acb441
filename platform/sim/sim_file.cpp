// The server file: a JSON script of logins and rules for a Server.
//
// One object; every key is optional; a key that is not listed here is an
// error, so that a misspelt key never passes silently.
//
//   {
//     "logins": [
//       {"user": "scott", "password": "tiger", "server": "@T:dbhost:ORCL"},
//       {"user": "locked", "password": "x", "refusal": {"number": 28000, "text": "account is locked"}}
//     ],
//     "login_refusal": {"number": 1017, "text": "invalid username/password; logon denied"},
//     "rules": [
//       {"sql": "SELECT ROLE FROM SYS.SESSION_ROLES",
//        "columns": [{"name": "ROLE", "type": "text", "size": 30}], "rows": [["DBA"], [null]]},
//       {"pattern": "INSERT INTO T .*", "rows_affected": 1, "uses": 1},
//       {"sql": "SELECT * FROM NOWHERE", "error": {"number": 942, "text": "table or view does not exist"}}
//     ]
//   }
//
// logins: tried in order, the first match deciding.  "user" and "password"
//   are required; "server" defaults to "*" (any server); "refusal" (an
//   error) refuses the login.
// login_refusal: the error for an unknown login when the face has none.
// rules: tried in order.  Keys:
//   "sql" (exact text, compared after folding white space) or "pattern"
//     (ECMAScript expression that must match the whole folded text): one of
//     the two, not both;
//   "uses": times the rule may answer, -1 (the default) for always;
//   "parse_error", "error": errors, refused before or at execution;
//   "columns" and "rows": one result set; "fetch_error_after" (rows delivered
//     before) and "fetch_error" (the error) go together;
//   "results": several result sets, each an object with the same four keys;
//     a rule gives either "results" or the single-set keys, not both;
//   "rows_affected", "return_status", "polls" ("still working" answers
//     before the reply; -1 for one that never comes): integers;
//   "messages": [{"number", "severity", "state", "text"}];
//   "outputs": {"<placeholder or parameter name>": output}, an output being
//     a value, an array of values (an array output) or a result set (an
//     object with "columns" and the other result-set keys: the cursor
//     variable that the statement opens).
// procedures: [{"name", "arguments", "error"}], "name" required; each
//   argument {"name", "type", "mode", "position", "level", "overload",
//   "size", "precision", "scale", "default", "radix"} with only "type" (the
//   client library's own type code) required; "mode" is "in" (the
//   default), "out" or "in_out"; "position" defaults to the count of
//   level-0 entries so far (a component takes its parent's), and a given
//   position goes on counting from there; "default" is a boolean.  "error"
//   makes describing the procedure fail.
// An error is {"number": n, "text": "...", "severity": n, "state": n}; only
//   "number" is required.
// A column is {"name", "type", "size", "precision", "scale", "nullable",
//   "native_type"}; only "type" is required: text, fixed_text, number, float,
//   integer, date, raw, long_text, long_raw or rowid.  "nullable" defaults to
//   true, "native_type" (a face's own type code) to none.
// A value is null, a JSON integer (Int), a JSON fraction (Float), a string
//   (Text), or one of {"decimal": "-12.50"}, {"date": "1995-03-07"} or
//   {"date": "1995-03-07 10:20:30"}, {"hex": "00ff10"} (Bytes),
//   {"repeat": "AB", "times": 1000} (Text) and {"repeat_hex": "00ff",
//   "times": 100} (Bytes) for long values, at most 16 MiB each.  A row holds
//   one value per column.
//
// The keys the other client libraries need (servers, faults, long_values,
// directory, client_databases, database_manager;
// a login's messages; a rule's request, options, set_options, returned,
// stores, input_stores, read_text, cancel_error and new_timestamp;
// messages by phase; column flags; the value {"stored": name}) are
// described, with the rest, in the README's section on the server file.
//
// A file that fails to load changes nothing; one that loads adds its logins
// and rules after those already scripted (login_refusal replaces).  Errors
// read "name:line: reason", the line being that of the offending key or
// element; a file that cannot be opened gives "name: cannot open the file".
#include <nlohmann/json.hpp>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <utility>

#include "platform/sim/sim.h"

namespace sim {

namespace {

// A container that would be the 65th open at once is refused by TreeBuilder::open. Scalars are not
// counted, since they are never pushed on the stack of open containers.
constexpr size_t max_depth = 64;              // the format needs 8; bounds the recursion below
// 16 MiB, or 16777216 bytes, for one expanded value. read_value compares it with the unit after
// hex decoding, so it limits the bytes of the value and not the characters in the script.
constexpr size_t max_value_size = 16u << 20;  // "repeat" values

// A JSON element with the line it starts on (for an object member: the line
// of its key).
struct Node {
    // Integer and Unsigned are kept apart because the parser reports them through different
    // events: a literal with a minus sign arrives as signed, one without as unsigned. An integer
    // too large for 64 bits arrives as a Float, and is then refused wherever an integer is
    // required. Code that accepts integers has to handle both of the first two, as read_integer
    // and read_value do.
    enum class Type { Null, Boolean, Integer, Unsigned, Float, String, Array, Object };
    Type type = Type::Null;
    // Counted from 1. For an object member this is the line of the key, so a message about a value
    // that starts further down still points at the key that introduced it.
    int line = 0;
    // Of this field and the next four, only the one that matches type is filled; the others keep
    // their initial values, so type has to be checked before any of them is read.
    bool boolean = false;
    int64_t integer = 0;
    uint64_t unsigned_integer = 0;
    double real = 0;
    std::string text;
    // A Node owns its whole subtree by value, so copying one copies everything below it. Pointers
    // to an element hold only until this vector grows, which is what TreeBuilder's stack and the
    // results of find() depend on.
    std::vector<Node> items;         // array elements, or object member values
    std::vector<std::string> keys;   // object member keys, parallel to items
};

// Used in two ways: TreeBuilder stores one and returns false to stop the parser, while the
// functions that read the finished tree throw one. It does not derive from std::exception, so
// load_text needs a catch clause of its own for it.
struct Failure {
    int line;
    std::string reason;
};

// Feeds the parser while counting the bytes it has taken, so that each
// parser event can be given the line it happened on.
struct CountingIterator {
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    // Iterators compare by this pointer alone; the shared count plays no part in equality.
    const char* at = nullptr;
    // Points to a count that belongs to the caller. The parser may copy or move the iterator it is
    // given, and since the copies share this pointer, the bytes are still added up in one place
    // where TreeBuilder can read them.
    size_t* consumed = nullptr;

    reference operator*() const { return *at; }
    // The one place that adds to the count; the postfix form goes through it too. The category is
    // declared as forward, so the library advances one element at a time and cannot jump over
    // bytes without counting them.
    CountingIterator& operator++() {
        ++at;
        ++*consumed;
        return *this;
    }
    // The copy returned keeps the old position but shares the count, which has already gone up by
    // one. The count therefore tells how far the reading has gone, not where a given copy stands.
    CountingIterator operator++(int) {
        CountingIterator old = *this;
        ++*this;
        return old;
    }
    bool operator==(const CountingIterator& other) const { return at == other.at; }
};

// Turns byte offsets into line numbers. It remembers where the last question ended, so a run of
// rising offsets costs one pass over the text in total rather than one pass for each question.
class LineCounter {
public:
    // Keeps a reference, so the text has to outlive the counter. In load_text it is the caller's
    // string, which lasts for the whole call.
    explicit LineCounter(const std::string& text) : text_(text) {}
    // The line of the byte at offset (offsets past the end: the last line).
    int line_of(size_t offset) {
        if (offset > text_.size()) offset = text_.size();
        // An offset before the remembered one cannot be answered by going on, as the newlines
        // between the two are already counted; the count restarts from the first byte.
        if (offset < pos_) pos_ = 0, line_ = 1;
        for (; pos_ < offset; ++pos_)
            if (text_[pos_] == '\n') ++line_;
        return line_;
    }

private:
    const std::string& text_;
    // line_ is the line of the byte at pos_; the two must change together.
    size_t pos_ = 0;
    int line_ = 1;
};

// "[json.exception.parse_error.101] parse error at line 2, column 3: syntax
// error ..." -> "syntax error ...": the line comes from our own count.
std::string parse_reason(const std::string& what) {
    // Both cuts apply only when the text has the expected beginning, so a message of another form
    // passes through whole. An overflowing number, for instance, loses its bracketed prefix but
    // keeps the rest, since it does not go on with "parse error".
    std::string reason = what;
    // rfind with position 0 can match only at the very start, so it serves as a prefix test. The
    // search for "] " comes first, but the erase happens only if both conditions hold.
    if (auto end = reason.find("] "); reason.rfind("[json.exception.", 0) == 0 && end != std::string::npos)
        reason.erase(0, end + 2);
    if (reason.rfind("parse error", 0) == 0)
        if (auto colon = reason.find(": "); colon != std::string::npos) reason.erase(0, colon + 2);
    return reason;
}

// Builds the Node tree from the parser's events.
class TreeBuilder : public nlohmann::json_sax<nlohmann::json> {
public:
    // Both arguments are held by reference. The count in particular must be the variable that the
    // iterators increase, because it is read afresh at each event to find the current line.
    TreeBuilder(const std::string& text, const size_t& consumed) : lines_(text), consumed_(consumed) {}

    // Complete only when the parser has returned true; after a failure it holds whatever part was
    // built before the stop.
    Node root;
    // Set whenever one of the handlers here returns false. load_text reads it after the parser
    // gives up.
    std::optional<Failure> failure;

    // add() returns a valid pointer in every case, so this is true each time; the comparison
    // merely turns the pointer into the result that tells the parser to go on.
    bool null() override { return add(Node::Type::Null) != nullptr; }
    bool boolean(bool value) override {
        Node* node = add(Node::Type::Boolean);
        node->boolean = value;
        return true;
    }
    // Receives the literals written with a minus sign. The others come to number_unsigned,
    // including those above the largest int64_t, which are sorted out later by the range check in
    // read_integer.
    bool number_integer(number_integer_t value) override {
        Node* node = add(Node::Type::Integer);
        node->integer = value;
        return true;
    }
    bool number_unsigned(number_unsigned_t value) override {
        Node* node = add(Node::Type::Unsigned);
        node->unsigned_integer = value;
        return true;
    }
    // The number's text as written is the unnamed second argument and is dropped, leaving just the
    // nearest double. A script that needs exact digits, such as 0.10 with its trailing zero, has
    // to use the {"decimal": ...} form.
    bool number_float(number_float_t value, const string_t&) override {
        Node* node = add(Node::Type::Float);
        node->real = value;
        return true;
    }
    // The string is moved out of the parser's buffer, which the handler may do because the
    // parameter is a non-const reference.
    bool string(string_t& value) override {
        Node* node = add(Node::Type::String);
        node->text = std::move(value);
        return true;
    }
    // The interface demands this handler, for the library's binary formats. Parsing JSON text does
    // not produce the event.
    bool binary(binary_t&) override { return fail("binary values are not JSON"); }
    bool start_object(std::size_t) override { return open(Node::Type::Object); }
    bool key(string_t& key) override {
        // A key can arrive only inside an object, so the stack is not empty here and its top is
        // the object that the key belongs to.
        const Node* object = open_.back();
        // Duplicates are refused while parsing, because find() returns the first match and would
        // silently ignore a second one. The check covers one object at a time; the same key in a
        // nested or neighbouring object is fine.
        for (const std::string& known : object->keys)
            if (known == key) return fail("duplicate key \"" + key + "\"");
        // The key waits here until the event for its value arrives. add() takes it at once, even
        // when the value is a container, so keys nested inside that value cannot overwrite it
        // first.
        key_ = std::move(key);
        key_line_ = line_now();
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Node::Type::Array); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
        // position counts the characters read so far, so the last one read is at position - 1;
        // zero is handled apart, as subtracting from it would wrap around. At the end of the input
        // the offset may fall past the text, which line_of clamps to the last line.
        failure = Failure{lines_.line_of(position == 0 ? 0 : position - 1), parse_reason(ex.what())};
        return false;
    }

private:
    // The last byte taken belongs to the token just read, or is the one byte
    // a number is followed by; the line counted up to it is the token's.
    int line_now() { return lines_.line_of(consumed_ == 0 ? 0 : consumed_ - 1); }

    // Creates the node for the value just reported, either as the root or as the newest child of
    // the innermost open container. The pointer returned holds until that container gets another
    // child, so the scalar handlers fill the node immediately.
    Node* add(Node::Type type) {
        // With nothing open, the value is the document itself. This is also how a file holding a
        // bare number or string gets a root, which read_script then refuses for not being an
        // object.
        if (open_.empty()) {
            root.type = type;
            root.line = line_now();
            return &root;
        }
        Node* parent = open_.back();
        Node node;
        node.type = type;
        // A member's key and its value are pushed in the same call, which keeps keys and items
        // parallel. Array elements have no key and take the line of their own token.
        if (parent->type == Node::Type::Object) {
            node.line = key_line_;
            parent->keys.push_back(std::move(key_));
        } else {
            node.line = line_now();
        }
        parent->items.push_back(std::move(node));
        return &parent->items.back();
    }
    bool open(Node::Type type) {
        // Checked before the node is added, so a refused container leaves no trace in the tree. At
        // most 64 containers can be open, which also limits how deeply copying and destroying the
        // tree recurse.
        if (open_.size() >= max_depth) return fail("nested too deeply");
        // Only the innermost open container grows, so these pointers stay valid.
        open_.push_back(add(type));
        return true;
    }
    bool close() {
        // The parser reports an end only for a container it has reported the start of, so the
        // stack cannot be empty here.
        open_.pop_back();
        return true;
    }
    bool fail(std::string reason) {
        // Unlike the free function of the same name, this one records the failure and returns
        // false. Returning false makes the parser stop, and its caller then looks at the recorded
        // reason.
        failure = Failure{line_now(), std::move(reason)};
        return false;
    }

    LineCounter lines_;
    const size_t& consumed_;
    // The path from the root to the innermost open container. The pointers lead into the items
    // vectors of the containers above, and a container gets no new child until the one at the top
    // has been popped.
    std::vector<Node*> open_;
    std::string key_;
    // Noted when the key is read, because by the time its value arrives the parser may have moved
    // on to a later line.
    int key_line_ = 0;
};

// --- Reading the tree ------------------------------------------------------

const char* type_name(Node::Type type) {
    // Each name carries its article so that expect() can build a sentence from it, such as "must
    // be an array, not a string". Both integer types share one name, as the difference means
    // nothing to the author of a script.
    switch (type) {
    case Node::Type::Null: return "null";
    case Node::Type::Boolean: return "a boolean";
    case Node::Type::Integer:
    case Node::Type::Unsigned: return "an integer";
    case Node::Type::Float: return "a fraction";
    case Node::Type::String: return "a string";
    case Node::Type::Array: return "an array";
    case Node::Type::Object: return "an object";
    }
    return "?";
}

// "where" prefixes every reason with the element being read: "rule 3: ".
[[noreturn]] void fail(const Node& node, const std::string& where, const std::string& reason) {
    // Leaves the whole reading by exception, straight to the handler in load_text. Being marked as
    // not returning, it lets functions such as read_origin end with this call instead of a return
    // statement.
    throw Failure{node.line, where + reason};
}

// Adds the quotes without escaping anything inside the text.
std::string quoted(const std::string& key) { return "\"" + key + "\""; }

// Makes a misspelt key an error instead of a setting that silently has no effect. A key newly read
// by a caller must be added to that caller's list as well, or scripts that use it are refused. A
// node that is not an object has no keys and passes, so the type has to be checked separately.
void check_keys(const Node& object, const std::string& where, std::initializer_list<const char*> allowed) {
    for (size_t i = 0; i < object.keys.size(); ++i) {
        bool known = false;
        for (const char* name : allowed) known = known || object.keys[i] == name;
        // The member's node carries the line of its key, so the message points at the offending
        // key and not at the start of the object.
        if (!known) fail(object.items[i], where, "unknown key " + quoted(object.keys[i]));
    }
}

// Null means that the key is absent. A key written with the JSON value null is present and comes
// back as a Null node, so "size": null is refused as the wrong type instead of being treated as
// left out. The pointer leads into the object and lasts as long as the tree.
const Node* find(const Node& object, const char* key) {
    for (size_t i = 0; i < object.keys.size(); ++i)
        if (object.keys[i] == key) return &object.items[i];
    return nullptr;
}

// Compares the exact type, so it does not suit integers, which have two; read_integer calls it
// just to word the refusal of something that is neither.
void expect(const Node& node, Node::Type type, const std::string& where, const std::string& what) {
    if (node.type != type) fail(node, where, what + " must be " + type_name(type) + ", not " + type_name(node.type));
}

// Accepts both integer types and checks the inclusive range before any narrowing. Example: 40000
// read for an int16_t arrives as Unsigned, exceeds 32767, leaves in_range false and ends as "must
// be from -32768 to 32767".
int64_t read_integer(const Node& node, const std::string& where, const std::string& what, int64_t low, int64_t high) {
    bool in_range = false;
    int64_t value = 0;
    if (node.type == Node::Type::Integer) {
        value = node.integer;
        in_range = value >= low && value <= high;
    } else if (node.type == Node::Type::Unsigned) {
        // The test for a negative high comes first, since converting it to uint64_t would give a
        // huge limit that lets everything through. The comparison is made unsigned, so a literal
        // above the int64_t range is refused before it could be converted to a negative number.
        in_range = high >= 0 && node.unsigned_integer <= static_cast<uint64_t>(high);
        if (in_range) value = static_cast<int64_t>(node.unsigned_integer);
        in_range = in_range && value >= low;
    } else {
        // The type here is neither of the two integer types, so this call does not return; it
        // throws with the name of the type that was found.
        expect(node, Node::Type::Integer, where, what);
    }
    if (!in_range)
        fail(node, where, what + " must be from " + std::to_string(low) + " to " + std::to_string(high));
    return value;
}

// Takes its upper limit from T, and its lower one too unless the caller gives a tighter one, so
// the cast cannot change the value. Passing -1, 0 or 1 as low is how callers express "or none",
// "not negative" and "counted from one".
template <typename T>
T read_int(const Node& node, const std::string& where, const std::string& what, int64_t low = std::numeric_limits<T>::min()) {
    return static_cast<T>(read_integer(node, where, what, low, std::numeric_limits<T>::max()));
}

std::string read_string(const Node& node, const std::string& where, const std::string& what) {
    expect(node, Node::Type::String, where, what);
    return node.text;
}

// Accepts an optional sign and then digits with at most one point, needing at least one digit. So
// "-12.50", "+3", ".5" and "5." pass, while "", "-", "." and "1e5" do not. Exponents and
// surrounding spaces are refused.
bool valid_decimal(const std::string& text) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    size_t digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9') ++digits;
        else if (text[i] == '.' && !point) point = true;
        else return false;
    }
    return digits > 0;
}

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or that with a fraction of one to
// six digits, "YYYY-MM-DD HH:MM:SS.ffffff".
bool parse_date(const std::string& text, DateTime* date) {
    // One mark for each position: d stands for a digit and any other character for itself. It has
    // 26 places, the longest length let through by the next check, so the loop cannot run past it.
    static const char shape[] = "dddd-dd-dd dd:dd:dd.dddddd";
    // The lengths are a date (10), a date with time (19), and that with one to six digits of
    // fraction (21 to 26). Length 20 is left out because it would be a point with nothing after
    // it.
    if (text.size() != 10 && text.size() != 19 && (text.size() < 21 || text.size() > 26)) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (shape[i] == 'd' ? !digit : text[i] != shape[i]) return false;
    }
    // The loop above has proved that the places read are digits, so stoi cannot throw here.
    auto number = [&](size_t at, size_t length) { return std::stoi(text.substr(at, length)); };
    DateTime d;
    d.year = number(0, 4);
    d.month = number(5, 2);
    d.day = number(8, 2);
    if (text.size() >= 19) {
        d.hour = number(11, 2);
        d.minute = number(14, 2);
        d.second = number(17, 2);
    }
    if (text.size() > 20) {
        std::string digits = text.substr(20);
        // Pads on the right, because the digits are a fraction and not a count. ".5" becomes
        // "500000", half a second in microseconds, while ".000123" stays "000123" and gives 123.
        digits.resize(6, '0');
        d.microsecond = std::stoi(digits);
    }
    // February gets 29 days here, and the leap year test below takes that day away again where
    // needed. The month is checked before it is used as an index, so the order of the conditions
    // matters.
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > days[d.month - 1]) return false;
    // The Gregorian rule: 2000-02-29 is accepted because 2000 divides by 400, 1900-02-29 is
    // refused because 1900 divides by 100 but not by 400.
    const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    if (d.month == 2 && d.day == 29 && !leap) return false;
    // The lower limits need no test, since the shape admits no sign. The output is written only
    // after this last check, so a refused text leaves the caller's date as it was.
    if (d.hour > 23 || d.minute > 59 || d.second > 59) return false;
    *date = d;
    return true;
}

// Two digits make one byte, in either case of letter: "00ff10" gives the three bytes 0, 255 and
// 16. An empty text is valid and gives no bytes. The output is assigned only on success.
bool parse_hex(const std::string& text, std::string* bytes) {
    if (text.size() % 2 != 0) return false;
    // Returns -1 for anything that is not a hex digit, which the loop checks before combining the
    // two halves.
    auto nibble = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = nibble(text[i]), low = nibble(text[i + 1]);
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
    }
    *bytes = std::move(out);
    return true;
}

// Plain JSON values map directly to a type, and objects choose one through their key. A boolean or
// an array is refused here; the array form of an output is taken apart in read_rule, which calls
// this for each element.
Value read_value(const Node& node, const std::string& where) {
    switch (node.type) {
    case Node::Type::Null: return Value::null();
    case Node::Type::Integer: return Value::of_int(node.integer);
    // Goes through the range check because Int holds a signed number: 9223372036854775807 is
    // accepted, and one more is refused.
    case Node::Type::Unsigned: return Value::of_int(read_int<int64_t>(node, where, "an integer value"));
    case Node::Type::Float: return Value::of_float(node.real);
    case Node::Type::String: return Value::of_text(node.text);
    case Node::Type::Object: break;
    default:
        fail(node, where, std::string("a value must be null, a number, a string or an object, not ") +
                              type_name(node.type));
    }

    static const char* const forms[] = {"decimal", "date", "hex", "repeat", "repeat_hex", "stored"};
    const char* form = nullptr;
    // The first key in file order that names a form decides. If the object names two forms, as in
    // {"hex": "00", "date": "1995-03-07"}, the first wins and check_keys below then reports the
    // second as unknown.
    for (const std::string& key : node.keys)
        for (const char* candidate : forms)
            if (!form && key == candidate) form = candidate;
    if (!form)
        fail(node, where,
             "a value object needs one of \"decimal\", \"date\", \"hex\", \"repeat\", \"repeat_hex\", \"stored\"");
    const std::string name = form;
    const bool repeated = name == "repeat" || name == "repeat_hex";
    // "times" belongs to the two repeating forms only; given with another form, it is refused as
    // an unknown key.
    if (repeated) check_keys(node, where, {form, "times"});
    else check_keys(node, where, {form});
    // form was found among this object's own keys, so find() cannot return null here.
    const Node& text_node = *find(node, form);
    const std::string text = read_string(text_node, where, quoted(name));

    // Records just the name. Whether a long value of that name exists is not checked while the
    // file is read, so the order of the two in the file does not matter to the reader.
    if (name == "stored") return Value::of_stored(text);
    if (name == "decimal") {
        if (!valid_decimal(text)) fail(text_node, where, "\"decimal\" is not a decimal number: " + quoted(text));
        // The text is passed on as written, so its digits, scale and trailing zeros are not put
        // through a double.
        return Value::of_decimal(text);
    }
    if (name == "date") {
        DateTime date;
        if (!parse_date(text, &date))
            fail(text_node, where, "\"date\" is not a date \"YYYY-MM-DD[ HH:MM:SS[.ffffff]]\": " + quoted(text));
        return Value::of_date(date);
    }
    // What gets repeated, in bytes: the text itself for "repeat", the decoded bytes for
    // "repeat_hex". parse_hex replaces this copy, leaving the original text for the error message.
    std::string unit = text;
    if ((name == "hex" || name == "repeat_hex") && !parse_hex(text, &unit))
        fail(text_node, where, quoted(name) + " is not an even number of hex digits: " + quoted(text));
    if (name == "hex") return Value::of_bytes(unit);

    const Node* times_node = find(node, "times");
    if (!times_node) fail(node, where, quoted(name) + " needs \"times\"");
    const int64_t times = read_int<int32_t>(*times_node, where, "\"times\"", 0);
    // Dividing the limit avoids a multiplication that could overflow. A unit of two bytes, such as
    // "AB", may be repeated up to 8388608 times. An empty unit skips the test, which would
    // otherwise divide by zero, and gives an empty value.
    if (!unit.empty() && static_cast<uint64_t>(times) > max_value_size / unit.size())
        fail(*times_node, where, "the value would be longer than " + std::to_string(max_value_size) + " bytes");
    std::string repeated_text;
    // The limit has been checked by now, so this product is at most 16 MiB and the memory is
    // obtained in one step.
    repeated_text.reserve(unit.size() * static_cast<size_t>(times));
    for (int64_t i = 0; i < times; ++i) repeated_text += unit;
    return name == "repeat" ? Value::of_text(std::move(repeated_text)) : Value::of_bytes(std::move(repeated_text));
}

Origin read_origin(const Node& node, const std::string& where) {
    const std::string origin = read_string(node, where, "\"origin\"");
    if (origin == "server") return Origin::Server;
    if (origin == "library") return Origin::Library;
    fail(node, where, "\"origin\" is \"server\" or \"library\", not " + quoted(origin));
}

// Used for each kind of error in the script; what names the key being read, so that messages come
// out like rule 3: "error": needs "number". Optional keys that are absent leave the fields as
// Error initialises them.
Error read_error(const Node& node, const std::string& where, const std::string& what) {
    expect(node, Node::Type::Object, where, what);
    const std::string inner = where + what + ": ";
    check_keys(node, inner,
               {"number", "text", "severity", "state", "origin", "sqlstate", "secondary", "secondary_text", "tokens"});
    Error error;
    const Node* number = find(node, "number");
    if (!number) fail(node, inner, "needs \"number\"");
    error.number = read_int<int32_t>(*number, inner, "\"number\"");
    if (const Node* n = find(node, "text")) error.text = read_string(*n, inner, "\"text\"");
    if (const Node* n = find(node, "severity")) error.severity = read_int<int>(*n, inner, "\"severity\"");
    if (const Node* n = find(node, "state")) error.state = read_int<int>(*n, inner, "\"state\"");
    if (const Node* n = find(node, "origin")) error.origin = read_origin(*n, inner);
    if (const Node* n = find(node, "sqlstate")) {
        error.sqlstate = read_string(*n, inner, "\"sqlstate\"");
        // The length is counted in bytes, and the content is not examined further.
        if (error.sqlstate.size() != 5) fail(*n, inner, "\"sqlstate\" has five characters");
    }
    if (const Node* n = find(node, "secondary")) error.secondary = read_int<int32_t>(*n, inner, "\"secondary\"");
    if (const Node* n = find(node, "secondary_text")) error.secondary_text = read_string(*n, inner, "\"secondary_text\"");
    // An ordered list; the position of each token in the script is its position in the error.
    if (const Node* n = find(node, "tokens")) {
        expect(*n, Node::Type::Array, inner, "\"tokens\"");
        for (const Node& token : n->items) error.tokens.push_back(read_string(token, inner, "a token"));
    }
    return error;
}

Message read_message(const Node& node, const std::string& where) {
    // Here where comes without a closing ": ", unlike in the other readers, because this check and
    // read_error both append their own punctuation. It gives "rule 1: message 2 must be an object,
    // not a string".
    expect(node, Node::Type::Object, where, "");
    const std::string inner = where + ": ";
    static const char* const own_keys[] = {"phase", "result", "row", "poll", "sessionless"};
    // Checked against the message's full list before the node is split, so an unknown key is
    // reported once and with the right prefix. "sqlstate" and "tokens" are keys of an error but
    // not of a message, and are refused here.
    check_keys(node, inner,
               {"number", "text", "severity", "state", "origin", "secondary", "secondary_text", "phase", "result", "row",
                "poll", "sessionless"});
    // read_error refuses keys it does not know, so it gets a copy without the message's own ones.
    // The copy keeps the node's line, so a missing "number" is still reported where the message
    // starts.
    Node as_error = node;  // the keys an error has, read as one
    as_error.keys.clear();
    as_error.items.clear();
    for (size_t i = 0; i < node.keys.size(); ++i) {
        bool own = false;
        for (const char* key : own_keys) own = own || node.keys[i] == key;
        // Keys and items are copied in pairs, keeping them parallel as find() requires.
        if (own) continue;
        as_error.keys.push_back(node.keys[i]);
        as_error.items.push_back(node.items[i]);
    }
    const Error error = read_error(as_error, where, "");
    Message message{error.number, error.severity, error.state, error.text};
    message.origin = error.origin;
    message.secondary = error.secondary;
    message.secondary_text = error.secondary_text;
    if (const Node* n = find(node, "phase")) {
        // A new phase needs an entry here and a mention in the message below, which is written out
        // by hand and not built from this table.
        static const std::pair<const char*, Phase> phases[] = {
            {"execute", Phase::Execute}, {"result", Phase::Result}, {"row", Phase::Row},   {"end", Phase::End},
            {"login", Phase::Login},     {"send", Phase::Send},     {"poll", Phase::Poll}, {"cancel", Phase::Cancel},
            {"use", Phase::Use}};
        const std::string phase = read_string(*n, inner, "\"phase\"");
        bool known = false;
        for (const auto& [name, value] : phases)
            if (phase == name) message.phase = value, known = true;
        if (!known)
            fail(*n, inner,
                 "\"phase\" is \"execute\", \"result\", \"row\" or \"end\" (of a reply), or \"login\", \"send\", "
                 "\"poll\", \"cancel\" or \"use\"; not " + quoted(phase));
    }
    // Results and rows are counted from 0, as Exchange::messages compares them with its own
    // indexes, which start at 0. Polls start at 1 because Exchange::poll adds one to its count
    // before doing anything else.
    if (const Node* n = find(node, "result")) message.result = read_int<int>(*n, inner, "\"result\"", 0);
    if (const Node* n = find(node, "row")) message.row = read_int<int>(*n, inner, "\"row\"", 0);
    if (const Node* n = find(node, "poll")) message.poll = read_int<int>(*n, inner, "\"poll\"", 1);
    if (const Node* n = find(node, "sessionless")) {
        expect(*n, Node::Type::Boolean, inner, "\"sessionless\"");
        message.sessionless = n->boolean;
    }
    return message;
}

// An optional boolean key, false when absent.
bool read_flag(const Node& object, const char* key, const std::string& where) {
    // Absent and false give the same answer. Where an absent key must keep some other default, the
    // caller has to test for the key first, as read_result_set does for "can_return_rows".
    const Node* n = find(object, key);
    if (!n) return false;
    expect(*n, Node::Type::Boolean, where, quoted(key));
    return n->boolean;
}

// Elements are numbered from 1 in the prefix, as they are for the other lists in the script.
std::vector<Message> read_messages(const Node& node, const std::string& where) {
    expect(node, Node::Type::Array, where, "\"messages\"");
    std::vector<Message> messages;
    for (size_t i = 0; i < node.items.size(); ++i)
        messages.push_back(read_message(node.items[i], where + "message " + std::to_string(i + 1)));
    return messages;
}

Column read_column(const Node& node, const std::string& where) {
    // The names in a script are not always those of the kinds: "datetime" gives FineDate, while
    // "date" gives Date. A kind added here should also be considered in misfit(), whose default
    // accepts any value.
    static const std::pair<const char*, Kind> kinds[] = {
        {"text", Kind::Text},       {"fixed_text", Kind::FixedText}, {"number", Kind::Number},
        {"float", Kind::Float},     {"integer", Kind::Integer},      {"date", Kind::Date},
        {"raw", Kind::Raw},         {"long_text", Kind::LongText},   {"long_raw", Kind::LongRaw},
        {"rowid", Kind::RowId},     {"int1", Kind::Int1},            {"int2", Kind::Int2},
        {"int4", Kind::Int4},       {"float4", Kind::Float4},        {"float8", Kind::Float8},
        {"money", Kind::Money},     {"small_money", Kind::SmallMoney}, {"datetime", Kind::FineDate},
        {"small_datetime", Kind::SmallDateTime}, {"time", Kind::Time}, {"timestamp", Kind::TimeStamp},
        {"bit", Kind::Bit},         {"row_version", Kind::RowVersion}, {"paged_text", Kind::PagedText},
        {"image", Kind::Image},     {"graphic", Kind::Graphic},      {"vargraphic", Kind::VarGraphic},
        {"interval", Kind::Interval}, {"serial", Kind::Serial},
    };
    expect(node, Node::Type::Object, where, "a column");
    check_keys(node, where,
               {"name", "type", "size", "precision", "scale", "nullable", "native_type", "identity", "expression",
                "user_type"});
    Column column;
    const Node* type = find(node, "type");
    if (!type) fail(node, where, "needs \"type\"");
    const std::string kind = read_string(*type, where, "\"type\"");
    bool known = false;
    for (const auto& [name, value] : kinds)
        if (kind == name) column.kind = value, known = true;
    if (!known) fail(*type, where, "unknown column type " + quoted(kind));
    if (const Node* n = find(node, "name")) column.name = read_string(*n, where, "\"name\"");
    if (const Node* n = find(node, "size")) column.size = read_int<int32_t>(*n, where, "\"size\"", 0);
    if (const Node* n = find(node, "precision")) column.precision = read_int<int16_t>(*n, where, "\"precision\"", 0);
    // No lower limit is passed, so a negative scale is accepted, unlike a negative size or
    // precision.
    if (const Node* n = find(node, "scale")) column.scale = read_int<int16_t>(*n, where, "\"scale\"");
    if (const Node* n = find(node, "nullable")) {
        expect(*n, Node::Type::Boolean, where, "\"nullable\"");
        column.nullable = n->boolean;
    }
    // -1 is the lowest value taken, so a script can also state explicitly that there is none.
    if (const Node* n = find(node, "native_type")) column.native_type = read_int<int>(*n, where, "\"native_type\"", -1);
    column.identity = read_flag(node, "identity", where);
    column.expression = read_flag(node, "expression", where);
    if (const Node* n = find(node, "user_type")) column.user_type = read_int<int32_t>(*n, where, "\"user_type\"");
    return column;
}

// The result-set keys of an object: a rule's own, or an entry of "results".
// Whether a value can stand in a column of that kind: numbers in numeric
// columns (integers whole and within range), dates in date columns, no
// numbers nor dates in byte columns.  Text columns take any value.
const char* misfit(const Value& value, Kind kind) {
    using T = Value::Type;
    // Null fits any kind, and the column's nullable flag is not consulted. The result is null when
    // the value fits, and otherwise a phrase for what the column takes, which check_fits puts at
    // the end of its message.
    if (value.type == T::Null) return nullptr;
    // Shared by the integer kinds. A number may be given as Int or as the digits of a Decimal or
    // Text; a Float is refused even when it has no fractional part, and so is "12.0" because of
    // its point. 256 for an Int1 column yields "a whole number in range".
    auto whole_in = [&](int64_t low, int64_t high) -> const char* {
        int64_t n = 0;
        if (value.type == T::Int) n = value.integer;
        else if (value.type == T::Decimal || value.type == T::Text) {
            // Has to come before stoll, which stops quietly at the first character it cannot use
            // and would read "12abc" as 12.
            if (!valid_decimal(value.text) || value.text.find('.') != std::string::npos) return "a whole number";
            try {
                // Throws when the digits exceed 64 bits; the handler reports that as out of range,
                // just like a number outside the column's own limits.
                n = std::stoll(value.text);
            } catch (const std::exception&) {
                return "a whole number in range";
            }
        } else return "a whole number";
        return n < low || n > high ? "a whole number in range" : nullptr;
    };
    switch (kind) {
    case Kind::Int1: return whole_in(0, 255);
    case Kind::Int2: return whole_in(-32768, 32767);
    case Kind::Int4:
    case Kind::Serial: return whole_in(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    case Kind::Bit: return whole_in(0, 1);
    // Each int64_t lies within these limits, so what this refuses are fractions, other types, and
    // digits too long for stoll.
    case Kind::Integer: return whole_in(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
    case Kind::Number:
    case Kind::Float:
    case Kind::Float4:
    case Kind::Float8:
    case Kind::Money:
    case Kind::SmallMoney:
        if (value.type == T::Int || value.type == T::Float || value.type == T::Decimal) return nullptr;
        // Text is allowed in a numeric column as long as it reads as a plain decimal number, so
        // "1.50" fits and "1e3" does not.
        return value.type == T::Text && valid_decimal(value.text) ? nullptr : "a number";
    case Kind::Date:
    case Kind::FineDate:
    case Kind::SmallDateTime:
    case Kind::TimeStamp:
    case Kind::Time:
        return value.type == T::Date ? nullptr : "a date ({\"date\": ...})";
    case Kind::Raw:
    case Kind::LongRaw:
    case Kind::Image:
    case Kind::RowVersion:
        return value.type == T::Bytes || value.type == T::Text ? nullptr : "bytes or text";
    // The kinds without a case above, the text ones among them, take any value, including numbers
    // and dates.
    default: return nullptr;
    }
}

// The name in the message is the column's own, which is empty when the script gives none; the
// prefix in where still tells the row and the value.
void check_fits(const Value& value, const Column& column, const Node& node, const std::string& where) {
    if (const char* wanted = misfit(value, column.kind))
        fail(node, where, "does not fit column " + quoted(column.name) + ", which takes " + wanted);
}

// in_rule: the object is the rule itself, whose "rows_affected" is the reply's.
ResultSet read_result_set(const Node& object, const std::string& where, bool in_rule = false) {
    // Serves three callers: an entry of "results", the single result set written directly in a
    // rule, and a cursor among the outputs. It does not look for unknown keys, because the
    // permitted ones differ; each caller does that for its own object.
    ResultSet set;
    const Node* columns = find(object, "columns");
    const Node* rows = find(object, "rows");
    const Node* after = find(object, "fetch_error_after");
    const Node* error = find(object, "fetch_error");
    if (columns) {
        expect(*columns, Node::Type::Array, where, "\"columns\"");
        for (size_t i = 0; i < columns->items.size(); ++i)
            set.columns.push_back(read_column(columns->items[i], where + "column " + std::to_string(i + 1) + ": "));
    }
    if (rows) {
        // The columns decide how many values a row has and what each may be, so rows cannot be
        // checked without them. Columns without rows are fine and give an empty result set.
        if (!columns) fail(*rows, where, "\"rows\" needs \"columns\"");
        expect(*rows, Node::Type::Array, where, "\"rows\"");
        for (size_t r = 0; r < rows->items.size(); ++r) {
            const Node& row = rows->items[r];
            const std::string at = where + "row " + std::to_string(r + 1) + ": ";
            expect(row, Node::Type::Array, at, "a row");
            // Must precede the loop below, which uses the index of a value to pick its column.
            if (row.items.size() != set.columns.size())
                fail(row, at,
                     "has " + std::to_string(row.items.size()) + " values for " +
                         std::to_string(set.columns.size()) + " columns");
            Row values;
            for (size_t v = 0; v < row.items.size(); ++v) {
                const std::string value_at = at + "value " + std::to_string(v + 1) + ": ";
                values.push_back(read_value(row.items[v], value_at));
                // The check runs at load time, so a value of the wrong type is reported with its
                // place in the file and not found later by a program fetching the row.
                check_fits(values.back(), set.columns[v], row.items[v], value_at);
            }
            set.rows.push_back(std::move(values));
        }
    }
    // True when exactly one of the two is present. The message points at the one that was given.
    // Once past this line, testing after is enough to know that error is there too.
    if (!after != !error) fail(after ? *after : *error, where, "\"fetch_error_after\" and \"fetch_error\" go together");
    if (after) {
        // The count of rows delivered before the failure. Exchange::peek_row compares it with the
        // row index: with 2, rows 0 and 1 come out and the third look reports the error; with 0
        // the first look does.
        set.fetch_error_after = read_int<int>(*after, where, "\"fetch_error_after\"", 0);
        set.fetch_error = read_error(*error, where, "\"fetch_error\"");
    }
    // In a rule this key belongs to the reply and is read by read_rule instead. The lower limit is
    // 0 because Exchange::rows_affected takes a negative number to mean "not given" and answers
    // with the current row index.
    if (const Node* n = find(object, "rows_affected"); n && !in_rule)
        set.rows_affected = read_int<int64_t>(*n, where, "\"rows_affected\"", 0);
    if (const Node* n = find(object, "error"); n && !in_rule) set.error = read_error(*n, where, "\"error\"");
    // The test for presence keeps the default of ResultSet when the key is absent; read_flag alone
    // would turn it into false.
    if (find(object, "can_return_rows")) set.can_return_rows = read_flag(object, "can_return_rows", where);
    return set;
}

Request read_request(const Node& node, const std::string& where) {
    // The list in the error message is built from this table, so an entry added here shows up
    // there without further change.
    static const std::pair<const char*, Request> requests[] = {
        {"statement", Request::Statement}, {"use", Request::UseDatabase}, {"remote_call", Request::RemoteCall},
        {"cursor", Request::Cursor},       {"cursor_update", Request::CursorUpdate},
        {"cursor_delete", Request::CursorDelete}, {"long_write", Request::LongWrite}};
    const std::string request = read_string(node, where, "\"request\"");
    for (const auto& [name, value] : requests)
        if (request == name) return value;
    std::string names;
    for (const auto& [name, value] : requests) names += (names.empty() ? "" : ", ") + quoted(name);
    fail(node, where, "\"request\" is one of " + names + ", not " + quoted(request));
}

// A value given as bytes ({"hex": ...} or a text) of exactly `size` bytes.
std::string read_bytes(const Node& node, const std::string& where, const std::string& what, size_t size) {
    // Any form that yields Bytes or Text will do, "repeat" included; both keep their content in
    // the same field. For a size of 8, the text "ABCDEFGH" and a "hex" of 16 digits are both
    // accepted.
    const Value value = read_value(node, where + what + ": ");
    if (value.type != Value::Type::Bytes && value.type != Value::Type::Text)
        fail(node, where, what + " must be bytes or a text");
    if (value.text.size() != size) fail(node, where, what + " has " + std::to_string(size) + " bytes");
    return value.text;
}

// A value, or {"value": v, "native_type": n}.
ReturnedValue read_returned(const Node& node, const std::string& where) {
    ReturnedValue returned;
    // Objects have two uses here. One with a "value" key is the wrapper; any other, such as
    // {"date": "1995-03-07"}, is itself the value and goes to read_value, which also refuses a
    // lone "native_type".
    const Node* value = node.type == Node::Type::Object ? find(node, "value") : nullptr;
    if (!value) {
        returned.value = read_value(node, where);
        return returned;
    }
    check_keys(node, where, {"value", "native_type"});
    returned.value = read_value(*value, where);
    if (const Node* n = find(node, "native_type")) returned.native_type = read_int<int>(*n, where, "\"native_type\"", -1);
    return returned;
}

// {"noexec": "on", "textsize": "270"}: session options by name.
std::map<std::string, std::string> read_options(const Node& node, const std::string& where, const std::string& what) {
    // The names are free, so there is no check for unknown keys. The values must be strings: 270
    // has to be written "270". Two entries cannot collide, because duplicate keys were refused
    // while parsing.
    expect(node, Node::Type::Object, where, what);
    std::map<std::string, std::string> options;
    for (size_t i = 0; i < node.keys.size(); ++i)
        options[node.keys[i]] = read_string(node.items[i], where, what + " " + quoted(node.keys[i]));
    return options;
}

// Builds a rule in two parts: what it matches and how often (the fields of rule), and what it
// answers (rule.reply). Everything is checked while reading, so the first problem found throws and
// no partly filled rule gets out.
Rule read_rule(const Node& node, const std::string& where) {
    expect(node, Node::Type::Object, where, "a rule");
    check_keys(node, where,
               {"request", "sql", "pattern", "uses", "parse_error", "error", "columns", "rows", "fetch_error_after",
                "fetch_error", "can_return_rows", "results", "rows_affected", "messages", "outputs", "return_status",
                "polls", "optional", "ready_at", "after", "cancel_error", "new_timestamp", "options", "set_options", "returned", "stores", "input_stores", "read_text",
                "statement_type", "serial", "warnings", "no_rows_at_open"});
    Rule rule;
    if (const Node* n = find(node, "request")) rule.request = read_request(*n, where);
    const Node* sql = find(node, "sql");
    const Node* pattern = find(node, "pattern");
    // Exactly one of the two is required; past these two tests, the absence of sql means that
    // pattern is present.
    if (!sql && !pattern) fail(node, where, "needs \"sql\" or \"pattern\"");
    if (sql && pattern) fail(*pattern, where, "give \"sql\" or \"pattern\", not both");
    if (sql) {
        // The text is stored as written; no white space is folded here. match.how keeps its
        // initial value, as only a pattern changes it.
        rule.match.text = read_string(*sql, where, "\"sql\"");
    } else {
        rule.match.how = Match::How::Pattern;
        rule.match.text = read_string(*pattern, where, "\"pattern\"");
        try {
            // Compiled just to learn whether the expression is valid, then thrown away; the rule
            // keeps the text. Without this trial, a bad pattern would pass the load and no line
            // could be given for it.
            std::regex check(rule.match.text, std::regex::ECMAScript);
        } catch (const std::regex_error& e) {
            fail(*pattern, where, "\"pattern\" is not a valid regular expression: " + std::string(e.what()));
        }
    }
    // -1 means without limit. 0 is accepted as well.
    if (const Node* n = find(node, "uses")) rule.uses = read_int<int>(*n, where, "\"uses\"", -1);
    if (const Node* n = find(node, "optional")) {
        expect(*n, Node::Type::Boolean, where, "\"optional\"");
        rule.optional = n->boolean;
    }

    // The rest of the function fills mostly the reply; the few keys that concern matching are
    // stored in rule itself.
    Reply& reply = rule.reply;
    if (const Node* n = find(node, "parse_error")) reply.parse_error = read_error(*n, where, "\"parse_error\"");
    if (const Node* n = find(node, "error")) reply.error = read_error(*n, where, "\"error\"");

    // Tells whether the rule describes one result set directly. "rows_affected" and "error" are
    // not among these keys, because in a rule they belong to the reply, and so they may stand
    // beside "results".
    const bool single = find(node, "columns") || find(node, "rows") || find(node, "fetch_error_after") ||
                        find(node, "fetch_error") || find(node, "can_return_rows");
    if (const Node* results = find(node, "results")) {
        if (single) fail(*results, where, "give \"columns\" and \"rows\" or \"results\", not both");
        expect(*results, Node::Type::Array, where, "\"results\"");
        for (size_t i = 0; i < results->items.size(); ++i) {
            const Node& entry = results->items[i];
            const std::string at = where + "result " + std::to_string(i + 1) + ": ";
            // Done before check_keys, which would let something that is not an object through for
            // want of keys.
            expect(entry, Node::Type::Object, at, "a result");
            check_keys(entry, at,
                       {"columns", "rows", "fetch_error_after", "fetch_error", "rows_affected", "error",
                        "can_return_rows"});
            reply.results.push_back(read_result_set(entry, at));
        }
    } else if (single) {
        // The node passed is the rule itself; the last argument keeps "rows_affected" and "error"
        // from being read into the result set as well. With neither this form nor "results", the
        // reply simply has no result sets.
        reply.results.push_back(read_result_set(node, where, true));
    }

    // No lower limit is passed, so a negative count is accepted here, unlike in an entry of
    // "results".
    if (const Node* n = find(node, "rows_affected")) reply.rows_affected = read_int<int64_t>(*n, where, "\"rows_affected\"");
    if (const Node* n = find(node, "messages")) reply.messages = read_messages(*n, where);
    if (const Node* outputs = find(node, "outputs")) {
        expect(*outputs, Node::Type::Object, where, "\"outputs\"");
        for (size_t i = 0; i < outputs->keys.size(); ++i) {
            const std::string& name = outputs->keys[i];
            const Node& output = outputs->items[i];
            const std::string at = where + "output " + quoted(name) + ": ";
            // The shape of an output decides where it goes: an array to output_arrays, an object
            // with "columns" to cursors, and anything else through read_value to outputs. An
            // object such as {"hex": "00"} has no "columns" and so is a value.
            if (output.type == Node::Type::Array) {
                // Looking the name up creates its entry, so an empty array is still recorded as an
                // array output without elements.
                std::vector<Value>& elements = reply.output_arrays[name];
                for (size_t e = 0; e < output.items.size(); ++e)
                    elements.push_back(read_value(output.items[e], at + "element " + std::to_string(e + 1) + ": "));
            } else if (output.type == Node::Type::Object && find(output, "columns")) {
                // A shorter list than that of an entry in "results": a cursor takes no
                // "rows_affected", "error" or "can_return_rows".
                check_keys(output, at, {"columns", "rows", "fetch_error_after", "fetch_error"});
                reply.cursors[name] = read_result_set(output, at);
            } else {
                reply.outputs[name] = read_value(output, at);
            }
        }
    }
    if (const Node* n = find(node, "return_status")) reply.return_status = read_int<int32_t>(*n, where, "\"return_status\"");
    // Exchange::poll answers "not yet" this many times before the reply is ready. A negative count
    // is not decreased, so the reply never becomes ready, unless "ready_at" is given and the
    // caller passes a time.
    if (const Node* n = find(node, "polls")) reply.polls = read_int<int>(*n, where, "\"polls\"", -1);
    if (const Node* n = find(node, "statement_type"))
        reply.statement_type = read_int<int32_t>(*n, where, "\"statement_type\"");
    if (const Node* n = find(node, "serial")) reply.serial = read_int<int64_t>(*n, where, "\"serial\"");
    if (const Node* n = find(node, "warnings")) {
        reply.warnings = read_string(*n, where, "\"warnings\"");
        // Each character is one warning number, so "16" stands for warnings 1 and 6. The empty
        // text has no wrong character and passes.
        if (reply.warnings.find_first_not_of("1234567") != std::string::npos)
            fail(*n, where, "\"warnings\" holds warning numbers 1 to 7, not \"" + reply.warnings + "\"");
    }
    if (const Node* n = find(node, "no_rows_at_open")) {
        expect(*n, Node::Type::Boolean, where, "\"no_rows_at_open\"");
        reply.no_rows_at_open = n->boolean;
    }
    // Not negative, because Exchange takes a negative time to mean that none was given. With both
    // this and "polls" in a rule, Exchange::poll goes by this one whenever it is passed a time
    // that is not negative.
    if (const Node* n = find(node, "ready_at")) reply.ready_at = read_int<int64_t>(*n, where, "\"ready_at\"", 0);
    if (const Node* n = find(node, "after")) rule.after = read_string(*n, where, "\"after\"");
    // A list, as the order of the returned values matters and they carry no names; an element may
    // be a bare value or one with its native type.
    if (const Node* n = find(node, "returned")) {
        expect(*n, Node::Type::Array, where, "\"returned\"");
        for (size_t i = 0; i < n->items.size(); ++i)
            reply.returned.push_back(read_returned(n->items[i], where + "returned " + std::to_string(i + 1) + ": "));
    }
    if (const Node* stores = find(node, "stores")) {
        expect(*stores, Node::Type::Object, where, "\"stores\"");
        for (size_t i = 0; i < stores->keys.size(); ++i)
            reply.stores[stores->keys[i]] = read_value(stores->items[i], where + "store " + quoted(stores->keys[i]) + ": ");
    }
    // Differs from "stores" in what stands on the right: there a value written in the script, here
    // the name of an input.
    if (const Node* stores = find(node, "input_stores")) {
        expect(*stores, Node::Type::Object, where, "\"input_stores\"");
        for (size_t i = 0; i < stores->keys.size(); ++i)
            reply.input_stores[stores->keys[i]] =
                read_string(stores->items[i], where + "input store " + quoted(stores->keys[i]) + ": ", "an input name");
    }
    if (const Node* n = find(node, "read_text")) reply.read_text = read_string(*n, where, "\"read_text\"");
    if (const Node* n = find(node, "options")) rule.options = read_options(*n, where, "\"options\"");
    if (const Node* n = find(node, "set_options")) reply.set_options = read_options(*n, where, "\"set_options\"");
    if (const Node* n = find(node, "cancel_error")) reply.cancel_error = read_error(*n, where, "\"cancel_error\"");
    // Must come to exactly 8 bytes, given as text or as 16 hex digits.
    if (const Node* n = find(node, "new_timestamp")) reply.new_timestamp = read_bytes(*n, where, "\"new_timestamp\"", 8);
    return rule;
}

// "user" and "password" must be present but may be empty strings, so a login without a password
// has to say so with "password": "".
Login read_login(const Node& node, const std::string& where) {
    expect(node, Node::Type::Object, where, "a login");
    check_keys(node, where, {"user", "password", "server", "refusal", "database", "messages"});
    Login login;
    const Node* user = find(node, "user");
    const Node* password = find(node, "password");
    if (!user) fail(node, where, "needs \"user\"");
    if (!password) fail(node, where, "needs \"password\"");
    login.user = read_string(*user, where, "\"user\"");
    login.password = read_string(*password, where, "\"password\"");
    // Set before the key is looked up, so that a login without "server" applies to any server.
    login.server = "*";
    if (const Node* n = find(node, "server")) login.server = read_string(*n, where, "\"server\"");
    if (const Node* n = find(node, "refusal")) login.refusal = read_error(*n, where, "\"refusal\"");
    if (const Node* n = find(node, "database")) login.database = read_string(*n, where, "\"database\"");
    if (const Node* n = find(node, "messages")) login.messages = read_messages(*n, where);
    return login;
}

// position is the running count shared by the arguments of one procedure, and is both read and
// advanced here, so the arguments have to be read in file order.
ProcedureArgument read_argument(const Node& node, const std::string& where, int* position) {
    expect(node, Node::Type::Object, where, "an argument");
    check_keys(node, where,
               {"name", "type", "mode", "position", "level", "overload", "size", "precision", "scale", "default",
                "radix"});
    ProcedureArgument argument;
    const Node* type = find(node, "type");
    if (!type) fail(node, where, "needs \"type\"");
    argument.type = read_int<int>(*type, where, "\"type\"", 0);
    if (const Node* n = find(node, "name")) argument.name = read_string(*n, where, "\"name\"");
    if (const Node* n = find(node, "mode")) {
        const std::string mode = read_string(*n, where, "\"mode\"");
        if (mode == "in") argument.mode = ProcedureArgument::Mode::In;
        else if (mode == "out") argument.mode = ProcedureArgument::Mode::Out;
        else if (mode == "in_out") argument.mode = ProcedureArgument::Mode::InOut;
        else fail(*n, where, "\"mode\" must be \"in\", \"out\" or \"in_out\", not " + quoted(mode));
    }
    // Read before the position, because the level decides whether this entry advances the count.
    // Entries with levels 0, 0, 1, 0 get positions 1, 2, 2, 3: the component shares the position
    // of the argument before it.
    if (const Node* n = find(node, "level")) argument.level = read_int<int>(*n, where, "\"level\"", 0);
    if (argument.level == 0) ++*position;
    argument.position = *position;
    if (const Node* n = find(node, "position")) {
        // A given position overrides the count. If the first entry says 0, the next one at level 0
        // gets 1; if the second says 5, the third gets 6. A component's own position is stored but
        // does not move the count.
        argument.position = read_int<int>(*n, where, "\"position\"", 0);
        if (argument.level == 0) *position = argument.position;  // the count goes on from there
    }
    if (const Node* n = find(node, "overload")) argument.overload = read_int<int>(*n, where, "\"overload\"", 0);
    if (const Node* n = find(node, "size")) argument.size = read_int<int32_t>(*n, where, "\"size\"", 0);
    if (const Node* n = find(node, "precision")) argument.precision = read_int<int16_t>(*n, where, "\"precision\"");
    if (const Node* n = find(node, "scale")) argument.scale = read_int<int16_t>(*n, where, "\"scale\"");
    if (const Node* n = find(node, "radix")) argument.radix = read_int<int>(*n, where, "\"radix\"", 0);
    if (const Node* n = find(node, "default")) {
        expect(*n, Node::Type::Boolean, where, "\"default\"");
        argument.has_default = n->boolean;
    }
    return argument;
}

// "arguments" and "error" are both optional and may be given together; neither excludes the other
// here.
Procedure read_procedure(const Node& node, const std::string& where) {
    expect(node, Node::Type::Object, where, "a procedure");
    check_keys(node, where, {"name", "arguments", "error"});
    Procedure procedure;
    const Node* name = find(node, "name");
    if (!name) fail(node, where, "needs \"name\"");
    procedure.name = read_string(*name, where, "\"name\"");
    if (const Node* arguments = find(node, "arguments")) {
        expect(*arguments, Node::Type::Array, where, "\"arguments\"");
        int position = 0;  // level-0 entries count from 1; components take their parent's
        for (size_t i = 0; i < arguments->items.size(); ++i)
            procedure.arguments.push_back(
                read_argument(arguments->items[i], where + "argument " + std::to_string(i + 1) + ": ", &position));
    }
    if (const Node* n = find(node, "error")) procedure.error = read_error(*n, where, "\"error\"");
    return procedure;
}

// Everything a file says, held apart from the Server until the whole file has been read. load_text
// applies it afterwards, which is what lets a bad file leave the server unchanged.
struct Script {
    std::vector<Login> logins;
    // This and the other optional members tell "not mentioned" from a given value, so that a file
    // which leaves the key out does not reset what an earlier one has set.
    std::optional<Error> login_refusal;
    std::vector<Rule> rules;
    // Kept beside the rules because the tree, with its line numbers, is not passed on; load_text
    // uses them to name each rule's origin.
    std::vector<int> rule_lines;  // parallel to rules
    std::vector<Procedure> procedures;
    std::optional<bool> lenient;
    std::vector<NamedServer> servers;
    std::vector<Fault> faults;
    std::vector<std::pair<std::string, Value>> long_values;
    std::vector<DirectoryEntry> directory;
    std::vector<ClientDatabase> client_databases;
    std::optional<bool> manager_started;
};

// A database is its name, or an object with its name and traits.
void read_databases(const Node& node, const std::string& where, NamedServer& named) {
    expect(node, Node::Type::Array, where, "\"databases\"");
    // Names and objects may be mixed in one list. A plain name adds no entry to traits, whereas an
    // object adds one even when it sets no flag.
    for (const Node& item : node.items) {
        if (item.type != Node::Type::Object) {
            named.databases.push_back(read_string(item, where, "an element of \"databases\""));
            continue;
        }
        check_keys(item, where, {"name", "logging", "ansi", "online", "local_engine"});
        const Node* name = find(item, "name");
        if (!name) fail(item, where, "a database needs \"name\"");
        const std::string database = read_string(*name, where, "\"name\"");
        // Looking the name up creates the entry with the defaults of DatabaseTraits. The table
        // below points straight into it, so each flag present in the script overwrites one field
        // and the absent ones keep their defaults.
        DatabaseTraits& traits = named.traits[database];
        const std::pair<const char*, bool*> flags[] = {{"logging", &traits.logging},
                                                       {"ansi", &traits.ansi},
                                                       {"online", &traits.online},
                                                       {"local_engine", &traits.local_engine}};
        for (const auto& [key, flag] : flags)
            if (const Node* n = find(item, key)) {
                expect(*n, Node::Type::Boolean, where, quoted(key));
                *flag = n->boolean;
            }
        named.databases.push_back(database);
    }
}

NamedServer read_server(const Node& node, const std::string& where) {
    expect(node, Node::Type::Object, where, "a server");
    check_keys(node, where, {"name", "databases", "default_database", "version"});
    NamedServer named;
    const Node* name = find(node, "name");
    if (!name) fail(node, where, "needs \"name\"");
    named.name = read_string(*name, where, "\"name\"");
    // Has to be read before "default_database", which is checked against this list.
    if (const Node* n = find(node, "databases")) read_databases(*n, where, named);
    if (const Node* n = find(node, "default_database")) {
        named.default_database = read_string(*n, where, "\"default_database\"");
        // The names must match exactly, letter case included. A default given without any
        // "databases" therefore fails too.
        bool listed = false;
        for (const std::string& database : named.databases) listed = listed || database == named.default_database;
        if (!listed) fail(*n, where, "\"default_database\" is not one of \"databases\"");
    }
    if (const Node* n = find(node, "version")) {
        const std::string at = where + "\"version\": ";
        // where describes the server and at the version inside it, so the type error names the key
        // once and errors about the inner keys are prefixed with it.
        expect(*n, Node::Type::Object, where, "\"version\"");
        check_keys(*n, at, {"major", "minor"});
        if (const Node* v = find(*n, "major")) named.version.major_version = read_int<int>(*v, at, "\"major\"", 0);
        if (const Node* v = find(*n, "minor")) named.version.minor_version = read_int<int>(*v, at, "\"minor\"", 0);
    }
    return named;
}

// A fault ties an error to a call by name. The name is not compared with any list here, so a
// misspelt one is not noticed by the reader.
Fault read_fault(const Node& node, const std::string& where) {
    expect(node, Node::Type::Object, where, "a fault");
    check_keys(node, where, {"call", "nth", "from_then_on", "error"});
    Fault fault;
    const Node* call = find(node, "call");
    const Node* error = find(node, "error");
    if (!call) fail(node, where, "needs \"call\"");
    if (!error) fail(node, where, "needs \"error\"");
    fault.call = read_string(*call, where, "\"call\"");
    fault.error = read_error(*error, where, "\"error\"");
    // Counted from 1, so 0 is refused.
    if (const Node* n = find(node, "nth")) fault.nth = read_int<int>(*n, where, "\"nth\"", 1);
    if (const Node* n = find(node, "from_then_on")) {
        expect(*n, Node::Type::Boolean, where, "\"from_then_on\"");
        fault.from_then_on = n->boolean;
    }
    return fault;
}

std::pair<std::string, Value> read_long_value(const Node& node, const std::string& where) {
    expect(node, Node::Type::Object, where, "a long value");
    check_keys(node, where, {"name", "value"});
    const Node* name = find(node, "name");
    if (!name) fail(node, where, "needs \"name\"");
    const Node* value = find(node, "value");
    // "value" may be left out, which means the same as giving null.
    Value stored = value ? read_value(*value, where) : Value::null();
    // Only content can be stored: a value that refers to another stored one is refused, so
    // references cannot form a chain. Numbers and dates are refused as well. The error can point
    // at the value, because an absent one is null and does not get here.
    if (!stored.stored.empty() || (!stored.is_null() && stored.type != Value::Type::Text && stored.type != Value::Type::Bytes))
        fail(*value, where, "\"value\" must be null, a text or bytes");
    return {read_string(*name, where, "\"name\""), stored};
}

// A choice among names, given as text.
std::string read_choice(const Node& node, const std::string& where, const char* key,
                        std::initializer_list<const char*> choices) {
    // Returns the chosen word itself for the caller to compare. The names are gathered while
    // searching, so by the time nothing has matched the list for the message is complete.
    const std::string value = read_string(node, where, quoted(key));
    std::string names;
    for (const char* choice : choices) {
        if (value == choice) return value;
        names += (names.empty() ? "" : ", ") + quoted(choice);
    }
    fail(node, where, quoted(key) + " is one of " + names + ", not " + quoted(value));
}

DirectoryEntry read_directory_entry(const Node& node, const std::string& where) {
    expect(node, Node::Type::Object, where, "a directory entry");
    check_keys(node, where, {"alias", "database", "node", "comment", "type", "adapter"});
    DirectoryEntry entry;
    const Node* alias = find(node, "alias");
    if (!alias) fail(node, where, "needs \"alias\"");
    entry.alias = read_string(*alias, where, "\"alias\"");
    // The default is the alias itself; "database" is needed only where the two differ.
    entry.database = entry.alias;
    if (const Node* n = find(node, "database")) entry.database = read_string(*n, where, "\"database\"");
    if (const Node* n = find(node, "node")) entry.node = read_string(*n, where, "\"node\"");
    if (const Node* n = find(node, "comment")) entry.comment = read_string(*n, where, "\"comment\"");
    // Stored as a character: '1' for "remote" and '0' for "local". Without the key the field keeps
    // its initial value. "adapter" below works the same way, with '1' for "alternate".
    if (const Node* n = find(node, "type"))
        entry.type = read_choice(*n, where, "type", {"local", "remote"}) == "remote" ? '1' : '0';
    if (const Node* n = find(node, "adapter"))
        entry.adapter = read_choice(*n, where, "adapter", {"primary", "alternate"}) == "alternate" ? '1' : '0';
    return entry;
}

// key is passed without quotes, since it is used in two messages that add them.
std::vector<std::string> read_strings(const Node& node, const std::string& where, const char* key) {
    expect(node, Node::Type::Array, where, quoted(key));
    std::vector<std::string> texts;
    for (const Node& item : node.items) texts.push_back(read_string(item, where, "an element of " + quoted(key)));
    return texts;
}

ClientDatabase read_client_database(const Node& node, const std::string& where) {
    expect(node, Node::Type::Object, where, "a client database");
    check_keys(node, where,
               {"name", "platform", "product", "tokens", "authorization_id", "user", "password", "login_refusal",
                "sign_ons", "restart_error", "unbound", "package_tokens"});
    ClientDatabase database;
    const Node* name = find(node, "name");
    if (!name) fail(node, where, "needs \"name\"");
    database.name = read_string(*name, where, "\"name\"");
    if (const Node* n = find(node, "platform")) {
        database.platform = read_string(*n, where, "\"platform\"");
        bool known = false;
        std::string names;
        // One pass does two jobs: it looks for the platform and collects the permitted names for
        // the message. The list is client_platforms, so the check follows whatever that holds.
        for (const char* platform : client_platforms) {
            known = known || database.platform == platform;
            names += (names.empty() ? "" : ", ") + quoted(platform);
        }
        if (!known) fail(*n, where, "\"platform\" is one of " + names + ", not " + quoted(std::as_const(database.platform)));
    }
    if (const Node* n = find(node, "product")) {
        database.product = read_string(*n, where, "\"product\"");
        // Counted in bytes; a shorter text is kept as it is and not padded here.
        if (database.product.size() > 8) fail(*n, where, "\"product\" has at most 8 characters");
    }
    if (const Node* n = find(node, "tokens")) database.tokens = read_strings(*n, where, "tokens");
    if (const Node* n = find(node, "authorization_id"))
        database.authorization_id = read_string(*n, where, "\"authorization_id\"");
    if (const Node* n = find(node, "user")) database.user = read_string(*n, where, "\"user\"");
    if (const Node* n = find(node, "password")) database.password = read_string(*n, where, "\"password\"");
    if (const Node* n = find(node, "login_refusal")) database.login_refusal = read_error(*n, where, "\"login_refusal\"");
    // An ordered list of errors, each read with the prefix "sign-on 1: " and so on, so its order
    // in the script is preserved.
    if (const Node* n = find(node, "sign_ons")) {
        expect(*n, Node::Type::Array, where, "\"sign_ons\"");
        for (size_t i = 0; i < n->items.size(); ++i)
            database.sign_ons.push_back(
                read_error(n->items[i], where + "sign-on " + std::to_string(i + 1) + ": ", "a sign-on"));
    }
    if (const Node* n = find(node, "restart_error")) database.restart_error = read_error(*n, where, "\"restart_error\"");
    if (const Node* n = find(node, "unbound")) database.unbound = read_strings(*n, where, "unbound");
    // Has the same shape as session options, names with string values, and so shares their reader.
    if (const Node* n = find(node, "package_tokens")) database.package_tokens = read_options(*n, where, "\"package_tokens\"");
    return database;
}

Script read_script(const Node& root) {
    expect(root, Node::Type::Object, "", "the file");
    check_keys(root, "",
               {"matching", "logins", "login_refusal", "rules", "procedures", "servers", "faults", "long_values", "directory",
                "client_databases", "database_manager"});
    Script script;
    if (const Node* n = find(root, "matching")) {
        const std::string how = read_string(*n, "", "\"matching\"");
        if (how != "strict" && how != "lenient") fail(*n, "", "\"matching\" is \"strict\" or \"lenient\"");
        // Set only when the key is present, with false for "strict". load_text can thus tell a
        // file that asks for strict matching from one that does not mention it.
        script.lenient = how == "lenient";
    }
    if (const Node* logins = find(root, "logins")) {
        expect(*logins, Node::Type::Array, "", "\"logins\"");
        for (size_t i = 0; i < logins->items.size(); ++i)
            script.logins.push_back(read_login(logins->items[i], "login " + std::to_string(i + 1) + ": "));
    }
    if (const Node* n = find(root, "login_refusal")) script.login_refusal = read_error(*n, "", "\"login_refusal\"");
    if (const Node* rules = find(root, "rules")) {
        expect(*rules, Node::Type::Array, "", "\"rules\"");
        for (size_t i = 0; i < rules->items.size(); ++i)
        {
            // Both vectors must grow together; load_text uses one index for the two.
            script.rules.push_back(read_rule(rules->items[i], "rule " + std::to_string(i + 1) + ": "));
            script.rule_lines.push_back(rules->items[i].line);
        }
    }
    if (const Node* servers = find(root, "servers")) {
        expect(*servers, Node::Type::Array, "", "\"servers\"");
        for (size_t i = 0; i < servers->items.size(); ++i)
            script.servers.push_back(read_server(servers->items[i], "server " + std::to_string(i + 1) + ": "));
    }
    if (const Node* faults = find(root, "faults")) {
        expect(*faults, Node::Type::Array, "", "\"faults\"");
        for (size_t i = 0; i < faults->items.size(); ++i)
            script.faults.push_back(read_fault(faults->items[i], "fault " + std::to_string(i + 1) + ": "));
    }
    if (const Node* values = find(root, "long_values")) {
        expect(*values, Node::Type::Array, "", "\"long_values\"");
        for (size_t i = 0; i < values->items.size(); ++i)
            script.long_values.push_back(read_long_value(values->items[i], "long value " + std::to_string(i + 1) + ": "));
    }
    if (const Node* procedures = find(root, "procedures")) {
        expect(*procedures, Node::Type::Array, "", "\"procedures\"");
        for (size_t i = 0; i < procedures->items.size(); ++i)
            script.procedures.push_back(
                read_procedure(procedures->items[i], "procedure " + std::to_string(i + 1) + ": "));
    }
    if (const Node* entries = find(root, "directory")) {
        expect(*entries, Node::Type::Array, "", "\"directory\"");
        for (size_t i = 0; i < entries->items.size(); ++i)
            script.directory.push_back(
                read_directory_entry(entries->items[i], "directory entry " + std::to_string(i + 1) + ": "));
    }
    if (const Node* databases = find(root, "client_databases")) {
        expect(*databases, Node::Type::Array, "", "\"client_databases\"");
        for (size_t i = 0; i < databases->items.size(); ++i)
            script.client_databases.push_back(
                read_client_database(databases->items[i], "client database " + std::to_string(i + 1) + ": "));
    }
    // The word becomes true for "started" and false for "stopped"; without the key the optional
    // stays empty and the server's state is left alone.
    if (const Node* n = find(root, "database_manager"))
        script.manager_started = read_choice(*n, "", "database_manager", {"started", "stopped"}) == "started";
    return script;
}

}  // namespace

// Works in three steps: parse the text into a tree, read the tree into a Script, then apply the
// Script. Mistakes in the script surface in the first two, before any of the add or set calls.
// name is just a label for messages and for the origin of the rules.
bool Server::load_text(const std::string& json, const std::string& name, std::string* error) {
    // Returns false so that each failing path can be a single return statement. The caller may
    // pass no error string, in which case the reason is dropped.
    auto refuse = [&](int line, const std::string& reason) {
        if (error) *error = name + ":" + std::to_string(line) + ": " + reason;
        return false;
    };
    try {
        // Shared by the iterators, which increase it, and the builder, which reads it; it is
        // declared first so that it outlives them both.
        size_t consumed = 0;
        TreeBuilder builder(json, consumed);
        const CountingIterator first{json.data(), &consumed};
        // Marks the end and is compared by position; it needs the count pointer only to be a
        // complete iterator.
        const CountingIterator last{json.data() + json.size(), &consumed};
        // Returns false both for a syntax error and when a handler of the builder refuses. Text
        // left over after the JSON value is a syntax error too, as the library's parser is strict
        // by default.
        if (!nlohmann::json::sax_parse(first, last, &builder)) {
            const Failure failure = builder.failure.value_or(Failure{1, "not valid JSON"});
            return refuse(failure.line, failure.reason);
        }
        // A Failure thrown in here goes to the handler below with the server still untouched. From
        // the next line on, the changes are made one by one.
        Script script = read_script(builder.root);
        for (Login& login : script.logins) add_login(std::move(login));
        // Replaces the earlier refusal, where the logins and rules add to the existing ones; hence
        // the test that the file gave one at all.
        if (script.login_refusal) set_login_refusal(*script.login_refusal);
        if (script.lenient) set_lenient(*script.lenient);
        for (size_t i = 0; i < script.rules.size(); ++i) {
            // Has the same "name:line" form as the error messages, for instance "server.json:12".
            // It must be set before the rule is moved away in the next statement.
            script.rules[i].origin = name + ":" + std::to_string(script.rule_lines[i]);
            add_rule(std::move(script.rules[i]));
        }
        for (Procedure& procedure : script.procedures) add_procedure(std::move(procedure));
        for (NamedServer& named : script.servers) add_server(std::move(named));
        for (Fault& fault : script.faults) add_fault(std::move(fault));
        for (auto& [stored_name, value] : script.long_values) add_long_value(stored_name, std::move(value));
        for (DirectoryEntry& entry : script.directory) add_directory_entry(std::move(entry));
        for (ClientDatabase& database : script.client_databases) add_client_database(std::move(database));
        if (script.manager_started) set_manager_started(*script.manager_started);
        // Removes a message left over from an earlier failed load, so an empty string goes with
        // success.
        if (error) error->clear();
        return true;
    } catch (const Failure& failure) {
        // Failure carries its own line, so the message points at the offending key or element.
        return refuse(failure.line, failure.reason);
    } catch (const std::exception& e) {
        return refuse(1, std::string("cannot be read: ") + e.what());
    }
}

bool Server::load_file(const std::string& path, std::string* error) {
    // Binary mode hands over the bytes as they are in the file, without newline translation on
    // platforms that do it.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    // The whole file is read into memory first, as the line counter needs the complete text. An
    // empty file sets the failure flag of text and not of file, so it passes the next check and is
    // reported by the parser as invalid JSON.
    if (file) text << file.rdbuf();
    if (!file || file.bad()) {
        if (error) *error = path + ": cannot open the file";
        return false;
    }
    // The path serves as the name, so errors and rule origins begin with it.
    return load_text(text.str(), path, error);
}

}  // namespace sim
