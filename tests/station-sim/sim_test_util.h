// Helpers for the station simulator's tests: building scenarios, reaching a
// simulated station through the generated stub, and checking pictures.
#ifndef ORVIM_TESTS_STATION_SIM_SIM_TEST_UTIL_H_
#define ORVIM_TESTS_STATION_SIM_SIM_TEST_UTIL_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/orvim-proto/kelto.grpc.pb.h"
#include "tools/station-sim/station_server.h"

namespace orvim_test {

namespace kelto = com::orvimtek::kelto;

// Adds an event with id aId at aSeconds (and aNanos) on lane aLane to
// aScenario and returns it, for the test to fill in further.
orvim::sim::Event* AddEvent(orvim::sim::Scenario& aScenario, uint64_t aId,
                            int64_t aSeconds, const std::string& aLane,
                            int32_t aNanos = 0);

// The time aSeconds and aNanos after the epoch.
google::protobuf::Timestamp Time(int64_t aSeconds, int32_t aNanos = 0);

// An elapsed clock of station_sim::station_events on which no time passes:
// always 0.
int64_t StoppedClock();

// A stub on a plaintext channel to aTarget that accepts answers of any size.
std::unique_ptr<kelto::Kelto::Stub> StubFor(const std::string& aTarget);

// The filters of a GetLatestVehicleEvents request; the bounds and the limit
// are left out when not given.
struct events_query {
  std::optional<int64_t> from;
  std::optional<int64_t> to;
  std::vector<std::string> lanes;
  std::optional<uint32_t> limit;
};

// Returns the request that asks what aQuery says.
kelto::VehicleEventRequest RequestFor(const events_query& aQuery);

// Returns the answer of GetLatestVehicleEvents to aRequest on aStub; a
// status other than OK (or no answer within a minute) fails the test.
kelto::VehicleEventsResponse GetEvents(
    kelto::Kelto::Stub& aStub, const kelto::VehicleEventRequest& aRequest);

// What a LoadVehicleEventImages call answered.
struct images_reply {
  grpc::Status status;
  kelto::VehicleEventImageResponse response;
};

// Calls LoadVehicleEventImages on aStub for event aEventId and the image
// types aTypes.
images_reply LoadImages(kelto::Kelto::Stub& aStub, uint64_t aEventId,
                        const std::vector<int>& aTypes = {});

// The event ids of aResponse, in its order.
std::vector<uint64_t> EventIds(const kelto::VehicleEventsResponse& aResponse);

// What decoding a JPEG file found.
struct decoded_jpeg {
  bool ok = false;  // decoded to the last line without error
  int width = 0;
  int height = 0;
  long warnings = 0;   // corrupt-data warnings from the decoder
  std::string pixels;  // the decoded picture, row after row
};

// Decodes aJpeg completely with libjpeg.
decoded_jpeg DecodeJpeg(const std::string& aJpeg);

}  // namespace orvim_test

#endif  // ORVIM_TESTS_STATION_SIM_SIM_TEST_UTIL_H_
