// What the report remembers between runs, "report/.days": the greatest
// catalog id of the events it had seen, and the fingerprint of each day it
// wrote and of the options it was made with, so that the next run rewrites
// only the days whose events changed, and only the sheets of the events
// that are new or written anew since (a new catalog row has a greater id).
#ifndef ORVIM_ARCHIVE_REPORT_REPORT_MEMORY_H_
#define ORVIM_ARCHIVE_REPORT_REPORT_MEMORY_H_

#include <cstdint>
#include <map>
#include <string>

namespace Ostrel::Support::Orvim::Archive {

// The file's name in the report's folder.
extern const char kReportMemoryName[];

struct report_memory {
  // The greatest catalog id of an event that the last run saw; 0 when
  // none.
  int64_t last_id_ = 0;
  // The fingerprints by day (its first second). The options' fingerprint
  // is part of each, so that other options change every day.
  std::map<int64_t, std::string> days_;
};

// Reads what is kept in the report folder open as aReportFd; nothing when
// the file is missing or not one this program wrote.
report_memory ReportMemory__Read(int aReportFd);

// The text of the file that keeps aMemory.
std::string ReportMemory__Text(const report_memory& aMemory);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_REPORT_REPORT_MEMORY_H_
