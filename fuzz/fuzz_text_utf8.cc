// TextDecodeUtf8 and TextEncodeUtf8.
//
// Decoding: the first byte picks the buffer (1 to 8 wide characters; bits 4
// and 5 make its byte size short of a multiple of four), the rest is the
// UTF-8 source. The buffer is a heap block of exactly that size, so that
// AddressSanitizer catches any write past it.
//
// Encoding: the whole input, read as wide characters up to the first NUL.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/text_utf8.h"
#include "fuzz/fuzz_check.h"

using Ostrel::internal_error;
using Ostrel::Support::TextDecodeUtf8;
using Ostrel::Support::TextEncodeUtf8;

namespace {

constexpr wchar_t kUnwritten = 0x5A5A5A5A;
constexpr uint32_t kLastCodePoint = 0x10FFFF;

void _T_check_decode(const uint8_t* aData, size_t aSize) {
  const size_t chars = 1 + aData[0] % 8;
  const size_t shortBy = (aData[0] >> 4) & 3;
  const size_t targetSize = chars * sizeof(wchar_t) - shortBy;
  const std::string source(reinterpret_cast<const char*>(aData) + 1, aSize - 1);

  std::unique_ptr<unsigned char[]> block(new unsigned char[targetSize]);
  memset(block.get(), 0x5A, targetSize);
  wchar_t* target = reinterpret_cast<wchar_t*>(block.get());
  bool done = false;
  try {
    // An empty source goes as a NUL-terminated text of size 0.
    done = TextDecodeUtf8(target, targetSize, source.c_str(), source.size());
  } catch (const internal_error&) {
  }
  if (shortBy != 0) {
    // Refused before anything is written.
    FUZZ_CHECK(!done);
    for (size_t i = 0; i < targetSize; ++i) FUZZ_CHECK(block[i] == 0x5A);
    return;
  }
  if (!done) {
    // The last character's room is never used for a character.
    FUZZ_CHECK(target[chars - 1] == kUnwritten);
    return;
  }
  size_t length = 0;
  while (length < chars && target[length] != 0) ++length;
  FUZZ_CHECK(length < chars);
  // Only characters of Unicode are ever decoded.
  for (size_t i = 0; i < length; ++i) {
    FUZZ_CHECK(static_cast<uint32_t>(target[i]) <= kLastCodePoint);
  }
  // Text without NUL bytes converts back to itself.
  if (source.find('\0') == std::string::npos) {
    FUZZ_CHECK(TextEncodeUtf8(target) == source);
  }
}

// The result is UTF-8 of Unicode characters only (it decodes without
// failure), and it is the text up to the first character that has no UTF-8
// form: a surrogate or one beyond U+10FFFF.
void _T_check_encode(const uint8_t* aData, size_t aSize) {
  std::vector<wchar_t> text(aSize / sizeof(wchar_t) + 1, 0);
  memcpy(text.data(), aData, aSize - aSize % sizeof(wchar_t));
  const size_t n = wcslen(text.data());
  const std::string utf8 = TextEncodeUtf8(text.data());

  std::vector<wchar_t> back(n + 1, kUnwritten);
  bool decoded = false;
  try {
    decoded = TextDecodeUtf8(back.data(), back.size() * sizeof(wchar_t),
                             utf8.c_str(), utf8.size());
  } catch (const internal_error&) {
  }
  FUZZ_CHECK(decoded);
  const size_t converted = wcslen(back.data());
  FUZZ_CHECK(converted <= n);
  FUZZ_CHECK(std::equal(back.data(), back.data() + converted, text.data()));
  if (converted < n) {
    const uint32_t stop = static_cast<uint32_t>(text[converted]);
    FUZZ_CHECK(stop > kLastCodePoint || (stop >= 0xD800 && stop <= 0xDFFF));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  if (aSize < 1) return 0;
  _T_check_decode(aData, aSize);
  _T_check_encode(aData, aSize);
  return 0;
}
