// KERNEL memory: the local heap (plain pointers) and the global heap
// (handles from a table).  Blocks never move.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

#include "platform/win16/internal.h"

namespace win16::detail {
namespace {

// Blocks that the caller did not ask to be zeroed get this, so that code
// relying on zeroes it never requested fails in tests.
constexpr unsigned char kFill = 0xA5;

// Provides both heaps on top of malloc and calloc, and records each live block so that bad frees
// and locks can be reported and leaks counted. Local blocks are known by their pointer; global
// ones by a handle into a table, with a second map from start address back to handle. GlobalAlloc
// and GlobalFree must change these two together, because GlobalHandleFromPointer relies on each
// address having a live handle. A global block has to be unlocked as often as it was locked before
// GlobalFree accepts it.
void* new_block(size_t size, bool zero) {
    // A 0-byte request still gets a block of its own.
    size_t bytes = size == 0 ? 1 : size;
    void* block = zero ? std::calloc(bytes, 1) : std::malloc(bytes);
    if (block && !zero) std::memset(block, kFill, bytes);
    return block;
}

struct LocalHeap {
    LocalHeapInit init{};
    // Maps the block's start to the size asked for, which may be 0 although one byte was
    // allocated.
    std::map<void*, size_t> blocks;
};
LocalHeap& local_heap() {
    static LocalHeap heap;
    return heap;
}

struct GlobalBlock {
    unsigned char* memory;
    size_t size;
    int locks;
};
struct GlobalHeap {
    HandleTable<GlobalBlock> blocks;
    std::map<const unsigned char*, HGLOBAL> by_address;  // block start -> handle
    // Calls left until GlobalAlloc fails once; 0 means no failure is due.
    int fail_countdown = 0;
};
GlobalHeap& global_heap() {
    static GlobalHeap heap;
    return heap;
}

}  // namespace

int live_global_blocks() { return global_heap().blocks.size(); }
int live_local_blocks() { return static_cast<int>(local_heap().blocks.size()); }
// Disarms the planned failure only; live blocks and their handles stay.
void reset_memory_faults() { global_heap().fail_countdown = 0; }

}  // namespace win16::detail

namespace win16 {

std::vector<GlobalBlockInfo> global_blocks(void) {
    std::vector<GlobalBlockInfo> blocks;
    for (const auto& [handle, block] : detail::global_heap().blocks.entries())
        blocks.push_back(GlobalBlockInfo{handle, static_cast<DWORD>(block.size), block.locks});
    return blocks;
}

}  // namespace win16

using namespace win16::detail;

// Records the latest arguments and counts the calls; LocalAlloc does not draw on the range given
// here.
BOOL LocalInit(UINT segment, UINT start, UINT end) noexcept {
    win16::LocalHeapInit& init = local_heap().init;
    init.calls++;
    init.segment = segment;
    init.start = start;
    init.end = end;
    return TRUE;
}

HLOCAL LocalAlloc(UINT flags, UINT size) noexcept {
    void* block = new_block(size, (flags & LMEM_ZEROINIT) != 0);
    if (!block) return nullptr;
    try {
        local_heap().blocks.emplace(block, size);
    } catch (const std::bad_alloc&) {
        // An unrecorded block could never be released through LocalFree, so it is given back at
        // once.
        std::free(block);
        return nullptr;
    }
    return block;
}

HLOCAL LocalFree(HLOCAL block) noexcept {
    if (!block) return nullptr;
    auto& blocks = local_heap().blocks;
    auto it = blocks.find(block);
    // Only the exact pointer LocalAlloc returned is found, not one into the middle of a block. A
    // refused block is handed back, while success answers null.
    if (it == blocks.end()) {
        report_misuse("LocalFree(%p): not a live local block", block);
        return block;
    }
    blocks.erase(it);
    std::free(block);
    return nullptr;
}

