// TextSplit, both overloads. Input: the first byte picks the delimiter (the
// character overload: that byte; the string overload: the next one to
// three bytes), the rest is the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/text.h"
#include "fuzz/fuzz_check.h"

using Ostrel::Support::TextSplit;

namespace {

const std::string kKept = "kept";  // held before the call, must stay first

// The segments after kKept must be exactly what one walk over aText finds:
// a segment starts after a run of characters of aSkip and ends at aText's
// end or where aEndsAt says a delimiter starts.
template <typename EndsAt>
void CheckWalk(const std::string& aText, const std::string& aSkip,
               const std::vector<std::string>& aSegments, EndsAt aEndsAt) {
  FUZZ_CHECK(!aSegments.empty() && aSegments[0] == kKept);
  std::string::size_type pos = 0;
  for (size_t i = 1; i < aSegments.size(); ++i) {
    const std::string& segment = aSegments[i];
    FUZZ_CHECK(!segment.empty());
    FUZZ_CHECK(aSkip.find(segment[0]) == std::string::npos);
    pos = aText.find_first_not_of(aSkip, pos);
    FUZZ_CHECK(pos != std::string::npos);
    FUZZ_CHECK(aText.compare(pos, segment.size(), segment) == 0);
    pos += segment.size();
    FUZZ_CHECK(pos == aText.size() || aEndsAt(pos));
  }
  FUZZ_CHECK(aText.find_first_not_of(aSkip, pos) == std::string::npos);
}

void SplitOnChar(char aDelim, const std::string& aText) {
  std::vector<std::string> segments = {kKept};
  TextSplit(aText, aDelim, segments);
  for (size_t i = 1; i < segments.size(); ++i) {
    FUZZ_CHECK(segments[i].find(aDelim) == std::string::npos);
  }
  CheckWalk(aText, std::string(1, aDelim), segments,
            [&](std::string::size_type aPos) { return aText[aPos] == aDelim; });
}

void SplitOnString(const std::string& aDelim, const std::string& aText) {
  std::vector<std::string> segments = {kKept};
  TextSplit(aText, aDelim, segments);
  for (size_t i = 1; i < segments.size(); ++i) {
    FUZZ_CHECK(segments[i].find(aDelim) == std::string::npos);
  }
  CheckWalk(aText, aDelim, segments, [&](std::string::size_type aPos) {
    return aText.compare(aPos, aDelim.size(), aDelim) == 0;
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  if (aSize < 1) return 0;
  const std::string input(reinterpret_cast<const char*>(aData), aSize);
  SplitOnChar(input[0], input.substr(1));
  const size_t delimSize = 1 + static_cast<uint8_t>(input[0]) % 3;
  if (input.size() > delimSize) {
    SplitOnString(input.substr(1, delimSize), input.substr(1 + delimSize));
  }
  return 0;
}
