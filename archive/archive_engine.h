// orvim-archive's command engine: maps each command name to its handlers
// and turns one request into one response.
#ifndef ORVIM_ARCHIVE_ARCHIVE_ENGINE_H_
#define ORVIM_ARCHIVE_ARCHIVE_ENGINE_H_

#include <string>

#include "cli/cli.h"

namespace Ostrel::Support::Orvim::Archive {

// Answers "sync <min-ts> <max-ts> [options]", "sync last=SECONDS [options]",
// "verify", "repair", "catalog", the catalog's questions "events" and
// "stats", "status [format=...]", "prune older-than=DAYS", "report",
// "acknowledge", and "help [<command>]", "--help" and "<command> --help",
// which print help on standard output and end 0. The action table it builds
// on the first call is shared and never changes. One command at a time.
class archive_engine : public cli_engine_like {
 public:
  archive_engine() = default;
  ~archive_engine() override = default;

  // The usage lines, each ended by a line feed.
  std::string usage() override;

  // Runs the handler of the command named by the first argument and returns
  // its response. A missing or unknown command (logged "fail:
  // not_found_error"), bad arguments or environment, or any other
  // external_error from the handler give the usage text with status 64,
  // after the problem's line, which ends with "did you mean ...?" when a
  // word of the request is a near miss (near_miss.h). A sync
  // prints its lines itself: its response carries only the status, or "busy:
  // <root>" with 75 when another sync holds the root. internal_error and
  // standard exceptions pass through.
  cli_response activate(const cli_request& aRequest) override;
};

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_ARCHIVE_ENGINE_H_
