// The host's records of the repository commands, made for a test as a host
// holds them: texts in writable blocks of at least a catalog name's size,
// lists and key tables in the context's pool.  release() gives the pool's
// objects back; call it before the fixture's leak check.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/context.h"
#include "db/common/drv_keys.h"
#include "db/common/host_services.h"

inline FontAttributes catalog_font(int16_t height, int16_t weight, uint16_t italic, uint16_t underline,
                                   uint8_t char_set, uint8_t pitch, const char* face) {
    FontAttributes f{};
    f.height = height;
    f.weight = weight;
    f.italic = italic;
    f.underline = underline;
    f.char_set = char_set;
    f.pitch_family = pitch;
    std::strncpy(f.face, face, sizeof f.face - 1);
    return f;
}

class CatalogRecordStore {
public:
    // The fixture's context, read when a list or key table is made.
    explicit CatalogRecordStore(DriverContext* const& ctx) : ctx_(ctx) {}
    CatalogRecordStore(const CatalogRecordStore&) = delete;
    CatalogRecordStore& operator=(const CatalogRecordStore&) = delete;

    // NULL stays NULL.
    char* text(const char* value) {
        if (!value) return nullptr;
        texts_.push_back(std::make_unique<char[]>(std::max<size_t>(CATALOG_NAME_SIZE, std::strlen(value) + 1)));
        std::strcpy(texts_.back().get(), value);
        return texts_.back().get();
    }
    HostList* list_of(std::vector<void*> items) {
        HostList* list = host_list_create(ctx_->pool, 0);
        for (void* item : items) host_list_append(list, item);
        lists_.push_back(list);
        return list;
    }
    TableEntry* table(const char* name) {
        tables_.push_back(std::make_unique<TableEntry>());
        TableEntry* t = tables_.back().get();
        *t = TableEntry{};
        std::strcpy(t->name, name);
        return t;
    }
    ColumnEntry* column(const char* name) {
        columns_.push_back(std::make_unique<ColumnEntry>());
        ColumnEntry* c = columns_.back().get();
        *c = ColumnEntry{};
        c->name = text(name);
        return c;
    }
    // An edit-style row of type 90 and flag 32.
    CatalogStyleEntry* style_row(const char* name, const char* mask, int32_t counter, int16_t sequence,
                                 const char* work) {
        rows_.push_back(std::make_unique<CatalogStyleEntry>());
        CatalogStyleEntry* r = rows_.back().get();
        *r = CatalogStyleEntry{};
        r->name = text(name);
        r->text = text(mask);
        r->type = 90;
        r->counter = counter;
        r->flag = 32;
        r->sequence = sequence;
        r->extra = text(work);
        return r;
    }
    // The stored rows as the edit-style list gives them: keyed by name, in
    // the order given.  Replaces the key table made before.
    KeyTable* stored_rows(const std::vector<CatalogStyleEntry*>& rows) {
        if (stored_) host_keytable_destroy(stored_);
        stored_ = host_keytable_create(0x103, drv_key_first_pointer, 0, 0, ctx_->pool, 0);
        for (CatalogStyleEntry* r : rows) host_keytable_insert(stored_, r);
        return stored_;
    }

    void release() {
        for (HostList* list : lists_) host_list_destroy(list);
        lists_.clear();
        if (stored_) host_keytable_destroy(stored_);
        stored_ = nullptr;
    }

private:
    DriverContext* const& ctx_;
    std::vector<std::unique_ptr<char[]>> texts_;
    std::vector<std::unique_ptr<TableEntry>> tables_;
    std::vector<std::unique_ptr<ColumnEntry>> columns_;
    std::vector<std::unique_ptr<CatalogStyleEntry>> rows_;
    std::vector<HostList*> lists_;
    KeyTable* stored_ = nullptr;
};
