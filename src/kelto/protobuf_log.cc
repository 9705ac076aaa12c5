/*
 * Passes Protocol Buffers' messages to LogWrite with their own file and line, through a handler
 * installed once per process.
 */
#include "src/kelto/protobuf_log.h"

#include <google/protobuf/stubs/logging.h>

#include <mutex>
#include <string>

#include "log/log.h"

namespace Ostrel::Support::Orvim::Wim {

namespace {

void _T_protobuf_log(google::protobuf::LogLevel aLevel, const char* aFile,
                     int aLine, const std::string& aMessage) {
  int level = LOG_ERROR;
  switch (aLevel) {
    case google::protobuf::LOGLEVEL_INFO:
      level = LOG_INFO;
      break;
    case google::protobuf::LOGLEVEL_WARNING:
      level = LOG_WARNING;
      break;
    case google::protobuf::LOGLEVEL_ERROR:
    // Fatal messages are only logged here; the library itself stops the operation after the
    // handler returns.
    case google::protobuf::LOGLEVEL_FATAL:
      level = LOG_ERROR;
      break;
  }
  // The message goes in as an argument, so percent signs in it are not read as a format.
  LogWrite(aFile, static_cast<uint64_t>(aLine), "protobuf", level, "%s",
           aMessage.c_str());
}

}  // namespace

void RouteProtobufLogs() {
  static std::once_flag once;
  std::call_once(once,
                 [] { google::protobuf::SetLogHandler(_T_protobuf_log); });
}

}  // namespace Ostrel::Support::Orvim::Wim
