// How a run is stopped from any thread: a flag that every thread reads
// before it starts new work, and the station calls in flight, which are
// cancelled when the flag is set. Thread-safe.
#ifndef ORVIM_ARCHIVE_RUN_STOP_H_
#define ORVIM_ARCHIVE_RUN_STOP_H_

#include <grpcpp/grpcpp.h>

#include <atomic>
#include <mutex>
#include <set>

namespace Ostrel::Support::Orvim::Archive {

class run_stop {
 public:
  run_stop() = default;
  run_stop(const run_stop&) = delete;
  run_stop& operator=(const run_stop&) = delete;

  // Sets the flag. When aCancel, also cancels every call in flight and every
  // call registered afterwards.
  void stop(bool aCancel);

  // True once stop has been called.
  bool stopped() const { return stopped_.load(); }

  // Registers the call of aContext as in flight, cancelling it at once when
  // calls are being cancelled; forget ends its registration.
  void watch(grpc::ClientContext* aContext);
  void forget(grpc::ClientContext* aContext);

 private:
  std::atomic<bool> stopped_{false};
  std::mutex mutex_;
  bool cancelling_ = false;
  std::set<grpc::ClientContext*> calls_;
};

// Keeps a call registered with a run_stop while it lives.
class watched_call {
 public:
  watched_call(run_stop& aStop, grpc::ClientContext* aContext)
      : stop_(aStop), context_(aContext) {
    stop_.watch(context_);
  }
  ~watched_call() { stop_.forget(context_); }
  watched_call(const watched_call&) = delete;
  watched_call& operator=(const watched_call&) = delete;

 private:
  run_stop& stop_;
  grpc::ClientContext* const context_;
};

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_RUN_STOP_H_
