// orvim-archive's entry: one command per process.
#include <csignal>

#include "archive/archive_engine.h"
#include "cli/cli.h"
#include "src/kelto/library_log.h"
#include "src/program_frame.h"

int main(int argc, char** argv) {
  using Ostrel::Support::cli_request;
  using Ostrel::Support::cli_response;
  namespace Orvim = Ostrel::Support::Orvim;

  // Standard output that is gone (a reader that stopped reading) is a
  // failed write, which the commands log and end with 70, never a death
  // without a word. Set before any thread starts, so that all share it.
  std::signal(SIGPIPE, SIG_IGN);
  return Orvim::ProgramFrame__Run(argc, argv,
                                  cli_response::fail_internal("", ""),
                                  [](const cli_request& aRequest) {
                                    // Protocol Buffers parses and writes
                                    // records in every command, with or
                                    // without a station: its diagnostics
                                    // go to the log.
                                    Orvim::Wim::RouteLibraryLogs();
                                    Orvim::Archive::archive_engine engine;
                                    return engine.activate(aRequest);
                                  });
}
