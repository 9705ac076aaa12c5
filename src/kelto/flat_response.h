// Responses parsed from one contiguous block when they are very large.
//
// The protocol library reads a string field of more than 50,000,000 bytes
// by growing the string as its bytes arrive; at the last doubling it holds
// the old and the new string at once, beside the received message, so that
// one picture of 100 MiB took three times its size. A response of that size
// is therefore first gathered into one block, and what was received is
// released before the message is parsed from it: every string is then made
// at its final size, and a picture's bytes are held at most twice. Smaller
// responses are parsed straight from what was received, as the library
// always does. Either way the generated parser reads the message, with the
// same fields and the same refusals of malformed or non-UTF-8 input.
#ifndef ORVIM_SRC_KELTO_FLAT_RESPONSE_H_
#define ORVIM_SRC_KELTO_FLAT_RESPONSE_H_

#include <grpcpp/grpcpp.h>
#include <grpcpp/impl/codegen/client_unary_call.h>
#include <grpcpp/impl/codegen/proto_utils.h>
#include <malloc.h>

#include <climits>
#include <cstddef>

namespace Ostrel::Support::Orvim::Wim {

// Responses longer than this are parsed from one block: the longest string
// that the protocol library reads at its final size.
constexpr size_t kFlatResponseFrom = 50000000;

// The caller's message aMessage, as the response of a call.
template <class aMessage>
struct flat_response {
  aMessage* message_;
  // Responses longer than this are parsed from one block.
  size_t flat_from_ = kFlatResponseFrom;
};

// Makes the blocking unary call aMethod (its path, "/package.Service/Method")
// on aChannel and parses the response into *aResponse as above. Returns the
// call's status, as a stub's call does.
template <class aRequest, class aResponse>
grpc::Status FlatResponse__Call(grpc::ChannelInterface* aChannel,
                                const char* aMethod,
                                grpc::ClientContext* aContext,
                                const aRequest& aRequestMessage,
                                aResponse* aResponseMessage) {
  const grpc::internal::RpcMethod method(aMethod,
                                         grpc::internal::RpcMethod::NORMAL_RPC);
  flat_response<aResponse> response{aResponseMessage};
  return grpc::internal::BlockingUnaryCall(aChannel, method, aContext,
                                           aRequestMessage, &response);
}

}  // namespace Ostrel::Support::Orvim::Wim

namespace grpc {

// How the RPC library reads a flat_response: a response of more than
// flat_from_ bytes is copied into one block, the received buffer released,
// and the message parsed from the block; a shorter one is parsed as any
// message is. The status of a message that does not parse is the library's.
template <class aMessage>
class SerializationTraits<Ostrel::Support::Orvim::Wim::flat_response<aMessage>,
                          void> {
 public:
  static Status Deserialize(
      ByteBuffer* aBuffer,
      Ostrel::Support::Orvim::Wim::flat_response<aMessage>* aResponse) {
    if (aBuffer == nullptr || aBuffer->Length() <= aResponse->flat_from_) {
      return SerializationTraits<aMessage>::Deserialize(aBuffer,
                                                        aResponse->message_);
    }
    Slice block;
    const Status dumped = aBuffer->DumpToSingleSlice(&block);
    aBuffer->Clear();
    // The received pieces came from the heap: give their pages back before
    // the message's strings are made.
    malloc_trim(0);
    if (!dumped.ok()) return dumped;
    // The protocol library parses no message of 2 GiB or more.
    if (block.size() > static_cast<size_t>(INT_MAX) ||
        !aResponse->message_->ParseFromArray(block.begin(),
                                             static_cast<int>(block.size()))) {
      return Status(StatusCode::INTERNAL,
                    aResponse->message_->InitializationErrorString());
    }
    return Status::OK;
  }
};

}  // namespace grpc

#endif  // ORVIM_SRC_KELTO_FLAT_RESPONSE_H_
