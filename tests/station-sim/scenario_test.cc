// Scenarios: the JSON reader, the sample file and the built-in scenario.
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <stdexcept>

#include "tests/station-sim/sim_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace orvim_test;
using google::protobuf::util::MessageDifferencer;

// The document mixes the spellings that protobuf's JSON reader takes: event_id and eventId, 64-bit
// ids as strings or as numbers, enum values by name or by number. The checks after it are mostly
// about presence, because a field given with its default value must stay distinct from one left
// out.
TEST(SimScenario, JsonScenarioIsRead) {
  const orvim::sim::Scenario scenario = station_sim::ParseScenario(R"({
    "info": {"name": "N", "lanes": [{"name": "PI-PL-W1"}],
             "lastVehicleId": "18446744073709551615", "latitude": -0.0},
    "events": [
      {"event": {"event_id": "1", "timestamp": "2024-05-01T10:00:00.250Z",
                 "acceleration": 0, "lane": "PI-PL-W1"}},
      {"event": {"eventId": "2"}, "images": {}},
      {"event": {"event_id": 3}, "images": {"items": [
        {"id": "a/b", "type": "FULLB", "data": ""},
        {"id": "c", "type": 9, "size": "6291456"},
        {"id": "d", "type": "PATCH", "data": "AP8="}]}}
    ],
    "faults": [
      {"method": "GetInfo", "code": "UNAVAILABLE", "message": "busy",
       "details": "AP8=", "delay_ms": 5},
      {"method": "LoadVehicleEventImages", "code": 5, "event_id": "3"}
    ]
  })");
  EXPECT_EQ(scenario.info().name(), "N");
  // This is 2^64 - 1, the largest id the field holds. It is quoted in the JSON because a reader
  // that goes through a double would round it.
  EXPECT_EQ(scenario.info().lastvehicleid(), 18446744073709551615u);
  ASSERT_EQ(scenario.events_size(), 3);
  const kelto::VehicleEvent& first = scenario.events(0).event();
  // The time is split into whole seconds and a remainder, so .250 becomes 250000000 nanoseconds.
  EXPECT_EQ(first.timestamp().seconds(), 1714557600);
  EXPECT_EQ(first.timestamp().nanos(), 250000000);
  // A written 0 still counts as given, while layout, which the JSON does not mention, does not.
  EXPECT_TRUE(first.has_acceleration());
  EXPECT_FALSE(first.has_layout());
  EXPECT_FALSE(scenario.events(0).has_images());
  EXPECT_EQ(scenario.events(1).event().event_id(), 2u);
  // An empty images object sets the message without any items. That differs from the first event,
  // which has no images key at all.
  EXPECT_TRUE(scenario.events(1).has_images());
  EXPECT_EQ(scenario.events(1).images().items_size(), 0);
  const auto& images = scenario.events(2).images().items();
  ASSERT_EQ(images.size(), 3);
  EXPECT_EQ(images[0].type(), kelto::FULLB);
  // Data given as an empty string is present, whereas the next image gives only a size and so has
  // no data.
  EXPECT_TRUE(images[0].has_data());
  EXPECT_EQ(images[0].data(), "");
  EXPECT_EQ(images[1].type(), 9);
  EXPECT_FALSE(images[1].has_data());
  EXPECT_EQ(images[1].size(), 6291456u);
  // The length is passed because the first byte is zero; a string built from the bare literal
  // would end there and be empty.
  EXPECT_EQ(images[2].data(), std::string("\x00\xFF", 2));
  ASSERT_EQ(scenario.faults_size(), 2);
  EXPECT_EQ(scenario.faults(0).code(), orvim::sim::UNAVAILABLE);
  EXPECT_EQ(scenario.faults(0).details(), std::string("\x00\xFF", 2));
  EXPECT_EQ(scenario.faults(0).delay_ms(), 5u);
  EXPECT_FALSE(scenario.faults(0).has_event_id());
  // The code was given as the number 5 and must equal the named value.
  EXPECT_EQ(scenario.faults(1).code(), orvim::sim::NOT_FOUND);
  EXPECT_EQ(scenario.faults(1).event_id(), 3u);
}

