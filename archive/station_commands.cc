// StationEntry__Run of orvim-archive-station: "sync", "repair" and "verify"
// run here, with the station client, the RPC library and OpenSSL.
#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_env.h"
#include "archive/archive_root.h"
#include "archive/catalog/catalog_db.h"
#include "archive/catalog_feed.h"
#include "archive/catalog_heal.h"
#include "archive/command_steps.h"
#include "archive/progress/progress.h"
#include "archive/prune.h"
#include "archive/prune_options.h"
#include "archive/repair_run.h"
#include "archive/report/report_options.h"
#include "archive/root_lock.h"
#include "archive/signal_watch.h"
#include "archive/state/archive_state.h"
#include "archive/station_calls.h"
#include "archive/station_entry.h"
#include "archive/sync_options.h"
#include "archive/sync_plan.h"
#include "archive/sync_run.h"
#include "archive/sync_state.h"
#include "archive/usage_error.h"
#include "archive/verify.h"
#include "core/errors.h"
#include "log/log.h"
#include "src/kelto/library_log.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

// Opens the root aRootPath into *aRoot, making it when it is missing, and
// takes its lock into *aLock, for a command that writes events; the
// response that ends the command when one cannot be had.
std::optional<cli_response> _T_open_writer(const std::string& aRootPath,
                                           archive_root* aRoot,
                                           root_lock* aLock) {
  if (!aRoot->open(aRootPath))
    return CommandSteps__Unwritable(aRootPath, aRoot->error());
  return CommandSteps__Lock(*aRoot, aRootPath, aLock);
}

// Opens the catalog of the locked root aRootPath, open as aRootFd and with
// the state *aState, into *aCatalog, rebuilt first when it is damaged
// (catalog_heal.h); the response that ends the command when it cannot be
// used. A catalog that cannot be used stops the command before any event
// is written.
std::optional<cli_response> _T_open_catalog(
    const std::string& aRootPath, int aRootFd, int64_t aNow,
    orvim::archive::ArchiveState* aState, catalog_feed* aCatalog) {
  if (CatalogHeal__Open(aRootPath, aRootFd, aNow, aState, stdout, aCatalog)) {
    return std::nullopt;
  }
  return cli_response::fail_internal("stopped: catalog " + aRootPath + "/" +
                                         kCatalogName +
                                         " cannot be used: see the log\n",
                                     "");
}

// The windows of a sync with aOptions into the root whose state is aState;
// throws usage_error when a catch-up has no coverage to start from.
std::vector<time_window> _T_windows(const sync_options& aOptions,
                                    const orvim::archive::ArchiveState& aState,
                                    int64_t aNow) {
  std::vector<time_window> windows;
  std::string problem;
  if (!SyncPlan__Windows(aOptions, aState, aNow, &windows, &problem)) {
    LOG_WRITE(LOG_ERROR, "fail: parse <sync> (%s)", problem.c_str());
    throw usage_error(problem);
  }
  return windows;
}

// A catch-up into a root that does not exist yet has nothing to start
// from: refused before the root is made.
void _T_require_root(const sync_options& aOptions, const std::string& aRoot) {
  struct stat root;
  if (!aOptions.catch_up_ || stat(aRoot.c_str(), &root) == 0) return;
  _T_windows(aOptions, orvim::archive::ArchiveState(), 0);
}

// Prunes the events of the root aRootPath, open as aRootFd, that are older
// than the retention of aOptions, if it has one, updating *aState and
// printing the prune's line; false when the prune fell short (logged).
bool _T_retain(const sync_options& aOptions, const std::string& aRootPath,
               int aRootFd, int64_t aNow,
               orvim::archive::ArchiveState* aState) {
  if (aOptions.retention_ == 0) return true;
  const int64_t through = PruneOptions__Through(aNow, aOptions.retention_);
  prune_counts counts;
  bool done = false;
  try {
    done = Prune__Run(aRootPath, aRootFd, through, aState, &counts);
  } catch (const generic_error&) {
    // Logged where it was thrown; what was done stays done.
  }
  Progress__Finish();
  try {
    CommandSteps__Print(Prune__Summary(counts, through));
  } catch (const generic_error&) {
    // Logged; the sync still runs, and its own lines meet the same fate.
  }
  return done;
}

// Records in the state of aRoot, at aRootPath, that the run aRun, which
// the state holds as its last, stopped at its report for aReason: a failed
// run, and the last success it had before, aSuccess, back in its place.
// The lock was let go for the report: it is taken again, waiting a while
// for another run; one that ran since has the last word, and is left as it
// is.
void _T_record_report(const archive_root& aRoot, const std::string& aRootPath,
                      root_lock* aLock, const orvim::archive::RunOutcome& aRun,
                      const orvim::archive::RunOutcome& aSuccess,
                      const std::string& aReason) {
  if (aLock->wait(aRoot.fd(), aRootPath, 60) != root_lock::result::held) {
    LOG_WRITE(LOG_ERROR, "fail: record <%s> (the report's failure: busy)",
              aRootPath.c_str());
    return;
  }
  orvim::archive::ArchiveState state;
  bool found = false;
  if (!ArchiveState__Read(aRoot.fd(), aRootPath, &state, &found) ||
      state.last_run().started() != aRun.started() ||
      state.last_run().command() != aRun.command()) {
    return;
  }
  orvim::archive::RunOutcome failed = aRun;
  failed.set_ok(false);
  failed.set_finished(false);
  failed.set_reason(aReason);
  *state.mutable_last_run() = failed;
  *state.mutable_last_failure() = failed;
  if (aSuccess.command().empty()) {
    state.clear_last_success();
  } else {
    *state.mutable_last_success() = aSuccess;
  }
  try {
    ArchiveState__Write(aRootPath, state);
  } catch (const generic_error&) {
    // Logged where it was thrown.
  }
}

