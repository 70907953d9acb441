// Fuzz target: the key DDL (primary keys, foreign keys and their drops) and
// the delimited name of code 172, given hostile table, owner, key, column
// and referenced names.  Every statement and name written must be well
// formed, and nothing may leak or misuse the host.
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

namespace {

// Builds a table of up to four columns, two primary keys and a foreign key that all point to it,
// and runs the key generators on them before delimiting one more name. The key positions are drawn
// without regard to the real column count, so the generators also meet positions that match no
// column. All records live in the inner block, and the column list is destroyed there by hand,
// before the statements are checked and the blocks counted.
void name_field(FuzzedDataProvider& in, char* field) {
    fuzz::set_name(field, in.ConsumeRandomLengthString(CATALOG_NAME_SIZE - 1), CATALOG_NAME_SIZE);
}

template <typename Key>
void key_columns(FuzzedDataProvider& in, Key* key, void* table, std::size_t columns) {
    name_field(in, key->name);
    key->table = table;
    // Both the count and the positions may run one past the columns. With 2 columns a key has 0 to
    // 3 entries, each from 0 to 3, and repeats are possible.
    key->column_count = static_cast<uint16_t>(in.ConsumeIntegralInRange<std::size_t>(0, columns + 1));
    for (uint16_t i = 0; i < key->column_count; ++i)
        key->columns[i] = static_cast<uint16_t>(in.ConsumeIntegralInRange<std::size_t>(0, columns + 1));
}

void delimit_name(DriverContext* ctx, const std::string& name) {
    std::size_t quotes = 0;
    for (char c : name) quotes += c == '"';
    // Each embedded quote needs one more character when doubled. For a"b the buffer is 3 + 5 + 1 +
    // 1 = 10 bytes, while the delimited form "a""b" takes 7 with its NUL.
    std::vector<char> out(name.size() + 5 + quotes + 1);
    ctx->text = const_cast<char*>(name.c_str());
    ctx->first_arg = u32_from_ptr(out.data());
    ora_delimit_name(ctx);
    ctx->text = nullptr;
    if (!fuzz::well_formed_statement(out.data())) {
        std::fprintf(stderr, "name: %s\n", out.data());
        fuzz::fail("the delimited name is well formed");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    DriverContext* ctx = fuzz::context();
    const OraConnection* conn = fuzz::fresh_connection(in.ConsumeBool());
    ctx->syntax_compact = in.ConsumeBool();
    const int before = fuzz::live_blocks();
    {
        TableEntry table{};
        name_field(in, table.name);
        std::string owner = in.ConsumeRandomLengthString(200);
        owner.reserve(CATALOG_NAME_SIZE);
        table.owner = owner.data();
        std::vector<std::string> names(in.ConsumeIntegralInRange<std::size_t>(0, 4));
        // Both vectors have their final size before addresses are taken, since columns point into
        // names and the list points into columns.
        std::vector<ColumnEntry> columns(names.size());
        HostList* list = host_list_create(ctx->pool, 0);
        for (std::size_t i = 0; i < names.size(); ++i) {
            names[i] = in.ConsumeRandomLengthString(CATALOG_NAME_SIZE - 1);
            names[i].reserve(CATALOG_NAME_SIZE);
            columns[i].name = names[i].data();
            host_list_append(list, &columns[i]);
        }
        table.columns = list;

        KeyEntry key{}, old_key{};
        key_columns(in, &key, &table, columns.size());
        key_columns(in, &old_key, &table, columns.size());
        ctx->word_arg = 0;
        // The same key is written first without an old key and then with one, so both paths run on
        // every input.
        ora_primary_key_ddl(ctx, &key, nullptr);
        ora_primary_key_ddl(ctx, &key, &old_key);

        ForeignKeyEntry foreign{};
        key_columns(in, &foreign, &table, columns.size());
        name_field(in, foreign.referenced_table);
        name_field(in, foreign.referenced_owner);
        foreign.delete_cascade = in.ConsumeBool();
        ora_add_foreign_key_ddl(ctx, &foreign);
        ora_drop_foreign_key_ddl(ctx, &foreign);
        host_list_destroy(list);

        // Passing through c_str cuts the name at its first NUL, so the length used to size the
        // buffer is the length the driver sees.
        delimit_name(ctx, in.ConsumeRemainingBytesAsString().c_str());
    }
    fuzz::check(conn->syntax_buffer == nullptr, "every stream is released");
    fuzz::check_statements(ctx);
    fuzz::check(fuzz::live_blocks() == before, "nothing leaks");
    fuzz::check(qshost::misuse_count() == 0, "no misuse of the host");
    ctx->connection = nullptr;
    ctx->first_arg = 0;
    qshost::reset();
    return 0;
}
