// The evidence sheet of an event, events/<event dir>.html: its six
// pictures, every field of its record.json, and each of its files with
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

class event_sheet {
 public:
  // Sheets of the events of the root open as aRootFd, written into aSite,
  // saying that their files were looked up at aMadeAt.
  event_sheet(int aRootFd, const report_site& aSite, std::string aMadeAt)
      : rootFd_(aRootFd), site_(aSite), madeAt_(std::move(aMadeAt)) {}

  // The files of aEvent, looked up, with the bytes of its picture (the one
  // its thumbnail is made of). Thread-safe.
  event_files check(const report_event& aEvent) const {
    return EventFiles__Check(rootFd_, aEvent.dir_, aEvent.picture_);
  }

  // Writes the sheet of aEvent, whose files are aFiles, and returns how
  // many of them are not there (missing, not a regular file, or a picture
  // that cannot be read), each shown so; a record that cannot be read is
  // said to be so. Throws file_error (logged) when the sheet cannot be
  // written. Thread-safe.
  uint64_t write(const report_event& aEvent, const event_files& aFiles) const;

 private:
  int rootFd_;
  const report_site& site_;
  std::string madeAt_;
};

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_REPORT_EVENT_SHEET_H_
