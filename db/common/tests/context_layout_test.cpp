// The host writes and reads the request record by byte offset; the struct
// must see the same bytes.
#include <cstring>

#include <gtest/gtest.h>

#include "db/common/commands.h"
#include "db/common/context.h"

namespace {

// T must be named at each call because it sets how many bytes are written: a bare 21 would deduce
// int and spill two bytes past a 16-bit field. The copy goes through memcpy since offsets such as
// 0x101 are odd, where a store through a typed pointer would be misaligned.
template <typename T>
void poke(void* record, std::size_t offset, T value) {
    std::memcpy(static_cast<char*>(record) + offset, &value, sizeof value);
}

template <typename T>
T peek(const void* record, std::size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof value);
    return value;
}

TEST(ContextLayout, FieldsWrittenByOffsetReadThroughTheStruct) {
    alignas(4) unsigned char raw[sizeof(DriverContext)] = {};
    char text[] = "select 1 from dual";
    char dbparm[] = "Async=1";
    DriverContext parent{};

    poke<uint16_t>(raw, 0x0FF, 21);
    poke<int32_t>(raw, 0x101, -1403);
    poke<uint32_t>(raw, 0x109, 0xDEADBEEF);
    std::memcpy(raw + 0x113, "ORACLE", 7);
    poke<char*>(raw, 0x19F, text);
    // A pointer takes four bytes here: dbparm starts at 0x1B3 and word_arg at 0x1B7, so a wider
    // one would be partly overwritten by the next poke.
    poke<char*>(raw, 0x1B3, dbparm);
    // The same bits as the -2 stored at 0x24F, but word_arg must read them as 65534, so the pair
    // checks the signedness of both fields.
    poke<uint16_t>(raw, 0x1B7, 0xFFFE);
    poke<uint32_t>(raw, 0x1B9, 0x12340010u);
    poke<uint32_t>(raw, 0x1C5, 0x80000000u);
    poke<int32_t>(raw, 0x1EF, 100);
    poke<uint16_t>(raw, 0x205, ASYNC_ROWS_PENDING);
    poke<uint8_t>(raw, 0x20C, 1);
    poke<uint8_t>(raw, 0x219, 1);
    poke<uint32_t>(raw, 0x21E, 7);
    poke<DriverContext*>(raw, 0x226, &parent);
    poke<uint8_t>(raw, 0x230, 1);
    poke<int16_t>(raw, 0x24F, -2);
    poke<uint8_t>(raw, 0x251, ',');

    DriverContext ctx;
    std::memcpy(&ctx, raw, sizeof ctx);
    // The unary plus turns a field into a temporary value, because EXPECT_EQ takes references and
    // a reference cannot bind to a misaligned packed field. Single-byte fields have no alignment
    // to break and go without it.
    EXPECT_EQ(+ctx.command, CMD_PREPARE_SELECT);
    EXPECT_EQ(+ctx.return_code, -1403);
    EXPECT_EQ(+ctx.result, 0xDEADBEEFu);
    EXPECT_STREQ(ctx.dbms_name, "ORACLE");
    EXPECT_EQ(+ctx.text, text);
    EXPECT_EQ(+ctx.dbparm, dbparm);
    EXPECT_EQ(+ctx.word_arg, 0xFFFE);
    EXPECT_EQ(+ctx.first_arg, 0x12340010u);
    EXPECT_EQ(+ctx.fourth_arg, 0x80000000u);
    EXPECT_EQ(+ctx.sql_code, 100);
    EXPECT_EQ(+ctx.async_state, ASYNC_ROWS_PENDING);
    EXPECT_EQ(ctx.no_delimit, 1);
    EXPECT_EQ(ctx.catalog_off, 1);
    EXPECT_EQ(+ctx.alloc_owner, 7u);
    EXPECT_EQ(+ctx.parent, &parent);
    EXPECT_EQ(ctx.syntax_compact, 1);
    EXPECT_EQ(+ctx.syntax_position, -2);
    EXPECT_EQ(ctx.decimal_separator, ',');

    // And back: what the driver writes lands where the host reads it.
    ctx.return_code = STATUS_MESSAGE;
    ctx.sql_code = -1;
    ctx.result = u32_from_ptr(text);
    std::memcpy(raw, &ctx, sizeof ctx);
    EXPECT_EQ(peek<int32_t>(raw, 0x101), 999);
    EXPECT_EQ(peek<int32_t>(raw, 0x1EF), -1);
    EXPECT_EQ(ptr_from_u32<char>(peek<uint32_t>(raw, 0x109)), text);
}

TEST(ContextLayout, SqlCodeMapping) {
    struct Case {
        int32_t return_code;
        int32_t sql_code;
    };
    // Only 1 and 3 map to 100. The 2 between them, negative codes and 1403 all give -1, so a range
    // test on the return code would not do.
    const Case cases[] = {{0, 0},    {1, 100},  {3, 100},     {2, -1},
                          {999, -1}, {-1, -1},  {-99999, -1}, {1403, -1}};
    for (const Case& c : cases) EXPECT_EQ(SQL_CODE(c.return_code), c.sql_code) << c.return_code;
}

TEST(CommandTable, NamesAndCodesRoundTrip) {
    for (int code = 0; code <= CMD_HIGHEST + 1; ++code) {
        std::string_view name = command_name(static_cast<uint16_t>(code));
        // Codes without a name are gaps in the numbering. They must be skipped before substr(4),
        // which throws on an empty view.
        if (name.empty()) continue;
        EXPECT_EQ(command_code(name), code) << name;
        // Dropping the four characters of "CMD_" must find the same code, so both spellings are
        // accepted.
        EXPECT_EQ(command_code(name.substr(4)), code) << name;
    }
    EXPECT_EQ(command_name(0), "");
    EXPECT_EQ(command_name(CMD_HIGHEST + 1), "");
    // 0 is the answer for an unknown name, which works because code 0 has no name itself.
    EXPECT_EQ(command_code("CMD_NO_SUCH_COMMAND"), 0);
    EXPECT_EQ(command_code("LOGIN"), 35);
    EXPECT_EQ(command_code("CMD_FREE_CURSOR"), 247);
}

}  // namespace