HGLOBAL GlobalAlloc(UINT flags, DWORD size) noexcept {
    GlobalHeap& heap = global_heap();
    // With a countdown of 3, two calls succeed and the third takes it from 1 to 0 and fails. At 0
    // the first test is false, so later calls proceed normally.
    if (heap.fail_countdown > 0 && --heap.fail_countdown == 0) return 0;
    auto* memory = static_cast<unsigned char*>(new_block(size, (flags & GMEM_ZEROINIT) != 0));
    if (!memory) return 0;
    HGLOBAL handle = 0;
    try {
        handle = heap.blocks.insert(GlobalBlock{memory, size, 0});
        if (handle) heap.by_address.emplace(memory, handle);
    } catch (const std::bad_alloc&) {
        // A nonzero handle here means the table insert worked and the address map threw, so the
        // entry is undone. The memory is freed below, as it is when the table is full.
        if (handle) heap.blocks.erase(handle);
        handle = 0;
    }
    if (!handle) std::free(memory);
    return handle;
}

void* GlobalLock(HGLOBAL handle) noexcept {
    if (handle == 0) return nullptr;
    GlobalBlock* block = global_heap().blocks.find(handle);
    if (!block) {
        report_misuse("GlobalLock(0x%04X): unknown handle", handle);
        return nullptr;
    }
    block->locks++;
    return block->memory;
}

BOOL GlobalUnlock(HGLOBAL handle) noexcept {
    if (handle == 0) return FALSE;
    GlobalBlock* block = global_heap().blocks.find(handle);
    if (!block) {
        report_misuse("GlobalUnlock(0x%04X): unknown handle", handle);
        return FALSE;
    }
    if (block->locks == 0) {
        report_misuse("GlobalUnlock(0x%04X): block is not locked", handle);
        return FALSE;
    }
    block->locks--;
    // TRUE means locks remain. The unlock that releases the last one answers FALSE, the same as a
    // refused call.
    return block->locks != 0;
}

HGLOBAL GlobalFree(HGLOBAL handle) noexcept {
    if (handle == 0) return 0;
    GlobalHeap& heap = global_heap();
    GlobalBlock* block = heap.blocks.find(handle);
    if (!block) {
        report_misuse("GlobalFree(0x%04X): unknown handle or freed twice", handle);
        return handle;
    }
    if (block->locks != 0) {
        report_misuse("GlobalFree(0x%04X): block is still locked (%d)", handle, block->locks);
        return handle;
    }
    // The address entry goes first, while block->memory can still be read; block points into the
    // table, so the table entry goes last.
    heap.by_address.erase(block->memory);
    std::free(block->memory);
    heap.blocks.erase(handle);
    return 0;
}

DWORD GlobalHandle(UINT) noexcept { return 0; }

DWORD GlobalHandleFromPointer(const void* address) noexcept {
    if (!address) return 0;
    GlobalHeap& heap = global_heap();
    const auto* byte = static_cast<const unsigned char*>(address);
    // Finds the first block that starts above the address; the one before it is the only
    // candidate. With blocks at 1000 (16 bytes) and 2000, address 1010 steps back to 1000 and
    // matches at offset 10, while 1016 is just past the end and answers 0.
    auto it = heap.by_address.upper_bound(byte);
    if (it == heap.by_address.begin()) return 0;
    --it;
    const GlobalBlock* block = heap.blocks.find(it->second);
    // A 0-byte block counts as one byte, as new_block allocated it, so its own start address is
    // still recognized.
    size_t extent = block->size == 0 ? 1 : block->size;
    if (reinterpret_cast<uintptr_t>(byte) - reinterpret_cast<uintptr_t>(it->first) >= extent) return 0;
    return it->second;
}

namespace win16 {

LocalHeapInit local_heap_init(void) noexcept { return local_heap().init; }

// An nth of 1 fails the very next GlobalAlloc; zero or a negative number cancels a pending
// failure.
void fail_global_alloc(int nth) noexcept { global_heap().fail_countdown = nth > 0 ? nth : 0; }

}  // namespace win16
