#include "charset/charset.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "charset/charset_internal.h"

namespace fbrenew {
namespace {

// Every conversion goes through UTF-32: a character the target lacks is then
// four bytes to skip, whatever the source's encoding of it. Little-endian
// names the byte order, so iconv writes no byte-order mark.
constexpr char kPivot[] = "UTF-32LE";
constexpr char kPivotQuestionMark[4] = {'?', 0, 0, 0};
constexpr std::size_t kPivotUnit = 4;

// Converts `*input` with `cd`, appending the result to `*output`, until the
// input is used up (returns 0) or iconv stops at a sequence it cannot
// convert (returns EILSEQ, or EINVAL for an incomplete one at the end).
// `*input` is left at that sequence.
int ConvertSome(iconv_t cd, std::string_view* input, std::string* output) {
  // iconv's prototype lacks the const; it does not write the input.
  char* in = const_cast<char*>(input->data());
  std::size_t in_left = input->size();
  int error = 0;
  for (;;) {
    char buffer[512];
    char* out = buffer;
    std::size_t out_left = sizeof buffer;
    const bool stopped = iconv(cd, &in, &in_left, &out, &out_left) ==
                         static_cast<std::size_t>(-1);
    error = stopped ? errno : 0;
    output->append(buffer, out - buffer);
    if (error != E2BIG) break;
  }
  input->remove_prefix(input->size() - in_left);
  return error;
}

class IconvConverter : public CharsetConverter {
 public:
  IconvConverter(iconv_t decoder, iconv_t encoder, bool utf8_source)
      : decoder_(decoder), encoder_(encoder), utf8_source_(utf8_source) {}

  ~IconvConverter() override {
    iconv_close(decoder_);
    iconv_close(encoder_);
  }

  std::string Convert(std::string_view text, int* replaced) override {
    // Each text from the initial state, whatever the last one left behind.
    iconv(decoder_, nullptr, nullptr, nullptr, nullptr);
    iconv(encoder_, nullptr, nullptr, nullptr, nullptr);
    int count = 0;
    const std::string pivot = Decode(text, &count);
    std::string result = Encode(pivot, &count);
    if (replaced != nullptr) *replaced = count;
    return result;
  }

 private:
  std::string Decode(std::string_view rest, int* count) {
    std::string pivot;
    while (ConvertSome(decoder_, &rest, &pivot) != 0) {
      pivot.append(kPivotQuestionMark, kPivotUnit);
      ++*count;
      rest.remove_prefix(InvalidSequenceLength(rest, utf8_source_));
    }
    return pivot;
  }

  std::string Encode(std::string_view rest, int* count) {
    std::string result;
    while (ConvertSome(encoder_, &rest, &result) != 0) {
      // '?' is ASCII, which Open made sure the target keeps as it is.
      result += '?';
      ++*count;
      rest.remove_prefix(kPivotUnit);
    }
    return result;
  }

  iconv_t decoder_;
  iconv_t encoder_;
  bool utf8_source_;
};

}  // namespace

std::unique_ptr<CharsetConverter> OpenSystemConverter(const std::string& from,
                                                      const std::string& to,
                                                      std::string* error) {
  // The canonical names are names glibc knows (it ignores case).
  const iconv_t invalid = reinterpret_cast<iconv_t>(-1);
  const iconv_t decoder = iconv_open(kPivot, from.c_str());
  const int decoder_errno = errno;
  const iconv_t encoder = iconv_open(to.c_str(), kPivot);
  const int encoder_errno = errno;
  if (decoder != invalid && encoder != invalid) {
    return std::make_unique<IconvConverter>(decoder, encoder, from == "utf-8");
  }
  if (decoder != invalid) iconv_close(decoder);
  if (encoder != invalid) iconv_close(encoder);
  // EINVAL: the conversion is unknown, which for these names means a name is.
  const int failure = decoder == invalid ? decoder_errno : encoder_errno;
  error->assign(failure == EINVAL ? "" : std::strerror(failure));
  return nullptr;
}

std::string DefaultListCharset() { return ""; }

}  // namespace fbrenew
