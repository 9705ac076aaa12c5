// A gRPC server on 127.0.0.1 that answers every unary call with whatever
// bytes or status a test chooses, malformed responses included: what the
// station client's reading of responses is tested against.
#ifndef ORVIM_TESTS_KELTO_RAW_STATION_H_
#define ORVIM_TESTS_KELTO_RAW_STATION_H_

#include <grpcpp/generic/async_generic_service.h>
#include <grpcpp/grpcpp.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orvim_test {

// The answer to one call: a status, and with OK the response's bytes as
// they go on the wire, or no response at all when bytes is nullopt.
struct raw_answer {
  grpc::Status status;
  std::optional<std::string> bytes;
};

// Returns the answer to a call of the method at aMethod
// ("/package.Service/Method") with the request bytes aRequest. Called on
// the server's threads, possibly for several calls at once.
using raw_answer_fn = std::function<raw_answer(const std::string& aMethod,
                                               const std::string& aRequest)>;

class raw_station {
 public:
  // Starts serving on a free port of 127.0.0.1, answering with aAnswer.
  explicit raw_station(raw_answer_fn aAnswer);
  // Stops serving; calls under way are cancelled.
  ~raw_station();
  raw_station(const raw_station&) = delete;
  raw_station& operator=(const raw_station&) = delete;

  // The address to call, "127.0.0.1:<port>".
  const std::string& address() const { return address_; }

  // A plaintext channel to the server without a limit on response size.
  std::shared_ptr<grpc::Channel> channel() const;

 private:
  class service;
  std::unique_ptr<service> service_;
  std::unique_ptr<grpc::Server> server_;
  std::string address_;
};

}  // namespace orvim_test

#endif  // ORVIM_TESTS_KELTO_RAW_STATION_H_
