// The evidence sheet of an event, events/<event dir>.html: the station
// that saw it, its six pictures, the fields of its record.json by name
// (the stored record one click away), and each of its files with
// the SHA-256 digest that its .sha256 recorded when it was archived and
// whether the file is there when the sheet is made. Printed, it fits one
// A4 page.
#ifndef ORVIM_ARCHIVE_REPORT_EVENT_SHEET_H_
#define ORVIM_ARCHIVE_REPORT_EVENT_SHEET_H_

#include <cstdint>
#include <string>
#include <utility>

#include "archive/report/event_files.h"
#include "archive/report/report_catalog.h"
#include "archive/report/report_site.h"

namespace Ostrel::Support::Orvim::Archive {

// Where a sheet leads besides its event's files: the page of its day that
// lists the event, and the events just before and after it in the time
// order of the whole report (empty at its ends).
struct sheet_links {
  std::string day_page_;
  std::string before_;
  std::string after_;
};

// The stamp of the sheet of aEvent that leads to aLinks: the completion
// time of its catalog row and its links, so that a sheet is written again
// when its event is written anew or when a neighbour comes or goes. Holds
// only what report_site::stamped() accepts.
std::string EventSheet__Stamp(const report_event& aEvent,
                              const sheet_links& aLinks);

class event_sheet {
 public:
  // Sheets of the events of the root open as aRootFd, written into aSite,
  // saying that their files were looked up at aMadeAt and that their
  // station is aStation (as the catalog had it then).
  event_sheet(int aRootFd, const report_site& aSite, std::string aMadeAt,
              report_station aStation)
      : rootFd_(aRootFd),
        site_(aSite),
        madeAt_(std::move(aMadeAt)),
        station_(std::move(aStation)) {}

  // The files of aEvent, looked up, with the bytes of its picture (the one
  // its thumbnail is made of). Thread-safe.
  event_files check(const report_event& aEvent) const {
    return EventFiles__Check(rootFd_, aEvent.dir_, aEvent.picture_);
  }

  // Writes the sheet of aEvent, whose files are aFiles, leading to aLinks
  // and stamped so (EventSheet__Stamp), and returns how
  // many of them are not there (missing, not a regular file, or a picture
  // that cannot be read), each shown so; a record that cannot be read is
  // said to be so. Throws file_error (logged) when the sheet cannot be
  // written. Thread-safe.
  uint64_t write(const report_event& aEvent, const event_files& aFiles,
                 const sheet_links& aLinks) const;

 private:
  int rootFd_;
  const report_site& site_;
  std::string madeAt_;
  report_station station_;
};

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_REPORT_EVENT_SHEET_H_
