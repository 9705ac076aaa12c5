// sync against a station that answers wrongly: what it sends twice, mixes
// up or names so that files would collide, and bounds of its own. Nothing
// is marked complete that does not hold what the station sent, and no
// event is lost without a failure.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/archive/archive_fixture.h"

namespace orvim_test {
namespace {

// The event that every row of a table holds besides its own: exported.
void AddPlainEvent(orvim::sim::Scenario& aScenario) {
  AddEventWithImages(aScenario, 2, 101, 1);
}

TEST_F(ArchiveTest, WhatAStationGetsWrongIsNeverMarkedComplete) {
  const struct {
    const char* what;
    std::function<void(orvim::sim::Scenario&)> add;
    // Run on the root before the sync.
    std::function<void(const std::string&)> prepare;
    int status;
    uint64_t failed_id;  // the event of 100 that fails, when one does
    std::vector<std::string> lines;
    std::string counts;
    std::string log;  // a line the log holds once; empty: none
    std::string why;  // why the event failed, as the last line says it
    std::map<uint64_t, int> image_calls;
  } cases[] = {
      {"one event twice in one answer: exported once",
       [](orvim::sim::Scenario& aScenario) {
         AddEventWithImages(aScenario, 1, 100, 2);
         *aScenario.add_events() = aScenario.events(0);
       },
       nullptr,
       0,
       0,
       {"exported 100_1", "exported 101_2"},
       "seen:2 exported:2 skipped:0 failed:0 bytes:24",
       "",
       "",
       {{1, 1}, {2, 1}}},
      {"different events under one name: neither is archived",
       [](orvim::sim::Scenario& aScenario) {
         AddEventWithImages(aScenario, 1, 100, 2);
         AddEventWithImages(aScenario, 1, 100, 1)
             ->mutable_event()
             ->set_vrp("OTHER");
       },
       nullptr,
       70,
       1,
       {"failed 100_1", "exported 101_2"},
       "seen:2 exported:1 skipped:0 failed:1 bytes:8",
       "fail: GetLatestVehicleEvents <100_1> (different events under one "
       "name)",
       "different events under one name",
       {{2, 1}}},
      {"an image answer that names another event",
       [](orvim::sim::Scenario& aScenario) {
         AddEventWithImages(aScenario, 4001, 100, 2)->set_answer_event_id(4002);
       },
       nullptr,
       70,
       4001,
       {"failed 100_4001", "exported 101_2"},
       "seen:2 exported:1 skipped:0 failed:1 bytes:8",
       "fail: LoadVehicleEventImages <4001> (event-id:4002) (dir:100_4001)",
       "LoadVehicleEventImages <4001> (event-id:4002)",
       {{4001, 1}, {2, 1}}},
      {"two pictures under one name",
       [](orvim::sim::Scenario& aScenario) {
         orvim::sim::Event* event = AddEventWithImages(aScenario, 1, 100, 0);
         AddImage(event, "p", 1, "first");
         AddImage(event, "p", 1, "second");
       },
       nullptr,
       70,
       1,
       {"failed 100_1", "exported 101_2"},
       "seen:2 exported:1 skipped:0 failed:1 bytes:8",
       "fail: image name <id_p_type_1.jpeg> (twice in one answer) (dir:100_1)",
       "image name <id_p_type_1.jpeg> (twice in one answer)",
       {{1, 1}, {2, 1}}},
      {"a link to a complete event in the event directory's place",
       [](orvim::sim::Scenario& aScenario) {
         AddEventWithImages(aScenario, 1, 100, 2);
       },
       [](const std::string& aRoot) {
         const std::string outside = aRoot + "-outside";
         ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
         ASSERT_TRUE(WriteFile(outside + "/.sha256", ""));
         ASSERT_EQ(mkdir(aRoot.c_str(), 0755), 0);
         ASSERT_EQ(symlink(outside.c_str(), (aRoot + "/100_1").c_str()), 0);
       },
       70,
       1,
       {"failed 100_1", "exported 101_2"},
       "seen:2 exported:1 skipped:0 failed:1 bytes:8",
       "fail: mkdir <{root}/100_1> (Not a directory)",
       "something else stands in its directory's place",
       {{1, 1}, {2, 1}}},
      {"a backslash in an image id: archived as it stands",
       [](orvim::sim::Scenario& aScenario) {
         AddImage(AddEventWithImages(aScenario, 1, 100, 1), "a\\b", 1, "odd");
       },
       nullptr,
       0,
       0,
       {"exported 100_1", "exported 101_2"},
       "seen:2 exported:2 skipped:0 failed:0 bytes:19",
       "",
       "",
       {{1, 1}, {2, 1}}},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    root_ = dir_.path() + "/root-" + std::to_string(index);
    log_ = dir_.path() + "/log-" + std::to_string(index++);
    orvim::sim::Scenario scenario;
    c.add(scenario);
    AddPlainEvent(scenario);
    Serve(scenario);
    if (c.prepare) c.prepare(root_);
    // Two workers, so that an event handed out twice would be written by
    // both at once.
    const process_result result = Run({"sync", "100", "101", "parallel=2"});
    // Each case that fails fails one event.
    ExpectSync(result, c.status, c.lines, c.counts, true,
               c.status == 0
                   ? ""
                   : "failed 1 event: 100_" + std::to_string(c.failed_id) +
                         " (" + c.why + ")");
    EXPECT_EQ(ImageCalls(), c.image_calls);
    if (!c.log.empty()) {
      std::string log = c.log;
      const size_t root = log.find("{root}");
      if (root != std::string::npos) log.replace(root, 6, root_);
      EXPECT_EQ(CountMessage(Log(), log), 1) << log;
    }
    if (c.status != 0) {
      // Nothing is written under the failed event's name, nor through a
      // link in its place.
      const std::string failed = root_ + "/100_" + std::to_string(c.failed_id);
      struct stat st;
      if (lstat(failed.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        EXPECT_EQ(ListDirectory(root_ + "-outside"),
                  std::vector<std::string>{".sha256"});
        ASSERT_EQ(unlink(failed.c_str()), 0);
      }
      EXPECT_EQ(ReadTree(root_), ExpectedTree(scenario, 101, 101));
      continue;
    }
    std::vector<std::string> temporary;
    EXPECT_EQ(ReadTree(root_, &temporary), ExpectedTree(scenario, 100, 101));
    EXPECT_TRUE(temporary.empty());
    ExpectRun(
        Run({"verify"}),
        "summary: events:2 intact:2 damaged:0 incomplete:0 absent:0 norecord:0 "
        "catalog:0\n",
        0);
    // The standard tools check every manifest as it stands.
    for (const char* dir : {"100_1", "101_2"}) {
      const process_result check = RunProcess(
          {"/bin/sh", "-c", "cd \"$0\" && sha256sum -c --strict .sha256",
           root_ + "/" + dir});
      EXPECT_EQ(check.status, 0) << dir << check.out << check.err;
    }
  }
}

// One answer holds at most 64 MiB (docs/archive.md): an image answer over
// it fails its event and the run goes on; an events answer over it stops
// the run, which names the call. An answer within it is taken.
TEST_F(ArchiveTest, AnAnswerOverTheBoundFailsItsCall) {
  const size_t mib = size_t{1} << 20;
  orvim::sim::Scenario scenario;
  AddImage(AddEventWithImages(scenario, 1, 100, 0), "big", 4,
           std::string(64 * mib, 'j'));
  AddImage(AddEventWithImages(scenario, 3, 100, 0), "large", 4,
           std::string(60 * mib, 'j'));
  AddPlainEvent(scenario);
  AddEventWithImages(scenario, 4, 200, 1)
      ->mutable_event()
      ->set_vrp(std::string(64 * mib, 'P'));
  Serve(scenario);
  process_result images = Run({"sync", "100", "101"});
  const std::vector<std::string> out = SplitLines(images.out);
  ASSERT_FALSE(out.empty());
  const std::string why = out.back();
  EXPECT_EQ(why.rfind("failed 1 event: 100_1 (LoadVehicleEventImages "
                      "RESOURCE_EXHAUSTED: ",
                      0),
            0u)
      << why;
  images.out.erase(images.out.size() - why.size() - 1);
  ExpectSync(images, 70, {"exported 100_3", "exported 101_2", "failed 100_1"},
             "seen:3 exported:2 skipped:0 failed:1 bytes:62914568", true);
  EXPECT_NE(ReadFile(log_).find("larger than max"), std::string::npos);
  EXPECT_EQ(ReadTree(root_).count("100_1/.sha256"), 0u);

  const process_result events = Run({"sync", "200", "200"});
  EXPECT_EQ(events.status, 70);
  const std::vector<std::string> lines = SplitLines(events.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("stopped: station failed GetLatestVehicleEvents "
                               "at " +
                                   target_ + " (RESOURCE_EXHAUSTED: ",
                               0),
            0u)
      << lines.back();
}

TEST_F(ArchiveTest, EveryEventWhateverTheStationsRuleForBounds) {
  // With a page of 2 the window [100, 107] is split down to single
  // seconds; events lie at the start, the middle and the last nanosecond
  // of the last second of sub-windows, and one lies just after the window.
  const struct {
    uint64_t id;
    int64_t seconds;
    int32_t nanos;
  } events[] = {{1, 100, 0},         {2, 101, 999999999}, {3, 103, 500000000},
                {4, 103, 999999999}, {5, 105, 0},         {6, 107, 1},
                {7, 107, 999999999}, {8, 108, 0}};
  orvim::sim::Scenario scenario;
  for (const auto& e : events) {
    AddEventWithImages(scenario, e.id, e.seconds, 1)
        ->mutable_event()
        ->mutable_timestamp()
        ->set_nanos(e.nanos);
  }
  for (const orvim::sim::BoundRule rule :
       {orvim::sim::SECONDS, orvim::sim::SECONDS_TO_EXCLUDED, orvim::sim::NANOS,
        orvim::sim::NANOS_TO_EXCLUDED}) {
    SCOPED_TRACE(orvim::sim::BoundRule_Name(rule));
    scenario.set_bound_rule(rule);
    Serve(scenario);
    root_ = dir_.path() + "/" + orvim::sim::BoundRule_Name(rule);
    const process_result result =
        Run({"sync", "100", "107", "page=2", "parallel=1"});
    ExpectSync(
        result, 0,
        {"exported 100_1", "exported 101_2", "exported 103_3", "exported 103_4",
         "exported 105_5", "exported 107_6", "exported 107_7"},
        "seen:7 exported:7 skipped:0 failed:0 bytes:56", true);
    EXPECT_EQ(ReadTree(root_), ExpectedTree(scenario, 100, 107));
    const std::map<uint64_t, int> once = {{1, 1}, {2, 1}, {3, 1}, {4, 1},
                                          {5, 1}, {6, 1}, {7, 1}};
    EXPECT_EQ(ImageCalls(), once);
  }
}

}  // namespace
}  // namespace orvim_test
