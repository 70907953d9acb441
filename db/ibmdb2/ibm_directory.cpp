// The client's system database directory: the aliases the host lists
// (CMD_LIST_DATABASES), the entry of one alias, and the rule its names keep.
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/ibmdb2/ibm_dialogs.h"
#include "db/ibmdb2/ibm_types.h"

namespace {

constexpr std::size_t kAliasSize = sizeof(CaeDirectoryEntry::alias);

// One scan of the directory, closed when it goes; a scan that did not open
// has no entries.
class DirectoryScan {
public:
    DirectoryScan() {
        opened_ = cae_open_directory_scan(CAE_DIRECTORY_DRIVE, &handle_, &count_, &ibm_sqlca()) == 0;
        if (!opened_) count_ = 0;
    }
    ~DirectoryScan() { close(); }
    DirectoryScan(const DirectoryScan&) = delete;
    DirectoryScan& operator=(const DirectoryScan&) = delete;

    bool opened() const { return opened_; }
    uint16_t count() const { return count_; }
    // The next entry, or NULL when the client fails it.
    const CaeDirectoryEntry* next() {
        CaeDirectoryEntry* entry = nullptr;
        if (cae_next_directory_entry(handle_, &entry, &ibm_sqlca()) != 0) return nullptr;
        return entry;
    }
    // False when the close fails; a scan closes once.
    bool close() {
        if (!std::exchange(opened_, false)) return true;
        return cae_close_directory_scan(handle_, &ibm_sqlca()) == 0;
    }

private:
    uint16_t handle_ = 0;
    uint16_t count_ = 0;
    bool opened_ = false;
};

std::string_view alias_of(const CaeDirectoryEntry& entry) {
    return drv_trim_trailing_blanks(std::string_view(entry.alias, kAliasSize));
}

}  // namespace

bool ibm_valid_directory_name(const char* name) {
    if (!name) return false;
    for (const char* p = name; *p; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80) return false;
    return ibm_is_identifier(name, true);
}

bool ibm_find_directory_entry(const char* alias, CaeDirectoryEntry* entry) {
    // Blank padding on both sides: the trimmed names are compared.
    const std::string wanted(drv_trim_trailing_blanks(drv_or_empty(alias)));
    if (wanted.size() > kAliasSize) return false;
    DirectoryScan scan;
    for (uint16_t i = 0; i < scan.count(); ++i) {
        const CaeDirectoryEntry* found = scan.next();
        if (!found) return false;
        if (drv_equal_ignoring_case(std::string(alias_of(*found)).c_str(), wanted.c_str())) {
            std::memcpy(entry, found, sizeof *entry);
            return true;
        }
    }
    return false;
}

void ibm_list_database_aliases(DriverContext* ctx) {
    ctx->result = 0;
    DirectoryScan scan;
    if (!scan.opened()) return ibm_report_sqlca_error(ctx);
    char* block = nullptr;
    if (scan.count() > 0) {
        const uint32_t size = (kAliasSize + 1) * scan.count() + 1;
        block = static_cast<char*>(host_mem_alloc(ctx->pool, size, 0));
    }
    char* at = block;
    for (uint16_t i = 0; block && i < scan.count(); ++i) {
        const CaeDirectoryEntry* entry = scan.next();
        if (!entry) {
            ibm_report_sqlca_error(ctx);
            host_mem_free(ctx->pool, block);
            return;
        }
        const std::string_view alias = alias_of(*entry);
        std::memcpy(at, alias.data(), alias.size());
        at += alias.size();
        *at++ = '\0';
    }
    if (!scan.close()) {
        ibm_report_sqlca_error(ctx);
        if (block) host_mem_free(ctx->pool, block);
        return;
    }
    if (!block) return;
    *at = '\0';
    ctx->result = u32_from_ptr(block);
}
