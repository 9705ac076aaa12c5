// The text module: free functions on byte strings. They assume no encoding,
// treat every byte as one character, keep no state and may run on any number
// of threads at once. Only a failed allocation can leave them by exception.
#ifndef ORVIM_CORE_TEXT_H_
#define ORVIM_CORE_TEXT_H_

#include <string>
#include <vector>

namespace Ostrel::Support {

// Appends to aSegments every maximal run of characters other than aDelim, in
// order. Never appends an empty segment; aSegments is not cleared.
void TextSplit(const std::string& aString, char aDelim,
               std::vector<std::string>& aSegments);

// Appends to aSegments the segments of aString that end at each complete
// occurrence of aDelim; at the start of every segment, any run of characters
// that occur in aDelim is skipped. Never appends an empty segment. An empty
// aDelim appends aString as one segment (when it is not empty).
void TextSplit(const std::string& aString, const std::string& aDelim,
               std::vector<std::string>& aSegments);

// Returns the segments joined with aDelim between each two of them.
std::string TextJoin(char aDelim, const std::vector<std::string>& aSegments);

// Returns aString from the first character at or after aPos that is not in
// aChars up to the last character of the whole string that is not in aChars;
// empty when there is none.
std::string TextTrim(const std::string& aString, const std::string& aChars,
                     std::string::size_type aPos);

// Returns aString from the first character at or after aPos that is not in
// aChars up to its end; empty when there is none.
std::string TextTrimL(const std::string& aString, std::string aChars,
                      std::string::size_type aPos);

// Returns aString from its start up to the last character at or before aPos
// (or the last character, when aPos is past it) that is not in aChars; empty
// when there is none.
std::string TextTrimR(const std::string& aString, const std::string& aChars,
                      std::string::size_type aPos);

// Returns aSource with every byte mapped through toupper (C locale).
std::string TextToUpper(const std::string& aSource);

// Returns aSource with every byte mapped through tolower (C locale).
std::string TextToLower(const std::string& aSource);

// Returns aSource with every control byte (below 0x20, and 0x7F) as '?', so
// that a text from elsewhere shown on a terminal or in a line of output
// cannot break the line or steer the terminal. Other bytes, UTF-8's
// included, stay as they are.
std::string TextMaskControls(std::string aSource);

// Value decoding of texts of the form name, delimiter, value. Only the first
// aDelim splits; the blanks (tab and space, nothing else) next to it are
// dropped: those at the end of the name and at the start of the value.

// Sets aParam to the name and aValue to the value of aText; both are
// replaced, never appended to. A text without aDelim is a name, untrimmed,
// with the empty value. Never fails.
void TextDecodeParamValue(const std::string& aText, std::string& aParam,
                          std::string& aValue, char aDelim);

// Returns the value of aText; the name is not looked at. A text without
// aDelim or with an empty value is logged (level 1) and throws params_error.
std::string TextDecodeValue(const std::string& aText, char aDelim);

}  // namespace Ostrel::Support

#endif  // ORVIM_CORE_TEXT_H_
