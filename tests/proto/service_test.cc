// The station service's binding: the method paths that go on the wire, and
// what a server built on the generated skeleton answers.
#include <google/protobuf/descriptor.h>
#include <grpcpp/grpcpp.h>
#include <grpcpp/support/server_interceptor.h>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "src/orvim-proto/kelto.grpc.pb.h"
#include "src/orvim-proto/kelto.pb.h"
#include "tests/proto/raw_call.h"

namespace {

namespace kelto = com::orvimtek::kelto;

// In the order in which the service declares its methods: the tests use an index into this list
// for the method descriptors, the requests and the answers alike.
const std::vector<std::string> kPaths = {
    "/com.orvimtek.kelto.Kelto/GetInfo",
    "/com.orvimtek.kelto.Kelto/GetLatestVehicleEvents",
    "/com.orvimtek.kelto.Kelto/LoadVehicleEventImages"};

// Keeps the method path of every call the server receives.
class path_recorder final
    : public grpc::experimental::ServerInterceptorFactoryInterface {
 public:
  // gRPC calls this for an incoming call to ask for an interceptor. Noting the path is all that is
  // wanted, so it returns null, which adds no interceptor and lets the call go on as usual. Calls
  // may come in on several server threads, hence the lock.
  grpc::experimental::Interceptor* CreateServerInterceptor(
      grpc::experimental::ServerRpcInfo* aInfo) override {
    std::lock_guard<std::mutex> lock(mutex_);
    paths_.push_back(aInfo->method());
    return nullptr;
  }

  // Returns a copy made under the lock, so the caller can compare it while the server still runs.
  std::vector<std::string> paths() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return paths_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> paths_;
};

// Answers every method with something recognisable.
class answering_service final : public kelto::Kelto::Service {
  grpc::Status GetInfo(grpc::ServerContext*, const google::protobuf::Empty*,
                       kelto::KeltoInfoResponse* aResponse) override {
    // The request is Empty and has nothing to echo, so a fixed name marks the answer as this
    // method's.
    aResponse->set_name("info");
    return grpc::Status::OK;
  }
  grpc::Status GetLatestVehicleEvents(
      grpc::ServerContext*, const kelto::VehicleEventRequest* aRequest,
      kelto::VehicleEventsResponse* aResponse) override {
    // Echoing a request field shows that the request was decoded as well as the answer encoded:
    // "u-1" sent must come back as "u-1".
    aResponse->set_uuid(aRequest->uuid());
    return grpc::Status::OK;
  }
  grpc::Status LoadVehicleEventImages(
      grpc::ServerContext*, const kelto::VehicleEventImageRequest* aRequest,
      kelto::VehicleEventImageResponse* aResponse) override {
    aResponse->set_event_id(aRequest->event_id());
    return grpc::Status::OK;
  }
};

// A server on a free local port for aService, with every call's path kept.
class test_server {
 public:
  // Starts serving at once. The service is not owned and must outlive this object, so the tests
  // declare it first.
  explicit test_server(grpc::Service* aService) {
    grpc::ServerBuilder builder;
    // Port 0 lets the system choose a free port; gRPC writes the chosen one to port_ during
    // BuildAndStart, so target() is of use only after that.
    builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(),
                             &port_);
    builder.RegisterService(aService);
    std::vector<
        std::unique_ptr<grpc::experimental::ServerInterceptorFactoryInterface>>
        creators;
    auto recorder = std::make_unique<path_recorder>();
    // The pointer is taken before ownership moves to the builder and then to the server. It stays
    // valid as long as server_ does, which is what paths() relies on.
    recorder_ = recorder.get();
    creators.push_back(std::move(recorder));
    builder.experimental().SetInterceptorCreators(std::move(creators));
    server_ = builder.BuildAndStart();
  }
  ~test_server() { server_->Shutdown(); }

