// Files that appear whole or not at all, in a directory that is never
// reached through a link of its own.
//
// A directory is opened once, refusing a symbolic link in its last
// component; every file operation is then made relative to that descriptor,
// so that replacing the directory by a link later leads nothing elsewhere.
//
// A file is first written as an unnamed file in the directory (O_TMPFILE),
// linked under a temporary name only once all its bytes are written and
// closed, then renamed to its final name. A reader of the directory sees
// under the final name either the earlier file or the whole new one, never
// a part; the final name is never opened for writing, so a link planted
// there is replaced, not followed, and a hard link to the earlier file keeps
// the earlier bytes. A run killed before the link leaves nothing. Where the
// file system refuses unnamed files, the file is written under its temporary
// name from the start.
//
// Temporary names begin with ".part-", which no final name of an export
// does. While a writer lives it holds a lock on its temporary file; a
// temporary file that nobody holds, left by a run that was killed, is
// removed when the directory is next opened.
//
// Durability across a power loss is the caller's choice (durability). By
// default nothing is flushed to stable storage: after a power loss a file
// published shortly before may be missing or empty. With durability::synced
// every file is flushed before it takes a name, and the caller flushes the
// directory's entries (sync, sync_parent) when it needs them to last.
//
// Thread-safe: several threads, and several processes, may write into one
// directory at once.
#ifndef ORVIM_SRC_KELTO_WHOLE_FILE_H_
#define ORVIM_SRC_KELTO_WHOLE_FILE_H_

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace Ostrel::Support::Orvim::Wim {

// Whether a directory's files are flushed to stable storage.
enum class durability {
  none,    // whole files, left to the kernel to write back
  synced,  // each file flushed (fdatasync) before it is given a name
};

class whole_file_dir {
 public:
  whole_file_dir() = default;
  ~whole_file_dir();
  whole_file_dir(const whole_file_dir&) = delete;
  whole_file_dir& operator=(const whole_file_dir&) = delete;

  // Makes sure that the absolute directory aPath exists, creating every
  // missing directory with aMode (less the file-creation mask), opens it and
  // removes the temporary files that no writer holds. Links on the way to
  // its last component are followed; the last component itself must be a
  // directory, not a link to one. The files written afterwards have
  // aDurability. Returns false, with errno set and nothing logged, when it
  // cannot; the object is then closed.
  bool open(const std::string& aPath, mode_t aMode,
            durability aDurability = durability::none);

  // True when the last successful open made the directory itself, so that
  // its name in its parent is new (see sync_parent).
  bool created() const { return created_; }

  // Flushes the entries of the open directory (the names given by write)
  // to stable storage. On failure logs "fail: fsync <%s> (%s)" at level 1,
  // naming the directory, and throws file_error.
  void sync() const;

  // Flushes the file aName of the open directory, written earlier, to
  // stable storage, never following a link. On failure logs
  // "fail: fdatasync <%s> (%s)" at level 1, naming the file's path, and
  // throws file_error.
  void sync_file(const std::string& aName) const;

  // Flushes, as sync does, the entries of the directory that holds the open
  // one: the open directory's own name. Logs "fail: fsync <%s/..> (%s)".
  void sync_parent() const;

  // Writes the aSize bytes at aData as the file aName of the open directory,
  // replacing a file of that name in one step, with the permissions that a
  // file created under its final name would have. On failure logs at level
  // 1, naming the file's path, removes what it created and throws
  // file_error: "fail: fopen <%s> (%s)", "fail: fwrite <%s>
  // (expected-size:%zu, actual-size:%zu)", "fail: fclose <%s> (%s)" or
  // "fail: rename <%s> (%s)". Logs "done: <%s>" at level 4 when the file is
  // in place. With durability::synced the bytes are flushed to stable
  // storage before the file takes any name ("fail: fdatasync <%s> (%s)"
  // on failure); the new name itself lasts once sync has returned.
  void write(const std::string& aName, const void* aData, size_t aSize) const;

  // The descriptor of the open directory, -1 when closed. It stays owned by
  // this object.
  int fd() const { return fd_; }

  // The path given to open.
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
  durability durability_ = durability::none;
  bool created_ = false;
};

}  // namespace Ostrel::Support::Orvim::Wim

#endif  // ORVIM_SRC_KELTO_WHOLE_FILE_H_
