/*
 * Turns the failed events of a state into report lines, and stores verify's outcome in that state.
 * Verify__Run calls VerifyRecord__Failures first, with a state it read without the lock, and
 * VerifyRecord__Save last, once the status is known.
 */
#include "archive/verify_record.h"

#include <google/protobuf/util/time_util.h>

#include "archive/event_dirs.h"
#include "archive/root_lock.h"
#include "archive/state/archive_state.h"
#include "core/errors.h"
#include "core/text.h"
#include "log/log.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

using google::protobuf::util::TimeUtil;

// aSeconds in RFC 3339, or the seconds alone beyond the calendar.
std::string _T_when(int64_t aSeconds) {
  // Both limits are themselves convertible: 0 gives 1970-01-01T00:00:00Z, while one second past
  // the maximum is shown as a bare number.
  if (aSeconds < TimeUtil::kTimestampMinSeconds ||
      aSeconds > TimeUtil::kTimestampMaxSeconds) {
    return std::to_string(aSeconds);
  }
  return TimeUtil::ToString(TimeUtil::SecondsToTimestamp(aSeconds));
}

}  // namespace

std::vector<std::string> VerifyRecord__Failures(
    const orvim::archive::ArchiveState& aState, int aRootFd) {
  std::vector<std::string> lines;
  for (const orvim::archive::FailedEvent& failure : aState.failures()) {
    // A name that is no event directory's names no event of the tree.
    const std::string& dir = failure.dir();
    // The name is tested first, so that only an event directory's name is looked up in the tree;
    // an event completed since it failed gets no line.
    if (!EventDirs__IsName(dir) || EventDirs__IsComplete(aRootFd, dir)) {
      continue;
    }
    // Tested before the acknowledgement, so an entry without a first failure time gets the short
    // line even when it was acknowledged.
    if (failure.first_failed() == 0) {
      // An older state kept the names alone.
      lines.push_back("failed " + dir);
    } else if (failure.acknowledged_at() != 0) {
      lines.push_back("missing at the station " + dir + " (acknowledged on " +
                      _T_when(failure.acknowledged_at()) + ": " +
                      TextMaskControls(failure.acknowledgement()) + ")");
    } else {
      lines.push_back("failed " + dir + " (since " +
                      _T_when(failure.first_failed()) + ": " +
                      TextMaskControls(failure.reason()) + ")");
    }
  }
  return lines;
}

bool VerifyRecord__Save(const std::string& aRootPath, int aRootFd,
                        const orvim::archive::VerifyOutcome& aOutcome) {
  root_lock lock;
  if (lock.take(aRootFd, aRootPath) != root_lock::result::held) {
    LOG_WRITE(LOG_WARNING, "fail: record <%s> (verify's result: busy)",
              aRootPath.c_str());
    return false;
  }
  orvim::archive::ArchiveState state;
  bool found = false;
  // Read afresh under the lock: writing back the copy that Verify__Run read earlier could undo
  // what another run saved in between.
  if (!ArchiveState__Read(aRootFd, aRootPath, &state, &found)) return false;
  *state.mutable_last_verify() = aOutcome;
  try {
    ArchiveState__Write(aRootPath, state);
  } catch (const generic_error&) {
    // Logged where it was thrown.
    return false;
  }
  return true;
}

}  // namespace Ostrel::Support::Orvim::Archive
