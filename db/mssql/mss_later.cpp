// The handlers of the commands whose work is not built yet: each accepts its
// command and does nothing, and is replaced here by its real form.
#include "db/mssql/mss_driver.h"

void mss_connect_prompt(DriverContext*) {}
void mss_add_admin_menu(DriverContext*) {}
int16_t drv_run_admin_dialog(DriverContext*) { return 0; }
