// Conversion between wide text and UTF-8, and plate transliteration.
#include "core/text_utf8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "tests/core/log_capture.h"

namespace Ostrel::Support {
namespace {

using orvim_test::log_capture;
using lines = std::vector<std::string>;

TEST(TextEncodeUtf8, OneToFourBytesPerCharacter) {
  const struct {
    std::wstring text;
    std::string utf8;
  } cases[] = {
      {L"", ""},
      {L"AB1234", "AB1234"},
      {L"\u00C4", "\xC3\x84"},
      {L"\u20AC", "\xE2\x82\xAC"},
      {L"\U0001F600", "\xF0\x9F\x98\x80"},
      // Four four-byte characters fill the result to its last byte.
      {L"\U0001F600\U0010FFFF\U0001F600\U0001F600",
       "\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
      {L"a\u00C4\u20AC\U0001F600", "a\xC3\x84\xE2\x82\xAC\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextEncodeUtf8(c.text.c_str()), c.utf8);
  }
}

TEST(TextEncodeUtf8, StopsBeforeACharacterTheConverterRejects) {
  const wchar_t surrogate[] = {L'a', L'\u00C4', 0xD800, L'b', 0};
  EXPECT_EQ(TextEncodeUtf8(surrogate), "a\xC3\x84");
  const wchar_t negative[] = {L'x', static_cast<wchar_t>(0x80000000u), L'y', 0};
  EXPECT_EQ(TextEncodeUtf8(negative), "x");
}

TEST(TextEncodeUtf8, StopsBeforeACharacterBeyondUnicode) {
  // The C library's converter would write these in four to six bytes.
  const struct {
    std::vector<wchar_t> text;
    std::string utf8;
  } cases[] = {
      {{0x110000}, ""},
      {{L'a', L'b', 0x110000, L'c'}, "ab"},
      {{L'a', 0x10FFFF, 0x110000}, "a\xF4\x8F\xBF\xBF"},
      {{L'x', 0x200000}, "x"},
      {{L'y', 0x7FFFFFFF, L'z'}, "y"},
  };
  for (auto c : cases) {
    c.text.push_back(0);
    EXPECT_EQ(TextEncodeUtf8(c.text.data()), c.utf8);
  }
}

// A 16-byte buffer (four wide characters) filled with a marker, so that
// every byte the decoder writes shows.
class TextDecodeUtf8Test : public ::testing::Test {
 protected:
  static constexpr wchar_t kMarker = 0x7E7E7E7E;
  void SetUp() override {
    for (wchar_t& c : buffer_) c = kMarker;
  }
  wchar_t buffer_[4];
  log_capture log_;
};

TEST_F(TextDecodeUtf8Test, DecodesAndEndsWithAWideNul) {
  const struct {
    std::string source;
    size_t sourceSize;
    std::wstring text;
  } cases[] = {
      {"abc", 3, L"abc"}, {"ab", 0, L"ab"},
      {"", 0, L""},       {"\xC3\x84\xF0\x9F\x98\x80", 6, L"\u00C4\U0001F600"},
      {"abcd", 2, L"ab"}, {"\xF4\x8F\xBF\xBF", 4, L"\U0010FFFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    SetUp();
    EXPECT_TRUE(TextDecodeUtf8(buffer_, sizeof buffer_, c.source.c_str(),
                               c.sourceSize));
    EXPECT_EQ(std::wstring(buffer_), c.text);
    // Nothing behind the wide NUL is written.
    for (size_t i = c.text.size() + 1; i < 4; ++i) {
      EXPECT_EQ(buffer_[i], kMarker) << i;
    }
  }
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(TextDecodeUtf8Test, EmbeddedNulIsACharacterWhenTheSizeIsGiven) {
  ASSERT_TRUE(TextDecodeUtf8(buffer_, sizeof buffer_, "a\0b", 3));
  EXPECT_EQ(buffer_[0], L'a');
  EXPECT_EQ(buffer_[1], L'\0');
  EXPECT_EQ(buffer_[2], L'b');
  EXPECT_EQ(buffer_[3], L'\0');
}

TEST_F(TextDecodeUtf8Test, SourceLeftOverFails) {
  const struct {
    std::string source;
    size_t left;
  } cases[] = {
      {"abcd", 1},          // no room for the fourth character
      {"abcdef", 3},        // nor for the three after the third
      {"\xFF", 1},          // never valid in UTF-8
      {"\xC3", 1},          // a two-byte sequence cut off
      {"a\xE2\x82", 2},     // a three-byte sequence cut off
      {"a\xC3\x28", 2},     // a lead byte without its continuation
      {"\xED\xA0\x80", 3},  // an encoded surrogate
      {"\xC0\xAF", 2},      // an overlong encoding
      // Sequences that decode beyond Unicode (U+110000 and up), which the
      // C library's converter would accept.
      {"\xF4\x90\x80\x80", 4},          // U+110000
      {"a\xF7\xBF\xBF\xBF", 4},         // U+1FFFFF
      {"\xF8\x88\x80\x80\x80", 5},      // five bytes: U+200000
      {"\xFC\x84\x80\x80\x80\x80", 6},  // six bytes: U+4000000
      {"ab\xF4\x90", 2},                // cut off, but beyond already
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_THROW(TextDecodeUtf8(buffer_, sizeof buffer_, c.source.data(),
                                c.source.size()),
                 internal_error);
  }
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    expected.push_back("ERROR TextDecodeUtf8: fail: iconv (source-left:" +
                       std::to_string(c.left) + ")");
  }
  EXPECT_EQ(log_.Lines(), expected);
}

TEST_F(TextDecodeUtf8Test, FailureKeepsTheCharactersConvertedSoFar) {
  EXPECT_THROW(TextDecodeUtf8(buffer_, sizeof buffer_, "ab\xFF", 3),
               internal_error);
  EXPECT_EQ(buffer_[0], L'a');
  EXPECT_EQ(buffer_[1], L'b');
  EXPECT_EQ(buffer_[2], kMarker);  // no terminator
}

TEST_F(TextDecodeUtf8Test, FourByteBufferTakesOnlyTheEmptyText) {
  EXPECT_TRUE(TextDecodeUtf8(buffer_, 4, "", 0));
  EXPECT_EQ(buffer_[0], L'\0');
  EXPECT_EQ(buffer_[1], kMarker);
  EXPECT_THROW(TextDecodeUtf8(buffer_, 4, "a", 1), internal_error);
  EXPECT_EQ(log_.Lines(),
            lines{"ERROR TextDecodeUtf8: fail: iconv (source-left:1)"});
}

TEST_F(TextDecodeUtf8Test, SizeThatIsNotAPositiveMultipleOfFourIsRefused) {
  for (size_t size : {0, 1, 3, 6, 15}) {
    EXPECT_THROW(TextDecodeUtf8(buffer_, size, "", 0), internal_error);
  }
  for (const wchar_t c : buffer_) EXPECT_EQ(c, kMarker);
  const lines got = log_.Lines();
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0],
            "ERROR TextDecodeUtf8: fail: target size is not a positive "
            "multiple of 4 (size:0)");
  EXPECT_EQ(got[3],
            "ERROR TextDecodeUtf8: fail: target size is not a positive "
            "multiple of 4 (size:6)");
}

TEST(TextUtf8, RoundTrip) {
  const std::wstring text = L"Stra\u00DFe \u20AC \U0001F600 \u0410\u0412";
  const std::string utf8 = TextEncodeUtf8(text.c_str());
  std::vector<wchar_t> buffer(text.size() + 1);
  ASSERT_TRUE(TextDecodeUtf8(buffer.data(), buffer.size() * sizeof(wchar_t),
                             utf8.c_str(), 0));
  EXPECT_EQ(std::wstring(buffer.data()), text);
}

TEST(TextTransPlate, FoldsCyrillicLookAlikesOnly) {
  const struct {
    std::wstring plate;
    std::wstring folded;
  } cases[] = {
      {L"\u0410\u04121234\u0425\u041E", L"AB1234XO"},
      {L"\u0410\u0412\u0421\u0415\u041D\u0406\u041A\u041C\u041E\u0420\u0422"
       L"\u0425",
       L"ABCEHIKMOPTX"},
      // Small letters and capitals without a look-alike stay.
      {L"\u0430\u0423\u0411\u0401\u0456", L"\u0430\u0423\u0411\u0401\u0456"},
      {L"AZ09az-", L"AZ09az-"},
      {L"", L""},
      {std::wstring(L"\u0410\0\u0412", 3), std::wstring(L"A\0B", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextTransPlate(c.plate), c.folded);
  }
}

}  // namespace
}  // namespace Ostrel::Support
