#include "collection/list_format.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fbrenew {
namespace list_format_internal {

namespace {

bool IsStop(char c) { return c == kCr || c == kLf || c == 0 || c == kCtrlZ; }

}  // namespace

char* FindStop(char* p, const char* limit) {
#if defined(__SSE2__)
  // Sixteen bytes at a time while a whole sixteen lie before the limit:
  // text is most of a list, and its bytes are tested together.
  const __m128i cr = _mm_set1_epi8(kCr);
  const __m128i lf = _mm_set1_epi8(kLf);
  const __m128i ctrl_z = _mm_set1_epi8(kCtrlZ);
  const __m128i nul = _mm_setzero_si128();
  while (limit - p >= 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i stops = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)),
        _mm_or_si128(_mm_cmpeq_epi8(bytes, ctrl_z), _mm_cmpeq_epi8(bytes, nul)));
    int mask = _mm_movemask_epi8(stops);
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#else
  (void)limit;
#endif
  while (!IsStop(*p)) ++p;
  return p;
}

}  // namespace list_format_internal

ByteBlocks::ByteBlocks(const ByteSink& sink)
    : sink_(sink), block_(new char[kBlockSize]) {}

bool ByteBlocks::Append(const char* data, std::size_t size) {
  while (size > 0) {
    if (used_ >= kFlushAt && !Flush()) return false;
    std::size_t room = kBlockSize - used_;
    std::size_t piece = size < room ? size : room;
    std::memcpy(block_.get() + used_, data, piece);
    used_ += piece;
    data += piece;
    size -= piece;
  }
  return true;
}

bool ByteBlocks::Flush() {
  if (used_ == 0) return true;
  std::size_t size = used_;
  used_ = 0;
  return sink_(block_.get(), size);
}

}  // namespace fbrenew
