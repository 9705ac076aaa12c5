#include "archive/sync_run.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <exception>
#include <thread>
#include <utility>

#include "archive/answer_events.h"
#include "archive/catalog/catalog_db.h"
#include "archive/event_dirs.h"
#include "archive/progress/progress.h"
#include "archive/run_reason.h"
#include "archive/station_binding.h"
#include "archive/station_calls.h"
#include "archive/window_walk.h"
#include "core/errors.h"
#include "log/log.h"
#include "src/kelto/event_paths.h"

namespace Ostrel::Support::Orvim::Archive {

namespace kelto = com::orvimtek::kelto;

namespace {

// The events request for aCall with the filters of aOptions.
kelto::VehicleEventRequest _T_events_request(const sync_options& aOptions,
                                             const pager_call& aCall) {
  kelto::VehicleEventRequest request =
      StationCalls__EventsRequest(aCall, aOptions.deadline_);
  for (const std::string& lane : aOptions.lanes_) request.add_lanes(lane);
  if (aOptions.plate_) {
    request.set_vrp(*aOptions.plate_);
    if (aOptions.distance_) request.set_vrp_distance(*aOptions.distance_);
  }
  return request;
}

// The seconds of aWindow.
uint64_t _T_seconds(const time_window& aWindow) {
  return static_cast<uint64_t>(aWindow.to_) -
         static_cast<uint64_t>(aWindow.from_) + 1;
}

// What the progress line says of a run that has gone through aDone of the
// aTotal seconds of its windows and reached the second aReached:
// "window 3600/86400 s, 2026-12-17 01:00:00".
std::string _T_reach(uint64_t aDone, uint64_t aTotal, int64_t aReached) {
  std::string text =
      "window " + std::to_string(aDone) + "/" + std::to_string(aTotal) + " s";
  const time_t reached = static_cast<time_t>(aReached);
  struct tm utc;
  char date[64];
  if (gmtime_r(&reached, &utc) != nullptr &&
      strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &utc) > 0) {
    text += std::string(", ") + date;
  }
  return text;
}

// Why a run stopped when the catalog of aRoot failed.
std::string _T_catalog_reason(const std::string& aRoot) {
  return "catalog " + aRoot + "/" + kCatalogName +
         " cannot be written: see the log";
}

}  // namespace

sync_run::sync_run(const sync_options& aOptions,
                   std::vector<time_window> aWindows, std::string aRoot,
                   int aRootFd, catalog_feed& aCatalog, sync_state& aState,
                   std::string aTarget)
    : options_(aOptions),
      windows_(std::move(aWindows)),
      root_(std::move(aRoot)),
      root_fd_(aRootFd),
      catalog_(aCatalog),
      state_(aState),
      target_(std::move(aTarget)),
      start_(static_cast<int64_t>(time(nullptr))),
      ledger_([this](const time_window& aWindow) {
        // What the station may still publish for the seconds to come is
        // not covered yet, whatever the window asked for.
        if (aWindow.from_ > start_) return;
        // The coverage never runs ahead of the catalog: the window's rows
        // are committed first, and a window whose rows cannot be is not
        // covered, and stops the run.
        try {
          catalog_.commit();
        } catch (const generic_error&) {
          stopFor(_T_catalog_reason(root_));
          return;
        }
        state_.cover({aWindow.from_, std::min(aWindow.to_, start_)});
      }) {}

