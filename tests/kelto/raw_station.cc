/*
 * Serves calls without knowing their message types: the service makes a reactor for each incoming
 * call, which reads the request as raw bytes, asks the answer function and sends back its bytes or
 * status. The reactors share that one function by reference, so it must bear concurrent calls and
 * the service must outlive them. The server starts in the constructor and is shut down in the
 * destructor, before the service is released.
 */
#include "tests/kelto/raw_station.h"

#include <utility>
#include <vector>

namespace orvim_test {

namespace {

std::string _T_bytes(const grpc::ByteBuffer& aBuffer) {
  std::vector<grpc::Slice> slices;
  std::string bytes;
  if (aBuffer.Valid() && aBuffer.Dump(&slices).ok()) {
    for (const grpc::Slice& slice : slices) {
      bytes.append(reinterpret_cast<const char*>(slice.begin()), slice.size());
    }
  }
  return bytes;
}

// One call: reads the request, then answers and finishes.
class _T_call : public grpc::ServerGenericBidiReactor {
 public:
  _T_call(const raw_answer_fn& anAnswer, std::string aMethod)
      : answer_(anAnswer), method_(std::move(aMethod)) {
    StartRead(&request_);
  }

  void OnReadDone(bool anOk) override {
    if (!anOk) {
      Finish(grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "no request"));
      return;
    }
    const raw_answer answer = answer_(method_, _T_bytes(request_));
    // An OK status without bytes finishes here with no message written, which the client sees as a
    // missing response.
    if (!answer.status.ok() || !answer.bytes) {
      Finish(answer.status);
      return;
    }
    grpc::Slice slice(*answer.bytes);
    // Kept in a member because the buffer must stay alive until the write is done, after this
    // method has returned.
    response_ = grpc::ByteBuffer(&slice, 1);
    StartWriteAndFinish(&response_, grpc::WriteOptions(), grpc::Status::OK);
  }

  // gRPC calls nothing on the reactor after this, so it can free itself.
  void OnDone() override { delete this; }

 private:
  const raw_answer_fn& answer_;
  const std::string method_;
  grpc::ByteBuffer request_;
  grpc::ByteBuffer response_;
};

}  // namespace

class raw_station::service : public grpc::CallbackGenericService {
 public:
  explicit service(raw_answer_fn anAnswer) : answer_(std::move(anAnswer)) {}

  grpc::ServerGenericBidiReactor* CreateReactor(
      grpc::GenericCallbackServerContext* aContext) override {
    return new _T_call(answer_, aContext->method());
  }

 private:
  const raw_answer_fn answer_;
};

raw_station::raw_station(raw_answer_fn aAnswer)
    : service_(std::make_unique<service>(std::move(aAnswer))) {
  // Port 0 in the address lets the system choose; the number is known only after BuildAndStart.
  int port = 0;
  grpc::ServerBuilder builder;
  builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(),
                           &port);
  builder.RegisterCallbackGenericService(service_.get());
  server_ = builder.BuildAndStart();
  address_ = "127.0.0.1:" + std::to_string(port);
}

raw_station::~raw_station() { server_->Shutdown(); }

std::shared_ptr<grpc::Channel> raw_station::channel() const {
  grpc::ChannelArguments args;
  // -1 lifts gRPC's default limit of 4 MB, which responses above the flat threshold would exceed.
  args.SetMaxReceiveMessageSize(-1);
  return grpc::CreateCustomChannel(address_, grpc::InsecureChannelCredentials(),
                                   args);
}

}  // namespace orvim_test
