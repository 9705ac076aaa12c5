// Generated events of the simulated station: made from their number and the
// seed, evenly spread over their window, merged with the listed events, with
// synthesized pictures, and many of them served without a scan.
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>

#include "tests/station-sim/sim_test_util.h"
#include "tests/support/temp_dir.h"
#include "tools/station-sim/station_rules.h"

namespace {

using namespace orvim_test;
using station_sim::SelectEvents;
using station_sim::station_events;

// aTo is the end of the window and holds no generated event itself: 10 events from 1000 to 1010
// fall on 1000, 1001 and so on up to 1009. First id, lanes and picture size are left unset, so the
// station's defaults apply unless a test sets them.
orvim::sim::Scenario _T_generated(uint32_t aCount, int64_t aFrom, int64_t aTo,
                                  uint64_t aSeed) {
  orvim::sim::Scenario scenario;
  orvim::sim::Generated* generated = scenario.mutable_generated();
  generated->set_count(aCount);
  generated->mutable_from()->set_seconds(aFrom);
  generated->mutable_to()->set_seconds(aTo);
  generated->set_seed(aSeed);
  return scenario;
}

// Every event of aEvents, in time order.
kelto::VehicleEventsResponse _T_all(const station_events& aEvents) {
  // An empty request has no bounds, lanes or limit. Without a limit nothing is cut off, so the
  // limit order passed here makes no difference.
  return SelectEvents(aEvents, {}, orvim::sim::EARLIEST);
}

// A failed lookup is reported with its id but does not stop the test; the caller then gets
// whatever the response holds.
kelto::VehicleEventImageResponse _T_images(const station_events& aEvents,
                                           uint64_t aId) {
  kelto::VehicleEventImageRequest request;
  request.set_event_id(aId);
  kelto::VehicleEventImageResponse response;
  EXPECT_TRUE(station_sim::SelectImages(aEvents, request, &response).ok())
      << aId;
  return response;
}

TEST(SimGenerated, SameSeedGivesTheSameEventsAndPictures) {
  orvim::sim::Scenario scenario = _T_generated(40, 1000, 1100, 7);
  scenario.mutable_generated()->set_image_size(12000);
  const orvim::sim::Scenario same = scenario;
  orvim::sim::Scenario other = scenario;
  other.mutable_generated()->set_seed(8);
  const station_events events(scenario, Time(0), StoppedClock);
  // The start time differs from that of events on purpose: when the scenario gives a window, the
  // start must not influence what is generated.
  const station_events again(same, Time(99999), StoppedClock);
  const station_events reseeded(other, Time(0), StoppedClock);

  const kelto::VehicleEventsResponse all = _T_all(events);
  ASSERT_EQ(all.events_size(), 40);
  // Comparing the serialized bytes covers each field of each event at once, including fields that
  // this test does not know about.
  EXPECT_EQ(all.SerializeAsString(), _T_all(again).SerializeAsString());
  for (uint64_t id : {1, 20, 40}) {
    EXPECT_EQ(_T_images(events, id).SerializeAsString(),
              _T_images(again, id).SerializeAsString())
        << id;
  }

  // Another seed: the same ids, times and lanes, other vehicles.
  const kelto::VehicleEventsResponse other_all = _T_all(reseeded);
  // The seed may change what a vehicle looks like, but not which events there are or when and
  // where they happen, so tests can rely on ids and times without fixing a seed.
  EXPECT_EQ(EventIds(other_all), EventIds(all));
  std::set<std::string> plates;
  int same_plates = 0;
  for (int i = 0; i < all.events_size(); ++i) {
    const kelto::VehicleEvent& mine = all.events(i);
    const kelto::VehicleEvent& theirs = other_all.events(i);
    EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(
        mine.timestamp(), theirs.timestamp()));
    EXPECT_EQ(mine.lane(), theirs.lane());
    // Adds 1 when both seeds gave the same plate at this position.
    same_plates += mine.vrp() == theirs.vrp();
    plates.insert(mine.vrp());
  }
  // A few equal plates are allowed, since events whose plate could not be read share the empty
  // one. For the same reason the check below asks for more than 35 different plates among 40, not
  // for 40.
  EXPECT_LT(same_plates, 3);
  EXPECT_GT(plates.size(), 35u) << "plates differ from event to event";
}

