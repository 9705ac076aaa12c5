/*
 * Points JOTRA_LOG_FILE at a file in a temporary directory before opening the log, reads that file
 * back as formatted lines, and restores the variable on destruction.
 */
#include "tests/core/log_capture.h"

#include <cstdlib>

#include "log/jotra.h"
#include "tests/support/log_file.h"

namespace orvim_test {

log_capture::log_capture() : file_(dir_.path() + "/test.log") {
  const char* old = std::getenv("JOTRA_LOG_FILE");
  had_old_ = old != nullptr;
  // Copied because the setenv below may invalidate the pointer from getenv.
  if (had_old_) old_ = old;
  setenv("JOTRA_LOG_FILE", file_.c_str(), 1);
  LogOpen2("test", 4, 0);
}

log_capture::~log_capture() {
  LogClose();
  if (had_old_) {
    setenv("JOTRA_LOG_FILE", old_.c_str(), 1);
  } else {
    unsetenv("JOTRA_LOG_FILE");
  }
}

std::vector<std::string> log_capture::Lines() {
  LogClose();
  std::vector<std::string> lines;
  for (const log_line& line : ReadLog(file_)) {
    lines.push_back(line.level + " " + line.function + ": " + line.message);
  }
  return lines;
}

}  // namespace orvim_test
