// What the report remembers between runs, "report/.days": the fingerprint
// of each day it wrote and of the options it was made with, so that the
// next run rewrites only the days whose events changed. Without it, a run
// writes every day and every sheet again.
#ifndef ORVIM_ARCHIVE_REPORT_REPORT_MEMORY_H_
#define ORVIM_ARCHIVE_REPORT_REPORT_MEMORY_H_

#include <cstdint>
#include <map>
#include <string>

namespace Ostrel::Support::Orvim::Archive {

// The file's name in the report's folder.
extern const char kReportMemoryName[];

struct report_memory {
  // False when there was no file (or not one this program wrote).
  bool found_ = false;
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
