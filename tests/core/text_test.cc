// Splitting, joining, trimming and case mapping of byte strings.
#include "core/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ostrel::Support {
namespace {

using strings = std::vector<std::string>;

struct split_case {
  std::string text;
  strings segments;
};

TEST(TextSplitChar, TableOnEquals) {
  const split_case cases[] = {
      {"A=B", {"A", "B"}},
      {"A=B=C", {"A", "B", "C"}},
      {"A==B", {"A", "B"}},
      {"A=", {"A"}},
      {"A", {"A"}},
      {"=B", {"B"}},
      {"=", {}},
      {"", {}},
      {"==A===B==", {"A", "B"}},
  };
  for (const split_case& c : cases) {
    // A fresh vector for each row, since TextSplit appends to what is already there.
    strings segments;
    TextSplit(c.text, '=', segments);
    EXPECT_EQ(segments, c.segments) << "text: " << c.text;
  }
}

TEST(TextSplitChar, AppendsAfterExistingSegmentsAndDropsEmptyOnes) {
  strings segments = {"x", "y"};
  TextSplit("a;;b", ';', segments);
  EXPECT_EQ(segments, (strings{"x", "y", "a", "b"}));
}

// A segment ends only at the whole ",;", so "x,y" stays in one piece and "y," keeps its comma.
// Before a segment, though, single delimiter characters are skipped in whatever order they come:
// ";,x,;y" still gives "x" and "y".
TEST(TextSplitString, TableOnCommaSemicolon) {
  const split_case cases[] = {
      {"x,;y", {"x", "y"}},
      {"x,y", {"x,y"}},
      {";,x,;y", {"x", "y"}},
      {"x,;;,y", {"x", "y"}},
      {"x,;y,", {"x", "y,"}},
      {",;", {}},
      {"", {}},
  };
  for (const split_case& c : cases) {
    strings segments;
    TextSplit(c.text, std::string(",;"), segments);
    EXPECT_EQ(segments, c.segments) << "text: " << c.text;
  }
}

TEST(TextSplitString, EmptyDelimiterKeepsTheWholeText) {
  strings segments;
  TextSplit("a,b", std::string(), segments);
  TextSplit("", std::string(), segments);
  // Both calls share the vector, so one element proves that the empty text added nothing.
  EXPECT_EQ(segments, (strings{"a,b"}));
}

TEST(TextJoin, Cases) {
  EXPECT_EQ(TextJoin(',', {}), "");
  EXPECT_EQ(TextJoin(',', {"abc"}), "abc");
  // Joining keeps empty elements while splitting drops them, so "a,,b" would split back into two
  // segments, not three.
  EXPECT_EQ(TextJoin(',', {"a", "", "b"}), "a,,b");
  EXPECT_EQ(TextJoin('-', {"a", "b", "c"}), "a-b-c");
}

const std::string kBlanks = " \t";
const std::string::size_type kEnd = std::string::npos;

// The left and both trims work on the text from pos to its end, the right trim on the text from
// its start through pos, with the character at pos included. For "\tx\t" and pos 1 the left trim
// gives "x\t" and the right trim "\tx". A pos past the end leaves nothing for the first two and
// the whole text for the right trim.
struct trim_case {
  std::string text;
  std::string::size_type pos;
  std::string both, left, right;
};

TEST(TextTrim, TableOfAllThreeTrims) {
  const trim_case cases[] = {
      {"  key = value  ", 0, "key = value", "key = value  ", ""},
      {"  key = value  ", 14, "", "", "  key = value"},
      {" \t \t", 0, "", "", ""},
      {"", 0, "", "", ""},
      {"abc", 3, "", "", "abc"},
      {"abc", kEnd, "", "", "abc"},
      {"abc ", 10, "", "", "abc"},
      // key = value: '=' at 4; cut before and after it.
      {"key = value", 5, "value", "value", "key ="},
      {"key = value", 3, "= value", "= value", "key"},
      {"\tx\t", 1, "x", "x\t", "\tx"},
  };
  for (const trim_case& c : cases) {
    EXPECT_EQ(TextTrim(c.text, kBlanks, c.pos), c.both) << c.text << c.pos;
    EXPECT_EQ(TextTrimL(c.text, kBlanks, c.pos), c.left) << c.text << c.pos;
    EXPECT_EQ(TextTrimR(c.text, kBlanks, c.pos), c.right) << c.text << c.pos;
  }
}

TEST(TextTrim, EmptyCharacterSetOnlyCuts) {
  EXPECT_EQ(TextTrimL(" a b ", "", 2), " b ");
  // The character at index 1 is kept, so the result is two characters long.
  EXPECT_EQ(TextTrimR(" a b ", "", 1), " a");
  EXPECT_EQ(TextTrim(" a b ", "", 1), "a b ");
}

TEST(TextCase, MapsAsciiOnly) {
  // "straße ä" with the UTF-8 bytes of ß and ä left as they are.
  const std::string text =
      "stra\xC3\x9F"
      "e \xC3\xA4 Q1";
  EXPECT_EQ(TextToUpper(text),
            "STRA\xC3\x9F"
            "E \xC3\xA4 Q1");
  EXPECT_EQ(TextToLower("AbC \xC3\x84 Z9"), "abc \xC3\x84 z9");
  EXPECT_EQ(TextToUpper(""), "");
  // The explicit length keeps the bytes after the NUL, where a plain literal would end at "a".
  const std::string withNul("a\0b", 3);
  EXPECT_EQ(TextToUpper(withNul), std::string("A\0B", 3));
}

TEST(TextTest, MaskControlsKeepsPrintableTextAndUtf8) {
  EXPECT_EQ(TextMaskControls("Pilsko WIM \xC3\x84"), "Pilsko WIM \xC3\x84");
  // Each control byte becomes one "?", so the length stays the same. Of the escape sequence only
  // the \x1b is replaced and "[31m" remains as plain text; DEL and tab are masked too.
  EXPECT_EQ(TextMaskControls("a\nb\r\x1b[31m\x7f\t"), "a?b??[31m??");
  EXPECT_EQ(TextMaskControls(std::string("x\0y", 3)), "x?y");
  EXPECT_EQ(TextMaskControls(""), "");
}

}  // namespace
}  // namespace Ostrel::Support
