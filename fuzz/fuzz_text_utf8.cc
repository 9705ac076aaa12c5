// TextDecodeUtf8. Input: the first byte picks the buffer (1 to 8 wide
// characters; bits 4 and 5 make its byte size short of a multiple of four),
// the rest is the UTF-8 source. The buffer is a heap block of exactly that
// size, so that AddressSanitizer catches any write past it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/errors.h"
#include "core/text_utf8.h"
#include "fuzz/fuzz_check.h"

using Ostrel::internal_error;
using Ostrel::Support::TextDecodeUtf8;
using Ostrel::Support::TextEncodeUtf8;

namespace {

constexpr wchar_t kUnwritten = 0x5A5A5A5A;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  if (aSize < 1) return 0;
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
    return 0;
  }
  if (!done) {
    // The last character's room is never used for a character.
    FUZZ_CHECK(target[chars - 1] == kUnwritten);
    return 0;
  }
  size_t length = 0;
  while (length < chars && target[length] != 0) ++length;
  FUZZ_CHECK(length < chars);
  // Text without NUL bytes and inside Unicode converts back to itself.
  bool unicode = source.find('\0') == std::string::npos;
  for (size_t i = 0; i < length; ++i) {
    unicode = unicode && static_cast<uint32_t>(target[i]) <= 0x10FFFF;
  }
  if (unicode) FUZZ_CHECK(TextEncodeUtf8(target) == source);
  return 0;
}
