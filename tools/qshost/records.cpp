// The records a script can build (set FIELD record TYPE ...) and print
// (show result TYPE): one row per record type, one entry per field the
// driver reads or writes.  Host-only bytes are left out and stay zero.
#include <cstddef>

#include "db/common/context.h"
#include "tools/qshost/tables.h"

namespace qshost_tool {

namespace {

#define QS_RECORD_FIELD(record, name, kind) \
    FieldDesc { #name, offsetof(record, name), FieldKind::kind, sizeof(record::name) }

constexpr FieldDesc connect_request_fields[] = {
    QS_RECORD_FIELD(ConnectRequest, earlier_context, Context),
    QS_RECORD_FIELD(ConnectRequest, connect_string, Text),
    QS_RECORD_FIELD(ConnectRequest, user, Text),
    QS_RECORD_FIELD(ConnectRequest, password, Text),
    QS_RECORD_FIELD(ConnectRequest, caption, Text),
    QS_RECORD_FIELD(ConnectRequest, mode, Unsigned),
    QS_RECORD_FIELD(ConnectRequest, parent_window, Unsigned),
};

constexpr FieldDesc admin_dialog_request_fields[] = {
    QS_RECORD_FIELD(AdminDialogRequest, parent_window, Unsigned),
    QS_RECORD_FIELD(AdminDialogRequest, menu_id, Unsigned),
};

#undef QS_RECORD_FIELD

constexpr RecordType record_type_table[] = {
    {"ConnectRequest", sizeof(ConnectRequest), connect_request_fields},
    {"AdminDialogRequest", sizeof(AdminDialogRequest), admin_dialog_request_fields},
};

}  // namespace

std::span<const RecordType> record_types() { return record_type_table; }

}  // namespace qshost_tool
