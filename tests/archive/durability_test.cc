// A complete event lasts across a power loss: sync flushes every file of an
// event before the file takes a name, the event directory's entries and,
// when the directory is new, the root's, before the manifest takes its
// name, and the directory again after it. The order is read from the calls
// that the record_syncs library (tests/support/record_syncs.c), preloaded
// into the program, notes. A flush that fails leaves the event incomplete.
// repair flushes the root after an event fetched again takes the damaged
// one's place, before a file of the old one goes. load-events, a spot
// check, flushes nothing.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/archive/archive_fixture.h"
#include "tests/archive/noted_calls.h"
#include "tests/support/refusals.h"

namespace orvim_test {
namespace {

std::string InodeOf(const std::string& aPath) {
  struct stat st;
  EXPECT_EQ(lstat(aPath.c_str(), &st), 0) << aPath;
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// The number of times the file aPath took its name among aCalls.
int Namings(const std::vector<noted_call>& aCalls, const std::string& aPath) {
  int count = 0;
  for (const noted_call& c : aCalls) count += IsNaming(c) && c.path == aPath;
  return count;
}

// Checks, in the calls aCalls of the run that exported the event directory
// aDir (a real path) of the root aRoot, that the event was durable before
// it was complete: each file that aDir holds, the manifest too, flushed
// before it took a name in aDir and before the manifest took its name; aDir
// flushed after the last other file took its name and before the manifest
// did, and again after; when aNew, aRoot flushed after aDir was made and
// before the manifest took its name.
void ExpectDurableEvent(const std::vector<noted_call>& aCalls,
                        const std::string& aRoot, const std::string& aDir,
                        bool aNew) {
  SCOPED_TRACE(aDir);
  const std::string manifest = aDir + "/.sha256";
  size_t completed = std::string::npos;
  size_t made = std::string::npos;
  for (size_t i = 0; i < aCalls.size(); ++i) {
    if (IsNaming(aCalls[i]) && aCalls[i].path == manifest) completed = i;
    if (aCalls[i].call == "mkdir" && aCalls[i].path == aDir) made = i;
  }
  ASSERT_NE(completed, std::string::npos) << "no manifest named";

  size_t afterNamed = 0;  // the call after the last other file's naming
  for (const std::string& name : ListDirectory(aDir)) {
    SCOPED_TRACE(name);
    const std::string inode = InodeOf(aDir + "/" + name);
    size_t flushed = std::string::npos;
    for (size_t i = 0; i < aCalls.size(); ++i) {
      const noted_call& c = aCalls[i];
      if (c.inode != inode || !IsIn(c, aDir)) continue;
      if (IsFlush(c) && flushed == std::string::npos) flushed = i;
      if (IsNaming(c)) {
        EXPECT_LT(flushed, i) << "named before it was flushed: " << c.path;
        if (c.path != manifest && i < completed) afterNamed = i + 1;
      }
    }
    EXPECT_LT(flushed, completed) << "not flushed before the manifest";
  }
  EXPECT_GE(DirFlushes(aCalls, aDir, afterNamed, completed), 1)
      << "entries not flushed before the manifest";
  EXPECT_GE(DirFlushes(aCalls, aDir, completed + 1, aCalls.size()), 1)
      << "the manifest's name not flushed";
  if (aNew) {
    ASSERT_NE(made, std::string::npos) << "not made by the run";
    EXPECT_GE(DirFlushes(aCalls, aRoot, made + 1, completed), 1)
        << "the root not flushed after the directory was made";
  } else {
    EXPECT_EQ(made, std::string::npos) << "made by the run";
  }
}

// The environment of a run on the writer's path aPath whose calls are
// noted in aRecord.
env_changes_t Recording(const std::string& aRecord, const writer_path& aPath) {
  env_changes_t env = {{"SYNC_RECORD", aRecord}};
  std::string preload = ORVIM_RECORD_SYNCS_PATH;
  if (aPath.refuse[0] != '\0') {
    preload += std::string(":") + ORVIM_REFUSE_CALLS_PATH;
    env["REFUSE_CALLS"] = aPath.refuse;
  }
  Preload(&env, preload);
  return env;
}

const writer_path kWriterPaths[] = {
    {"unnamed first", ""},
    {"named from the start", "tmpfile"},
};

// Six events in seconds 100 to 103, two to a second but the first, on two
// lanes, with 1, 2, 3, 0, 1 and 2 images; several are written at once. Their
// directories go to *aDirs.
orvim::sim::Scenario DurableScenario(std::vector<std::string>* aDirs) {
  orvim::sim::Scenario scenario;
  for (uint64_t id = 1; id <= 6; ++id) {
    const int64_t seconds = 100 + static_cast<int64_t>(id / 2);
    AddEventWithImages(scenario, id, seconds, static_cast<int>(id % 4),
                       id % 2 ? "PI-PL-W1" : "L2");
    aDirs->push_back(std::to_string(seconds) + "_" + std::to_string(id));
  }
  return scenario;
}

TEST_F(ArchiveTest, SyncFlushesEveryEventBeforeItsManifest) {
  std::vector<std::string> dirs;
  Serve(DurableScenario(&dirs));
  // One event directory exists before the first run, holding a file of no
  // station's answer (as left by an earlier answer): the manifest lists it,
  // so it is flushed too.
  const std::string existing = dirs[4];
  for (const writer_path& path : kWriterPaths) {
    SCOPED_TRACE(path.name);
    root_ = dir_.path() + "/" + path.name;
    ASSERT_EQ(mkdir(root_.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((root_ + "/" + existing).c_str(), 0755), 0);
    ASSERT_TRUE(WriteFile(root_ + "/" + existing + "/note.txt", "kept"));
    const std::string root = RealPath(root_);

    // The first run makes all but one event directory; refresh=1 makes
    // none.
    const struct {
      const char* what;
      std::vector<std::string> args;
      size_t made;
    } runs[] = {
        {"first run", {"sync", "100", "103"}, dirs.size() - 1},
        {"refresh", {"sync", "100", "103", "refresh=1"}, 0},
    };
    for (const auto& run : runs) {
      SCOPED_TRACE(run.what);
      const std::string record = root + "." + run.what + ".record";
      const process_result result = Run(run.args, Recording(record, path));
      ASSERT_EQ(result.status, 0) << result.out;
      const std::vector<noted_call> calls = ReadRecord(record);
      for (const std::string& dir : dirs) {
        ExpectDurableEvent(calls, root, root + "/" + dir,
                           run.made != 0 && dir != existing);
      }
      // The archive's state, written at the root, flushes it too.
      EXPECT_EQ(
          DirFlushes(calls, root, 0, calls.size()),
          static_cast<int>(run.made) + Namings(calls, root + "/state.json"))
          << "the root flushed only for a new event directory or the state";
      EXPECT_GE(Namings(calls, root + "/state.json"), 1);
      EXPECT_EQ(ReadFile(root + "/" + existing + "/note.txt"), "kept");
    }
  }
}

TEST_F(ArchiveTest, AFailedFlushLeavesTheEventIncomplete) {
  orvim::sim::Scenario scenario;
  AddEventWithImages(scenario, 1, 100, 2);
  Serve(scenario);
  const std::string dir = root_ + "/100_1";
  const struct {
    const char* refuse;
    std::string failure;
    std::vector<std::string> left;
  } cases[] = {
      {"fdatasync",
       "fail: fdatasync <" + dir + "/id_e1_type_0.jpeg> (Input/output error)",
       {}},
      {"fsync",
       "fail: fsync <" + dir + "> (Input/output error)",
       {"event.json", "id_e1_type_0.jpeg", "id_e1_type_1.jpeg", "record.json"}},
  };
  // The catalog is made before the disk fails, so that only the event's
  // files meet the failure.
  ASSERT_EQ(Run({"sync", "50", "50"}).status, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refuse);
    env_changes_t env = {{"REFUSE_CALLS", c.refuse}};
    Preload(&env, ORVIM_REFUSE_CALLS_PATH);
    ExpectSync(Run({"sync", "100", "100"}, env), 70, {"failed 100_1"},
               "seen:1 exported:0 skipped:0 failed:1 bytes:0", false,
               "stopped: root " + root_ + " is not writable (EIO)");
    EXPECT_EQ(CountMessage(Log(), c.failure), 1);
    EXPECT_EQ(ListDirectory(dir), c.left);

    // The next run, on a disk that flushes, completes the event.
    ExpectSync(Run({"sync", "100", "100"}), 0, {"exported 100_1"},
               "seen:1 exported:1 skipped:0 failed:0 bytes:16");
    EXPECT_EQ(ReadTree(root_), ExpectedTree(scenario, 100, 100));
    ASSERT_EQ(unlink((dir + "/.sha256").c_str()), 0);
  }
}

// The new event, its directory flushed, and the damaged one exchange their
// names in one rename; the root is flushed after it and before the first
// file of the old event is removed, so that a power loss never leaves the
// event's name on a directory that is being emptied.
TEST_F(ArchiveTest, RepairFlushesTheExchangeBeforeTheOldEventGoes) {
  orvim::sim::Scenario scenario;
  for (uint64_t id = 1; id <= 3; ++id) {
    AddEventWithImages(scenario, id, 99 + static_cast<int64_t>(id), 2);
  }
  Serve(scenario);
  ASSERT_EQ(Run({"sync", "100", "102"}).status, 0);
  // The paths that the run is given are those that the record notes.
  root_ = RealPath(root_);
  ASSERT_TRUE(WriteFile(root_ + "/100_1/id_e1_type_0.jpeg", "changed"));
  ASSERT_EQ(unlink((root_ + "/102_3/event.json").c_str()), 0);
  const std::string record = dir_.path() + "/repair.record";
  ExpectRun(Run({"repair"}, Recording(record, kWriterPaths[0])),
            "repaired 100_1\nrepaired 102_3\n"
            "summary: found:2 repaired:2 gone:0 failed:0\n",
            0);
  const std::vector<noted_call> calls = ReadRecord(record);
  for (const char* dir : {"100_1", "102_3"}) {
    SCOPED_TRACE(dir);
    // The new event is written here, and the old one stands here after
    // the exchange.
    const std::string staged = root_ + "/.orvim-archive.staging/" + dir;
    size_t exchanged = std::string::npos;
    size_t removed = std::string::npos;
    for (size_t i = 0; i < calls.size(); ++i) {
      if (exchanged == std::string::npos && IsNaming(calls[i]) &&
          calls[i].path == root_ + "/" + dir) {
        exchanged = i;
      }
      if (removed == std::string::npos && calls[i].call == "unlink" &&
          IsIn(calls[i], staged)) {
        removed = i;
      }
    }
    ASSERT_NE(exchanged, std::string::npos) << "never put in place";
    ASSERT_NE(removed, std::string::npos) << "the old event never removed";
    EXPECT_GE(DirFlushes(calls, staged, 0, exchanged), 1)
        << "the new event's entries not flushed before it took the name";
    EXPECT_LT(exchanged, removed);
    EXPECT_GE(DirFlushes(calls, root_, exchanged + 1, removed), 1)
        << "the exchange not flushed before the old event's files went";
  }
  EXPECT_EQ(ReadTree(root_), ExpectedTree(scenario, 100, 102));
}

TEST_F(ArchiveTest, LoadEventsFlushesNothing) {
  orvim::sim::Scenario scenario;
  AddEventWithImages(scenario, 1, 100, 2);
  Serve(scenario);
  const std::string record = dir_.path() + "/record";
  env_changes_t env = Recording(record, kWriterPaths[0]);
  env["ROOT_DIR"] = root_;
  env["RPC_TARGET"] = target_;
  env["JOTRA_LOG_FILE"] = log_;
  ExpectRun(RunProcess({ORVIM_CLI_PATH, "load-events", "100", "100"}, env), "",
            0);
  int named = 0;
  for (const noted_call& c : ReadRecord(record)) {
    EXPECT_FALSE(IsFlush(c)) << c.call << " " << c.path;
    named += c.call == "rename";
  }
  EXPECT_EQ(named, 3) << "the record missed the files";
}

}  // namespace
}  // namespace orvim_test
