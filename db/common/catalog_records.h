// The catalog records that drivers hand to the host in a HostList (or alone)
// and that the host passes back as arguments.
//
// Every driver allocates exactly these sizes from the context's pool, zeroes
// the whole record and writes only the named fields.  The host-owned padding
// bytes stay zero.  Texts are NUL-terminated; far pointers are native
// pointers (-m32).
#pragma once

#include <cstddef>
#include <cstdint>

#include "db/common/context.h"

struct HostList;

// A name held in a record: 128 characters and the NUL.
inline constexpr std::size_t CATALOG_NAME_SIZE = 129;
// Key column slots of an index or key; no driver writes past the last one.
inline constexpr std::size_t KEY_COLUMN_SLOTS = 20;

#pragma pack(push, 1)

// Font of one text group of a table (data, headings, labels).
struct FontAttributes {
    int16_t height;         // 0x00
    int16_t weight;         // 0x02
    uint16_t italic;        // 0x04 1 = italic
    uint16_t underline;     // 0x06 1 = underlined
    uint8_t char_set;       // 0x08
    uint8_t pitch_family;   // 0x09
    char face[100];         // 0x0A
};

// One table, view or synonym.
struct TableEntry {
    char name[CATALOG_NAME_SIZE];  // 0x000
    int32_t table_id;              // 0x081 the server's id of the table, where the driver keeps one
    char* owner;                   // 0x085 pool copy
    uint8_t host_0x089[2];         // 0x089
    char* comment;                 // 0x08B NULL when none
    uint16_t column_count;         // 0x08F set by the last column listing
    uint16_t index_count;          // 0x091
    FontAttributes data_font;      // 0x093
    FontAttributes heading_font;   // 0x101
    FontAttributes label_font;     // 0x16F
    HostList* columns;             // 0x1DD ColumnEntry items kept by the host; read only
    HostList* indexes;             // 0x1E1 IndexEntry items kept by the host; read only
    char* old_name;                // 0x1E5 name before a rename
    uint8_t host_0x1e9[12];        // 0x1E9
    // An IBM DB2 alias: the table it stands for and where that table lives.
    char alias_base_name[20];      // 0x1F5
    char alias_base_owner[10];     // 0x209
    char alias_location[100];      // 0x213
    uint16_t is_view;              // 0x277
    uint16_t is_system;            // 0x279 system or repository table
    uint8_t host_0x27b[2];         // 0x27B
    uint16_t attributes_read;      // 0x27D repository attributes read with the columns
    uint16_t is_synonym;           // 0x27F
    uint8_t host_0x281[52];        // 0x281
};

// One column of a table or of a result set.
struct ColumnEntry {
    char* name;                      // 0x000 in a CATALOG_NAME_SIZE pool block
    uint8_t host_0x004[2];           // 0x004
    char* comment;                   // 0x006
    uint8_t host_0x00a[4];           // 0x00A
    int32_t length;                  // 0x00E size, or precision of a number
    uint16_t type_id;                // 0x012 driver's type id, 0 = not in its table
    uint16_t host_type;              // 0x014 host type class
    uint8_t host_0x016[2];           // 0x016
    uint16_t scale;                  // 0x018
    uint16_t column_number;          // 0x01A 1-based position in the table
    uint16_t nullable;               // 0x01C 20 = nulls allowed, 21 = not null
    char* label;                     // 0x01E
    int16_t label_position;          // 0x022
    char* heading;                   // 0x024
    int16_t heading_position;        // 0x028
    int16_t justify;                 // 0x02A
    char* mask;                      // 0x02C display format name
    int16_t case_;                   // 0x030 "case" is a keyword
    int16_t height;                  // 0x032
    int16_t width;                   // 0x034
    char* pattern;                   // 0x036 validation rule name
    char* initial;                   // 0x03A
    uint16_t is_expression;          // 0x03E result column that is no plain identifier
    uint16_t has_length;             // 0x040 length applies to the type
    uint16_t bitmap;                 // 0x042
    TableEntry* table;               // 0x044 owner of the column list
    void* buffer;                    // 0x048 host's value buffer of a result column
    int32_t* indicator;              // 0x04C -1 NULL, >0 the full length of a cut value, else 0
    uint16_t display_words[2];       // 0x050 written, never read
    uint8_t fetch_length_byte;       // 0x054 low byte of the return length
    uint8_t fetch_indicator_byte;    // 0x055 low byte of the indicator
    uint16_t precision;              // 0x056 of a result column
    char table_name[CATALOG_NAME_SIZE];  // 0x058
    uint16_t is_catalog_column;      // 0x0D9 column of a system or repository table
    char* old_name;                  // 0x0DB set by the host on a rename
    uint8_t host_0x0df[4];           // 0x0DF
    uint16_t old_nullable;           // 0x0E3 nullable before an edit
    char* edit_style;                // 0x0E5
    uint8_t host_0x0e9[12];          // 0x0E9
    uint16_t is_output;              // 0x0F5 procedure argument OUT or IN OUT
    uint16_t is_identity;            // 0x0F7
    uint8_t host_0x0f9[4];           // 0x0F9
    char* default_value;             // 0x0FD NULL when none
    uint8_t host_0x101[54];          // 0x101
};

