// The events that failed and are not archived, as state.json keeps them
// (`failures`): shown on their days' pages and listed on the station page,
// each with why, since when, and whether an operator acknowledged that the
// station will never deliver it.
#ifndef ORVIM_ARCHIVE_REPORT_REPORT_FAILURES_H_
#define ORVIM_ARCHIVE_REPORT_REPORT_FAILURES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "archive/state/state.pb.h"

namespace Ostrel::Support::Orvim::Archive {

// A failed event as the pages show it.
struct report_failure {
  std::string dir_;
  // Its second, from its directory's name, and whether the name gave one:
  // a name of another form (a state changed by hand) has no day.
  int64_t seconds_ = 0;
  bool dated_ = false;
  uint64_t event_id_ = 0;
  // "not archived: <reason>", or for an acknowledged one "missing at the
  // station (acknowledged on <date>: <acknowledgement>)".
  std::string shown_;
  bool acknowledged_ = false;
  int64_t first_failed_ = 0;
  int64_t last_failed_ = 0;
  uint64_t tries_ = 0;
};

// The failed events of aState whose second is in [aFrom, aTo], and those
// that have none, ordered by their second.
std::vector<report_failure> ReportFailures__List(
    const orvim::archive::ArchiveState& aState, int64_t aFrom, int64_t aTo);

// The failed events of aFailures (as ReportFailures__List gives them, in
// order) of the day that begins at aDay.
std::vector<report_failure> ReportFailures__OfDay(
    const std::vector<report_failure>& aFailures, int64_t aDay);

// A text without spaces that changes whenever anything that the pages
// show of aFailures does; empty when there are none.
std::string ReportFailures__Fingerprint(
    const std::vector<report_failure>& aFailures);

// The table of the rows [aFrom, aTo) of aFailures, captioned aCaption
// (pages/failures.mustache), their times with their dates when aDates;
// every text escaped.
std::string ReportFailures__Table(const std::vector<report_failure>& aFailures,
                                  size_t aFrom, size_t aTo, bool aDates,
                                  const std::string& aCaption);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_REPORT_REPORT_FAILURES_H_
