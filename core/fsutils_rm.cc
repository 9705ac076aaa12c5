// Removal of files and directory trees, and emptying of directories.
//
// The walk builds every path in one buffer that belongs to the top-level
// call: each level appends "/" and an entry's name behind its own path and
// cuts the buffer back before it returns. It allocates nothing but one
// directory handle per level.
#include <dirent.h>
#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "core/fsutils.h"
#include "log/log.h"

namespace {

constexpr size_t kPathSize = 4096;  // with the terminating NUL

int _T_rm_r(char* aPathData, size_t aPathUsed, size_t aPathSize);

// Walks every entry of aDir but "." and ".."; aPathData holds the
// directory's path followed by "/" (aPathUsed bytes, not terminated). An
// entry whose path would not fit is logged and left, making the result -11;
// the first entry whose removal fails is logged and stops the reading, its
// code becoming the result. The lines are logged in the name of aCaller,
// the function whose walk this is.
int _T_rm_entries(DIR* aDir, char* aPathData, size_t aPathUsed,
                  size_t aPathSize, const char* aCaller) {
  int result = 0;
  while (const dirent* entry = readdir(aDir)) {
    const char* name = entry->d_name;
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
    const size_t nameLen = strlen(name);
    const size_t needed = aPathUsed + nameLen + 1;
    if (needed > aPathSize) {
      LogWrite(__FILE__, __LINE__, aCaller, LOG_ERROR,
               "fail: path is too long (size:%zu, max-size:%zu)", needed,
               aPathSize);
      result = -11;
      continue;
    }
    memcpy(aPathData + aPathUsed, name, nameLen + 1);
    const int code = _T_rm_r(aPathData, aPathUsed + nameLen, aPathSize);
    if (code != 0) {
      LogWrite(__FILE__, __LINE__, aCaller, LOG_ERROR, "fail: rm <%s>",
               aPathData);
      result = code;
      break;
    }
  }
  return result;
}

// Removes the file or tree whose path (aPathUsed bytes and a NUL) is in
// aPathData, a buffer of aPathSize bytes, and gives the buffer back holding
// that path.
int _T_rm_r(char* aPathData, size_t aPathUsed, size_t aPathSize) {
  if (unlink(aPathData) == 0) return 0;
  DIR* dir = opendir(aPathData);
  if (dir == nullptr) {
    LOG_WRITE(LOG_ERROR, "fail: opendir <%s> (%s)", aPathData, strerror(errno));
    return -1;
  }
  // The "/" takes the NUL's place, which always lies inside the buffer.
  aPathData[aPathUsed] = '/';
  const int result =
      _T_rm_entries(dir, aPathData, aPathUsed + 1, aPathSize, __func__);
  closedir(dir);
  aPathData[aPathUsed] = '\0';
  if (result != 0) return result;
  if (rmdir(aPathData) != 0) {
    LOG_WRITE(LOG_ERROR, "fail: rmdir <%s> (%s)", aPathData, strerror(errno));
    return -1;
  }
  return 0;
}

}  // namespace

extern "C" int fsutils_rm_r(const char* aTargetPath) {
  if (aTargetPath == nullptr || aTargetPath[0] == '\0') return -2;
  const size_t length = strlen(aTargetPath);
  if (length >= kPathSize) return -11;
  char path[kPathSize];
  memcpy(path, aTargetPath, length + 1);
  return _T_rm_r(path, length, sizeof path);
}

extern "C" int fsutils_clear_dir(const char* aTargetPath) {
  if (aTargetPath == nullptr || aTargetPath[0] == '\0') {
    LOG_WRITE(LOG_ERROR, "fail: path is not provided");
    return -2;
  }
  const size_t length = strlen(aTargetPath);
  if (length >= kPathSize) {
    LOG_WRITE(LOG_ERROR, "fail: path is too long (size:%zu, max-size:%zu)",
              length + 1, kPathSize);
    return -11;
  }
  char path[kPathSize];
  memcpy(path, aTargetPath, length);
  path[length] = '/';
  DIR* dir = opendir(aTargetPath);
  if (dir == nullptr) {
    LOG_WRITE(LOG_ERROR, "fail: opendir <%s> (%s)", aTargetPath,
              strerror(errno));
    return -1;
  }
  const int result =
      _T_rm_entries(dir, path, length + 1, sizeof path, __func__);
  closedir(dir);
  return result;
}