struct bad_json_case {
  const char* what;
  const char* json;
  const char* said;  // part of the error message
};

// Each input must make ParseScenario throw a std::runtime_error whose text contains the given
// part. An exception of another type would leave the loop and end the test before the remaining
// cases run.
TEST(SimScenario, BadJsonIsRefusedWithTheReason) {
  // Several cases sit right at a limit. The gRPC codes end at 16, so 17 is the first one refused,
  // and a day has 86400 seconds, so 86401 is too many. Ten ids from 5 end at 5 + 10 - 1 = 14,
  // which meets the listed event 14. Two ids from 2^64 - 1 would need one more than the type can
  // hold, and a single one there is valid but leaves nothing for live events.
  const bad_json_case cases[] = {
      {"not JSON", "{", ""},
      {"unknown field", R"({"stations": []})", "stations"},
      {"wrong kind of value", R"({"info": {"latitude": "north"}})", "north"},
      {"unknown code", R"({"faults": [{"method": "GetInfo", "code": "BUSY"}]})",
       "BUSY"},
      {"bad time", R"({"events": [{"event": {"timestamp": "yesterday"}}]})",
       "yesterday"},
      {"unknown method", R"({"faults": [{"method": "GetInfos"}]})", "GetInfos"},
      {"event id on another method",
       R"({"faults": [{"method": "GetInfo", "event_id": "1"}]})", "event_id"},
      {"code beyond the gRPC codes",
       R"({"faults": [{"method": "GetInfo", "code": 17}]})", "17"},
      {"unknown limit order", R"({"limit_order": "NEWEST"})", "NEWEST"},
      {"limit order beyond the names", R"({"limit_order": 2})",
       "limit_order 2"},
      {"unknown field of generated", R"({"generated": {"counts": 1}})",
       "counts"},
      {"from without to",
       R"({"generated": {"count": 1, "from": "2024-05-01T00:00:00Z"}})",
       "from and to go together"},
      {"to before from",
       R"({"generated": {"count": 1, "from": "2024-05-01T00:00:01Z",
                         "to": "2024-05-01T00:00:00Z"}})",
       "from must be before to"},
      {"an empty window",
       R"({"generated": {"count": 1, "from": "2024-05-01T00:00:00.5Z",
                         "to": "2024-05-01T00:00:00.5Z"}})",
       "from must be before to"},
      {"a window of 300 years",
       R"({"generated": {"count": 1, "from": "2000-01-01T00:00:00Z",
                         "to": "2300-01-01T00:00:00Z"}})",
       "less than 285 years"},
      {"generated ids include a listed one",
       R"({"events": [{"event": {"event_id": "14"}}],
           "generated": {"count": 10, "first_id": "5"}})",
       "ids 5 to 14 include event 14"},
      {"generated ids past the last id",
       R"({"generated": {"count": 2, "first_id": "18446744073709551615"}})",
       "would pass"},
      {"no id left after the listed ones",
       R"({"events": [{"event": {"event_id": "18446744073709551615"}}],
           "generated": {"count": 1}})",
       "would pass"},
      {"live seconds below 0", R"({"live_seconds": -1})", "live_seconds"},
      {"live seconds too small", R"({"live_seconds": 0.0001})", "live_seconds"},
      {"live seconds of more than a day", R"({"live_seconds": 86401})",
       "live_seconds"},
      {"no id left for live events",
       R"({"generated": {"count": 1, "first_id": "18446744073709551615"},
           "live_seconds": 1})",
       "no event id is left"},
  };
  for (const bad_json_case& c : cases) {
    try {
      station_sim::ParseScenario(c.json);
      // This records the failure without throwing or returning, so the later cases still run.
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const std::runtime_error& e) {
      const std::string message = e.what();
      EXPECT_FALSE(message.empty()) << c.what;
      EXPECT_NE(message.find(c.said), std::string::npos)
          << c.what << ": " << message;
    }
  }
}

