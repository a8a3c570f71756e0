/*
 * Allocates and frees the runtime's memory, placing a hidden header before each block.
 * runtimeMalloc chooses the hook or the system allocator from the current globals and records the
 * choice in the header. runtimeFree goes by that record, not by the globals.
 */
#include <atomic>
#include <cstdlib>

#include "tessera/editor-support/spine/runtime/TSSkeletal.h"

namespace tessera {
namespace skeletal {

namespace {

MallocHook g_skeletalMallocHook = nullptr;
FreeHook g_skeletalFreeHook = nullptr;
bool g_skeletalCounting = false;
std::atomic<long> g_skeletalLiveBlocks{0};

// Every block carries a header saying how it was made, so a block is always given back
// the way it came even when the hooks change during its life.
enum SkeletalBlockKind : uint32_t { kSkeletalSystemBlock = 0x51, kSkeletalCountedBlock = 0x52,
                                    kSkeletalHookBlock = 0x53 };
// Aligned to max_align_t, so its size is a multiple of that and the caller's bytes after it suit
// any ordinary type.
struct alignas(std::max_align_t) SkeletalBlockHeader {
    uint32_t kind;
    FreeHook freeHook;
};

} // namespace

void* runtimeMalloc(size_t size, const char* file, int line) {
    const size_t total = sizeof(SkeletalBlockHeader) + size;
    // The sum wraps for huge sizes: with a 16-byte header, SIZE_MAX gives 15, which is below size
    // and is refused.
    if (total < size) return nullptr;
    void* raw = g_skeletalMallocHook != nullptr ? g_skeletalMallocHook(total, file, line) : std::malloc(total);
    if (raw == nullptr) return nullptr;
    auto* header = static_cast<SkeletalBlockHeader*>(raw);
    header->freeHook = g_skeletalFreeHook;
    // The hook is tested first, so its blocks stay out of the live count even while counting is
    // on.
    if (g_skeletalMallocHook != nullptr) {
        header->kind = kSkeletalHookBlock;
    } else if (g_skeletalCounting) {
        header->kind = kSkeletalCountedBlock;
        ++g_skeletalLiveBlocks;
    } else {
        header->kind = kSkeletalSystemBlock;
    }
    return header + 1;
}

void runtimeFree(void* block) {
    if (block == nullptr) return;
    // Steps back over the header, so only pointers from runtimeMalloc may be passed in.
    auto* header = static_cast<SkeletalBlockHeader*>(block) - 1;
    const uint32_t kind = header->kind;
    header->kind = 0;
    if (kind == kSkeletalHookBlock && header->freeHook != nullptr) {
        header->freeHook(header);
        return;
    }
    if (kind == kSkeletalCountedBlock) --g_skeletalLiveBlocks;
    std::free(header);
}

void setRuntimeAllocHooks(MallocHook mallocHook, FreeHook freeHook) {
    g_skeletalMallocHook = mallocHook;
    g_skeletalFreeHook = freeHook;
}

void setRuntimeBlockCounting(bool enabled) {
    g_skeletalCounting = enabled;
    g_skeletalLiveBlocks = 0;
}

long runtimeLiveBlocks() { return g_skeletalLiveBlocks.load(); }

} // namespace skeletal
} // namespace tessera
