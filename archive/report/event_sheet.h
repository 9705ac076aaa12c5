// The evidence sheet of an event, events/<event dir>.html: its six
// pictures, every field of its record.json, and each of its files with
// the SHA-256 digest of its .sha256 and whether the file still matches it
// when the sheet is made. Printed, it fits one A4 page.
#ifndef ORVIM_ARCHIVE_REPORT_EVENT_SHEET_H_
#define ORVIM_ARCHIVE_REPORT_EVENT_SHEET_H_

#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "archive/report/report_catalog.h"
#include "archive/report/report_site.h"

namespace Ostrel::Support::Orvim::Archive {

class event_sheet {
 public:
  // Sheets of the events of the root open as aRootFd, written into aSite,
  // saying that they were checked at aMadeAt.
  event_sheet(int aRootFd, const report_site& aSite, std::string aMadeAt)
      : rootFd_(aRootFd), site_(aSite), madeAt_(std::move(aMadeAt)) {}

  // Writes the sheet of aEvent. A file that no longer matches, is missing
  // or cannot be read is shown so, and counted; a record that cannot be
  // read is said to be so. Throws file_error (logged) when the sheet
  // cannot be written.
  void write(const report_event& aEvent);

  // How many files did not match their digest.
  uint64_t mismatches() const { return mismatches_; }

  // The event directories whose sheets were written.
  const std::set<std::string>& written() const { return written_; }

 private:
  int rootFd_;
  const report_site& site_;
  std::string madeAt_;
  uint64_t mismatches_ = 0;
  std::set<std::string> written_;
};

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_REPORT_EVENT_SHEET_H_
