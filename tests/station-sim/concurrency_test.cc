// The simulated station under parallel calls: many calls are served at
// once, each with its own right answer.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/station-sim/sim_test_util.h"
#include "tools/station-sim/station_rules.h"

namespace {

using namespace orvim_test;
using clock_type = std::chrono::steady_clock;

// 100 generated events and a few listed ones.
orvim::sim::Scenario _T_busy_scenario() {
  orvim::sim::Scenario scenario;
  orvim::sim::Generated* generated = scenario.mutable_generated();
  generated->set_count(100);
  generated->mutable_from()->set_seconds(1000);
  generated->mutable_to()->set_seconds(1050);
  generated->set_seed(4);
  generated->set_first_id(1);
  for (uint64_t id : {200, 201, 202}) {
    // Ids 200, 201 and 202 fall on seconds 1004, 1005 and 1006, inside the generated range and
    // clear of the generated ids, which start at 1.
    AddEvent(scenario, id, 1000 + static_cast<int64_t>(id) % 7, "PI-PL-W1");
  }
  return scenario;
}

// How many calls of aMethod aServer has received.
size_t _T_received(const station_sim::station_server& aServer,
                   const std::string& aMethod) {
  size_t count = 0;
  for (const auto& request : aServer.requests()) {
    count += request.method == aMethod;
  }
  return count;
}

// The answer comes straight from the selection rules, without a server or a network call, so it
// can be compared with what the station sent.
kelto::VehicleEventImageResponse _T_expected_images(
    const station_sim::station_events& aEvents, uint64_t aId) {
  kelto::VehicleEventImageRequest request;
  request.set_event_id(aId);
  kelto::VehicleEventImageResponse response;
  EXPECT_TRUE(station_sim::SelectImages(aEvents, request, &response).ok());
  return response;
}

TEST(SimConcurrency, SixteenImageCallsAreServedAtOnce) {
  orvim::sim::Scenario scenario = _T_busy_scenario();
  // Every image answer waits until the station stops.
  orvim::sim::Fault* hold = scenario.add_faults();
  hold->set_method("LoadVehicleEventImages");
  // Ten minutes, far beyond the 60 second deadline below, so no image answer can arrive by itself
  // while the calls are being counted.
  hold->set_delay_ms(600000);
  const station_sim::station_events reference(scenario, Time(0), StoppedClock);
  // Held by pointer so that the test can destroy the station while the callers are still waiting
  // on it.
  auto server = std::make_unique<station_sim::station_server>(scenario);
  const auto stub = StubFor(server->address());

  const int kCalls = 16;
  std::vector<images_reply> calls(kCalls);
  std::vector<std::thread> callers;
  for (int i = 0; i < kCalls; ++i) {
    // The calls ask for ids 1, 7, 13 up to 91. Each thread writes only its own element of a vector
    // that is never resized, so no lock is needed.
    callers.emplace_back([&, i] { calls[i] = LoadImages(*stub, 1 + i * 6); });
  }
  // All sixteen are received, so all are being served, while none has been
  // answered; other calls are still answered meanwhile.
  const auto deadline = clock_type::now() + std::chrono::seconds(60);
  while (_T_received(*server, "LoadVehicleEventImages") < kCalls &&
         clock_type::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A non-fatal check: returning here would destroy threads that are still joinable, which
  // terminates the program.
  EXPECT_EQ(_T_received(*server, "LoadVehicleEventImages"),
            static_cast<size_t>(kCalls));
  const kelto::VehicleEventRequest request = RequestFor({1001, 1010, {}, 7});
  // The fault names only the image method, so this call is answered while the sixteen are held.
  EXPECT_EQ(GetEvents(*stub, request).SerializeAsString(),
            station_sim::SelectEvents(reference, request, orvim::sim::EARLIEST)
                .SerializeAsString());

  // This must come before the joins, which would otherwise sit out the ten minute delay.
  server.reset();  // ends the waits: every call is answered now
  for (std::thread& caller : callers) caller.join();
  for (int i = 0; i < kCalls; ++i) {
    ASSERT_TRUE(calls[i].status.ok()) << calls[i].status.error_message();
    EXPECT_EQ(calls[i].response.SerializeAsString(),
              _T_expected_images(reference, 1 + i * 6).SerializeAsString())
        << i;
  }
}

TEST(SimConcurrency, ParallelCallsEachGetTheirOwnAnswer) {
  const orvim::sim::Scenario scenario = _T_busy_scenario();
  const station_sim::station_events reference(scenario, Time(0), StoppedClock);
  station_sim::station_server server(scenario);
  const auto stub = StubFor(server.address());
  const int kThreads = 8;
  const int kRounds = 12;
  // One counter per thread, read only after the joins, so the threads share no counter.
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> callers;
  for (int t = 0; t < kThreads; ++t) {
    callers.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        // Numbers the rounds 0 to 95 across all threads, without repeats.
        const int n = t * kRounds + round;
        // Even rounds take generated events, odd ones the listed events: 4 gives id 5, and 5 gives
        // id 202.
        const uint64_t id = n % 2 == 0 ? 1 + n % 100 : 200 + n % 3;
        const images_reply call = LoadImages(*stub, id);
        // A failed call counts as one wrong answer and its response is not compared.
        wrong[t] += !call.status.ok() ||
                    call.response.SerializeAsString() !=
                        _T_expected_images(reference, id).SerializeAsString();
        const kelto::VehicleEventRequest request =
            RequestFor({1000 + n % 40, 1010 + n % 40, {}, 1 + n % 9});
        wrong[t] +=
            GetEvents(*stub, request).SerializeAsString() !=
            station_sim::SelectEvents(reference, request, orvim::sim::EARLIEST)
                .SerializeAsString();
      }
    });
  }
  for (std::thread& caller : callers) caller.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << t;
  // Each round makes one image call and one event call: 8 x 12 x 2 is 192 requests, none lost or
  // recorded twice.
  EXPECT_EQ(server.requests().size(),
            static_cast<size_t>(kThreads * kRounds * 2));
}

}  // namespace
