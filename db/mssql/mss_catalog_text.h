// The arguments of the catalog procedures: names between double quotes,
// and the names that a procedure reads as a LIKE pattern.
#pragma once

#include <string>
#include <string_view>

// Appends a name as the body of a double-quoted procedure argument: every
// double quote doubled.
void mss_append_argument(std::string& sql, std::string_view name);

// Appends a name that the procedure matches with LIKE as the body of a
// double-quoted argument: "_", "%" and "[" stand for themselves, so that
// the name finds only itself.
void mss_append_pattern_argument(std::string& sql, std::string_view name);

// The name with "_", "%" and "[" bracketed ("[_]", "[%]", "[[]").
std::string mss_like_escaped(std::string_view name);
