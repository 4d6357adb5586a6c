/*
 * Builds on the list format's byte-level pieces: finding stop bytes in 64-byte blocks, choosing
 * the written line ends, and gathering output into blocks. BlockStops uses AVX2 or SSE2 compares
 * when a whole block lies before the limit, and a byte loop otherwise. LineEndsOf turns a split's
 * record of line ends into how the list is written back. ByteBlocks copies bytes into one block
 * and hands it to the sink once it holds kFlushAt bytes.
 */
#include "collection/list_format.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "strutil/processor.h"

namespace fbrenew {
namespace list_format_internal {

namespace {

// The byte-by-byte form of the vector compares, for a block cut short by the limit.
bool IsStop(char c) { return c == kCr || c == kLf || c == 0 || c == kCtrlZ; }

#if defined(__SSE2__)
// The stops among the 64 bytes at `p`, sixteen at a time.
std::uint64_t StopsSse2(const char* p) {
  const __m128i cr = _mm_set1_epi8(kCr);
  const __m128i lf = _mm_set1_epi8(kLf);
  const __m128i ctrl_z = _mm_set1_epi8(kCtrlZ);
  const __m128i nul = _mm_setzero_si128();
  std::uint64_t stops = 0;
  for (int k = 0; k < 4; ++k) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    __m128i hits = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)),
        _mm_or_si128(_mm_cmpeq_epi8(bytes, ctrl_z), _mm_cmpeq_epi8(bytes, nul)));
    // Each 16-byte mask lands at its own place: byte 20 is bit 4 of the second mask, shifted to
    // bit 20.
    stops |= static_cast<std::uint64_t>(
                 static_cast<unsigned>(_mm_movemask_epi8(hits)))
             << (16 * k);
  }
  return stops;
}

// The same thirty-two at a time, where the processor has AVX2.
__attribute__((target("avx2"))) std::uint64_t StopsAvx2(const char* p) {
  const __m256i cr = _mm256_set1_epi8(kCr);
  const __m256i lf = _mm256_set1_epi8(kLf);
  const __m256i ctrl_z = _mm256_set1_epi8(kCtrlZ);
  const __m256i nul = _mm256_setzero_si256();
  std::uint64_t stops = 0;
  for (int k = 0; k < 2; ++k) {
    __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
    __m256i hits = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi8(bytes, cr), _mm256_cmpeq_epi8(bytes, lf)),
        _mm256_or_si256(_mm256_cmpeq_epi8(bytes, ctrl_z),
                        _mm256_cmpeq_epi8(bytes, nul)));
    // The unsigned cast keeps a set bit 31 from sign-extending over the upper half of the mask.
    stops |= static_cast<std::uint64_t>(
                 static_cast<unsigned>(_mm256_movemask_epi8(hits)))
             << (32 * k);
  }
  return stops;
}

// Checked once, at static initialisation, not on every block.
const bool kHasAvx2 = ProcessorHasAvx2();
#endif

}  // namespace

std::uint64_t StopFinder::BlockStops(const char* block) const {
#if defined(__SSE2__)
  // Vector loads only when all 64 bytes lie before the limit, so none reads past it.
  if (limit_ - block >= 64) return kHasAvx2 ? StopsAvx2(block) : StopsSse2(block);
#endif
  std::uint64_t stops = 0;
  for (int k = 0; k < 64 && block + k < limit_; ++k) {
    if (IsStop(block[k])) stops |= std::uint64_t{1} << k;
  }
  return stops;
}

}  // namespace list_format_internal

LineEnds LineEndsOf(const SplitResult& split, const char* first_line,
                    const char* last_line) {
  using list_format_internal::kCr;
  using list_format_internal::kLf;
  LineEnds ends;
  if (split.saw_lf && !split.saw_cr) {
    ends.text = "\n";
    ends.size = 1;
  } else if (split.saw_cr && !split.saw_lf && first_line != nullptr) {
    // (A CR before the first line is taken for the partner of a line end:
    // a CR list that starts with an empty line would not read back.)
    ends.text = "\r";
    ends.size = 1;
  }
  bool ended = split.last_end == kCr || split.last_end == kLf;
  // An empty last line already stands for a CR LF end, so a CR LF list with one needs no final
  // end.
  ends.final = ended && (ends.size == 1 || last_line != nullptr);
  return ends;
}

ByteBlocks::ByteBlocks(const ByteSink& sink, const LineEnds& ends)
    : sink_(sink), ends_(ends), block_(new char[kBlockSize]) {}

bool ByteBlocks::Append(const char* data, std::size_t size) {
  while (size > 0) {
    // The flush comes first, so the room left after kFlushAt holds a whole line.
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
  // used_ is cleared before the sink runs, so a refused block is dropped, not kept for a retry.
  used_ = 0;
  return sink_(block_.get(), size);
}

}  // namespace fbrenew