// One index of a table.  Key position p (1-based) is columns[p - 1].
struct IndexEntry {
    char name[CATALOG_NAME_SIZE];       // 0x000
    uint16_t column_count;              // 0x081
    uint16_t columns[KEY_COLUMN_SLOTS]; // 0x083 column_number of each key column, 0 = not found
    uint16_t ascending;                 // 0x0AB 0 = descending keys
    uint16_t is_unique;                 // 0x0AD
    uint16_t is_clustered;              // 0x0AF
    TableEntry* table;                  // 0x0B1 the indexed table, where the driver sets it
    uint8_t host_0x0b5[133];            // 0x0B5
    char is_primary_key;                // 0x13A 'Y' or 'N', where the driver sets it
    uint8_t host_0x13b[7];              // 0x13B
    uint8_t is_constraint;              // 0x142 1 = made by a primary-key or unique constraint
    uint8_t host_0x143[56];             // 0x143
};

// The key column names of one unique key, one after another, each
// NUL-terminated, ended by an empty name.
inline constexpr std::size_t INDEX_DETAIL_SIZE = 2601;
struct IndexDetailEntry {
    char names[INDEX_DETAIL_SIZE];  // 0x000
};
// The smaller block of packed key-column names that some drivers answer
// CMD_GET_UNIQUE_KEY with: room for 16 names of 129 characters.
inline constexpr std::size_t KEY_NAMES_BLOCK_SIZE = 2081;

// A primary key (CMD_LIST_PRIMARY_KEY_COLUMNS) or a procedure
// (CMD_LIST_PROCEDURES): the procedure fields lie inside key_owner.
struct KeyEntry {
    char name[CATALOG_NAME_SIZE];        // 0x000 key constraint or procedure name
    uint16_t column_count;               // 0x081 found key columns
    uint16_t columns[KEY_COLUMN_SLOTS];  // 0x083 1-based positions in second_arg's column list
    void* table;                         // 0x0AB the request's first_arg, unchanged
    union {
        char key_owner[CATALOG_NAME_SIZE];  // 0x0AF
        struct {
            uint8_t host_0x0af[81];         // 0x0AF
            int32_t procedure_id;           // 0x100 the server's id of the procedure (Informix)
            char* procedure_owner;          // 0x104 pool copy
            uint8_t host_0x108[2];          // 0x108
            int16_t procedure_number;       // 0x10A group number after ";"
            uint16_t is_system_procedure;   // 0x10C listed from the master database
            uint16_t result_host_type;      // 0x10E of a function result or return status
            uint16_t has_result;            // 0x110
            uint8_t host_0x112[30];         // 0x112
        };
    };
    uint8_t is_clustered;                // 0x130 set by the host
    uint8_t host_0x131[31];              // 0x131
};

