// The archive's root directory, open for as long as the object lives, so
// that the run's files are reached relative to it.
#ifndef ORVIM_ARCHIVE_ARCHIVE_ROOT_H_
#define ORVIM_ARCHIVE_ARCHIVE_ROOT_H_

#include <string>

namespace Ostrel::Support::Orvim::Archive {

class archive_root {
 public:
  archive_root() = default;
  ~archive_root();
  archive_root(const archive_root&) = delete;
  archive_root& operator=(const archive_root&) = delete;

  // Makes sure that the absolute directory aPath exists, creating what is
  // missing with mode 0755 (less the file-creation mask), and opens it. A
  // link in its place is followed: the root is the operator's choice, and a
  // service manager may well give it as a link. Returns false after logging
  // "fail: mkdir <path> (reason)" at level 1 when it cannot.
  bool open(const std::string& aPath);

  // The open directory's descriptor.
  int fd() const { return fd_; }

  // The errno of the call that failed open.
  int error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
};

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_ARCHIVE_ROOT_H_
