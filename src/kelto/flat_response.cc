#include "src/kelto/flat_response.h"

#include <grpcpp/completion_queue.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/support/proto_buffer_reader.h>
#include <grpcpp/support/slice.h>
#include <malloc.h>

#include <climits>
#include <memory>

namespace Ostrel::Support::Orvim::Wim {

namespace {

grpc::Status _T_unparsed() {
  return grpc::Status(grpc::StatusCode::INTERNAL, kFlatResponseUnparsed);
}

// Parses the pieces of *aReceived as the RPC library parses a response.
grpc::Status _T_read_pieces(grpc::ByteBuffer* aReceived,
                            google::protobuf::MessageLite* aMessage) {
  bool parsed = false;
  {
    grpc::ProtoBufferReader reader(aReceived);
    if (!reader.status().ok()) return reader.status();
    parsed = aMessage->ParseFromZeroCopyStream(&reader);
  }
  aReceived->Clear();
  return parsed ? grpc::Status::OK : _T_unparsed();
}

// Gathers *aReceived into one block, releases it and parses the block.
grpc::Status _T_read_block(grpc::ByteBuffer* aReceived,
                           google::protobuf::MessageLite* aMessage) {
  grpc::Slice block;
  const grpc::Status dumped = aReceived->DumpToSingleSlice(&block);
  aReceived->Clear();
  // The received pieces came from the heap, which keeps freed memory for
  // reuse: give their pages back before the message's strings are made, or
  // the pieces' pages stay beside the strings (3.3 to 4.3 instead of 2.3
  // times the response, measured with three responses of 60 MiB).
  malloc_trim(0);
  if (!dumped.ok()) return dumped;
  // The protocol library parses no message of 2 GiB or more.
  if (block.size() > static_cast<size_t>(INT_MAX) ||
      !aMessage->ParseFromArray(block.begin(),
                                static_cast<int>(block.size()))) {
    return _T_unparsed();
  }
  return grpc::Status::OK;
}

}  // namespace

grpc::Status FlatResponse__Read(grpc::ByteBuffer* aReceived,
                                google::protobuf::MessageLite* aMessage,
                                size_t aFlatFrom) {
  if (aReceived->Length() <= aFlatFrom) {
    return _T_read_pieces(aReceived, aMessage);
  }
  return _T_read_block(aReceived, aMessage);
}

grpc::Status FlatResponse__Call(grpc::Channel& aChannel,
                                const std::string& aMethod,
                                grpc::ClientContext* aContext,
                                const google::protobuf::MessageLite& aRequest,
                                google::protobuf::MessageLite* aResponse) {
  grpc::Slice wire(aRequest.SerializeAsString());
  const grpc::ByteBuffer request(&wire, 1);
  grpc::ByteBuffer received;
  grpc::Status status;
  // A queue of its own per call: the call waits on it alone, so that calls
  // on other threads never take each other's events.
  grpc::CompletionQueue queue;
  void* tag = nullptr;
  bool ok = false;
  {
    grpc::GenericStub stub(aChannel.shared_from_this());
    const std::unique_ptr<grpc::GenericClientAsyncResponseReader> call =
        stub.PrepareUnaryCall(aContext, aMethod, request, &queue);
    call->StartCall();
    call->Finish(&received, &status, nullptr);
    queue.Next(&tag, &ok);  // the call's one event: it finished
  }
  queue.Shutdown();
  while (queue.Next(&tag, &ok)) {
  }
  if (!status.ok()) return status;
  if (!received.Valid()) {
    return grpc::Status(grpc::StatusCode::UNIMPLEMENTED,
                        "No message returned for unary request");
  }
  return FlatResponse__Read(&received, aResponse);
}

}  // namespace Ostrel::Support::Orvim::Wim
