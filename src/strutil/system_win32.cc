// What the heap and the line splitter ask of Windows.
#include "strutil/heap.h"
#include "strutil/processor.h"

namespace fbrenew {

// Pages come as they are first touched.
void HeapPrefault(void*, std::size_t) {}

bool ProcessorHasAvx2() {
#if defined(__SSE2__)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

}  // namespace fbrenew
