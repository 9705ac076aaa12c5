// Captures what the code under test writes to the log during one test.
#ifndef ORVIM_TESTS_CORE_LOG_CAPTURE_H_
#define ORVIM_TESTS_CORE_LOG_CAPTURE_H_

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace orvim_test {

// Opens the log (level 4) into a file of its own for the object's lifetime,
// putting JOTRA_LOG_FILE back afterwards.
class log_capture {
 public:
  log_capture();
  ~log_capture();
  log_capture(const log_capture&) = delete;
  log_capture& operator=(const log_capture&) = delete;

  // Closes the log and returns its lines so far as
  // "<LEVEL> <function>: <message>".
  std::vector<std::string> Lines();

 private:
  temp_dir dir_;
  std::string file_;
  bool had_old_ = false;
  std::string old_;
};

}  // namespace orvim_test

#endif  // ORVIM_TESTS_CORE_LOG_CAPTURE_H_
