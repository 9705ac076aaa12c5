// Flat responses: parsed from one block, they read every message exactly as
// the RPC library's own reading does, and release what was received.
#include "src/kelto/flat_response.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "src/orvim-proto/kelto.pb.h"

namespace Ostrel::Support::Orvim::Wim {
namespace {

namespace kelto = com::orvimtek::kelto;

// aWire as the library receives it: in pieces of at most aPiece bytes.
grpc::ByteBuffer _T_received(const std::string& aWire, size_t aPiece) {
  std::vector<grpc::Slice> slices;
  for (size_t at = 0; at < aWire.size(); at += aPiece) {
    const size_t size = std::min(aPiece, aWire.size() - at);
    slices.emplace_back(aWire.data() + at, size);
  }
  return grpc::ByteBuffer(slices.data(), slices.size());
}

struct parsed {
  grpc::Status status;
  std::string message;  // the message read, serialized again
};

parsed _T_parse_flat(const std::string& aWire, size_t aFlatFrom) {
  grpc::ByteBuffer received = _T_received(aWire, 7);
  kelto::VehicleEventImageResponse message;
  flat_response<kelto::VehicleEventImageResponse> response{&message, aFlatFrom};
  parsed result;
  result.status = grpc::SerializationTraits<decltype(response)>::Deserialize(
      &received, &response);
  EXPECT_EQ(received.Length(), 0u);  // released
  result.message = message.SerializeAsString();
  return result;
}

parsed _T_parse_as_library(const std::string& aWire) {
  grpc::ByteBuffer received = _T_received(aWire, 7);
  kelto::VehicleEventImageResponse message;
  parsed result;
  result.status =
      grpc::SerializationTraits<kelto::VehicleEventImageResponse>::Deserialize(
          &received, &message);
  result.message = message.SerializeAsString();
  return result;
}

std::string _T_response_wire() {
  kelto::VehicleEventImageResponse response;
  response.set_event_id(731402);
  response.set_vrp("WPI 4711");
  for (int type = 0; type < 3; ++type) {
    kelto::VehicleImage* image = response.add_images();
    image->set_id("731402-" + std::to_string(type));
    image->set_type(static_cast<kelto::ImageType>(type));
    image->set_image(std::string(1000 + type, static_cast<char>(type)));
  }
  return response.SerializeAsString();
}

TEST(FlatResponse, ReadsEveryMessageAsTheLibraryDoes) {
  const std::string wire = _T_response_wire();
  // An image whose id is not UTF-8: field 4 (images), holding field 1 (id).
  const std::string badId = std::string("\x22\x03\x0A\x01\xFF", 5);
  const struct {
    const char* what;
    std::string wire;
    bool ok;
  } cases[] = {
      {"a response with pictures", wire, true},
      {"an empty response", "", true},
      {"an unknown field", wire + std::string("\xF8\x07\x01", 3), true},
      {"cut short", wire.substr(0, wire.size() - 10), false},
      {"a string that is not UTF-8", badId, false},
      {"an invalid wire type", std::string("\x0F\x00", 2), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const parsed library = _T_parse_as_library(c.wire);
    EXPECT_EQ(library.status.ok(), c.ok);
    for (const size_t flatFrom : {size_t{0}, kFlatResponseFrom}) {
      const parsed flat = _T_parse_flat(c.wire, flatFrom);
      EXPECT_EQ(flat.status.error_code(), library.status.error_code());
      EXPECT_EQ(flat.status.error_message(), library.status.error_message());
      if (c.ok) {
        EXPECT_EQ(flat.message, library.message);
      }
    }
  }
  EXPECT_NE(_T_parse_flat(wire, 0).message, "");
}

}  // namespace
}  // namespace Ostrel::Support::Orvim::Wim
