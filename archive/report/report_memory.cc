/*
 * Turns the fingerprints by day into text and back: a header line, then a line per day with its
 * number, a space and its fingerprint. The reader and the writer must agree on this form; changing
 * the header makes files with the old one read as not found.
 */
#include "archive/report/report_memory.h"

#include <sstream>

#include "src/kelto/file_read.h"

namespace Ostrel::Support::Orvim::Archive {

const char kReportMemoryName[] = ".days";

namespace {

// The first line of the file.
const char kHeader[] = "orvim-archive report days 3";

// The largest file read: about 100 bytes a day.
constexpr size_t kMaxSize = size_t{64} << 20;

}  // namespace

report_memory ReportMemory__Read(int aReportFd) {
  std::string text;
  if (!Wim::FileRead__Whole(aReportFd, kReportMemoryName, kMaxSize, &text)) {
    return {};
  }
  std::istringstream lines(text);
  std::string line;
  report_memory memory;
  if (!std::getline(lines, line) || line != kHeader) return {};
  memory.found_ = true;
  // Reading stops at the first malformed pair and keeps the days before it.
  int64_t day = 0;
  std::string fingerprint;
  while (lines >> day >> fingerprint) memory.days_[day] = fingerprint;
  return memory;
}

std::string ReportMemory__Text(const report_memory& aMemory) {
  std::string text = std::string(kHeader) + "\n";
  for (const auto& [day, fingerprint] : aMemory.days_) {
    text += std::to_string(day) + " " + fingerprint + "\n";
  }
  return text;
}

}  // namespace Ostrel::Support::Orvim::Archive
