// The call that fetches an event's images: LoadVehicleEventImages, whose
// responses carry the pictures and can be very large, read as flat
// responses (flat_response.h).
#ifndef ORVIM_SRC_KELTO_IMAGE_CALL_H_
#define ORVIM_SRC_KELTO_IMAGE_CALL_H_

#include <grpcpp/grpcpp.h>

#include <cstdint>

#include "src/orvim-proto/kelto.pb.h"

namespace Ostrel::Support::Orvim::Wim {

// Returns a request for every kind of image of event anEventId, in the
// order OVERVIEW, OVERVIEWB, PATCH, PATCHB, FULL, FULLB; no timeout.
com::orvimtek::kelto::VehicleEventImageRequest ImageCall__Request(
    uint64_t anEventId);

// Makes the blocking call with aRequest on aChannel in aContext and fills
// *aResponse. Returns the call's status, as the generated stub's call does.
// Thread-safe: calls may run on several threads at once.
grpc::Status ImageCall__Load(
    grpc::Channel& aChannel, grpc::ClientContext* aContext,
    const com::orvimtek::kelto::VehicleEventImageRequest& aRequest,
    com::orvimtek::kelto::VehicleEventImageResponse* aResponse);

}  // namespace Ostrel::Support::Orvim::Wim

#endif  // ORVIM_SRC_KELTO_IMAGE_CALL_H_
