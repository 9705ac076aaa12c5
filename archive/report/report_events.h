// What stands for each event in the report besides its row: its thumbnail
// and its evidence sheet, made when the event has no sheet, or a sheet
// made from another catalog row of it (one of another completion time: a
// refresh or a repair wrote it anew), or one whose links changed (another
// page of its day, another event before or after it), or when the report
// remembers no earlier run. Each sheet is stamped with the completion
// time of the row it was made from and its links, so that the decision
// holds in a catalog made again (whose ids differ) and after a run that
// was stopped half-way.
#ifndef ORVIM_ARCHIVE_REPORT_REPORT_EVENTS_H_
#define ORVIM_ARCHIVE_REPORT_REPORT_EVENTS_H_

#include <atomic>
#include <cstdint>
#include <string>

#include "archive/report/event_sheet.h"
#include "archive/report/report_catalog.h"
#include "archive/report/report_site.h"
#include "archive/report/report_thumbs.h"

namespace Ostrel::Support::Orvim::Archive {

class report_events {
 public:
  // The events of the root open as aRootFd, into aSite; aMadeAt is when
  // their files are looked up, aStation the station their sheets name;
  // aRemembered when an earlier run is
  // remembered, whose sheets may then be kept.
  report_events(int aRootFd, const report_site& aSite, std::string aMadeAt,
                report_station aStation, bool aRemembered)
      : site_(aSite),
        thumbs_(aRootFd, aSite),
        sheets_(aRootFd, aSite, std::move(aMadeAt), std::move(aStation)),
        remembered_(aRemembered) {}

  // Makes the thumbnail and the sheet of aEvent, leading to aLinks, when
  // they are due, and returns the path of its picture from the report's
  // top. Throws file_error (logged) when a file cannot be written.
  // Thread-safe.
  std::string make(const report_event& aEvent, const sheet_links& aLinks);

  // The path of aEvent's picture from the report's top: its thumbnail, or
  // the placeholder when it has none. Makes nothing.
  std::string picture(const report_event& aEvent) const {
    return thumbs_.existing(aEvent);
  }

  uint64_t sheets() const { return sheets_made_; }
  // The files on the sheets written that are not there.
  uint64_t missing() const { return missing_; }
  uint64_t thumbnails() const { return thumbs_.made(); }
  uint64_t placeholders() const { return thumbs_.placeholders(); }

 private:
  const report_site& site_;
  report_thumbs thumbs_;
  const event_sheet sheets_;
  const bool remembered_;
  std::atomic<uint64_t> sheets_made_{0};
  std::atomic<uint64_t> missing_{0};
};

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_REPORT_REPORT_EVENTS_H_
