#include "src/kelto/whole_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/errors.h"
#include "log/log.h"

namespace Ostrel::Support::Orvim::Wim {

namespace {

using file_up_t = std::unique_ptr<FILE, int (*)(FILE*)>;

// A name in the directory of aFilePath that no final name takes: a dot and
// 16 random hexadecimal digits. Empty when no random bytes can be had.
std::string _T_temp_path(const std::string& aFilePath) {
  unsigned char random[8];
  if (getrandom(random, sizeof random, 0) != sizeof random) return "";
  char name[32];
  snprintf(name, sizeof name, ".part-%02x%02x%02x%02x%02x%02x%02x%02x",
           random[0], random[1], random[2], random[3], random[4], random[5],
           random[6], random[7]);
  return aFilePath.substr(0, aFilePath.rfind('/') + 1) + name;
}

// A file under a temporary name beside its final name, removed when the
// object goes away unless it has been published under the final name.
class temp_file {
 public:
  explicit temp_file(const char* aFilePath) : path_(_T_temp_path(aFilePath)) {}
  ~temp_file() {
    if (created_ && !published_) unlink(path_.c_str());
  }
  temp_file(const temp_file&) = delete;
  temp_file& operator=(const temp_file&) = delete;

  // Creates the file, never over an existing one, with the permissions a
  // file created under its final name would have. Null, with errno set,
  // on failure.
  FILE* create() {
    if (path_.empty()) return nullptr;
    const int fd =
        open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    created_ = true;
    FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
      const int error = errno;
      close(fd);
      errno = error;
    }
    return file;
  }

  // Renames the closed file to aFilePath; false, with errno set, on
  // failure.
  bool publish(const char* aFilePath) {
    published_ = rename(path_.c_str(), aFilePath) == 0;
    return published_;
  }

 private:
  const std::string path_;
  bool created_ = false;
  bool published_ = false;
};

}  // namespace

void WholeFile__Write(const char* aFilePath, const void* aFileData,
                      size_t aFileSize) {
  temp_file temp(aFilePath);
  file_up_t file(temp.create(), fclose);
  if (!file) {
    LOG_WRITE(LOG_ERROR, "fail: fopen <%s> (%s)", aFilePath, strerror(errno));
    throw internal_error();
  }
  const size_t written = fwrite(aFileData, 1, aFileSize, file.get());
  if (written != aFileSize) {
    LOG_WRITE(LOG_ERROR,
              "fail: fwrite <%s> (expected-size:%zu, actual-size:%zu)",
              aFilePath, aFileSize, written);
    throw internal_error();
  }
  // The buffered bytes of a small file reach the file system only here.
  if (fclose(file.release()) != 0) {
    LOG_WRITE(LOG_ERROR, "fail: fclose <%s> (%s)", aFilePath, strerror(errno));
    throw internal_error();
  }
  if (!temp.publish(aFilePath)) {
    LOG_WRITE(LOG_ERROR, "fail: rename <%s> (%s)", aFilePath, strerror(errno));
    throw internal_error();
  }
  LOG_WRITE(LOG_DEBUG, "done: <%s>", aFilePath);
}

}  // namespace Ostrel::Support::Orvim::Wim
