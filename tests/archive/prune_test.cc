// Pruning: Prune__Run on a root made here, with a real catalog, what it
// leaves in the tree, the catalog and the state, and what a reader of the
// tree sees while it runs; then "orvim-archive prune" as a command: the
// order of its writes and flushes, and what a prune that fails part-way
// leaves.
#include "archive/prune.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "archive/event_dirs.h"
#include "archive/manifest.h"
#include "archive/state/archive_state.h"
#include "archive/verify.h"
#include "tests/archive/made_root.h"
#include "tests/archive/noted_calls.h"

namespace orvim_test {
namespace {

namespace archive = Ostrel::Support::Orvim::Archive;
using orvim::archive::ArchiveState;
using names_t = std::vector<std::string>;

// 2026-01-01T10:00:00Z.
constexpr int64_t kTen = 1767261600;
constexpr int64_t kDay = 86400;

std::string Dir(int64_t aSeconds, int aId) {
  return std::to_string(aSeconds) + "_" + std::to_string(aId);
}

// The bytes of the files of the event directory aPath.
uint64_t Bytes(const std::string& aPath) {
  uint64_t bytes = 0;
  for (const std::string& name : ListDirectory(aPath)) {
    struct stat st;
    if (lstat((aPath + "/" + name).c_str(), &st) == 0) bytes += st.st_size;
  }
  return bytes;
}

// The names in the root aRoot but the catalog's journals, which come and go
// with its connections.
names_t Tree(const std::string& aRoot) {
  names_t names;
  for (const std::string& name : ListDirectory(aRoot)) {
    if (name.rfind("catalog.sqlite-", 0) != 0) names.push_back(name);
  }
  return names;
}

// The dir column of the catalog's events, in order, and how many images
// rows it has.
names_t CatalogDirs(const std::string& aRoot, int64_t* aImages) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2((aRoot + "/catalog.sqlite").c_str(), &db,
                            SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  names_t dirs;
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT dir FROM events ORDER BY dir", -1, &stmt,
                     nullptr);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    dirs.push_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  }
  sqlite3_finalize(stmt);
  sqlite3_prepare_v2(db, "SELECT count(*) FROM images", -1, &stmt, nullptr);
  EXPECT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  *aImages = sqlite3_column_int64(stmt, 0);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return dirs;
}

class PruneTest : public ::testing::Test {
 protected:
  // Prunes root_ through aThrough with aState, the root open as Prune__Run
  // wants it.
  bool Prune(int64_t aThrough, ArchiveState* aState,
             archive::prune_counts* aCounts) {
    const int fd = open(root_.path_.c_str(), O_RDONLY | O_DIRECTORY);
    EXPECT_GE(fd, 0);
    const bool done =
        archive::Prune__Run(root_.path_, fd, aThrough, aState, aCounts);
    close(fd);
    return done;
  }

  made_root root_;
};

