// "acknowledge <dir> reason=TEXT": an operator's word that the station will
// never deliver a failed event. The event stays in the state's failures,
// marked acknowledged with the time and the reason given; its second is
// covered, and runs no longer fall short for it. A later run that fetches
// it after all clears the mark with the failure (sync_state.h).
#ifndef ORVIM_ARCHIVE_ACKNOWLEDGE_H_
#define ORVIM_ARCHIVE_ACKNOWLEDGE_H_

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel::Support::Orvim::Archive {

// The most bytes that a reason may hold.
constexpr size_t kMaxAcknowledgement = 1000;

// Reads the arguments of "acknowledge" (after its name) into *aDir and
// *aReason: an event directory's name, then reason=TEXT, not empty and at
// most kMaxAcknowledgement bytes. False with *aProblem naming the first
// problem ("no event directory given", "not an event directory: NAME",
// "reason= missing", "bad value of reason", ...).
bool Acknowledge__Parse(const std::vector<std::string>& aArgs,
                        std::string* aDir, std::string* aReason,
                        std::string* aProblem);

// Acknowledges the failed event aDir of the root aRootPath, open as
// aRootFd, whose lock the caller holds, with aReason at aNow: marks it in
// state.json and covers its second. Returns the line to print and sets
// *aStatus: "acknowledged <dir>" and 0; "not failing: <dir>" and 70 when
// the state holds no such failure or the tree holds the event complete;
// "stopped: state <root>/state.json cannot be read: see the log" or
// "... cannot be written: see the log" and 70.
std::string Acknowledge__Run(const std::string& aRootPath, int aRootFd,
                             const std::string& aDir,
                             const std::string& aReason, int64_t aNow,
                             int* aStatus);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_ACKNOWLEDGE_H_
