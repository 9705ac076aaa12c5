// The image call against a station on 127.0.0.1 that answers raw bytes:
// what it sends, how it reads well-formed, malformed and missing responses,
// that a response above the flat threshold is parsed from one block, and
// that calls on several threads each get their own response.
#include "src/kelto/image_call.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "src/kelto/flat_response.h"
#include "tests/kelto/raw_station.h"

namespace Ostrel::Support::Orvim::Wim {
namespace {

namespace kelto = com::orvimtek::kelto;
using orvim_test::raw_answer;
using orvim_test::raw_station;

constexpr const char* kMethod =
    "/com.orvimtek.kelto.Kelto/LoadVehicleEventImages";

// The event id goes into both the response and the image id, so the answers to two different
// events never have equal bytes. The picture begins with bytes that are not UTF-8, which a bytes
// field carries unharmed.
std::string _T_response_wire(uint64_t anEventId) {
  kelto::VehicleEventImageResponse response;
  response.set_event_id(anEventId);
  kelto::VehicleImage* image = response.add_images();
  image->set_id(std::to_string(anEventId) + "-0");
  image->set_type(kelto::PATCH);
  image->set_image("\xFF\xD8 picture");
  return response.SerializeAsString();
}

struct call_result {
  grpc::Status status;
  kelto::VehicleEventImageResponse response;
};

// Makes one call with a context of its own, since a ClientContext cannot serve a second call.
call_result _T_load(const raw_station& aStation, uint64_t anEventId) {
  const std::shared_ptr<grpc::Channel> channel = aStation.channel();
  grpc::ClientContext context;
  call_result result;
  result.status = ImageCall__Load(
      *channel, &context, ImageCall__Request(anEventId), &result.response);
  return result;
}

TEST(ImageCall, ReadsWhatTheStationAnswered) {
  const std::string wire = _T_response_wire(7);
  const grpc::Status failed(grpc::StatusCode::NOT_FOUND, "no such event",
                            "event 7");
  const grpc::Status unparsed(grpc::StatusCode::INTERNAL,
                              kFlatResponseUnparsed);
  // In the wire type case, 0x0F is 1 * 8 + 7: field 1 with wire type 7, which the protobuf
  // encoding does not have. With an OK status and no bytes, the expected error comes from the gRPC
  // library itself, not from the station.
  const struct {
    const char* what;
    raw_answer answer;
    grpc::Status expected;
  } cases[] = {
      {"a response with a picture", {grpc::Status::OK, wire}, grpc::Status::OK},
      {"an empty response", {grpc::Status::OK, ""}, grpc::Status::OK},
      {"cut short",
       {grpc::Status::OK, wire.substr(0, wire.size() - 3)},
       unparsed},
      {"an image id that is not UTF-8",
       {grpc::Status::OK, std::string("\x22\x03\x0A\x01\xFF", 5)},
       unparsed},
      {"an invalid wire type",
       {grpc::Status::OK, std::string("\x0F\x00", 2)},
       unparsed},
      {"no response",
       {grpc::Status::OK, std::nullopt},
       grpc::Status(grpc::StatusCode::UNIMPLEMENTED,
                    "No message returned for unary request")},
      {"a failed call", {failed, std::nullopt}, failed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string method;
    std::string request;
    // Declared after the strings its answer function writes, so it is shut down before they go.
    // They are written before the answer leaves and read once the call has returned, so they need
    // no lock.
    const raw_station station(
        [&](const std::string& aMethod, const std::string& aRequest) {
          method = aMethod;
          request = aRequest;
          return c.answer;
        });
    const call_result result = _T_load(station, 7);
    EXPECT_EQ(method, kMethod);
    EXPECT_EQ(request, ImageCall__Request(7).SerializeAsString());
    EXPECT_EQ(result.status.error_code(), c.expected.error_code());
    EXPECT_EQ(result.status.error_message(), c.expected.error_message());
    EXPECT_EQ(result.status.error_details(), c.expected.error_details());
    // The cases expected to succeed all hold bytes; others may hold nullopt, which must not be
    // dereferenced.
    if (c.expected.ok()) {
      EXPECT_EQ(result.response.SerializeAsString(), *c.answer.bytes);
    }
  }
}

// A response just above the threshold: one picture of 50,000,001 bytes. The
// protocol library, reading it from the received pieces, grows the string
// past 50,000,000 bytes by doubling; parsed from one block, the string is
// made at its final size. (flat_response_test shows both readings.)
TEST(ImageCall, ParsesAResponseAboveTheThresholdFromOneBlock) {
  kelto::VehicleEventImageResponse sent;
  sent.set_event_id(8);
  kelto::VehicleImage* image = sent.add_images();
  image->set_id("8-4");
  image->set_type(kelto::FULL);
  image->set_image(std::string(kFlatResponseFrom + 1, 'p'));
  const std::string wire = sent.SerializeAsString();
  // The picture alone is one byte over the threshold, and its tag and length come on top. That
  // keeps the response above it even after losing its last byte further down.
  ASSERT_GT(wire.size(), kFlatResponseFrom);

  // Captured by reference, so the same station gives the shortened answer later. It changes only
  // between calls, while no server thread reads it.
  std::string answer = wire;
  const raw_station station([&](const std::string&, const std::string&) {
    return raw_answer{grpc::Status::OK, answer};
  });
  {
    const call_result result = _T_load(station, 8);
    ASSERT_TRUE(result.status.ok()) << result.status.error_message();
    ASSERT_EQ(result.response.images_size(), 1);
    const std::string& picture = result.response.images(0).image();
    EXPECT_EQ(picture.size(), kFlatResponseFrom + 1);
    EXPECT_EQ(picture.capacity(), picture.size());
    // Compared inside EXPECT_TRUE, as EXPECT_EQ would print both huge strings on a mismatch.
    EXPECT_TRUE(result.response.SerializeAsString() == wire);
  }
  answer.resize(wire.size() - 1);  // cut short, still above the threshold
  const call_result cut = _T_load(station, 8);
  EXPECT_EQ(cut.status.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(cut.status.error_message(), kFlatResponseUnparsed);
}

TEST(ImageCall, CallsOnSeveralThreadsGetTheirOwnResponses) {
  const raw_station station([](const std::string&, const std::string& aReq) {
    kelto::VehicleEventImageRequest request;
    request.ParseFromString(aReq);
    return raw_answer{grpc::Status::OK, _T_response_wire(request.event_id())};
  });
  const std::shared_ptr<grpc::Channel> channel = station.channel();
  constexpr int kThreads = 4;
  constexpr int kCalls = 20;
  // One slot per thread, read only after the joins, so the counts need no lock.
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is copied because the loop changes it while the threads run; what is taken by reference
    // outlives the joins.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kCalls; ++i) {
        // Ids never overlap between threads: thread 2 at call 5 asks for 1000 * 3 + 5 = 3005, and
        // its range ends at 3019. A response handed to the wrong call therefore differs in its
        // bytes.
        const uint64_t id = 1000 * (t + 1) + i;
        grpc::ClientContext context;
        kelto::VehicleEventImageResponse response;
        const grpc::Status status = ImageCall__Load(
            *channel, &context, ImageCall__Request(id), &response);
        if (!status.ok() ||
            response.SerializeAsString() != _T_response_wire(id)) {
          ++wrong[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace Ostrel::Support::Orvim::Wim
