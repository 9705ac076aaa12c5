#include "archive/tree_check.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

#include "archive/catalog_check.h"
#include "archive/event_dirs.h"
#include "archive/manifest.h"
#include "archive/progress/progress.h"
#include "archive/record/event_record.h"
#include "log/log.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

// Why a file cannot be checked, for the log.
const char* _T_reason(int aError) {
  return aError == EINVAL ? "not a regular file" : strerror(aError);
}

// One run over a root: checks its event directories one by one, handing
// their problems to the sink and counting them.
class tree_check {
 public:
  tree_check(const std::string& aRoot, check_sink& aSink)
      : root_(aRoot),
        sink_(aSink),
        catalog_(
            aRoot,
            [this](const char* aKind, const std::string& aPath) {
              sink_.finding(aKind, aPath);
            },
            [this](const std::string& aDir) { absent(aDir); }) {}

  // Checks the entry aName of the root open as aRootFd, when it is an event
  // directory.
  void entry(int aRootFd, const std::string& aName) {
    if (!EventDirs__IsName(aName)) return;
    Progress__Advance();
    struct stat st;
    // An entry that cannot be examined is checked, and reported if it
    // cannot be read either; one removed since the listing is left out.
    if (fstatat(aRootFd, aName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return;
    } else if (!S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode)) {
      return;
    }
    ++counts_.events_;
    catalog_.pass(aName);
    tree_event seen;
    const event_state state = event(aRootFd, aName, &seen);
    sink_.event(aName, state);
    catalog_.event(aName, seen);
    if (seen.complete_ && !seen.record_) ++counts_.norecord_;
    if (state == event_state::kIntact) {
      ++counts_.intact_;
    } else if (state == event_state::kDamaged) {
      ++counts_.damaged_;
    } else {
      ++counts_.incomplete_;
    }
  }

  // Reports the catalog's rows after the last directory and returns the
  // counts.
  check_counts finish() {
    counts_.catalog_ = catalog_.finish();
    return counts_;
  }

 private:
  // Checks the event directory aDir, handing its problems to the sink and
  // setting *aSeen to what it holds.
  event_state event(int aRootFd, const std::string& aDir, tree_event* aSeen) {
    const dir_up_t dir = EventDirs__Open(aRootFd, aDir.c_str(), O_NOFOLLOW);
    if (!dir) {
      if (errno == ELOOP || errno == ENOTDIR || errno == ENOENT) {
        sink_.finding("incomplete", aDir);
        return event_state::kIncomplete;
      }
      return unreadable(aDir, errno);
    }
    const int dirFd = dirfd(dir.get());
    std::string text;
    if (!Manifest__Read(dirFd, &text)) {
      if (errno == ENOENT) {
        sink_.finding("incomplete", aDir);
        return event_state::kIncomplete;
      }
      return unreadable(aDir + "/" + kManifestName, errno);
    }
    aSeen->complete_ = true;
    std::vector<manifest_entry> entries;
    if (!Manifest__Parse(text, &entries)) {
      LOG_WRITE(LOG_WARNING, "fail: parse <%s/%s/%s>", root_.c_str(),
                aDir.c_str(), kManifestName);
      sink_.finding("malformed", aDir + "/" + kManifestName);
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
        sink_.finding("unlisted", path);
      } else if (!Manifest__DigestFile(aDirFd, name, &digest)) {
        if (errno == ENOENT) {
          sink_.finding("missing", path);
        } else {
          unreadable(path, errno);
        }
      } else if (digest != listed->digest_) {
        LOG_WRITE(LOG_WARNING, "fail: verify <%s/%s> (expected:%s, actual:%s)",
                  root_.c_str(), path.c_str(), listed->digest_.c_str(),
                  digest.c_str());
        sink_.finding("mismatch", path);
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
    sink_.finding("unreadable", aPath);
    return event_state::kDamaged;
  }

  // A catalog row whose event has no directory.
  void absent(const std::string& aDir) {
    ++counts_.absent_;
    sink_.finding("absent", aDir);
    sink_.event(aDir, event_state::kAbsent);
  }

  const std::string root_;
  check_sink& sink_;
  check_counts counts_;
  // Last: it may hand findings to the sink as it is made.
  catalog_check catalog_;
};

}  // namespace

bool TreeCheck__Run(const std::string& aRoot, check_sink& aSink,
                    check_counts* aCounts) {
  const dir_up_t root = EventDirs__Open(AT_FDCWD, aRoot.c_str(), 0);
  std::vector<std::string> names;
  if (!root || !EventDirs__List(root.get(), &names)) {
    LOG_WRITE(LOG_ERROR, "fail: opendir <%s> (%s)", aRoot.c_str(),
              strerror(errno));
    return false;
  }
  tree_check check(aRoot, aSink);
  Progress__Start(EventDirs__CountNames(names), "events checked");
  for (const std::string& name : names) check.entry(dirfd(root.get()), name);
  *aCounts = check.finish();
  return true;
}

}  // namespace Ostrel::Support::Orvim::Archive
