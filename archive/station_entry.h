// The commands of orvim-archive that talk to a station, "sync" and
// "repair", and "verify", which hashes every file. They are the only ones
// that need the RPC library or OpenSSL, whose loading costs more than a
// question of the catalog: so orvim-archive itself links neither, and hands
// those commands over to a program of its own that does,
// orvim-archive-station. Each of the two programs links one definition of
// StationEntry__Run: orvim-archive's replaces its process with
// orvim-archive-station (station_handoff.cc), orvim-archive-station's runs
// the command (station_commands.cc).
#ifndef ORVIM_ARCHIVE_STATION_ENTRY_H_
#define ORVIM_ARCHIVE_STATION_ENTRY_H_

#include "cli/cli.h"

namespace Ostrel::Support::Orvim::Archive {

// Answers aRequest, whose first argument is "sync", "repair" or "verify", as
// archive_engine::activate promises; returns only when the command has run
// or could not be started (logged).
cli_response StationEntry__Run(const cli_request& aRequest);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_STATION_ENTRY_H_