// One foreign key of a table.
struct ForeignKeyEntry {
    char name[CATALOG_NAME_SIZE];              // 0x000
    uint16_t column_count;                     // 0x081 found key columns
    uint16_t columns[KEY_COLUMN_SLOTS];        // 0x083 1-based positions in second_arg's column list
    void* table;                               // 0x0AB the request's first_arg, unchanged
    char owner[CATALOG_NAME_SIZE];             // 0x0AF owner of the key's table
    char referenced_table[CATALOG_NAME_SIZE];  // 0x130
    char referenced_owner[CATALOG_NAME_SIZE];  // 0x1B1
    uint8_t delete_restrict;                   // 0x232
    uint8_t delete_cascade;                    // 0x233
    uint8_t delete_set_null;                   // 0x234
    uint8_t update_restrict;                   // 0x235
    uint8_t changed;                           // 0x236 set by the host
    ForeignKeyEntry* partner;                  // 0x237 scratch of drv_reconcile_foreign_keys
    uint8_t host_0x23b[27];                    // 0x23B
};

// One data type offered by a driver.
struct DataTypeEntry {
    char name[CATALOG_NAME_SIZE];  // 0x000
    uint16_t type_id;              // 0x081
    uint16_t host_type;            // 0x083
    uint16_t has_length;           // 0x085 default size is not 0
    uint16_t has_scale;            // 0x087 host type 4 (decimal)
    uint8_t host_0x089[8];         // 0x089
};

// One display format, validation rule or edit-style row of the repository.
// Tables of these are keyed by name (drv_key_first_pointer).
struct CatalogStyleEntry {
    char* name;             // 0x00 trailing blanks removed; the key
    char* text;             // 0x04 format text, validation expression or edit text
    uint16_t type;          // 0x08
    int32_t counter;        // 0x0A
    int32_t flag;           // 0x0E edit styles only
    int16_t sequence;       // 0x12 edit styles only
    char* extra;            // 0x14 rule message or edit-style work text, NULL when none
    uint8_t reserved[32];   // 0x18 zero
};

// The look-up record that ties repository rows to ColumnEntry records.  The
// host builds it too (repository attribute reads), so its offsets are part of
// the host contract.  Key tables of these are keyed by the record itself
// (drv_key_self).
struct ColumnAttributeKey {
    char column_name[CATALOG_NAME_SIZE];  // 0 the look-up key, in the driver's case
    char table_name[CATALOG_NAME_SIZE];   // 129 without owner; empty matches any table
    char owner[CATALOG_NAME_SIZE];        // 258
    ColumnEntry* column;                  // 387 receives the attributes
    uint8_t host_391[63];                 // 391
};

#pragma pack(pop)

static_assert(offsetof(FontAttributes, height) == 0x00);
static_assert(offsetof(FontAttributes, weight) == 0x02);
static_assert(offsetof(FontAttributes, italic) == 0x04);
static_assert(offsetof(FontAttributes, underline) == 0x06);
static_assert(offsetof(FontAttributes, char_set) == 0x08);
static_assert(offsetof(FontAttributes, pitch_family) == 0x09);
static_assert(offsetof(FontAttributes, face) == 0x0A);
static_assert(sizeof(FontAttributes) == 110);

static_assert(offsetof(TableEntry, name) == 0x000);
static_assert(offsetof(TableEntry, table_id) == 0x081);
static_assert(offsetof(TableEntry, owner) == 0x085);
static_assert(offsetof(TableEntry, comment) == 0x08B);
static_assert(offsetof(TableEntry, column_count) == 0x08F);
static_assert(offsetof(TableEntry, index_count) == 0x091);
static_assert(offsetof(TableEntry, data_font) == 0x093);
static_assert(offsetof(TableEntry, heading_font) == 0x101);
static_assert(offsetof(TableEntry, label_font) == 0x16F);
static_assert(offsetof(TableEntry, columns) == 0x1DD);
static_assert(offsetof(TableEntry, indexes) == 0x1E1);
static_assert(offsetof(TableEntry, old_name) == 0x1E5);
static_assert(offsetof(TableEntry, alias_base_name) == 0x1F5);
static_assert(offsetof(TableEntry, alias_base_owner) == 0x209);
static_assert(offsetof(TableEntry, alias_location) == 0x213);
static_assert(offsetof(TableEntry, is_view) == 0x277);
static_assert(offsetof(TableEntry, is_system) == 0x279);
static_assert(offsetof(TableEntry, attributes_read) == 0x27D);
static_assert(offsetof(TableEntry, is_synonym) == 0x27F);
static_assert(sizeof(TableEntry) == 693);

