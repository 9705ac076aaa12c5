// What stands for each event in the report besides its row: its thumbnail
// and its evidence sheet, made when the event is new since the last run
// (its catalog row has a greater id than any that run saw: a sync, a
// refresh or a repair writes a new row) or has no sheet yet. The events
// that the last run already showed keep their files.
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
  // their files are checked, aSince the greatest catalog id that the last
  // run saw.
  report_events(int aRootFd, const report_site& aSite, std::string aMadeAt,
                int64_t aSince)
      : site_(aSite),
        thumbs_(aRootFd, aSite),
        sheets_(aRootFd, aSite, std::move(aMadeAt)),
        since_(aSince) {}

  // Makes the thumbnail and the sheet of aEvent when they are due, and
  // returns the path of its picture from the report's top. Throws
  // file_error (logged) when a file cannot be written. Thread-safe.
  std::string make(const report_event& aEvent);

  // The path of aEvent's picture from the report's top: its thumbnail, or
  // the placeholder when it has none. Makes nothing.
  std::string picture(const report_event& aEvent) const {
    return thumbs_.existing(aEvent);
  }

  uint64_t sheets() const { return sheets_made_; }
  // The files on the sheets written that no longer match their digests.
  uint64_t changed() const { return changed_; }
  uint64_t thumbnails() const { return thumbs_.made(); }
  uint64_t placeholders() const { return thumbs_.placeholders(); }

 private:
  const report_site& site_;
  report_thumbs thumbs_;
  const event_sheet sheets_;
  const int64_t since_;
  std::atomic<uint64_t> sheets_made_{0};
  std::atomic<uint64_t> changed_{0};
};

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_REPORT_REPORT_EVENTS_H_
