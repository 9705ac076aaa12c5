// The request record of the simulated station: the record file's lines and
// the requests kept in memory.
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "tests/proto/protobuf_log.h"
#include "tests/station-sim/sim_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace orvim_test;
using google::protobuf::util::MessageDifferencer;

// Sends one request of each method and compares the two records of them, the file and the list in
// memory, line by line.
TEST(SimRecord, EveryRequestIsAppendedAsOneJsonLine) {
  temp_dir dir;
  const std::string path = dir.path() + "/requests.jsonl";
  // A line that is there beforehand shows that opening the file appends to it instead of emptying
  // it.
  ASSERT_TRUE(WriteFile(path, "earlier run\n"));
  orvim::sim::Scenario scenario;
  orvim::sim::Fault* fault = scenario.add_faults();
  fault->set_method("LoadVehicleEventImages");
  fault->set_code(orvim::sim::UNAVAILABLE);
  station_sim::station_server server(scenario, "127.0.0.1:0", path);
  const auto stub = StubFor(server.address());

  kelto::VehicleEventRequest events_request;
  events_request.set_uuid("u-1");
  events_request.add_lanes("PI-PL-W1");
  events_request.set_vrp("123456");
  events_request.set_vrp_distance(6);
  events_request.set_timeout(10);
  events_request.mutable_from()->set_seconds(100);
  events_request.mutable_to()->set_seconds(200);
  // Set to 0 on purpose: the field tracks presence, so it must appear as "limit":0 in the JSON and
  // survive in the wire bytes, unlike a limit that was never set.
  events_request.set_limit(0);
  kelto::VehicleEventImageRequest images_request;
  images_request.set_event_id(7);
  images_request.add_types(kelto::OVERVIEW);
  images_request.add_types(kelto::FULLB);
  {
    // A ClientContext serves a single call, hence the separate block for each one.
    grpc::ClientContext context;
    kelto::KeltoInfoResponse response;
    ASSERT_TRUE(stub->GetInfo(&context, {}, &response).ok());
  }
  {
    grpc::ClientContext context;
    kelto::VehicleEventsResponse response;
    ASSERT_TRUE(
        stub->GetLatestVehicleEvents(&context, events_request, &response).ok());
  }
  {
    // Recorded even though the fault answers it.
    grpc::ClientContext context;
    kelto::VehicleEventImageResponse response;
    ASSERT_FALSE(
        stub->LoadVehicleEventImages(&context, images_request, &response).ok());
  }

  // The forms follow protobuf's JSON mapping: the 64-bit event_id becomes the string "7" while the
  // 32-bit numbers stay bare, second 100 becomes 00:01:40, and enum values are written by name.
  const std::vector<std::string> lines = {
      R"({"method":"GetInfo","request":{}})",
      R"({"method":"GetLatestVehicleEvents","request":{"uuid":"u-1",)"
      R"("lanes":["PI-PL-W1"],"vrp":"123456","vrp_distance":6,"timeout":10,)"
      R"("from":"1970-01-01T00:01:40Z","to":"1970-01-01T00:03:20Z",)"
      R"("limit":0}})",
      R"({"method":"LoadVehicleEventImages","request":{"event_id":"7",)"
      R"("types":["OVERVIEW","FULLB"]}})"};
  // Read while the server still runs: each line is flushed at once.
  std::string expected_file = "earlier run\n";
  for (const std::string& line : lines) expected_file += line + "\n";
  EXPECT_EQ(ReadFile(path), expected_file);

  // Memory holds this server's own requests, so three are expected although the file has four
  // lines.
  const std::vector<station_sim::recorded_request> requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  const std::string methods[] = {"GetInfo", "GetLatestVehicleEvents",
                                 "LoadVehicleEventImages"};
  for (size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].method, methods[i]);
    EXPECT_EQ(requests[i].json, lines[i]);
  }
  // A GetInfo request without fields serializes to no bytes at all, so an empty string is the
  // right record and not a lost one.
  EXPECT_EQ(requests[0].wire, "");
  // The bytes are parsed back and compared as messages, which shows that the request can be
  // recovered in full from what was kept.
  kelto::VehicleEventRequest events_wire;
  ASSERT_TRUE(events_wire.ParseFromString(requests[1].wire));
  EXPECT_TRUE(MessageDifferencer::Equals(events_wire, events_request));
  EXPECT_TRUE(events_wire.has_limit());
  kelto::VehicleEventImageRequest images_wire;
  ASSERT_TRUE(images_wire.ParseFromString(requests[2].wire));
  EXPECT_TRUE(MessageDifferencer::Equals(images_wire, images_request));
}

