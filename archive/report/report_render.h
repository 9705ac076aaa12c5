// Rendering the report's Mustache templates (pages/): every value
// HTML-escaped unless the template says otherwise ({{{...}}}, kept for
// HTML that was itself rendered here). Each template is parsed once per
// thread, however many pages use it.
#ifndef ORVIM_ARCHIVE_REPORT_REPORT_RENDER_H_
#define ORVIM_ARCHIVE_REPORT_REPORT_RENDER_H_

#include <kainjow/mustache.hpp>
#include <string>

namespace Ostrel::Support::Orvim::Archive {

// The template aName ("day.mustache") rendered with aView. Throws
// internal_error (logged) when there is no such template or it is not
// valid. Thread-safe.
std::string ReportRender__Text(const std::string& aName,
                               const kainjow::mustache::data& aView);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_REPORT_REPORT_RENDER_H_
