// What the report remembers between runs, "report/.days": the
// fingerprint of each day it wrote, and of the options it was made with,
// so that the next run rewrites only the days whose events changed.
#ifndef ORVIM_ARCHIVE_REPORT_REPORT_MEMORY_H_
#define ORVIM_ARCHIVE_REPORT_REPORT_MEMORY_H_

#include <cstdint>
#include <map>
#include <string>

namespace Ostrel::Support::Orvim::Archive {

// The file's name in the report's folder.
extern const char kReportMemoryName[];

// The fingerprints by day (its first second). The options' fingerprint is
// part of each, so that other options change every day.
using day_fingerprints = std::map<int64_t, std::string>;

// Reads the fingerprints kept in the report folder open as aReportFd; none
// when the file is missing or not one this program wrote.
day_fingerprints ReportMemory__Read(int aReportFd);

// The text of the file that keeps aDays.
std::string ReportMemory__Text(const day_fingerprints& aDays);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_REPORT_REPORT_MEMORY_H_
