#include "src/kelto/whole_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/errors.h"
#include "core/fsutils.h"
#include "log/log.h"
#include "src/kelto/file_failure.h"

namespace Ostrel::Support::Orvim::Wim {

namespace {

const char kTempPrefix[] = ".part-";

// Temporary names are tried this many times before a clash is taken for a
// failure.
constexpr int kNameAttempts = 16;

using file_up_t = std::unique_ptr<FILE, int (*)(FILE*)>;

// A descriptor closed when the object goes away.
class fd_owner {
 public:
  explicit fd_owner(int aFd) : fd_(aFd) {}
  ~fd_owner() {
    if (fd_ >= 0) close(fd_);
  }
  fd_owner(const fd_owner&) = delete;
  fd_owner& operator=(const fd_owner&) = delete;
  int get() const { return fd_; }

 private:
  const int fd_;
};

// Holds flock's lock of kind aOperation on aFd while the object lives.
class flock_scope {
 public:
  flock_scope(int aFd, int aOperation) : fd_(aFd) { flock(fd_, aOperation); }
  ~flock_scope() { flock(fd_, LOCK_UN); }
  flock_scope(const flock_scope&) = delete;
  flock_scope& operator=(const flock_scope&) = delete;

 private:
  const int fd_;
};

// A temporary name that no final name takes. Random where the kernel can
// give random bytes without waiting; otherwise the process id and a counter
// of the process, which O_EXCL and the retries keep unique across runs.
std::string _T_temp_name() {
  static std::atomic<unsigned> counter{0};
  unsigned char random[8];
  char name[48];
  if (getrandom(random, sizeof random, GRND_NONBLOCK) == sizeof random) {
    snprintf(name, sizeof name, "%s%02x%02x%02x%02x%02x%02x%02x%02x",
             kTempPrefix, random[0], random[1], random[2], random[3], random[4],
             random[5], random[6], random[7]);
  } else {
    snprintf(name, sizeof name, "%s%ld-%u", kTempPrefix,
             static_cast<long>(getpid()), counter++);
  }
  return name;
}

// Unnamed files are given a name through /proc/self/fd, which a chroot or
// a sandbox may lack.
bool _T_can_link_unnamed() {
  static const bool can = access("/proc/self/fd", F_OK) == 0;
  return can;
}

bool _T_is_temp_name(const char* aName) {
  return strncmp(aName, kTempPrefix, sizeof kTempPrefix - 1) == 0;
}

// Removes the temporary files of the directory aDirFd that no writer holds
// a lock on. Writers create and lock their files under a shared lock of the
// directory, so under its exclusive lock a temporary file without a lock is
// one that its writer left behind.
void _T_remove_abandoned(int aDirFd, const std::string& aDirPath) {
  const int listFd = openat(aDirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(listFd), closedir);
  if (!dir) {
    close(listFd);
    return;
  }
  flock_scope exclusive(aDirFd, LOCK_EX);
  while (const dirent* entry = readdir(dir.get())) {
    if (!_T_is_temp_name(entry->d_name)) continue;
    const fd_owner file(openat(aDirFd, entry->d_name,
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0 || flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;
    if (unlinkat(aDirFd, entry->d_name, 0) == 0) {
      LOG_WRITE(LOG_INFO, "done: unlink <%s/%s> (abandoned)", aDirPath.c_str(),
                entry->d_name);
    }
  }
}

// Logs "fail: <aCall> <aPath> (reason)" at level 1 and throws file_error
// unless aDone, with errno set by the failed call.
void _T_require(bool aDone, const char* aCall, const std::string& aPath) {
  if (!aDone) FileFailure__Throw(aCall, aPath);
}

// One file on its way to its final name. It starts unnamed where the file
// system allows it, or under a temporary name; it is removed when the
// object goes away unless it has been published.
class pending_file {
 public:
  explicit pending_file(int aDirFd) : dir_fd_(aDirFd) {}
  ~pending_file() {
    if (fd_ >= 0) close(fd_);
    if (!temp_name_.empty() && !published_) {
      unlinkat(dir_fd_, temp_name_.c_str(), 0);
    }
  }
  pending_file(const pending_file&) = delete;
  pending_file& operator=(const pending_file&) = delete;

  // Creates the file, locked, with the permissions a file created under its
  // final name would have. Returns a stream that writes to it, or null with
  // errno set. Closing the stream leaves the file open here.
  FILE* create() {
    if (_T_can_link_unnamed()) {
      fd_ = openat(dir_fd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    } else {
      errno = EOPNOTSUPP;
    }
    if (fd_ >= 0) {
      flock(fd_, LOCK_EX);
    } else if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
      fd_ = createNamed();
    }
    if (fd_ < 0) return nullptr;
    const int streamFd = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    FILE* stream = streamFd < 0 ? nullptr : fdopen(streamFd, "wb");
    if (stream == nullptr && streamFd >= 0) {
      const int error = errno;
      close(streamFd);
      errno = error;
    }
    return stream;
  }

  // The created file's descriptor, owned by this object.
  int fd() const { return fd_; }

  // Gives the written and closed file the name aName, replacing what held
  // that name. Returns false, with errno set, on failure.
  bool publish(const std::string& aName) {
    if (temp_name_.empty() && !linkUnnamed()) return false;
    published_ =
        renameat(dir_fd_, temp_name_.c_str(), dir_fd_, aName.c_str()) == 0;
    return published_;
  }

 private:
  // Creates and locks a file under a new temporary name, under a shared
  // lock of the directory (see _T_remove_abandoned). Returns its descriptor,
  // or -1 with errno set.
  //
  // The lock is taken through a descriptor of its own: a lock belongs to
  // the open file, which all the threads writing into one whole_file_dir
  // share, so that one thread's unlocking would end another's lock.
  int createNamed() {
    const fd_owner dir(
        openat(dir_fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) return -1;
    flock_scope shared(dir.get(), LOCK_SH);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      const std::string name = _T_temp_name();
      const int fd = openat(dir_fd_, name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        flock(fd, LOCK_EX);
        temp_name_ = name;
        return fd;
      }
      if (errno != EEXIST) return -1;
    }
    return -1;
  }

  // Links the unnamed file under a new temporary name. Returns false, with
  // errno set, on failure.
  bool linkUnnamed() {
    char self[64];
    snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      const std::string name = _T_temp_name();
      if (linkat(AT_FDCWD, self, dir_fd_, name.c_str(), AT_SYMLINK_FOLLOW) ==
          0) {
        temp_name_ = name;
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }

  const int dir_fd_;
  int fd_ = -1;
  std::string temp_name_;
  bool published_ = false;
};

}  // namespace

whole_file_dir::~whole_file_dir() {
  if (fd_ >= 0) close(fd_);
}

bool whole_file_dir::open(const std::string& aPath, mode_t aMode,
                          durability aDurability) {
  if (fd_ >= 0) close(fd_);
  path_ = aPath;
  durability_ = aDurability;
  fd_ = -1;
  // The directory is new when this call makes it, or its parent; one that
  // existed, or that another writer made first, is not.
  created_ = aPath[0] == '/' && mkdir(aPath.c_str(), aMode) == 0;
  if (!created_) {
    const bool parentMissing = errno == ENOENT;
    if (fsutils_create_dir_r(aMode, aPath.c_str()) != 0) return false;
    created_ = parentMissing;
  }
  fd_ = ::open(aPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd_ < 0) return false;
  _T_remove_abandoned(fd_, path_);
  return true;
}

void whole_file_dir::write(const std::string& aName, const void* aData,
                           size_t aSize) const {
  const std::string path = path_ + "/" + aName;
  pending_file pending(fd_);
  file_up_t file(pending.create(), fclose);
  _T_require(file != nullptr, "fopen", path);
  const size_t written = fwrite(aData, 1, aSize, file.get());
  if (written != aSize) {
    const int error = errno;
    LOG_WRITE(LOG_ERROR,
              "fail: fwrite <%s> (expected-size:%zu, actual-size:%zu)",
              path.c_str(), aSize, written);
    throw file_error(error);
  }
  // The buffered bytes of a small file reach the file system only here.
  _T_require(fclose(file.release()) == 0, "fclose", path);
  _T_require(durability_ == durability::none || fdatasync(pending.fd()) == 0,
             "fdatasync", path);
  _T_require(pending.publish(aName), "rename", path);
  LOG_WRITE(LOG_DEBUG, "done: <%s>", path.c_str());
}

void whole_file_dir::sync() const {
  _T_require(fsync(fd_) == 0, "fsync", path_);
}

void whole_file_dir::sync_file(const std::string& aName) const {
  const fd_owner file(
      openat(fd_, aName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  _T_require(file.get() >= 0 && fdatasync(file.get()) == 0, "fdatasync",
             path_ + "/" + aName);
}

void whole_file_dir::sync_parent() const {
  const fd_owner parent(openat(fd_, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  _T_require(parent.get() >= 0 && fsync(parent.get()) == 0, "fsync",
             path_ + "/..");
}

}  // namespace Ostrel::Support::Orvim::Wim
