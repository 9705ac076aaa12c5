/*
 * Builds the one-line texts that say why a run or a single call failed. The small helpers turn a
 * gRPC status into its code's name and message and a station into its uuid and name, masking what
 * came from the station, and the public functions put their sentences around these pieces.
 */
#include "archive/run_reason.h"

#include <cstring>

#include "core/text.h"
namespace Ostrel::Support::Orvim::Archive {

namespace {

// The name of a call's status code, as gRPC documents it.
const char* _T_code_name(grpc::StatusCode aCode) {
  // The order is that of the numeric codes from 0 to 16, since the code itself is the index: 14
  // gives "UNAVAILABLE". Moving an entry would misname codes.
  static const char* const kNames[] = {"OK",
                                       "CANCELLED",
                                       "UNKNOWN",
                                       "INVALID_ARGUMENT",
                                       "DEADLINE_EXCEEDED",
                                       "NOT_FOUND",
                                       "ALREADY_EXISTS",
                                       "PERMISSION_DENIED",
                                       "RESOURCE_EXHAUSTED",
                                       "FAILED_PRECONDITION",
                                       "ABORTED",
                                       "OUT_OF_RANGE",
                                       "UNIMPLEMENTED",
                                       "INTERNAL",
                                       "UNAVAILABLE",
                                       "DATA_LOSS",
                                       "UNAUTHENTICATED"};
  // The cast makes a negative code a huge index, so it fails the bounds test like any code above
  // 16 and reads as "UNKNOWN".
  const auto index = static_cast<size_t>(aCode);
  return index < sizeof kNames / sizeof kNames[0] ? kNames[index] : "UNKNOWN";
}

// "<uuid> (<name>)", with control bytes masked.
std::string _T_station(const std::string& aUuid, const std::string& aName) {
  return TextMaskControls(aUuid) + " (" + TextMaskControls(aName) + ")";
}

// " (<CODE>: <message>)", with control bytes masked.
std::string _T_detail(const grpc::Status& aStatus) {
  return std::string(" (") + _T_code_name(aStatus.error_code()) + ": " +
         TextMaskControls(aStatus.error_message()) + ")";
}

}  // namespace

std::string RunReason__Call(const char* aMethod, const std::string& aTarget,
                            const grpc::Status& aStatus) {
  const grpc::StatusCode code = aStatus.error_code();
  const std::string detail = _T_detail(aStatus);
  // A deadline that passed counts as unreachable too, even if the station was merely slow. These
  // two texts leave out the method, as the address is what matters then; every other code names
  // the method that failed.
  if (code == grpc::StatusCode::UNAVAILABLE ||
      code == grpc::StatusCode::DEADLINE_EXCEEDED) {
    return "station unreachable at " + aTarget + detail;
  }
  return std::string("station failed ") + aMethod + " at " + aTarget + detail;
}

std::string RunReason__Failure(const char* aMethod,
                               const grpc::Status& aStatus) {
  // The same code and message as in _T_detail, but without the parentheses, because here they are
  // the whole text after the method.
  return std::string(aMethod) + " " + _T_code_name(aStatus.error_code()) +
         ": " + TextMaskControls(aStatus.error_message());
}

std::string RunReason__OtherStation(
    const std::string& aRoot, const orvim::archive::StationIdentity& aBound,
    const com::orvimtek::kelto::KeltoInfoResponse& aInfo) {
  return "root " + aRoot + " belongs to station " +
         _T_station(aBound.uuid(), aBound.name()) + ", not to " +
         _T_station(aInfo.uuid(), aInfo.name()) + ": rebind=1 binds it anew";
}

std::string RunReason__Root(const std::string& aRoot, int aCode) {
  // Gives the symbolic name, such as "EACCES" for 13, and null for a number it doesn't know, which
  // is then shown as digits.
  const char* name = strerrorname_np(aCode);
  return "root " + aRoot + " is not writable (" +
         (name != nullptr ? name : std::to_string(aCode)) + ")";
}

}  // namespace Ostrel::Support::Orvim::Archive