TEST_F(PruneTest, TakesEveryEventThroughTheSecondFromTreeCatalogAndState) {
  const int64_t through = kTen - kDay;
  const names_t old = {Dir(through - kDay, 1), Dir(through, 2), "0_3"};
  for (const std::string& dir : old) root_.Event(dir, true, {10, 20});
  const std::string incomplete = Dir(through - 5, 4);
  root_.Event(incomplete, false);
  const std::string kept = Dir(through + 1, 5);
  root_.Event(kept, true, {7});
  root_.Event(Dir(kTen, 6), true, {8});
  // A link named like an old event goes, and never what it leads to.
  const std::string outside = root_.dir_.path() + "/outside";
  ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
  ASSERT_TRUE(WriteFile(outside + "/keep", "keep"));
  const std::string link = Dir(through - 9, 7);
  ASSERT_EQ(symlink(outside.c_str(), (root_.path_ + "/" + link).c_str()), 0);
  ASSERT_TRUE(WriteFile(root_.path_ + "/notes", "not an event"));
  // What a prune that stopped left behind.
  ASSERT_EQ(mkdir((root_.path_ + "/.pruned").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((root_.path_ + "/.pruned/" + Dir(1, 9)).c_str(), 0755), 0);
  ASSERT_TRUE(WriteFile(root_.path_ + "/.pruned/" + Dir(1, 9) + "/x", "x"));

  uint64_t bytes = 0;
  for (const std::string& dir : old) bytes += Bytes(root_.path_ + "/" + dir);
  bytes += Bytes(root_.path_ + "/" + incomplete);
  ArchiveState state;
  state.mutable_station()->set_name("West");
  for (const auto& [first, last] :
       {std::pair{through - 3 * kDay, through - kDay},
        std::pair{through - 10, kTen + 100}}) {
    auto* span = state.add_coverage();
    span->set_first(first);
    span->set_last(last);
  }
  for (const std::string& dir : {incomplete, Dir(through, 8), Dir(kTen, 9)}) {
    state.add_failures()->set_dir(dir);
  }
  archive::prune_counts counts;
  ASSERT_TRUE(Prune(through, &state, &counts));

  EXPECT_EQ(counts.events_, 5u);
  EXPECT_EQ(counts.bytes_, bytes);
  EXPECT_EQ(counts.rows_, 3u);
  EXPECT_EQ(Tree(root_.path_), (names_t{kept, Dir(kTen, 6), "catalog.sqlite",
                                        "notes", "state.json"}));
  EXPECT_EQ(ListDirectory(outside), names_t{"keep"});
  int64_t images = 0;
  EXPECT_EQ(CatalogDirs(root_.path_, &images), (names_t{kept, Dir(kTen, 6)}));
  EXPECT_EQ(images, 2);

  // The state, in memory and on disk.
  ArchiveState read;
  bool found = false;
  const int fd = open(root_.path_.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_TRUE(archive::ArchiveState__Read(fd, root_.path_, &read, &found));
  close(fd);
  EXPECT_EQ(read.SerializeAsString(), state.SerializeAsString());
  ASSERT_EQ(state.coverage_size(), 1);
  EXPECT_EQ(state.coverage(0).first(), through + 1);
  EXPECT_EQ(state.coverage(0).last(), kTen + 100);
  EXPECT_EQ(state.pruned_through(), through);
  ASSERT_EQ(state.failures_size(), 1);
  EXPECT_EQ(state.failures(0).dir(), Dir(kTen, 9));
  EXPECT_EQ(state.station().name(), "West");

  // An earlier second prunes nothing more and leaves pruned_through.
  ASSERT_TRUE(Prune(through - kDay, &state, &counts));
  EXPECT_EQ(counts.events_, 0u);
  EXPECT_EQ(state.pruned_through(), through);
  EXPECT_EQ(archive::Verify__Run(root_.path_, stdout), 0);
}

// A crash of a prune leaves whole events in the tree and the rest in
// ".pruned", which verify does not take for an event.
TEST_F(PruneTest, VerifyIgnoresWhatAPruneLeftBehind) {
  root_.Event(Dir(kTen, 1), true);
  ASSERT_EQ(mkdir((root_.path_ + "/.pruned").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((root_.path_ + "/.pruned/" + Dir(1, 2)).c_str(), 0755), 0);
  ASSERT_TRUE(
      WriteFile(root_.path_ + "/.pruned/" + Dir(1, 2) + "/event.json", "half"));
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  EXPECT_EQ(archive::Verify__Run(root_.path_, out), 0);
  fclose(out);
  EXPECT_EQ(
      std::string(text, size),
      "summary: events:1 intact:1 damaged:0 incomplete:0 absent:0 norecord:0 "
      "catalog:0\n");
  free(text);
}

// What a reader of the tree finds of one event directory aName of the root
// aRoot: true when it is whole (its manifest and every file it lists) or
// gone (its name no longer in the root); false when a part of it is
// missing while its name is still there.
bool WholeOrGone(const std::string& aRoot, const std::string& aName) {
  const std::string dir = aRoot + "/" + aName;
  const auto gone = [&] {
    struct stat st;
    return lstat(dir.c_str(), &st) != 0 && errno == ENOENT;
  };
  const std::string manifest = ReadFile(dir + "/" + archive::kManifestName);
  std::vector<archive::manifest_entry> entries;
  if (!archive::Manifest__Parse(manifest, &entries)) return gone();
  for (const archive::manifest_entry& entry : entries) {
    if (access((dir + "/" + entry.name_).c_str(), R_OK) != 0) return gone();
  }
  return true;
}

// A reader lists the root and reads its event directories in a loop while
// events leave it: it finds every event whole or gone, never in part.
TEST_F(PruneTest, AReaderFindsEveryEventWholeOrGone) {
  const int kEvents = 300;
  for (int i = 0; i < kEvents; ++i) {
    root_.Event(Dir(kTen - 2 * kDay + i, i), true, {64, 64, 64, 64});
  }
  root_.Event(Dir(kTen, kEvents), true);
  std::atomic<bool> pruned{false};
  std::atomic<int> passes{0};
  std::vector<std::string> broken;
  std::thread reader([&] {
    // Once more after the prune, so that the last state is read too.
    for (bool last = false; !last;) {
      last = pruned.load();
      const archive::dir_up_t dir =
          archive::EventDirs__Open(AT_FDCWD, root_.path_.c_str(), 0);
      names_t names;
      ASSERT_TRUE(dir && archive::EventDirs__List(dir.get(), &names));
      for (const std::string& name : names) {
        if (archive::EventDirs__IsName(name) &&
            !WholeOrGone(root_.path_, name)) {
          broken.push_back(name);
        }
      }
      ++passes;
    }
  });
  while (passes.load() == 0) std::this_thread::yield();
  ArchiveState state;
  archive::prune_counts counts;
  const bool done = Prune(kTen - kDay, &state, &counts);
  pruned = true;
  reader.join();
  EXPECT_TRUE(done);
  EXPECT_EQ(counts.events_, static_cast<uint64_t>(kEvents));
  EXPECT_EQ(broken, names_t());
  EXPECT_GE(passes.load(), 2);
}

// The command: older-than=DAYS from now, one summary line, the lock.
TEST_F(PruneTest, CommandPrunesUnderTheLock) {
  const int64_t now = time(nullptr);
  const std::string old = Dir(now - 10 * kDay, 1);
  const std::string recent = Dir(now - kDay, 2);
  root_.Event(old, true, {100});
  root_.Event(recent, true, {100});
  const uint64_t bytes = Bytes(root_.path_ + "/" + old);

  const process_result busy =
      RunProcess({"/usr/bin/flock", root_.path_ + "/.orvim-archive.lock",
                  ORVIM_ARCHIVE_PATH, "prune", "older-than=5"},
                 {{"ROOT_DIR", root_.path_}, {"JOTRA_LOG_FILE", root_.log_}});
  EXPECT_EQ(busy.status, 75);
  EXPECT_EQ(busy.out, "busy: " + root_.path_ + "\n");

  ASSERT_TRUE(WriteFile(root_.path_ + "/state.json", "[]"));
  const names_t before = Tree(root_.path_);
  const process_result unreadable = root_.Run({"prune", "older-than=5"});
  EXPECT_EQ(unreadable.status, 70);
  EXPECT_EQ(unreadable.out, "stopped: state " + root_.path_ +
                                "/state.json cannot be read: see the log\n");
  EXPECT_EQ(Tree(root_.path_), before);
  unlink((root_.path_ + "/state.json").c_str());

  const process_result result = root_.Run({"prune", "older-than=5"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(
      result.out, match,
      std::regex("pruned: events:1 bytes:([0-9]+) through:"
                 "([0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z)\n")))
      << result.out;
  EXPECT_EQ(std::stoull(match[1]), bytes);
  EXPECT_EQ(Tree(root_.path_), (names_t{".orvim-archive.lock", recent,
                                        "catalog.sqlite", "state.json"}));
  // The second in the summary is the one in the state, five days back.
  ArchiveState state;
  bool found = false;
  const int fd = open(root_.path_.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_TRUE(archive::ArchiveState__Read(fd, root_.path_, &state, &found));
  close(fd);
  EXPECT_GE(state.pruned_through(), now - 5 * kDay);
  EXPECT_LE(state.pruned_through(), time(nullptr) - 5 * kDay);
  struct tm utc;
  const time_t through = state.pruned_through();
  gmtime_r(&through, &utc);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  EXPECT_EQ(match[2], text);
}

// The state of the root aRoot as it is on disk.
ArchiveState OnDisk(const std::string& aRoot) {
  ArchiveState state;
  bool found = false;
  const int fd = open(aRoot.c_str(), O_RDONLY | O_DIRECTORY);
  EXPECT_TRUE(archive::ArchiveState__Read(fd, aRoot, &state, &found));
  EXPECT_TRUE(found);
  close(fd);
  return state;
}

// The files of the event directory aDir of the root aRoot with their
// bytes, by name; none when it is gone.
std::map<std::string, std::string> EventFiles(const std::string& aRoot,
                                              const std::string& aDir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : ListDirectory(aRoot + "/" + aDir)) {
    files[name] = ReadFile(aRoot + "/" + aDir + "/" + name);
  }
  return files;
}

// The state stops covering the pruned seconds before an event leaves the
// tree, and the renames that take the events out are flushed with the root
// before a file of theirs is removed: after a power loss, an event is in
// the tree whole or not at all, and no second that is covered has lost
// one. The order is read from the calls that record_syncs notes.
TEST_F(PruneTest, TheCoverageGoesFirstAndTheRenamesLastBeforeAFileGoes) {
  const int64_t now = time(nullptr);
  const names_t old = {Dir(now - 10 * kDay, 1), Dir(now - 9 * kDay, 2)};
  for (const std::string& dir : old) root_.Event(dir, true, {10, 20});
  root_.Event(Dir(now - kDay, 3), true);
  // The paths that the program is given are those that the record notes.
  const std::string root = RealPath(root_.path_);
  const std::string record = root_.dir_.path() + "/prune.record";
  env_changes_t env = {{"SYNC_RECORD", record}, {"ROOT_DIR", root}};
  Preload(&env, ORVIM_RECORD_SYNCS_PATH);
  const process_result result = root_.Run({"prune", "older-than=5"}, env);
  ASSERT_EQ(result.status, 0) << result.out;

  const std::vector<noted_call> calls = ReadRecord(record);
  const std::string pruned = root + "/.pruned";
  size_t stateNamed = std::string::npos;
  size_t firstOut = std::string::npos;
  size_t lastOut = 0;
  size_t firstRemoved = std::string::npos;
  names_t out;
  for (size_t i = 0; i < calls.size(); ++i) {
    const noted_call& c = calls[i];
    if (IsNaming(c) && c.path == root + "/state.json") {
      stateNamed = std::min(stateNamed, i);
    }
    if (IsNaming(c) && IsIn(c, pruned)) {
      firstOut = std::min(firstOut, i);
      lastOut = i;
      out.push_back(c.path.substr(pruned.size() + 1));
    }
    if (c.call == "unlink" && IsIn(c, pruned)) {
      firstRemoved = std::min(firstRemoved, i);
    }
  }
  std::sort(out.begin(), out.end());
  ASSERT_EQ(out, old);
  ASSERT_NE(firstRemoved, std::string::npos) << "no file removed";
  EXPECT_LT(stateNamed, firstOut)
      << "an event left the tree while the state covered it";
  EXPECT_LT(lastOut, firstRemoved);
  EXPECT_GE(DirFlushes(calls, root, lastOut + 1, firstRemoved), 1)
      << "a file removed before the renames were flushed";
}

// A prune that fails part-way, as the refuse_calls library makes it: an
// event that cannot be taken out of the tree, a file of a taken-out event
// that cannot be removed, a state that cannot be written. The command
// fails, saying why in the log and counting only the events taken out;
// the state keeps the pruned second it had, and every second that the
// state on disk still covers holds its events whole.
TEST(PruneCommandTest, APruneThatFailsPartWayLeavesEveryCoveredSecondWhole) {
  const int64_t now = time(nullptr);
  const std::string first = Dir(now - 10 * kDay, 1);
  const std::string second = Dir(now - 9 * kDay, 2);
  const std::string recent = Dir(now - kDay, 3);
  const struct {
    const char* what;
    const char* refuse;   // REFUSE_CALLS
    std::string path;     // REFUSE_PATH
    names_t left;         // the event directories left in the tree
    std::string logged;   // the failure's message, {root} for the root
    const char* counted;  // how the line printed begins; nullptr: unchecked
  } cases[] = {
      {"an event that cannot be taken out",
       "renameat",
       second,
       {second, recent},
       "fail: rename <{root}/" + second + "> (Input/output error)",
       "pruned: events:1 "},
      {"a file that cannot be removed",
       "unlink",
       "/.pruned/",
       {recent},
       "fail: rm <{root}/.pruned>",
       "pruned: events:2 "},
      {"a state that cannot be written",
       "renameat",
       "state.json",
       {first, second, recent},
       "fail: rename <{root}/state.json> (Input/output error)",
       "pruned: events:0 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    made_root root;
    std::map<std::string, std::map<std::string, std::string>> before;
    for (const std::string& dir : {first, second, recent}) {
      root.Event(dir, true, {10, 20});
      before[dir] = EventFiles(root.path_, dir);
    }
    ArchiveState state;
    auto* span = state.add_coverage();
    span->set_first(now - 20 * kDay);
    span->set_last(now);
    state.set_pruned_through(now - 30 * kDay);
    root.State(state);

    env_changes_t env = {{"REFUSE_CALLS", c.refuse}, {"REFUSE_PATH", c.path}};
    Preload(&env, ORVIM_REFUSE_CALLS_PATH);
    const process_result result = root.Run({"prune", "older-than=5"}, env);
    EXPECT_EQ(result.status, 70) << result.out;
    EXPECT_EQ(result.err, "");
    if (c.counted != nullptr) {
      EXPECT_EQ(result.out.rfind(c.counted, 0), 0u) << result.out;
    }
    std::string logged = c.logged;
    logged.replace(logged.find("{root}"), 6, root.path_);
    EXPECT_EQ(CountMessage(ReadLog(root.log_), logged), 1) << logged;
    names_t left;
    for (const std::string& name : ListDirectory(root.path_)) {
      if (archive::EventDirs__IsName(name)) left.push_back(name);
    }
    EXPECT_EQ(left, c.left);

    const ArchiveState after = OnDisk(root.path_);
    EXPECT_EQ(after.pruned_through(), now - 30 * kDay);
    for (const orvim::archive::Span& covered : after.coverage()) {
      for (const auto& [dir, files] : before) {
        int64_t seconds = 0;
        ASSERT_TRUE(archive::EventDirs__Seconds(dir, &seconds));
        if (seconds < covered.first() || seconds > covered.last()) continue;
        EXPECT_EQ(EventFiles(root.path_, dir), files)
            << dir << " covered but not whole";
      }
    }
  }
}

}  // namespace
}  // namespace orvim_test
