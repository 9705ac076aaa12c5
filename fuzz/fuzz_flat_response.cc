// Flat responses against the RPC library's own reading. Input: the first
// byte picks the size of the pieces the response arrives in (1 to 256
// bytes), the rest is the response's wire form. Parsed from one block, the
// message must come out exactly as the library reads it: refused when the
// library refuses it (INTERNAL, the flat reading's message), and with the
// same fields when it parses.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "src/kelto/flat_response.h"
#include "src/orvim-proto/kelto.grpc.pb.h"

namespace {

using response_t = com::orvimtek::kelto::VehicleEventImageResponse;

grpc::ByteBuffer _T_received(const std::string& aWire, size_t aPiece) {
  std::vector<grpc::Slice> slices;
  for (size_t at = 0; at < aWire.size(); at += aPiece) {
    slices.emplace_back(aWire.data() + at, std::min(aPiece, aWire.size() - at));
  }
  return grpc::ByteBuffer(slices.data(), slices.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  namespace Wim = Ostrel::Support::Orvim::Wim;
  if (aSize < 1) return 0;
  const size_t piece = 1 + aData[0];
  const std::string wire(reinterpret_cast<const char*>(aData) + 1, aSize - 1);

  grpc::ByteBuffer asLibrary = _T_received(wire, piece);
  response_t libraryMessage;
  const grpc::Status library =
      grpc::SerializationTraits<response_t>::Deserialize(&asLibrary,
                                                         &libraryMessage);

  grpc::ByteBuffer asFlat = _T_received(wire, piece);
  response_t flatMessage;
  const grpc::Status flat = Wim::FlatResponse__Read(&asFlat, &flatMessage, 0);

  FUZZ_CHECK(flat.ok() == library.ok());
  FUZZ_CHECK(asFlat.Length() == 0);
  if (library.ok()) {
    FUZZ_CHECK(flatMessage.SerializeAsString() ==
               libraryMessage.SerializeAsString());
  } else {
    FUZZ_CHECK(flat.error_code() == grpc::StatusCode::INTERNAL);
    FUZZ_CHECK(flat.error_message() == Wim::kFlatResponseUnparsed);
  }
  return 0;
}