static_assert(offsetof(ColumnEntry, name) == 0x000);
static_assert(offsetof(ColumnEntry, comment) == 0x006);
static_assert(offsetof(ColumnEntry, length) == 0x00E);
static_assert(offsetof(ColumnEntry, type_id) == 0x012);
static_assert(offsetof(ColumnEntry, host_type) == 0x014);
static_assert(offsetof(ColumnEntry, scale) == 0x018);
static_assert(offsetof(ColumnEntry, column_number) == 0x01A);
static_assert(offsetof(ColumnEntry, nullable) == 0x01C);
static_assert(offsetof(ColumnEntry, label) == 0x01E);
static_assert(offsetof(ColumnEntry, label_position) == 0x022);
static_assert(offsetof(ColumnEntry, heading) == 0x024);
static_assert(offsetof(ColumnEntry, heading_position) == 0x028);
static_assert(offsetof(ColumnEntry, justify) == 0x02A);
static_assert(offsetof(ColumnEntry, mask) == 0x02C);
static_assert(offsetof(ColumnEntry, case_) == 0x030);
static_assert(offsetof(ColumnEntry, height) == 0x032);
static_assert(offsetof(ColumnEntry, width) == 0x034);
static_assert(offsetof(ColumnEntry, pattern) == 0x036);
static_assert(offsetof(ColumnEntry, initial) == 0x03A);
static_assert(offsetof(ColumnEntry, is_expression) == 0x03E);
static_assert(offsetof(ColumnEntry, has_length) == 0x040);
static_assert(offsetof(ColumnEntry, bitmap) == 0x042);
static_assert(offsetof(ColumnEntry, table) == 0x044);
static_assert(offsetof(ColumnEntry, buffer) == 0x048);
static_assert(offsetof(ColumnEntry, indicator) == 0x04C);
static_assert(offsetof(ColumnEntry, display_words) == 0x050);
static_assert(offsetof(ColumnEntry, fetch_length_byte) == 0x054);
static_assert(offsetof(ColumnEntry, fetch_indicator_byte) == 0x055);
static_assert(offsetof(ColumnEntry, precision) == 0x056);
static_assert(offsetof(ColumnEntry, table_name) == 0x058);
static_assert(offsetof(ColumnEntry, is_catalog_column) == 0x0D9);
static_assert(offsetof(ColumnEntry, old_name) == 0x0DB);
static_assert(offsetof(ColumnEntry, old_nullable) == 0x0E3);
static_assert(offsetof(ColumnEntry, edit_style) == 0x0E5);
static_assert(offsetof(ColumnEntry, is_output) == 0x0F5);
static_assert(offsetof(ColumnEntry, is_identity) == 0x0F7);
static_assert(offsetof(ColumnEntry, default_value) == 0x0FD);
static_assert(sizeof(ColumnEntry) == 311);

static_assert(offsetof(IndexEntry, name) == 0x000);
static_assert(offsetof(IndexEntry, column_count) == 0x081);
static_assert(offsetof(IndexEntry, columns) == 0x081 + 2 * 1);
static_assert(offsetof(IndexEntry, ascending) == 0x0AB);
static_assert(offsetof(IndexEntry, is_unique) == 0x0AD);
static_assert(offsetof(IndexEntry, is_clustered) == 0x0AF);
static_assert(offsetof(IndexEntry, table) == 0x0B1);
static_assert(offsetof(IndexEntry, is_primary_key) == 0x13A);
static_assert(offsetof(IndexEntry, is_constraint) == 0x142);
static_assert(sizeof(IndexEntry) == 379);

