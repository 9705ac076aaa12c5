// Unary calls whose response is parsed from one contiguous block when it is
// very large, made through the RPC library's public generic API.
//
// The protocol library reads a string field of more than 50,000,000 bytes
// by growing the string as its bytes arrive; at the last doubling it holds
// the old and the new string at once, beside the received message, so that
// one picture of 100 MiB took three times its size. A response of that size
// is therefore first gathered into one block, and what was received is
// released before the message is parsed from it: every string is then made
// at its final size, and a picture's bytes are held at most twice. Smaller
// responses are parsed straight from what was received, as the RPC library
// itself parses them. Either way the generated parser reads the message,
// with the same fields and the same refusals of malformed or non-UTF-8
// input.
#ifndef ORVIM_SRC_KELTO_FLAT_RESPONSE_H_
#define ORVIM_SRC_KELTO_FLAT_RESPONSE_H_

#include <google/protobuf/message_lite.h>
#include <grpcpp/channel.h>
#include <grpcpp/client_context.h>
#include <grpcpp/support/byte_buffer.h>
#include <grpcpp/support/status.h>

#include <cstddef>
#include <string>

namespace Ostrel::Support::Orvim::Wim {

// Responses longer than this are parsed from one block: the longest string
// that the protocol library reads at its final size.
constexpr size_t kFlatResponseFrom = 50000000;

// The status of a response that the generated parser refuses: INTERNAL with
// this message.
constexpr const char* kFlatResponseUnparsed =
    "the response could not be parsed";

// Parses the received response *aReceived (a valid buffer, the response's
// wire form) into *aMessage: from one block when it is longer than
// aFlatFrom bytes, else straight from its pieces. Releases *aReceived
// either way. Returns OK, or INTERNAL with the message
// kFlatResponseUnparsed when the message does not parse.
grpc::Status FlatResponse__Read(grpc::ByteBuffer* aReceived,
                                google::protobuf::MessageLite* aMessage,
                                size_t aFlatFrom = kFlatResponseFrom);

// Makes the blocking unary call aMethod (its path, "/package.Service/Method")
// with aRequest on aChannel in aContext, and reads the response into
// *aResponse with FlatResponse__Read. Returns the call's status when it
// failed, UNIMPLEMENTED "No message returned for unary request" (as the
// generated stubs do) when it succeeded without a response, else the
// reading's status. Thread-safe: calls may run on several threads at once.
grpc::Status FlatResponse__Call(grpc::Channel& aChannel,
                                const std::string& aMethod,
                                grpc::ClientContext* aContext,
                                const google::protobuf::MessageLite& aRequest,
                                google::protobuf::MessageLite* aResponse);

}  // namespace Ostrel::Support::Orvim::Wim

#endif  // ORVIM_SRC_KELTO_FLAT_RESPONSE_H_
