#include "collection/list_format.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace fbrenew {
namespace list_format_internal {

namespace {

bool IsStop(char c) { return c == kCr || c == kLf || c == 0 || c == kCtrlZ; }

#if defined(__SSE2__)
// Sixteen bytes at a time while a whole sixteen lie before the limit: text
// is most of a list, and its bytes are tested together.
char* FindStopSse2(char* p, const char* limit) {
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
  while (!IsStop(*p)) ++p;
  return p;
}

// The same thirty-two bytes at a time, where the processor has AVX2.
__attribute__((target("avx2"))) char* FindStopAvx2(char* p,
                                                   const char* limit) {
  const __m256i cr = _mm256_set1_epi8(kCr);
  const __m256i lf = _mm256_set1_epi8(kLf);
  const __m256i ctrl_z = _mm256_set1_epi8(kCtrlZ);
  const __m256i nul = _mm256_setzero_si256();
  while (limit - p >= 32) {
    __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i stops = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi8(bytes, cr),
                        _mm256_cmpeq_epi8(bytes, lf)),
        _mm256_or_si256(_mm256_cmpeq_epi8(bytes, ctrl_z),
                        _mm256_cmpeq_epi8(bytes, nul)));
    unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(stops));
    if (mask != 0) return p + __builtin_ctz(mask);
    p += 32;
  }
  return FindStopSse2(p, limit);
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#endif

}  // namespace

char* FindStop(char* p, const char* limit) {
#if defined(__SSE2__)
  return kHasAvx2 ? FindStopAvx2(p, limit) : FindStopSse2(p, limit);
#else
  (void)limit;
  while (!IsStop(*p)) ++p;
  return p;
#endif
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
