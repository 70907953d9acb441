// The DDL text of the table painter: each generator writes one statement
// (or two for the clean-up) into the host's syntax stream, which the host
// shows and runs later.  Nothing here touches the database.
//
// Arguments: first_arg = HostList whose first item is the TableEntry (its
// columns, and for CREATE/DROP INDEX its first index).  Names are cut to 63
// characters.  Table, column and index names are written between double
// quotes with an embedded quote doubled; DelimitIdentifier does not change
// them.  Owners, constraint names and the table space are written bare when
// they are plain identifiers, else as delimited upper-case names.  An
// owner that is NULL, empty or PUBLIC (the whole word, any case) is left
// out with its ".".  Commas between columns follow the columns list.
// Without a connection record the generators (other than CREATE TABLE,
// which makes one) write nothing.
#pragma once

#include "db/common/catalog_records.h"
#include "db/common/context.h"

void ora_create_table_ddl(DriverContext* ctx);   // 139
void ora_create_index_ddl(DriverContext* ctx);   // 140
void ora_rename_ddl(DriverContext* ctx);         // 141
void ora_alter_modify_ddl(DriverContext* ctx);   // 143
void ora_drop_index_ddl(DriverContext* ctx);     // 145: split at the last "." as CREATE INDEX
void ora_alter_add_ddl(DriverContext* ctx);      // 147
void ora_drop_table_ddl(DriverContext* ctx);     // 148
// 153: the repository rows of the user's own tables and columns that no
// longer exist (rows of other owners are never touched).
void ora_catalog_cleanup_ddl(DriverContext* ctx);
// 172: text = name, first_arg = output (at least the name's length + 5,
// plus one for every double quote in it).  The owner part before the first
// "." follows the owner rule above, except that PUBLIC itself is written
// delimited rather than left out.
void ora_delimit_name(DriverContext* ctx);

// 205 (old_key NULL) and 206 (old_key = fourth_arg): the drop when old_key
// is given, then the add when the key has columns.  The key's table, and a
// foreign key's referenced table, are written in the host's form of the
// name when it gives one, else as the generators above write a table.
void ora_primary_key_ddl(DriverContext* ctx, KeyEntry* key, KeyEntry* old_key);
void ora_add_foreign_key_ddl(DriverContext* ctx, ForeignKeyEntry* key);
void ora_drop_foreign_key_ddl(DriverContext* ctx, ForeignKeyEntry* key);
// 208 (old NULL) and 209: see drv_reconcile_foreign_keys.
void ora_foreign_keys_ddl(DriverContext* ctx, HostList* keys, HostList* old_keys);

// 220: text = synonym, owner = its owner (quotes doubled in the query).
// result = a pool text (owner 0) of the CREATE SYNONYM statement, folded
// down, or NULL when the synonym is not found.  Needs an open cursor.
void ora_create_synonym_ddl(DriverContext* ctx);
