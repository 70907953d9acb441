// DBParm texts: parse, look-up and rewrite.
#include "platform/host/host_internal.h"

using namespace qshost::detail;

namespace {

// Turns a DBParm text into a pool list of entries, answers look-ups in that list and rewrites one
// setting in the context's text. Parsing and rewriting both go through split, whose items carry
// their position as well as their keyword and value, so a rewrite can replace one item and leave
// the rest of the text as it was. Parse leaves the list's address in ctx->result; look-up and free
// take it back in first_arg and check that it is live. A rewrite changes only ctx->dbparm, so a
// list parsed earlier keeps its old values.
struct Item {
    std::string keyword;
    bool has_value = false;
    bool quoted = false;
    std::string value;
    std::size_t begin = 0;  // first and one past the last non-blank character of the item
    std::size_t end = 0;
};

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string trimmed(const std::string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    return text.substr(b, e - b);
}

std::vector<Item> split(const char* text) {
    std::vector<Item> items;
    if (!text) return items;
    const std::size_t length = std::strlen(text);
    std::size_t i = 0;
    while (i < length) {
        while (i < length && blank(text[i])) ++i;
        Item item;
        item.begin = i;
        const std::size_t keyword_start = i;
        while (i < length && text[i] != '=' && text[i] != ',') ++i;
        item.keyword = trimmed(std::string(text + keyword_start, i - keyword_start));
        if (i < length && text[i] == '=') {
            item.has_value = true;
            ++i;
            while (i < length && blank(text[i])) ++i;
            if (i < length && text[i] == '\'') {
                item.quoted = true;
                ++i;
                bool closed = false;
                while (i < length && !closed) {
                    // The doubled apostrophe has to be tested before the single one, or the first
                    // of the pair would end the value: 'a''b' gives a''b, not a.
                    if (text[i] == '\'' && i + 1 < length && text[i + 1] == '\'') {
                        item.value += "''";  // kept doubled: the drivers rewrite it themselves
                        i += 2;
                    } else if (text[i] == '\'') {
                        closed = true;
                        ++i;
                    } else {
                        item.value += text[i++];
                    }
                }
                while (i < length && text[i] != ',') ++i;  // text after the closing quote is ignored
            } else {
                const std::size_t value_start = i;
                while (i < length && text[i] != ',') ++i;
                item.value = trimmed(std::string(text + value_start, i - value_start));
            }
        }
        // The end leaves out blanks before the comma, so a rewrite keeps them: in "a=1 , b=2" the
        // first item spans 0 to 3, though the scan stopped at 4.
        item.end = i;
        while (item.end > item.begin && blank(text[item.end - 1])) --item.end;
        // Drops what has no keyword: the gap in "a=1,,b=2", trailing blanks, and also "=5".
        if (!item.keyword.empty()) items.push_back(std::move(item));
        if (i < length) ++i;  // the comma
    }
    return items;
}

bool numeric(const std::string& text, int32_t* number) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // An empty text or a lone sign is no number, so "keyword=" and "keyword=-" keep their text.
    if (i == text.size()) return false;
    uint32_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        // Unsigned arithmetic makes the wrap well defined: 4294967297 ends as 1.
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    }
    *number = static_cast<int32_t>(negative ? 0u - value : value);
    return true;
}

// Also takes a half-built entry from append_entry, hence the tests on both texts.
void free_entry(HostPool* pool, DbParmEntry* entry) {
    if (entry->keyword) pool_free(pool, entry->keyword, "host_dbparm_free");
    if (entry->value) pool_free(pool, entry->value, "host_dbparm_free");
    pool_free(pool, entry, "host_dbparm_free");
}

// Frees the entries, then the list.
void free_entries(HostList* list) {
    // Reading n->next after the item is freed works because the node is a block of its own,
    // released only by host_list_destroy.
    for (HostListNode* n = list->head; n; n = n->next)
        if (n->item) free_entry(list->pool, static_cast<DbParmEntry*>(n->item));
    host_list_destroy(list);
}

