// TextTrim, TextTrimL and TextTrimR. Input: the first byte is the position
// (0xFF: npos), the second the size of the character set (0 to 3), then the
// set, then the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/text.h"
#include "fuzz/fuzz_check.h"

using Ostrel::Support::TextTrim;
using Ostrel::Support::TextTrimL;
using Ostrel::Support::TextTrimR;

namespace {

// True when every character of aText from aBegin up to aEnd is in aChars.
bool OnlyFrom(const std::string& aText, std::string::size_type aBegin,
              std::string::size_type aEnd, const std::string& aChars) {
  for (std::string::size_type i = aBegin; i < aEnd; ++i) {
    if (aChars.find(aText[i]) == std::string::npos) return false;
  }
  return true;
}

bool In(char aChar, const std::string& aChars) {
  return aChars.find(aChar) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  if (aSize < 2) return 0;
  const std::string input(reinterpret_cast<const char*>(aData), aSize);
  const std::string::size_type pos =
      aData[0] == 0xFF ? std::string::npos : aData[0];
  const size_t charsSize = aData[1] % 4;
  if (aSize < 2 + charsSize) return 0;
  const std::string chars = input.substr(2, charsSize);
  const std::string text = input.substr(2 + charsSize);
  const std::string::size_type from = pos < text.size() ? pos : text.size();

  // TextTrimL: a suffix starting at or after aPos, at a character outside
  // the set, with only characters of the set skipped on the way.
  const std::string left = TextTrimL(text, chars, pos);
  FUZZ_CHECK(left.size() <= text.size() - from);
  const std::string::size_type leftBegin = text.size() - left.size();
  FUZZ_CHECK(text.compare(leftBegin, left.size(), left) == 0);
  FUZZ_CHECK(left.empty() || !In(left.front(), chars));
  FUZZ_CHECK(OnlyFrom(text, from, leftBegin, chars));

  // TextTrimR: a prefix ending at or before aPos (the last character for a
  // position past it), at a character outside the set, with only characters
  // of the set cut behind it up to that position.
  const std::string right = TextTrimR(text, chars, pos);
  const std::string::size_type last = pos < text.size() ? pos + 1 : text.size();
  FUZZ_CHECK(right.size() <= last);
  FUZZ_CHECK(text.compare(0, right.size(), right) == 0);
  FUZZ_CHECK(right.empty() || !In(right.back(), chars));
  FUZZ_CHECK(OnlyFrom(text, right.size(), last, chars));

  // TextTrim: both, with the right end taken over the whole text.
  const std::string both = TextTrim(text, chars, pos);
  FUZZ_CHECK(both == TextTrimR(left, chars, std::string::npos));
  FUZZ_CHECK(text.find(both) != std::string::npos);
  FUZZ_CHECK(both.empty() ||
             (!In(both.front(), chars) && !In(both.back(), chars)));
  return 0;
}
