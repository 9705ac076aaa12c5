/*
 * Turns the failures recorded in the archive's state into entries and tables for the report.
 * ReportFailures__List picks those of a window and sorts them by their seconds;
 * ReportFailures__OfDay needs that order to cut out one day. The fingerprint sums up a list as a
 * short text to compare, and the table renders a slice of a list through a template. A failure
 * whose directory name gives no time is listed for every window but belongs to no day.
 */
#include "archive/report/report_failures.h"

#include <algorithm>

#include "archive/event_dirs.h"
#include "archive/report/report_render.h"
#include "archive/report/report_time.h"

namespace Ostrel::Support::Orvim::Archive {

using kainjow::mustache::data;
using kainjow::mustache::list;

namespace {

// FNV-1a, 64 bits: the same text gives the same number in every build.
uint64_t _T_hash(uint64_t aHash, const std::string& aText) {
  // The cast keeps the result the same where char is signed: a byte above 127 would otherwise be
  // widened with its upper bits set. The product wraps round at 64 bits, as unsigned numbers do.
  for (const char c : aText) {
    aHash ^= static_cast<unsigned char>(c);
    aHash *= 1099511628211ULL;
  }
  // A separator, so that ("ab", "c") and ("a", "bc") differ.
  return (aHash ^ 0xFF) * 1099511628211ULL;
}

std::string _T_time(int64_t aSeconds) {
  return ReportTime__Utc(aSeconds, "%Y-%m-%d %H:%M:%S");
}

report_failure _T_failure(const orvim::archive::FailedEvent& aFailed) {
  report_failure failure;
  failure.dir_ = aFailed.dir();
  // dated_ tells whether the directory's name gave a time; seconds_ counts as one only when it is
  // true.
  failure.dated_ = EventDirs__Seconds(aFailed.dir(), &failure.seconds_);
  failure.event_id_ = aFailed.event_id();
  // A time of 0 stands for not acknowledged.
  failure.acknowledged_ = aFailed.acknowledged_at() != 0;
  failure.shown_ =
      failure.acknowledged_
          ? "missing at the station (acknowledged on " +
                ReportTime__Utc(aFailed.acknowledged_at(), "%Y-%m-%d") + ": " +
                aFailed.acknowledgement() + ")"
          : "not archived: " + aFailed.reason();
  failure.first_failed_ = aFailed.first_failed();
  failure.last_failed_ = aFailed.last_failed();
  failure.tries_ = aFailed.tries();
  return failure;
}

}  // namespace

std::vector<report_failure> ReportFailures__List(
    const orvim::archive::ArchiveState& aState, int64_t aFrom, int64_t aTo) {
  std::vector<report_failure> failures;
  for (const orvim::archive::FailedEvent& failed : aState.failures()) {
    report_failure failure = _T_failure(failed);
    // Without a time a failure cannot be placed inside or outside the window, so it is kept rather
    // than lost from the report.
    if (!failure.dated_ ||
        (failure.seconds_ >= aFrom && failure.seconds_ <= aTo)) {
      failures.push_back(std::move(failure));
    }
  }
  // Stable, so that failures of the same second stay in the order of the state and the
  // fingerprint, which depends on the order, does not change by itself.
  std::stable_sort(
      failures.begin(), failures.end(),
      [](const report_failure& aLeft, const report_failure& aRight) {
        return aLeft.seconds_ < aRight.seconds_;
      });
  return failures;
}

// aFailures has to be in the order of ReportFailures__List. The day runs from aDay up to, but not
// including, aDay + kDaySeconds, so a failure at midnight belongs to one day only.
std::vector<report_failure> ReportFailures__OfDay(
    const std::vector<report_failure>& aFailures, int64_t aDay) {
  // In order of their seconds: the day's are together.
  const auto first =
      std::lower_bound(aFailures.begin(), aFailures.end(), aDay,
                       [](const report_failure& aFailure, int64_t aSecond) {
                         return aFailure.seconds_ < aSecond;
                       });
  std::vector<report_failure> ofDay;
  for (auto failure = first;
       failure != aFailures.end() && failure->seconds_ < aDay + kDaySeconds;
       ++failure) {
    // An undated failure can lie among these by its seconds_, which says nothing about its day.
    if (failure->dated_) ofDay.push_back(*failure);
  }
  return ofDay;
}

std::string ReportFailures__Fingerprint(
    const std::vector<report_failure>& aFailures) {
  // No failures give empty text. Otherwise the number of failures comes first, then "f" and the
  // hash, so two failures begin with "2f".
  if (aFailures.empty()) return "";
  uint64_t hash = 14695981039346656037ULL;
  for (const report_failure& failure : aFailures) {
    // Each hash goes into the next, so values and order both count. An acknowledgement changes the
    // result through the wording of shown_; the event's seconds are not added, as they come from
    // dir_.
    for (const std::string& part :
         {failure.dir_, std::to_string(failure.event_id_), failure.shown_,
          std::to_string(failure.first_failed_),
          std::to_string(failure.last_failed_),
          std::to_string(failure.tries_)}) {
      hash = _T_hash(hash, part);
    }
  }
  return std::to_string(aFailures.size()) + "f" + std::to_string(hash);
}

std::string ReportFailures__Table(const std::vector<report_failure>& aFailures,
                                  size_t aFrom, size_t aTo, bool aDates,
                                  const std::string& aCaption) {
  list rows;
  // The slice excludes aTo and ends with the list, so a last page may ask for more rows than are
  // left; an aFrom past the end gives a table without rows.
  for (size_t i = aFrom; i < aTo && i < aFailures.size(); ++i) {
    const report_failure& failure = aFailures[i];
    data row;
    row.set("dir", failure.dir_);
    // With aDates the time has its date, for tables that span days; otherwise only the time of
    // day. The times of the first and last failure below carry their date in both cases.
    row.set("time", !failure.dated_ ? "-"
                    : aDates        ? _T_time(failure.seconds_)
                             : ReportTime__Utc(failure.seconds_, "%H:%M:%S"));
    row.set("event_id", std::to_string(failure.event_id_));
    row.set("shown", failure.shown_);
    row.set("state", failure.acknowledged_ ? "missing" : "failed");
    row.set("since", _T_time(failure.first_failed_));
    row.set("last", _T_time(failure.last_failed_));
    row.set("tries", std::to_string(failure.tries_));
    rows.push_back(row);
  }
  data table;
  table.set("caption", aCaption);
  table.set("rows", rows);
  return ReportRender__Text("failures.mustache", table);
}

}  // namespace Ostrel::Support::Orvim::Archive
