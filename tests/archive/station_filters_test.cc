// The filters that name the station's own words, end to end against a
// simulated station: lane= refused when the station's identity does not
// list the lane, and violation= choosing events by the kinds of their
// violations.
#include <string>
#include <vector>

#include "tests/archive/archive_fixture.h"

namespace orvim_test {
namespace {

using ids_t = std::vector<std::string>;

class StationFiltersTest : public ArchiveTest {
 protected:
  // A station with the lanes PI-PL-W1 and PI-PL-E1, and events 1 to 5 at
  // seconds 101 to 105: 2 overweight, 3 speeding, 4 overweight and
  // axle-overload, on E1 for the even ones.
  orvim::sim::Scenario Station() {
    orvim::sim::Scenario scenario;
    scenario.mutable_info()->set_uuid("u-1");
    for (const char* lane : {"PI-PL-W1", "PI-PL-E1"}) {
      scenario.mutable_info()->add_lanes()->set_name(lane);
    }
    const std::vector<std::vector<std::string>> kinds = {
        {}, {"overweight"}, {"speeding"}, {"overweight", "axle-overload"}, {}};
    for (uint64_t id = 1; id <= kinds.size(); ++id) {
      orvim::sim::Event* event =
          AddEventWithImages(scenario, id, 100 + static_cast<int64_t>(id), 1,
                             id % 2 == 0 ? "PI-PL-E1" : "PI-PL-W1");
      for (const std::string& kind : kinds[id - 1]) {
        event->mutable_event()->add_violations(kind);
      }
    }
    return scenario;
  }
};

TEST_F(StationFiltersTest, ALaneTheStationDoesNotHaveIsRefusedOnceItIsKnown) {
  Serve(Station());
  // Before the first sync no identity is known: any lane is taken. That
  // sync keeps the station's.
  Ask({"sync", "100", "110", "lane=a2-w2"});
  Ask({"sync", "100", "110"});
  const size_t calls = EventsCalls().size();

  const std::string known = ": the station's lanes are PI-PL-W1, PI-PL-E1";
  const struct {
    std::vector<std::string> args;
    std::string problem;
    std::string line;  // the log's last line
  } cases[] = {
      {{"events", "lane=a2-w2"},
       "unknown lane a2-w2" + known,
       "fail: parse <events> (unknown lane a2-w2" + known + ")"},
      {{"stats", "lane=PI-PL-W1", "lane=pi-pl-e1", "by=lane"},
       "unknown lane pi-pl-e1" + known,
       "fail: parse <stats> (unknown lane pi-pl-e1" + known + ")"},
      {{"sync", "100", "110", "lane=a2-w2"},
       "unknown lane a2-w2" + known,
       "fail: parse <sync> (unknown lane a2-w2" + known + ")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const process_result result = Run(c.args);
    EXPECT_EQ(result.status, 64);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out.substr(0, result.out.find('\n')), c.problem);
    EXPECT_NE(result.out.find("\norvim-archive sync "), std::string::npos);
    EXPECT_EQ(Log().back().message, c.line);
  }
  EXPECT_EQ(EventsCalls().size(), calls) << "a refused sync asked the station";
  // The station's own lanes are asked for as before.
  EXPECT_EQ(CsvEventIds(Ask({"events", "lane=PI-PL-E1"})), (ids_t{"2", "4"}));
  Ask({"sync", "100", "110", "lane=PI-PL-W1"});
}

TEST_F(StationFiltersTest, ViolationChoosesEventsByTheirKinds) {
  Serve(Station());
  Ask({"sync", "100", "110"});
  const struct {
    std::vector<std::string> options;
    ids_t ids;
  } cases[] = {
      {{"violation=overweight"}, {"2", "4"}},
      {{"violation=speeding"}, {"3"}},
      {{"violation=axle-overload", "violation=speeding"}, {"3", "4"}},
      {{"violation=overweight", "lane=PI-PL-W1"}, {}},
      {{"violation=overweight", "violations=1"}, {"2", "4"}},
      // Kinds are the station's words, byte for byte; an unknown one finds
      // nothing, and a value is never SQL.
      {{"violation=Overweight"}, {}},
      {{"violation=overweight "}, {}},
      {{"violation=x' OR 1=1 --"}, {}},
      {{"violation=[]"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    std::vector<std::string> args = {"events"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    EXPECT_EQ(CsvEventIds(Ask(args)), c.ids);
  }
  const std::vector<std::string> lanes =
      SplitLines(Ask({"stats", "violation=overweight", "by=lane"}));
  ASSERT_EQ(lanes.size(), 2u);
  EXPECT_EQ(lanes[1].substr(0, 11), "PI-PL-E1,2,");
}

}  // namespace
}  // namespace orvim_test