// Answers false when memory ran out (nothing of the entry is left).
bool append_entry(HostPool* pool, HostList* list, const Item& item) {
    auto* entry = static_cast<DbParmEntry*>(pool_alloc(pool, sizeof(DbParmEntry), "host_dbparm_parse", in_driver_call()));
    if (!entry) return false;
    int32_t number = 0;
    const bool is_number = item.has_value && numeric(item.value, &number);
    // The unquoted 5 gets number 5 and no text, '5' gets both, abc only text, and a keyword alone
    // neither.
    const bool has_text = item.has_value && (item.quoted || !is_number);
    entry->keyword = pool_strdup(pool, item.keyword.c_str(), "host_dbparm_parse", in_driver_call());
    entry->value = has_text ? pool_strdup(pool, item.value.c_str(), "host_dbparm_parse", in_driver_call()) : nullptr;
    entry->number = is_number ? number : 0;
    // The count before the append is the only sign of its success: if it has not grown, the entry
    // is not in the list and must be freed here.
    const uint16_t count = list->count;
    // A NULL value means a failed copy only when the item has a text; otherwise it is the normal
    // result.
    if (entry->keyword && (entry->value || !has_text)) host_list_append(list, entry);
    if (list->count != count) return true;
    free_entry(pool, entry);
    return false;
}

}  // namespace

void host_dbparm_parse(DriverContext* ctx) {
    if (!ctx) return;
    ctx->result = 0;
    // An empty or NULL text yields no items, so the result stays 0, the same answer as when memory
    // runs out.
    const std::vector<Item> items = split(ctx->dbparm);
    if (items.empty()) return;
    HostPool* pool = ctx->pool;
    HostList* list = list_create(pool);
    if (!list) return;
    for (const Item& item : items) {
        if (!append_entry(pool, list, item)) {
            free_entries(list);  // out of memory: no list at all
            return;
        }
    }
    ctx->result = u32_from_ptr(list);
}

void host_dbparm_lookup(DriverContext* ctx) {
    if (!ctx) return;
    HostList* list = ptr_from_u32<HostList>(ctx->first_arg);
    const char* keyword = ptr_from_u32<const char>(ctx->second_arg);
    ctx->result = 0;
    if (!list || !keyword) return;
    // Checked before the first node is read, since first_arg is just a number from the caller.
    if (!list_live(list)) {
        misuse(ctx->pool, "host_dbparm_lookup", "list " + hex(list) + " is not a live list");
        return;
    }
    for (HostListNode* n = list->head; n; n = n->next) {
        auto* entry = static_cast<DbParmEntry*>(n->item);
        // The first match wins: after "a=1,a=2" a look-up of A finds the entry with number 1.
        if (entry && entry->keyword && equal_ignoring_case(entry->keyword, keyword)) {
            ctx->result = u32_from_ptr(entry);
            return;
        }
    }
}

void host_dbparm_free(DriverContext* ctx) {
    if (!ctx) return;
    HostList* list = ptr_from_u32<HostList>(ctx->first_arg);
    if (!list) return;
    if (!list_live(list)) {
        misuse(ctx->pool, "host_dbparm_free", "list " + hex(list) + " is not a live list");
        return;
    }
    free_entries(list);
}

int host_dbparm_value_is_true(const DbParmEntry* entry) {
    if (!entry) return 0;
    // A number decides first, so -1 is true; '0' in apostrophes falls through to the texts and is
    // false.
    if (entry->number != 0) return 1;
    const char* value = entry->value;
    if (!value) return 0;
    for (const char* yes : {"yes", "true", "y", "1"})
        if (equal_ignoring_case(value, yes)) return 1;
    return 0;
}

void host_dbparm_set_value(DriverContext* ctx, const char* keyword, const char* value) {
    if (!ctx) return;
    if (!keyword) {
        misuse(ctx->pool, "host_dbparm_set_value", "NULL keyword");
        return;
    }
    const std::string old = ctx->dbparm ? ctx->dbparm : "";
    const std::string setting = std::string(keyword) + "=" + (value ? value : "");
    std::string text;
    bool replaced = false;
    for (const Item& item : split(ctx->dbparm)) {
        if (equal_ignoring_case(item.keyword.c_str(), keyword)) {
            // The offsets fit because old holds the same text that was split. Setting b to 9 in
            // "a=1, b=2 ,c=3" replaces characters 5 to 8 and gives "a=1, b=9 ,c=3". The value goes
            // in as given, so the caller supplies any apostrophes it needs.
            text = old.substr(0, item.begin) + setting + old.substr(item.end);
            replaced = true;
            break;
        }
    }
    if (!replaced) text = trimmed(old).empty() ? setting : old + "," + setting;
    // The new copy is made before the old text is freed, so a failed allocation leaves the old
    // setting in force.
    char* copy = pool_strdup(ctx->pool, text.c_str(), "host_dbparm_set_value", false);
    if (!copy) return;
    if (ctx->dbparm) pool_free(ctx->pool, ctx->dbparm, "host_dbparm_set_value");
    ctx->dbparm = copy;
}
