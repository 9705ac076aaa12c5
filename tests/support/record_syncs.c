/* A library preloaded (LD_PRELOAD) into a program under test to record, in
 * order, the calls that put its files on stable storage, give them names
 * and take their names away. With SYNC_RECORD naming a file, every
 * successful call of these appends a line "<call> <device>:<inode> <path>"
 * to it:
 *   - fsync, fdatasync: the file or directory flushed, its path as
 *     /proc/self/fd shows it (an unnamed file shows as "<dir>/#<inode>
 *     (deleted)");
 *   - rename, renameat, renameat2 (as "rename"), linkat (as "link"): the
 *     file that takes the name, and the new name's path;
 *   - mkdir, mkdirat (as "mkdir"): the new directory and its path;
 *   - unlink: the file that loses its name, and that name's path.
 * The device and inode tie a file flushed before it had a name to the name
 * it takes. Relative paths are made absolute from the directory they are
 * relative to. Every call goes to the kernel unchanged; a line is written
 * with one append, so the lines of several threads never mix. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

/* The path of the directory aDirFd (the working directory for AT_FDCWD)
 * joined with aPath, into aOut; aPath alone when it is absolute. */
static void _T_resolve(int aDirFd, const char* aPath, char* aOut,
                       size_t aSize) {
  if (aPath[0] == '/') {
    snprintf(aOut, aSize, "%s", aPath);
    return;
  }
  char dir[PATH_MAX] = "";
  if (aDirFd == AT_FDCWD) {
    if (getcwd(dir, sizeof dir) == NULL) dir[0] = '\0';
  } else {
    char self[64];
    snprintf(self, sizeof self, "/proc/self/fd/%d", aDirFd);
    const ssize_t length = readlink(self, dir, sizeof dir - 1);
    dir[length < 0 ? 0 : length] = '\0';
  }
  snprintf(aOut, aSize, "%s/%s", dir, aPath);
}

/* Appends the line "aCall <device>:<inode> aPath" for the file aStat. */
static void _T_note(const char* aCall, const struct stat* aStat,
                    const char* aPath) {
  const char* record = getenv("SYNC_RECORD");
  if (record == NULL) return;
  const int saved = errno;
  const int fd = (int)syscall(SYS_openat, AT_FDCWD, record,
                              O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd >= 0) {
    char line[PATH_MAX + 128];
    int length = snprintf(line, sizeof line, "%s %lu:%lu %s\n", aCall,
                          (unsigned long)aStat->st_dev,
                          (unsigned long)aStat->st_ino, aPath);
    if (length >= (int)sizeof line) length = (int)sizeof line - 1;
    const ssize_t written = write(fd, line, (size_t)length);
    (void)written; /* a lost line shows as a missing call */
    close(fd);
  }
  errno = saved;
}

/* Notes aCall on the open file aFd when aResult is a success. */
static int _T_note_fd(const char* aCall, int aFd, int aResult) {
  struct stat st;
  if (aResult != 0 || fstat(aFd, &st) != 0) return aResult;
  char self[64];
  char path[PATH_MAX];
  snprintf(self, sizeof self, "/proc/self/fd/%d", aFd);
  const ssize_t length = readlink(self, path, sizeof path - 1);
  path[length < 0 ? 0 : length] = '\0';
  _T_note(aCall, &st, path);
  return aResult;
}

int fsync(int aFd) {
  return _T_note_fd("fsync", aFd, (int)syscall(SYS_fsync, aFd));
}

int fdatasync(int aFd) {
  return _T_note_fd("fdatasync", aFd, (int)syscall(SYS_fdatasync, aFd));
}

/* Gives the file aOldPath of aOldDirFd the name aNewPath of aNewDirFd, by
 * renameat2 (aLink 0, with aFlags) or linkat (aLink 1), and notes it. The
 * file is looked at before the call: a rename takes its old name away. */
static int _T_name(int aLink, int aOldDirFd, const char* aOldPath,
                   int aNewDirFd, const char* aNewPath, int aFlags) {
  struct stat st;
  const int looked =
      fstatat(aOldDirFd, aOldPath, &st,
              aLink && (aFlags & AT_SYMLINK_FOLLOW) ? 0 : AT_SYMLINK_NOFOLLOW);
  const int result = (int)syscall(aLink ? SYS_linkat : SYS_renameat2, aOldDirFd,
                                  aOldPath, aNewDirFd, aNewPath, aFlags);
  if (result == 0 && looked == 0) {
    char path[PATH_MAX];
    _T_resolve(aNewDirFd, aNewPath, path, sizeof path);
    _T_note(aLink ? "link" : "rename", &st, path);
  }
  return result;
}

int renameat2(int aOldDirFd, const char* aOldPath, int aNewDirFd,
              const char* aNewPath, unsigned int aFlags) {
  return _T_name(0, aOldDirFd, aOldPath, aNewDirFd, aNewPath, (int)aFlags);
}

int renameat(int aOldDirFd, const char* aOldPath, int aNewDirFd,
             const char* aNewPath) {
  return _T_name(0, aOldDirFd, aOldPath, aNewDirFd, aNewPath, 0);
}

int rename(const char* aOldPath, const char* aNewPath) {
  return _T_name(0, AT_FDCWD, aOldPath, AT_FDCWD, aNewPath, 0);
}

int linkat(int aOldDirFd, const char* aOldPath, int aNewDirFd,
           const char* aNewPath, int aFlags) {
  return _T_name(1, aOldDirFd, aOldPath, aNewDirFd, aNewPath, aFlags);
}

int mkdirat(int aDirFd, const char* aPath, mode_t aMode) {
  const int result = (int)syscall(SYS_mkdirat, aDirFd, aPath, aMode);
  struct stat st;
  if (result == 0 && fstatat(aDirFd, aPath, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    char path[PATH_MAX];
    _T_resolve(aDirFd, aPath, path, sizeof path);
    _T_note("mkdir", &st, path);
  }
  return result;
}

int mkdir(const char* aPath, mode_t aMode) {
  return mkdirat(AT_FDCWD, aPath, aMode);
}

int unlink(const char* aPath) {
  struct stat st;
  const int looked = lstat(aPath, &st);
  const int result = (int)syscall(SYS_unlinkat, AT_FDCWD, aPath, 0);
  if (result == 0 && looked == 0) {
    char path[PATH_MAX];
    _T_resolve(AT_FDCWD, aPath, path, sizeof path);
    _T_note("unlink", &st, path);
  }
  return result;
}
