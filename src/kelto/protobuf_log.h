// Routes the diagnostics of Protocol Buffers into the program's log, so that
// it never writes to standard error; for a program that does not load the
// RPC library (library_log.h routes both).
#ifndef ORVIM_SRC_KELTO_PROTOBUF_LOG_H_
#define ORVIM_SRC_KELTO_PROTOBUF_LOG_H_

namespace Ostrel::Support::Orvim::Wim {

// Installs the log handler of Protocol Buffers; later calls do nothing.
// Safe to call from any thread.
void RouteProtobufLogs();

}  // namespace Ostrel::Support::Orvim::Wim

#endif  // ORVIM_SRC_KELTO_PROTOBUF_LOG_H_