TEST(SimGenerated, EventsAreEvenlySpreadOverTheWindowAndPlausible) {
  const int64_t from = 1714521600;
  const uint32_t count = 2000;
  // Kept in 64-bit nanoseconds: the largest product below, 1999 times this span, is about 1.2e15
  // and fits easily.
  const int64_t span_ns = 600 * 1000000000LL;
  orvim::sim::Scenario scenario = _T_generated(count, from, from + 600, 3);
  // Has the highest listed id, so the generated ids go on from 42. Its time, second 5, is long
  // before the window.
  AddEvent(scenario, 41, 5, "PI-PL-W1");
  const station_events events(scenario, Time(0), StoppedClock);
  kelto::VehicleEventRequest request;
  // The lower bound keeps the listed event out, which leaves exactly the generated ones in the
  // answer.
  request.mutable_from()->set_seconds(from);
  const kelto::VehicleEventsResponse all =
      SelectEvents(events, request, orvim::sim::EARLIEST);
  ASSERT_EQ(all.events_size(), static_cast<int>(count));

  // A digit from 1 to 9, a letter, a letter or digit, then four digits, as in 4T81234.
  const std::regex plate("[1-9][A-Z][A-Z0-9][0-9]{4}");
  std::map<std::string, int> lanes;
  std::map<uint32_t, int> classes;
  int flagged = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const kelto::VehicleEvent& event = all.events(static_cast<int>(i));
    // Multiplies before dividing, so rounding does not add up from event to event. The step is 0.3
    // s: event 7 lies 2100000000 ns after the start, which is second 2 and 100000000 ns.
    const int64_t offset = static_cast<int64_t>(i) * span_ns / count;
    EXPECT_EQ(event.event_id(), 42 + i);
    EXPECT_EQ(event.timestamp().seconds(), from + offset / 1000000000) << i;
    EXPECT_EQ(event.timestamp().nanos(), offset % 1000000000) << i;
    // The scenario names no lanes, so the two default ones take turns, starting with W1 for event
    // 0.
    EXPECT_EQ(event.lane(), i % 2 == 0 ? "PI-PL-W1" : "PI-PL-E1");
    ++lanes[event.lane()];
    ++classes[event.vehicle_class()];
    EXPECT_GE(event.axles(), 2u);
    EXPECT_LE(event.axles(), 6u);
    uint32_t layout_axles = 0;
    // The layout lists axle groups joined by plus signs, and their digits must add up to the axle
    // count: 2+3 stands for 5 axles.
    for (char c : event.layout()) layout_axles += c == '+' ? 0 : c - '0';
    EXPECT_EQ(layout_axles, event.axles()) << event.layout();
    EXPECT_GE(event.gvw(), 1000u);
    EXPECT_LE(event.gvw(), 50000u);
    EXPECT_GE(event.speed(), 50u);
    EXPECT_LE(event.speed(), 140u);
    EXPECT_GT(event.length(), event.width());
    EXPECT_GT(event.duration(), 0u);
    // A missing plate is allowed only along with its reason, which has to be the first error of
    // the event.
    if (event.vrp().empty()) {
      EXPECT_EQ(event.errors(0), "plate-unreadable") << i;
    } else {
      EXPECT_TRUE(std::regex_match(event.vrp(), plate)) << event.vrp();
    }
    // Counts an event once, however many violations and errors it has.
    flagged += event.violations_size() + event.errors_size() > 0;
  }
  EXPECT_EQ(lanes.size(), 2u);
  // Of 2000 vehicles more than 1000 must be of class 2, and fewer than 400 may be flagged; the
  // doubled and fivefold counts avoid fractions.
  EXPECT_GT(classes[2] * 2, static_cast<int>(count)) << "mostly cars";
  EXPECT_GE(classes.size(), 5u);
  EXPECT_GT(flagged, 0);
  EXPECT_LT(flagged * 5, static_cast<int>(count));
}

TEST(SimGenerated, WithoutAWindowTheyFillTheDayBeforeTheStart) {
  orvim::sim::Scenario scenario;
  scenario.mutable_generated()->set_count(4);
  // The window is the 86400 seconds up to the start, with the fraction of the start dropped:
  // 100000 - 86400 = 13600. Four events make a step of 21600 s, which gives 13600, 35200, 56800
  // and 78400, each without nanoseconds.
  const station_events events(scenario, Time(100000, 700000000), StoppedClock);
  std::vector<int64_t> seconds;
  const kelto::VehicleEventsResponse all = _T_all(events);
  for (const kelto::VehicleEvent& event : all.events()) {
    seconds.push_back(event.timestamp().seconds());
    EXPECT_EQ(event.timestamp().nanos(), 0);
  }
  EXPECT_EQ(seconds, (std::vector<int64_t>{13600, 35200, 56800, 78400}));
}

