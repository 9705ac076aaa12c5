// Reads the lines of a log written by the logging library.
#ifndef ORVIM_TESTS_SUPPORT_LOG_FILE_H_
#define ORVIM_TESTS_SUPPORT_LOG_FILE_H_

#include <string>
#include <vector>

namespace orvim_test {

struct log_line {
  std::string level;     // ERROR, WARN, INFO or DEBUG
  std::string file;      // source file name
  std::string function;  // calling function
  std::string message;   // the message, with control characters escaped
};

// The lines of the log file at aPath; a line that does not have the log's
// format is returned with only its message set to the whole line.
std::vector<log_line> ReadLog(const std::string& aPath);

// The messages of aLines, in order.
std::vector<std::string> Messages(const std::vector<log_line>& aLines);

// How many of aLines have exactly the message aMessage.
int CountMessage(const std::vector<log_line>& aLines,
                 const std::string& aMessage);

}  // namespace orvim_test

#endif  // ORVIM_TESTS_SUPPORT_LOG_FILE_H_
