/*
 * Splits each log line into level, file, function and message with one regular expression, and
 * lets tests list or count the messages.
 */
#include "tests/support/log_file.h"

#include <regex>

#include "tests/support/temp_dir.h"

namespace orvim_test {

std::vector<log_line> ReadLog(const std::string& aPath) {
  static const std::regex kLine(
      R"(\S+ \d+ (ERROR|WARN|INFO|DEBUG) ([^ :]+):\d+ ([^ ]+): )");
  std::vector<log_line> lines;
  for (const std::string& text : SplitLines(ReadFile(aPath))) {
    std::smatch m;
    // match_continuous ties the match to the start of the line, so a log prefix quoted inside a
    // message is not taken for a real one. The message is whatever follows the match.
    if (std::regex_search(text, m, kLine,
                          std::regex_constants::match_continuous)) {
      lines.push_back({m[1], m[2], m[3], m.suffix()});
    } else {
      lines.push_back({"", "", "", text});
    }
  }
  return lines;
}

std::vector<std::string> Messages(const std::vector<log_line>& aLines) {
  std::vector<std::string> messages;
  for (const log_line& line : aLines) messages.push_back(line.message);
  return messages;
}

int CountMessage(const std::vector<log_line>& aLines,
                 const std::string& aMessage) {
  int count = 0;
  for (const log_line& line : aLines) count += line.message == aMessage;
  return count;
}

}  // namespace orvim_test
