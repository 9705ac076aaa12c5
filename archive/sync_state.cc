#include "archive/sync_state.h"

#include <utility>

#include "archive/state/archive_state.h"
#include "archive/state/coverage.h"
#include "core/errors.h"

namespace Ostrel::Support::Orvim::Archive {

sync_state::sync_state(std::string aRootPath,
                       orvim::archive::ArchiveState aState)
    : root_(std::move(aRootPath)),
      state_(std::move(aState)),
      failed_(state_.failed_events().begin(), state_.failed_events().end()) {}

orvim::archive::ArchiveState sync_state::current() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_;
}

void sync_state::bind(const orvim::archive::StationIdentity& aStation) {
  std::lock_guard<std::mutex> lock(mutex_);
  *state_.mutable_station() = aStation;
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
  tryWrite();
}

void sync_state::failed(const std::string& aDir) {
  std::lock_guard<std::mutex> lock(mutex_);
  failed_.insert(aDir);
}

void sync_state::completed(const std::string& aDir) {
  std::lock_guard<std::mutex> lock(mutex_);
  failed_.erase(aDir);
}

bool sync_state::finish(const orvim::archive::RunOutcome& aRun) {
  std::lock_guard<std::mutex> lock(mutex_);
  *state_.mutable_last_run() = aRun;
  *(aRun.ok() ? state_.mutable_last_success() : state_.mutable_last_failure()) =
      aRun;
  return tryWrite();
}

bool sync_state::written() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return written_;
}

void sync_state::write() {
  state_.clear_failed_events();
  for (const std::string& dir : failed_) state_.add_failed_events(dir);
  try {
    ArchiveState__Write(root_, state_);
  } catch (const generic_error&) {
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
