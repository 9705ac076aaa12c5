#include "archive/report/report_render.h"

#include <map>
#include <memory>

#include "archive/report/report_files.h"
#include "archive/report/report_time.h"
#include "core/errors.h"
#include "log/log.h"

namespace Ostrel::Support::Orvim::Archive {

using kainjow::mustache::mustache;

std::string ReportRender__Text(const std::string& aName,
                               const kainjow::mustache::data& aView) {
  // A template keeps its parse, and rendering sets its error: one copy
  // per thread.
  thread_local std::map<std::string, std::unique_ptr<mustache>> parsed;
  std::unique_ptr<mustache>& view = parsed[aName];
  if (!view) {
    view = std::make_unique<mustache>(ReportFiles__Template(aName));
    if (!view->is_valid()) {
      LOG_WRITE(LOG_ERROR, "fail: template <%s> (%s)", aName.c_str(),
                view->error_message().c_str());
      throw internal_error();
    }
  }
  // Every template names the zone of the times by {{zone}}.
  if (!aView.is_object() || aView.get("zone") != nullptr) {
    return view->render(aView);
  }
  kainjow::mustache::data zoned = aView;
  zoned.set("zone", kReportZone);
  return view->render(zoned);
}

}  // namespace Ostrel::Support::Orvim::Archive
