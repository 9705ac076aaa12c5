/*
 * Runs a gRPC server in-process and answers its calls from a fixed scenario. The constructor
 * checks the scenario, builds the service and then the server on top of it, and keeps the address
 * with the port that was really bound. Each call passes through Serve, which records it, looks up
 * a fault and either returns that fault's status or runs the handler's lambda. Calls run on
 * several gRPC threads at once and share the constant scenario and events, the record and a stop
 * flag. Shutting down sets that flag first, so that calls held in a delay let the server finish.
 */
#include "tools/station-sim/station_server.h"

#include <google/protobuf/util/time_util.h>
#include <grpcpp/grpcpp.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "src/orvim-proto/kelto.grpc.pb.h"
#include "tools/station-sim/listen_problem.h"
#include "tools/station-sim/station_rules.h"

namespace station_sim {

namespace {

namespace kelto = com::orvimtek::kelto;

// Nanoseconds on the steady clock since aStart.
int64_t _T_elapsed_since(std::chrono::steady_clock::time_point aStart) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now() - aStart)
      .count();
}

// The Kelto service over one scenario, started now. Every call is recorded,
// then waits and fails as the scenario's first matching fault says, or is
// answered by the station's rules.
class kelto_service final : public kelto::Kelto::Service {
 public:
  kelto_service(const orvim::sim::Scenario& aScenario,
                const std::string& aRecordPath)
      : scenario_(aScenario),
        events_(scenario_, google::protobuf::util::TimeUtil::GetCurrentTime(),
                [start = std::chrono::steady_clock::now()] {
                  // start is captured once, when the lambda is made, so later calls measure from
                  // the same instant. The steady clock keeps the result from going back when the
                  // system time is changed.
                  return _T_elapsed_since(start);
                }),
        record_(aRecordPath) {}

  grpc::Status GetInfo(grpc::ServerContext*,
                       const google::protobuf::Empty* aRequest,
                       kelto::KeltoInfoResponse* aResponse) override {
    return Serve("GetInfo", *aRequest, std::nullopt, [&] {
      *aResponse = scenario_.info();
      return grpc::Status::OK;
    });
  }

  grpc::Status GetLatestVehicleEvents(
      grpc::ServerContext*, const kelto::VehicleEventRequest* aRequest,
      kelto::VehicleEventsResponse* aResponse) override {
    return Serve("GetLatestVehicleEvents", *aRequest, std::nullopt, [&] {
      *aResponse = SelectEvents(events_, *aRequest, scenario_.limit_order(),
                                scenario_.bound_rule());
      return grpc::Status::OK;
    });
  }

  grpc::Status LoadVehicleEventImages(
      grpc::ServerContext*, const kelto::VehicleEventImageRequest* aRequest,
      kelto::VehicleEventImageResponse* aResponse) override {
    // The event id goes along so that a fault can be tied to one event; the other two methods pass
    // none.
    return Serve("LoadVehicleEventImages", *aRequest, aRequest->event_id(),
                 [&] { return SelectImages(events_, *aRequest, aResponse); });
  }

  // Ends every wait at once; calls that arrive afterwards do not wait.
  void Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    stopped_.notify_all();
  }

  std::vector<recorded_request> Requests() const { return record_.All(); }

 private:
  // aAnswer is called at most once, and not at all when a fault has a code other than OK.
  template <typename Answer>
  grpc::Status Serve(const std::string& aMethod,
                     const google::protobuf::Message& aRequest,
                     std::optional<uint64_t> aEventId, Answer aAnswer) {
    // Recording comes first, so a call shows up in Requests() while it is still waiting, and also
    // when it fails.
    record_.Add(aMethod, aRequest);
    const orvim::sim::Fault* fault = FindFault(scenario_, aMethod, aEventId);
    if (fault == nullptr) return aAnswer();
    Wait(std::chrono::milliseconds(fault->delay_ms()));
    // A fault with code OK only delays: with delay_ms 500 the normal answer is computed after the
    // half second, not before it.
    if (fault->code() == orvim::sim::OK) return aAnswer();
    // The cast keeps the number, so the scenario's codes must be numbered like gRPC's.
    return grpc::Status(static_cast<grpc::StatusCode>(fault->code()),
                        fault->message(), fault->details());
  }

  void Wait(std::chrono::milliseconds aDelay) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The flag is tested before sleeping and after each wake-up, so a stop that came earlier is
    // not missed and a spurious wake-up does not cut the delay short. The lock is released during
    // the sleep, so delays of several calls overlap.
    stopped_.wait_for(lock, aDelay, [this] { return stopping_; });
  }

  // Must stay declared before events_, which is built from this copy during construction.
  const orvim::sim::Scenario scenario_;
  const station_events events_;
  request_record record_;
  // Guards stopping_ alone.
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
};

