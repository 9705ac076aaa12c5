/*
 * Gives the commands that work on an archive root one way to end alike, with a status and a single
 * line of text. Taking the lock and reading the state return an empty optional to let the command
 * go on, or the filled response that ends it, while bad arguments leave as usage_error instead.
 * Making the report prints its own lines and returns a bare status. Nothing is kept here between
 * calls: path, descriptor and lock belong to the caller.
 */
#include "archive/command_steps.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "archive/archive_env.h"
#include "archive/catalog/query_out.h"
#include "archive/lane_check.h"
#include "archive/options/command_args.h"
#include "archive/options/progress_option.h"
#include "archive/progress/progress.h"
#include "archive/report/report_run.h"
#include "archive/report/report_site.h"
#include "archive/run_reason.h"
#include "archive/usage_error.h"
#include "core/errors.h"
#include "log/log.h"

namespace Ostrel::Support::Orvim::Archive {

cli_response CommandSteps__Unwritable(const std::string& aRootPath,
                                      int aError) {
  return cli_response::fail_internal(
      "stopped: " + RunReason__Root(aRootPath, aError) + "\n", "");
}

std::optional<cli_response> CommandSteps__Lock(const archive_root& aRoot,
                                               const std::string& aRootPath,
                                               root_lock* aLock) {
  // Only held lets the command go on. busy has its own status, so that it can be told from failed,
  // which leaves the switch for the shared response built from the error that the lock kept.
  switch (aLock->take(aRoot.fd(), aRootPath)) {
    case root_lock::result::held:
      return std::nullopt;
    case root_lock::result::busy:
      return cli_response(kStatusBusy, "busy: " + aRootPath + "\n", "");
    case root_lock::result::failed:
      break;
  }
  return CommandSteps__Unwritable(aRootPath, aLock->error());
}

std::optional<cli_response> CommandSteps__State(
    int aRootFd, const std::string& aRootPath,
    orvim::archive::ArchiveState* aState) {
  bool found = false;
  // The return value alone decides: what found says is not passed on, so a read that succeeds lets
  // the command go on either way.
  if (ArchiveState__Read(aRootFd, aRootPath, aState, &found)) {
    return std::nullopt;
  }
  return cli_response::fail_internal("stopped: state " + aRootPath + "/" +
                                         kStateFileName +
                                         " cannot be read: see the log\n",
                                     "");
}

void CommandSteps__Print(const std::string& aText) {
  query_out out(stdout);
  out.write(aText);
  out.flush();
}

int CommandSteps__Report(const std::string& aRootPath, int aRootFd,
                         const report_options& aOptions,
                         std::string* aStopped) {
  // The steady clock measures the duration, so a change of the system time meanwhile does not
  // distort it; the report itself is given the wall time.
  const auto start = std::chrono::steady_clock::now();
  report_counts counts;
  try {
    switch (ReportRun__Make(aRootPath, aRootFd, aOptions,
                            static_cast<int64_t>(time(nullptr)), &counts)) {
      case report_result::made:
        break;
      case report_result::busy:
        CommandSteps__Print("busy: " + aRootPath + "/" + kReportDirName + "\n");
        return kStatusBusy;
      case report_result::failed:
        *aStopped = "stopped: report cannot be made: see the log";
        break;
    }
  } catch (const file_error& e) {
    *aStopped = "stopped: " + RunReason__Root(aRootPath, e.code());
  }
  Progress__Finish();
  // The text doubles as the failure flag, so *aStopped must be empty on entry: words left from an
  // earlier step would turn a report that was made into status 70.
  if (!aStopped->empty()) {
    CommandSteps__Print(*aStopped + "\n");
    return 70;
  }
  const std::chrono::duration<double> seconds =
      std::chrono::steady_clock::now() - start;
  CommandSteps__Print(ReportRun__Summary(aRootPath, counts, seconds.count()));
  return 0;
}

std::string CommandSteps__RootOnly(const cli_request& aRequest,
                                   const char* aName) {
  command_args args;
  std::string problem;
  bool progress = true;
  // The first argument is skipped, so args_ must hold at least one entry. The "takes no argument"
  // refusal needs a successful read; what a failed read put into problem is handled below.
  if (args.read(std::vector<std::string>(aRequest.args_.begin() + 1,
                                         aRequest.args_.end()),
                {kProgressOption}, {}, &problem) &&
      !args.positional().empty()) {
    LOG_WRITE(LOG_ERROR, "fail: parse <%s> (an argument given)", aName);
    throw usage_error(std::string(aName) + " takes no argument");
  }
  // The progress option is looked at only while problem is empty, so an earlier parse problem is
  // not overwritten by a later one.
  if (!problem.empty() || !ProgressOption__Read(args, &progress, &problem)) {
    LOG_WRITE(LOG_ERROR, "fail: parse <%s> (%s)", aName, problem.c_str());
    throw usage_error(problem);
  }
  // Opened only once the arguments are accepted, so a refused command line starts no progress.
  Progress__Open(aName, progress);
  return ArchiveEnv__RootDir();
}

void CommandSteps__CheckLanes(const char* aName,
                              const std::vector<std::string>& aAsked,
                              const std::vector<std::string>& aKnown) {
  const std::string problem = LaneCheck__Problem(aAsked, aKnown);
  if (problem.empty()) return;
  LOG_WRITE(LOG_ERROR, "fail: parse <%s> (%s)", aName, problem.c_str());
  throw usage_error(problem);
}

}  // namespace Ostrel::Support::Orvim::Archive
