/*
 * Judges a status report in place and maps the resulting health to an exit status and a printed
 * name. The time of the last progress is worked out first, because the judgement reads it; the
 * health follows, and the healthy flag is derived from its exit status. An unreadable state or a
 * run in progress settles the health at once. Otherwise the checks run one after another, each
 * adding its problem and lowering the health if it is worse.
 */
#include "archive/status/status_health.h"

#include <algorithm>
#include <string>

namespace Ostrel::Support::Orvim::Archive {

using orvim::archive::StatusReport;

namespace {

// The first health of aReport, in the order of status.proto, and its
// problems into aReport.
StatusReport::Health _T_judge(StatusReport* aReport) {
  auto problem = [aReport](const std::string& aText) {
    aReport->add_problems(aText);
  };
  // Returns before the run, coverage and verify checks, so only the catalog can add a second
  // problem here.
  if (aReport->state() == StatusReport::UNREADABLE) {
    problem("state.json unreadable");
    if (aReport->catalog() == StatusReport::UNREADABLE) {
      problem("catalog unreadable");
    }
    return StatusReport::FAILING;
  }
  const int64_t now = aReport->now();
  const int64_t maxAge = aReport->max_age();
  // The limit itself still counts as progress: with max_age 1800 and an update at 1000, the run is
  // RUNNING at 2800 and STALE at 2801. Either way the checks below are skipped.
  if (aReport->has_running()) {
    if (now - aReport->running().updated() <= maxAge) {
      return StatusReport::RUNNING;
    }
    problem("running without progress since " +
            std::to_string(aReport->running().updated()));
    return StatusReport::STALE;
  }
  StatusReport::Health health = StatusReport::OK;
  // Health can only go down, so the order of the checks below decides the order of the problems,
  // not the result.
  const auto worse = [&health](StatusReport::Health aHealth) {
    // FAILING < NEVER_RUN < STALE < DEGRADED < OK in the enum's order.
    health = std::min(health, aHealth);
  };
  if (aReport->killed()) {
    problem("last run killed");
    worse(StatusReport::FAILING);
  }
  if (!aReport->has_last_run()) {
    problem("no run recorded");
    worse(StatusReport::NEVER_RUN);
  }
  if (aReport->catalog() == StatusReport::UNREADABLE) {
    problem("catalog unreadable");
    worse(StatusReport::FAILING);
  } else if (aReport->catalog() == StatusReport::MISSING &&
             aReport->tree_has_events()) {
    problem("catalog missing");
    worse(StatusReport::FAILING);
  }
  const auto& last = aReport->last_run();
  // Without a last run, last is the default message, whose false ok and finished would pass for a
  // failure; hence has_last_run. A run that finished but is not ok is left to the milder check
  // further down.
  if (aReport->has_last_run() && !last.ok() && !last.finished()) {
    problem("last run failed: " + last.reason());
    worse(StatusReport::FAILING);
  }
  // When no run ever finished, last_progress is 0 and the difference is the whole of now, so the
  // archive is stale too.
  if (aReport->has_last_run() && now - aReport->last_progress() > maxAge) {
    problem("no run finished since " +
            std::to_string(aReport->last_progress()));
    worse(StatusReport::STALE);
  }
  if (aReport->failing_events() != 0) {
    std::string reason;
    // Finds the reason to quote: the first failure that is not acknowledged and dates from
    // oldest_failure. Two failures since 5000 give "2 failing events since 5000: <reason>".
    for (const auto& failure : aReport->failures()) {
      if (failure.acknowledged_at() == 0 &&
          failure.first_failed() == aReport->oldest_failure()) {
        reason = failure.reason();
        break;
      }
    }
    std::string text =
        std::to_string(aReport->failing_events()) +
        (aReport->failing_events() == 1 ? " failing event" : " failing events");
    // An older state kept the names of failed events alone.
    if (aReport->oldest_failure() != 0) {
      text += " since " + std::to_string(aReport->oldest_failure()) + ": " +
              reason;
    }
    problem(text);
    worse(StatusReport::DEGRADED);
  } else if (aReport->has_last_run() && !last.ok() && last.finished()) {
    problem("last run fell short: " + last.reason());
    worse(StatusReport::DEGRADED);
  }
  if (aReport->gaps_size() != 0) {
    problem("coverage has gaps");
    worse(StatusReport::DEGRADED);
  }
  if (aReport->has_last_verify() && !aReport->last_verify().ok()) {
    problem("last verify found problems");
    worse(StatusReport::DEGRADED);
  }
  return health;
}

}  // namespace

void StatusHealth__Judge(StatusReport* aReport) {
  // Keeps a second judgement of the same report from listing its problems twice.
  aReport->clear_problems();
  // Older states have no finished run: their last success stands for it.
  int64_t progress = std::max(aReport->last_finished().ended(),
                              aReport->last_success().ended());
  if (aReport->has_running()) {
    progress = std::max(progress, aReport->running().updated());
  }
  // Has to come before _T_judge, which compares this field with max_age.
  aReport->set_last_progress(progress);
  const StatusReport::Health health = _T_judge(aReport);
  aReport->set_health(health);
  aReport->set_healthy(StatusHealth__ExitStatus(health) == 0);
}

int StatusHealth__ExitStatus(StatusReport::Health aHealth) {
  switch (aHealth) {
    case StatusReport::OK:
    case StatusReport::RUNNING:
      return 0;
    case StatusReport::DEGRADED:
      return 1;
    // Also catches a value the enum does not name, so an unknown health never ends with 0.
    default:
      return 70;
  }
}

// The names also serve as values of the state label in the metrics, so changing one renames a time
// series.
const char* StatusHealth__Name(StatusReport::Health aHealth) {
  switch (aHealth) {
    case StatusReport::RUNNING:
      return "running";
    case StatusReport::OK:
      return "ok";
    case StatusReport::DEGRADED:
      return "degraded";
    case StatusReport::STALE:
      return "stale";
    case StatusReport::NEVER_RUN:
      return "never run";
    default:
      return "failing";
  }
}

}  // namespace Ostrel::Support::Orvim::Archive
