// The files that the report is made of, compiled into the program: the
// page templates (Mustache, in pages/) and the assets that every report
// carries (assets/: its style, its script and its placeholder picture).
#ifndef ORVIM_ARCHIVE_REPORT_REPORT_FILES_H_
#define ORVIM_ARCHIVE_REPORT_REPORT_FILES_H_

#include <cstddef>
#include <string>

namespace Ostrel::Support::Orvim::Archive {

// One file: its name and its text.
struct report_file {
  const char* name_;
  const char* text_;
};

// The templates and the assets, each list in the order of its names.
extern const report_file kReportTemplates[];
extern const size_t kReportTemplateCount;
extern const report_file kReportAssets[];
extern const size_t kReportAssetCount;

// The text of the template aName ("day.mustache"); throws internal_error
// (logged) when there is none of that name.
std::string ReportFiles__Template(const std::string& aName);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_REPORT_REPORT_FILES_H_
