// What the heap and the line splitter ask of a POSIX system.
#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__SSE2__) && defined(__GLIBC__) && __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define FBRENEW_HAVE_GLIBC_CPU_FEATURES 1
#endif

#include <cstdint>

#include "strutil/heap.h"
#include "strutil/processor.h"

namespace fbrenew {

void HeapPrefault(void* block, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  // One call maps every page, rather than a fault on each first touch. A
  // kernel without it says so, and the pages come as they are touched.
  std::uintptr_t page = 4096;
  std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(block) + page - 1) &
                         ~(page - 1);
  std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(block) + bytes) &
                       ~(page - 1);
  if (end > start) {
    madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
  }
#else
  (void)block;
  (void)bytes;
#endif
}

bool ProcessorHasAvx2() {
#if defined(FBRENEW_HAVE_GLIBC_CPU_FEATURES)
  // What the C library learnt of the processor as the program started.
  // Asking the processor again costs more than the whole split under a
  // hypervisor, where every CPUID traps.
  return CPU_FEATURE_ACTIVE(AVX2);
#elif defined(__SSE2__)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

}  // namespace fbrenew
