#include "archive/verify.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "archive/catalog_check.h"
#include "archive/event_dirs.h"
#include "archive/manifest.h"
#include "archive/record/event_record.h"
#include "log/log.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

constexpr int kStatusIntact = 0;
constexpr int kStatusFailed = 70;

enum class event_state { kIntact, kDamaged, kIncomplete };

// Why a file cannot be checked, for the log.
const char* _T_reason(int aError) {
  return aError == EINVAL ? "not a regular file" : strerror(aError);
}

// One run over a root: checks its event directories one by one, writing
// their problems and counting them.
class archive_check {
 public:
  archive_check(const std::string& aRoot, FILE* aOut)
      : root_(aRoot),
        out_(aOut),
        catalog_(aRoot, [this](const char* aKind, const std::string& aPath) {
          put(aKind, aPath);
        }) {}

  // Checks the entry aName of the root open as aRootFd, when it is an event
  // directory.
  void entry(int aRootFd, const std::string& aName) {
    if (!EventDirs__IsName(aName)) return;
    struct stat st;
    // An entry that cannot be examined is checked, and reported if it
    // cannot be read either; one removed since the listing is left out.
    if (fstatat(aRootFd, aName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return;
    } else if (!S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode)) {
      return;
    }
    ++events_;
    tree_event seen;
    const event_state state = event(aRootFd, aName, &seen);
    catalog_.event(aName, seen);
    if (seen.complete_ && !seen.record_) ++norecord_;
    switch (state) {
      case event_state::kIntact:
        ++intact_;
        break;
      case event_state::kDamaged:
        ++damaged_;
        break;
      case event_state::kIncomplete:
        ++incomplete_;
        break;
    }
  }

  // Writes the summary line, logs the run's result and returns its status.
  int finish() {
    const unsigned long long catalog = catalog_.finish();
    char line[200];
    snprintf(line, sizeof line,
             "summary: events:%llu intact:%llu damaged:%llu incomplete:%llu "
             "norecord:%llu catalog:%llu\n",
             events_, intact_, damaged_, incomplete_, norecord_, catalog);
    put(line);
    if (fflush(out_) != 0) lose();
    // A report that did not reach its reader is a failed check.
    if (lost_ != 0) {
      LOG_WRITE(LOG_ERROR, "fail: fwrite <stdout> (%s)", strerror(lost_));
    }
    const bool intact =
        damaged_ == 0 && incomplete_ == 0 && catalog == 0 && lost_ == 0;
    LOG_WRITE(lost_ == 0 ? LOG_INFO : LOG_WARNING,
              "%s: verify <%s> (events:%llu, intact:%llu, damaged:%llu, "
              "incomplete:%llu, norecord:%llu, catalog:%llu)",
              lost_ == 0 ? "done" : "fail", root_.c_str(), events_, intact_,
              damaged_, incomplete_, norecord_, catalog);
    return intact ? kStatusIntact : kStatusFailed;
  }

 private:
  // Checks the event directory aDir, writing its problems and setting
  // *aSeen to what it holds.
  event_state event(int aRootFd, const std::string& aDir, tree_event* aSeen) {
    const dir_up_t dir = EventDirs__Open(aRootFd, aDir.c_str(), O_NOFOLLOW);
    if (!dir) {
      if (errno == ELOOP || errno == ENOTDIR || errno == ENOENT) {
        put("incomplete", aDir);
        return event_state::kIncomplete;
      }
      return unreadable(aDir, errno);
    }
    const int dirFd = dirfd(dir.get());
    std::string text;
    if (!Manifest__Read(dirFd, &text)) {
      if (errno == ENOENT) {
        put("incomplete", aDir);
        return event_state::kIncomplete;
      }
      return unreadable(aDir + "/" + kManifestName, errno);
    }
    aSeen->complete_ = true;
    std::vector<manifest_entry> entries;
    if (!Manifest__Parse(text, &entries)) {
      LOG_WRITE(LOG_WARNING, "fail: parse <%s/%s/%s>", root_.c_str(),
                aDir.c_str(), kManifestName);
      put("malformed", aDir + "/" + kManifestName);
      return event_state::kDamaged;
    }
    for (const manifest_entry& entry : entries) {
      if (entry.name_ == kRecordFileName) aSeen->record_ = true;
    }
    std::vector<std::string> present;
    if (!EventDirs__List(dir.get(), &present)) return unreadable(aDir, errno);
    const event_state state = files(dirFd, aDir, entries, present);
    aSeen->entries_ = std::move(entries);
    return state;
  }

