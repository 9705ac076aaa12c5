#include "archive/archive_engine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "archive/acknowledge.h"
#include "archive/archive_env.h"
#include "archive/archive_root.h"
#include "archive/catalog/catalog_db.h"
#include "archive/catalog/catalog_station.h"
#include "archive/catalog/event_query.h"
#include "archive/catalog/query_out.h"
#include "archive/catalog/stats_query.h"
#include "archive/catalog_feed.h"
#include "archive/catalog_heal.h"
#include "archive/catalog_rebuild.h"
#include "archive/command_help.h"
#include "archive/lane_check.h"
#include "archive/near_miss.h"
#include "archive/prune.h"
#include "archive/prune_options.h"
#include "archive/repair_run.h"
#include "archive/report/report_options.h"
#include "archive/report/report_run.h"
#include "archive/report/report_site.h"
#include "archive/root_lock.h"
#include "archive/run_reason.h"
#include "archive/signal_watch.h"
#include "archive/state/archive_state.h"
#include "archive/station_calls.h"
#include "archive/status/status_format.h"
#include "archive/status/status_health.h"
#include "archive/status_gather.h"
#include "archive/sync_options.h"
#include "archive/sync_plan.h"
#include "archive/sync_run.h"
#include "archive/sync_state.h"
#include "archive/usage_error.h"
#include "archive/verify.h"
#include "archive/zone/zone.h"
#include "core/errors.h"
#include "log/log.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

// The status of a sync that finds its root held by another one.
constexpr int kStatusBusy = 75;

// The response of a command that cannot write the root aRootPath, as the
// call that failed with aError says: why, in one line, and 70.
cli_response _T_unwritable(const std::string& aRootPath, int aError) {
  return cli_response::fail_internal(
      "stopped: " + RunReason__Root(aRootPath, aError) + "\n", "");
}

// Takes the lock of aRoot, at aRootPath, into *aLock; when it cannot be
// had, the response that ends the command: "busy: <root>" with 75 when
// another writer holds it, 70 when it fails.
std::optional<cli_response> _T_lock(const archive_root& aRoot,
                                    const std::string& aRootPath,
                                    root_lock* aLock) {
  switch (aLock->take(aRoot.fd(), aRootPath)) {
    case root_lock::result::held:
      return std::nullopt;
    case root_lock::result::busy:
      return cli_response(kStatusBusy, "busy: " + aRootPath + "\n", "");
    case root_lock::result::failed:
      break;
  }
  return _T_unwritable(aRootPath, aLock->error());
}

