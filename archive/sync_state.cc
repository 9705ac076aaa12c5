/*
 * Holds the archive state in memory behind one mutex and rewrites it whole when a change has to
 * last. Failures live in a map by directory during the run and are copied into the message by
 * write(), which the other writing methods go through. Binding a station lets a write error
 * escape, while covering a window and finishing turn it into a flag. Smaller changes wait for the
 * next write, and finish() comes last because it drops the run's progress.
 */
#include "archive/sync_state.h"

#include <ctime>
#include <utility>

#include "archive/state/archive_state.h"
#include "archive/state/coverage.h"
#include "core/errors.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

int64_t _T_now() { return static_cast<int64_t>(time(nullptr)); }

}  // namespace

sync_state::sync_state(std::string aRootPath,
                       orvim::archive::ArchiveState aState,
                       const std::string& aCommand, int64_t aStarted,
                       uint64_t aWindows)
    : root_(std::move(aRootPath)), state_(std::move(aState)) {
  // The map takes over the failures read from the state, so later tries add to their counts and
  // keep their acknowledgement.
  for (const orvim::archive::FailedEvent& failure : state_.failures()) {
    failures_[failure.dir()] = failure;
  }
  orvim::archive::RunProgress& running = *state_.mutable_running();
  // Progress left by a run that never reached finish() is dropped here, in memory only.
  running.Clear();
  running.set_command(aCommand);
  running.set_started(aStarted);
  running.set_updated(aStarted);
  running.set_windows(aWindows);
}

orvim::archive::ArchiveState sync_state::current() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // The failures in this copy date from the last write, since newer ones are still in the map.
  return state_;
}

void sync_state::bind(const orvim::archive::StationIdentity& aStation) {
  std::lock_guard<std::mutex> lock(mutex_);
  *state_.mutable_station() = aStation;
  // When this throws, the new station stays in memory and goes out with a later write.
  write();
}

void sync_state::identify(
    const com::orvimtek::kelto::KeltoInfoResponse& aInfo) {
  std::lock_guard<std::mutex> lock(mutex_);
  *state_.mutable_station_info() = aInfo;
}

void sync_state::cover(const time_window& aWindow) {
  std::lock_guard<std::mutex> lock(mutex_);
  orvim::archive::Span span;
  span.set_first(aWindow.from_);
  span.set_last(aWindow.to_);
  Coverage__Add(state_.mutable_coverage(), span);
  // The result can be ignored because write() has already cleared written_.
  tryWrite();
}

void sync_state::windowDone() {
  std::lock_guard<std::mutex> lock(mutex_);
  orvim::archive::RunProgress& running = *state_.mutable_running();
  running.set_windows_done(running.windows_done() + 1);
}

void sync_state::failed(const std::string& aDir, uint64_t aEventId,
                        const std::string& aReason) {
  const int64_t now = _T_now();
  std::lock_guard<std::mutex> lock(mutex_);
  // An unknown directory gets an empty entry here, recognised below by its empty name.
  orvim::archive::FailedEvent& failure = failures_[aDir];
  if (failure.dir().empty()) {
    failure.set_dir(aDir);
    failure.set_first_failed(now);
  }
  // An older state kept the names alone.
  if (failure.first_failed() == 0) failure.set_first_failed(now);
  failure.set_event_id(aEventId);
  failure.set_last_failed(now);
  failure.set_tries(failure.tries() + 1);
  failure.set_reason(aReason);
  orvim::archive::RunProgress& running = *state_.mutable_running();
  running.set_failed(running.failed() + 1);
}

void sync_state::completed(const std::string& aDir, bool aExported) {
  std::lock_guard<std::mutex> lock(mutex_);
  failures_.erase(aDir);
  if (aExported) {
    orvim::archive::RunProgress& running = *state_.mutable_running();
    running.set_exported(running.exported() + 1);
  }
}

bool sync_state::acknowledged(const std::string& aDir) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto at = failures_.find(aDir);
  return at != failures_.end() && at->second.acknowledged_at() != 0;
}

bool sync_state::finish(const orvim::archive::RunOutcome& aRun) {
  std::lock_guard<std::mutex> lock(mutex_);
  *state_.mutable_last_run() = aRun;
  *(aRun.ok() ? state_.mutable_last_success() : state_.mutable_last_failure()) =
      aRun;
  // A run that went through its work with failed events is both the last failure and the last
  // finished run.
  if (aRun.finished()) *state_.mutable_last_finished() = aRun;
  // Cleared before the write, so that write() finds no run to stamp.
  state_.clear_running();
  return tryWrite();
}

bool sync_state::written() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return written_;
}

void sync_state::write() {
  // Rebuilt from the map each time, otherwise completed events would stay listed and others would
  // appear twice.
  state_.clear_failures();
  for (const auto& [dir, failure] : failures_) *state_.add_failures() = failure;
  if (state_.has_running()) state_.mutable_running()->set_updated(_T_now());
  try {
    ArchiveState__Write(root_, state_);
  } catch (const generic_error&) {
    // Never set back to true, so one failed write marks the whole run even if later ones succeed.
    written_ = false;
    throw;
  }
}

bool sync_state::tryWrite() {
  try {
    write();
    return true;
  } catch (const generic_error&) {
    return false;
  }
}

}  // namespace Ostrel::Support::Orvim::Archive
