#include "archive/archive_engine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <map>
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
#include "archive/catalog_rebuild.h"
#include "archive/command_help.h"
#include "archive/command_steps.h"
#include "archive/near_miss.h"
#include "archive/options/command_args.h"
#include "archive/progress/progress.h"
#include "archive/prune.h"
#include "archive/prune_options.h"
#include "archive/report/report_options.h"
#include "archive/root_lock.h"
#include "archive/state/archive_state.h"
#include "archive/station_entry.h"
#include "archive/status/status_format.h"
#include "archive/status/status_health.h"
#include "archive/status_gather.h"
#include "archive/usage_error.h"
#include "archive/zone/zone.h"
#include "core/errors.h"
#include "log/log.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

// "catalog", which takes no argument: the catalog made again from the tree.
cli_response _T_catalog(const cli_request& aRequest) {
  const std::string rootPath = CommandSteps__RootOnly(aRequest, "catalog");
  archive_root root;
  if (!root.open(rootPath))
    return CommandSteps__Unwritable(rootPath, root.error());
  root_lock lock;
  if (const auto refused = CommandSteps__Lock(root, rootPath, &lock))
    return *refused;
  return cli_response(CatalogRebuild__Run(rootPath, root.fd(), stdout), "", "");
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
  CommandSteps__CheckLanes(aName, options.filter_.lanes_,
                           CatalogStation__LaneNames(db));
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
  CommandSteps__Print(StatusFormat__Write(report, format));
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
  Progress__Open("report", options.progress_);
  const std::string rootPath = ArchiveEnv__RootDir();
  archive_root root;
  if (!root.open(rootPath))
    return CommandSteps__Unwritable(rootPath, root.error());
  // A damaged catalog is not the report's to mend: it holds no lock. It
  // says so, and which command mends it.
  const std::string catalogPath = rootPath + "/" + kCatalogName;
  catalog_db catalog;
  if (!catalog.open(catalogPath, catalog_db::access::read) &&
      catalog.damaged()) {
    CommandSteps__Print(
        "stopped: catalog " + catalogPath +
        " is damaged: the next sync or repair builds it again, as "
        "orvim-archive catalog does\n");
    return cli_response::fail_internal("", "");
  }
  std::string stopped;
  return cli_response(
      CommandSteps__Report(rootPath, root.fd(), options, &stopped), "", "");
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
  if (!root.open(rootPath))
    return CommandSteps__Unwritable(rootPath, root.error());
  root_lock lock;
  if (const auto refused = CommandSteps__Lock(root, rootPath, &lock))
    return *refused;
  int status = 0;
  const std::string line =
      Acknowledge__Run(rootPath, root.fd(), dir, reason,
                       static_cast<int64_t>(time(nullptr)), &status);
  return cli_response(status, line + "\n", "");
}

// "prune older-than=DAYS", under the root's lock.
cli_response _T_prune(const cli_request& aRequest) {
  int64_t through = 0;
  bool progress = true;
  std::string problem;
  if (!PruneOptions__Parse(_T_options(aRequest),
                           static_cast<int64_t>(time(nullptr)), &through,
                           &progress, &problem)) {
    LOG_WRITE(LOG_ERROR, "fail: parse <prune> (%s)", problem.c_str());
    throw usage_error(problem);
  }
  Progress__Open("prune", progress);
  const std::string rootPath = ArchiveEnv__RootDir();
  archive_root root;
  if (!root.open(rootPath))
    return CommandSteps__Unwritable(rootPath, root.error());
  root_lock lock;
  if (const auto refused = CommandSteps__Lock(root, rootPath, &lock))
    return *refused;
  orvim::archive::ArchiveState state;
  if (const auto refused = CommandSteps__State(root.fd(), rootPath, &state)) {
    return *refused;
  }
  prune_counts counts;
  bool done = false;
  try {
    done = Prune__Run(rootPath, root.fd(), through, &state, &counts);
  } catch (const generic_error&) {
    // Logged where it was thrown; what was done is counted all the same.
  }
  Progress__Finish();
  CommandSteps__Print(Prune__Summary(counts, through));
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

// Erases the progress line when a command ends, however it ends, before
// the framework prints what the command answered.
class _T_progress_end {
 public:
  _T_progress_end() = default;
  _T_progress_end(const _T_progress_end&) = delete;
  _T_progress_end& operator=(const _T_progress_end&) = delete;
  ~_T_progress_end() { Progress__Finish(); }
};

}  // namespace

std::string archive_engine::usage() { return CommandHelp__Usage(); }

cli_response archive_engine::activate(const cli_request& aRequest) {
  using handler_t = cli_response (*)(const cli_request&);
  static const std::map<std::string, handler_t> actions = {
      {"catalog", _T_catalog},
      {"sync", StationEntry__Run},
      {"verify", StationEntry__Run},
      {"events", _T_events},
      {"stats", _T_stats},
      {"repair", StationEntry__Run},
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
    const _T_progress_end progressEnd;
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
