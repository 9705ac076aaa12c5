/*
 * Makes the station's gRPC calls, each with a deadline and registered with the run's stop object
 * so that another thread can cancel it. The public functions supply the request and the stub's
 * method, and one template does the rest: context, registration, call and failure log. An events
 * query takes two steps, building the request and then sending it.
 */
#include "archive/station_calls.h"

#include <chrono>

#include "log/log.h"
#include "src/kelto/call_failure.h"
#include "src/kelto/request_uuid.h"
#include "src/kelto/station_channel.h"

namespace Ostrel::Support::Orvim::Archive {

namespace kelto = com::orvimtek::kelto;

namespace {

// Makes the call aCall(context) with a deadline of aDeadline seconds,
// registered with aStop while it runs, and returns its status; a failure is
// logged as Wim::CallFailure__Log does, naming aMethod.
template <typename call_t>
grpc::Status _T_call(run_stop& aStop, unsigned aDeadline, const char* aMethod,
                     const call_t& aCall) {
  // A context serves one call only, so each call gets a fresh one.
  grpc::ClientContext context;
  // The deadline is a point in time, so it counts from here and not from when the call starts.
  context.set_deadline(std::chrono::system_clock::now() +
                       std::chrono::seconds(aDeadline));
  grpc::Status status;
  {
    // Ends its registration before the context is destroyed, so stop never cancels through a
    // dangling pointer. If calls are already being cancelled, this one is cancelled before it
    // begins.
    const watched_call watched(aStop, &context);
    status = aCall(&context);
  }
  if (!status.ok()) {
    Wim::CallFailure__Log(__FILE__, __LINE__, __func__, aMethod, status);
  }
  return status;
}

}  // namespace

std::shared_ptr<grpc::Channel> StationCalls__Channel(
    const std::string& aTarget) {
  return Wim::StationChannel__CreateBounded(aTarget.c_str(), kMaxAnswerBytes);
}

// The request carries its own uuid and the time limit in seconds, which StationCalls__Events sets
// separately as the call's deadline.
kelto::VehicleEventRequest StationCalls__EventsRequest(const pager_call& aCall,
                                                       unsigned aDeadline) {
  kelto::VehicleEventRequest request;
  request.set_uuid(Wim::RequestUuid__New());
  request.set_timeout(aDeadline);
  const request_bounds bounds = WindowPager__Bounds(aCall);
  request.mutable_from()->set_seconds(bounds.from_seconds_);
  request.mutable_from()->set_nanos(0);
  request.mutable_to()->set_seconds(bounds.to_seconds_);
  request.mutable_to()->set_nanos(bounds.to_nanos_);
  request.set_limit(aCall.limit_);
  return request;
}

// aRequest alone decides what is asked; aCall serves just the log line, so both should describe
// the same window.
grpc::Status StationCalls__Events(kelto::Kelto::Stub& aStub, run_stop& aStop,
                                  const pager_call& aCall,
                                  const kelto::VehicleEventRequest& aRequest,
                                  unsigned aDeadline,
                                  kelto::VehicleEventsResponse* aEvents) {
  const grpc::Status status = _T_call(
      aStop, aDeadline, "GetLatestVehicleEvents",
      [&](grpc::ClientContext* aContext) {
        return aStub.GetLatestVehicleEvents(aContext, aRequest, aEvents);
      });
  if (status.ok()) {
    LOG_WRITE(LOG_INFO, "done: GetLatestVehicleEvents <%lld-%lld> (events:%d)",
              static_cast<long long>(aCall.window_.from_),
              static_cast<long long>(aCall.window_.to_),
              aEvents->events_size());
  }
  return status;
}

grpc::Status StationCalls__Info(kelto::Kelto::Stub& aStub, run_stop& aStop,
                                unsigned aDeadline,
                                kelto::KeltoInfoResponse* aInfo) {
  return _T_call(
      aStop, aDeadline, "GetInfo", [&](grpc::ClientContext* aContext) {
        return aStub.GetInfo(aContext, google::protobuf::Empty(), aInfo);
      });
}

}  // namespace Ostrel::Support::Orvim::Archive
