// The simulated station's rules without a server: which events a request
// gets from the scenario's, the generated and the live events together, and
// which a limit keeps in either order.
#include <gtest/gtest.h>

#include <optional>

#include "tests/station-sim/sim_test_util.h"
#include "tools/station-sim/station_rules.h"

namespace {

using namespace orvim_test;

// Listed events 1 to 4 and generated events 5 to 10, six in the two seconds
// from 1000 (a third of a second apart):
//   1 @999 A, 5 @1000.0 A, 6 @1000.33 B, 2 @1000.5 B, 7 @1000.67 A,
//   3 @1001.0 A, 8 @1001.0 B, 9 @1001.33 A, 10 @1001.67 B, 4 @1003 B.
orvim::sim::Scenario _T_mixed_scenario() {
  // Listed events are added out of time order, 4, 2, 1, 3, so the tests fail if the station relies
  // on the order in the scenario.
  orvim::sim::Scenario scenario;
  AddEvent(scenario, 4, 1003, "B");
  AddEvent(scenario, 2, 1000, "B", 500000000);
  AddEvent(scenario, 1, 999, "A");
  AddEvent(scenario, 3, 1001, "A");
  orvim::sim::Generated* generated = scenario.mutable_generated();
  // Six events over the 2 seconds from 1000 lie 2 / 6 s apart, so the last is at 1001.67 and none
  // falls on the end, 1002. Their ids follow the highest listed id, 4, and the lanes alternate: 5
  // on A, 6 on B and so on.
  generated->set_count(6);
  generated->mutable_from()->set_seconds(1000);
  generated->mutable_to()->set_seconds(1002);
  generated->add_lanes("A");
  generated->add_lanes("B");
  return scenario;
}

// One query with the ids it must give under each limit order.
struct order_case {
  const char* what;
  // In order: first second, last second, lanes, limit. An empty member leaves that part of the
  // request open, so an empty limit means no limit, while 0 means no events.
  events_query query;
  std::vector<uint64_t> earliest;  // the ids kept with EARLIEST
  std::vector<uint64_t> latest;    // the ids kept with LATEST
};

TEST(SimRules, LimitKeepsTheEarliestOrTheLatestInTimeOrder) {
  // The time order of the whole scenario. Events 3 and 8 share the instant 1001.0 and come in the
  // order 3, 8.
  const std::vector<uint64_t> all = {1, 5, 6, 2, 7, 3, 8, 9, 10, 4};
  // The limit is applied after window and lanes. On lane A lie 1, 5, 7, 3, 9, so a limit of 2
  // keeps 1, 5 or 3, 9. LATEST changes which events are kept, not their order: limit 3 gives 9,
  // 10, 4 and not 4, 10, 9. In the window 1001 to 1001 the limit of 3 cuts between 3 and 8,
  // although they share an instant.
  const order_case cases[] = {
      {"everything", {{}, {}, {}, {}}, all, all},
      {"limit 3", {{}, {}, {}, 3}, {1, 5, 6}, {9, 10, 4}},
      {"limit 1", {{}, {}, {}, 1}, {1}, {4}},
      {"limit 0", {{}, {}, {}, 0}, {}, {}},
      {"limit above the count", {{}, {}, {}, 11}, all, all},
      {"limit equal to the count", {{}, {}, {}, 10}, all, all},
      {"a crowded second", {1000, 1000, {}, {}}, {5, 6, 2, 7}, {5, 6, 2, 7}},
      {"a crowded second, limit 2", {1000, 1000, {}, 2}, {5, 6}, {2, 7}},
      {"same instant, listed and generated",
       {1001, 1001, {}, 3},
       {3, 8, 9},
       {8, 9, 10}},
      {"one lane", {{}, {}, {"A"}, 2}, {1, 5}, {3, 9}},
      {"one lane, a window",
       {1000, 1001, {"B"}, 10},
       {6, 2, 8, 10},
       {6, 2, 8, 10}},
      {"no lower bound", {{}, 1000, {}, 2}, {1, 5}, {2, 7}},
      {"no upper bound", {1001, {}, {}, 2}, {3, 8}, {10, 4}},
      {"after the generated window", {1002, 1002, {}, {}}, {}, {}},
      {"a reversed window", {1001, 1000, {}, 1}, {}, {}},
      {"an unknown lane", {{}, {}, {"C"}, 3}, {}, {}},
  };
  const orvim::sim::Scenario scenario = _T_mixed_scenario();
  // The scenario has no live events, so the stopped clock adds nothing to the answers.
  const station_sim::station_events events(scenario, Time(5000), StoppedClock);
  for (const order_case& c : cases) {
    kelto::VehicleEventRequest request = RequestFor(c.query);
    // The case name travels as the uuid, which the answer must carry back.
    request.set_uuid(c.what);
    const auto earliest =
        station_sim::SelectEvents(events, request, orvim::sim::EARLIEST);
    EXPECT_EQ(EventIds(earliest), c.earliest) << c.what;
    EXPECT_EQ(earliest.uuid(), c.what);
    EXPECT_EQ(EventIds(station_sim::SelectEvents(events, request,
                                                 orvim::sim::LATEST)),
              c.latest)
        << c.what;
  }
}

TEST(SimRules, EventsThatSortAlikeKeepTheirOrderFromEitherEnd) {
  orvim::sim::Scenario scenario;
  // The three events agree in id, time and lane, so nothing but their place in the scenario orders
  // them; vrp marks the first and the last to tell them apart.
  for (uint64_t id : {7, 7, 7}) AddEvent(scenario, id, 100, "A");
  scenario.mutable_events(0)->mutable_event()->set_vrp("first");
  scenario.mutable_events(2)->mutable_event()->set_vrp("last");
  const station_sim::station_events events(scenario, Time(5000), StoppedClock);
  kelto::VehicleEventRequest request;
  // With one event kept, EARLIEST must take the first of the three and LATEST the third. Picking
  // from the end may not turn the order of equal events around.
  request.set_limit(1);
  EXPECT_EQ(station_sim::SelectEvents(events, request, orvim::sim::EARLIEST)
                .events(0)
                .vrp(),
            "first");
  EXPECT_EQ(station_sim::SelectEvents(events, request, orvim::sim::LATEST)
                .events(0)
                .vrp(),
            "last");
}

// The clock reading since the start and the live ids that must exist by then.
struct live_case {
  int64_t elapsed_ms;
  std::vector<uint64_t> ids;
};

TEST(SimRules, LiveEventsAppearAsTimePasses) {
  orvim::sim::Scenario scenario = _T_mixed_scenario();
  scenario.set_live_seconds(0.5);
  // The clock reads this variable by reference, so the test moves time by assigning to it, with no
  // sleeping. It must outlive events.
  int64_t elapsed_ns = 0;
  // The station starts at 2000.25 with an event every 0.5 seconds, so the nth live event is
  // stamped 2000.25 + n * 0.5. Ids go on after the generated ones, which end at 10.
  const station_sim::station_events events(scenario, Time(2000, 250000000),
                                           [&] { return elapsed_ns; });
  // An event exists from the very moment it is due: none at 499 ms, the first at 500 ms. At 1600
  // ms three intervals are complete, and the fourth is not until 2000 ms.
  const live_case cases[] = {
      {0, {}},
      {499, {}},
      {500, {11}},
      {1600, {11, 12, 13}},
      {1999, {11, 12, 13}},
  };
  kelto::VehicleEventRequest request;
  // Leaves out the listed and generated events, the last of which is at 1003, so the answers hold
  // live events alone.
  request.mutable_from()->set_seconds(2000);
  for (const live_case& c : cases) {
    elapsed_ns = c.elapsed_ms * 1000000;
    const kelto::VehicleEventsResponse response =
        station_sim::SelectEvents(events, request, orvim::sim::EARLIEST);
    EXPECT_EQ(EventIds(response), c.ids) << c.elapsed_ms;
  }
  // Each is stamped when it appeared; the lanes take turns.
  const kelto::VehicleEventsResponse response =
      station_sim::SelectEvents(events, request, orvim::sim::EARLIEST);
  // Stops the test when there are fewer events, since the loop below indexes three of them. The
  // clock still stands at the last case, 1999 ms.
  ASSERT_EQ(response.events_size(), 3);
  const std::pair<int64_t, int32_t> times[] = {
      {2000, 750000000}, {2001, 250000000}, {2001, 750000000}};
  const char* lanes[] = {"A", "B", "A"};
  for (int i = 0; i < 3; ++i) {
    const kelto::VehicleEvent& event = response.events(i);
    EXPECT_EQ(event.timestamp().seconds(), times[i].first) << i;
    EXPECT_EQ(event.timestamp().nanos(), times[i].second) << i;
    EXPECT_EQ(event.lane(), lanes[i]) << i;
  }

  // Pictures exist once the event does.
  kelto::VehicleEventImageRequest images;
  // Event 14 would be the fourth live one, due at 2000 ms, and the clock is 1 ms short of that.
  images.set_event_id(14);
  kelto::VehicleEventImageResponse answer;
  EXPECT_EQ(station_sim::SelectImages(events, images, &answer).error_code(),
            grpc::StatusCode::NOT_FOUND);
  // Exactly four intervals of 0.5 seconds, so the same request now finds event 14.
  elapsed_ns = 2000000000;
  EXPECT_TRUE(station_sim::SelectImages(events, images, &answer).ok());
  EXPECT_EQ(answer.images_size(), 6);
}

TEST(SimRules, BoundRulesSayWhichEventsLieBetweenTheBounds) {
  // Events at 999, 1000.0, 1000.33, 1000.5, 1000.67, 1001.0 (two), 1001.33,
  // 1001.67 and 1003 (_T_mixed_scenario).
  struct bound {
    int64_t seconds;
    int32_t nanos;
  };
  // Bounds may look reversed when nanoseconds are ignored: 1000.6 to 1000.0 under SECONDS still
  // means the whole second 1000. With NANOS the lower bound 1000.5 keeps event 2, which lies right
  // on it, and drops 6 at 1000.33. With NANOS_TO_EXCLUDED an end of 1001.0 leaves out 3 and 8, and
  // one nanosecond more lets them in.
  const struct {
    const char* what;
    bound from;
    bound to;
    orvim::sim::BoundRule rule;
    std::vector<uint64_t> ids;
  } cases[] = {
      {"seconds: both included",
       {1000, 0},
       {1001, 0},
       orvim::sim::SECONDS,
       {5, 6, 2, 7, 3, 8, 9, 10}},
      {"seconds: nanoseconds ignored",
       {1000, 600000000},
       {1000, 0},
       orvim::sim::SECONDS,
       {5, 6, 2, 7}},
      {"seconds, to excluded",
       {1000, 0},
       {1001, 0},
       orvim::sim::SECONDS_TO_EXCLUDED,
       {5, 6, 2, 7}},
      {"seconds, to excluded: nanoseconds ignored",
       {1000, 0},
       {1001, 900000000},
       orvim::sim::SECONDS_TO_EXCLUDED,
       {5, 6, 2, 7}},
      {"nanos: both included",
       {1000, 500000000},
       {1001, 0},
       orvim::sim::NANOS,
       {2, 7, 3, 8}},
      {"nanos: up to a nanosecond",
       {1000, 0},
       {1000, 999999999},
       orvim::sim::NANOS,
       {5, 6, 2, 7}},
      {"nanos, to excluded",
       {1000, 500000000},
       {1001, 0},
       orvim::sim::NANOS_TO_EXCLUDED,
       {2, 7}},
      {"nanos, to excluded: the next second's start",
       {1000, 0},
       {1001, 1},
       orvim::sim::NANOS_TO_EXCLUDED,
       {5, 6, 2, 7, 3, 8}},
  };
  const orvim::sim::Scenario scenario = _T_mixed_scenario();
  const station_sim::station_events events(scenario, Time(5000), StoppedClock);
  for (const auto& c : cases) {
    // The bounds are set field by field because the nanoseconds matter here, even under the rules
    // that must ignore them.
    kelto::VehicleEventRequest request;
    request.mutable_from()->set_seconds(c.from.seconds);
    request.mutable_from()->set_nanos(c.from.nanos);
    request.mutable_to()->set_seconds(c.to.seconds);
    request.mutable_to()->set_nanos(c.to.nanos);
    // The rule is the optional fourth argument; the other tests leave it out and get a default
    // under which the last second is included.
    EXPECT_EQ(EventIds(station_sim::SelectEvents(events, request,
                                                 orvim::sim::EARLIEST, c.rule)),
              c.ids)
        << c.what;
  }
}

TEST(SimRules, AnEventsAnswerEventIdNamesAnotherEvent) {
  orvim::sim::Scenario scenario;
  // No event 2 is listed, so the request can succeed just by finding event 1; the 2 is merely the
  // id put into the answer.
  AddEvent(scenario, 1, 100, "A")->set_answer_event_id(2);
  const station_sim::station_events events(scenario, Time(5000), StoppedClock);
  kelto::VehicleEventImageRequest request;
  request.set_event_id(1);
  kelto::VehicleEventImageResponse response;
  // The request is looked up by the event's own id, 1, and the differing id in the answer does not
  // make the call fail.
  ASSERT_TRUE(station_sim::SelectImages(events, request, &response).ok());
  EXPECT_EQ(response.event_id(), 2u);
}

}  // namespace
