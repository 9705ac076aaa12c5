// Flat responses: parsed from one block or from the received pieces, they
// read every message exactly as the RPC library's own reading does, refuse
// what it refuses, and release what was received. Above the threshold the
// block is what makes a long string at its final size.
#include "src/kelto/flat_response.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "src/orvim-proto/kelto.grpc.pb.h"

namespace Ostrel::Support::Orvim::Wim {
namespace {

namespace kelto = com::orvimtek::kelto;
using response_t = kelto::VehicleEventImageResponse;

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
  response_t message;
};

parsed _T_parse_flat(const std::string& aWire, size_t aPiece,
                     size_t aFlatFrom) {
  grpc::ByteBuffer received = _T_received(aWire, aPiece);
  parsed result;
  result.status = FlatResponse__Read(&received, &result.message, aFlatFrom);
  EXPECT_EQ(received.Length(), 0u);  // released
  return result;
}

// The reading of the generated stubs.
parsed _T_parse_as_library(const std::string& aWire, size_t aPiece) {
  grpc::ByteBuffer received = _T_received(aWire, aPiece);
  parsed result;
  result.status = grpc::SerializationTraits<response_t>::Deserialize(
      &received, &result.message);
  return result;
}

std::string _T_response_wire() {
  response_t response;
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
    const parsed library = _T_parse_as_library(c.wire, 7);
    EXPECT_EQ(library.status.ok(), c.ok);
    // From one block, from the pieces below the threshold, and from the
    // pieces exactly at it.
    for (const size_t flatFrom :
         {size_t{0}, kFlatResponseFrom, c.wire.size()}) {
      SCOPED_TRACE(flatFrom);
      const parsed flat = _T_parse_flat(c.wire, 7, flatFrom);
      if (c.ok) {
        EXPECT_TRUE(flat.status.ok()) << flat.status.error_message();
        EXPECT_EQ(flat.message.SerializeAsString(),
                  library.message.SerializeAsString());
      } else {
        EXPECT_EQ(flat.status.error_code(), grpc::StatusCode::INTERNAL);
        EXPECT_EQ(flat.status.error_message(), kFlatResponseUnparsed);
      }
    }
  }
  EXPECT_NE(_T_parse_flat(wire, 7, 0).message.SerializeAsString(), "");
}

// One picture of 50,000,001 bytes, received in pieces of 64 KiB: read from
// the pieces, as the library reads it, its string grows past its size;
// read from one block, it is made at its final size. The threshold decides
// which reading a response gets.
TEST(FlatResponse, BlockMakesALongStringAtItsFinalSize) {
  response_t sent;
  sent.add_images()->set_image(std::string(kFlatResponseFrom + 1, 'p'));
  const std::string wire = sent.SerializeAsString();
  const size_t piece = 64 * 1024;

  const parsed library = _T_parse_as_library(wire, piece);
  ASSERT_TRUE(library.status.ok());
  const std::string& grown = library.message.images(0).image();
  EXPECT_GT(grown.capacity(), grown.size());

  const struct {
    size_t flatFrom;
    bool atFinalSize;
  } cases[] = {
      {kFlatResponseFrom, true},
      {wire.size(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flatFrom);
    const parsed flat = _T_parse_flat(wire, piece, c.flatFrom);
    ASSERT_TRUE(flat.status.ok());
    const std::string& image = flat.message.images(0).image();
    EXPECT_TRUE(image == sent.images(0).image());
    EXPECT_EQ(image.capacity() == image.size(), c.atFinalSize);
  }
}

}  // namespace
}  // namespace Ostrel::Support::Orvim::Wim
