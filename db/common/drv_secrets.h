// Passwords masked in a statement before anyone may see it: in a driver's
// trace and in what a host prints.  Needs nothing but the standard library,
// so that a host tool compiles it without a driver's parts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace drv {

// What shows in place of each password.
inline constexpr std::string_view kPasswordMask = "********";

// Where the statements of a dialect hold passwords; each driver build names
// its own.
enum class Masking {
    // The operand of each IDENTIFIED BY, and each further one of a comma
    // list (GRANT CONNECT TO a, b IDENTIFIED BY p1, p2).
    IdentifiedBy,
    // The password arguments of the SQL Server login procedures: the second
    // of sp_addlogin, the first two of sp_password (old and new), by their
    // place or by name (@passwd, @old, @new).  A NULL password shows.
    SqlServerProcedures,
};

// The statement with every password the dialect's rule finds shown as
// kPasswordMask; comments, line breaks and quotes around or inside a
// password do not hide it.
std::string mask_passwords(std::string_view statement, Masking masking);

// Clears a password read into a buffer on the stack: volatile stores, which
// the optimiser may not drop as dead as it may a memset before the buffer
// goes.
void clear_secret(char* text, std::size_t size);

}  // namespace drv
