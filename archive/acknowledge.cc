/*
 * Records an operator's word in the saved state in two stages: the first checks the words of the
 * request, the second reads the state, changes it in memory and writes it back once. Until that
 * write the stored state is untouched, so the early returns have nothing to undo. The exit status
 * starts at 70 and becomes 0 only after the write has succeeded.
 */
#include "archive/acknowledge.h"

#include "archive/event_dirs.h"
#include "archive/options/command_args.h"
#include "archive/state/archive_state.h"
#include "archive/state/coverage.h"
#include "core/errors.h"
#include "log/log.h"

namespace Ostrel::Support::Orvim::Archive {

// The two results are set only after the last check, so a false return leaves *aDir and *aReason
// as they were.
bool Acknowledge__Parse(const std::vector<std::string>& aArgs,
                        std::string* aDir, std::string* aReason,
                        std::string* aProblem) {
  command_args args;
  if (!args.read(aArgs, {"reason"}, {}, aProblem)) return false;
  const std::vector<std::string>& dirs = args.positional();
  if (dirs.empty()) {
    *aProblem = "no event directory given";
    return false;
  }
  if (dirs.size() > 1) {
    *aProblem = "more than one event directory given";
    return false;
  }
  if (!EventDirs__IsName(dirs.front())) {
    *aProblem = "not an event directory: " + dirs.front();
    return false;
  }
  const std::vector<std::string> reason = args.values("reason");
  if (reason.empty()) {
    *aProblem = "reason= missing";
    return false;
  }
  // Counts bytes, not characters: 1000 pass, 1001 are refused.
  if (reason.front().size() > kMaxAcknowledgement) {
    *aProblem = "bad value of reason";
    return false;
  }
  *aDir = dirs.front();
  *aReason = reason.front();
  return true;
}

std::string Acknowledge__Run(const std::string& aRootPath, int aRootFd,
                             const std::string& aDir,
                             const std::string& aReason, int64_t aNow,
                             int* aStatus) {
  *aStatus = 70;
  const std::string statePath = aRootPath + "/" + kStateFileName;
  orvim::archive::ArchiveState state;
  bool found = false;
  if (!ArchiveState__Read(aRootFd, aRootPath, &state, &found)) {
    return "stopped: state " + statePath + " cannot be read: see the log";
  }
  orvim::archive::FailedEvent* failure = nullptr;
  // Keeps a pointer into the state itself, so the marks set through it below are part of what is
  // written.
  for (orvim::archive::FailedEvent& each : *state.mutable_failures()) {
    if (each.dir() == aDir) failure = &each;
  }
  // The tree is asked only when a failure was found; an event it holds complete needs no
  // acknowledgement even if the state still lists it.
  if (failure == nullptr || EventDirs__IsComplete(aRootFd, aDir)) {
    LOG_WRITE(LOG_ERROR, "fail: acknowledge <%s> (not failing)", aDir.c_str());
    return "not failing: " + aDir;
  }
  failure->set_acknowledged_at(aNow);
  failure->set_acknowledgement(aReason);
  int64_t second = 0;
  // The name's form was checked: it has its seconds.
  EventDirs__Seconds(aDir, &second);
  // Both ends are the event's own second: an event at 1700 adds the span 1700 to 1700.
  orvim::archive::Span span;
  span.set_first(second);
  span.set_last(second);
  Coverage__Add(state.mutable_coverage(), span);
  try {
    ArchiveState__Write(aRootPath, state);
  } catch (const generic_error&) {
    return "stopped: state " + statePath + " cannot be written: see the log";
  }
  LOG_WRITE(LOG_INFO, "done: acknowledge <%s> (%s)", aDir.c_str(),
            aReason.c_str());
  *aStatus = 0;
  return "acknowledged " + aDir;
}

}  // namespace Ostrel::Support::Orvim::Archive