// Opens the root aRootPath into *aRoot, making it when it is missing, and
// takes its lock into *aLock, for a command that writes events; the
// response that ends the command when one cannot be had.
std::optional<cli_response> _T_open_writer(const std::string& aRootPath,
                                           archive_root* aRoot,
                                           root_lock* aLock) {
  if (!aRoot->open(aRootPath)) return _T_unwritable(aRootPath, aRoot->error());
  return _T_lock(*aRoot, aRootPath, aLock);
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

// The state of the root aRootPath, open as aRootFd; the response that ends
// the command when it cannot be read.
std::optional<cli_response> _T_state(int aRootFd, const std::string& aRootPath,
                                     orvim::archive::ArchiveState* aState) {
  bool found = false;
  if (ArchiveState__Read(aRootFd, aRootPath, aState, &found)) {
    return std::nullopt;
  }
  return cli_response::fail_internal("stopped: state " + aRootPath + "/" +
                                         kStateFileName +
                                         " cannot be read: see the log\n",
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

// Writes aText whole to standard output; throws internal_error (logged)
// when it cannot.
void _T_print(const std::string& aText) {
  query_out out(stdout);
  out.write(aText);
  out.flush();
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
  try {
    _T_print(Prune__Summary(counts, through));
  } catch (const generic_error&) {
    // Logged; the sync still runs, and its own lines meet the same fate.
  }
  return done;
}

// Makes the report of the root aRootPath, open as aRootFd, with aOptions
// and prints its lines. Returns 0 when it was made; 75 when another report
// holds it, having printed "busy: <root>/report"; 70 when it could not be
// made (logged), having printed why, which *aStopped holds.
int _T_report(const std::string& aRootPath, int aRootFd,
              const report_options& aOptions, std::string* aStopped) {
  const auto start = std::chrono::steady_clock::now();
  report_counts counts;
  try {
    switch (ReportRun__Make(aRootPath, aRootFd, aOptions,
                            static_cast<int64_t>(time(nullptr)), &counts)) {
      case report_result::made:
        break;
      case report_result::busy:
        _T_print("busy: " + aRootPath + "/" + kReportDirName + "\n");
        return kStatusBusy;
      case report_result::failed:
        *aStopped = "stopped: report cannot be made: see the log";
        break;
    }
  } catch (const file_error& e) {
    *aStopped = "stopped: " + RunReason__Root(aRootPath, e.code());
  }
  if (!aStopped->empty()) {
    _T_print(*aStopped + "\n");
    return 70;
  }
  const std::chrono::duration<double> seconds =
      std::chrono::steady_clock::now() - start;
  _T_print(ReportRun__Summary(aRootPath, counts, seconds.count()));
  return 0;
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

// Throws usage_error (logged as a refusal of the command aName) when one of
// aAsked, the lanes that lane= names, is not one of aKnown, the station's.
void _T_check_lanes(const char* aName, const std::vector<std::string>& aAsked,
                    const std::vector<std::string>& aKnown) {
  const std::string problem = LaneCheck__Problem(aAsked, aKnown);
  if (problem.empty()) return;
  LOG_WRITE(LOG_ERROR, "fail: parse <%s> (%s)", aName, problem.c_str());
  throw usage_error(problem);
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
  const std::string rootPath = ArchiveEnv__RootDir();
  std::string target = ArchiveEnv__Target();
  _T_require_root(options, rootPath);
  archive_root root;
  root_lock lock;
  if (const auto refused = _T_open_writer(rootPath, &root, &lock)) {
    return *refused;
  }
  orvim::archive::ArchiveState state;
  if (const auto refused = _T_state(root.fd(), rootPath, &state)) {
    return *refused;
  }
  std::vector<std::string> lanes;
  for (const auto& lane : state.station_info().lanes()) {
    lanes.push_back(lane.name());
  }
  _T_check_lanes("sync", options.lanes_, lanes);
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
    if (_T_report(rootPath, root.fd(), report_options(), &stopped) == 70) {
      _T_record_report(root, rootPath, &lock, outcome, success, stopped);
      status = 70;
    }
  }
  if (pruned) return cli_response(status, "", "");
  return cli_response::fail_internal("stopped: prune failed: see the log\n",
                                     "");
}

// The root of a command that takes no argument, named aName: throws
// usage_error (logged) when an argument is given or ROOT_DIR is not usable.
std::string _T_root_only(const cli_request& aRequest, const char* aName) {
  if (aRequest.args_.size() != 1) {
    LOG_WRITE(LOG_ERROR, "fail: parse <%s> (an argument given)", aName);
    throw usage_error(std::string(aName) + " takes no argument");
  }
  return ArchiveEnv__RootDir();
}

// "catalog", which takes no argument: the catalog made again from the tree.
cli_response _T_catalog(const cli_request& aRequest) {
  const std::string rootPath = _T_root_only(aRequest, "catalog");
  archive_root root;
  if (!root.open(rootPath)) return _T_unwritable(rootPath, root.error());
  root_lock lock;
  if (const auto refused = _T_lock(root, rootPath, &lock)) return *refused;
  return cli_response(CatalogRebuild__Run(rootPath, root.fd(), stdout), "", "");
}

// "verify", which takes no argument.
cli_response _T_verify(const cli_request& aRequest) {
  return cli_response(Verify__Run(_T_root_only(aRequest, "verify"), stdout), "",
                      "");
}

// "repair", which takes no argument: the damaged events fetched again.
cli_response _T_repair(const cli_request& aRequest) {
  const std::string rootPath = _T_root_only(aRequest, "repair");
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

// "events" and "stats": aName's arguments read by aParse, its answer from
// the catalog written by aRun to standard output, as a table on a terminal
// and as CSV elsewhere unless format= says otherwise.
template <typename options_t>
cli_response _T_ask(const cli_request& aRequest, const char* aName,
                    bool (*aParse)(const std::vector<std::string>&, int64_t,
                                   query_format, options_t*, std::string*),
                    uint64_t (*aRun)(const catalog_db&, const options_t&,
                                     query_out&)) {
  options_t options;
  std::string problem;
  const std::vector<std::string> args(aRequest.args_.begin() + 1,
                                      aRequest.args_.end());
  const query_format format =
      isatty(STDOUT_FILENO) ? query_format::kTable : query_format::kCsv;
  if (!Zone__Use(ArchiveEnv__Zone(), &problem)) {
    LOG_WRITE(LOG_ERROR, "fail: getenv <ORVIM_ARCHIVE_TZ> (%s)",
              problem.c_str());
    throw usage_error("ORVIM_ARCHIVE_TZ: " + problem);
  }
  if (!aParse(args, static_cast<int64_t>(time(nullptr)), format, &options,
              &problem)) {
    LOG_WRITE(LOG_ERROR, "fail: parse <%s> (%s)", aName, problem.c_str());
    throw usage_error(problem);
  }
  const std::string rootPath = ArchiveEnv__RootDir();
  catalog_db db;
  if (!db.open(rootPath + "/" + kCatalogName, catalog_db::access::read)) {
    return cli_response::fail_internal("", "");
  }
  _T_check_lanes(aName, options.filter_.lanes_, CatalogStation__LaneNames(db));
  // A reader that goes away is then a write that fails, logged, rather
  // than an end without a word.
  signal(SIGPIPE, SIG_IGN);
  query_out out(stdout);
  const uint64_t rows = aRun(db, options, out);
  out.flush();
  LOG_WRITE(LOG_INFO, "done: %s <%s> (rows:%llu)", aName, db.path().c_str(),
            static_cast<unsigned long long>(rows));
  return cli_response::done("", "");
}

cli_response _T_events(const cli_request& aRequest) {
  return _T_ask(aRequest, "events", QueryOptions__ParseEvents, EventQuery__Run);
}

cli_response _T_stats(const cli_request& aRequest) {
  return _T_ask(aRequest, "stats", QueryOptions__ParseStats, StatsQuery__Run);
}

// The arguments of aRequest after the command's name.
std::vector<std::string> _T_options(const cli_request& aRequest) {
  return std::vector<std::string>(aRequest.args_.begin() + 1,
                                  aRequest.args_.end());
}

// "status [format=text|json|prometheus]": the report of the root, read
// without a station and without the root's lock; 0 when all is well.
cli_response _T_status(const cli_request& aRequest) {
  status_format format;
  int64_t maxAge = 0;
  std::string problem;
  if (!StatusFormat__Parse(_T_options(aRequest), &format, &maxAge, &problem)) {
    LOG_WRITE(LOG_ERROR, "fail: parse <status> (%s)", problem.c_str());
    throw usage_error(problem);
  }
  const std::string rootPath = ArchiveEnv__RootDir();
  const orvim::archive::StatusReport report =
      StatusGather__Read(rootPath, static_cast<int64_t>(time(nullptr)), maxAge);
  _T_print(StatusFormat__Write(report, format));
  LOG_WRITE(LOG_INFO, "done: status <%s> (health:%s, problems:%d)",
            rootPath.c_str(), StatusHealth__Name(report.health()),
            report.problems_size());
  return cli_response(StatusHealth__ExitStatus(report.health()), "", "");
}

// "report [<min-ts> <max-ts> | last=SECONDS] [max-gvw=N]": the root's
// report, from its catalog, state and tree, without a station and without
// the root's lock, which a sync may hold for long: the report writes only
// into its own folder, every file whole.
cli_response _T_report_command(const cli_request& aRequest) {
  report_options options;
  std::string problem;
  if (!ReportOptions__Parse(_T_options(aRequest),
                            static_cast<int64_t>(time(nullptr)), &options,
                            &problem)) {
    LOG_WRITE(LOG_ERROR, "fail: parse <report> (%s)", problem.c_str());
    throw usage_error(problem);
  }
  const std::string rootPath = ArchiveEnv__RootDir();
  archive_root root;
  if (!root.open(rootPath)) return _T_unwritable(rootPath, root.error());
  // A damaged catalog is not the report's to mend: it holds no lock. It
  // says so, and which command mends it.
  const std::string catalogPath = rootPath + "/" + kCatalogName;
  catalog_db catalog;
  if (!catalog.open(catalogPath, catalog_db::access::read) &&
      catalog.damaged()) {
    _T_print("stopped: catalog " + catalogPath +
             " is damaged: the next sync or repair builds it again, as "
             "orvim-archive catalog does\n");
    return cli_response::fail_internal("", "");
  }
  std::string stopped;
  return cli_response(_T_report(rootPath, root.fd(), options, &stopped), "",
                      "");
}

// "acknowledge <dir> reason=TEXT", under the root's lock, in a root that
// exists.
cli_response _T_acknowledge(const cli_request& aRequest) {
  std::string dir, reason, problem;
  if (!Acknowledge__Parse(_T_options(aRequest), &dir, &reason, &problem)) {
    LOG_WRITE(LOG_ERROR, "fail: parse <acknowledge> (%s)", problem.c_str());
    throw usage_error(problem);
  }
  const std::string rootPath = ArchiveEnv__RootDir();
  struct stat st;
  if (stat(rootPath.c_str(), &st) != 0) {
    LOG_WRITE(LOG_ERROR, "fail: stat <%s> (%s)", rootPath.c_str(),
              strerror(errno));
    return cli_response::fail_internal("not failing: " + dir + "\n", "");
  }
  archive_root root;
  if (!root.open(rootPath)) return _T_unwritable(rootPath, root.error());
  root_lock lock;
  if (const auto refused = _T_lock(root, rootPath, &lock)) return *refused;
  int status = 0;
  const std::string line =
      Acknowledge__Run(rootPath, root.fd(), dir, reason,
                       static_cast<int64_t>(time(nullptr)), &status);
  return cli_response(status, line + "\n", "");
}

// "prune older-than=DAYS", under the root's lock.
cli_response _T_prune(const cli_request& aRequest) {
  int64_t through = 0;
  std::string problem;
  if (!PruneOptions__Parse(_T_options(aRequest),
                           static_cast<int64_t>(time(nullptr)), &through,
                           &problem)) {
    LOG_WRITE(LOG_ERROR, "fail: parse <prune> (%s)", problem.c_str());
    throw usage_error(problem);
  }
  const std::string rootPath = ArchiveEnv__RootDir();
  archive_root root;
  if (!root.open(rootPath)) return _T_unwritable(rootPath, root.error());
  root_lock lock;
  if (const auto refused = _T_lock(root, rootPath, &lock)) return *refused;
  orvim::archive::ArchiveState state;
  if (const auto refused = _T_state(root.fd(), rootPath, &state)) {
    return *refused;
  }
  prune_counts counts;
  bool done = false;
  try {
    done = Prune__Run(rootPath, root.fd(), through, &state, &counts);
  } catch (const generic_error&) {
    // Logged where it was thrown; what was done is counted all the same.
  }
  _T_print(Prune__Summary(counts, through));
  return cli_response(done ? 0 : 70, "", "");
}

// "help [<command>]" and "--help": the help of the program or of one
// command, on standard output.
cli_response _T_help(const cli_request& aRequest) {
  if (aRequest.args_.size() > 2) {
    LOG_WRITE(LOG_ERROR, "fail: parse <help> (more than one command)");
    throw usage_error("help takes one command at most");
  }
  if (aRequest.args_.size() == 1) {
    return cli_response::done(CommandHelp__Overview(), "");
  }
  const command_help* command = CommandHelp__Find(aRequest.args_[1]);
  if (command == nullptr) {
    LOG_WRITE(LOG_ERROR, "fail: parse <help> (unknown command %s)",
              aRequest.args_[1].c_str());
    throw usage_error("unknown command " + aRequest.args_[1]);
  }
  return cli_response::done(CommandHelp__Text(*command), "");
}

// aRequest as the help of its command when it asks "<command> --help".
std::optional<cli_request> _T_asks_help(const cli_request& aRequest) {
  if (aRequest.args_.size() != 2 || aRequest.args_[1] != "--help") {
    return std::nullopt;
  }
  return cli_request(aRequest.path_, {"help", aRequest.args_[0]},
                     aRequest.env_);
}

}  // namespace

std::string archive_engine::usage() { return CommandHelp__Usage(); }

cli_response archive_engine::activate(const cli_request& aRequest) {
  using handler_t = cli_response (*)(const cli_request&);
  static const std::map<std::string, handler_t> actions = {
      {"catalog", _T_catalog},
      {"sync", _T_sync},
      {"verify", _T_verify},
      {"events", _T_events},
      {"stats", _T_stats},
      {"repair", _T_repair},
      {"status", _T_status},
      {"prune", _T_prune},
      {"report", _T_report_command},
      {"acknowledge", _T_acknowledge},
      {"help", _T_help},
      {"--help", _T_help},
  };
  try {
    const auto action = aRequest.args_.empty()
                            ? actions.end()
                            : actions.find(aRequest.args_[0]);
    if (action == actions.end()) {
      LOG_WRITE(LOG_ERROR, "fail: not_found_error");
      throw usage_error(aRequest.args_.empty()
                            ? "no command given"
                            : "unknown command " + aRequest.args_[0]);
    }
    if (const std::optional<cli_request> help = _T_asks_help(aRequest)) {
      return _T_help(*help);
    }
    return action->second(aRequest);
  } catch (const usage_error& e) {
    // What the request probably meant goes on the problem's line.
    const std::string meant = NearMiss__Suggest(aRequest.args_);
    return cli_response::fail_external(
        e.problem() + (meant.empty() ? "" : ": did you mean " + meant + "?") +
            "\n" + usage(),
        "");
  } catch (const external_error&) {
    return cli_response::fail_external(usage(), "");
  }
}

}  // namespace Ostrel::Support::Orvim::Archive
