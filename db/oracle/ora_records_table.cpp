// The Oracle driver's records as qshost builds and prints them.
#include <cstddef>

#include "db/oracle/ora_column_key.h"
#include "tools/qshost/tables.h"

namespace qshost_tool {

namespace {

constexpr FieldDesc ora_column_key_fields[] = {
    QS_RECORD_FIELD(OraColumnKey, column_name, Chars),
    QS_RECORD_FIELD(OraColumnKey, table_name, Chars),
    QS_RECORD_FIELD(OraColumnKey, owner, Chars),
    QS_RECORD_FIELD(OraColumnKey, column, Word),
};

constexpr RecordType ora_record_table[] = {
    {"OraColumnKey", sizeof(OraColumnKey), ora_column_key_fields},
};

}  // namespace

std::span<const RecordType> oracle_record_types() { return ora_record_table; }

}  // namespace qshost_tool
