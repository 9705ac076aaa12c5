// What the report keeps of the settings it was given, "report/.settings":
// the weight over which an event counts as a violation. A run that is not
// given it (such as the one of "sync report=1", which gives none) makes the
// report with the kept one, so that it shows, and writes again, nothing
// else than the last run given it. The window is no setting: a run without
// one shows the whole archive.
#ifndef ORVIM_ARCHIVE_REPORT_REPORT_SETTINGS_H_
#define ORVIM_ARCHIVE_REPORT_REPORT_SETTINGS_H_

#include <cstdint>
#include <optional>
#include <string>

namespace Ostrel::Support::Orvim::Archive {

// The file's name in the report's folder.
extern const char kReportSettingsName[];

struct report_settings {
  // An event heavier than this (kg) is a violation; none: only those the
  // station marked.
  std::optional<uint64_t> max_gvw_;
};

// Reads the settings kept in the report folder open as aReportFd: none
// when the file is missing or not one this program wrote.
report_settings ReportSettings__Read(int aReportFd);

// The text of the file that keeps aSettings.
std::string ReportSettings__Text(const report_settings& aSettings);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_REPORT_REPORT_SETTINGS_H_
