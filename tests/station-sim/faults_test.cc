// Injected faults of the simulated station: statuses per method and per
// event, delays, and scenarios whose faults can never apply.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

#include "tests/station-sim/sim_test_util.h"

namespace {

using namespace orvim_test;
using clock_type = std::chrono::steady_clock;

// Calls aMethod (about event aEventId where it concerns one) and returns the
// status.
grpc::Status _T_call(kelto::Kelto::Stub& aStub, const std::string& aMethod,
                     uint64_t aEventId = 0) {
  // The answer is dropped, as callers look at the status alone. aEventId is used in the last
  // branch, which also takes any name not matched above.
  grpc::ClientContext context;
  if (aMethod == "GetInfo") {
    kelto::KeltoInfoResponse response;
    return aStub.GetInfo(&context, {}, &response);
  }
  if (aMethod == "GetLatestVehicleEvents") {
    kelto::VehicleEventsResponse response;
    return aStub.GetLatestVehicleEvents(&context, {}, &response);
  }
  kelto::VehicleEventImageRequest request;
  request.set_event_id(aEventId);
  kelto::VehicleEventImageResponse response;
  return aStub.LoadVehicleEventImages(&context, request, &response);
}

// Appends to the scenario's list, where position matters because the first matching fault wins.
// The returned pointer belongs to aScenario and lets the caller add an event id, details or a
// delay.
orvim::sim::Fault* _T_add_fault(orvim::sim::Scenario& aScenario,
                                const std::string& aMethod,
                                orvim::sim::StatusCode aCode,
                                const std::string& aMessage) {
  orvim::sim::Fault* fault = aScenario.add_faults();
  fault->set_method(aMethod);
  fault->set_code(aCode);
  fault->set_message(aMessage);
  return fault;
}

struct fault_case {
  std::string method;
  uint64_t event_id;
  grpc::StatusCode code;
  std::string message;
  std::string details;
};

TEST(SimFaults, FirstMatchingFaultAnswersItsStatus) {
  // The length is given because the text ends in a NUL, which a plain C string would lose: 2
  // bytes, then abc, then 2 more make 7. The literal is split since a, b and c are hex digits and
  // would be read as part of the \x03 escape.
  const std::string details(
      "\x0a\x03"
      "abc\xFF\x00",
      7);
  orvim::sim::Scenario scenario;
  AddEvent(scenario, 1, 100, "PI-PL-W1");
  AddEvent(scenario, 2, 200, "PI-PL-W1");
  AddEvent(scenario, 3, 300, "PI-PL-W1");
  _T_add_fault(scenario, "GetInfo", orvim::sim::UNAVAILABLE, "station busy")
      ->set_details(details);
  orvim::sim::Fault* camera =
      _T_add_fault(scenario, "LoadVehicleEventImages", orvim::sim::DATA_LOSS,
                   "camera 2 offline");
  camera->set_event_id(2);
  camera->set_details("x");
  // Matches the same call as the camera fault but stands later, so event 2 must answer DATA_LOSS
  // and never INTERNAL.
  _T_add_fault(scenario, "LoadVehicleEventImages", orvim::sim::INTERNAL,
               "shadowed by the fault before")
      ->set_event_id(2);
  // A fault with code OK leaves the call to be answered as usual, so event 3 gets the same status
  // as event 1, which has no fault.
  _T_add_fault(scenario, "LoadVehicleEventImages", orvim::sim::OK, "")
      ->set_event_id(3);
  const fault_case cases[] = {
      {"GetInfo", 0, grpc::StatusCode::UNAVAILABLE, "station busy", details},
      {"GetLatestVehicleEvents", 0, grpc::StatusCode::OK, "", ""},
      {"LoadVehicleEventImages", 1, grpc::StatusCode::OK, "", ""},
      {"LoadVehicleEventImages", 2, grpc::StatusCode::DATA_LOSS,
       "camera 2 offline", "x"},
      {"LoadVehicleEventImages", 3, grpc::StatusCode::OK, "", ""},
      {"LoadVehicleEventImages", 4, grpc::StatusCode::NOT_FOUND, "no event 4",
       ""},
  };
  station_sim::station_server server(scenario);
  const auto stub = StubFor(server.address());
  // Event 4 has neither a fault nor an entry in the scenario, so it shows the station's own
  // NOT_FOUND next to the injected statuses.
  for (const fault_case& c : cases) {
    const grpc::Status status = _T_call(*stub, c.method, c.event_id);
    EXPECT_EQ(status.error_code(), c.code) << c.method << " " << c.event_id;
    EXPECT_EQ(status.error_message(), c.message) << c.method;
    EXPECT_EQ(status.error_details(), c.details) << c.method;
  }
}

TEST(SimFaults, FaultWithoutEventIdHitsEveryEvent) {
  orvim::sim::Scenario scenario;
  AddEvent(scenario, 1, 100, "PI-PL-W1");
  _T_add_fault(scenario, "LoadVehicleEventImages",
               orvim::sim::PERMISSION_DENIED, "no images today");
  station_sim::station_server server(scenario);
  const auto stub = StubFor(server.address());
  // Event 99 is not in the scenario. It still gets PERMISSION_DENIED instead of NOT_FOUND, so the
  // fault has to be applied before the event is looked up.
  for (uint64_t id : {1, 99}) {
    EXPECT_EQ(_T_call(*stub, "LoadVehicleEventImages", id).error_code(),
              grpc::StatusCode::PERMISSION_DENIED)
        << id;
  }
  EXPECT_TRUE(_T_call(*stub, "GetInfo").ok());
}

TEST(SimFaults, DelayHoldsTheAnswerBack) {
  orvim::sim::Scenario scenario;
  AddEvent(scenario, 1, 100, "PI-PL-W1");
  _T_add_fault(scenario, "GetLatestVehicleEvents", orvim::sim::OK, "")
      ->set_delay_ms(400);
  _T_add_fault(scenario, "GetInfo", orvim::sim::ABORTED, "late and wrong")
      ->set_delay_ms(300);
  station_sim::station_server server(scenario);
  const auto stub = StubFor(server.address());
  // Otherwise the time for connecting would count in the first measurement and could hide a delay
  // that is too short.
  _T_call(*stub, "LoadVehicleEventImages", 1);  // connects the channel

  const auto events_start = clock_type::now();
  grpc::ClientContext context;
  kelto::VehicleEventsResponse events;
  ASSERT_TRUE(stub->GetLatestVehicleEvents(&context, {}, &events).ok());
  // The delay is a lower bound, so a slow machine can't break this check. The events must still
  // arrive, as the fault's code is OK.
  EXPECT_GE(clock_type::now() - events_start, std::chrono::milliseconds(400));
  EXPECT_EQ(EventIds(events), std::vector<uint64_t>{1});

  const auto info_start = clock_type::now();
  // A delay and an error status work together: the error, too, is held back for its 300 ms.
  EXPECT_EQ(_T_call(*stub, "GetInfo").error_code(), grpc::StatusCode::ABORTED);
  EXPECT_GE(clock_type::now() - info_start, std::chrono::milliseconds(300));

  // Methods without a delayed fault are not held back.
  const auto quick_start = clock_type::now();
  EXPECT_TRUE(_T_call(*stub, "LoadVehicleEventImages", 1).ok());
  // The limit lies below the shorter of the two delays, 300 ms, so applying either of them to this
  // call would fail the test.
  EXPECT_LT(clock_type::now() - quick_start, std::chrono::milliseconds(250));
}

TEST(SimFaults, StoppingTheServerEndsAWaitingCall) {
  orvim::sim::Scenario scenario;
  // A delay of one minute, far above the five seconds allowed below, so a server that waits for
  // the call to finish is caught.
  _T_add_fault(scenario, "GetInfo", orvim::sim::OK, "")->set_delay_ms(60000);
  // Held by pointer so that the server can be destroyed in the middle of the test while the stub
  // and the calling thread live on.
  auto server = std::make_unique<station_sim::station_server>(scenario);
  const auto stub = StubFor(server->address());
  std::thread caller([&] { _T_call(*stub, "GetInfo"); });
  // Waits until the server has recorded the call. Stopping it earlier could end the test without a
  // call ever having waited. The request must therefore be recorded before its delay is over.
  while (server->requests().empty()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const auto start = clock_type::now();
  server.reset();
  EXPECT_LT(clock_type::now() - start, std::chrono::seconds(5));
  // The thread uses stub by reference, and destroying a thread that was not joined would terminate
  // the program.
  caller.join();
}

// spoil changes one thing in a fault that is valid otherwise.
struct bad_fault_case {
  const char* what;
  std::function<void(orvim::sim::Fault&)> spoil;
};

TEST(SimFaults, FaultsThatCanNeverApplyAreRefused) {
  const bad_fault_case cases[] = {
      {"unknown method", [](auto& aFault) { aFault.set_method("GetInfos"); }},
      {"event id on GetInfo",
       [](auto& aFault) {
         // GetInfo is not about an event, so a fault that ties it to an event id could never match
         // a call.
         aFault.set_method("GetInfo");
         aFault.set_event_id(1);
       }},
      {"code 17",
       [](auto& aFault) {
         // gRPC's status codes run from 0 to 16, so 17 is the first number past them.
         aFault.set_code(static_cast<orvim::sim::StatusCode>(17));
       }},
  };
  orvim::sim::Scenario scenario;
  _T_add_fault(scenario, "LoadVehicleEventImages", orvim::sim::INTERNAL, "")
      ->set_event_id(1);
  // Shows that the unspoilt fault is accepted, so the refusals below come from the change made. It
  // names event 1 in a scenario without events, which is no reason to refuse it.
  EXPECT_NO_THROW(station_sim::station_server server(scenario));
  for (const bad_fault_case& c : cases) {
    // Each case spoils a fresh copy, so changes don't add up from case to case.
    orvim::sim::Scenario spoilt = scenario;
    c.spoil(*spoilt.mutable_faults(0));
    EXPECT_THROW(station_sim::station_server server(spoilt), std::runtime_error)
        << c.what;
  }
}

}  // namespace