// The events of aAll that aQuery (with both bounds) asks for, chosen the
// simple way.
std::vector<uint64_t> _T_expected(const std::vector<kelto::VehicleEvent>& aAll,
                                  const events_query& aCase, bool aLatest) {
  // aAll has to be sorted by time, then id, because the ids keep its order and the limit cuts by
  // position.
  std::vector<uint64_t> ids;
  for (const kelto::VehicleEvent& event : aAll) {
    const int64_t seconds = event.timestamp().seconds();
    // Both bounds are read without a check, so a query without one must not come here. Comparing
    // whole seconds makes the upper bound include events at any nanosecond of its second.
    if (seconds < *aCase.from || seconds > *aCase.to) continue;
    if (!aCase.lanes.empty() &&
        std::find(aCase.lanes.begin(), aCase.lanes.end(), event.lane()) ==
            aCase.lanes.end()) {
      continue;
    }
    ids.push_back(event.event_id());
  }
  if (aCase.limit && ids.size() > *aCase.limit) {
    // Latest drops from the front and keeps the rest ascending: with five ids and a limit of 2 the
    // first three go. A limit of 0 empties the list in either order.
    if (aLatest) ids.erase(ids.begin(), ids.end() - *aCase.limit);
    if (!aLatest) ids.resize(*aCase.limit);
  }
  return ids;
}

TEST(SimGenerated, WindowsOverCrowdedSecondsMatchASimpleFilter) {
  // 1000 events in 10 seconds, 100 a second, on three lanes, and listed
  // events among them, one at the very instant of a generated one.
  orvim::sim::Scenario scenario = _T_generated(1000, 2000, 2010, 11);
  for (const char* lane : {"L1", "L2", "L3"}) {
    scenario.mutable_generated()->add_lanes(lane);
  }
  // Given explicitly, so the ids are 5000 to 5999 in spite of the listed id 9000, and none of them
  // meets a listed id.
  scenario.mutable_generated()->set_first_id(5000);
  // Lies between the generated events at 2003.00 and 2003.01.
  AddEvent(scenario, 7, 2003, "L2", 5000000);
  // The same instant as generated event 301, id 5301, so the id must decide and put 5301 before
  // 9000. With these two listed events second 2003 holds 102 events, the largest limit tried on it
  // below.
  AddEvent(scenario, 9000, 2003, "L1", 10000000);
  // Comes after the last generated event, at 2009.99, but still within second 2009; the next one
  // lies past the generated window.
  AddEvent(scenario, 8, 2009, "L3", 999999999);
  AddEvent(scenario, 6, 2010, "L1");
  const station_events events(scenario, Time(0), StoppedClock);

  // Every event, the listed ones from the scenario and the generated ones
  // found by id, sorted here.
  std::vector<kelto::VehicleEvent> all;
  for (const orvim::sim::Event& event : scenario.events()) {
    all.push_back(event.event());
  }
  // The second source holds the generated events. Finding each by its id takes another way than
  // selecting by time, so the comparison below checks one against the other.
  const station_sim::event_source_like& generated = *events.Sources()[1];
  for (uint64_t id = 5000; id < 6000; ++id) {
    all.push_back(generated.Find(id).value().event());
  }
  const auto earlier = [](const kelto::VehicleEvent& aLeft,
                          const kelto::VehicleEvent& aRight) {
    // Uses the station's own sort key, time and then id, so both sides break ties in the same way.
    return station_sim::KeyOf(aLeft) < station_sim::KeyOf(aRight);
  };
  std::sort(all.begin(), all.end(), earlier);
  std::set<uint64_t> ids;
  for (const kelto::VehicleEvent& event : all) ids.insert(event.event_id());
  // 1000 generated and 4 listed events.
  ASSERT_EQ(all.size(), 1004u);
  EXPECT_EQ(ids.size(), all.size()) << "ids are unique";
  const kelto::VehicleEventsResponse served = _T_all(events);
  ASSERT_EQ(served.events_size(), 1004);
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(
        served.events(static_cast<int>(i)), all[i]))
        << i;
  }

  const events_query cases[] = {
      {2003, 2003, {}, {}},     {2003, 2003, {}, 10},
      {2003, 2003, {}, 100},    {2003, 2003, {}, 102},
      {2003, 2003, {"L2"}, 5},  {2000, 2000, {}, 1},
      {2009, 2010, {}, 3},      {2010, 2010, {}, {}},
      {1990, 2000, {"L3"}, 40}, {2001, 2008, {"L1", "L3"}, 333},
      {2004, 2002, {}, 5},      {2011, 2100, {}, 5},
      {0, 3000, {}, 1004},      {0, 3000, {}, 0},
  };
  // Each query here has both bounds, as the simple filter needs. Running it with both limit orders
  // also shows that they agree where the limit cuts nothing, as with 1004 for the whole list.
  for (const events_query& c : cases) {
    for (bool latest : {false, true}) {
      EXPECT_EQ(EventIds(SelectEvents(
                    events, RequestFor(c),
                    latest ? orvim::sim::LATEST : orvim::sim::EARLIEST)),
                _T_expected(all, c, latest))
          << *c.from << ".." << *c.to << " limit " << c.limit.value_or(-1)
          << (latest ? " latest" : " earliest");
    }
  }
}