// "sync": the request's first argument is the command's name.
cli_response _T_sync(const cli_request& aRequest) {
  sync_options options;
  std::string problem;
  const std::vector<std::string> args(aRequest.args_.begin() + 1,
                                      aRequest.args_.end());
  const int64_t now = static_cast<int64_t>(time(nullptr));
  if (!SyncOptions__Parse(args, now, &options, &problem)) {
    LOG_WRITE(LOG_ERROR, "fail: parse <sync> (%s)", problem.c_str());
    throw usage_error(problem);
  }
  Progress__Open("sync", options.progress_);
  const std::string rootPath = ArchiveEnv__RootDir();
  std::string target = ArchiveEnv__Target();
  _T_require_root(options, rootPath);
  archive_root root;
  root_lock lock;
  if (const auto refused = _T_open_writer(rootPath, &root, &lock)) {
    return *refused;
  }
  orvim::archive::ArchiveState state;
  if (const auto refused = CommandSteps__State(root.fd(), rootPath, &state)) {
    return *refused;
  }
  std::vector<std::string> lanes;
  for (const auto& lane : state.station_info().lanes()) {
    lanes.push_back(lane.name());
  }
  CommandSteps__CheckLanes("sync", options.lanes_, lanes);
  catalog_feed catalog;
  if (const auto refused =
          _T_open_catalog(rootPath, root.fd(), now, &state, &catalog)) {
    return *refused;
  }
  // A retention applies whatever the station does, before any window is
  // planned, so that nothing pruned is asked for again.
  const bool pruned = _T_retain(options, rootPath, root.fd(), now, &state);
  std::vector<time_window> windows = _T_windows(options, state, now);
  const orvim::archive::RunOutcome success = state.last_success();
  sync_state kept(rootPath, std::move(state), "sync", now, windows.size());
  sync_run run(options, std::move(windows), rootPath, root.fd(), catalog, kept,
               target);
  // Before the RPC library starts any thread, so that all of them leave
  // the signals to the watch.
  const signal_watch watch([&run](int aSignal) { run.interrupt(aSignal); });
  const std::shared_ptr<grpc::Channel> channel = StationCalls__Channel(target);
  int status = run.run(channel);
  CatalogHeal__AfterRun(rootPath, root.fd(), catalog);
  // A run that went through its work, failed events or not, changed the
  // archive, and the report shows those events; after a run that stopped,
  // its last line says why, and the report waits for a run that finishes.
  // The report needs no lock of the root's: another run may start.
  const orvim::archive::RunOutcome outcome = kept.current().last_run();
  if (options.report_ && outcome.finished()) {
    lock.release();
    // Another report at work brings it up to date as well: no fault.
    std::string stopped;
    if (CommandSteps__Report(rootPath, root.fd(), report_options(), &stopped) ==
        70) {
      _T_record_report(root, rootPath, &lock, outcome, success, stopped);
      status = 70;
    }
  }
  if (pruned) return cli_response(status, "", "");
  return cli_response::fail_internal("stopped: prune failed: see the log\n",
                                     "");
}

// "verify", which takes no argument.
cli_response _T_verify(const cli_request& aRequest) {
  return cli_response(
      Verify__Run(CommandSteps__RootOnly(aRequest, "verify"), stdout), "", "");
}

// "repair", which takes no argument: the damaged events fetched again.
cli_response _T_repair(const cli_request& aRequest) {
  const std::string rootPath = CommandSteps__RootOnly(aRequest, "repair");
  const std::string target = ArchiveEnv__Target();
  archive_root root;
  root_lock lock;
  if (const auto refused = _T_open_writer(rootPath, &root, &lock)) {
    return *refused;
  }
  // A state that cannot be read (logged) tells nothing of the station:
  // nothing is done, and nothing printed.
  orvim::archive::ArchiveState state;
  bool found = false;
  if (!ArchiveState__Read(root.fd(), rootPath, &state, &found)) {
    return cli_response::fail_internal("", "");
  }
  catalog_feed catalog;
  if (const auto refused = _T_open_catalog(rootPath, root.fd(),
                                           static_cast<int64_t>(time(nullptr)),
                                           &state, &catalog)) {
    return *refused;
  }
  repair_run run(rootPath, root.fd(), catalog, std::move(state));
  const signal_watch watch([&run](int aSignal) { run.interrupt(aSignal); });
  const int status = run.run(StationCalls__Channel(target));
  CatalogHeal__AfterRun(rootPath, root.fd(), catalog);
  return cli_response(status, "", "");
}

}  // namespace

cli_response StationEntry__Run(const cli_request& aRequest) {
  Wim::RouteLibraryLogs();
  const std::string& name = aRequest.args_.at(0);
  if (name == "sync") return _T_sync(aRequest);
  if (name == "repair") return _T_repair(aRequest);
  return _T_verify(aRequest);
}

}  // namespace Ostrel::Support::Orvim::Archive
