#include "archive/report/report_memory.h"

#include <sstream>

#include "src/kelto/file_read.h"

namespace Ostrel::Support::Orvim::Archive {

const char kReportMemoryName[] = ".days";

namespace {

// The first line of the file.
const char kHeader[] = "orvim-archive report days 1";

// The largest file read: about 100 bytes a day.
constexpr size_t kMaxSize = size_t{64} << 20;

}  // namespace

day_fingerprints ReportMemory__Read(int aReportFd) {
  day_fingerprints days;
  std::string text;
  if (!Wim::FileRead__Whole(aReportFd, kReportMemoryName, kMaxSize, &text)) {
    return days;
  }
  std::istringstream lines(text);
  std::string line;
  if (!std::getline(lines, line) || line != kHeader) return days;
  int64_t day = 0;
  std::string fingerprint;
  while (lines >> day >> fingerprint) days[day] = fingerprint;
  return days;
}

std::string ReportMemory__Text(const day_fingerprints& aDays) {
  std::string text = std::string(kHeader) + "\n";
  for (const auto& [day, fingerprint] : aDays) {
    text += std::to_string(day) + " " + fingerprint + "\n";
  }
  return text;
}

}  // namespace Ostrel::Support::Orvim::Archive
