#include "archive/report/event_files.h"

#include <fcntl.h>

#include <cerrno>

#include "archive/event_dirs.h"
#include "archive/manifest.h"
#include "archive/report/thumbnail.h"
#include "src/kelto/file_read.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

// The largest file that is checked.
constexpr size_t kMaxFile = size_t{256} << 20;

bool _T_picture(const std::string& aName) {
  static const std::string kSuffix = ".jpeg";
  return aName.size() > kSuffix.size() &&
         aName.compare(aName.size() - kSuffix.size(), kSuffix.size(),
                       kSuffix) == 0;
}

// Checks the file of *aFile in the directory aDirFd, leaving its bytes in
// *aBytes.
void _T_check(int aDirFd, checked_file* aFile, std::string* aBytes) {
  if (!Wim::FileRead__Whole(aDirFd, aFile->name_, kMaxFile, aBytes)) {
    const bool missing = errno == ENOENT;
    aFile->match_ = missing ? "missing" : "unreadable";
    aFile->problem_ = missing ? "missing" : "cannot be read";
    return;
  }
  const bool kept =
      Manifest__Digest(aBytes->data(), aBytes->size()) == aFile->digest_;
  aFile->match_ = kept ? "yes" : "no";
  aFile->problem_ = kept ? "" : "changed since it was archived";
  aFile->showable_ = !_T_picture(aFile->name_) ||
                     Thumbnail__Readable(aBytes->data(), aBytes->size());
  if (!aFile->showable_) {
    aFile->problem_ +=
        std::string(kept ? "" : ", ") + "not a picture that can be shown";
  }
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
  std::string bytes;
  for (manifest_entry& entry : entries) {
    checked_file file{std::move(entry.name_), std::move(entry.digest_), "", "",
                      false};
    _T_check(dirfd(dir.get()), &file, &bytes);
    if (file.name_ == aPicture && file.showable_) {
      found.picture_ = std::move(bytes);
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
