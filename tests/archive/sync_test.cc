// sync against a simulated station: every event of the window once, the
// tree load-events makes with a manifest per event, the calls that paging
// needs, re-runs, and the failures that leave some events incomplete.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "src/orvim-proto/kelto.pb.h"
#include "tests/archive/archive_fixture.h"

namespace orvim_test {
namespace {

namespace kelto = com::orvimtek::kelto;

// What a run that exports the window [100, 103] of SmallScenario prints.
const std::vector<std::string> kSmallWindowLines = {
    "exported 100_1", "exported 101_2", "exported 101_3",
    "exported 101_4", "exported 103_5", "exported 103_6"};
const char kSmallWindowCounts[] =
    "seen:6 exported:6 skipped:0 failed:0 bytes:112";

TEST_F(ArchiveTest, SyncExportsEveryEventOnceWithTheCallsBisectionNeeds) {
  // Each call asks up to the start of the second after its window, which
  // this station (both bounds counted) answers with that second's events
  // too. A full one-second window whose answer holds some is asked again
  // up to its last nanosecond: whether it does depends on the events that
  // a full answer keeps. The events of second 102, all in the next second,
  // and of 103, beside one in 104 kept last.
  constexpr int32_t kLast = 999999999;
  const std::vector<events_call> both = {
      {100, 104, 2},        {100, 102, 2}, {100, 101, 2},
      {100, 100, 2, kLast}, {101, 102, 2}, {101, 102, 20},
      {102, 104, 2},        {102, 103, 2}, {102, 102, 2, kLast}};
  for (const orvim::sim::LimitOrder order :
       {orvim::sim::EARLIEST, orvim::sim::LATEST}) {
    SCOPED_TRACE(orvim::sim::LimitOrder_Name(order));
    std::vector<events_call> expected = both;
    if (order == orvim::sim::EARLIEST) {
      expected.insert(expected.end(), {{103, 104, 2}, {103, 104, 20}});
    } else {
      expected.insert(
          expected.end(),
          {{103, 104, 2}, {103, 103, 2, kLast}, {103, 103, 20, kLast}});
    }
    root_ = dir_.path() + "/" + orvim::sim::LimitOrder_Name(order);
    log_ = root_ + ".log";
    orvim::sim::Scenario scenario = SmallScenario();
    scenario.set_limit_order(order);
    Serve(scenario);
    const process_result result =
        Run({"sync", "100", "103", "page=2", "parallel=1"});
    ExpectSync(result, 0, kSmallWindowLines, kSmallWindowCounts);

    std::vector<std::string> temporary;
    EXPECT_EQ(ReadTree(root_, &temporary), ExpectedTree(scenario, 100, 103));
    EXPECT_TRUE(temporary.empty());

    EXPECT_EQ(EventsCalls(), expected);
    const std::map<uint64_t, int> once = {{1, 1}, {2, 1}, {3, 1},
                                          {4, 1}, {5, 1}, {6, 1}};
    EXPECT_EQ(ImageCalls(), once);
    const std::vector<log_line> log = Log();
    EXPECT_EQ(CountMessage(log,
                           "done: GetLatestVehicleEvents <100-103> "
                           "(events:2)"),
              1);
    EXPECT_EQ(CountMessage(log,
                           "done: GetLatestVehicleEvents <101-101> "
                           "(events:3)"),
              1);
    EXPECT_EQ(CountMessage(log,
                           "done: LoadVehicleEventImages <101_3> (images:6, "
                           "bytes:48)"),
              1);
    EXPECT_EQ(
        log.back().message,
        "done: sync (seen:6, exported:6, skipped:0, failed:0, bytes:112)");

    // Every events request: the bounds and the page (above), the deadline,
    // a new uuid, every lane and no plate.
    std::set<std::string> uuids;
    for (const station_sim::recorded_request& r : Requests()) {
      if (r.method != "GetLatestVehicleEvents") continue;
      kelto::VehicleEventRequest request;
      ASSERT_TRUE(request.ParseFromString(r.wire));
      EXPECT_EQ(request.lanes_size(), 0);
      EXPECT_FALSE(request.has_vrp());
      EXPECT_FALSE(request.has_vrp_distance());
      EXPECT_EQ(request.timeout(), 60u);
      EXPECT_EQ(request.uuid().size(), 36u);
      uuids.insert(request.uuid());
    }
    EXPECT_EQ(uuids.size(), expected.size());

    // The same event files as load-events writes.
    const std::string cliRoot = root_ + "-cli";
    process_result cli =
        RunProcess({ORVIM_CLI_PATH, "load-events", "103", "103"},
                   {{"ROOT_DIR", cliRoot},
                    {"RPC_TARGET", target_},
                    {"JOTRA_LOG_FILE", log_}});
    ExpectRun(cli, "", 0);
    for (const char* path : {"103_5/event.json", "103_5/id_e5_type_0.jpeg",
                             "103_5/id_e5_type_2.jpeg"}) {
      EXPECT_EQ(ReadFile(root_ + "/" + path), ReadFile(cliRoot + "/" + path))
          << path;
    }
  }
}

TEST_F(ArchiveTest, SyncSendsTheFiltersAsked) {
  orvim::sim::Scenario scenario = SmallScenario();
  Serve(scenario);
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> lanes;
    const char* vrp;  // nullptr: absent
    int distance;     // -1: absent
    unsigned timeout;
    std::string lines;
  } cases[] = {
      {{"lane=L2", "plate=AB 1", "deadline=7"},
       {"L2"},
       "AB 1",
       -1,
       7,
       "exported 101_3\nexported 103_6\n"},
      {{"lane=L2", "lane=PI-PL-W1", "plate=X", "distance=3"},
       {"L2", "PI-PL-W1"},
       "X",
       3,
       60,
       "exported 100_1\nexported 101_2\nexported 101_3\nexported 101_4\n"
       "exported 103_5\nexported 103_6\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    const size_t before = Requests().size();
    std::vector<std::string> args = {"sync", "100", "103", "parallel=1",
                                     "refresh=1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const process_result result = Run(args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.substr(0, c.lines.size()), c.lines);
    // The station's identity first, for the catalog, then the events.
    ASSERT_EQ(Requests().at(before).method, "GetInfo");
    const station_sim::recorded_request r = Requests().at(before + 1);
    ASSERT_EQ(r.method, "GetLatestVehicleEvents");
    kelto::VehicleEventRequest request;
    ASSERT_TRUE(request.ParseFromString(r.wire));
    EXPECT_EQ(std::vector<std::string>(request.lanes().begin(),
                                       request.lanes().end()),
              c.lanes);
    EXPECT_EQ(request.vrp(), c.vrp);
    EXPECT_EQ(request.has_vrp_distance(), c.distance >= 0);
    if (c.distance >= 0) {
      EXPECT_EQ(request.vrp_distance(), static_cast<unsigned>(c.distance));
    }
    EXPECT_EQ(request.timeout(), c.timeout);
    EXPECT_EQ(request.limit(), 500u);
  }
}

TEST_F(ArchiveTest, LastSecondsAsksForTheWindowBeforeNow) {
  const int64_t before = static_cast<int64_t>(time(nullptr));
  orvim::sim::Scenario scenario;
  AddEventWithImages(scenario, 1, before - 30, 1);
  AddEventWithImages(scenario, 2, before - 120, 1);
  Serve(scenario);
  const process_result result = Run({"sync", "last=60"});
  const int64_t after = static_cast<int64_t>(time(nullptr));
  ExpectSync(result, 0, {"exported " + std::to_string(before - 30) + "_1"},
             "seen:1 exported:1 skipped:0 failed:0 bytes:8");
  const std::vector<events_call> calls = EventsCalls();
  ASSERT_EQ(calls.size(), 1u);
  // The window ends now; the call asks up to the start of the next second.
  EXPECT_GE(calls[0].to_ - 1, before);
  EXPECT_LE(calls[0].to_ - 1, after);
  EXPECT_EQ(calls[0].to_ - 1 - calls[0].from_, 60);
}

TEST_F(ArchiveTest, ReRunSkipsCompleteEventsAndRefreshFetchesThemAgain) {
  const orvim::sim::Scenario scenario = SmallScenario();
  Serve(scenario);
  ASSERT_EQ(Run({"sync", "100", "104"}).status, 0);
  const tree_t first = ReadTree(root_);
  const size_t before = Requests().size();

  // Events complete already are counted, and named in the log only, at
  // the debug level.
  const process_result again = Run({"sync", "100", "104", "parallel=1"},
                                   {{"ORVIM_ARCHIVE_LOG_LEVEL", "debug"}});
  ExpectSync(again, 0, {}, "seen:7 exported:0 skipped:7 failed:0 bytes:0");
  EXPECT_EQ(CountMessage(Log(), "done: skip <101_3> (complete)"), 1);
  ASSERT_EQ(Requests().size(), before + 2);
  EXPECT_EQ(Requests()[before].method, "GetInfo");
  EXPECT_EQ(Requests()[before + 1].method, "GetLatestVehicleEvents");
  EXPECT_EQ(ReadTree(root_), first);

  // refresh=1 asks for every event's images again; a file changed in the
  // meantime is written anew.
  ASSERT_TRUE(WriteFile(root_ + "/101_3/id_e3_type_5.jpeg", "changed"));
  const std::map<uint64_t, int> before_refresh = ImageCalls();
  const process_result refreshed =
      Run({"sync", "100", "104", "refresh=1", "parallel=1"});
  ExpectSync(
      refreshed, 0,
      {"exported 100_1", "exported 101_2", "exported 101_3", "exported 101_4",
       "exported 103_5", "exported 103_6", "exported 104_7"},
      "seen:7 exported:7 skipped:0 failed:0 bytes:120");
  EXPECT_EQ(ReadTree(root_), first);
  for (const auto& [id, count] : ImageCalls()) {
    EXPECT_EQ(count, before_refresh.at(id) + 1) << id;
  }
}

TEST_F(ArchiveTest, ACrowdedSecondFailsAloneAndTheRunEnds70) {
  // page=1: second 101 holds three events, asked again with a limit of 10;
  // second 102 holds eleven, more than ten pages.
  orvim::sim::Scenario scenario = SmallScenario();
  for (uint64_t id = 20; id < 31; ++id)
    AddEventWithImages(scenario, id, 102, 1);
  Serve(scenario);
  const process_result result =
      Run({"sync", "100", "103", "page=1", "parallel=1"});
  ExpectSync(result, 70, kSmallWindowLines, kSmallWindowCounts, false,
             "missed the events of a crowded second: see the log");
  EXPECT_EQ(ReadTree(root_), ExpectedTree(scenario, 100, 103, {102}));
  EXPECT_EQ(CountMessage(Log(),
                         "fail: GetLatestVehicleEvents <102> (more "
                         "than 10 events in one second)"),
            1);
}

TEST_F(ArchiveTest, AFailedImageCallFailsItsEventOnlyUntilTheNextRun) {
  orvim::sim::Scenario scenario = SmallScenario();
  orvim::sim::Fault* fault = scenario.add_faults();
  fault->set_method("LoadVehicleEventImages");
  fault->set_code(orvim::sim::UNAVAILABLE);
  fault->set_message("camera offline");
  fault->set_event_id(3);
  // An image id that would lead out of the event directory.
  AddImage(AddEventWithImages(scenario, 8, 103, 1), "../x", 1, "evil");
  // One whose file name a manifest line cannot hold.
  AddImage(AddEventWithImages(scenario, 9, 103, 0), "a\rb", 1, "odd");
  Serve(scenario);
  // A link in the place of an event's directory is not followed.
  const std::string outside = dir_.path() + "/outside";
  ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(root_.c_str(), 0755), 0);
  ASSERT_EQ(symlink(outside.c_str(), (root_ + "/100_1").c_str()), 0);

  const process_result result = Run({"sync", "100", "103", "parallel=1"});
  ExpectSync(
      result, 70,
      {"failed 100_1", "exported 101_2", "failed 101_3", "exported 101_4",
       "exported 103_5", "exported 103_6", "failed 103_8", "failed 103_9"},
      "seen:8 exported:4 skipped:0 failed:4 bytes:48", false,
      "failed 4 events: 100_1 (something else stands in its directory's "
      "place), and 3 more: see the log");
  EXPECT_EQ(ListDirectory(outside), std::vector<std::string>{});
  EXPECT_EQ(CountMessage(Log(),
                         "fail: LoadVehicleEventImages <101_3> "
                         "(error-code:14, error-text:camera offline)"),
            1);
  EXPECT_EQ(CountMessage(Log(), "fail: image id <../x> (dir:103_8)"), 1);
  // The log escapes the carriage return.
  EXPECT_EQ(CountMessage(Log(),
                         "fail: image id <a\\rb> (not in a manifest) "
                         "(dir:103_9)"),
            1);
  EXPECT_FALSE(Exists(root_ + "/101_3/.sha256"));
  EXPECT_FALSE(Exists("/x_type_1.jpeg"));

  // Without the faults, the next run completes exactly the failed events.
  ASSERT_EQ(unlink((root_ + "/100_1").c_str()), 0);
  scenario.clear_faults();
  scenario.mutable_events()->RemoveLast();
  scenario.mutable_events()->RemoveLast();
  Serve(scenario);
  const process_result next = Run({"sync", "100", "103", "parallel=1"});
  ExpectSync(next, 0, {"exported 100_1", "exported 101_3"},
             "seen:6 exported:2 skipped:4 failed:0 bytes:64", true);
  EXPECT_EQ(ReadTree(root_), ExpectedTree(scenario, 100, 103));
}

TEST_F(ArchiveTest, AStalledImageCallEndsAtTheDeadline) {
  orvim::sim::Scenario scenario = SmallScenario();
  orvim::sim::Fault* fault = scenario.add_faults();
  fault->set_method("LoadVehicleEventImages");
  fault->set_event_id(5);
  fault->set_delay_ms(30000);
  Serve(scenario);
  const auto start = std::chrono::steady_clock::now();
  const process_result result = Run({"sync", "100", "103", "deadline=1"});
  // A hang would take the 30 s of the delay.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  ExpectSync(result, 70,
             {"exported 100_1", "exported 101_2", "exported 101_3",
              "exported 101_4", "failed 103_5", "exported 103_6"},
             "seen:6 exported:5 skipped:0 failed:1 bytes:88", true,
             "failed 1 event: 103_5 (LoadVehicleEventImages "
             "DEADLINE_EXCEEDED: Deadline Exceeded)");
  EXPECT_EQ(CountMessage(Log(),
                         "fail: LoadVehicleEventImages <103_5> "
                         "(error-code:4, error-text:Deadline Exceeded)"),
            1);
  station_.reset();  // ends the delay at once
}

TEST_F(ArchiveTest, AFailedEventsCallStopsTheRun) {
  orvim::sim::Scenario scenario = SmallScenario();
  orvim::sim::Fault* fault = scenario.add_faults();
  fault->set_method("GetLatestVehicleEvents");
  fault->set_code(orvim::sim::INTERNAL);
  fault->set_message("database down");
  Serve(scenario);
  const process_result result = Run({"sync", "100", "103"});
  ExpectSync(result, 70, {}, "seen:0 exported:0 skipped:0 failed:0 bytes:0",
             false,
             "stopped: station failed GetLatestVehicleEvents at " + target_ +
                 " (INTERNAL: database down)");
  EXPECT_EQ(EventsCalls().size(), 1u);
  EXPECT_TRUE(ImageCalls().empty());
}

TEST_F(ArchiveTest, GeneratedTrafficIsArchivedWholeWhicheverEventsALimitKeeps) {
  // 400 events over 40 seconds, ten in each: with a page of 7 every second
  // is asked again with a limit of 70.
  std::map<std::string, tree_t> trees;
  for (const orvim::sim::LimitOrder order :
       {orvim::sim::EARLIEST, orvim::sim::LATEST}) {
    SCOPED_TRACE(orvim::sim::LimitOrder_Name(order));
    orvim::sim::Scenario scenario;
    scenario.set_limit_order(order);
    orvim::sim::Generated* generated = scenario.mutable_generated();
    generated->set_count(400);
    generated->mutable_from()->set_seconds(5000);
    generated->mutable_to()->set_seconds(5040);
    generated->set_seed(11);
    Serve(scenario);
    root_ = dir_.path() + "/" + orvim::sim::LimitOrder_Name(order);

    const process_result result =
        Run({"sync", "5000", "5039", "page=7", "parallel=3"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    const std::vector<std::string> lines = SplitLines(result.out);
    ASSERT_EQ(lines.size(), 401u);
    EXPECT_EQ(
        lines.back().rfind(
            "summary: seen:400 exported:400 skipped:0 failed:0 bytes:", 0),
        0u)
        << lines.back();
    const std::map<uint64_t, int> calls = ImageCalls();
    EXPECT_EQ(calls.size(), 400u);
    for (const auto& [id, count] : calls) EXPECT_EQ(count, 1) << id;

    ExpectRun(Run({"verify"}),
              "summary: events:400 intact:400 damaged:0 incomplete:0 "
              "absent:0 norecord:0 catalog:0\n",
              0);
    trees[orvim::sim::LimitOrder_Name(order)] = ReadTree(root_);
  }
  EXPECT_TRUE(trees["EARLIEST"] == trees["LATEST"]);
}

TEST_F(ArchiveTest, ARefreshThatFailsPartWayLeavesTheEventIncomplete) {
  const orvim::sim::Scenario scenario = SmallScenario();
  Serve(scenario);
  ASSERT_EQ(Run({"sync", "100", "100"}).status, 0);
  // A directory in the place of event.json: its new file cannot be renamed
  // there, after the images are written anew.
  const std::string event = root_ + "/100_1";
  ASSERT_EQ(unlink((event + "/event.json").c_str()), 0);
  ASSERT_EQ(mkdir((event + "/event.json").c_str(), 0755), 0);

  const process_result refreshed = Run({"sync", "100", "100", "refresh=1"});
  ExpectSync(refreshed, 70, {"failed 100_1"},
             "seen:1 exported:0 skipped:0 failed:1 bytes:0", false,
             "stopped: root " + root_ + " is not writable (EISDIR)");
  EXPECT_EQ(CountMessage(Log(), "fail: rename <" + event +
                                    "/event.json> (Is a directory)"),
            1);
  // No manifest over the new files, and no temporary file left.
  EXPECT_FALSE(Exists(event + "/.sha256"));
  std::vector<std::string> temporary;
  ReadTree(root_, &temporary);
  EXPECT_EQ(temporary, std::vector<std::string>{});

  // So the next plain sync exports it again.
  ASSERT_EQ(rmdir((event + "/event.json").c_str()), 0);
  ExpectSync(Run({"sync", "100", "100"}), 0, {"exported 100_1"},
             "seen:1 exported:1 skipped:0 failed:0 bytes:16");
  EXPECT_EQ(ReadTree(root_), ExpectedTree(scenario, 100, 100));
}

TEST_F(ArchiveTest, AWriteFailureStopsThePaging) {
  // 24 events, one every 150 s; a page of 8 splits the hour twice before
  // the first answer is taken: its six events, the first of which fails.
  const int64_t from = 1765872000;
  orvim::sim::Scenario scenario;
  orvim::sim::Generated* generated = scenario.mutable_generated();
  generated->set_count(24);
  generated->mutable_from()->set_seconds(from);
  generated->mutable_to()->set_seconds(from + 3600);
  generated->set_seed(1);
  Serve(scenario);
  // Every event's event.json has a directory in its place.
  ASSERT_EQ(mkdir(root_.c_str(), 0755), 0);
  for (int i = 0; i < 24; ++i) {
    const std::string event = root_ + "/" + std::to_string(from + 150 * i) +
                              "_" + std::to_string(i + 1);
    ASSERT_EQ(mkdir(event.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((event + "/event.json").c_str(), 0755), 0);
  }
  // One worker and a queue of one: the pager cannot hand out the third
  // event of the answer before the first has failed.
  const process_result result =
      Run({"sync", std::to_string(from), std::to_string(from + 3599), "page=8",
           "parallel=1"});
  ExpectSync(result, 70, {"failed " + std::to_string(from) + "_1"},
             "seen:6 exported:0 skipped:0 failed:1 bytes:0", false,
             "stopped: root " + root_ + " is not writable (EISDIR)");
  const std::vector<events_call> calls = {
      {from, from + 3600, 8}, {from, from + 1800, 8}, {from, from + 900, 8}};
  EXPECT_EQ(EventsCalls(), calls);
  EXPECT_EQ(ImageCalls(), (std::map<uint64_t, int>{{1, 1}}));
}

}  // namespace
}  // namespace orvim_test