TEST(SimGenerated, GeneratedEventsHaveSixPicturesOfTheGivenSize) {
  orvim::sim::Scenario scenario = _T_generated(10, 1000, 1010, 5);
  scenario.mutable_generated()->set_image_size(20000);
  // Takes id 3, so the ten generated events get ids 4 to 13. Touching the image list creates it
  // empty, which is not the same as having none.
  AddEvent(scenario, 3, 1000, "PI-PL-W1")->mutable_images();
  station_sim::station_server server(scenario);
  const auto stub = StubFor(server.address());

  const images_reply reply = LoadImages(*stub, 9);
  ASSERT_TRUE(reply.status.ok());
  const kelto::VehicleEventImageResponse& response = reply.response;
  EXPECT_EQ(response.event_id(), 9u);
  // Id 9 is the sixth event, number 5 counted from 0, and the events are one second apart: 1000 +
  // 5.
  EXPECT_EQ(response.timestamp().seconds(), 1005);
  EXPECT_FALSE(response.vrp().empty());
  const std::vector<std::string> kinds = {"OVERVIEW", "OVERVIEWB", "PATCH",
                                          "PATCHB",   "FULL",      "FULLB"};
  ASSERT_EQ(response.images_size(), 6);
  for (int i = 0; i < 6; ++i) {
    const kelto::VehicleImage& image = response.images(i);
    EXPECT_EQ(image.id(), "9-" + kinds[i]);
    // The kinds above are listed in the order of their type numbers, 0 to 5, so the position is
    // the expected type.
    EXPECT_EQ(image.type(), i);
    EXPECT_EQ(image.timestamp().seconds(), 1005);
    EXPECT_EQ(image.image().size(), 20000u);
    const decoded_jpeg decoded = DecodeJpeg(image.image());
    EXPECT_TRUE(decoded.ok) << image.id();
    EXPECT_EQ(decoded.width, 320);
  }

  const kelto::VehicleEventImageResponse some =
      LoadImages(*stub, 4, {kelto::FULLB, kelto::PATCH}).response;
  // Asked for as FULLB, then PATCH, but sent in the order of the event's pictures: the request
  // selects and does not sort.
  ASSERT_EQ(some.images_size(), 2);
  EXPECT_EQ(some.images(0).id(), "4-PATCH");
  EXPECT_EQ(some.images(1).id(), "4-FULLB");

  // The listed event keeps its own (empty) picture list; past the generated
  // ones there is nothing.
  const images_reply listed = LoadImages(*stub, 3);
  ASSERT_TRUE(listed.status.ok());
  EXPECT_EQ(listed.response.images_size(), 0);
  EXPECT_EQ(LoadImages(*stub, 14).status.error_code(),
            grpc::StatusCode::NOT_FOUND);
}

TEST(SimGenerated, FaultsNamingAGeneratedEventApplyToIt) {
  orvim::sim::Scenario scenario = _T_generated(10, 1000, 1010, 5);
  orvim::sim::Fault* fault = scenario.add_faults();
  fault->set_method("LoadVehicleEventImages");
  // With no listed events the generated ids start at 1, so 6 exists and is known to the station by
  // its number alone. Its neighbours 5 and 7 show that the fault stays with one event.
  fault->set_event_id(6);
  fault->set_code(orvim::sim::UNAVAILABLE);
  fault->set_message("camera 2 offline");
  station_sim::station_server server(scenario);
  const auto stub = StubFor(server.address());
  for (uint64_t id : {5, 6, 7}) {
    EXPECT_EQ(LoadImages(*stub, id).status.error_code(),
              id == 6 ? grpc::StatusCode::UNAVAILABLE : grpc::StatusCode::OK)
        << id;
  }
}

