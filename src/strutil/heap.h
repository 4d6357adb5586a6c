// The heap as the program sees it: blocks for line copies and item tables,
// and the one fatal error, heap overflow (runtime error 203).
//
// When the heap cannot supply a block the program must stop in order without
// touching the list file. Allocation points throw HeapOverflow, which unwinds
// through the collection (releasing what it owns) and is caught once, at the
// top of the driver, which prints the runtime-error line and ends with 203.
#ifndef FBRENEW_STRUTIL_HEAP_H_
#define FBRENEW_STRUTIL_HEAP_H_

#include <cstddef>
#include <exception>

namespace fbrenew {

// The runtime error number of heap overflow, also the exit status.
constexpr int kHeapOverflowError = 203;

// Where a block was asked for; shown as the first group of the runtime-error
// message so that a report names the place of the failure.
enum class HeapSite : unsigned {
  kOther = 0x0000,  // any other allocation (the C++ library's own)
  kLineCopy = 0x0001,
  kItemTable = 0x0002,
  kObject = 0x0003,
  kFileBuffer = 0x0004,  // the list file's bytes as loaded
};

class HeapOverflow : public std::exception {
 public:
  HeapOverflow(HeapSite site, std::size_t bytes) : site_(site), bytes_(bytes) {}
  const char* what() const noexcept override { return "heap overflow"; }
  HeapSite site() const { return site_; }
  std::size_t bytes() const { return bytes_; }

 private:
  HeapSite site_;
  std::size_t bytes_;
};

// A block of `bytes` bytes (bytes > 0) from the heap, or HeapOverflow.
// Release it with HeapRelease. Short line copies (kLineCopy) are cut from
// larger pool blocks and have no alignment beyond a byte's.
void* HeapAllocate(std::size_t bytes, HeapSite site);
// Releases a block of HeapAllocate; null is ignored.
void HeapRelease(void* block);
// A hint that all of a large block is about to be written: its pages are
// made ready in one go where the system can do that.
void HeapPrefault(void* block, std::size_t bytes);

// The pool blocks that hold line copies not yet released.
int HeapPoolBlockCount();

// The fatal-error line for `error` at `site`, e.g.
// "Runtime error   203 at 0001:0000." (no line end).
void FormatRuntimeError(int error, HeapSite site, char (&text)[40]);

// Test seam: after `count` more successful HeapAllocate calls the next one
// fails as if the heap were exhausted. A negative count switches it off.
void SetHeapFailureCountdown(long count);

}  // namespace fbrenew

#endif  // FBRENEW_STRUTIL_HEAP_H_
