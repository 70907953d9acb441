// Creation of the extended-attribute repository on an Oracle connection.
#pragma once

#include "db/common/context.h"

// CMD_CREATE_CATALOG (43), and the end of a successful interactive connect:
// makes sure the five repository tables exist under the catalog owner,
// creating, indexing, granting and filling each one that is missing, and
// committing at the end.  Each statement runs at once on the connection;
// DriverContext.text points at the statement while it runs and is given
// back afterwards.
//
// Returns at once while catalog_off is set.  Without a connection or open
// cursor it answers 999 "Not connected" and leaves catalog_off as it was.
// A table is created only when log_id equals the catalog owner (ASCII case
// ignored); otherwise 999 with the "connect as the catalog owner" text, or
// 0 with no message when never_create_catalog is set.  Every stop leaves
// catalog_off set; the success end clears it.
//
// When qscatedt cannot be created or indexed, the other four tables stay
// usable: the run ends as a success (return_code 0, catalog_off 0, commit)
// with a warning text and the Oracle error in message.  Any other success
// leaves message empty: the errors of skipped copies and seed rows are
// not reported.
void ora_create_catalog_tables(DriverContext* ctx);