// Besides reading the fields, this follows an explicit first_id of 0 through to the id functions.
// The ids 0 to 99999 are generated, so live events begin at 100000.
TEST(SimScenario, GeneratedAndLiveFieldsAreRead) {
  const orvim::sim::Scenario scenario = station_sim::ParseScenario(R"({
    "limit_order": "LATEST",
    "generated": {"count": 100000, "from": "2024-05-01T00:00:00Z",
                  "to": "2024-05-02T00:00:00.5Z", "seed": "18446744073709551615",
                  "image_size": "16384", "lanes": ["X", "Y"],
                  "first_id": "0"},
    "live_seconds": 0.25
  })");
  EXPECT_EQ(scenario.limit_order(), orvim::sim::LATEST);
  const orvim::sim::Generated& generated = scenario.generated();
  EXPECT_EQ(generated.count(), 100000u);
  EXPECT_EQ(generated.from().seconds(), 1714521600);
  // One day after the start: 1714521600 + 86400 = 1714608000, with the half second kept in nanos.
  EXPECT_EQ(generated.to().seconds(), 1714608000);
  EXPECT_EQ(generated.to().nanos(), 500000000);
  EXPECT_EQ(generated.seed(), 18446744073709551615u);
  EXPECT_EQ(generated.image_size(), 16384u);
  EXPECT_EQ(generated.lanes_size(), 2);
  EXPECT_TRUE(generated.has_first_id());
  EXPECT_EQ(station_sim::FirstGeneratedId(scenario), 0u);
  EXPECT_EQ(station_sim::FirstLiveId(scenario), 100000u);
  // Exact comparison works here because 0.25 has an exact binary representation.
  EXPECT_EQ(scenario.live_seconds(), 0.25);
}

// One row of the id table: what the scenario contains, then the two ids that must follow from it.
struct first_ids_case {
  std::vector<uint64_t> listed;
  uint32_t count;
  std::optional<uint64_t> first_id;
  uint64_t generated;  // the first generated id
  uint64_t live;       // the first live id
};

TEST(SimScenario, GeneratedAndLiveIdsFollowTheListedOnes) {
  // Without a first_id, generated ids start one past the highest listed id, or at 1 when nothing
  // is listed. Live ids start past both groups: with 900 and 5 listed and five ids from 10, the
  // generated ones end at 14 but live ones start at 901. With five ids from 2000, they end at 2004
  // and live ones start at 2005.
  const first_ids_case cases[] = {
      {{}, 0, {}, 1, 1},           {{}, 10, {}, 1, 11},
      {{900, 5}, 0, {}, 901, 901}, {{900, 5}, 10, {}, 901, 911},
      {{900, 5}, 5, 10, 10, 901},  {{900, 5}, 5, 2000, 2000, 2005},
      {{0}, 3, {}, 1, 4},
  };
  for (const first_ids_case& c : cases) {
    orvim::sim::Scenario scenario;
    for (uint64_t id : c.listed) AddEvent(scenario, id, 100, "A");
    // The generated message is set even for a count of 0, so those rows also show that a message
    // generating nothing uses up no id.
    scenario.mutable_generated()->set_count(c.count);
    // Only a given first_id is set, since an unset field and a field set to 0 mean different
    // things.
    if (c.first_id) scenario.mutable_generated()->set_first_id(*c.first_id);
    EXPECT_NO_THROW(station_sim::CheckScenario(scenario));
    EXPECT_EQ(station_sim::FirstGeneratedId(scenario), c.generated) << c.count;
    EXPECT_EQ(station_sim::FirstLiveId(scenario), c.live) << c.count;
  }
}

// ParseScenario throws if the example file no longer fits the format, which fails the test before
// a server is started.
TEST(SimScenario, ExampleFileIsServed) {
  const orvim::sim::Scenario scenario =
      station_sim::ParseScenario(ReadFile(ORVIM_EXAMPLE_SCENARIO));
  EXPECT_GE(scenario.events_size(), 1);
  station_sim::station_server server(scenario);
  grpc::ClientContext context;
  kelto::KeltoInfoResponse info;
  // The temporary stub lives until the end of this statement, which is long enough for a blocking
  // call.
  ASSERT_TRUE(StubFor(server.address())->GetInfo(&context, {}, &info).ok());
  EXPECT_TRUE(MessageDifferencer::Equals(info, scenario.info()));
  // Two empty messages would also compare equal, so the name shows that the file really fills in
  // the info.
  EXPECT_FALSE(info.name().empty());
}

