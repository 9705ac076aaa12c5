// The evidence sheet of an event, events/<event dir>.html: its six
// pictures, every field of its record.json, and each of its files with
// the SHA-256 digest of its .sha256 and whether the file still matches it
// when the sheet is made. Printed, it fits one A4 page.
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
  // saying that they were checked at aMadeAt.
  event_sheet(int aRootFd, const report_site& aSite, std::string aMadeAt)
      : rootFd_(aRootFd), site_(aSite), madeAt_(std::move(aMadeAt)) {}

  // The files of aEvent, checked, with the bytes of its picture (the one
  // its thumbnail is made of). Thread-safe.
  event_files check(const report_event& aEvent) const {
    return EventFiles__Check(rootFd_, aEvent.dir_, aEvent.picture_);
  }

  // Writes the sheet of aEvent, whose files are aFiles, and returns how
  // many of them no longer match their digest, are missing or cannot be
  // read, each shown so; a record that cannot be read is said to be so. Throws
  // file_error (logged) when the sheet cannot be written. Thread-safe.
  uint64_t write(const report_event& aEvent, const event_files& aFiles) const;

 private:
  int rootFd_;
  const report_site& site_;
  std::string madeAt_;
};

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_REPORT_EVENT_SHEET_H_
