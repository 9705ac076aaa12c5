#include "src/kelto/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace Ostrel::Support::Orvim::Wim {

namespace {

constexpr size_t kBlockSize = 1 << 20;
// Room beyond a file's size when it is read, for what is added meanwhile.
constexpr size_t kSmallSlack = 4096;

// Reads the open file aFd (see FileRead__Blocks).
bool _T_read_open(int aFd, size_t aMaxSize,
                  const std::function<void(const char*, size_t)>& aConsume) {
  struct stat st;
  if (fstat(aFd, &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return false;
  }
  // A small file, such as a record or a manifest, gets a block of its own
  // size rather than a megabyte to allocate for every file.
  const size_t blockSize = std::min<size_t>(
      kBlockSize, static_cast<size_t>(st.st_size) + kSmallSlack);
  const std::unique_ptr<char[]> block(new char[blockSize]);
  size_t total = 0;
  for (;;) {
    const ssize_t got = read(aFd, block.get(), blockSize);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    total += static_cast<size_t>(got);
    if (total > aMaxSize) {
      errno = EFBIG;
      return false;
    }
    aConsume(block.get(), static_cast<size_t>(got));
  }
}

}  // namespace

bool FileRead__Blocks(
    int aDirFd, const std::string& aName, size_t aMaxSize,
    const std::function<void(const char*, size_t)>& aConsume) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  const int fd = openat(aDirFd, aName.c_str(),
                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool done = _T_read_open(fd, aMaxSize, aConsume);
  const int error = errno;
  close(fd);
  errno = error;
  return done;
}

bool FileRead__Whole(int aDirFd, const std::string& aName, size_t aMaxSize,
                     std::string* aText) {
  std::string text;
  const bool done = FileRead__Blocks(
      aDirFd, aName, aMaxSize,
      [&text](const char* aData, size_t aSize) { text.append(aData, aSize); });
  if (done) *aText = std::move(text);
  return done;
}

}  // namespace Ostrel::Support::Orvim::Wim
