/*
 * Turns a judged StatusReport into text by appending to strings, without reading a file or a
 * clock. StatusText__Write makes the events line first, because both of its branches need it:
 * _T_state puts it between the pruned and failed lines, and an unreadable state leaves it as the
 * only line between "state:" and "health:". The other helpers each return a piece of a line or a
 * whole one, and which of the two decides who adds the line feed. Strings taken from the report go
 * through TextMaskControls, and times through _T_when.
 */
#include "archive/status/status_text.h"

#include <google/protobuf/util/time_util.h>

#include "archive/status/status_health.h"
#include "core/text.h"

namespace Ostrel::Support::Orvim::Archive {

using google::protobuf::util::TimeUtil;
using orvim::archive::RunOutcome;
using orvim::archive::StatusReport;

namespace {

// "<seconds> (<RFC 3339>)"; the seconds alone when no calendar date has
// them (before the year 1 or after 9999).
std::string _T_when(int64_t aSeconds) {
  // For example, 0 gives "0 (1970-01-01T00:00:00Z)", so a time that was never set reads as the
  // epoch; callers test for presence first where that would mislead.
  std::string text = std::to_string(aSeconds);
  if (aSeconds >= TimeUtil::kTimestampMinSeconds &&
      aSeconds <= TimeUtil::kTimestampMaxSeconds) {
    text +=
        " (" + TimeUtil::ToString(TimeUtil::SecondsToTimestamp(aSeconds)) + ")";
  }
  return text;
}

// The "failed:" line of aFailure.
std::string _T_failure(const orvim::archive::FailedEvent& aFailure) {
  std::string line = "failed: " + TextMaskControls(aFailure.dir());
  // An acknowledgement wins over the failure's own history: its time and text replace the first
  // failure, tries and reason. With both times 0 the line is the directory name alone, as for an
  // entry that carries no history.
  if (aFailure.acknowledged_at() != 0) {
    line += ": missing at the station (acknowledged on " +
            _T_when(aFailure.acknowledged_at()) + ": " +
            TextMaskControls(aFailure.acknowledgement()) + ")";
  } else if (aFailure.first_failed() != 0) {
    line += " since " + _T_when(aFailure.first_failed()) +
            ", tries:" + std::to_string(aFailure.tries()) + ": " +
            TextMaskControls(aFailure.reason());
  }
  return line + "\n";
}

// The "running:" line.
std::string _T_running(const StatusReport& aReport) {
  if (!aReport.has_running()) return "running: none\n";
  const orvim::archive::RunProgress& running = aReport.running();
  // StatusGather__Read sets only the update time when the root is held but the state shows no
  // progress. The start and counts would then print as the epoch and zeros, so the line says no
  // more than that the root is held.
  if (running.command().empty()) return "running: a run holds the root\n";
  return "running: " + TextMaskControls(running.command()) + " since " +
         _T_when(running.started()) + ", progress " +
         _T_when(running.updated()) +
         ": exported:" + std::to_string(running.exported()) +
         " failed:" + std::to_string(running.failed()) +
         " windows:" + std::to_string(running.windows_done()) + "/" +
         std::to_string(running.windows()) + "\n";
}

// The "last verify:" line.
std::string _T_verify(const StatusReport& aReport) {
  if (!aReport.has_last_verify()) return "last verify: none\n";
  const orvim::archive::VerifyOutcome& verify = aReport.last_verify();
  return "last verify: ended " + _T_when(verify.ended()) + ": " +
         (verify.ok() ? "ok" : "problems") +
         ", events:" + std::to_string(verify.events()) +
         " intact:" + std::to_string(verify.intact()) +
         " damaged:" + std::to_string(verify.damaged()) +
         " incomplete:" + std::to_string(verify.incomplete()) +
         " absent:" + std::to_string(verify.absent()) +
         " norecord:" + std::to_string(verify.norecord()) +
         " catalog:" + std::to_string(verify.catalog()) + "\n";
}

// "<command> ended <time>", or "none" when aHas is false.
std::string _T_run(bool aHas, const RunOutcome& aRun) {
  // aRun is read only after this test. Callers may therefore pass the field's default message when
  // it is unset, which would otherwise print as an empty command ended at the epoch.
  if (!aHas) return "none";
  return TextMaskControls(aRun.command()) + " ended " + _T_when(aRun.ended());
}

// The lines that the state gives, from "station" to "last failure" but
// "events", which comes after "pruned" and is given as aEvents.
std::string _T_state(const StatusReport& aReport, const std::string& aEvents) {
  std::string text = "station: ";
  if (aReport.has_station()) {
    const auto& station = aReport.station();
    text += TextMaskControls(station.name()) + " (uuid " +
            TextMaskControls(station.uuid()) + "), bound " +
            _T_when(station.bound_at()) + "\n";
  } else {
    text += "none\n";
  }
  text += "coverage: ";
  text += aReport.has_covered() ? _T_when(aReport.covered().first()) + " to " +
                                      _T_when(aReport.covered().last()) + "\n"
                                : "none\n";
  // The seconds count both ends of each gap: one gap from 100 to 109 is "gaps: 1 (10 seconds)".
  text += "gaps: " + std::to_string(aReport.gaps_size()) + " (" +
          std::to_string(aReport.gap_seconds()) + " seconds)\n";
  for (const auto& gap : aReport.gaps()) {
    text +=
        "gap: " + _T_when(gap.first()) + " to " + _T_when(gap.last()) + "\n";
  }
  text += "pruned: ";
  // Presence decides, not the value, so a root pruned through second 0 still shows a time.
  text += aReport.has_pruned_through()
              ? "through " + _T_when(aReport.pruned_through()) + "\n"
              : "none\n";
  // aEvents brings its own line feed, as do the lines of _T_failure and _T_running.
  text += aEvents;
  for (const auto& failure : aReport.failures()) text += _T_failure(failure);
  if (aReport.failures().empty()) text += "failed: none\n";
  text += _T_running(aReport);
  // This line stays open, since the outcome and counts below follow only when a run is recorded.
  text += "last run: " + _T_run(aReport.has_last_run(), aReport.last_run());
  if (aReport.has_last_run()) {
    const RunOutcome& run = aReport.last_run();
    text += std::string(": ") + (run.ok() ? "ok" : "failed") +
            ", exported:" + std::to_string(run.exported()) +
            " failed:" + std::to_string(run.failed());
  }
  // The leading line feed closes the "last run" line, with or without its counts. "last failure"
  // is left open in the same way for its reason and closed at the return.
  text += "\nlast success: " +
          _T_run(aReport.has_last_success(), aReport.last_success()) +
          "\nlast failure: " +
          _T_run(aReport.has_last_failure(), aReport.last_failure());
  if (aReport.has_last_failure()) {
    text += ": " + TextMaskControls(aReport.last_failure().reason());
  }
  return text + "\n" + _T_verify(aReport);
}

}  // namespace

std::string StatusText__Write(const StatusReport& aReport) {
  std::string events;
  // Only UNREADABLE hides the numbers. A MISSING catalog has its totals unset and so reads
  // "events: 0, bytes: 0".
  if (aReport.catalog() == StatusReport::UNREADABLE) {
    events = "events: unknown (catalog unreadable)\n";
  } else {
    events = "events: " + std::to_string(aReport.events()) +
             ", bytes: " + std::to_string(aReport.image_bytes()) + "\n";
  }
  std::string text = "root: " + TextMaskControls(aReport.root()) + "\n";
  // The unreadable branch also drops the running and last verify lines, which _T_state writes.
  text += aReport.state() == StatusReport::UNREADABLE
              ? "state: unreadable\n" + events
              : _T_state(aReport, events);
  text += "health: ";
  text += StatusHealth__Name(aReport.health());
  if (aReport.problems().empty()) return text + "\n";
  text += " (";
  // The separator goes before each problem but the first, so two problems a and b give " (a, b)".
  for (int i = 0; i < aReport.problems_size(); ++i) {
    if (i != 0) text += ", ";
    text += TextMaskControls(aReport.problems(i));
  }
  return text + ")\n";
}

}  // namespace Ostrel::Support::Orvim::Archive
