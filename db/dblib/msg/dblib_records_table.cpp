// The message registry's record as qshost prints and expects it (show
// queue, expect queue N FIELD VALUE); the link to the next record is the
// queue's own business.
#include <cstddef>

#include "db/dblib/msg/dblib_registry.h"
#include "tools/qshost/tables.h"

namespace qshost_tool {

namespace {

constexpr FieldDesc dblib_message_fields[] = {
    QS_RECORD_FIELD(DblibMessage, owner, Signed),
    QS_RECORD_FIELD(DblibMessage, kind, Unsigned),
    QS_RECORD_FIELD(DblibMessage, number, Signed),
    QS_RECORD_FIELD(DblibMessage, severity, Signed),
    QS_RECORD_FIELD(DblibMessage, text, Text),
    QS_RECORD_FIELD(DblibMessage, fetched, Unsigned),
};

constexpr RecordType dblib_record_table[] = {
    {"DblibMessage", sizeof(DblibMessage), dblib_message_fields},
};

}  // namespace

std::span<const RecordType> dblib_record_types() { return dblib_record_table; }

}  // namespace qshost_tool
