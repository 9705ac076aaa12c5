/*
 * Finds or makes the picture shown for an event. path() tries the thumbnail on disk, then the
 * caller's bytes, then the picture in the event's own folder, and falls back to the placeholder
 * when none of these works. existing() does only the first step and also builds the link for
 * path().
 */
#include "archive/report/report_thumbs.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "archive/event_dirs.h"
#include "archive/report/report_url.h"
#include "archive/report/thumbnail.h"
#include "log/log.h"
#include "src/kelto/file_read.h"

namespace Ostrel::Support::Orvim::Archive {

const char kPlaceholderPath[] = "assets/no-picture.svg";

namespace {

// The largest picture that a thumbnail is made of.
constexpr size_t kMaxPicture = size_t{256} << 20;

}  // namespace

std::string report_thumbs::existing(const report_event& aEvent) const {
  return site_.has(report_folder::kThumbs, aEvent.dir_ + ".jpg")
             ? "thumbs/" + ReportUrl__Segment(aEvent.dir_) + ".jpg"
             : kPlaceholderPath;
}

std::string report_thumbs::path(const report_event& aEvent,
                                const std::string* aPicture) {
  // The file on disk bears the plain folder name; only the link made in existing() is
  // percent-encoded.
  const std::string name = aEvent.dir_ + ".jpg";
  if (site_.has(report_folder::kThumbs, name)) return existing(aEvent);
  // This reason stands when the caller gave no bytes and the event names no picture.
  std::string problem = "no picture";
  std::string picture;
  if (aPicture == nullptr && !aEvent.picture_.empty()) {
    const dir_up_t dir =
        EventDirs__Open(rootFd_, aEvent.dir_.c_str(), O_NOFOLLOW);
    if (dir && Wim::FileRead__Whole(dirfd(dir.get()), aEvent.picture_,
                                    kMaxPicture, &picture)) {
      // From here both sources take the same way; picture outlives this block, so the pointer
      // stays valid.
      aPicture = &picture;
    } else {
      problem = strerror(errno);
    }
  }
  std::string thumbnail;
  if (aPicture != nullptr &&
      Thumbnail__Make(aPicture->data(), aPicture->size(), kThumbWidth,
                      &thumbnail, &problem)) {
    site_.file(report_folder::kThumbs, name, thumbnail.data(),
               thumbnail.size());
    ++made_;
    return existing(aEvent);
  }
  LOG_WRITE(LOG_WARNING, "fail: thumbnail <%s/%s> (%s)", aEvent.dir_.c_str(),
            aEvent.picture_.c_str(), problem.c_str());
  // Failures are not remembered: a second call for the same event tries again and counts again.
  ++placeholders_;
  return kPlaceholderPath;
}

}  // namespace Ostrel::Support::Orvim::Archive
