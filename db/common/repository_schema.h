// The extended-attribute repository that every driver shares: five tables
// under one catalog owner, their columns in CREATE TABLE order, unique
// indexes, grants, the owner rule and the seed rows of the display-format
// and edit-style libraries.
//
// Column types are neutral (a kind and a length); each driver writes them
// in its own dialect.  Every statement names a table qualified as
// owner.table.  This is constant data: nothing here allocates or changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Table names, as written after "owner.".
inline constexpr const char* REPOSITORY_TABLE_TABLES = "qscattbl";
inline constexpr const char* REPOSITORY_TABLE_COLUMNS = "qscatcol";
inline constexpr const char* REPOSITORY_TABLE_FORMATS = "qscatfmt";
inline constexpr const char* REPOSITORY_TABLE_RULES = "qscatvld";
inline constexpr const char* REPOSITORY_TABLE_EDIT_STYLES = "qscatedt";

// Which of the five tables; also the index into repository_tables().
enum class RepositoryTableId : uint8_t { Tables, Columns, Formats, Rules, EditStyles };
inline constexpr std::size_t REPOSITORY_TABLE_COUNT = 5;

enum class RepositoryKind : uint8_t { VaryingText, FixedText, SmallInteger, Integer };

struct RepositoryColumnType {
    RepositoryKind kind;
    uint16_t length;  // characters of a text kind; 0 for the integers
};

struct RepositoryColumn {
    const char* name;
    RepositoryColumnType type;
    bool not_null;
    const char* role;         // what the column holds, for readers of the data
    // The DB-Library servers' text after the column name in CREATE TABLE:
    // the type and the null rule, as their repositories were made (they do
    // not follow the neutral type; no clause keeps the server's default).
    const char* dblib_type;
};

struct RepositoryTable {
    RepositoryTableId id;
    const char* name;
    std::span<const RepositoryColumn> columns;  // in CREATE TABLE order
    const char* index_name;                     // unique index, under the owner
    std::span<const char* const> key;           // the index's columns, in order
};

// A driver's words for the column kinds; a text kind is written with its
// length in parentheses after the word.
struct RepositoryDialect {
    const char* varying_text;
    const char* fixed_text;
    const char* small_integer;
    const char* integer;
};

// The type of a column as the dialect writes it in CREATE TABLE.
std::string repository_type_text(const RepositoryDialect& dialect, RepositoryColumnType type);

// All five, in the order above.
std::span<const RepositoryTable> repository_tables();
const RepositoryTable& repository_table(RepositoryTableId id);
// The table of that name (exact, case-sensitive), or NULL.
const RepositoryTable* repository_table_named(std::string_view name);
// NULL when the table has no such column.  Exact, case-sensitive names.
const RepositoryColumn* repository_column(RepositoryTableId id, std::string_view column);

// Every table is granted to PUBLIC with this text; %s is owner, then table
// (for example "SYSTEM", "qscattbl").  It ends with one blank.
inline constexpr const char* REPOSITORY_GRANT_FORMAT = "GRANT SELECT, UPDATE, INSERT, DELETE ON %s.%s TO PUBLIC ";

// Owner rule.  The owner comes from this DBParm keyword (matched without
// regard to case), is upper-cased and must be a plain identifier; without
// it the owner is the default.
inline constexpr const char* REPOSITORY_OWNER_KEYWORD = "qscatalogowner";
inline constexpr const char* REPOSITORY_DEFAULT_OWNER = "SYSTEM";

// qsf_type values.
inline constexpr uint16_t FORMAT_TYPE_NUMBER = 81;
inline constexpr uint16_t FORMAT_TYPE_DATE = 82;
inline constexpr uint16_t FORMAT_TYPE_TIME = 83;
inline constexpr uint16_t FORMAT_TYPE_DATETIME = 84;

// One default display format; the name is the format text itself.  Each
// becomes a qscatfmt row with counter FORMAT_SEED_COUNTER.
struct FormatSeedRow {
    const char* name;
    const char* format;
    uint16_t type;
};
inline constexpr int32_t FORMAT_SEED_COUNTER = 0;
inline constexpr std::size_t FORMAT_SEED_COUNT = 20;

// One default edit mask; the name is the mask itself.  Each becomes a
// qscatedt row with counter EDIT_STYLE_SEED_COUNTER.  work tells the kind of
// masked value: "00" string, "10" number, "20" date, "30" time, "40" both.
struct EditStyleSeedRow {
    const char* name;
    const char* mask;
    uint16_t type;      // EDIT_STYLE_SEED_TYPE
    uint16_t sequence;  // 1: every seed style is one row
    int32_t flags;      // EDIT_STYLE_SEED_FLAGS
    const char* work;
};
inline constexpr uint16_t EDIT_STYLE_SEED_TYPE = 90;
inline constexpr int32_t EDIT_STYLE_SEED_FLAGS = 32;
inline constexpr int32_t EDIT_STYLE_SEED_COUNTER = 1;
inline constexpr std::size_t EDIT_STYLE_SEED_COUNT = 21;

// The seed libraries, in the order in which they are inserted.
std::span<const FormatSeedRow> repository_format_seeds();
std::span<const EditStyleSeedRow> repository_edit_style_seeds();