  std::string target() const { return "127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> paths() const { return recorder_->paths(); }

 private:
  int port_ = 0;
  path_recorder* recorder_ = nullptr;
  std::unique_ptr<grpc::Server> server_;
};

TEST(ProtoService, DescriptorListsTheThreeUnaryMethodsInOrder) {
  // The service is looked up by its short name in the file that declares one of its messages, so
  // message and service must come from the same .proto file.
  const google::protobuf::ServiceDescriptor* service =
      kelto::KeltoInfoResponse::descriptor()->file()->FindServiceByName(
          "Kelto");
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(service->full_name(), "com.orvimtek.kelto.Kelto");
  EXPECT_EQ(std::string(kelto::Kelto::service_full_name()),
            "com.orvimtek.kelto.Kelto");
  // Fatal on a mismatch, because the loop below asks for methods 0 to 2 by index.
  ASSERT_EQ(service->method_count(), 3);
  const char* types[][2] = {
      {"google.protobuf.Empty", "com.orvimtek.kelto.KeltoInfoResponse"},
      {"com.orvimtek.kelto.VehicleEventRequest",
       "com.orvimtek.kelto.VehicleEventsResponse"},
      {"com.orvimtek.kelto.VehicleEventImageRequest",
       "com.orvimtek.kelto.VehicleEventImageResponse"}};
  for (int i = 0; i < 3; ++i) {
    const google::protobuf::MethodDescriptor* method = service->method(i);
    // For i = 0 the parts join to "/com.orvimtek.kelto.Kelto/GetInfo", the form of path that gRPC
    // puts on the wire.
    EXPECT_EQ("/" + service->full_name() + "/" + method->name(), kPaths[i]);
    EXPECT_EQ(method->input_type()->full_name(), types[i][0]);
    EXPECT_EQ(method->output_type()->full_name(), types[i][1]);
    EXPECT_FALSE(method->client_streaming() || method->server_streaming());
  }
}

TEST(ProtoService, StubSendsEachCallUnderItsPath) {
  // The generated base class with nothing overridden: the calls fail, yet their paths are still
  // recorded, which is all this test needs from the server.
  kelto::Kelto::Service skeleton;
  test_server server(&skeleton);
  auto stub = kelto::Kelto::NewStub(
      grpc::CreateChannel(server.target(), grpc::InsecureChannelCredentials()));
  std::vector<grpc::Status> statuses;
  {
    // A ClientContext serves a single call, so each call has its own in a block of its own.
    grpc::ClientContext context;
    kelto::KeltoInfoResponse response;
    statuses.push_back(
        stub->GetInfo(&context, google::protobuf::Empty(), &response));
  }
  {
    grpc::ClientContext context;
    kelto::VehicleEventsResponse response;
    statuses.push_back(stub->GetLatestVehicleEvents(
        &context, kelto::VehicleEventRequest(), &response));
  }
  {
    grpc::ClientContext context;
    kelto::VehicleEventImageResponse response;
    statuses.push_back(stub->LoadVehicleEventImages(
        &context, kelto::VehicleEventImageRequest(), &response));
  }
  // The calls are synchronous and made one after another, so the recorded order is the order of
  // kPaths, and an extra or repeated call would fail the comparison too.
  EXPECT_EQ(server.paths(), kPaths);
  // The skeleton's own bodies: UNIMPLEMENTED with an empty message.
  for (const grpc::Status& status : statuses) {
    EXPECT_EQ(status.error_code(), grpc::StatusCode::UNIMPLEMENTED);
    EXPECT_EQ(status.error_message(), "");
  }
}

TEST(ProtoService, ServerAnswersExactlyTheProtocolPaths) {
  answering_service service;
  test_server server(&service);

  kelto::VehicleEventRequest events_request;
  events_request.set_uuid("u-1");
  kelto::VehicleEventImageRequest images_request;
  images_request.set_event_id(7);
  // Serialized requests, one for each entry of kPaths at the same index.
  const std::string requests[] = {"", events_request.SerializeAsString(),
                                  images_request.SerializeAsString()};
  std::vector<std::string> answers;
  for (size_t i = 0; i < kPaths.size(); ++i) {
    const orvim_test::raw_reply reply =
        orvim_test::CallRaw(server.target(), kPaths[i], requests[i]);
    // Not fatal, so a failed call still adds its entry to answers and the indexes 0 to 2 below
    // stay valid.
    EXPECT_TRUE(reply.status.ok())
        << kPaths[i] << ": " << reply.status.error_message();
    answers.push_back(reply.bytes);
  }
  kelto::KeltoInfoResponse info;
  kelto::VehicleEventsResponse events;
  kelto::VehicleEventImageResponse images;
  ASSERT_TRUE(info.ParseFromString(answers[0]));
  ASSERT_TRUE(events.ParseFromString(answers[1]));
  ASSERT_TRUE(images.ParseFromString(answers[2]));
  // Parsing alone proves little, since protobuf accepts fields it does not know; these values show
  // that each path reached its own method.
  EXPECT_EQ(info.name(), "info");
  EXPECT_EQ(events.uuid(), "u-1");
  EXPECT_EQ(images.event_id(), 7u);

  // Each path differs from a real one in one part: the package, the service name, or the case of
  // the method's first letter. As answering_service overrides all three methods, UNIMPLEMENTED
  // here can't come from a skeleton body, only from a path that the server does not know.
  for (const char* other : {"/com.orvimtek.other.Kelto/GetInfo",
                            "/com.orvimtek.kelto.Station/GetInfo",
                            "/com.orvimtek.kelto.Kelto/getInfo"}) {
    EXPECT_EQ(
        orvim_test::CallRaw(server.target(), other, "").status.error_code(),
        grpc::StatusCode::UNIMPLEMENTED)
        << other;
  }
}

}  // namespace
