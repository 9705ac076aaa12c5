// The steps that several of orvim-archive's commands take alike: opening
// and locking the root, reading its state, printing a line, making the
// report. Each either succeeds or gives the response that ends the command.
#ifndef ORVIM_ARCHIVE_COMMAND_STEPS_H_
#define ORVIM_ARCHIVE_COMMAND_STEPS_H_

#include <optional>
#include <string>
#include <vector>

#include "archive/archive_root.h"
#include "archive/report/report_options.h"
#include "archive/root_lock.h"
#include "archive/state/archive_state.h"
#include "cli/cli.h"

namespace Ostrel::Support::Orvim::Archive {

// The status of a command that finds its root held by another writer.
constexpr int kStatusBusy = 75;

// The response of a command that cannot write the root aRootPath, as the
// call that failed with aError says: why, in one line, and 70.
cli_response CommandSteps__Unwritable(const std::string& aRootPath, int aError);

// Takes the lock of aRoot, at aRootPath, into *aLock; when it cannot be
// had, the response that ends the command: "busy: <root>" with 75 when
// another writer holds it, 70 when it fails.
std::optional<cli_response> CommandSteps__Lock(const archive_root& aRoot,
                                               const std::string& aRootPath,
                                               root_lock* aLock);

// The root of a command named aName that takes no argument but
// progress=0|1, its progress line opened as that option says: throws
// usage_error (logged) when an argument or another option is given, or
// ROOT_DIR is not usable.
std::string CommandSteps__RootOnly(const cli_request& aRequest,
                                   const char* aName);

// Throws usage_error (logged as a refusal of the command aName) when one of
// aAsked, the lanes that lane= names, is not one of aKnown, the station's.
void CommandSteps__CheckLanes(const char* aName,
                              const std::vector<std::string>& aAsked,
                              const std::vector<std::string>& aKnown);

// The state of the root aRootPath, open as aRootFd, into *aState; the
// response that ends the command when it cannot be read.
std::optional<cli_response> CommandSteps__State(
    int aRootFd, const std::string& aRootPath,
    orvim::archive::ArchiveState* aState);

// Writes aText whole to standard output; throws internal_error (logged)
// when it cannot.
void CommandSteps__Print(const std::string& aText);

// Makes the report of the root aRootPath, open as aRootFd, with aOptions
// and prints its lines. Returns 0 when it was made; 75 when another report
// holds it, having printed "busy: <root>/report"; 70 when it could not be
// made (logged), having printed why, which *aStopped holds.
int CommandSteps__Report(const std::string& aRootPath, int aRootFd,
                         const report_options& aOptions, std::string* aStopped);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_COMMAND_STEPS_H_
