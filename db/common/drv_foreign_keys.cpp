/*
 * Pairs new and old keys through their partner pointers, then generates the statements from those
 * pairs. Pairing must finish first, because an old key counts as vanished only when no new key has
 * claimed it. Both lists must hold a record in every node, and the partner pointers refer to
 * records of the other list.
 */
#include "db/common/drv_foreign_keys.h"

#include <cstring>

#include "db/common/host_services.h"
#include "platform/win16/windows.h"

namespace {

ForeignKeyEntry* key_of(HostListNode* node) { return static_cast<ForeignKeyEntry*>(node->item); }

// The records compared without the fields that point elsewhere.
bool same_key(const ForeignKeyEntry* a, const ForeignKeyEntry* b) {
    // Works on copies so that the pointers can be blanked without touching the lists; the pairing
    // has just made the partners differ. The name is compared byte by byte, so FK_A and fk_a pair
    // up but still count as different.
    ForeignKeyEntry x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    x.table = y.table = nullptr;
    x.partner = y.partner = nullptr;
    return std::memcmp(&x, &y, sizeof x) == 0;
}

}  // namespace

void drv_reconcile_foreign_keys(DriverContext* ctx, HostList* keys, HostList* old_keys, DrvForeignKeyDdl add,
                                DrvForeignKeyDdl drop) {
    // Partners left from an earlier run would make a vanished key look paired.
    if (old_keys)
        for (HostListNode* o = old_keys->head; o; o = o->next) key_of(o)->partner = nullptr;
    if (keys)
        for (HostListNode* n = keys->head; n; n = n->next) {
            ForeignKeyEntry* key = key_of(n);
            key->partner = nullptr;
            if (!old_keys) continue;
            for (HostListNode* o = old_keys->head; o; o = o->next) {
                ForeignKeyEntry* old = key_of(o);
                char a[CATALOG_NAME_SIZE], b[CATALOG_NAME_SIZE];
                std::memcpy(a, key->name, sizeof a);
                std::memcpy(b, old->name, sizeof b);
                // Ends the copies even when a name fills its whole field; the last byte is then
                // left out of the comparison.
                a[sizeof a - 1] = b[sizeof b - 1] = '\0';
                if (lstrcmpi(a, b) == 0) {
                    key->partner = old;
                    old->partner = key;
                    break;
                }
            }
        }
    // With no new list, no old key has a partner and all of them are dropped.
    if (old_keys)
        for (HostListNode* o = old_keys->head; o; o = o->next)
            if (!key_of(o)->partner) drop(ctx, key_of(o));
    if (!keys) return;
    for (HostListNode* n = keys->head; n; n = n->next) {
        ForeignKeyEntry* key = key_of(n);
        ForeignKeyEntry* old = key->partner;
        if (!old) {
            add(ctx, key);
        } else if (key->changed || !same_key(key, old)) {
            // The mark is used up here, so a later run does not recreate the key for it again.
            key->changed = 0;
            // The drop gets the old record and comes first, since both keys bear the same name.
            drop(ctx, old);
            add(ctx, key);
        }
    }
}
