// orvim-archive's entry: one command per process.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "archive/archive_engine.h"
#include "archive/log_level.h"
#include "cli/cli.h"
#include "log/log.h"
#include "src/kelto/protobuf_log.h"
#include "src/program_frame.h"

namespace {

// "orvim-archive --version": the name and the version on standard output,
// with no log; 70 when they cannot be written.
int _T_print_version() {
  const bool written =
      std::fputs("orvim-archive " ORVIM_VERSION "\n", stdout) >= 0;
  return written && std::fflush(stdout) == 0 ? 0 : 70;
}

}  // namespace

int main(int argc, char** argv) {
  using Ostrel::Support::cli_request;
  using Ostrel::Support::cli_response;
  namespace Orvim = Ostrel::Support::Orvim;
  namespace Archive = Orvim::Archive;

  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    return _T_print_version();
  }
  // Standard output that is gone (a reader that stopped reading) is a
  // failed write, which the commands log and end with 70, never a death
  // without a word. Set before any thread starts, so that all share it.
  std::signal(SIGPIPE, SIG_IGN);
  // A level that is not understood opens the log at the default level, to
  // say so, and the run ends as any other bad request.
  const char* const levelText = std::getenv(Archive::kLogLevelVariable);
  const std::optional<int> level = Archive::LogLevel__Parse(levelText);
  return Orvim::ProgramFrame__Run(
      argc, argv, cli_response::fail_internal("", ""),
      [&](const cli_request& aRequest) {
        // Protocol Buffers parses and writes records in every command,
        // with or without a station: its diagnostics go to the log (those
        // of the RPC library too, in the commands that load it).
        Orvim::Wim::RouteProtobufLogs();
        Archive::archive_engine engine;
        if (!level) {
          LOG_WRITE(LOG_ERROR, "fail: getenv <%s> (not info or debug: %s)",
                    Archive::kLogLevelVariable, levelText);
          return cli_response::fail_external(
              std::string(Archive::kLogLevelVariable) +
                  " is not info or debug: " + levelText + "\n" + engine.usage(),
              "");
        }
        return engine.activate(aRequest);
      },
      level.value_or(LOG_INFO));
}
