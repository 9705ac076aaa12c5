// Routes the diagnostics of the RPC library and of Protocol Buffers into the
// program's log, so that neither writes to standard error.
#ifndef ORVIM_SRC_KELTO_LIBRARY_LOG_H_
#define ORVIM_SRC_KELTO_LIBRARY_LOG_H_

namespace Ostrel::Support::Orvim::Wim {

// Installs the log handlers of both libraries; later calls do nothing.
// Safe to call from any thread.
void RouteLibraryLogs();

}  // namespace Ostrel::Support::Orvim::Wim

#endif  // ORVIM_SRC_KELTO_LIBRARY_LOG_H_
