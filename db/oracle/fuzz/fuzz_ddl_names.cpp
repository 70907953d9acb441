// Fuzz target: the table painter's DDL generators and the repository writes
// given hostile names (quotes, semicolons, comment marks, dots, blanks, any
// byte, any length).  Every statement handed to the syntax stream must be
// well formed, and nothing may leak or misuse the host.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/host_services.h"
#include "db/oracle/fuzz/fuzz_support.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_ddl.h"
#include "db/oracle/ora_repository_write.h"

namespace {

// Turns one input into a painted table with its columns and index, sends it through eight DDL
// generators and the repository writes, then saves one edit style. The records hold raw pointers
// into strings and vectors owned by Painted and EditStyle, so both objects must outlive the calls,
// and first_arg is set again before each call. The host lists go back when the inner block ends.
// Only after that are the statements checked and released, and the live blocks compared with the
// count taken at the start.
constexpr uint32_t kSkipExistenceQueries = 42;

// The host's records of one painted table, built from the input.
struct Painted {
    TableEntry table{};
    std::vector<ColumnEntry> columns;
    IndexEntry index{};
    std::vector<std::string> texts;  // every text a record points to
    HostList* column_list = nullptr;
    HostList* index_list = nullptr;

    // The pointer is taken after reserve, which may move the characters. It stays valid only while
    // texts does not reallocate, because moving a short string can move its characters too.
    char* text(FuzzedDataProvider& in, std::size_t max = 200) {
        texts.push_back(in.ConsumeRandomLengthString(max));
        texts.back().reserve(CATALOG_NAME_SIZE);  // the host's blocks are at least a name wide
        return texts.back().data();
    }
    // The array size is deduced from the field, so catalog names and font faces are each cut to
    // their own width, with one byte left for the NUL.
    template <std::size_t size>
    static void name_field(FuzzedDataProvider& in, char (&field)[size]) {
        fuzz::set_name(field, in.ConsumeRandomLengthString(size - 1), size);
    }

    explicit Painted(FuzzedDataProvider& in, DriverContext* ctx) {
        // At most 39 texts are stored: 3 for the table and 9 for each of up to 4 columns. With
        // room for 64 the vector never grows, and the pointers already in the records hold.
        texts.reserve(64);
        name_field(in, table.name);
        table.owner = text(in);
        table.old_name = in.ConsumeBool() ? text(in) : nullptr;
        table.comment = in.ConsumeBool() ? text(in) : nullptr;
        table.is_view = in.ConsumeBool();
        for (FontAttributes* font : {&table.data_font, &table.heading_font, &table.label_font})
            name_field(in, font->face);
        // Sized before the loop because the list keeps the address of each element. Zero columns
        // is a valid draw and leaves an empty list.
        columns.resize(in.ConsumeIntegralInRange<std::size_t>(0, 4));
        column_list = host_list_create(ctx->pool, 0);
        for (ColumnEntry& c : columns) {
            c.name = text(in, CATALOG_NAME_SIZE - 1);
            c.old_name = text(in, CATALOG_NAME_SIZE - 1);
            c.type_id = in.PickValueInArray<uint16_t>({1, 2, 7, 8, 12, 24});
            c.length = in.ConsumeIntegralInRange<int32_t>(0, 4000);
            c.nullable = in.PickValueInArray<uint16_t>({20, 21});
            // Drawn apart from nullable, so both changed and unchanged pairs reach the generators.
            c.old_nullable = in.PickValueInArray<uint16_t>({20, 21});
            for (char** field : {&c.label, &c.heading, &c.mask, &c.pattern, &c.initial, &c.edit_style, &c.comment})
                *field = in.ConsumeBool() ? text(in) : nullptr;
            host_list_append(column_list, &c);
        }
        table.columns = column_list;
        table.column_count = static_cast<uint16_t>(columns.size());
        name_field(in, index.name);
        index.is_unique = in.ConsumeBool();
        index.ascending = in.ConsumeBool();
        index_list = host_list_create(ctx->pool, 0);
        host_list_append(index_list, &index);
        table.indexes = index_list;
    }
    ~Painted() {
        // The items are members of this object, not pool blocks, so only the lists are given back.
        host_list_destroy(column_list);
        host_list_destroy(index_list);
    }
};

// The edit-style rows of one style, built from the input.
struct EditStyle {
    std::vector<CatalogStyleEntry> rows;
    std::vector<std::string> texts;
    HostList* list = nullptr;

