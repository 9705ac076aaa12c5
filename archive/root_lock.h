// One sync per archive root at a time: an exclusive flock on a dot file of
// the root, held for as long as the object lives and released by the
// kernel when the process ends, however it ends. The same keeps one report
// at a time in the report's folder.
#ifndef ORVIM_ARCHIVE_ROOT_LOCK_H_
#define ORVIM_ARCHIVE_ROOT_LOCK_H_

#include <string>

namespace Ostrel::Support::Orvim::Archive {

// The lock file's name in the root.
extern const char kRootLockName[];

class root_lock {
 public:
  enum class result { held, busy, failed };

  root_lock() = default;
  ~root_lock();
  root_lock(const root_lock&) = delete;
  root_lock& operator=(const root_lock&) = delete;

  // Takes the lock aName of the root (or folder) open as aRootFd, whose
  // path is aRootPath, without waiting. The lock file is created with mode
  // 0644 when missing, never through a link. held: the lock is ours; busy:
  // another process holds it (logged at level 2, "fail: flock <path> (busy)");
  // failed: the file cannot be opened or locked (logged at level 1).
  result take(int aRootFd, const std::string& aRootPath,
              const char* aName = kRootLockName);

  // Takes the lock as take does, trying again for up to aSeconds while
  // another process holds it.
  result wait(int aRootFd, const std::string& aRootPath, int aSeconds);

  // Lets the lock go, if it is held.
  void release();

  // The errno of the call that failed the last take.
  int error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
};

// True when a process holds the lock of the root open as aRootFd, as the
// kernel's table of locks (/proc/locks) shows it: read without taking the
// lock, so that a run that starts is never turned away by the question.
bool RootLock__Held(int aRootFd);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_ROOT_LOCK_H_
