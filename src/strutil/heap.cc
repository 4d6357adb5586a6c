#include "strutil/heap.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>


namespace fbrenew {
namespace {

long heap_failure_countdown = -1;

// Under AddressSanitizer every line copy is a block of its own, so that an
// overrun of a line or a use after its release is caught.
#if defined(__SANITIZE_ADDRESS__)
#define FBRENEW_POOL_LINES 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FBRENEW_POOL_LINES 0
#endif
#endif
#ifndef FBRENEW_POOL_LINES
#define FBRENEW_POOL_LINES 1
#endif

// Line copies are many and short, and most live until the run ends. They are
// cut one after another from pool blocks of 64 KiB, so that loading a list
// asks the C heap for one block per thousand lines rather than one per line,
// and releasing them is cheap. A pool block goes back to the C heap when its
// last copy is released; the room of a released copy is not used again
// before that. Longer copies, and all other blocks, come from the C heap.
constexpr std::size_t kPoolBlockSize = 64 * 1024;
constexpr std::size_t kLongestPooledCopy = 1024;
constexpr int kMaxPoolBlocks = 512;  // 32 MiB of lines; then the C heap

struct PoolBlock {
  std::uintptr_t start;
  std::uintptr_t end;
  long copies;  // cut from the block and not yet released
};

// Ordered by address, so that a release finds its block by binary search.
PoolBlock pool[kMaxPoolBlocks];
int pool_count = 0;
int pool_current = -1;  // the block copies are cut from, or -1
std::size_t pool_used = 0;  // bytes cut from the current block

// The block holding `address`, or -1.
int FindPoolBlock(std::uintptr_t address) {
  int low = 0;
  int high = pool_count - 1;
  while (low <= high) {
    int mid = (low + high) / 2;
    if (address < pool[mid].start) {
      high = mid - 1;
    } else if (address >= pool[mid].end) {
      low = mid + 1;
    } else {
      return mid;
    }
  }
  return -1;
}

// A copy of `bytes` bytes cut from the pool; null when the pool is full.
void* PoolAllocate(std::size_t bytes, HeapSite site) {
  if (pool_current < 0 || kPoolBlockSize - pool_used < bytes) {
    if (pool_count == kMaxPoolBlocks) return nullptr;
    void* block = std::malloc(kPoolBlockSize);
    if (block == nullptr) throw HeapOverflow(site, bytes);
    std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block);
    int at = pool_count;
    while (at > 0 && pool[at - 1].start > start) --at;
    std::memmove(&pool[at + 1], &pool[at],
                 sizeof(PoolBlock) * static_cast<std::size_t>(pool_count - at));
    pool[at] = {start, start + kPoolBlockSize, 0};
    ++pool_count;
    pool_current = at;
    pool_used = 0;
  }
  PoolBlock& block = pool[pool_current];
  ++block.copies;
  void* copy = reinterpret_cast<void*>(block.start + pool_used);
  pool_used += bytes;
  return copy;
}

// Releases `copy` when the pool holds it; false when it does not.
bool PoolRelease(void* copy) {
  int at = FindPoolBlock(reinterpret_cast<std::uintptr_t>(copy));
  if (at < 0) return false;
  if (--pool[at].copies == 0) {
    std::free(reinterpret_cast<void*>(pool[at].start));
    std::memmove(&pool[at], &pool[at + 1],
                 sizeof(PoolBlock) * static_cast<std::size_t>(pool_count - at - 1));
    --pool_count;
    if (pool_current == at) {
      pool_current = -1;
    } else if (pool_current > at) {
      --pool_current;
    }
  }
  return true;
}

}  // namespace

void* HeapAllocate(std::size_t bytes, HeapSite site) {
  if (heap_failure_countdown == 0) throw HeapOverflow(site, bytes);
  if (heap_failure_countdown > 0) --heap_failure_countdown;
  if (FBRENEW_POOL_LINES && site == HeapSite::kLineCopy &&
      bytes <= kLongestPooledCopy) {
    void* copy = PoolAllocate(bytes, site);
    if (copy != nullptr) return copy;
  }
  void* block = std::malloc(bytes);
  if (block == nullptr) throw HeapOverflow(site, bytes);
  return block;
}

void HeapRelease(void* block) {
  if (block == nullptr) return;
  if (FBRENEW_POOL_LINES && PoolRelease(block)) return;
  std::free(block);
}

int HeapPoolBlockCount() { return pool_count; }

void FormatRuntimeError(int error, HeapSite site, char (&text)[40]) {
  std::snprintf(text, sizeof text, "Runtime error %5d at %04X:0000.", error,
                static_cast<unsigned>(site) & 0xFFFFu);
}

void SetHeapFailureCountdown(long count) { heap_failure_countdown = count; }

}  // namespace fbrenew
