/*
 * Looks a template up by scanning the compiled-in table for an exact name, so of two equal names
 * the first would win.
 */
#include "archive/report/report_files.h"

#include "core/errors.h"
#include "log/log.h"

namespace Ostrel::Support::Orvim::Archive {

std::string ReportFiles__Template(const std::string& aName) {
  for (size_t i = 0; i < kReportTemplateCount; ++i) {
    if (aName == kReportTemplates[i].name_) return kReportTemplates[i].text_;
  }
  LOG_WRITE(LOG_ERROR, "fail: template <%s> (not found)", aName.c_str());
  throw internal_error();
}

}  // namespace Ostrel::Support::Orvim::Archive
