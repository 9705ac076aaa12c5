/*
 * Splits, joins, trims and maps strings, returning new strings or appending to the caller's
 * vector. Both splits share one scanning loop, and both case functions share one byte mapper. The
 * trims turn a search that finds nothing into an empty result.
 */
#include "core/text.h"

#include <cctype>

namespace Ostrel::Support {

namespace {

// The split of both TextSplit overloads: a segment starts at the first
// character that find_first_not_of(aDelim) finds and ends where find(aDelim)
// finds the next delimiter. For a string delimiter the first is a set of
// characters and the second a whole sequence.
template <typename Delim>
void _T_split(const std::string& aString, const Delim& aDelim,
              std::vector<std::string>& aSegments) {
  std::string::size_type segStop = 0;
  while (true) {
    const std::string::size_type segStart =
        aString.find_first_not_of(aDelim, segStop);
    if (segStart == std::string::npos) return;
    // With delimiter "ab", the text "abxaab" gives segStart 2 and segStop 4, so "xa" is appended;
    // the next pass finds only delimiter characters and returns.
    segStop = aString.find(aDelim, segStart);
    if (segStop == std::string::npos) segStop = aString.size();
    aSegments.push_back(aString.substr(segStart, segStop - segStart));
  }
}

}  // namespace

void TextSplit(const std::string& aString, char aDelim,
               std::vector<std::string>& aSegments) {
  _T_split(aString, aDelim, aSegments);
}

void TextSplit(const std::string& aString, const std::string& aDelim,
               std::vector<std::string>& aSegments) {
  // An empty delimiter must not reach the loop: both searches would return the same position, and
  // it would append empty segments forever.
  if (aDelim.empty()) {
    if (!aString.empty()) aSegments.push_back(aString);
    return;
  }
  _T_split(aString, aDelim, aSegments);
}

std::string TextJoin(char aDelim, const std::vector<std::string>& aSegments) {
  std::string result;
  for (std::vector<std::string>::size_type i = 0; i < aSegments.size(); ++i) {
    // Empty segments keep their place: {"a", "", "b"} joined with ',' gives "a,,b".
    if (i != 0) result += aDelim;
    result += aSegments[i];
  }
  return result;
}

std::string TextTrim(const std::string& aString, const std::string& aChars,
                     std::string::size_type aPos) {
  const std::string::size_type strBegin =
      aString.find_first_not_of(aChars, aPos);
  if (strBegin == std::string::npos) return std::string();
  // Cannot be npos or lie before strBegin, which is itself a character outside aChars.
  const std::string::size_type strEnd = aString.find_last_not_of(aChars);
  return aString.substr(strBegin, strEnd - strBegin + 1);
}

std::string TextTrimL(const std::string& aString, std::string aChars,
                      std::string::size_type aPos) {
  const std::string::size_type strBegin =
      aString.find_first_not_of(aChars, aPos);
  if (strBegin == std::string::npos) return std::string();
  return aString.substr(strBegin);
}

std::string TextTrimR(const std::string& aString, const std::string& aChars,
                      std::string::size_type aPos) {
  const std::string::size_type strEnd = aString.find_last_not_of(aChars, aPos);
  if (strEnd == std::string::npos) return std::string();
  return aString.substr(0, strEnd + 1);
}

namespace {

std::string _T_map_bytes(const std::string& aSource, int (*aMap)(int)) {
  std::string result(aSource);
  for (char& c : result) {
    // toupper and tolower are undefined for negative values other than EOF, which bytes from 0x80
    // on would be as signed char.
    c = static_cast<char>(aMap(static_cast<unsigned char>(c)));
  }
  return result;
}

}  // namespace

std::string TextToUpper(const std::string& aSource) {
  return _T_map_bytes(aSource, ::toupper);
}

std::string TextToLower(const std::string& aSource) {
  return _T_map_bytes(aSource, ::tolower);
}

std::string TextMaskControls(std::string aSource) {
  for (char& c : aSource) {
    const auto byte = static_cast<unsigned char>(c);
    // Compared as unsigned: as signed char, bytes from 0x80 on would count as below 0x20 and be
    // masked.
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return aSource;
}

}  // namespace Ostrel::Support
