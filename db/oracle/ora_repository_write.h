// Writes of the extended-attribute repository on an Oracle connection, and
// the driver's routines that open and release the host's syntax stream
// (drv::SyntaxWriter fills it).
//
// Codes 45, 60, 150 and 217 only generate: every statement goes to the
// syntax stream and the host runs it later.  The attribute statements are
// handed over piece by piece, one commit per piece in compact mode too; the
// edit-style statements are written whole and handed over by the flush.
// Code 218 deletes an edit style at once.
//
// Every text and every name placed between single quotes is written as an
// SQL string literal through host_quote_literal (quotes doubled), so
// first_arg and result hold the last text quoted and its answer afterwards.
// A font's face name is cut to 18 characters, the width of its column,
// before it is quoted.  Nothing is written past the end of the host's
// buffer: a piece longer than the buffer is cut there.
//
// Without a connection record (code 218: or an open cursor) the commands
// answer 999 "Not connected"; when the host gives no syntax stream, 999 "Not
// Enough memory".  An empty first_arg list generates nothing.  The catalog
// owner is the connection's, a plain identifier checked with the DBParm.
#pragma once

#include <cstdint>

#include "db/common/context.h"

// The syntax stream, held in OraConnection.syntax_buffer from begin to end.
// An owner window of 0 in word_arg is the host's active window.
void ora_syntax_begin(DriverContext* ctx, uint16_t lines);
void ora_syntax_end(DriverContext* ctx);  // releases the stream

// Code 45 inside an open stream: first_arg = HostList whose first item is
// the TableEntry.  The UPDATE or INSERT of qscattbl, one per column of
// qscatcol, then "COMMIT WORK".  Existing rows are asked for on the open
// cursor unless fifth_arg is 42.  A failed existence query answers "no"
// without touching the transaction, and its error is not the command's.
// As the names are folded for the statements, the table name, owner and
// column names are left folded down in the host's records (MixedCase off).
void ora_save_catalog_attributes(DriverContext* ctx);
// Codes 60 (old_name 0) and 150 (old_name 1) inside an open stream: the
// DELETEs of the table's qscattbl and qscatcol rows, keyed by the short form
// of TableEntry.name, or of TableEntry.old_name for code 150 (NULL counts as
// empty).  Names are cut to 63 characters; no stored name is that long.
void ora_delete_catalog_attributes(DriverContext* ctx, int old_name);

// The routes of codes 45 (60 lines) and 60/150 (30 lines): open the stream,
// generate, release it.
void ora_syntax_save_catalog_attributes(DriverContext* ctx);
void ora_syntax_delete_catalog_attributes(DriverContext* ctx, int old_name);

// Code 217: first_arg = HostList of the CatalogStyleEntry rows of one style,
// edit_style_table = the stored rows as code 215 listed them (NULL: none).
// Opens and releases its own stream: 6 lines, or as many as its longest
// statement needs.  An UPDATE sets the row's counter to the stored one + 1.
void ora_save_edit_styles(DriverContext* ctx);
// Code 218: text = the style name (NULL counts as empty).  DELETE, then
// commit; on a failure the Oracle error is the answer and the transaction is
// rolled back.  text is given back unchanged.
void ora_delete_edit_style(DriverContext* ctx);
