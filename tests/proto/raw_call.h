// Unary gRPC calls by method path with the messages as raw bytes, for tests
// that look at what goes on the wire rather than at generated classes.
#ifndef ORVIM_TESTS_PROTO_RAW_CALL_H_
#define ORVIM_TESTS_PROTO_RAW_CALL_H_

#include <grpcpp/grpcpp.h>

#include <memory>
#include <string>

namespace orvim_test {

struct raw_reply {
  grpc::Status status;
  std::string bytes;  // the answer as received, serialized
};

// Makes one unary call of the method at aPath ("/package.Service/Method")
// on the station at aTarget (plaintext) with the serialized request aRequest,
// and waits for the status and answer. Answers of any size are accepted.
raw_reply CallRaw(const std::string& aTarget, const std::string& aPath,
                  const std::string& aRequest);

}  // namespace orvim_test

#endif  // ORVIM_TESTS_PROTO_RAW_CALL_H_
