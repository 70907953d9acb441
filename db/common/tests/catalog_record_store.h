// The host's records of the repository commands, made for a test as a host
// holds them: texts in writable blocks of at least a catalog name's size,
// lists and key tables in the context's pool.  release() gives the pool's
// objects back; call it before the fixture's leak check.
#pragma once

#include <algorithm>
#include <cstdint>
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
    // An index of a table: its name and the count of its key columns.
    IndexEntry* index(const char* name, uint16_t key_columns) {
        indexes_.push_back(std::make_unique<IndexEntry>());
        IndexEntry* index = indexes_.back().get();
        *index = IndexEntry{};
        std::strcpy(index->name, name);
        index->column_count = key_columns;
        return index;
    }
    // A primary or foreign key of the painter: its name, its table and the
    // 1-based positions of its columns in the table's column list.
    KeyEntry* key(const char* name, TableEntry* table, const std::vector<uint16_t>& positions) {
        return key_record(keys_, name, table, positions);
    }
    ForeignKeyEntry* foreign_key(const char* name, TableEntry* table, const std::vector<uint16_t>& positions) {
        return key_record(foreign_keys_, name, table, positions);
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
    template <typename Key>
    static Key* key_record(std::vector<std::unique_ptr<Key>>& keys, const char* name, TableEntry* table,
                           const std::vector<uint16_t>& positions) {
        keys.push_back(std::make_unique<Key>());
        Key* k = keys.back().get();
        *k = Key{};
        std::strcpy(k->name, name);
        k->table = table;
        k->column_count = static_cast<uint16_t>(positions.size());
        for (std::size_t i = 0; i < positions.size() && i < KEY_COLUMN_SLOTS; ++i) k->columns[i] = positions[i];
        return k;
    }

    DriverContext* const& ctx_;
    std::vector<std::unique_ptr<char[]>> texts_;
    std::vector<std::unique_ptr<TableEntry>> tables_;
    std::vector<std::unique_ptr<ColumnEntry>> columns_;
    std::vector<std::unique_ptr<CatalogStyleEntry>> rows_;
    std::vector<std::unique_ptr<IndexEntry>> indexes_;
    std::vector<std::unique_ptr<KeyEntry>> keys_;
    std::vector<std::unique_ptr<ForeignKeyEntry>> foreign_keys_;
    std::vector<HostList*> lists_;
    KeyTable* stored_ = nullptr;
};
