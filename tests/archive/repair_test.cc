// repair against a simulated station: each kind of damage mended by
// fetching its event again, what the station holds no more left as it is,
// intact events never touched, and a repair that cannot be written, or is
// stopped, leaving the damaged event exactly as it was.
#include <google/protobuf/util/json_util.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "archive/state/archive_state.h"
#include "archive/state/state.pb.h"
#include "tests/archive/archive_fixture.h"
#include "tests/station-sim/background_process.h"

namespace orvim_test {
namespace {

// The inode and modification time of a file, in nanoseconds.
using identity_t = std::pair<ino_t, int64_t>;

// Events 1 to 10 in seconds 100 to 109, two pictures each.
orvim::sim::Scenario TenEvents() {
  orvim::sim::Scenario scenario;
  for (uint64_t id = 1; id <= 10; ++id) {
    AddEventWithImages(scenario, id, 99 + static_cast<int64_t>(id), 2);
  }
  return scenario;
}

class RepairTest : public ArchiveTest {
 protected:
  // The identity of the event directory aDir of the root and of each of
  // its entries, by path.
  std::map<std::string, identity_t> Identities(const std::string& aDir) {
    std::map<std::string, identity_t> identities;
    std::vector<std::string> paths = {aDir};
    for (const std::string& name : ListDirectory(root_ + "/" + aDir)) {
      paths.push_back(aDir + "/" + name);
    }
    for (const std::string& path : paths) {
      struct stat st;
      EXPECT_EQ(lstat((root_ + "/" + path).c_str(), &st), 0) << path;
      identities[path] = {st.st_ino,
                          static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 +
                              st.st_mtim.tv_nsec};
    }
    return identities;
  }

  // The files of aTree whose event directory is aDir.
  static tree_t Event(const tree_t& aTree, const std::string& aDir) {
    tree_t files;
    for (const auto& [path, data] : aTree) {
      if (path.rfind(aDir + "/", 0) == 0) files[path] = data;
    }
    return files;
  }

