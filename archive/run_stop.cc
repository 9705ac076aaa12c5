/*
 * Shares a stop flag and a set of running gRPC calls between threads, the set guarded by a mutex.
 */
#include "archive/run_stop.h"

namespace Ostrel::Support::Orvim::Archive {

void run_stop::stop(bool aCancel) {
  stopped_.store(true);
  if (!aCancel) return;
  // Under the lock, a call is either in the set now or sees cancelling_ in watch. forget waits for
  // this loop, so no context is destroyed during it.
  std::lock_guard<std::mutex> lock(mutex_);
  cancelling_ = true;
  for (grpc::ClientContext* context : calls_) context->TryCancel();
}

void run_stop::watch(grpc::ClientContext* aContext) {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.insert(aContext);
  if (cancelling_) aContext->TryCancel();
}

void run_stop::forget(grpc::ClientContext* aContext) {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.erase(aContext);
}

}  // namespace Ostrel::Support::Orvim::Archive
