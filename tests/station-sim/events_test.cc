// GetLatestVehicleEvents of the simulated station: time window, lanes,
// limit, order, and the answer's content.
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <optional>

#include "tests/station-sim/sim_test_util.h"

namespace {

using namespace orvim_test;

// Events out of order, two of them at the same instant (ids 3 and 5), one
// later in the same second (id 2), one without a timestamp (id 8).
orvim::sim::Scenario _T_events_scenario() {
  // The ids go in neither by time nor by id, so an answer that copies the scenario's order, or
  // sorts by id alone, fails the first case of the table below.
  orvim::sim::Scenario scenario;
  AddEvent(scenario, 4, 300, "PI-PL-E1");
  AddEvent(scenario, 1, 100, "PI-PL-W1");
  AddEvent(scenario, 5, 200, "PI-PL-W1");
  AddEvent(scenario, 3, 200, "PI-PL-W1");
  AddEvent(scenario, 2, 200, "PI-PL-W1", 500000000);
  // One nanosecond short of second 301, yet a window ending at 300 has to return it: the upper
  // bound takes in the whole second.
  AddEvent(scenario, 6, 300, "PI-PL-W1", 999999999);
  AddEvent(scenario, 7, 400, "PI-PL-W1");
  // Without a timestamp the event counts as being at second 0, so it comes first and falls into
  // the window -10 to 0.
  AddEvent(scenario, 8, 0, "PI-PL-W1")->mutable_event()->clear_timestamp();
  return scenario;
}

// The query's fields are from, to, lanes and limit; an empty one leaves that rule out, which makes
// {} a different limit from 0.
struct events_case {
  const char* what;
  events_query query;
  std::vector<uint64_t> ids;
};

TEST(SimEvents, WindowLanesAndLimitTable) {
  const std::string w1 = "PI-PL-W1";
  const std::string e1 = "PI-PL-E1";
  const events_case cases[] = {
      {"everything, by time then id",
       {{}, {}, {}, {}},
       {8, 1, 3, 5, 2, 4, 6, 7}},
      {"both bounds inclusive", {200, 300, {}, {}}, {3, 5, 2, 4, 6}},
      {"a one-second window", {200, 200, {}, {}}, {3, 5, 2}},
      {"a window between events", {201, 299, {}, {}}, {}},
      {"a reversed window", {300, 200, {}, {}}, {}},
      {"no upper bound", {300, {}, {}, {}}, {4, 6, 7}},
      {"no lower bound", {{}, 100, {}, {}}, {8, 1}},
      {"before the epoch", {-10, 0, {}, {}}, {8}},
      {"one lane", {{}, {}, {w1}, {}}, {8, 1, 3, 5, 2, 6, 7}},
      {"two lanes", {{}, {}, {e1, w1}, {}}, {8, 1, 3, 5, 2, 4, 6, 7}},
      {"an unknown lane", {{}, {}, {"PI-PL-X9"}, {}}, {}},
      {"limit 0", {{}, {}, {}, 0}, {}},
      {"limit 2 keeps the earliest", {{}, {}, {}, 2}, {8, 1}},
      {"limit above the count", {{}, {}, {}, 100}, {8, 1, 3, 5, 2, 4, 6, 7}},
      {"all rules at once", {200, 300, {w1}, 3}, {3, 5, 2}},
  };
  station_sim::station_server server(_T_events_scenario());
  const auto stub = StubFor(server.address());
  // Comparing vectors checks the order as well as the choice, so ties such as ids 3 and 5 at 200 s
  // are tested in each window holding them.
  for (const events_case& c : cases) {
    EXPECT_EQ(EventIds(GetEvents(*stub, RequestFor(c.query))), c.ids) << c.what;
  }
}

TEST(SimEvents, AnswerEchoesTheUuidAndCarriesWholeEvents) {
  orvim::sim::Scenario scenario;
  // This points into scenario, which has to stay alive and unchanged until the comparison at the
  // end.
  kelto::VehicleEvent* event =
      AddEvent(scenario, 42, 1000, "PI-PL-W1", 250000000)->mutable_event();
  event->set_speed(81);
  // Zero and the empty string are set on purpose: a field set to its default must arrive as set,
  // not as absent.
  event->set_acceleration(0);
  event->set_vrp("4T81234");
  event->set_vrp_back("4T81234");
  event->set_vrp_confidence(0);
  event->set_axles(5);
  event->set_layout("");
  event->set_gvw(38950);
  event->add_violations("overweight");
  event->add_errors("e1");
  event->set_road_temperature(-7);
  event->set_vrp_back_distance(3);
  station_sim::station_server server(scenario);

  // The plate filters of the request are recorded but do not filter.
  kelto::VehicleEventRequest request;
  request.set_uuid("0f1e2d3c-0000-4000-8000-123456789abc");
  // Differs from the event's plate, so a station that did filter would return nothing here.
  request.set_vrp("123456");
  request.set_vrp_distance(6);
  request.set_timeout(10);
  const kelto::VehicleEventsResponse response =
      GetEvents(*StubFor(server.address()), request);
  EXPECT_EQ(response.uuid(), request.uuid());
  ASSERT_EQ(response.events_size(), 1);
  EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(
      response.events(0), *event))
      << response.events(0).DebugString();
  EXPECT_TRUE(response.events(0).has_acceleration());
  EXPECT_TRUE(response.events(0).has_layout());
  // The request carries a vrp_distance and the event has none; the request's value must not leak
  // into the answer.
  EXPECT_FALSE(response.events(0).has_vrp_distance());
}

}  // namespace
