/*
 * Keeps or makes an event's sheet and thumbnail, and counts the sheets made.
 */
#include "archive/report/report_events.h"

namespace Ostrel::Support::Orvim::Archive {

std::string report_events::make(const report_event& aEvent,
                                const sheet_links& aLinks) {
  if (remembered_ &&
      site_.stamped(report_folder::kEvents, aEvent.dir_ + ".html",
                    EventSheet__Stamp(aEvent, aLinks))) {
    return thumbs_.existing(aEvent);
  }
  // Looked up once, so that thumbnail and sheet rest on the same look at the event's files.
  const event_files files = sheets_.check(aEvent);
  const std::string picture =
      thumbs_.path(aEvent, files.picture_.empty() ? nullptr : &files.picture_);
  missing_ += sheets_.write(aEvent, files, aLinks);
  ++sheets_made_;
  return picture;
}

}  // namespace Ostrel::Support::Orvim::Archive
