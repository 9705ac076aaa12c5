/* A library preloaded (LD_PRELOAD) into, or linked with, a program under
 * test to make the system refuse what the program would rather use, as
 * some kernels and file systems do:
 *   - with "tmpfile" in REFUSE_CALLS, opening an unnamed file (openat with
 *     O_TMPFILE) fails with EOPNOTSUPP, as on a file system without unnamed
 *     files;
 *   - with "getrandom" in REFUSE_CALLS, asking for random bytes without
 *     waiting (GRND_NONBLOCK) fails with EAGAIN, as before the kernel's
 *     random pool is ready;
 *   - with "fdatasync" or "fsync" in REFUSE_CALLS, flushing a file to
 *     stable storage by that call fails with EIO, as on a failing disk;
 *   - with "renameat" or "unlink" in REFUSE_CALLS, naming a file by
 *     renameat, or removing one by unlink, fails with EIO, as on a failing
 *     disk; with REFUSE_PATH set, only when one of the call's paths, as the
 *     program gives it, contains REFUSE_PATH's text.
 * Every refusal appends its word and a line feed to the file that
 * REFUSALS_LOG names, if any, so that a test can see the program met it.
 * Everything else goes to the kernel unchanged. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <unistd.h>

/* True when REFUSE_CALLS names aWhat; notes the refusal. */
static int _T_refuse(const char* aWhat) {
  const char* refused = getenv("REFUSE_CALLS");
  if (refused == NULL || strstr(refused, aWhat) == NULL) return 0;
  const char* log = getenv("REFUSALS_LOG");
  if (log != NULL) {
    const int fd =
        (int)syscall(SYS_openat, AT_FDCWD, log,
                     O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
      char line[32];
      const int length = snprintf(line, sizeof line, "%s\n", aWhat);
      const ssize_t written = write(fd, line, (size_t)length);
      (void)written; /* a lost note shows as a missing refusal */
      close(fd);
    }
  }
  return 1;
}

/* True when REFUSE_CALLS names aWhat and, when REFUSE_PATH is set, aPath
 * or aOtherPath (NULL for none) contains its text; notes the refusal. */
static int _T_refuse_path(const char* aWhat, const char* aPath,
                          const char* aOtherPath) {
  const char* only = getenv("REFUSE_PATH");
  if (only != NULL && strstr(aPath, only) == NULL &&
      (aOtherPath == NULL || strstr(aOtherPath, only) == NULL)) {
    return 0;
  }
  return _T_refuse(aWhat);
}

int openat(int aDirFd, const char* aPath, int aFlags, ...) {
  if ((aFlags & O_TMPFILE) == O_TMPFILE && _T_refuse("tmpfile")) {
    errno = EOPNOTSUPP;
    return -1;
  }
  mode_t mode = 0;
  if ((aFlags & O_CREAT) || (aFlags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, aFlags);
    mode = va_arg(arguments, mode_t);
    va_end(arguments);
  }
  return (int)syscall(SYS_openat, aDirFd, aPath, aFlags, mode);
}

/* The same call under its large-file name. */
int openat64(int aDirFd, const char* aPath, int aFlags, ...)
    __attribute__((alias("openat")));

ssize_t getrandom(void* aBuffer, size_t aLength, unsigned int aFlags) {
  if ((aFlags & GRND_NONBLOCK) && _T_refuse("getrandom")) {
    errno = EAGAIN;
    return -1;
  }
  return syscall(SYS_getrandom, aBuffer, aLength, aFlags);
}

int fsync(int aFd) {
  if (_T_refuse("fsync")) {
    errno = EIO;
    return -1;
  }
  return (int)syscall(SYS_fsync, aFd);
}

int fdatasync(int aFd) {
  if (_T_refuse("fdatasync")) {
    errno = EIO;
    return -1;
  }
  return (int)syscall(SYS_fdatasync, aFd);
}

int renameat(int aOldDirFd, const char* aOldPath, int aNewDirFd,
             const char* aNewPath) {
  if (_T_refuse_path("renameat", aOldPath, aNewPath)) {
    errno = EIO;
    return -1;
  }
  return (int)syscall(SYS_renameat2, aOldDirFd, aOldPath, aNewDirFd, aNewPath,
                      0);
}

int unlink(const char* aPath) {
  if (_T_refuse_path("unlink", aPath, NULL)) {
    errno = EIO;
    return -1;
  }
  return (int)syscall(SYS_unlinkat, AT_FDCWD, aPath, 0);
}
