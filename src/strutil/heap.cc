#include "strutil/heap.h"

#include <cstdio>
#include <cstdlib>

namespace fbrenew {
namespace {

long heap_failure_countdown = -1;

}  // namespace

void* HeapAllocate(std::size_t bytes, HeapSite site) {
  if (heap_failure_countdown == 0) throw HeapOverflow(site, bytes);
  if (heap_failure_countdown > 0) --heap_failure_countdown;
  void* block = std::malloc(bytes);
  if (block == nullptr) throw HeapOverflow(site, bytes);
  return block;
}

void HeapRelease(void* block) { std::free(block); }

void FormatRuntimeError(int error, HeapSite site, char (&text)[40]) {
  std::snprintf(text, sizeof text, "Runtime error %5d at %04X:0000.", error,
                static_cast<unsigned>(site) & 0xFFFFu);
}

void SetHeapFailureCountdown(long count) { heap_failure_countdown = count; }

}  // namespace fbrenew
