// Why a run that writes the archive stopped, in one line for the operator:
// the last line the run prints, which a service manager's journal shows.
// The log keeps the full detail. A station's text is shown with its control
// bytes as '?' (TextMaskControls), so that it cannot break the line or
// steer a terminal.
#ifndef ORVIM_ARCHIVE_RUN_REASON_H_
#define ORVIM_ARCHIVE_RUN_REASON_H_

#include <grpcpp/grpcpp.h>

#include <string>

#include "archive/state/state.pb.h"
#include "src/orvim-proto/kelto.pb.h"

namespace Ostrel::Support::Orvim::Archive {

// "station unreachable at <aTarget> (<CODE>: <message>)" when the station
// could not be reached in time, otherwise "station failed <aMethod> at
// <aTarget> (<CODE>: <message>)".
std::string RunReason__Call(const char* aMethod, const std::string& aTarget,
                            const grpc::Status& aStatus);

// "root <aRoot> belongs to station <uuid> (<name>), not to <uuid> (<name>):
// rebind=1 binds it anew", the first station aBound's, the second aInfo's.
std::string RunReason__OtherStation(
    const std::string& aRoot, const orvim::archive::StationIdentity& aBound,
    const com::orvimtek::kelto::KeltoInfoResponse& aInfo);

// "<aMethod> <CODE>: <message>": why one call failed, as the state keeps it
// for a failed event.
std::string RunReason__Failure(const char* aMethod,
                               const grpc::Status& aStatus);

// "root <aRoot> is not writable (<ENAME>)" for the error number aCode.
std::string RunReason__Root(const std::string& aRoot, int aCode);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_RUN_REASON_H_
