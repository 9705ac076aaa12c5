// Live events of the simulated station: while it serves, one more event
// every live_seconds, stamped with the time it appeared, seen alike by
// concurrent callers.
#include <google/protobuf/util/time_util.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/station-sim/sim_test_util.h"

namespace {

using namespace orvim_test;
using google::protobuf::util::TimeUtil;
using clock_type = std::chrono::steady_clock;

// Polls aStub for the events from second aFrom on until there are aWanted of
// them (for 20 seconds at most), leaving the last answer in aLast. Returns
// false when they did not come, or when an answer broke the rules of live
// events: ids from 51 on, consecutive, never fewer than the answer before.
bool _T_poll_until(kelto::Kelto::Stub& aStub, int64_t aFrom, int aWanted,
                   kelto::VehicleEventsResponse& aLast) {
  const auto deadline = clock_type::now() + std::chrono::seconds(20);
  int seen = 0;
  while (seen < aWanted && clock_type::now() < deadline) {
    kelto::VehicleEventRequest request;
    request.mutable_from()->set_seconds(aFrom);
    grpc::ClientContext context;
    kelto::VehicleEventsResponse response;
    if (!aStub.GetLatestVehicleEvents(&context, request, &response).ok()) {
      return false;
    }
    const std::vector<uint64_t> ids = EventIds(response);
    if (static_cast<int>(ids.size()) < seen) return false;
    for (size_t i = 0; i < ids.size(); ++i) {
      if (ids[i] != 51 + i) return false;
    }
    seen = static_cast<int>(ids.size());
    aLast = response;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return seen >= aWanted;
}

TEST(SimLive, EventsAppearEveryIntervalStampedWhenTheyAppear) {
  orvim::sim::Scenario scenario;
  for (const char* lane : {"A", "B", "C"}) {
    scenario.mutable_info()->add_lanes()->set_name(lane);
  }
  AddEvent(scenario, 50, 1000, "A");
  scenario.set_live_seconds(0.2);
  const google::protobuf::Timestamp before = TimeUtil::GetCurrentTime();
  station_sim::station_server server(scenario);
  const auto stub = StubFor(server.address());

  // Concurrent pollers see the same events appear in the same order.
  std::vector<int> broken(4, 0);
  std::vector<std::thread> pollers;
  for (int t = 0; t < 4; ++t) {
    pollers.emplace_back([&, t] {
      kelto::VehicleEventsResponse last;
      broken[t] = !_T_poll_until(*stub, before.seconds() - 1, 3, last);
    });
  }
  kelto::VehicleEventsResponse last;
  ASSERT_TRUE(_T_poll_until(*stub, before.seconds() - 1, 4, last));
  const google::protobuf::Timestamp after = TimeUtil::GetCurrentTime();
  for (std::thread& poller : pollers) poller.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(broken[t], 0) << t;

  const char* lanes[] = {"A", "B", "C", "A"};
  const auto slack = TimeUtil::SecondsToDuration(1);
  for (int i = 0; i < 4; ++i) {
    const kelto::VehicleEvent& event = last.events(i);
    EXPECT_EQ(event.lane(), lanes[i]);
    EXPECT_GT(event.timestamp(), before);
    EXPECT_LT(event.timestamp(), after + slack);
    if (i > 0) {
      EXPECT_EQ(event.timestamp() - last.events(i - 1).timestamp(),
                TimeUtil::MillisecondsToDuration(200));
    }
    EXPECT_GE(event.axles(), 2u);
  }

  const images_reply images = LoadImages(*stub, 52);
  ASSERT_TRUE(images.status.ok());
  ASSERT_EQ(images.response.images_size(), 6);
  EXPECT_EQ(images.response.images(0).id(), "52-OVERVIEW");
}

}  // namespace
