// Names written into statements: a plain identifier stands as it is, any
// other name in brackets with every "]" doubled, so that no name can end
// the statement it stands in.
#pragma once

#include <string>
#include <string_view>

#include "db/common/context.h"

// One part of a name (a table, column, index, constraint or owner); empty
// stays empty (a default owner).
std::string mss_delimited_name(DriverContext* ctx, std::string_view part);

// The name in brackets with every "]" doubled, plain or not.
std::string mss_bracketed_name(std::string_view part);

// A table name of the host, owner-qualified or not: parts already
// delimited with brackets or double quotes stand as they are.
std::string mss_delimited_table_name(DriverContext* ctx, std::string_view name);

// The connection's catalog owner (a plain identifier: the DBParm reader
// accepts no other), "dbo" without a connection.
std::string mss_catalog_owner(const DriverContext* ctx);

// "owner.table" of one of the repository tables, with the catalog owner.
std::string mss_repository_table_name(const DriverContext* ctx, std::string_view table);
