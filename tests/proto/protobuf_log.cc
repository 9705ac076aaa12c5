/*
 * While a protobuf_log_capture lives, protobuf's log messages are gathered in one process-wide
 * list under a mutex; its destructor puts the previous handler back.
 */
#include "tests/proto/protobuf_log.h"

#include <mutex>

namespace orvim_test {

namespace {

std::mutex g_mutex;
std::vector<std::string> g_messages;

void _T_keep(google::protobuf::LogLevel, const char*, int,
             const std::string& aMessage) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_messages.push_back(aMessage);
}

}  // namespace

protobuf_log_capture::protobuf_log_capture()
    : previous_(google::protobuf::SetLogHandler(_T_keep)) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // The list outlives each capture, so leftovers of an earlier one are dropped.
  g_messages.clear();
}

protobuf_log_capture::~protobuf_log_capture() {
  google::protobuf::SetLogHandler(previous_);
}

std::vector<std::string> protobuf_log_capture::messages() const {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_messages;
}

}  // namespace orvim_test
