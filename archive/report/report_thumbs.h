// The thumbnail of each event, under report/thumbs/: made once, from the
// event's overview picture (or its first), so that a page of a day never
// loads the originals. An event without a picture that can be decoded
// shows the placeholder instead.
#ifndef ORVIM_ARCHIVE_REPORT_REPORT_THUMBS_H_
#define ORVIM_ARCHIVE_REPORT_REPORT_THUMBS_H_

#include <atomic>
#include <cstdint>
#include <string>

#include "archive/report/report_catalog.h"
#include "archive/report/report_site.h"

namespace Ostrel::Support::Orvim::Archive {

// The width of a thumbnail at most, in pixels.
constexpr int kThumbWidth = 160;

// The path of the placeholder picture from the report's top.
extern const char kPlaceholderPath[];

class report_thumbs {
 public:
  // Thumbnails of the events of the root open as aRootFd, written into
  // aSite.
  report_thumbs(int aRootFd, const report_site& aSite)
      : rootFd_(aRootFd), site_(aSite) {}

  // The path, from the report's top, of the picture that stands for
  // aEvent: its thumbnail, made now when it has none yet from aPicture
  // (the bytes of aEvent.picture_, read here when null), or the
  // placeholder when it has no picture that can be decoded ("fail:
  // thumbnail <path> (reason)" logged at level 2). Throws file_error
  // (logged) when a thumbnail cannot be written. Thread-safe.
  std::string path(const report_event& aEvent,
                   const std::string* aPicture = nullptr);

  // The path of aEvent's thumbnail from the report's top, or of the
  // placeholder when it has none. Makes nothing.
  std::string existing(const report_event& aEvent) const;

  // How many thumbnails were made, and how many pictures could not be.
  uint64_t made() const { return made_; }
  uint64_t placeholders() const { return placeholders_; }

 private:
  int rootFd_;
  const report_site& site_;
  std::atomic<uint64_t> made_{0};
  std::atomic<uint64_t> placeholders_{0};
};

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_REPORT_REPORT_THUMBS_H_
