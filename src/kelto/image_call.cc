/*
 * Builds the image request and sends it by method path through FlatResponse__Call instead of the
 * generated stub, so that a very large response is parsed from one block.
 */
#include "src/kelto/image_call.h"

#include <string>

#include "src/kelto/flat_response.h"
#include "src/orvim-proto/kelto.grpc.pb.h"

namespace Ostrel::Support::Orvim::Wim {

namespace kelto = com::orvimtek::kelto;

kelto::VehicleEventImageRequest ImageCall__Request(uint64_t anEventId) {
  kelto::VehicleEventImageRequest request;
  for (const kelto::ImageType type :
       {kelto::OVERVIEW, kelto::OVERVIEWB, kelto::PATCH, kelto::PATCHB,
        kelto::FULL, kelto::FULLB}) {
    request.add_types(type);
  }
  request.set_event_id(anEventId);
  return request;
}

grpc::Status ImageCall__Load(grpc::Channel& aChannel,
                             grpc::ClientContext* aContext,
                             const kelto::VehicleEventImageRequest& aRequest,
                             kelto::VehicleEventImageResponse* aResponse) {
  // Composed once, on the first call; the language makes concurrent first calls wait until a local
  // static is initialised. The leading slash belongs to the path that a generic call needs.
  static const std::string method = std::string("/") +
                                    kelto::Kelto::service_full_name() +
                                    "/LoadVehicleEventImages";
  return FlatResponse__Call(aChannel, method, aContext, aRequest, aResponse);
}

}  // namespace Ostrel::Support::Orvim::Wim
