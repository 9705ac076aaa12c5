// orvim-cli against a station whose image response does not parse: the run
// fails at that call and the log says why.
#include <gtest/gtest.h>

#include <string>

#include "src/kelto/flat_response.h"
#include "src/orvim-proto/kelto.pb.h"
#include "tests/kelto/raw_station.h"
#include "tests/support/log_file.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace orvim_test {
namespace {

namespace kelto = com::orvimtek::kelto;

// Answers GetLatestVehicleEvents with one event on the exported lane, and
// LoadVehicleEventImages with a response cut short.
raw_answer _T_answer(const std::string& aMethod, const std::string&) {
  // Any other method gets the cut image response, so both commands of the test can meet it.
  if (aMethod == "/com.orvimtek.kelto.Kelto/GetLatestVehicleEvents") {
    kelto::VehicleEventsResponse events;
    kelto::VehicleEvent* event = events.add_events();
    event->set_event_id(9);
    // Lies between the 100 and 200 that the load-events run passes.
    event->mutable_timestamp()->set_seconds(150);
    event->set_lane("PI-PL-W1");
    return {grpc::Status::OK, events.SerializeAsString()};
  }
  kelto::VehicleEventImageResponse images;
  images.set_event_id(9);
  images.add_images()->set_image("picture");
  const std::string wire = images.SerializeAsString();
  // Without its last byte the final field is incomplete, whichever it is, so the parse fails
  // instead of giving a smaller message.
  return {grpc::Status::OK, wire.substr(0, wire.size() - 1)};
}

TEST(MalformedResponse, FailsTheRunAndLogsWhy) {
  const raw_station station(_T_answer);
  // 13 is the number of gRPC's INTERNAL, and error-info is empty because this parse failure
  // carries no details.
  const std::string expected =
      std::string(
          "fail: LoadVehicleEventImages error-code <13> (error-text:<") +
      Ostrel::Support::Orvim::Wim::kFlatResponseUnparsed + ">, error-info:<>)";
  for (const auto& args :
       {std::vector<std::string>{"load-images", "9"},
        std::vector<std::string>{"load-events", "100", "200"}}) {
    SCOPED_TRACE(args[0]);
    // Each run has its own log and export directory, so the count below covers one run.
    temp_dir dir;
    const std::string log = dir.path() + "/orvim-cli.log";
    std::vector<std::string> argv = {ORVIM_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    const process_result result =
        RunProcess(argv, {{"JOTRA_LOG_FILE", log},
                          {"ROOT_DIR", dir.path() + "/export"},
                          {"RPC_TARGET", station.address()}});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 70);
    // Exactly one, so a second report of the same failure would fail the test too.
    EXPECT_EQ(CountMessage(ReadLog(log), expected), 1);
  }
}

}  // namespace
}  // namespace orvim_test