TEST(SimRecord, RequestWithoutJsonFormIsRecordedAsNull) {
  protobuf_log_capture log;  // the failed conversion's warning
  station_sim::station_server server{orvim::sim::Scenario()};
  kelto::VehicleEventRequest request;
  // The JSON form of a timestamp ends at 9999-12-31T23:59:59Z, which is second 253402300799. One
  // second more is still a valid number on the wire but has no JSON text.
  request.mutable_to()->set_seconds(253402300800);  // the year 10000
  grpc::ClientContext context;
  kelto::VehicleEventsResponse response;
  // The call itself must succeed: failing to write a request as JSON may not change the answer.
  ASSERT_TRUE(StubFor(server.address())
                  ->GetLatestVehicleEvents(&context, request, &response)
                  .ok());
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  // The line stays valid JSON and still names the method; just the request is replaced by null.
  EXPECT_EQ(requests[0].json,
            R"({"method":"GetLatestVehicleEvents","request":null})");
  // The wire bytes keep what the JSON could not express.
  EXPECT_EQ(requests[0].wire, request.SerializeAsString());
}

TEST(SimRecord, ConcurrentCallsEachGetTheirOwnLine) {
  temp_dir dir;
  const std::string path = dir.path() + "/requests.jsonl";
  station_sim::station_server server(orvim::sim::Scenario(), "127.0.0.1:0",
                                     path);
  const auto stub = StubFor(server.address());
  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t) {
    // The stub is shared by reference and must outlive the threads, while t is copied because the
    // loop goes on changing it.
    callers.emplace_back([&stub, t] {
      for (int i = 0; i < 10; ++i) {
        kelto::VehicleEventRequest request;
        // Thread 0 sends 1000 times "a", thread 3 1000 times "d". Lines this long make mixed
        // writes likely to show, and equal lengths give each line the same size.
        request.set_uuid(std::string(1000, static_cast<char>('a' + t)));
        grpc::ClientContext context;
        kelto::VehicleEventsResponse response;
        EXPECT_TRUE(
            stub->GetLatestVehicleEvents(&context, request, &response).ok());
      }
    });
  }
  // Both records are read after the join, when the 4 * 10 calls have been answered and their 40
  // lines are due.
  for (std::thread& caller : callers) caller.join();
  const std::vector<std::string> lines = SplitLines(ReadFile(path));
  ASSERT_EQ(lines.size(), 40u);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 40u);
  for (size_t i = 0; i < lines.size(); ++i) {
    // The file and the memory must agree on the order too, so a request has to take the same place
    // in both even when calls overlap.
    EXPECT_EQ(lines[i], requests[i].json);
    EXPECT_EQ(lines[i].size(), requests[0].json.size());
  }
}

// The directory "missing" does not exist and is not created for the caller. The constructor
// throws, so no station starts without the record it was asked to keep.
TEST(SimRecord, UnopenableRecordFileIsRefused) {
  temp_dir dir;
  EXPECT_THROW(
      station_sim::station_server(orvim::sim::Scenario(), "127.0.0.1:0",
                                  dir.path() + "/missing/r.jsonl"),
      std::runtime_error);
}

}  // namespace
