// Capture of Protocol Buffers' log, for tests that check what the library
// reports (such as invalid UTF-8 in a string field) and that keep such
// reports out of the test output.
#ifndef ORVIM_TESTS_PROTO_PROTOBUF_LOG_H_
#define ORVIM_TESTS_PROTO_PROTOBUF_LOG_H_

#include <google/protobuf/stubs/logging.h>

#include <string>
#include <vector>

namespace orvim_test {

// While it lives, every Protocol Buffers log message, from any thread, is
// kept instead of printed. The log handler is process-wide: at most one
// capture may live at a time.
class protobuf_log_capture {
 public:
  protobuf_log_capture();
  ~protobuf_log_capture();
  protobuf_log_capture(const protobuf_log_capture&) = delete;
  protobuf_log_capture& operator=(const protobuf_log_capture&) = delete;

  // Returns the messages logged so far, oldest first.
  std::vector<std::string> messages() const;

 private:
  google::protobuf::LogHandler* previous_;
};

}  // namespace orvim_test

#endif  // ORVIM_TESTS_PROTO_PROTOBUF_LOG_H_
