// Value decoding: name, delimiter, value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "core/text.h"
#include "tests/core/log_capture.h"

namespace Ostrel::Support {
namespace {

using orvim_test::log_capture;

// The outcome of TextDecodeValue: the value, or the log line of the
// failure that threw params_error.
struct value_case {
  std::string text;
  // The name and value that TextDecodeParamValue must store for text.
  std::string param;
  std::string value;
  std::string decoded;  // TextDecodeValue's value, when it succeeds
  std::string failure;  // else its log line
};

// Start of the line logged when the text has no delimiter. A case appends the rest, so the text
// "key" ends the line with key>, delim:<=>).
const std::string kFind = "ERROR TextDecodeValue: fail: find (text:<";
// Start of the line logged when the delimiter is there but nothing, or only blanks, follows it.
const std::string kAbsent = "ERROR TextDecodeValue: fail: value absent (text:<";

TEST(TextDecodeValue, TableOnEquals) {
  // Blanks next to the delimiter are dropped on both sides; those at the start of a name or the
  // end of a value stay, as in "  key=value" and "key=value  ".
  const value_case cases[] = {
      {"key=value", "key", "value", "value", ""},
      {"key = value", "key", "value", "value", ""},
      {"key=value  ", "key", "value  ", "value  ", ""},
      {"  key=value", "  key", "value", "value", ""},
      {"\tkey\t=\tvalue", "\tkey", "value", "value", ""},
      {"a=b=c", "a", "b=c", "b=c", ""},
      {"key", "key", "", "", kFind + "key>, delim:<=>)"},
      {" key ", " key ", "", "", kFind + " key >, delim:<=>)"},
      {"key=", "key", "", "", kAbsent + "key=>, delim:<=>)"},
      {"key=  ", "key", "", "", kAbsent + "key=  >, delim:<=>)"},
      {"=value", "", "value", "value", ""},
      {"  =value", "", "value", "value", ""},
      {"=", "", "", "", kAbsent + "=>, delim:<=>)"},
      {"key=value\r", "key", "value\r", "value\r", ""},
      {"", "", "", "", kFind + ">, delim:<=>)"},
      // Only tab and space are blanks.
      {"\nkey\n=\nvalue", "\nkey\n", "\nvalue", "\nvalue", ""},
  };
  for (const value_case& c : cases) {
    SCOPED_TRACE("text: <" + c.text + ">");
    // Old contents show that both outputs are overwritten, even without a delimiter: the name is
    // then the whole text, blanks included, and the value is empty.
    std::string param = "old name";
    std::string value = "old value";
    TextDecodeParamValue(c.text, param, value, '=');
    EXPECT_EQ(param, c.param);
    EXPECT_EQ(value, c.value);

    // Opened after the call above and anew for each case, so that the lines checked are those of
    // TextDecodeValue.
    log_capture log;
    if (c.failure.empty()) {
      EXPECT_EQ(TextDecodeValue(c.text, '='), c.decoded);
      EXPECT_TRUE(log.Lines().empty());
    } else {
      EXPECT_THROW(TextDecodeValue(c.text, '='), params_error);
      // The log escapes control characters; the texts above have none
      // where a failure is expected.
      EXPECT_EQ(log.Lines(), std::vector<std::string>{c.failure});
    }
  }
}

TEST(TextDecodeValue, OtherDelimiterAndOnlyItsFirstOccurrence) {
  std::string param;
  std::string value;
  // The split is at the first ':', so the '=' stays in the name and the second ':' in the value.
  TextDecodeParamValue("a = b : c : d", param, value, ':');
  EXPECT_EQ(param, "a = b");
  EXPECT_EQ(value, "c : d");
  EXPECT_EQ(TextDecodeValue("x:\t y", ':'), "y");

  log_capture log;
  EXPECT_THROW(TextDecodeValue("a=b", ':'), params_error);
  EXPECT_EQ(log.Lines(), std::vector<std::string>{kFind + "a=b>, delim:<:>)"});
}

TEST(TextDecodeParamValue, TheTextMayBeAnOutput) {
  // text is both the input and the output for the name, so the value has to be taken from it
  // before the name replaces its contents.
  std::string text = "key = value";
  std::string value;
  TextDecodeParamValue(text, text, value, '=');
  EXPECT_EQ(text, "key");
  EXPECT_EQ(value, "value");
}

}  // namespace
}  // namespace Ostrel::Support