static_assert(offsetof(IndexDetailEntry, names) == 0x000);
static_assert(sizeof(IndexDetailEntry) == 2601);

static_assert(offsetof(KeyEntry, name) == 0x000);
static_assert(offsetof(KeyEntry, column_count) == 0x081);
static_assert(offsetof(KeyEntry, columns) == 0x083);
static_assert(offsetof(KeyEntry, table) == 0x0AB);
static_assert(offsetof(KeyEntry, key_owner) == 0x0AF);
static_assert(offsetof(KeyEntry, procedure_id) == 0x100);
static_assert(offsetof(KeyEntry, procedure_owner) == 0x104);
static_assert(offsetof(KeyEntry, procedure_number) == 0x10A);
static_assert(offsetof(KeyEntry, is_system_procedure) == 0x10C);
static_assert(offsetof(KeyEntry, result_host_type) == 0x10E);
static_assert(offsetof(KeyEntry, has_result) == 0x110);
static_assert(offsetof(KeyEntry, is_clustered) == 0x130);
static_assert(sizeof(KeyEntry) == 336);

static_assert(offsetof(ForeignKeyEntry, name) == 0x000);
static_assert(offsetof(ForeignKeyEntry, column_count) == 0x081);
static_assert(offsetof(ForeignKeyEntry, columns) == 0x083);
static_assert(offsetof(ForeignKeyEntry, table) == 0x0AB);
static_assert(offsetof(ForeignKeyEntry, owner) == 0x0AF);
static_assert(offsetof(ForeignKeyEntry, referenced_table) == 0x130);
static_assert(offsetof(ForeignKeyEntry, referenced_owner) == 0x1B1);
static_assert(offsetof(ForeignKeyEntry, delete_restrict) == 0x232);
static_assert(offsetof(ForeignKeyEntry, delete_cascade) == 0x233);
static_assert(offsetof(ForeignKeyEntry, delete_set_null) == 0x234);
static_assert(offsetof(ForeignKeyEntry, update_restrict) == 0x235);
static_assert(offsetof(ForeignKeyEntry, changed) == 0x236);
static_assert(offsetof(ForeignKeyEntry, partner) == 0x237);
static_assert(sizeof(ForeignKeyEntry) == 598);

static_assert(offsetof(DataTypeEntry, name) == 0x000);
static_assert(offsetof(DataTypeEntry, type_id) == 0x081);
static_assert(offsetof(DataTypeEntry, host_type) == 0x083);
static_assert(offsetof(DataTypeEntry, has_length) == 0x085);
static_assert(offsetof(DataTypeEntry, has_scale) == 0x087);
static_assert(sizeof(DataTypeEntry) == 145);

static_assert(offsetof(CatalogStyleEntry, name) == 0x00);
static_assert(offsetof(CatalogStyleEntry, text) == 0x04);
static_assert(offsetof(CatalogStyleEntry, type) == 0x08);
static_assert(offsetof(CatalogStyleEntry, counter) == 0x0A);
static_assert(offsetof(CatalogStyleEntry, flag) == 0x0E);
static_assert(offsetof(CatalogStyleEntry, sequence) == 0x12);
static_assert(offsetof(CatalogStyleEntry, extra) == 0x14);
static_assert(offsetof(CatalogStyleEntry, reserved) == 0x18);
static_assert(sizeof(CatalogStyleEntry) == 56);

static_assert(offsetof(ColumnAttributeKey, column_name) == 0);
static_assert(offsetof(ColumnAttributeKey, table_name) == 129);
static_assert(offsetof(ColumnAttributeKey, owner) == 258);
static_assert(offsetof(ColumnAttributeKey, column) == 387);
static_assert(sizeof(ColumnAttributeKey) == 454);