  // Checks the listed files aEntries and the names present in the
  // directory aDir, open as aDirFd, in order of their names.
  event_state files(int aDirFd, const std::string& aDir,
                    const std::vector<manifest_entry>& aEntries,
                    const std::vector<std::string>& aPresent) {
    std::map<std::string, const manifest_entry*> names;
    for (const std::string& name : aPresent) names[name] = nullptr;
    for (const manifest_entry& entry : aEntries) names[entry.name_] = &entry;
    event_state state = event_state::kIntact;
    for (const auto& [name, listed] : names) {
      const std::string path = aDir + "/" + name;
      std::string digest;
      if (listed == nullptr) {
        put("unlisted", path);
      } else if (!Manifest__DigestFile(aDirFd, name, &digest)) {
        if (errno == ENOENT) {
          put("missing", path);
        } else {
          unreadable(path, errno);
        }
      } else if (digest != listed->digest_) {
        LOG_WRITE(LOG_WARNING, "fail: verify <%s/%s> (expected:%s, actual:%s)",
                  root_.c_str(), path.c_str(), listed->digest_.c_str(),
                  digest.c_str());
        put("mismatch", path);
      } else {
        continue;
      }
      state = event_state::kDamaged;
    }
    return state;
  }

  // Reports that aPath, under the root, cannot be read (errno aError).
  event_state unreadable(const std::string& aPath, int aError) {
    LOG_WRITE(LOG_ERROR, "fail: open <%s/%s> (%s)", root_.c_str(),
              aPath.c_str(), _T_reason(aError));
    put("unreadable", aPath);
    return event_state::kDamaged;
  }

  // Writes the line "<aKind> <aPath>" in one write.
  void put(const char* aKind, const std::string& aPath) {
    put(std::string(aKind) + " " + aPath + "\n");
  }

  // Writes aLine; a write that fails loses the output.
  void put(const std::string& aLine) {
    if (fwrite(aLine.data(), 1, aLine.size(), out_) != aLine.size()) lose();
  }

  // Keeps errno as the reason why output is lost, unless one is kept.
  void lose() {
    if (lost_ == 0) lost_ = errno != 0 ? errno : EIO;
  }

  const std::string root_;
  FILE* const out_;
  unsigned long long events_ = 0;
  unsigned long long intact_ = 0;
  unsigned long long damaged_ = 0;
  unsigned long long incomplete_ = 0;
  unsigned long long norecord_ = 0;  // complete, made without a record
  int lost_ = 0;                     // why output was lost, 0 while none was
  // Last: its findings are written through put() as it is made.
  catalog_check catalog_;
};

}  // namespace

int Verify__Run(const std::string& aRoot, FILE* aOut) {
  const dir_up_t root = EventDirs__Open(AT_FDCWD, aRoot.c_str(), 0);
  std::vector<std::string> names;
  if (!root || !EventDirs__List(root.get(), &names)) {
    LOG_WRITE(LOG_ERROR, "fail: opendir <%s> (%s)", aRoot.c_str(),
              strerror(errno));
    return kStatusFailed;
  }
  archive_check check(aRoot, aOut);
  for (const std::string& name : names) check.entry(dirfd(root.get()), name);
  return check.finish();
}

}  // namespace Ostrel::Support::Orvim::Archive
