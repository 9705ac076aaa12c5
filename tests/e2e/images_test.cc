// load-images against a simulated station: the listing and the failures.
#include <string>

#include "src/orvim-proto/kelto.pb.h"
#include "tests/e2e/e2e_fixture.h"

namespace orvim_test {
namespace {

TEST_F(E2eTest, ListingShowsEveryImageInStationOrder) {
  orvim::sim::Scenario scenario;
  orvim::sim::Event* event = AddEvent(scenario, 42, 100, "PI-PL-W1");
  AddImage(event, "front", 4, std::string(3000, 'x'));
  AddImage(event, "back view", 5, "y");
  // With an empty id the listing line still ends in the blank after "id".
  AddImage(event, "", 0, "");
  // An event without images, at the same second as the first, so the id alone has to tell them
  // apart.
  AddEvent(scenario, 43, 100, "PI-PL-W1");
  Serve(scenario);

  // The number is read up to the first character that is not a digit, so "42abc" asks for event
  // 42, as the recorded request confirms below.
  ExpectRun(Run({"load-images", "42abc"}),
            "done: LoadVehicleEventImages req 6 reply 3\n"
            "index 0 type 4 id front\n"
            "index 1 type 5 id back view\n"
            "index 2 type 0 id \n",
            0);
  // No images is a success: the count line is printed with 0 and no index lines follow.
  ExpectRun(Run({"load-images", "43"}),
            "done: LoadVehicleEventImages req 6 reply 0\n", 0);
  const std::vector<std::string> messages = Messages(Log());
  EXPECT_EQ(CountMessage(Log(), "done: LoadVehicleEventImages req 6 reply 3"),
            1);
  EXPECT_EQ(messages.back(), "done: LoadVehicleEventImages req 6 reply 0");

  const std::vector<station_sim::recorded_request> requests = Requests();
  // One call for each run: load-images asks for the images directly, without first asking for the
  // events.
  ASSERT_EQ(requests.size(), 2u);
  com::orvimtek::kelto::VehicleEventImageRequest request;
  ASSERT_TRUE(request.ParseFromString(requests[0].wire));
  EXPECT_EQ(request.event_id(), 42u);
  EXPECT_FALSE(request.has_timeout());
  ASSERT_EQ(request.types_size(), 6);
  for (int type = 0; type < 6; ++type) EXPECT_EQ(request.types(type), type);
}

TEST_F(E2eTest, ListingFailures) {
  orvim::sim::Scenario scenario;
  AddEvent(scenario, 42, 100, "PI-PL-W1");
  Serve(scenario);

  // "-1" is accepted and wraps to the largest 64-bit unsigned number, 18446744073709551615. The
  // station has no such event and answers with code 5.
  ExpectRun(Run({"load-images", "-1"}), "", 70);
  com::orvimtek::kelto::VehicleEventImageRequest request;
  ASSERT_TRUE(request.ParseFromString(Requests().back().wire));
  EXPECT_EQ(request.event_id(), 18446744073709551615u);
  const std::vector<log_line> log = Log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().level, "ERROR");
  EXPECT_EQ(log.back().function, "loadEventImage");
  // Only the start is compared, so the station's wording of the error may change.
  EXPECT_EQ(log.back().message.rfind(
                "fail: LoadVehicleEventImages error-code <5> (error-text:<", 0),
            0u)
      << log.back().message;

  // target_ keeps the address of the station that is now gone, so the call fails with code 14 for
  // want of a server.
  station_.reset();
  ExpectRun(Run({"load-images", "42"}), "", 70);
  EXPECT_EQ(Log().back().message.rfind(
                "fail: LoadVehicleEventImages error-code <14> (", 0),
            0u);
}

}  // namespace
}  // namespace orvim_test
