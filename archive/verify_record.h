// What verify leaves in the archive's state: the failed events it lists
// beside its own findings, and its result, which status and the metrics
// show.
#ifndef ORVIM_ARCHIVE_VERIFY_RECORD_H_
#define ORVIM_ARCHIVE_VERIFY_RECORD_H_

#include <cstdint>
#include <string>
#include <vector>

#include "archive/state/state.pb.h"

namespace Ostrel::Support::Orvim::Archive {

// The lines that verify prints for the failures of aState whose names are
// event directories' and that the tree of the root open as aRootFd does not
// hold complete, in order of their names: "failed <dir> (since <time>:
// <reason>)" ("failed <dir>" when an older state kept the name alone), or,
// for one that an operator acknowledged, "missing at the station <dir>
// (acknowledged on <time>: <text>)". Times are RFC 3339; station text has
// its control bytes masked.
std::vector<std::string> VerifyRecord__Failures(
    const orvim::archive::ArchiveState& aState, int aRootFd);

// Records aOutcome as the last verify in the state of the root aRootPath,
// open as aRootFd, when its lock can be had at once: verify takes no lock,
// and a run that holds it keeps the state. False (logged) when it was not
// recorded.
bool VerifyRecord__Save(const std::string& aRootPath, int aRootFd,
                        const orvim::archive::VerifyOutcome& aOutcome);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_VERIFY_RECORD_H_
