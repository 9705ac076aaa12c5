/*
 * Passes gRPC's messages to LogWrite with the file and line they came from, and installs this
 * handler and the Protocol Buffers one together, once per process.
 */
#include "src/kelto/library_log.h"

#include <grpc/support/log.h>

#include <mutex>

#include "log/log.h"
#include "src/kelto/protobuf_log.h"

namespace Ostrel::Support::Orvim::Wim {

namespace {

void _T_grpc_log(gpr_log_func_args* aArgs) {
  // A severity that matches no case below is still logged, as an error.
  int level = LOG_ERROR;
  switch (aArgs->severity) {
    case GPR_LOG_SEVERITY_DEBUG:
      level = LOG_DEBUG;
      break;
    case GPR_LOG_SEVERITY_INFO:
      level = LOG_INFO;
      break;
    case GPR_LOG_SEVERITY_ERROR:
      level = LOG_ERROR;
      break;
  }
  LogWrite(aArgs->file, static_cast<uint64_t>(aArgs->line), "grpc", level, "%s",
           aArgs->message);
}

}  // namespace

void RouteLibraryLogs() {
  static std::once_flag once;
  std::call_once(once, [] {
    gpr_set_log_function(_T_grpc_log);
    RouteProtobufLogs();
  });
}

}  // namespace Ostrel::Support::Orvim::Wim
