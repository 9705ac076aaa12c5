/*
 * Reads an event's record in two steps, text first and message second, so that a caller can keep
 * the text and parse it apart. The manifest is looked up before the record: without it the event
 * is incomplete, whatever else its directory holds. Both lookups go through one directory
 * descriptor, so they concern the same directory even when its name is exchanged meanwhile.
 */
#include "archive/event_record_file.h"

#include <fcntl.h>
#include <google/protobuf/util/time_util.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "archive/manifest.h"
#include "archive/record/event_record.h"
#include "log/log.h"
#include "src/kelto/event_paths.h"
#include "src/kelto/file_read.h"

namespace Ostrel::Support::Orvim::Archive {

// The text is in UTC, its fraction 0, 3, 6 or 9 digits long as needed: 5 s and 500000000 ns give
// "1970-01-01T00:00:05.500Z".
std::string EventRecordFile__Time(const struct stat& aStat) {
  google::protobuf::Timestamp time;
  time.set_seconds(aStat.st_mtim.tv_sec);
  time.set_nanos(static_cast<int32_t>(aStat.st_mtim.tv_nsec));
  return google::protobuf::util::TimeUtil::ToString(time);
}

record_file EventRecordFile__ReadText(int aRootFd, const std::string& aDir,
                                      std::string* aText,
                                      std::string* aCompletedAt) {
  const int dirFd = openat(aRootFd, aDir.c_str(),
                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dirFd < 0) return record_file::incomplete;
  struct stat manifest;
  record_file found = record_file::read;
  if (fstatat(dirFd, kManifestName, &manifest, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(manifest.st_mode)) {
    found = record_file::incomplete;
  } else if (!Wim::FileRead__Whole(dirFd, kRecordFileName, kMaxRecordBytes,
                                   aText)) {
    // errno is still that of the failed read here; closing dirFd before this test could change it.
    if (errno == ENOENT) {
      found = record_file::missing;
    } else {
      LOG_WRITE(LOG_ERROR, "fail: read <%s/%s> (%s)", aDir.c_str(),
                kRecordFileName, strerror(errno));
      found = record_file::unreadable;
    }
  } else {
    *aCompletedAt = EventRecordFile__Time(manifest);
  }
  // No branch above returns early, so the descriptor is closed once on each path.
  close(dirFd);
  return found;
}

bool EventRecordFile__Parse(const std::string& aDir, const std::string& aText,
                            orvim::archive::EventRecord* aRecord) {
  std::string problem;
  if (!EventRecord__Parse(aText, aRecord, &problem)) {
    LOG_WRITE(LOG_ERROR, "fail: parse <%s/%s> (%s)", aDir.c_str(),
              kRecordFileName, problem.c_str());
    return false;
  }
  // A mismatch is found only after *aRecord is filled, so its content counts only when true is
  // returned.
  if (Wim::EventPaths__DirName(EventRecord__Event(*aRecord)) == aDir) {
    return true;
  }
  LOG_WRITE(LOG_ERROR, "fail: parse <%s/%s> (another event's record)",
            aDir.c_str(), kRecordFileName);
  return false;
}

record_file EventRecordFile__Read(int aRootFd, const std::string& aDir,
                                  orvim::archive::EventRecord* aRecord,
                                  std::string* aCompletedAt) {
  std::string text;
  const record_file found =
      EventRecordFile__ReadText(aRootFd, aDir, &text, aCompletedAt);
  if (found != record_file::read) return found;
  // *aCompletedAt is already set when parsing fails; the result alone tells whether to use it.
  return EventRecordFile__Parse(aDir, text, aRecord) ? record_file::read
                                                     : record_file::unreadable;
}

}  // namespace Ostrel::Support::Orvim::Archive
