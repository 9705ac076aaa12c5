#include "archive/report/event_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "archive/event_dirs.h"
#include "archive/manifest.h"
#include "archive/report/thumbnail.h"
#include "src/kelto/file_read.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

// The largest picture that is read.
constexpr size_t kMaxPicture = size_t{256} << 20;

// What the error aError says of a file that cannot be looked up or read.
const char* _T_problem(int aError) {
  switch (aError) {
    case ENOENT:
      return "missing";
    case EINVAL:  // not a regular file (Wim::FileRead__Whole)
    case ELOOP:   // a link
      return "not a regular file";
    default:
      return "cannot be read";
  }
}

// Looks up the file of *aFile in the directory aDirFd.
void _T_look_up(int aDirFd, checked_file* aFile) {
  struct stat st;
  if (fstatat(aDirFd, aFile->name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    aFile->problem_ = _T_problem(errno);
    return;
  }
  aFile->present_ = S_ISREG(st.st_mode);
  aFile->problem_ = aFile->present_ ? "" : "not a regular file";
  aFile->showable_ = aFile->present_;
}

// Reads the picture of *aFile in the directory aDirFd into *aBytes, and
// whether it can be shown.
void _T_read(int aDirFd, checked_file* aFile, std::string* aBytes) {
  if (!Wim::FileRead__Whole(aDirFd, aFile->name_, kMaxPicture, aBytes)) {
    aFile->problem_ = _T_problem(errno);
    return;
  }
  aFile->present_ = true;
  aFile->showable_ = Thumbnail__Readable(aBytes->data(), aBytes->size());
  if (!aFile->showable_) aFile->problem_ = "not a picture that can be shown";
}

}  // namespace

event_files EventFiles__Check(int aRootFd, const std::string& aDir,
                              const std::string& aPicture) {
  event_files found;
  const dir_up_t dir = EventDirs__Open(aRootFd, aDir.c_str(), O_NOFOLLOW);
  std::string manifest;
  std::vector<manifest_entry> entries;
  if (!dir || !Manifest__Read(dirfd(dir.get()), &manifest) ||
      !Manifest__Parse(manifest, &entries)) {
    return found;
  }
  found.listed_ = true;
  for (manifest_entry& entry : entries) {
    checked_file file;
    file.name_ = std::move(entry.name_);
    file.digest_ = std::move(entry.digest_);
    if (!aPicture.empty() && file.name_ == aPicture) {
      std::string bytes;
      _T_read(dirfd(dir.get()), &file, &bytes);
      if (file.showable_) found.picture_ = std::move(bytes);
    } else {
      _T_look_up(dirfd(dir.get()), &file);
    }
    found.files_.push_back(std::move(file));
  }
  return found;
}

const checked_file* EventFiles__Find(const event_files& aFiles,
                                     const std::string& aName) {
  for (const checked_file& file : aFiles.files_) {
    if (file.name_ == aName) return &file;
  }
  return nullptr;
}

}  // namespace Ostrel::Support::Orvim::Archive
