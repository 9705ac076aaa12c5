// The station protocol's messages on the wire: field presence, packing, open
// enums, UTF-8 checks, unknown fields and the descriptor's identity.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "src/orvim-proto/kelto.pb.h"
#include "tests/proto/protobuf_log.h"

namespace {

namespace kelto = com::orvimtek::kelto;
using google::protobuf::Message;

// Encodes a number as protobuf does: seven bits a byte, lowest first, with the high bit set while
// more follow. 794 gives 9A 06: its low seven bits are 26, or 1A, with 80 added, and 794 >> 7 is
// 6. Zero gives a single zero byte.
std::string _T_varint(uint64_t aValue) {
  std::string out;
  while (aValue >= 0x80) {
    out += static_cast<char>((aValue & 0x7F) | 0x80);
    aValue >>= 7;
  }
  return out + static_cast<char>(aValue);
}

// Field aNumber as a length-delimited field holding aPayload.
std::string _T_field(int aNumber, const std::string& aPayload) {
  // The key is the field number shifted by three, with wire type 2 in the low bits. Field 1
  // holding "u" becomes 0A 01 75.
  return _T_varint(static_cast<uint64_t>(aNumber) << 3 | 2) +
         _T_varint(aPayload.size()) + aPayload;
}

struct wire_case {
  const char* what;
  // Builds the message and returns its bytes, which must equal wire exactly.
  std::function<std::string()> serialize;
  std::string wire;
};

TEST(ProtoWire, OnlyPresentFieldsAreWritten) {
  // A negative int32 is sign-extended to 64 bits before encoding. Nine bytes of seven bits carry
  // 63 of them, and the tenth carries the last one.
  const std::string ten_byte_minus_one =
      std::string(9, '\xFF') + std::string(1, '\x01');
  const wire_case cases[] = {
      {"latitude 0 (implicit presence)",
       [] {
         kelto::KeltoInfoResponse info;
         info.set_latitude(0.0);
         return info.SerializeAsString();
       },
       ""},
      {"latitude -0 (different bits)",
       [] {
         kelto::KeltoInfoResponse info;
         // Differs from 0.0 in the sign bit alone, which is enough to have it written. Key 31 is
         // field 6 as eight fixed bytes, little-endian, so the sign shows up as 80 in the last
         // one.
         info.set_latitude(-0.0);
         return info.SerializeAsString();
       },
       "\x31" + std::string(7, '\0') + "\x80"},
      {"limit 0 (explicit presence)",
       [] {
         kelto::VehicleEventRequest request;
         // Setting the field is what counts here, not its value: key 40 is field 8 as a varint,
         // followed by 0. The expected string gives its length because the literal contains a zero
         // byte.
         request.set_limit(0);
         return request.SerializeAsString();
       },
       std::string("\x40\x00", 2)},
      {"limit never set",
       [] { return kelto::VehicleEventRequest().SerializeAsString(); }, ""},
      {"acceleration 0 (optional) beside speed 0 (singular)",
       [] {
         kelto::VehicleEvent event;
         event.set_speed(0);
         // Of the two zeros just this one is written, under key 20, field 4. The singular speed is
         // left out when it is 0.
         event.set_acceleration(0);
         return event.SerializeAsString();
       },
       std::string("\x20\x00", 2)},
      {"road_temperature -1 (int32, ten bytes)",
       [] {
         kelto::VehicleEvent event;
         // The key needs two bytes: field 19 as a varint is 19 << 3 = 152, encoded as 98 01.
         event.set_road_temperature(-1);
         return event.SerializeAsString();
       },
       "\x98\x01" + ten_byte_minus_one},
  };
  for (const wire_case& c : cases) {
    EXPECT_EQ(c.serialize(), c.wire) << c.what;
  }
}

TEST(ProtoWire, ReceiverSeesThePresenceThatWasSent) {
  kelto::VehicleEventRequest limited;
  ASSERT_TRUE(limited.ParseFromString(std::string("\x40\x00", 2)));
  EXPECT_TRUE(limited.has_limit());
  EXPECT_EQ(limited.limit(), 0u);

  kelto::VehicleEventRequest unlimited;
  // Empty input is a valid message in which no field is present.
  ASSERT_TRUE(unlimited.ParseFromString(""));
  EXPECT_FALSE(unlimited.has_limit());

  kelto::KeltoInfoResponse negative_zero;
  ASSERT_TRUE(
      negative_zero.ParseFromString("\x31" + std::string(7, '\0') + "\x80"));
  EXPECT_EQ(negative_zero.latitude(), 0.0);
  // -0.0 compares equal to 0.0, so the line above cannot tell them apart; the sign bit can.
  EXPECT_TRUE(std::signbit(negative_zero.latitude()));
}

TEST(ProtoWire, ImageTypesAreWrittenPackedAndReadEitherWay) {
  kelto::VehicleEventImageRequest request;
  for (int type = 0; type <= 5; ++type) {
    request.add_types(static_cast<kelto::ImageType>(type));
  }
  // Key 12 is field 2 as a length-delimited block, then the length 6, then one byte for each
  // value.
  const std::string packed("\x12\x06\x00\x01\x02\x03\x04\x05", 8);
  EXPECT_EQ(request.SerializeAsString(), packed);

  std::string unpacked;
  for (int type = 0; type <= 5; ++type) {
    // Key 10 is the same field 2 as a plain varint, repeated before each value. A parser has to
    // accept this form too.
    unpacked += '\x10';
    unpacked += static_cast<char>(type);
  }
  for (const std::string& wire : {packed, unpacked}) {
    kelto::VehicleEventImageRequest parsed;
    ASSERT_TRUE(parsed.ParseFromString(wire));
    EXPECT_EQ(std::vector<int>(parsed.types().begin(), parsed.types().end()),
              (std::vector<int>{0, 1, 2, 3, 4, 5}));
  }
}

TEST(ProtoWire, UnknownImageTypeIsKeptAsItsNumber) {
  kelto::VehicleImage image;
  ASSERT_TRUE(image.ParseFromString("\x10\x09"));
  // 9 lies outside the declared values 0 to 5. The enum is open, so the number stays in the field
  // itself and is written back.
  EXPECT_EQ(image.type(), 9);
  EXPECT_EQ(image.SerializeAsString(), "\x10\x09");

  kelto::VehicleEventImageRequest request;
  ASSERT_TRUE(request.ParseFromString(std::string("\x12\x02\x00\x09", 4)));
  EXPECT_EQ(std::vector<int>(request.types().begin(), request.types().end()),
            (std::vector<int>{0, 9}));

  // Goes past both ends of the declared range, so -1 and 6 to 9 must be rejected.
  for (int value = -1; value <= 9; ++value) {
    EXPECT_EQ(kelto::ImageType_IsValid(value), value >= 0 && value <= 5)
        << value;
  }
}

// One string field, reached through the messages that hold it.
struct string_field_case {
  const char* field;
  // Returns a new message that the caller owns; the test puts it into a unique_ptr at once.
  std::function<Message*()> make;
  // Wraps the text in the keys and lengths of the enclosing messages, so that it arrives in the
  // field under test.
  std::function<std::string(const std::string&)> wire;
};

TEST(ProtoWire, InvalidUtf8InAnyStringFailsTheWholeParse) {
  const string_field_case cases[] = {
      {"VehicleEventsResponse.events.lane",
       [] { return new kelto::VehicleEventsResponse; },
       [](const std::string& aText) {
         return _T_field(1, "u") + _T_field(2, _T_field(15, aText));
       }},
      {"VehicleEventsResponse.events.violations",
       [] { return new kelto::VehicleEventsResponse; },
       [](const std::string& aText) {
         // A valid element comes first, to show that each element of a repeated field is checked.
         return _T_field(2, _T_field(16, "ok") + _T_field(16, aText));
       }},
      {"VehicleEventsResponse.uuid",
       [] { return new kelto::VehicleEventsResponse; },
       [](const std::string& aText) { return _T_field(1, aText); }},
      {"KeltoInfoResponse.lanes.name",
       [] { return new kelto::KeltoInfoResponse; },
       [](const std::string& aText) {
         return _T_field(8, _T_field(2, aText));
       }},
      {"VehicleEventImageResponse.images.id",
       [] { return new kelto::VehicleEventImageResponse; },
       [](const std::string& aText) {
         return _T_field(4, _T_field(1, aText));
       }},
  };
  // Takes protobuf's complaints about the invalid strings for the length of the test.
  orvim_test::protobuf_log_capture log;
  for (const string_field_case& c : cases) {
    std::unique_ptr<Message> valid(c.make());
    EXPECT_TRUE(valid->ParseFromString(c.wire("PI-PL-W1 \xC5\xBD"))) << c.field;
    // Three ways to be invalid: FF occurs nowhere in UTF-8, C3 needs a continuation byte and gets
    // "(", and ED A0 80 encodes the surrogate D800.
    for (const char* invalid : {"\xFF", "PI\xC3(", "\xED\xA0\x80"}) {
      std::unique_ptr<Message> message(c.make());
      EXPECT_FALSE(message->ParseFromString(c.wire(invalid))) << c.field;
    }
  }
}

TEST(ProtoWire, InvalidUtf8IsReportedUnderTheFieldNameAndSentUnchanged) {
  kelto::VehicleEvent event;
  event.set_lane("W\xFF");
  orvim_test::protobuf_log_capture log;
  // Sending is more lenient than parsing: the bad byte is reported to the log but goes out as it
  // is. The capture must already exist at this point.
  EXPECT_EQ(event.SerializeAsString(), _T_field(15, "W\xFF"));
  ASSERT_EQ(log.messages().size(), 1u);
  EXPECT_NE(log.messages()[0].find("com.orvimtek.kelto.VehicleEvent.lane"),
            std::string::npos)
      << log.messages()[0];
}

TEST(ProtoWire, ImageBytesAreNotChecked) {
  // Would be invalid as UTF-8 and contains a zero byte, hence the explicit length. A bytes field
  // must bring it back untouched.
  const std::string bytes("\xFF\xD8\x00\xFE", 4);
  kelto::VehicleEventImageResponse response;
  ASSERT_TRUE(response.ParseFromString(_T_field(4, _T_field(4, bytes))));
  ASSERT_EQ(response.images_size(), 1);
  EXPECT_EQ(response.images(0).image(), bytes);
}

TEST(ProtoWire, UnknownFieldsAreKeptAndWrittenBack) {
  // Protobuf writes unknown fields after the known ones, so the undeclared field 99 stands last to
  // make the output comparable byte for byte.
  const std::string wire = _T_field(15, "PI-PL-W1") + _T_field(99, "future");
  kelto::VehicleEvent event;
  ASSERT_TRUE(event.ParseFromString(wire));
  EXPECT_EQ(event.lane(), "PI-PL-W1");
  EXPECT_EQ(event.SerializeAsString(), wire);
}

TEST(ProtoDescriptor, FileIsRegisteredUnderItsSourcePath) {
  const google::protobuf::FileDescriptor* file =
      kelto::KeltoInfoResponse::descriptor()->file();
  EXPECT_EQ(file->name(), "src/orvim-proto/kelto.proto");
  // Compares pointers: the pool must hold the very descriptor that the message class refers to.
  EXPECT_EQ(google::protobuf::DescriptorPool::generated_pool()->FindFileByName(
                "src/orvim-proto/kelto.proto"),
            file);
  EXPECT_EQ(file->package(), "com.orvimtek.kelto");
  ASSERT_EQ(file->dependency_count(), 2);
  EXPECT_EQ(file->dependency(0)->name(), "google/protobuf/timestamp.proto");
  EXPECT_EQ(file->dependency(1)->name(), "google/protobuf/empty.proto");
  EXPECT_EQ(file->options().SerializeAsString(), "");
}

// Index-based access depends on the order in the .proto file, so moving a declaration there fails
// this test even if names and numbers stay the same.
TEST(ProtoDescriptor, DeclarationOrderFixesTheIndexes) {
  const google::protobuf::FileDescriptor* file =
      kelto::KeltoInfoResponse::descriptor()->file();
  const std::vector<std::string> messages = {"KeltoInfoResponse",
                                             "KeltoLane",
                                             "VehicleEvent",
                                             "VehicleEventRequest",
                                             "VehicleEventImageRequest",
                                             "VehicleImage",
                                             "VehicleEventImageResponse",
                                             "VehicleEventsResponse"};
  ASSERT_EQ(file->message_type_count(), static_cast<int>(messages.size()));
  for (size_t i = 0; i < messages.size(); ++i) {
    EXPECT_EQ(file->message_type(static_cast<int>(i))->name(), messages[i]);
  }
  ASSERT_EQ(file->enum_type_count(), 1);
  EXPECT_EQ(file->enum_type(0)->name(), "ImageType");

  const google::protobuf::Descriptor* event = kelto::VehicleEvent::descriptor();
  // Each proto3 optional field is represented by a synthetic oneof named after it with a leading
  // underscore; these are the six in VehicleEvent.
  const std::vector<std::string> oneofs = {
      "_acceleration", "_vrp_confidence",      "_layout",
      "_vrp_distance", "_vrp_back_confidence", "_vrp_back_distance"};
  ASSERT_EQ(event->oneof_decl_count(), static_cast<int>(oneofs.size()));
  for (size_t i = 0; i < oneofs.size(); ++i) {
    EXPECT_EQ(event->oneof_decl(static_cast<int>(i))->name(), oneofs[i]);
    EXPECT_TRUE(event->oneof_decl(static_cast<int>(i))->is_synthetic());
  }
}

}  // namespace
