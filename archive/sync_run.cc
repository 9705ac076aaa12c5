#include "archive/sync_run.h"

#include <chrono>
#include <exception>
#include <thread>
#include <utility>
#include <vector>

#include "archive/answer_events.h"
#include "core/errors.h"
#include "log/log.h"
#include "src/kelto/call_failure.h"
#include "src/kelto/event_paths.h"
#include "src/kelto/request_uuid.h"

namespace Ostrel::Support::Orvim::Archive {

namespace kelto = com::orvimtek::kelto;

namespace {

// The events request for aCall with the filters of aOptions.
kelto::VehicleEventRequest _T_events_request(const sync_options& aOptions,
                                             const pager_call& aCall) {
  kelto::VehicleEventRequest request;
  request.set_uuid(Wim::RequestUuid__New());
  for (const std::string& lane : aOptions.lanes_) request.add_lanes(lane);
  if (aOptions.plate_) {
    request.set_vrp(*aOptions.plate_);
    if (aOptions.distance_) request.set_vrp_distance(*aOptions.distance_);
  }
  request.set_timeout(aOptions.deadline_);
  const request_bounds bounds = WindowPager__Bounds(aCall);
  request.mutable_from()->set_seconds(bounds.from_seconds_);
  request.mutable_from()->set_nanos(0);
  request.mutable_to()->set_seconds(bounds.to_seconds_);
  request.mutable_to()->set_nanos(bounds.to_nanos_);
  request.set_limit(aCall.limit_);
  return request;
}

}  // namespace

sync_run::sync_run(const sync_options& aOptions, std::string aRoot, int aRootFd,
                   catalog_feed& aCatalog)
    : options_(aOptions),
      root_(std::move(aRoot)),
      root_fd_(aRootFd),
      catalog_(aCatalog) {}

int sync_run::run(const std::shared_ptr<grpc::Channel>& aChannel) {
  const auto start = std::chrono::steady_clock::now();
  const std::unique_ptr<kelto::Kelto::Stub> stub =
      kelto::Kelto::NewStub(aChannel);
  const event_export exporter(*aChannel, stop_, root_, options_.deadline_,
                              options_.parallel_, options_.refresh_);
  event_queue_t queue(options_.parallel_);
  std::vector<std::thread> workers;
  // Twice as many workers as image calls in flight: while one waits for the
  // disk to flush its event, another's call runs. One call at a time keeps
  // one worker, and the events in the order the station sent them.
  const unsigned count = options_.parallel_ == 1 ? 1 : 2 * options_.parallel_;
  for (unsigned i = 0; i < count; ++i) {
    workers.emplace_back([&] { work(exporter, queue); });
  }
  try {
    station(*stub);
    page(*stub, queue);
  } catch (const generic_error&) {
    // Logged where it was thrown.
    stop_.stop(false);
  } catch (const std::exception& e) {
    LOG_WRITE(LOG_ERROR, "fail: exception <%s>", e.what());
    stop_.stop(false);
  }
  queue.close();
  for (std::thread& worker : workers) worker.join();
  try {
    catalog_.finish();
  } catch (const generic_error&) {
    stop_.stop(false);
  }
  if (stop_.stopped()) report_.missed();
  const std::chrono::duration<double> seconds =
      std::chrono::steady_clock::now() - start;
  return report_.finish(seconds.count()) ? 0 : 70;
}

void sync_run::interrupt(int aSignal) {
  LOG_WRITE(LOG_WARNING, "fail: sync (stopped by signal %d)", aSignal);
  stop_.stop(true);
}

void sync_run::station(kelto::Kelto::Stub& aStub) {
  grpc::ClientContext context;
  context.set_deadline(std::chrono::system_clock::now() +
                       std::chrono::seconds(options_.deadline_));
  kelto::KeltoInfoResponse info;
  grpc::Status status;
  {
    const watched_call watched(stop_, &context);
    status = aStub.GetInfo(&context, google::protobuf::Empty(), &info);
  }
  if (!status.ok()) {
    Wim::CallFailure__Log(__FILE__, __LINE__, __func__, "GetInfo", status);
    return;
  }
  catalog_.station(info);
}

void sync_run::page(kelto::Kelto::Stub& aStub, event_queue_t& aQueue) {
  window_pager pager({options_.from_, options_.to_}, options_.page_);
  pager_call call;
  while (!stop_.stopped() && pager.next(&call)) {
    kelto::VehicleEventsResponse events;
    if (!callEvents(aStub, call, &events)) {
      stop_.stop(false);
      return;
    }
    switch (pager.report(
        static_cast<uint64_t>(events.events_size()),
        AnswerEvents__ReachNextSecond(events.events(), call.window_))) {
      case pager_verdict::take:
        break;
      case pager_verdict::split:
      case pager_verdict::retry:
        continue;
      case pager_verdict::give_up:
        LOG_WRITE(LOG_ERROR,
                  "fail: GetLatestVehicleEvents <%lld> (more than %u events "
                  "in one second)",
                  static_cast<long long>(call.window_.from_), call.limit_);
        report_.missed();
        continue;
    }
    for (const named_event& named :
         AnswerEvents__Distinct(events.mutable_events(), call.window_)) {
      report_.seen();
      const std::string& dirName = named.dir_name_;
      if (named.event_ == nullptr) {
        LOG_WRITE(LOG_ERROR,
                  "fail: GetLatestVehicleEvents <%s> (different events "
                  "under one name)",
                  dirName.c_str());
        report_.failed(dirName);
      } else if (!options_.refresh_ &&
                 EventExport__IsComplete(root_fd_, dirName)) {
        catalog_.heal(dirName);
        report_.skipped(dirName);
      } else if (!aQueue.push(std::move(*named.event_))) {
        return;
      }
    }
  }
}

bool sync_run::callEvents(kelto::Kelto::Stub& aStub, const pager_call& aCall,
                          kelto::VehicleEventsResponse* aEvents) {
  const kelto::VehicleEventRequest request = _T_events_request(options_, aCall);
  grpc::ClientContext context;
  context.set_deadline(std::chrono::system_clock::now() +
                       std::chrono::seconds(options_.deadline_));
  grpc::Status status;
  {
    const watched_call watched(stop_, &context);
    status = aStub.GetLatestVehicleEvents(&context, request, aEvents);
  }
  if (!status.ok()) {
    Wim::CallFailure__Log(__FILE__, __LINE__, __func__,
                          "GetLatestVehicleEvents", status);
    return false;
  }
  LOG_WRITE(LOG_INFO, "done: GetLatestVehicleEvents <%lld-%lld> (events:%d)",
            static_cast<long long>(aCall.window_.from_),
            static_cast<long long>(aCall.window_.to_), aEvents->events_size());
  return true;
}

void sync_run::work(const event_export& aExport, event_queue_t& aQueue) {
  kelto::VehicleEvent event;
  while (aQueue.pop(&event)) {
    // Once the run stops, the events still waiting are dropped.
    if (stop_.stopped()) continue;
    const std::string dirName = Wim::EventPaths__DirName(event);
    try {
      uint64_t bytes = 0;
      exported_event done;
      const event_export::outcome outcome = aExport.add(event, &bytes, &done);
      if (outcome == event_export::outcome::exported) {
        catalog_.add(dirName, done.record_, done.completed_at_);
        report_.exported(dirName, bytes);
      } else if (outcome == event_export::outcome::failed) {
        report_.failed(dirName);
      }
    } catch (const generic_error&) {
      // A file could not be written or read, which the code that threw has
      // logged: the next events would fare no better.
      report_.failed(dirName);
      stop_.stop(false);
    } catch (const std::exception& e) {
      LOG_WRITE(LOG_ERROR, "fail: exception <%s>", e.what());
      report_.failed(dirName);
      stop_.stop(false);
    }
  }
}

}  // namespace Ostrel::Support::Orvim::Archive
