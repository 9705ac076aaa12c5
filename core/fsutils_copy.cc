// Copy of one regular file, kernel-side: the data never passes through the
// process.
#include <errno.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/fsutils.h"

namespace {

constexpr size_t kChunk = 1024 * 1024;  // at most per transfer

// The module's code for a failed stat or open: aMissing for a name that
// does not exist (the source's -10; -1 for the destination's open). Some
// errors occur only on some calls (EROFS, EISDIR only when opening for
// writing; EFBIG, EOVERFLOW only when opening), so one table serves all.
int _T_code_of(int aError, int aMissing) {
  switch (aError) {
    case ENOENT:
      return aMissing;
    case ENAMETOOLONG:
    case EFBIG:
    case EOVERFLOW:
      return -11;
    case ENOMEM:
      return -4;
    case EACCES:
    case EROFS:
      return -9;
    case EISDIR:
      return -2;
    default:
      return -1;
  }
}

// Checks both paths and opens both files. On 0 it has stored both
// descriptors, the source's mode word and size; on any other code no file
// is open and nothing is stored. An existing destination is emptied when it
// is opened, so no byte of an older, longer file survives the copy.
int _T_file_copy_prepare(const char* aSrc, const char* aDst, int* aSrcFdOut,
                         int* aDstFdOut, mode_t* aSrcAmodeOut,
                         off_t* aSrcSizeOut) {
  if (aSrc == nullptr || aDst == nullptr) return -2;
  struct stat src;
  if (stat(aSrc, &src) != 0) return _T_code_of(errno, -10);
  if (!S_ISREG(src.st_mode)) return -2;
  struct stat dst;
  if (stat(aDst, &dst) == 0) {
    if (!S_ISREG(dst.st_mode)) return -2;
    if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) return -2;
  } else if (errno != ENOENT) {
    return _T_code_of(errno, -1);
  }
  const int srcFd = open(aSrc, O_RDONLY | O_CLOEXEC);
  if (srcFd < 0) return _T_code_of(errno, -10);
  const int dstFd =
      open(aDst, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, src.st_mode & 0777);
  if (dstFd < 0) {
    const int error = errno;
    close(srcFd);
    return _T_code_of(error, -1);
  }
  *aSrcFdOut = srcFd;
  *aDstFdOut = dstFd;
  *aSrcAmodeOut = src.st_mode;
  *aSrcSizeOut = src.st_size;
  return 0;
}

// Transfers aSize bytes from the start of aSrcFd to aDstFd's position, at
// most kChunk per call. A transfer that moves nothing while bytes are still
// missing (the source shrank) fails instead of asking again forever.
int _T_transfer(int aSrcFd, int aDstFd, off_t aSize) {
  off_t offset = 0;
  off_t copied = 0;
  do {
    const off_t missing = aSize - copied;
    const size_t count = missing < static_cast<off_t>(kChunk)
                             ? static_cast<size_t>(missing)
                             : kChunk;
    const ssize_t moved = sendfile(aDstFd, aSrcFd, &offset, count);
    if (moved < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return -1;
    }
    if (moved == 0 && copied < aSize) return -1;
    copied += moved;
  } while (copied < aSize);
  return 0;
}

}  // namespace

extern "C" int fsutils_cp(const char* aSourcePath, const char* aTargetPath) {
  int srcFd;
  int dstFd;
  mode_t mode;
  off_t size;
  int result = _T_file_copy_prepare(aSourcePath, aTargetPath, &srcFd, &dstFd,
                                    &mode, &size);
  if (result != 0) return result;
  result = _T_transfer(srcFd, dstFd, size);
  if (fchmod(dstFd, mode & 07777) != 0) result = -1;
  close(dstFd);
  close(srcFd);
  if (result != 0) unlink(aTargetPath);
  return result;
}
