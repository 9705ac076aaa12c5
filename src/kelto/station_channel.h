// The channel to the station, as every program of the project opens it.
#ifndef ORVIM_SRC_KELTO_STATION_CHANNEL_H_
#define ORVIM_SRC_KELTO_STATION_CHANNEL_H_

#include <grpcpp/grpcpp.h>

#include <memory>

namespace Ostrel::Support::Orvim::Wim {

// Returns a channel to the station at the gRPC target aTarget (the value of
// RPC_TARGET), with the credentials of Channel__Credentials and no limit on
// the size of a response, and routes the RPC libraries' diagnostics into the
// log. Throws external_error, after a level 1 log line, when a TLS setting
// cannot be used. No call is made.
std::shared_ptr<grpc::Channel> StationChannel__Create(const char* aTarget);

// Returns a channel as StationChannel__Create does, but one that refuses a
// response over aMaxResponseBytes bytes: such a call fails with
// RESOURCE_EXHAUSTED, and the response is not kept.
std::shared_ptr<grpc::Channel> StationChannel__CreateBounded(
    const char* aTarget, int aMaxResponseBytes);

}  // namespace Ostrel::Support::Orvim::Wim

#endif  // ORVIM_SRC_KELTO_STATION_CHANNEL_H_
