/*
 * Builds scenarios and requests in memory, sends the requests through a generated stub and reduces
 * the answers to values that tests can compare. GetEvents treats a failed call as a test failure,
 * while LoadImages hands the status back so that a test can expect an error. Decoding a picture is
 * separate from the calls: it runs libjpeg to the last row and turns the library's fatal errors
 * into an ordinary result with ok left false.
 */
#include "tests/station-sim/sim_test_util.h"

#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <jpeglib.h>
// clang-format on

#include <csetjmp>

namespace orvim_test {

namespace {

// The manager must stay the first member: libjpeg hands back only a pointer to it, which the error
// handler casts to the whole struct to reach the jump buffer.
struct error_trap {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// libjpeg requires that this handler does not return. The jump lands in DecodeJpeg, where setjmp
// then yields 1.
[[noreturn]] void _T_error_exit(j_common_ptr aInfo) {
  std::longjmp(reinterpret_cast<error_trap*>(aInfo->err)->jump, 1);
}

// Warnings are counted by the library; the test reports them itself.
void _T_quiet(j_common_ptr) {}

}  // namespace

// The scenario owns the returned event. The vrp is derived from the id, so event 7 gets "P7".
orvim::sim::Event* AddEvent(orvim::sim::Scenario& aScenario, uint64_t aId,
                            int64_t aSeconds, const std::string& aLane,
                            int32_t aNanos) {
  orvim::sim::Event* event = aScenario.add_events();
  event->mutable_event()->set_event_id(aId);
  event->mutable_event()->mutable_timestamp()->set_seconds(aSeconds);
  event->mutable_event()->mutable_timestamp()->set_nanos(aNanos);
  event->mutable_event()->set_lane(aLane);
  event->mutable_event()->set_vrp("P" + std::to_string(aId));
  return event;
}

google::protobuf::Timestamp Time(int64_t aSeconds, int32_t aNanos) {
  google::protobuf::Timestamp time;
  time.set_seconds(aSeconds);
  time.set_nanos(aNanos);
  return time;
}

int64_t StoppedClock() { return 0; }

std::unique_ptr<kelto::Kelto::Stub> StubFor(const std::string& aTarget) {
  grpc::ChannelArguments args;
  // -1 lifts gRPC's default limit of 4 MB on a received message.
  args.SetMaxReceiveMessageSize(-1);
  return kelto::Kelto::NewStub(grpc::CreateCustomChannel(
      aTarget, grpc::InsecureChannelCredentials(), args));
}

kelto::VehicleEventRequest RequestFor(const events_query& aQuery) {
  kelto::VehicleEventRequest request;
  // Presence is tested, not the value, so a bound or limit of 0 is still sent.
  if (aQuery.from) request.mutable_from()->set_seconds(*aQuery.from);
  if (aQuery.to) request.mutable_to()->set_seconds(*aQuery.to);
  for (const std::string& lane : aQuery.lanes) request.add_lanes(lane);
  if (aQuery.limit) request.set_limit(*aQuery.limit);
  return request;
}

kelto::VehicleEventsResponse GetEvents(
    kelto::Kelto::Stub& aStub, const kelto::VehicleEventRequest& aRequest) {
  grpc::ClientContext context;
  context.set_deadline(std::chrono::system_clock::now() +
                       std::chrono::minutes(1));
  kelto::VehicleEventsResponse response;
  const grpc::Status status =
      aStub.GetLatestVehicleEvents(&context, aRequest, &response);
  // A failed call is recorded and the function still returns its response, so the caller goes on.
  EXPECT_TRUE(status.ok()) << status.error_message();
  return response;
}

images_reply LoadImages(kelto::Kelto::Stub& aStub, uint64_t aEventId,
                        const std::vector<int>& aTypes) {
  kelto::VehicleEventImageRequest request;
  request.set_event_id(aEventId);
  for (int type : aTypes) {
    request.add_types(static_cast<kelto::ImageType>(type));
  }
  grpc::ClientContext context;
  images_reply reply;
  reply.status =
      aStub.LoadVehicleEventImages(&context, request, &reply.response);
  return reply;
}

std::vector<uint64_t> EventIds(const kelto::VehicleEventsResponse& aResponse) {
  std::vector<uint64_t> ids;
  for (const kelto::VehicleEvent& event : aResponse.events()) {
    ids.push_back(event.event_id());
  }
  return ids;
}

decoded_jpeg DecodeJpeg(const std::string& aJpeg) {
  decoded_jpeg result;
  jpeg_decompress_struct info;
  error_trap trap;
  // Declared before setjmp, like result, so that a jump does not skip the construction or
  // destruction of either.
  std::vector<JSAMPLE> row;
  // The handlers are installed before the decompressor is created, because creating it can already
  // raise an error.
  info.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = _T_error_exit;
  trap.manager.output_message = _T_quiet;
  if (setjmp(trap.jump) != 0) {
    jpeg_destroy_decompress(&info);
    // A fresh value is returned so that rows decoded before the error are not passed on.
    return decoded_jpeg();
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(aJpeg.data()),
               aJpeg.size());
  jpeg_read_header(&info, TRUE);
  jpeg_start_decompress(&info);
  // The output size is known only once decompression has started. A row 640 pixels wide with 3
  // components takes 1920 bytes.
  row.resize(static_cast<size_t>(info.output_width) * info.output_components);
  JSAMPROW rows[1] = {row.data()};
  // jpeg_read_scanlines advances output_scanline, which is what ends the loop.
  while (info.output_scanline < info.output_height) {
    jpeg_read_scanlines(&info, rows, 1);
    result.pixels.append(reinterpret_cast<const char*>(row.data()), row.size());
  }
  jpeg_finish_decompress(&info);
  result.ok = true;
  result.width = static_cast<int>(info.output_width);
  result.height = static_cast<int>(info.output_height);
  result.warnings = trap.manager.num_warnings;
  jpeg_destroy_decompress(&info);
  return result;
}

}  // namespace orvim_test
