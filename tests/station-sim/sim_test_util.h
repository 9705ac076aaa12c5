// Helpers for the station simulator's tests: building scenarios, reaching a
// simulated station through the generated stub, and checking pictures.
#ifndef ORVIM_TESTS_STATION_SIM_SIM_TEST_UTIL_H_
#define ORVIM_TESTS_STATION_SIM_SIM_TEST_UTIL_H_

#include <cstdint>
#include <memory>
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