int sync_run::run(const std::shared_ptr<grpc::Channel>& aChannel) {
  const auto start = std::chrono::steady_clock::now();
  const std::unique_ptr<kelto::Kelto::Stub> stub =
      kelto::Kelto::NewStub(aChannel);
  const event_export exporter(*aChannel, stop_, root_, options_.deadline_,
                              options_.parallel_, options_.refresh_);
  event_queue_t queue(options_.parallel_);
  std::vector<std::thread> workers;
  // Twice as many workers as image calls in flight: while one waits for the
  // disk to flush its event, another's call runs. One call at a time keeps
  // one worker, and the events in the order the station sent them.
  const unsigned count = options_.parallel_ == 1 ? 1 : 2 * options_.parallel_;
  for (unsigned i = 0; i < count; ++i) {
    workers.emplace_back([&] { work(exporter, queue); });
  }
  for (const time_window& window : windows_) {
    window_seconds_ += _T_seconds(window);
  }
  Progress__Start(0, "events");
  try {
    if (station(*stub)) {
      for (const time_window& window : windows_) {
        if (stop_.stopped()) break;
        page(*stub, window, queue);
        state_.windowDone();
        seconds_done_ += _T_seconds(window);
      }
    }
  } catch (const std::exception&) {
    stopForError();
  }
  queue.close();
  for (std::thread& worker : workers) worker.join();
  try {
    catalog_.finish();
  } catch (const generic_error&) {
    stopFor(_T_catalog_reason(root_));
  }
  if (stop_.stopped()) report_.missed();
  Progress__Finish();
  const std::chrono::duration<double> seconds =
      std::chrono::steady_clock::now() - start;
  // Incomplete with no reason to give: a line could not be printed.
  const bool complete = report_.finish(seconds.count());
  const std::string stopped = stopLine();
  const std::string last = stopped.empty() ? lastLine() : stopped;
  if (!last.empty()) report_.last(last);

  orvim::archive::RunOutcome outcome;
  outcome.set_command("sync");
  outcome.set_started(start_);
  outcome.set_ended(static_cast<int64_t>(time(nullptr)));
  outcome.set_ok(complete && last.empty());
  outcome.set_reason(last);
  outcome.set_exported(report_.exported_count());
  outcome.set_failed(report_.failed_count());
  // Failed events alone do not stop a run: it went through all its work.
  outcome.set_finished(stopped.empty());
  const bool ok = state_.finish(outcome) && outcome.ok();
  report_.log(ok);
  return ok ? 0 : 70;
}

void sync_run::interrupt(int aSignal) {
  LOG_WRITE(LOG_WARNING, "fail: sync (stopped by signal %d)", aSignal);
  stopFor("interrupted by signal " + std::to_string(aSignal), true);
}

void sync_run::stopFor(const std::string& aReason, bool aCancel) {
  {
    std::lock_guard<std::mutex> lock(reason_mutex_);
    if (reason_.empty()) reason_ = aReason;
  }
  stop_.stop(aCancel);
}

void sync_run::stopForError() {
  try {
    throw;
  } catch (const file_error& e) {
    // Logged where it was thrown.
    stopFor(RunReason__Root(root_, e.code()));
  } catch (const generic_error&) {
    // Logged where it was thrown: the catalog or the state.
    stopFor(_T_catalog_reason(root_));
  } catch (const std::exception& e) {
    LOG_WRITE(LOG_ERROR, "fail: exception <%s>", e.what());
    stopFor(std::string("stopped by an error: ") + e.what());
  }
}

std::string sync_run::stopLine() {
  std::lock_guard<std::mutex> lock(reason_mutex_);
  if (!reason_.empty()) return "stopped: " + reason_;
  if (!state_.written()) {
    return "state " + root_ + "/state.json cannot be written: see the log";
  }
  return "";
}

std::string sync_run::lastLine() {
  const std::string failures = report_.failures_line();
  if (!failures.empty()) return failures;
  if (gave_up_) return "missed the events of a crowded second: see the log";
  return "";
}

bool sync_run::station(kelto::Kelto::Stub& aStub) {
  kelto::KeltoInfoResponse info;
  const grpc::Status status =
      StationCalls__Info(aStub, stop_, options_.deadline_, &info);
  if (!status.ok()) {
    stopFor(RunReason__Call("GetInfo", target_, status));
    return false;
  }
  const orvim::archive::ArchiveState state = state_.current();
  const station_match match = StationBinding__Match(state.station(), info);
  if (match == station_match::other && !options_.rebind_) {
    LOG_WRITE(LOG_ERROR, "fail: sync <%s> (another station: %s)", root_.c_str(),
              info.uuid().c_str());
    stopFor(RunReason__OtherStation(root_, state.station(), info));
    return false;
  }
  // Kept whole, written with the state's next write.
  state_.identify(info);
  // A station renamed stays the root's, under its new name.
  if (state.station().uuid() != info.uuid() ||
      state.station().name() != info.name()) {
    orvim::archive::StationIdentity identity;
    identity.set_uuid(info.uuid());
    identity.set_name(info.name());
    identity.set_bound_at(start_);
    state_.bind(identity);
    LOG_WRITE(LOG_INFO, "done: bind <%s> (%s)", root_.c_str(),
              info.uuid().c_str());
  }
  catalog_.station(info);
  return true;
}

