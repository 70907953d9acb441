// The host's form of a table name in generated SQL.  This host has no form
// of its own: it leaves the buffer as the driver gave it (empty), and the
// driver then uses the name unchanged.
#include "db/common/host_services.h"

void host_format_table_name(DriverContext*, const char*, char*) {}