  orvim::archive::ArchiveState State() {
    orvim::archive::ArchiveState state;
    EXPECT_TRUE(google::protobuf::util::JsonStringToMessage(
                    ReadFile(root_ + "/state.json"), &state)
                    .ok());
    return state;
  }
};

TEST_F(RepairTest, MendsEachKindOfDamageAndTouchesNothingElse) {
  orvim::sim::Scenario scenario = TenEvents();
  // Event 9 fails at the first sync, and state.json says so. Beside a
  // name that is no event's, outside the root, the state is refused whole
  // and nothing is repaired.
  orvim::sim::Fault* fault = scenario.add_faults();
  fault->set_method("LoadVehicleEventImages");
  fault->set_event_id(9);
  fault->set_code(orvim::sim::UNAVAILABLE);
  Serve(scenario);
  ASSERT_EQ(Run({"sync", "100", "109"}).status, 70);
  ASSERT_TRUE(WriteFile(root_ + "/state.json",
                        R"({"failed_events": ["108_9", "../x"]})"));
  const tree_t synced = ReadTree(root_);
  ExpectRun(Run({"repair"}), "", 70);
  EXPECT_EQ(CountMessage(Log(), "fail: state <" + root_ +
                                    "/state.json> (failed event <../x> is "
                                    "not an event directory's name)"),
            1);
  EXPECT_TRUE(ReadTree(root_) == synced);
  ASSERT_TRUE(
      WriteFile(root_ + "/state.json", R"({"failed_events": ["108_9"]})"));

  const std::string picture = "/id_e2_type_1.jpeg";
  const std::string outside = dir_.path() + "/outside";
  const struct {
    std::string dir;
    std::function<void()> damage;
    std::string line;
  } cases[] = {
      // A name that no event can have: gone without a call.
      {"0101_2", [&] { mkdir((root_ + "/0101_2").c_str(), 0755); },
       "gone 0101_2"},
      {"101_2",
       [&] { ASSERT_TRUE(WriteFile(root_ + "/101_2" + picture, "changed")); },
       "repaired 101_2"},
      {"102_3",
       [&] { ASSERT_EQ(unlink((root_ + "/102_3/event.json").c_str()), 0); },
       "repaired 102_3"},
      {"103_4",
       [&] { ASSERT_EQ(unlink((root_ + "/103_4/.sha256").c_str()), 0); },
       "repaired 103_4"},
      {"104_5", [&] { std::filesystem::remove_all(root_ + "/104_5"); },
       "repaired 104_5"},
      // A file that the manifest does not list is not kept.
      {"105_6",
       [&] { ASSERT_TRUE(WriteFile(root_ + "/105_6/notes.txt", "mine")); },
       "repaired 105_6"},
      // The station holds event 7 no more (below).
      {"106_7",
       [&] { ASSERT_TRUE(WriteFile(root_ + "/106_7/event.json", "{}")); },
       "gone 106_7"},
      {"108_9", [] {}, "repaired 108_9"},
      // A link in the event directory's place is neither followed nor
      // replaced.
      {"109_10",
       [&] {
         ASSERT_EQ(rename((root_ + "/109_10").c_str(), outside.c_str()), 0);
         ASSERT_EQ(symlink(outside.c_str(), (root_ + "/109_10").c_str()), 0);
       },
       "failed 109_10"},
  };
  const std::map<std::string, identity_t> intact = Identities("100_1");
  const std::map<std::string, identity_t> alsoIntact = Identities("107_8");
  std::string expected;
  for (const auto& c : cases) {
    c.damage();
    expected += c.line + "\n";
  }
  const tree_t damaged = ReadTree(root_);
  const std::map<std::string, identity_t> gone = Identities("106_7");

  scenario.clear_faults();
  scenario.mutable_events()->DeleteSubrange(6, 1);
  Serve(scenario);
  ExpectRun(Run({"repair"}),
            expected + "summary: found:9 repaired:6 gone:2 failed:1\n", 70);

  // The repaired events as a sync makes them, the others as they were.
  std::vector<std::string> temporary;
  tree_t tree = ReadTree(root_, &temporary);
  EXPECT_EQ(temporary, std::vector<std::string>{});
  EXPECT_EQ(Event(tree, "106_7"), Event(damaged, "106_7"));
  EXPECT_EQ(Identities("106_7"), gone);
  EXPECT_EQ(Identities("100_1"), intact);
  EXPECT_EQ(Identities("107_8"), alsoIntact);
  EXPECT_EQ(ListDirectory(root_ + "/0101_2"), std::vector<std::string>{});
  struct stat link;
  ASSERT_EQ(lstat((root_ + "/109_10").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  EXPECT_EQ(Event(tree, "109_10"), Event(damaged, "109_10"));
  EXPECT_EQ(CountMessage(
                Log(), "fail: rename <" + root_ + "/109_10> (not a directory)"),
            1);
  for (const char* dir : {"106_7", "0101_2", "109_10"}) {
    for (const auto& [path, data] : Event(tree, dir)) tree.erase(path);
  }
  EXPECT_TRUE(tree == ExpectedTree(scenario, 100, 108));
  EXPECT_FALSE(Exists(root_ + "/.orvim-archive.staging"));

  // One second asked for, and one image call, per event tried; the
  // restarted station counts anew.
  std::vector<events_call> calls;
  for (const int64_t second : {101, 102, 103, 104, 105, 106, 108, 109}) {
    calls.push_back({second, second + 1, 500});
  }
  EXPECT_EQ(EventsCalls(), calls);
  EXPECT_EQ(ImageCalls(),
            (std::map<uint64_t, int>{
                {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {9, 1}, {10, 1}}));
  EXPECT_EQ(CountMessage(Log(), "fail: repair <106_7> (not at the station)"),
            1);

  // The catalog agrees; what the station holds no more is still damaged.
  ExpectRun(Run({"verify"}),
            "incomplete 0101_2\n"
            "mismatch 106_7/event.json\n"
            "incomplete 109_10\n"
            "catalog-extra 109_10\n"
            "summary: events:11 intact:8 damaged:1 incomplete:2 absent:0 "
            "norecord:0 catalog:1\n",
            70);

  const orvim::archive::ArchiveState state = State();
  // The failed event repaired is no failure any more.
  EXPECT_EQ(state.failures_size(), 0);
  EXPECT_EQ(state.last_run().command(), "repair");
  EXPECT_FALSE(state.last_run().ok());
  EXPECT_EQ(state.last_run().reason(), "gone 0101_2");
  EXPECT_EQ(state.last_run().exported(), 6u);
  EXPECT_EQ(state.last_run().failed(), 3u);
  EXPECT_LE(state.last_run().started(), state.last_run().ended());
  EXPECT_EQ(state.last_failure().SerializeAsString(),
            state.last_run().SerializeAsString());

  // A station that holds the event again mends it, the link gone the
  // event is absent and fetched again, and the run ends with 0.
  std::filesystem::remove_all(root_ + "/0101_2");
  ASSERT_EQ(unlink((root_ + "/109_10").c_str()), 0);
  Serve(TenEvents());
  ExpectRun(Run({"repair"}),
            "repaired 106_7\nrepaired 109_10\n"
            "summary: found:2 repaired:2 gone:0 failed:0\n",
            0);
  EXPECT_TRUE(State().last_run().ok());
  EXPECT_EQ(State().last_success().SerializeAsString(),
            State().last_run().SerializeAsString());
  EXPECT_EQ(State().last_failure().reason(), "gone 0101_2");
  ExpectRun(Run({"repair"}), "summary: found:0 repaired:0 gone:0 failed:0\n",
            0);
}

// The state names an event as failed that a later run completed, beside
// one that is still missing: only the missing one is fetched, and the
// complete one is left exactly as it is.
TEST_F(RepairTest, AFailedEventSinceCompletedIsNotFetchedAgain) {
  const orvim::sim::Scenario scenario = TenEvents();
  Serve(scenario);
  ASSERT_EQ(Run({"sync", "100", "101"}).status, 0);
  orvim::archive::ArchiveState state = State();
  for (const char* dir : {"100_1", "102_3"}) state.add_failures()->set_dir(dir);
  Ostrel::Support::Orvim::Archive::ArchiveState__Write(root_, state);
  const std::map<std::string, identity_t> complete = Identities("100_1");

  Serve(scenario);
  ExpectRun(Run({"repair"}),
            "repaired 102_3\nsummary: found:1 repaired:1 gone:0 failed:0\n", 0);
  EXPECT_EQ(ImageCalls(), (std::map<uint64_t, int>{{3, 1}}));
  EXPECT_EQ(Identities("100_1"), complete);
  EXPECT_EQ(ReadTree(root_), ExpectedTree(scenario, 100, 102));
}

// The new event is written beside the damaged one and takes its place only
// once complete: a disk that cannot flush leaves the damaged events exactly
// as they were, and stops the run.
TEST_F(RepairTest, ARepairThatCannotBeWrittenLeavesTheEventAsItWas) {
  const orvim::sim::Scenario scenario = TenEvents();
  Serve(scenario);
  ASSERT_EQ(Run({"sync", "100", "101"}).status, 0);
  ASSERT_TRUE(WriteFile(root_ + "/100_1/id_e1_type_0.jpeg", "changed"));
  ASSERT_EQ(unlink((root_ + "/101_2/.sha256").c_str()), 0);
  const tree_t damaged = ReadTree(root_);
  const std::map<std::string, identity_t> first = Identities("100_1");
  const std::map<std::string, identity_t> second = Identities("101_2");
  const std::string staged = root_ + "/.orvim-archive.staging/100_1";
  const struct {
    const char* refuse;
    std::string failure;
  } cases[] = {
      {"fdatasync", "fail: fdatasync <" + staged +
                        "/id_e1_type_0.jpeg> (Input/output "
                        "error)"},
      {"fsync", "fail: fsync <" + staged + "> (Input/output error)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refuse);
    Serve(scenario);
    env_changes_t env = {{"REFUSE_CALLS", c.refuse}};
    Preload(&env, ORVIM_REFUSE_CALLS_PATH);
    ExpectRun(Run({"repair"}, env),
              "failed 100_1\nfailed 101_2\n"
              "summary: found:2 repaired:0 gone:0 failed:2\n",
              70);
    EXPECT_EQ(CountMessage(Log(), c.failure), 1);
    EXPECT_EQ(ReadTree(root_), damaged);
    EXPECT_EQ(Identities("100_1"), first);
    EXPECT_EQ(Identities("101_2"), second);
    EXPECT_FALSE(Exists(root_ + "/.orvim-archive.staging"));
    // Only the first event was tried.
    EXPECT_EQ(ImageCalls(), (std::map<uint64_t, int>{{1, 1}}));
  }
  ExpectRun(Run({"repair"}),
            "repaired 100_1\nrepaired 101_2\n"
            "summary: found:2 repaired:2 gone:0 failed:0\n",
            0);
  EXPECT_EQ(ReadTree(root_), ExpectedTree(scenario, 100, 101));
}

// SIGTERM while an event's images are awaited: that event and the ones
// after it stay as they were, the one before is repaired.
TEST_F(RepairTest, ASignalStopsTheRunBetweenWholeEvents) {
  orvim::sim::Scenario scenario = TenEvents();
  Serve(scenario);
  ASSERT_EQ(Run({"sync", "100", "102"}).status, 0);
  for (const char* dir : {"100_1", "101_2", "102_3"}) {
    ASSERT_TRUE(WriteFile(root_ + "/" + dir + "/event.json", "{}"));
  }
  const tree_t damaged = ReadTree(root_);
  orvim::sim::Fault* stall = scenario.add_faults();
  stall->set_method("LoadVehicleEventImages");
  stall->set_event_id(2);
  stall->set_delay_ms(60000);
  Serve(scenario);

  background_process repair({"/usr/bin/env", "ROOT_DIR=" + root_,
                             "RPC_TARGET=" + target_, "JOTRA_LOG_FILE=" + log_,
                             program_, "repair"});
  EXPECT_EQ(repair.ReadLine(std::chrono::seconds(20)),
            std::optional<std::string>("repaired 100_1"));
  const auto start = std::chrono::steady_clock::now();
  while (ImageCalls().count(2) == 0 &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(ImageCalls().count(2), 1u);
  repair.Signal(SIGTERM);
  EXPECT_EQ(repair.Wait(std::chrono::seconds(20)), std::optional<int>(70));
  EXPECT_EQ(repair.ReadRest(),
            "failed 101_2\nfailed 102_3\n"
            "summary: found:3 repaired:1 gone:0 failed:2\n");
  EXPECT_EQ(CountMessage(Log(), "fail: repair (stopped by signal 15)"), 1);
  station_.reset();  // ends the delay at once

  const tree_t tree = ReadTree(root_);
  EXPECT_EQ(Event(tree, "100_1"),
            Event(ExpectedTree(scenario, 100, 100), "100_1"));
  for (const char* dir : {"101_2", "102_3"}) {
    EXPECT_EQ(Event(tree, dir), Event(damaged, dir)) << dir;
  }
  EXPECT_FALSE(Exists(root_ + "/.orvim-archive.staging"));
}

// A station other than the archive's is asked for no event; a root that
// another run holds, or whose state cannot be read, is left alone.
TEST_F(RepairTest, OnlyTheArchivesStationAndOnlyOneRunAtATime) {
  orvim::sim::Scenario scenario = TenEvents();
  scenario.mutable_info()->set_uuid("station-b");
  Serve(scenario);
  ASSERT_EQ(Run({"sync", "100", "100"}).status, 0);
  ASSERT_EQ(unlink((root_ + "/100_1/.sha256").c_str()), 0);
  ASSERT_TRUE(WriteFile(root_ + "/state.json",
                        R"({"station": {"uuid": "station-a"}})"));
  const size_t before = Requests().size();
  ExpectRun(Run({"repair"}),
            "failed 100_1\nsummary: found:1 repaired:0 gone:0 failed:1\n", 70);
  ASSERT_EQ(Requests().size(), before + 1);
  EXPECT_EQ(Requests().back().method, "GetInfo");
  EXPECT_EQ(CountMessage(Log(),
                         "fail: GetInfo <station-b> (not the archive's "
                         "station <station-a>)"),
            1);
  EXPECT_EQ(State().last_failure().reason(), "not the archive's station");

  const int lock =
      open((root_ + "/.orvim-archive.lock").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  ExpectRun(Run({"repair"}), "busy: " + root_ + "\n", 75);
  close(lock);

  // A state that cannot be read tells nothing of the station: nothing is
  // done.
  const std::string bound = ReadFile(root_ + "/state.json");
  ASSERT_TRUE(WriteFile(root_ + "/state.json", "{\"station\": "));
  const size_t asked = Requests().size();
  ExpectRun(Run({"repair"}), "", 70);
  EXPECT_EQ(Requests().size(), asked);
  EXPECT_EQ(
      Log().back().message.rfind("fail: json <" + root_ + "/state.json> (", 0),
      0u)
      << Log().back().message;
  ASSERT_TRUE(WriteFile(root_ + "/state.json", bound));

  scenario.mutable_info()->set_uuid("station-a");
  Serve(scenario);
  ExpectRun(Run({"repair"}),
            "repaired 100_1\nsummary: found:1 repaired:1 gone:0 failed:0\n", 0);
}

}  // namespace
}  // namespace orvim_test
