// What "orvim-archive report" is asked for: the events it shows, all of
// the archive's or those of a window, and the weight over which an event
// counts as a violation besides those the station marked.
#ifndef ORVIM_ARCHIVE_REPORT_REPORT_OPTIONS_H_
#define ORVIM_ARCHIVE_REPORT_REPORT_OPTIONS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Support::Orvim::Archive {

struct report_options {
  // The events shown: those whose second lies in [from_, to_].
  int64_t from_ = 0;
  int64_t to_ = INT64_MAX;
  // An event heavier than this (kg) is listed among the violations.
  std::optional<uint64_t> max_gvw_;
  // Draw the progress line when standard error is a terminal.
  bool progress_ = true;
  // Whether max_gvw_ was given, a weight or "none": when not, the report
  // takes the one it keeps (report_settings).
  bool max_gvw_given_ = false;
};

// Reads the arguments that follow "report": nothing (the whole archive),
// "<min-ts> <max-ts>" or "last=DURATION" counted back from aNow, read as
// command_args reads a window, then max-gvw=N or max-gvw=none, and
// progress=0|1. Returns true and fills *aOptions when every argument is
// valid; otherwise false with *aProblem naming the first problem met.
bool ReportOptions__Parse(const std::vector<std::string>& aArgs, int64_t aNow,
                          report_options* aOptions, std::string* aProblem);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_REPORT_REPORT_OPTIONS_H_