// The host part of aAddress: all before the last colon.
std::string _T_host(const std::string& aAddress) {
  // Searching from the end keeps an IPv6 host whole: "[::1]:0" gives "[::1]".
  const size_t colon = aAddress.rfind(':');
  return colon == std::string::npos ? aAddress : aAddress.substr(0, colon);
}

// Plaintext credentials, or TLS ones from aTls that also require and
// verify a client certificate when aTls has client roots.
std::shared_ptr<grpc::ServerCredentials> _T_credentials(
    const server_tls& aTls) {
  if (aTls.cert_chain_.empty()) return grpc::InsecureServerCredentials();
  grpc::SslServerCredentialsOptions options(
      aTls.client_roots_.empty()
          ? GRPC_SSL_DONT_REQUEST_CLIENT_CERTIFICATE
          : GRPC_SSL_REQUEST_AND_REQUIRE_CLIENT_CERTIFICATE_AND_VERIFY);
  options.pem_root_certs = aTls.client_roots_;
  // The pair takes the private key first, then the chain.
  options.pem_key_cert_pairs.push_back({aTls.private_key_, aTls.cert_chain_});
  return grpc::SslServerCredentials(options);
}

}  // namespace

struct station_server::impl {
  // Declared before server_ so that it is destroyed after it: the server holds a bare pointer to
  // the service.
  std::unique_ptr<kelto_service> service_;
  std::unique_ptr<grpc::Server> server_;
  std::string address_;
};

station_server::station_server(const orvim::sim::Scenario& aScenario,
                               const std::string& aAddress,
                               const std::string& aRecordPath,
                               const server_tls& aTls)
    : impl_(std::make_unique<impl>()) {
  CheckScenario(aScenario);
  impl_->service_ = std::make_unique<kelto_service>(aScenario, aRecordPath);
  if (const std::optional<std::string> problem = ListenProblem(aAddress)) {
    throw std::runtime_error("cannot listen on " + aAddress + ": " + *problem);
  }
  int port = 0;
  grpc::ServerBuilder builder;
  builder.AddListeningPort(aAddress, _T_credentials(aTls), &port);
  builder.RegisterService(impl_->service_.get());
  builder.SetMaxReceiveMessageSize(-1);
  builder.SetMaxSendMessageSize(-1);
  // A port already in use must be an error, not a port shared with another
  // server.
  builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
  impl_->server_ = builder.BuildAndStart();
  // BuildAndStart fills in port, which stays 0 when the address could not be bound. Throwing here
  // skips the destructor, so that one can rely on server_ being set.
  if (impl_->server_ == nullptr || port == 0) {
    throw std::runtime_error(
        "cannot listen on " + aAddress +
        (aTls.cert_chain_.empty() ? "" : " (or the TLS files are not usable)"));
  }
  impl_->address_ = _T_host(aAddress) + ":" + std::to_string(port);
}

station_server::~station_server() {
  // Must precede Shutdown, which blocks until running calls have returned and would otherwise sit
  // out their remaining delays.
  impl_->service_->Stop();
  impl_->server_->Shutdown();
}

std::string station_server::address() const { return impl_->address_; }

std::vector<recorded_request> station_server::requests() const {
  return impl_->service_->Requests();
}

}  // namespace station_sim
