// The host reads and writes catalog records by byte offset; the structs must
// see the same bytes, with the same signedness.  Probes sit on the fields
// right after the host's gaps, on array ends and on the last field.
#include <cstring>
#include <initializer_list>

#include <gtest/gtest.h>

#include "db/common/catalog_records.h"

namespace {

// Checks record layouts by writing known bytes at fixed offsets into a blank image, copying the
// image into the struct and reading the values back through its fields. Each test lists probes
// built with AT, and expect_layout runs them. All writes come before the first read, so the probes
// of one list must not overlap. A probe fails when its field has moved, has another width that
// changes the value, or has the wrong signedness.
template <typename Record>
struct Probe {
    // Offset plus width must stay within sizeof(Record), since the write itself is not
    // bounds-checked.
    std::size_t offset;
    std::size_t width;  // low bytes of value written there, little-endian
    // Signedness shows after widening to 64 bits: 0xFFFE written in two bytes reads 65534 from an
    // unsigned field but -2 from a signed one.
    int64_t value;      // what the struct field must read
    int64_t (*read)(const Record&);
    const char* field;
};

template <typename Record>
void expect_layout(std::initializer_list<Probe<Record>> probes) {
    // Starts as zeros, so bytes that no probe writes have a known value.
    alignas(4) unsigned char raw[sizeof(Record)] = {};
    for (const auto& p : probes) std::memcpy(raw + p.offset, &p.value, p.width);
    Record record;
    std::memcpy(&record, raw, sizeof record);
    // EXPECT_EQ goes on after a failure, so one run reports every misplaced field by name.
    for (const auto& p : probes) EXPECT_EQ(p.read(record), p.value) << p.field;
}

// Relies on each test naming its record R. The lambda captures nothing, which lets it convert to
// the plain function pointer in Probe, and the expression's own text becomes the label of a
// failure.
#define AT(offset, width, value, expr) \
    {offset, width, value, [](const R& r) -> int64_t { return expr; }, #expr}

// Pointer fields are compared as numbers and never followed, so made-up addresses will do.
int64_t addr(const void* p) { return u32_from_ptr(p); }

TEST(CatalogRecords, TableEntry) {
    using R = TableEntry;
    // The fonts start 0x6E (110) bytes apart. The face begins at 0x0A and its element 99 is byte
    // 109, the font's last, so the label font ends right before columns: 0x16F + 0x6E = 0x1DD.
    expect_layout<R>({
        AT(0x000, 1, 'e', r.name[0]),
        AT(0x081, 4, 0x7FFFFFF0, r.table_id),
        AT(0x085, 4, 0x10203040, addr(r.owner)),
        AT(0x08B, 4, 0x11223344, addr(r.comment)),
        AT(0x08F, 2, 0xFFFE, r.column_count),
        AT(0x091, 2, 7, r.index_count),
        AT(0x093, 2, -12, r.data_font.height),
        AT(0x093 + 0x08, 1, 0xEE, r.data_font.char_set),
        AT(0x101 + 0x02, 2, -700, r.heading_font.weight),
        AT(0x101 + 0x0A, 1, 'A', r.heading_font.face[0]),
        AT(0x16F + 0x06, 2, 1, r.label_font.underline),
        AT(0x16F + 0x09, 1, 0x31, r.label_font.pitch_family),
        AT(0x16F + 0x0A + 99, 1, 'z', r.label_font.face[99]),
        AT(0x1DD, 4, 0x0BADF00D, addr(r.columns)),
        AT(0x1E5, 4, 0x0C0FFEE0, addr(r.old_name)),
        AT(0x277, 2, 1, r.is_view),
        AT(0x279, 2, 1, r.is_system),
        AT(0x27D, 2, 1, r.attributes_read),
        AT(0x27F, 2, 0x8001, r.is_synonym),
    });
}

TEST(CatalogRecords, ColumnEntry) {
    using R = ColumnEntry;
    // A pointer's value is 0x10000000 plus the offset just past it, such as 0x1000003E for the one
    // at 0x03A, so a wrong reading hints at where it came from. 0xC8 and 0xFF would read as -56
    // and -1 if the two fetch bytes were signed.
    expect_layout<R>({
        AT(0x000, 4, 0x10000004, addr(r.name)),
        AT(0x006, 4, 0x1000000A, addr(r.comment)),
        AT(0x00E, 4, 32760, r.length),
        AT(0x014, 2, 14, r.host_type),
        AT(0x018, 2, 2, r.scale),
        AT(0x01C, 2, 21, r.nullable),
        AT(0x022, 2, -3, r.label_position),
        AT(0x030, 2, -1, r.case_),
        AT(0x03A, 4, 0x1000003E, addr(r.initial)),
        AT(0x044, 4, 0x10000048, addr(r.table)),
        AT(0x04C, 4, 0x10000050, addr(r.indicator)),
        AT(0x050, 2, 4, r.display_words[0]),
        AT(0x052, 2, 6, r.display_words[1]),
        AT(0x054, 1, 0xC8, r.fetch_length_byte),
        AT(0x055, 1, 0xFF, r.fetch_indicator_byte),
        AT(0x056, 2, 38, r.precision),
        AT(0x058, 1, 'd', r.table_name[0]),
        AT(0x0D9, 2, 1, r.is_catalog_column),
        AT(0x0E3, 2, 20, r.old_nullable),
        AT(0x0E5, 4, 0x100000E9, addr(r.edit_style)),
        AT(0x0F5, 2, 1, r.is_output),
        AT(0x0FD, 4, 0x10000101, addr(r.default_value)),
    });
}

// Positions count from 1 and the array from 0: position 20 is columns[19] at 0x0A9, directly
// before ascending at 0x0AB.
TEST(CatalogRecords, IndexEntry) {
    using R = IndexEntry;
    // Key position p lies at 0x081 + 2 * p.
    expect_layout<R>({
        AT(0x081, 2, 20, r.column_count),
        AT(0x081 + 2 * 1, 2, 3, r.columns[0]),
        AT(0x081 + 2 * 20, 2, 0xFFFF, r.columns[19]),
        AT(0x0AB, 2, 1, r.ascending),
        AT(0x0AF, 2, 1, r.is_clustered),
    });
}

TEST(CatalogRecords, IndexDetailEntryLastByte) {
    using R = IndexDetailEntry;
    expect_layout<R>({
        AT(0, 1, 'i', r.names[0]),
        AT(2600, 1, 'x', r.names[2600]),
    });
}

// key_owner covers 0x0AF to 0x12F, the same bytes in which the procedure fields from 0x104 lie, so
// the two uses of the record are tested apart.
TEST(CatalogRecords, KeyEntryPrimaryKeyLayout) {
    using R = KeyEntry;
    expect_layout<R>({
        AT(0x081, 2, 2, r.column_count),
        AT(0x083 + 2 * 19, 2, 9, r.columns[19]),
        AT(0x0AB, 4, 0x200000AB, addr(r.table)),
        AT(0x0AF, 1, 'o', r.key_owner[0]),
        AT(0x12F, 1, 'w', r.key_owner[128]),
        AT(0x130, 1, 1, r.is_clustered),
    });
}

TEST(CatalogRecords, KeyEntryProcedureLayout) {
    using R = KeyEntry;
    expect_layout<R>({
        AT(0x000, 1, 'p', r.name[0]),
        AT(0x104, 4, 0x20000104, addr(r.procedure_owner)),
        AT(0x10A, 2, -2, r.procedure_number),
        AT(0x10C, 2, 1, r.is_system_procedure),
        AT(0x10E, 2, 4, r.result_host_type),
        AT(0x110, 2, 1, r.has_result),
    });
}

TEST(CatalogRecords, ForeignKeyEntry) {
    using R = ForeignKeyEntry;
    // The owner and the two referenced names start 0x81 (129) bytes apart, and the one-byte delete
    // flags follow at 0x232. partner sits at the odd offset 0x237, which holds only while the
    // struct is packed.
    expect_layout<R>({
        AT(0x083, 2, 5, r.columns[0]),
        AT(0x0AB, 4, 0x300000AB, addr(r.table)),
        AT(0x0AF, 1, 'o', r.owner[0]),
        AT(0x130, 1, 't', r.referenced_table[0]),
        AT(0x1B1, 1, 'r', r.referenced_owner[0]),
        AT(0x232, 1, 1, r.delete_restrict),
        AT(0x233, 1, 1, r.delete_cascade),
        AT(0x236, 1, 1, r.changed),
        AT(0x237, 4, 0x30000237, addr(r.partner)),
    });
}

TEST(CatalogRecords, DataTypeEntry) {
    using R = DataTypeEntry;
    // The two bytes of 0x0102 differ, so a type_id read from one byte would give 2 instead of 258.
    expect_layout<R>({
        AT(0x000, 1, 'N', r.name[0]),
        AT(0x081, 2, 0x0102, r.type_id),
        AT(0x083, 2, 4, r.host_type),
        AT(0x085, 2, 1, r.has_length),
        AT(0x087, 2, 1, r.has_scale),
    });
}

#undef AT

}  // namespace