void sync_run::page(kelto::Kelto::Stub& aStub, const time_window& aWindow,
                    event_queue_t& aQueue) {
  // A filtered run does not see every event of its windows.
  const bool covers = options_.lanes_.empty() && !options_.plate_;
  window_walk walk(aStub, stop_, aWindow, options_.page_, options_.deadline_,
                   [this](const pager_call& aCall) {
                     return _T_events_request(options_, aCall);
                   });
  kelto::VehicleEventsResponse events;
  time_window taken;
  grpc::Status status;
  for (;;) {
    switch (walk.next(&events, &taken, &status)) {
      case window_walk::step::answer:
        break;
      case window_walk::step::crowded:
        gave_up_ = true;
        report_.missed();
        continue;
      case window_walk::step::failed:
        stopFor(RunReason__Call("GetLatestVehicleEvents", target_, status));
        return;
      case window_walk::step::done:
        return;
    }
    const uint64_t reached =
        seconds_done_ + _T_seconds({aWindow.from_, taken.to_});
    Progress__Share(reached, window_seconds_);
    Progress__Note(_T_reach(reached, window_seconds_, taken.to_));
    const uint64_t window = ledger_.open(taken);
    if (!covers) ledger_.fail(window);
    for (const named_event& named :
         AnswerEvents__Distinct(events.mutable_events(), taken)) {
      report_.seen();
      const std::string& dirName = named.dir_name_;
      if (named.event_ == nullptr) {
        const char* const why = "different events under one name";
        LOG_WRITE(LOG_ERROR, "fail: GetLatestVehicleEvents <%s> (%s)",
                  dirName.c_str(), why);
        report_.failed(dirName, why, state_.acknowledged(dirName));
        state_.failed(dirName, 0, why);
        int64_t second = 0;
        if (EventDirs__Seconds(dirName, &second)) {
          ledger_.fail(window, second);
        } else {
          ledger_.fail(window);
        }
      } else if (!options_.refresh_ &&
                 EventDirs__IsComplete(root_fd_, dirName)) {
        catalog_.heal(dirName);
        report_.skipped(dirName);
        state_.completed(dirName, false);
      } else {
        ledger_.wait(window);
        if (!aQueue.push({std::move(*named.event_), window})) return;
      }
    }
    ledger_.close(window);
  }
}

void sync_run::work(const event_export& aExport, event_queue_t& aQueue) {
  queued_event queued;
  while (aQueue.pop(&queued)) {
    // Once the run stops, the events still waiting are dropped, and their
    // windows are not covered.
    if (stop_.stopped()) continue;
    ledger_.finish(queued.window_, queued.event_.timestamp().seconds(),
                   add(aExport, queued));
  }
}

bool sync_run::add(const event_export& aExport, const queued_event& aQueued) {
  const std::string dirName = Wim::EventPaths__DirName(aQueued.event_);
  std::string why = "the run stopped";
  try {
    uint64_t bytes = 0;
    exported_event done;
    switch (aExport.add(aQueued.event_, &bytes, &done, &why)) {
      case event_export::outcome::exported:
        catalog_.add(dirName, done.record_, done.completed_at_);
        report_.exported(dirName, bytes);
        state_.completed(dirName, true);
        return true;
      case event_export::outcome::failed:
        break;
      case event_export::outcome::dropped:
        return false;
    }
  } catch (const std::exception&) {
    // The next events would fare no better.
    stopForError();
  }
  report_.failed(dirName, why, state_.acknowledged(dirName));
  state_.failed(dirName, aQueued.event_.event_id(), why);
  return false;
}

}  // namespace Ostrel::Support::Orvim::Archive
