// Conversion between wide text and UTF-8 with the C library's converter.
#include "core/text_utf8.h"

#include <errno.h>
#include <string.h>
#include <wchar.h>

#include <cstdint>

#include "core/errors.h"
#include "log/log.h"

namespace Ostrel::Support {

static_assert(sizeof(wchar_t) == 4, "wide text is UTF-32");

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// The last code point of Unicode. The C library's converter goes beyond it,
// up to 0x7FFFFFFF in six bytes; the text module does not.
const uint32_t kLastCodePoint = 0x10FFFF;

// The number of characters of aText before its NUL or its first character
// beyond Unicode.
size_t _T_unicode_length(const wchar_t* aText) {
  size_t n = 0;
  while (aText[n] != 0 && static_cast<uint32_t>(aText[n]) <= kLastCodePoint) {
    ++n;
  }
  return n;
}

// The number of bytes of aSource before the first sequence that would
// decode beyond Unicode: a lead byte from F5 on, or F4 followed by 90 or
// more.
size_t _T_unicode_prefix(const char* aSource, size_t aSize) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(aSource);
  for (size_t i = 0; i < aSize; ++i) {
    if (bytes[i] >= 0xF5) return i;
    if (bytes[i] == 0xF4 && i + 1 < aSize && bytes[i + 1] >= 0x90) return i;
  }
  return aSize;
}

}  // namespace

std::string TextEncodeUtf8(const wchar_t* aTextAsUtf32) {
  const size_t n = wcslen(aTextAsUtf32);
  // At most four bytes per code point, and one for the terminating NUL.
  std::string result(4 * n + 1, '\0');
  const iconv_t cd = iconv_open("UTF-8", "WCHAR_T");
  if (cd != kNoConverter) {
    const iconv_up_t converter(cd, &iconv_close);
    char* in = const_cast<char*>(reinterpret_cast<const char*>(aTextAsUtf32));
    size_t inLeft = sizeof(wchar_t) * _T_unicode_length(aTextAsUtf32);
    char* out = result.data();
    size_t outLeft = result.size();
    // A stop at a rejected character leaves the text before it, followed
    // by the zero bytes the result started with.
    iconv(converter.get(), &in, &inLeft, &out, &outLeft);
  }
  result.resize(strlen(result.c_str()));
  return result;
}

bool TextDecodeUtf8(wchar_t* aTargetData, size_t aTargetSize,
                    const char* aSourceData, size_t aSourceSize) {
  // The wide NUL after the last character fits only into whole characters.
  if (aTargetSize == 0 || aTargetSize % sizeof(wchar_t) != 0) {
    LOG_WRITE(LOG_ERROR,
              "fail: target size is not a positive multiple of 4 (size:%zu)",
              aTargetSize);
    throw internal_error();
  }
  const iconv_t cd = iconv_open("WCHAR_T", "UTF-8");
  if (cd == kNoConverter) {
    LOG_WRITE(LOG_WARNING,
              "fail: iconv_open (source:<UTF-8>, target:<WCHAR_T>, "
              "errno:<%s>)",
              strerror(errno));
    throw internal_error();
  }
  const iconv_up_t converter(cd, &iconv_close);

  const size_t sourceSize =
      aSourceSize != 0 ? aSourceSize : strlen(aSourceData);
  // The converter is handed only the bytes before a sequence beyond
  // Unicode; the rest counts as left unconverted.
  const size_t unicodeSize = _T_unicode_prefix(aSourceData, sourceSize);
  char* in = const_cast<char*>(aSourceData);
  size_t inLeft = unicodeSize;
  char* out = reinterpret_cast<char*>(aTargetData);
  size_t outLeft = aTargetSize - 1;
  iconv(converter.get(), &in, &inLeft, &out, &outLeft);
  inLeft += sourceSize - unicodeSize;
  if (inLeft != 0) {
    LOG_WRITE(LOG_ERROR, "fail: iconv (source-left:%zu)", inLeft);
    throw internal_error();
  }
  if (outLeft == 0) {
    LOG_WRITE(LOG_ERROR, "fail: iconv (target-left:%zu)", outLeft);
    throw internal_error();
  }
  // The converter writes whole characters, so out is where the next one
  // would start.
  memset(out, 0, sizeof(wchar_t));
  return true;
}

}  // namespace Ostrel::Support
