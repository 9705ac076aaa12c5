// The calls of a run to the station, each made with the run's deadline,
// cancelled when the run stops, and logged: an events call
// (GetLatestVehicleEvents) as the window pager plans it (window_pager.h),
// and the station's identity (GetInfo); and the channel they go over, which
// bounds what one answer may hold.
#ifndef ORVIM_ARCHIVE_STATION_CALLS_H_
#define ORVIM_ARCHIVE_STATION_CALLS_H_

#include <grpcpp/grpcpp.h>

#include <memory>
#include <string>

#include "archive/run_stop.h"
#include "archive/window_pager.h"
#include "src/orvim-proto/kelto.grpc.pb.h"

namespace Ostrel::Support::Orvim::Archive {

// The most bytes one answer of the station may hold, its pictures
// included: a bound on what one call makes the archive hold in memory.
constexpr int kMaxAnswerBytes = 64 << 20;

// Returns the channel of a run to the station at the gRPC target aTarget,
// as Wim::StationChannel__Create opens it, but refusing an answer over
// kMaxAnswerBytes: that call fails with RESOURCE_EXHAUSTED. Throws as
// Wim::StationChannel__Create does.
std::shared_ptr<grpc::Channel> StationCalls__Channel(
    const std::string& aTarget);

// The request for aCall: a new uuid, aDeadline as its timeout, the bounds
// that WindowPager__Bounds gives and the call's limit; every lane and no
// plate.
com::orvimtek::kelto::VehicleEventRequest StationCalls__EventsRequest(
    const pager_call& aCall, unsigned aDeadline);

// Sends aRequest, made for aCall, on aStub with a deadline of aDeadline
// seconds, registered with aStop while it runs, and returns its status:
// when it is ok, the answer is in *aEvents, logged "done:
// GetLatestVehicleEvents <from-to> (events:N)" with aCall's window; a
// failure is logged as Wim::CallFailure__Log does.
grpc::Status StationCalls__Events(
    com::orvimtek::kelto::Kelto::Stub& aStub, run_stop& aStop,
    const pager_call& aCall,
    const com::orvimtek::kelto::VehicleEventRequest& aRequest,
    unsigned aDeadline, com::orvimtek::kelto::VehicleEventsResponse* aEvents);

// Asks the station at aStub for its identity with a deadline of aDeadline
// seconds, registered with aStop while it runs, and returns the call's
// status: when it is ok, the answer is in *aInfo; a failure is logged as
// Wim::CallFailure__Log does.
grpc::Status StationCalls__Info(com::orvimtek::kelto::Kelto::Stub& aStub,
                                run_stop& aStop, unsigned aDeadline,
                                com::orvimtek::kelto::KeltoInfoResponse* aInfo);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_STATION_CALLS_H_
