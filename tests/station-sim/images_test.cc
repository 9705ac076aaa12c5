// LoadVehicleEventImages of the simulated station: synthesized and given
// pictures, the type filter, unknown events, padding and large messages.
#include <gtest/gtest.h>

#include <set>

#include "tests/proto/protobuf_log.h"
#include "tests/proto/raw_call.h"
#include "tests/station-sim/sim_test_util.h"

namespace {

using namespace orvim_test;

// Keeps the order of the answer, so comparing the result checks the order of the pictures too.
std::vector<std::string> _T_ids(
    const kelto::VehicleEventImageResponse& aResponse) {
  std::vector<std::string> ids;
  for (const kelto::VehicleImage& image : aResponse.images()) {
    ids.push_back(image.id());
  }
  return ids;
}

// The type is a plain int so that numbers without a name, such as 9, can be added. Calling this
// once gives the event a picture list, which replaces the six default pictures. Unless the caller
// sets data on the returned image, the station synthesizes the picture.
orvim::sim::Image* _T_add_image(orvim::sim::Event* aEvent,
                                const std::string& aId, int aType) {
  orvim::sim::Image* image = aEvent->mutable_images()->add_items();
  image->set_id(aId);
  image->set_type(static_cast<kelto::ImageType>(aType));
  return image;
}

TEST(SimImages, EventWithoutImageListHasSixSynthesizedPictures) {
  orvim::sim::Scenario scenario;
  // The odd 5 nanoseconds show that the answer carries the event's exact time and not just its
  // second.
  AddEvent(scenario, 7, 1000, "PI-PL-W1", 5);
  station_sim::station_server server(scenario);
  const images_reply reply = LoadImages(*StubFor(server.address()), 7, {});
  ASSERT_TRUE(reply.status.ok()) << reply.status.error_message();
  const kelto::VehicleEventImageResponse& response = reply.response;
  EXPECT_EQ(response.event_id(), 7u);
  EXPECT_EQ(response.vrp(), "P7");
  EXPECT_EQ(response.timestamp().seconds(), 1000);
  EXPECT_EQ(response.timestamp().nanos(), 5);
  EXPECT_EQ(_T_ids(response),
            (std::vector<std::string>{"7-OVERVIEW", "7-OVERVIEWB", "7-PATCH",
                                      "7-PATCHB", "7-FULL", "7-FULLB"}));
  std::set<std::string> pictures;
  for (int i = 0; i < response.images_size(); ++i) {
    const kelto::VehicleImage& image = response.images(i);
    EXPECT_EQ(image.type(), i);
    EXPECT_EQ(image.timestamp().seconds(), 1000);
    const decoded_jpeg decoded = DecodeJpeg(image.image());
    EXPECT_TRUE(decoded.ok) << image.id();
    EXPECT_EQ(decoded.width, 320);
    EXPECT_EQ(decoded.height, 240);
    EXPECT_EQ(decoded.warnings, 0);
    // Collects decoded pixels instead of file bytes, so pictures that differ merely in their
    // encoding would count as one.
    pictures.insert(decoded.pixels);
  }
  EXPECT_EQ(pictures.size(), 6u) << "each kind has a picture of its own";
}

// An empty types list asks for no filtering; ids are the pictures expected, in order.
struct types_case {
  std::vector<int> types;
  std::vector<std::string> ids;
};

TEST(SimImages, RequestedTypesSelectInScenarioOrder) {
  orvim::sim::Scenario scenario;
  orvim::sim::Event* event = AddEvent(scenario, 9, 1000, "PI-PL-W1");
  // The order of adding follows neither type nor name, so an answer sorted by either would be
  // noticed.
  _T_add_image(event, "full", kelto::FULL)->set_data("F");
  _T_add_image(event, "overview", kelto::OVERVIEW)->set_data("O");
  _T_add_image(event, "patch-back", kelto::PATCHB)->set_data("P");
  _T_add_image(event, "nine", 9)->set_data("N");
  const types_case cases[] = {
      {{}, {"full", "overview", "patch-back", "nine"}},
      {{kelto::FULL}, {"full"}},
      {{kelto::OVERVIEW, kelto::FULL}, {"full", "overview"}},
      {{0, 1, 2, 3, 4, 5}, {"full", "overview", "patch-back"}},
      {{kelto::OVERVIEWB}, {}},
      {{9}, {"nine"}},
  };
  station_sim::station_server server(scenario);
  const auto stub = StubFor(server.address());
  // Naming the types 0 to 5 drops the picture of type 9, while an empty filter keeps it, so the
  // two are not the same request. A type that no picture has gives an empty answer with status OK,
  // still carrying the event id.
  for (const types_case& c : cases) {
    const images_reply reply = LoadImages(*stub, 9, c.types);
    EXPECT_TRUE(reply.status.ok()) << reply.status.error_message();
    EXPECT_EQ(_T_ids(reply.response), c.ids)
        << ::testing::PrintToString(c.types);
    EXPECT_EQ(reply.response.event_id(), 9u);
  }
}

TEST(SimImages, GivenBytesAndIdsAreSentUnchanged) {
  // The length 5 counts the NUL inside; without it the id would end after b.
  const std::string id_with_nul("a/b\0c", 5);
  // Not a complete JPEG, which shows that given data is passed on without being decoded or padded.
  const std::string bytes("\xFF\xD8\x00\x01", 4);
  orvim::sim::Scenario scenario;
  orvim::sim::Event* event = AddEvent(scenario, 1, 1000, "PI-PL-W1");
  _T_add_image(event, id_with_nul, kelto::PATCH)->set_data(bytes);
  // Data set to an empty string is still given data: an empty picture is sent, not a synthesized
  // one.
  _T_add_image(event, "", kelto::FULL)->set_data("");
  orvim::sim::Event* without = AddEvent(scenario, 2, 1000, "PI-PL-W1");
  without->mutable_images();
  station_sim::station_server server(scenario);
  const auto stub = StubFor(server.address());

  const images_reply given = LoadImages(*stub, 1, {});
  ASSERT_TRUE(given.status.ok());
  ASSERT_EQ(given.response.images_size(), 2);
  EXPECT_EQ(given.response.images(0).id(), id_with_nul);
  EXPECT_EQ(given.response.images(0).image(), bytes);
  EXPECT_EQ(given.response.images(1).id(), "");
  EXPECT_EQ(given.response.images(1).image(), "");

  // An empty image list, as opposed to none, means no pictures at all.
  const images_reply none = LoadImages(*stub, 2, {});
  ASSERT_TRUE(none.status.ok());
  EXPECT_EQ(none.response.event_id(), 2u);
  EXPECT_EQ(none.response.images_size(), 0);
}

TEST(SimImages, UnknownEventIsNotFound) {
  orvim::sim::Scenario scenario;
  AddEvent(scenario, 1, 1000, "PI-PL-W1");
  station_sim::station_server server(scenario);
  const images_reply reply = LoadImages(*StubFor(server.address()), 2, {});
  EXPECT_EQ(reply.status.error_code(), grpc::StatusCode::NOT_FOUND);
  // The message has to name the id that was asked for.
  EXPECT_NE(reply.status.error_message().find('2'), std::string::npos);
}

TEST(SimImages, PicturesArePaddedToTheRequestedSizeAndStillDecode) {
  orvim::sim::Scenario scenario;
  orvim::sim::Event* natural = AddEvent(scenario, 1, 1000, "PI-PL-W1");
  // With neither data nor size, the station sends its picture at its natural size, the reference
  // for the rest of the test.
  _T_add_image(natural, "natural", kelto::FULL);
  station_sim::station_server natural_server(scenario);
  const images_reply reference =
      LoadImages(*StubFor(natural_server.address()), 1, {});
  ASSERT_EQ(reference.response.images_size(), 1);
  const std::string& picture = reference.response.images(0).image();
  const decoded_jpeg original = DecodeJpeg(picture);
  ASSERT_TRUE(original.ok);
  // A JPEG segment takes 4 to 65537 bytes: a 2-byte marker and a length that counts itself and
  // ends at 65535. The sizes below lie around these edges: up to 3 extra bytes are too few for a
  // segment, 4 are the smallest, 65537 the largest, 65538 one too many, and 3 * 65537 + 2 leaves a
  // remainder of 2.
  const uint64_t n = picture.size();

  // Requested size, then the size sent: padding never shrinks a picture.
  const std::vector<std::pair<uint64_t, uint64_t>> sizes = {
      {1, n},
      {n, n},
      {n + 1, n + 1},
      {n + 3, n + 3},
      {n + 4, n + 4},
      {n + 65537, n + 65537},
      {n + 65538, n + 65538},
      {n + 3 * 65537 + 2, n + 3 * 65537 + 2}};
  orvim::sim::Event* padded = AddEvent(scenario, 2, 1000, "PI-PL-W1");
  for (const auto& size : sizes) {
    _T_add_image(padded, std::to_string(size.first), kelto::FULL)
        ->set_size(size.first);
  }
  // The picture depends on the event id: give the padded ones the same.
  padded->mutable_event()->set_event_id(1);
  padded->mutable_event()->set_vrp("P1");
  // Removes the natural event, so that id 1 means the padded one before the second server gets the
  // scenario. The pointers natural and padded are not used after this.
  scenario.mutable_events()->erase(scenario.mutable_events()->begin());
  station_sim::station_server server(scenario);
  const images_reply reply = LoadImages(*StubFor(server.address()), 1, {});
  ASSERT_TRUE(reply.status.ok());
  ASSERT_EQ(reply.response.images_size(), static_cast<int>(sizes.size()));
  for (size_t i = 0; i < sizes.size(); ++i) {
    const std::string& image =
        reply.response.images(static_cast<int>(i)).image();
    EXPECT_EQ(image.size(), sizes[i].second) << "asked " << sizes[i].first;
    const decoded_jpeg decoded = DecodeJpeg(image);
    EXPECT_TRUE(decoded.ok) << "asked " << sizes[i].first;
    // A clean decode without warnings means that the decoder accepts the padding as part of a
    // proper file, not as stray bytes.
    EXPECT_EQ(decoded.warnings, 0) << "asked " << sizes[i].first;
    // Compared inside EXPECT_TRUE so that a failure does not print the raw pixels.
    EXPECT_TRUE(decoded.pixels == original.pixels)
        << "asked " << sizes[i].first;
  }
}

TEST(SimImages, MessagesFarAboveFourMebibytesGoBothWays) {
  // 6291456 bytes, so either picture alone exceeds gRPC's default receive limit of 4 MiB, and the
  // answer is about 12 MiB. Client and server both need a raised limit.
  const uint64_t six_mib = 6 << 20;
  orvim::sim::Scenario scenario;
  orvim::sim::Event* event = AddEvent(scenario, 1, 1000, "PI-PL-W1");
  _T_add_image(event, "a", kelto::FULL)->set_size(six_mib);
  _T_add_image(event, "b", kelto::FULLB)->set_size(six_mib);
  station_sim::station_server server(scenario);
  const auto stub = StubFor(server.address());

  const images_reply reply = LoadImages(*stub, 1, {});
  ASSERT_TRUE(reply.status.ok()) << reply.status.error_message();
  ASSERT_EQ(reply.response.images_size(), 2);
  for (const kelto::VehicleImage& image : reply.response.images()) {
    EXPECT_EQ(image.image().size(), six_mib);
    EXPECT_TRUE(DecodeJpeg(image.image()).ok);
  }

  kelto::VehicleEventRequest request;
  // Makes the request itself 5 MiB, which tests the server's receiving side. As the uuid is
  // echoed, the answer is just as large.
  request.set_uuid(std::string(5 << 20, 'u'));
  grpc::ClientContext context;
  kelto::VehicleEventsResponse events;
  const grpc::Status status =
      stub->GetLatestVehicleEvents(&context, request, &events);
  ASSERT_TRUE(status.ok()) << status.error_message();
  EXPECT_EQ(events.uuid(), request.uuid());
}

TEST(SimImages, InvalidUtf8FromTheScenarioGoesOnTheWireUnchanged) {
  orvim::sim::Scenario scenario;
  // The byte FF cannot occur in valid UTF-8.
  AddEvent(scenario, 1, 1000, "W\xFF");
  // Declared before the server, so it is in place for the whole exchange and outlives the server.
  protobuf_log_capture log;
  station_sim::station_server server(scenario);

  // An empty payload is a valid request with no fields set, so this asks for all events. The raw
  // call hands back the bytes without parsing them, which lets the test see what was really sent.
  const raw_reply raw = CallRaw(
      server.address(), "/com.orvimtek.kelto.Kelto/GetLatestVehicleEvents", "");
  ASSERT_TRUE(raw.status.ok()) << raw.status.error_message();
  EXPECT_NE(raw.bytes.find("W\xFF"), std::string::npos);

  // The generated client refuses the whole answer.
  grpc::ClientContext context;
  kelto::VehicleEventsResponse response;
  // The server answers as before, but parsing fails on the client's side, so one bad lane name
  // costs the client the complete list.
  EXPECT_FALSE(StubFor(server.address())
                   ->GetLatestVehicleEvents(&context, {}, &response)
                   .ok());
}

}  // namespace