// The bounds are absolute seconds and both inclusive; the empty lane list asks for all lanes.
kelto::VehicleEventsResponse _T_served(kelto::Kelto::Stub& aStub, int64_t aFrom,
                                       int64_t aTo,
                                       std::optional<uint32_t> aLimit) {
  return GetEvents(aStub, RequestFor({aFrom, aTo, {}, aLimit}));
}

// The ids from aFirst up to aLast.
std::vector<uint64_t> _T_range(uint64_t aFirst, uint64_t aLast) {
  std::vector<uint64_t> ids;
  for (uint64_t id = aFirst; id <= aLast; ++id) ids.push_back(id);
  return ids;
}

// Negative values lie before the window's start. The ids are in the order in which they must be
// served.
struct file_window_case {
  int64_t from;  // seconds after the window's start
  int64_t to;
  std::optional<uint32_t> limit;
  std::vector<uint64_t> ids;
};

TEST(SimGenerated, HundredThousandEventsOfTheScenarioFileAreServed) {
  // One day of 100,000 events: event i at i * 0.864 s, ids 1 to 100000.
  const orvim::sim::Scenario scenario =
      station_sim::ParseScenario(ReadFile(ORVIM_SCENARIOS "/generated.json"));
  const int64_t day = 1714521600;  // 2024-05-01T00:00:00Z
  station_sim::station_server server(scenario);
  const auto stub = StubFor(server.address());
  // Second s holds the events i with floor(i * 0.864) = s.
  const file_window_case cases[] = {
      {0, 0, {}, {1, 2}},       {3600, 3659, {}, _T_range(4168, 4237)},
      {0, 86399, 3, {1, 2, 3}}, {86399, 86399, {}, {100000}},
      {86400, 90000, {}, {}},   {-3600, -1, {}, {}},
  };
  // Traced for 3600 to 3659: event 4167 at 3600.288 s is the first and event 4236 at 3659.904 s
  // the last, and ids are one higher, 4168 to 4237. Second 86399 holds just event 99999, at
  // 86399.136 s.
  for (const file_window_case& c : cases) {
    EXPECT_EQ(EventIds(_T_served(*stub, day + c.from, day + c.to, c.limit)),
              c.ids)
        << c.from;
  }

  // The latest of the day, served by the same scenario asking for them.
  orvim::sim::Scenario latest = scenario;
  // Which end a limit keeps is set in the scenario, not in the request, so asking for the latest
  // takes a second server.
  latest.set_limit_order(orvim::sim::LATEST);
  station_sim::station_server latest_server(latest);
  // The three latest still come in ascending order, not newest first.
  EXPECT_EQ(EventIds(_T_served(*StubFor(latest_server.address()), day,
                               day + 86399, 3)),
            (std::vector<uint64_t>{99998, 99999, 100000}));

  const images_reply images = LoadImages(*stub, 100000);
  ASSERT_TRUE(images.status.ok());
  ASSERT_EQ(images.response.images_size(), 6);
  for (const kelto::VehicleImage& image : images.response.images()) {
    EXPECT_EQ(image.image().size(), 16384u) << image.id();
  }
}

TEST(SimGenerated, CrowdedScenarioFileSortsItsSecondsByTimeThenId) {
  const orvim::sim::Scenario scenario =
      station_sim::ParseScenario(ReadFile(ORVIM_SCENARIOS "/crowded.json"));
  station_sim::station_server server(scenario);
  const auto stub = StubFor(server.address());
  const int64_t ten = 1714557600;  // 2024-05-01T10:00:00Z
  // Id 100 stands between 1003 and 1004, so time decides before id does.
  EXPECT_EQ(EventIds(_T_served(*stub, ten, ten, {})),
            (std::vector<uint64_t>{1001, 1002, 1003, 100, 1004, 1005, 1006}));
  // This scenario keeps the latest when a limit cuts: the last three of the seven ids above
  // remain, in the same order. Second ten + 1 repeats this with a limit of 2.
  EXPECT_EQ(EventIds(_T_served(*stub, ten, ten, 3)),
            (std::vector<uint64_t>{1004, 1005, 1006}));
  EXPECT_EQ(EventIds(_T_served(*stub, ten + 1, ten + 1, 2)),
            (std::vector<uint64_t>{1011, 1012}));
  EXPECT_EQ(EventIds(_T_served(*stub, ten + 1, ten + 1, {})),
            (std::vector<uint64_t>{101, 1007, 1008, 1009, 1010, 1011, 1012}));
}

}  // namespace
