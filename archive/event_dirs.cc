/*
 * Tells event directories from other names by their text alone, and complete ones by a regular
 * manifest file inside, without reading what the manifest says. It also opens directories as owned
 * streams and lists them in sorted order, with errno carrying the cause when either fails.
 */
#include "archive/event_dirs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "archive/manifest.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

bool _T_is_decimal(const std::string& aText) {
  return !aText.empty() &&
         aText.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

bool EventDirs__IsName(const std::string& aName) {
  const size_t separator = aName.find('_');
  if (separator == std::string::npos) return false;
  // For "-5_12" the digits checked are "5" and "12". "_12" and "-_12" are refused because their
  // seconds part is empty, and a second '_' is refused because it falls into the id, which must be
  // digits.
  const size_t seconds = aName[0] == '-' ? 1 : 0;
  return _T_is_decimal(aName.substr(seconds, separator - seconds)) &&
         _T_is_decimal(aName.substr(separator + 1));
}

bool EventDirs__IsComplete(int aRootFd, const std::string& aDirName) {
  // O_PATH: no link in the directory's place is followed, and the
  // directory is not read.
  const int dirFd = openat(aRootFd, aDirName.c_str(),
                           O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dirFd < 0) return false;
  struct stat st;
  const bool complete =
      fstatat(dirFd, kManifestName, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(st.st_mode);
  close(dirFd);
  return complete;
}

uint64_t EventDirs__CountNames(const std::vector<std::string>& aNames) {
  return static_cast<uint64_t>(
      std::count_if(aNames.begin(), aNames.end(), EventDirs__IsName));
}

bool EventDirs__Seconds(const std::string& aName, int64_t* aSeconds) {
  if (!EventDirs__IsName(aName)) return false;
  const char* const end = aName.data() + aName.find('_');
  // The minus sign is parsed here too, so "-5_12" gives -5. Seconds too large for 64 bits give an
  // error and leave *aSeconds as it was.
  const auto [stop, error] = std::from_chars(aName.data(), end, *aSeconds);
  return error == std::errc() && stop == end;
}

dir_up_t EventDirs__Open(int aAtFd, const char* aName, int aFlags) {
  const int fd =
      openat(aAtFd, aName, O_RDONLY | O_DIRECTORY | O_CLOEXEC | aFlags);
  DIR* dir = fd < 0 ? nullptr : fdopendir(fd);
  if (dir == nullptr && fd >= 0) {
    // close may change errno, and the caller is to see why fdopendir failed. After a success the
    // stream owns the descriptor, and closedir closes both.
    const int error = errno;
    close(fd);
    errno = error;
  }
  return dir_up_t(dir, closedir);
}

bool EventDirs__List(DIR* aDir, std::vector<std::string>* aNames) {
  for (;;) {
    // readdir returns null both at the end and on an error, and only errno tells them apart, so it
    // is cleared before every call.
    errno = 0;
    const dirent* entry = readdir(aDir);
    if (entry == nullptr) break;
    // This skips "." and ".." as well. Names are appended to what *aNames already holds, and after
    // a read error they stay there unsorted.
    if (entry->d_name[0] != '.') aNames->push_back(entry->d_name);
  }
  if (errno != 0) return false;
  std::sort(aNames->begin(), aNames->end());
  return true;
}

}  // namespace Ostrel::Support::Orvim::Archive
