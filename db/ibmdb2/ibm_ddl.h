// The DDL texts of the painters and the driver's other generated statements:
// blocks of measured 120-character lines in the context's syntax list, with
// the names of each statement written as the connection delimits them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/common/catalog_records.h"
#include "db/common/drv_line_text.h"
#include "db/ibmdb2/ibm_driver.h"

// The line buffer as this driver measures it (GetTextExtent), seeded for
// the key statements by the block before them.
class IbmLineText : public drv::LineText {
public:
    IbmLineText(DriverContext* ctx, uint16_t lines)
        : drv::LineText(ctx, lines, drv::extent_width, ibm_state().line_seed) {}
    // The line ends here; in the compact form the statement goes on.
    void end_line() { break_line_unless_compact(false); }
    // The statement (or, when more text follows, its line) ends here.
    void end_statement() { break_line_unless_compact(true); }
};

// The names of one statement: delimited (embedded double quotes doubled)
// when the connection's delimit flag is on, else bare once they pass the
// platform's identifier rule.  A name that fails, or an empty one, refuses
// the statement: ok() turns false and the caller writes nothing.
class IbmNames {
public:
    explicit IbmNames(const DriverContext* ctx);
    bool delimit() const { return delimit_; }
    bool ok() const { return ok_; }
    std::string name(std::string_view name);
    // Always delimited, whatever the flag.
    std::string quoted(std::string_view name);
    // owner.name with both written as name() writes them, or the name alone
    // when there is no owner.
    std::string qualified(const char* owner, std::string_view name);
    // "owner".name, or the name alone when there is no owner.
    std::string quoted_owner(const char* owner, std::string_view name);

private:
    bool delimit_;
    bool national_;
    bool ok_ = true;
};

// The file name of qs.ini beside the module of the window's top-level
// window: the module's directory (up to its last '\' or ':') and "qs.ini",
// or "qs.ini" alone without a window, a module or a directory part.
std::string ibm_ini_path(HWND window);
// The key of section "database" of that file into out (130 bytes):
// upper-cased, or empty when absent or "*".
void ibm_read_ini_key(HWND window, const char* key, char (&out)[130]);
// The table space of new tables: the DBSpace setting when it is one name or
// database.space of names the identifier rule takes, each at most 18
// characters; else empty and no IN clause.
std::string ibm_table_space(const DriverContext* ctx);

// The hooks of drv_reconcile_foreign_keys: one statement each.
void ibm_foreign_key_sql(DriverContext* ctx, ForeignKeyEntry* key);
void ibm_drop_foreign_key_sql(DriverContext* ctx, ForeignKeyEntry* key);
