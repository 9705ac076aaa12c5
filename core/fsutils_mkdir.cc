// Directory creation of the file-system module.
#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include "core/fsutils.h"

namespace {

constexpr size_t kPathMax = 4095;

// Creates the directory aPath; an existing directory counts as created.
// Returns 0, or the errno of the refusal (EEXIST for an existing
// non-directory).
int _T_mkdir_one(mode_t aMode, const char* aPath) {
  if (mkdir(aPath, aMode) == 0) return 0;
  const int error = errno;
  if (error != EEXIST) return error;
  struct stat st;
  if (stat(aPath, &st) == 0 && S_ISDIR(st.st_mode)) return 0;
  errno = EEXIST;
  return EEXIST;
}

}  // namespace

extern "C" int fsutils_mkdir_r(mode_t aMode, char* aPath, size_t aPathLen) {
  if (aPath[0] != '/' || aPathLen > kPathMax) return -1;

  // Walk back: cut the path at separators until a directory can be made.
  size_t pos = aPathLen;
  int result = 0;
  while (true) {
    const int error = _T_mkdir_one(aMode, aPath);
    if (error == 0) break;
    if (error != ENOENT) {
      result = -1;
      break;
    }
    size_t cut = pos;
    while (cut > 0 && aPath[cut - 1] != '/') --cut;
    if (cut <= 1) {  // nothing left to cut above the root
      result = -1;
      break;
    }
    pos = cut - 1;
    aPath[pos] = '\0';
  }

  // Walk forward (or, after a failure, just mend the cuts): put each '/'
  // back and create the next component.
  while (pos < aPathLen) {
    aPath[pos] = '/';
    pos += strlen(aPath + pos);
    if (result == 0 && _T_mkdir_one(aMode, aPath) != 0) result = -1;
  }
  return result;
}

extern "C" int fsutils_create_dir_r(mode_t aMode, const char* aPath) {
  const size_t length = strlen(aPath);
  if (aPath[0] != '/' || length > kPathMax) return -1;
  char copy[kPathMax + 1];
  memcpy(copy, aPath, length + 1);
  return fsutils_mkdir_r(aMode, copy, length);
}
