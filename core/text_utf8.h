// The text module's wide text: conversion between wide strings (wchar_t,
// four bytes, UTF-32 code points) and UTF-8, and number-plate
// transliteration. The conversions open a converter of their own on every
// call and close it before returning; all three functions may run on any
// number of threads at once.
#ifndef ORVIM_CORE_TEXT_UTF8_H_
#define ORVIM_CORE_TEXT_UTF8_H_

#include <iconv.h>

#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>

namespace Ostrel::Support {

// The owner of one open converter: closes it with iconv_close. Holds only a
// descriptor that iconv_open returned successfully (never (iconv_t)-1).
using iconv_up_t =
    std::unique_ptr<std::remove_pointer_t<iconv_t>, decltype(&iconv_close)>;

// Returns the UTF-8 text of the NUL-terminated aTextAsUtf32 (never null).
// Stops silently before the first character the converter rejects (such as a
// surrogate code point) or that lies beyond Unicode (above U+10FFFF), and
// gives the empty string when no converter can be opened. Logs and throws
// nothing.
std::string TextEncodeUtf8(const wchar_t* aTextAsUtf32);

// Converts aSourceSize bytes of UTF-8 at aSourceData (a NUL-terminated text
// when aSourceSize is 0) into aTargetData, a buffer of aTargetSize bytes,
// and ends the characters with a wide NUL; returns true. aTargetSize must be
// a positive multiple of 4, so the buffer takes at most aTargetSize / 4 - 1
// characters. Every failure is logged and throws internal_error: a size that
// is not a positive multiple of 4 (nothing written), a converter that cannot
// be opened, or source bytes left unconverted (invalid UTF-8, a sequence
// that decodes above U+10FFFF, a sequence cut off, no room); after the last
// the buffer holds the characters converted so far, without a terminator.
bool TextDecodeUtf8(wchar_t* aTargetData, size_t aTargetSize,
                    const char* aSourceData, size_t aSourceSize);

// Returns aSource with every Cyrillic capital letter that has a Latin
// look-alike (A, B, C, E, H, I, K, M, O, P, T, X) replaced by that ASCII
// letter; every other character is kept.
std::wstring TextTransPlate(const std::wstring& aSource);

}  // namespace Ostrel::Support

#endif  // ORVIM_CORE_TEXT_UTF8_H_