// The start time is passed in rather than read from a clock, so every expected time can be
// computed from it.
TEST(SimScenario, BuiltInStationHasAnHourOfPlausibleTraffic) {
  const int64_t now = 1714557600;
  const orvim::sim::Scenario scenario = station_sim::BuiltInScenario(now);
  const kelto::KeltoInfoResponse& info = scenario.info();
  std::set<std::string> lanes;
  for (const kelto::KeltoLane& lane : info.lanes()) lanes.insert(lane.name());
  EXPECT_EQ(lanes.size(), 2u);
  EXPECT_EQ(lanes.count("PI-PL-W1"), 1u);
  EXPECT_FALSE(info.name().empty());
  EXPECT_EQ(scenario.faults_size(), 0);

  // This has to stop the test on failure, because the first event is read directly below.
  ASSERT_GE(scenario.events_size(), 10);
  std::set<uint64_t> ids;
  int on_main_lane = 0;
  int flagged = 0;
  const kelto::VehicleEvent* latest = &scenario.events(0).event();
  for (const orvim::sim::Event& entry : scenario.events()) {
    const kelto::VehicleEvent& event = entry.event();
    ids.insert(event.event_id());
    // The hour is half open: an event may fall exactly on its start but not on now itself.
    EXPECT_GE(event.timestamp().seconds(), now - 3600) << event.event_id();
    EXPECT_LT(event.timestamp().seconds(), now) << event.event_id();
    EXPECT_EQ(lanes.count(event.lane()), 1u) << event.lane();
    EXPECT_GE(event.axles(), 2u);
    EXPECT_GT(event.gvw(), 500u);
    EXPECT_GT(event.speed(), 0u);
    on_main_lane += event.lane() == "PI-PL-W1";
    // The sum is formed before the comparison, so an event with several violations and errors
    // still adds just 1.
    flagged += event.violations_size() + event.errors_size() > 0;
    if (event.timestamp().seconds() > latest->timestamp().seconds()) {
      latest = &event;
    }
  }
  // The set drops duplicates, so equal sizes mean that no id occurs twice.
  EXPECT_EQ(ids.size(), static_cast<size_t>(scenario.events_size()));
  // Doubling avoids the rounding of an integer division: of 10 events, 6 on the main lane pass and
  // 5 do not. The next check requires some traffic on the other lane too.
  EXPECT_GT(on_main_lane * 2, scenario.events_size());
  EXPECT_LT(on_main_lane, scenario.events_size());
  EXPECT_GT(flagged, 0);
  EXPECT_LT(flagged * 2, scenario.events_size());
  // The info must name the newest event by time, not simply the last one in the list.
  EXPECT_EQ(info.lastvehicleid(), latest->event_id());

  // Times follow the start time.
  const orvim::sim::Scenario later = station_sim::BuiltInScenario(now + 60);
  EXPECT_EQ(later.events(0).event().timestamp().seconds(),
            scenario.events(0).event().timestamp().seconds() + 60);

  // Served: the whole hour, in time order.
  station_sim::station_server server(scenario);
  kelto::VehicleEventRequest request;
  request.mutable_from()->set_seconds(now - 3600);
  request.mutable_to()->set_seconds(now);
  grpc::ClientContext context;
  kelto::VehicleEventsResponse response;
  ASSERT_TRUE(StubFor(server.address())
                  ->GetLatestVehicleEvents(&context, request, &response)
                  .ok());
  // A std::set iterates in ascending order, so the comparison requires the served ids to rise with
  // time as well as requiring that no event is lost or repeated.
  std::vector<uint64_t> sorted(ids.begin(), ids.end());
  EXPECT_EQ(EventIds(response), sorted);
}

}  // namespace
