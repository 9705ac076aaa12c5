/*
 * Sends one unary call through gRPC's generic stub, so that request and answer pass as byte
 * buffers and no message class is needed, and makes the callback API blocking by waiting on a
 * future that the callback fulfils.
 */
#include "tests/proto/raw_call.h"

#include <grpcpp/generic/generic_stub.h>

#include <future>
#include <vector>

namespace orvim_test {

raw_reply CallRaw(const std::string& aTarget, const std::string& aPath,
                  const std::string& aRequest) {
  grpc::ChannelArguments args;
  args.SetMaxReceiveMessageSize(-1);
  grpc::GenericStub stub(grpc::CreateCustomChannel(
      aTarget, grpc::InsecureChannelCredentials(), args));
  grpc::ClientContext context;
  grpc::Slice slice(aRequest);
  grpc::ByteBuffer request(&slice, 1);
  grpc::ByteBuffer response;
  std::promise<grpc::Status> done;
  stub.UnaryCall(&context, aPath, grpc::StubOptions(), &request, &response,
                 [&done](grpc::Status aStatus) { done.set_value(aStatus); });
  raw_reply reply;
  reply.status = done.get_future().get();
  std::vector<grpc::Slice> slices;
  // An answer may arrive in several slices, joined here in order; after a failed call or dump,
  // bytes stays empty.
  if (reply.status.ok() && response.Dump(&slices).ok()) {
    for (const grpc::Slice& part : slices) {
      reply.bytes.append(reinterpret_cast<const char*>(part.begin()),
                         part.size());
    }
  }
  return reply;
}

}  // namespace orvim_test
