// "orvim-archive report": the static site of an archive, made from its
// catalog, its state and its tree, without the station. A run rewrites
// only the days whose events changed since the last one, and always
// index.html and violations.html; thumbnails are made once per event.
#ifndef ORVIM_ARCHIVE_REPORT_REPORT_RUN_H_
#define ORVIM_ARCHIVE_REPORT_REPORT_RUN_H_

#include <cstdint>
#include <string>

#include "archive/report/report_options.h"

namespace Ostrel::Support::Orvim::Archive {

// What a run did.
struct report_counts {
  int64_t days_ = 0;           // days with events
  int64_t written_ = 0;        // days whose pages were written
  int64_t events_ = 0;         // events on the written days
  uint64_t sheets_ = 0;        // sheets written: of new or changed events
  int64_t violations_ = 0;     // events listed as violations
  uint64_t thumbnails_ = 0;    // thumbnails made
  uint64_t placeholders_ = 0;  // pictures that could not be made one
  uint64_t missing_ = 0;       // files that are not there, on those sheets
};

// How a report run ended: made; busy, another report holding report/.lock
// ("fail: flock <path> (busy)" logged), nothing written; failed, the
// catalog or the state could not be read (logged).
enum class report_result { made, busy, failed };

// Makes the report of the root aRootPath, open as aRootFd, with aOptions,
// at aNow, into *aCounts, holding report/.lock: one report at a time.
// Throws file_error (logged) when a file of the report cannot be written,
// internal_error when SQLite fails.
report_result ReportRun__Make(const std::string& aRootPath, int aRootFd,
                              const report_options& aOptions, int64_t aNow,
                              report_counts* aCounts);

// The lines that a run prints: its counts, taking aSeconds, and the path
// of the index under the root aRootPath.
std::string ReportRun__Summary(const std::string& aRootPath,
                               const report_counts& aCounts, double aSeconds);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_REPORT_REPORT_RUN_H_
