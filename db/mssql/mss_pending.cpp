// Stand-ins of the registry and connection routines while they are built
// on their own branches; this file goes when they are merged.
#include "db/mssql/mss_driver.h"

void mss_connect(DriverContext*) {}
void mss_use_database(DriverContext*) {}
void mss_disconnect(DriverContext*) {}
void mss_clone_connection(DriverContext*) {}
void mss_apply_dbparm(DriverContext*, HostList*) {}
void mss_get_user_name(DriverContext*) {}
void mss_datetime_allowed(DriverContext*) {}
void mss_is_ignorable_error(DriverContext*) {}
void mss_exec_text(DriverContext*, const char*) {}
