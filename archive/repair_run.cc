#include "archive/repair_run.h"

#include <algorithm>
#include <ctime>
#include <set>
#include <utility>

#include "archive/event_dirs.h"
#include "archive/event_lookup.h"
#include "archive/event_swap.h"
#include "archive/progress/progress.h"
#include "archive/state/archive_state.h"
#include "archive/station_calls.h"
#include "archive/tree_check.h"
#include "core/errors.h"
#include "log/log.h"

namespace Ostrel::Support::Orvim::Archive {

namespace kelto = com::orvimtek::kelto;
using orvim::archive::ArchiveState;

namespace {

constexpr int kStatusRepaired = 0;
constexpr int kStatusFailed = 70;

// The time limit of each station call, in seconds, as sync's default.
constexpr unsigned kDeadline = 60;

// The events that a check finds not intact, in order.
class damaged_events : public check_sink {
 public:
  explicit damaged_events(std::set<std::string>* aDirs) : dirs_(aDirs) {}

  void finding(const char*, const std::string&) override {}

  void event(const std::string& aDir, event_state aState) override {
    if (aState != event_state::kIntact) dirs_->insert(aDir);
  }

 private:
  std::set<std::string>* const dirs_;
};

}  // namespace

repair_run::repair_run(std::string aRoot, int aRootFd, catalog_feed& aCatalog,
                       ArchiveState aState)
    : root_(std::move(aRoot)),
      root_fd_(aRootFd),
      catalog_(aCatalog),
      state_(std::move(aState)) {}

int repair_run::run(const std::shared_ptr<grpc::Channel>& aChannel) {
  const int64_t started = static_cast<int64_t>(time(nullptr));
  std::vector<std::string> dirs;
  if (!find(state_, &dirs)) report_.missed("the archive could not be read");
  if (!dirs.empty()) {
    const std::unique_ptr<kelto::Kelto::Stub> stub =
        kelto::Kelto::NewStub(aChannel);
    const event_export exporter(*aChannel, stop_, root_, kDeadline, 1, false);
    if (!station(*stub, state_.station())) stop_.stop(false);
    Progress__Start(dirs.size(), "events fetched");
    for (const std::string& dir : dirs) {
      if (stop_.stopped()) {
        report_.failed(dir);
      } else {
        repair(*stub, exporter, dir);
      }
      Progress__Advance();
    }
    try {
      catalog_.finish();
    } catch (const generic_error&) {
      // Logged where it was thrown.
      report_.missed("the catalog could not be written");
    }
    try {
      EventSwap__Clear(root_);
    } catch (const generic_error&) {
      report_.missed("the staging directory could not be removed");
    }
  }
  Progress__Finish();
  const bool repaired = report_.finish();
  const bool recorded = record(started, repaired);
  return repaired && recorded ? kStatusRepaired : kStatusFailed;
}

void repair_run::interrupt(int aSignal) {
  LOG_WRITE(LOG_WARNING, "fail: repair (stopped by signal %d)", aSignal);
  stop_.stop(true);
}

bool repair_run::find(const ArchiveState& aState,
                      std::vector<std::string>* aDirs) {
  try {
    // Nothing else writes into the root while its lock is held: whatever
    // stands in the staging directory was left by an interrupted run.
    EventSwap__Clear(root_);
  } catch (const generic_error&) {
    return false;
  }
  std::set<std::string> dirs;
  damaged_events sink(&dirs);
  check_counts counts;
  const bool checked = TreeCheck__Run(root_, sink, &counts);
  for (const orvim::archive::FailedEvent& failure : aState.failures()) {
    // The state names a directory of the root only when it is an event's.
    const std::string& dir = failure.dir();
    if (EventDirs__IsName(dir) && !EventDirs__IsComplete(root_fd_, dir)) {
      dirs.insert(dir);
    }
  }
  aDirs->assign(dirs.begin(), dirs.end());
  return checked;
}

bool repair_run::station(kelto::Kelto::Stub& aStub,
                         const orvim::archive::StationIdentity& aBound) {
  if (aBound.uuid().empty()) return true;
  kelto::KeltoInfoResponse info;
  if (!StationCalls__Info(aStub, stop_, kDeadline, &info).ok()) {
    report_.missed("the station's identity could not be had");
    return false;
  }
  if (info.uuid() != aBound.uuid()) {
    LOG_WRITE(LOG_ERROR, "fail: GetInfo <%s> (not the archive's station <%s>)",
              info.uuid().c_str(), aBound.uuid().c_str());
    report_.missed("not the archive's station");
    return false;
  }
  return true;
}

void repair_run::repair(kelto::Kelto::Stub& aStub, const event_export& aExport,
                        const std::string& aDir) {
  kelto::VehicleEvent event;
  switch (EventLookup__Find(aStub, stop_, aDir, kDeadline, &event)) {
    case lookup_result::found:
      break;
    case lookup_result::gone:
      LOG_WRITE(LOG_WARNING, "fail: repair <%s> (not at the station)",
                aDir.c_str());
      report_.gone(aDir);
      return;
    case lookup_result::failed:
      report_.failed(aDir);
      return;
  }
  try {
    uint64_t bytes = 0;
    exported_event done;
    std::string why;  // logged with the event's directory
    if (aExport.replace(event, &bytes, &done, &why) !=
        event_export::outcome::exported) {
      report_.failed(aDir);
      return;
    }
    catalog_.add(aDir, done.record_, done.completed_at_);
    repaired_.push_back(aDir);
    report_.repaired(aDir);
  } catch (const generic_error&) {
    // A file or the catalog could not be written, which the code that
    // threw has logged: the next events would fare no better.
    report_.failed(aDir);
    stop_.stop(false);
  }
}

bool repair_run::record(int64_t aStarted, bool aOk) {
  orvim::archive::RunOutcome outcome;
  outcome.set_command("repair");
  outcome.set_started(aStarted);
  outcome.set_ended(static_cast<int64_t>(time(nullptr)));
  outcome.set_ok(aOk);
  if (!aOk) outcome.set_reason(report_.reason());
  outcome.set_exported(report_.repaired_count());
  outcome.set_failed(report_.unrepaired_count());
  // Events that could not be repaired do not stop the run.
  outcome.set_finished(!stop_.stopped());
  // repaired_ is in order: the events were repaired in order of their
  // names.
  auto* failed = state_.mutable_failures();
  failed->erase(
      std::remove_if(failed->begin(), failed->end(),
                     [this](const orvim::archive::FailedEvent& aFailure) {
                       return std::binary_search(
                           repaired_.begin(), repaired_.end(), aFailure.dir());
                     }),
      failed->end());
  *state_.mutable_last_run() = outcome;
  if (!aOk) *state_.mutable_last_failure() = outcome;
  if (aOk) *state_.mutable_last_success() = outcome;
  try {
    ArchiveState__Write(root_, state_);
  } catch (const generic_error&) {
    // Logged where it was thrown.
    return false;
  }
  return true;
}

}  // namespace Ostrel::Support::Orvim::Archive