    EditStyle(FuzzedDataProvider& in, DriverContext* ctx) {
        rows.resize(in.ConsumeIntegralInRange<std::size_t>(1, 3));
        // Exactly three texts are stored per row, so this reserve keeps the row pointers valid.
        texts.reserve(3 * rows.size());
        const std::string name = in.ConsumeRandomLengthString(200);
        list = host_list_create(ctx->pool, 0);
        for (CatalogStyleEntry& row : rows) {
            for (char** field : {&row.name, &row.text, &row.extra}) {
                // All rows share one name, as rows of a single style, but each gets its own copy;
                // text and extra differ by row.
                texts.push_back(field == &row.name ? name : in.ConsumeRandomLengthString(200));
                *field = texts.back().data();
            }
            row.type = in.ConsumeIntegral<uint16_t>();
            row.sequence = in.ConsumeIntegral<int16_t>();
            host_list_append(list, &row);
        }
    }
    ~EditStyle() { host_list_destroy(list); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    DriverContext* ctx = fuzz::context();
    const OraConnection* conn = fuzz::fresh_connection(in.ConsumeBool());
    ctx->no_delimit = in.ConsumeBool();
    ctx->syntax_compact = in.ConsumeBool();
    ctx->types_are_native = 1;
    const std::string table_space = in.ConsumeRandomLengthString(200);
    qshost::set_ini("database", "TableSpace", table_space.c_str());
    // Counted after the shared context exists, so blocks made once for it are not taken for a
    // leak.
    const int before = fuzz::live_blocks();
    {
        Painted painted(in, ctx);
        HostList* first = host_list_create(ctx->pool, 0);
        host_list_append(first, &painted.table);
        for (void (*generate)(DriverContext*) :
             {ora_create_table_ddl, ora_create_index_ddl, ora_rename_ddl, ora_alter_modify_ddl, ora_drop_index_ddl,
              ora_alter_add_ddl, ora_drop_table_ddl, ora_catalog_cleanup_ddl}) {
            ctx->first_arg = u32_from_ptr(first);
            ctx->word_arg = 0;
            generate(ctx);
        }
        ctx->first_arg = u32_from_ptr(first);
        ctx->fifth_arg = kSkipExistenceQueries;
        ora_syntax_save_catalog_attributes(ctx);
        ctx->first_arg = u32_from_ptr(first);
        ora_syntax_delete_catalog_attributes(ctx, 0);
        ctx->first_arg = u32_from_ptr(first);
        ora_syntax_delete_catalog_attributes(ctx, 1);
        host_list_destroy(first);

        EditStyle style(in, ctx);
        ctx->first_arg = u32_from_ptr(style.list);
        ctx->edit_style_table = nullptr;
        ora_save_edit_styles(ctx);
    }
    fuzz::check(conn->syntax_buffer == nullptr, "every stream is released");
    // This also frees the pool copies of the statements, so it must come before the live block
    // comparison.
    fuzz::check_statements(ctx);
    fuzz::check(fuzz::live_blocks() == before, "nothing leaks");
    fuzz::check(qshost::misuse_count() == 0, "no misuse of the host");
    ctx->first_arg = 0;
    ctx->connection = nullptr;
    // Clears the recorded statements, which the next input's check would otherwise read again. It
    // follows the misuse check, which needs the counts of this run.
    qshost::reset();
    return 0;
}
