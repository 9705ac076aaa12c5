#include "tools/station-sim/station_rules.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "tools/station-sim/event_picture.h"

namespace station_sim {

namespace {

using com::orvimtek::kelto::ImageType;
using com::orvimtek::kelto::VehicleEvent;

bool _T_in_window(const VehicleEvent& aEvent,
                  const com::orvimtek::kelto::VehicleEventRequest& aRequest) {
  const int64_t seconds = aEvent.timestamp().seconds();
  return (!aRequest.has_from() || seconds >= aRequest.from().seconds()) &&
         (!aRequest.has_to() || seconds <= aRequest.to().seconds());
}

bool _T_on_lanes(const VehicleEvent& aEvent,
                 const com::orvimtek::kelto::VehicleEventRequest& aRequest) {
  const auto& lanes = aRequest.lanes();
  return lanes.empty() ||
         std::find(lanes.begin(), lanes.end(), aEvent.lane()) != lanes.end();
}

bool _T_earlier(const VehicleEvent* aLeft, const VehicleEvent* aRight) {
  return std::make_tuple(aLeft->timestamp().seconds(),
                         aLeft->timestamp().nanos(), aLeft->event_id()) <
         std::make_tuple(aRight->timestamp().seconds(),
                         aRight->timestamp().nanos(), aRight->event_id());
}

// The six kinds, synthesized, for an event whose scenario lists no images.
orvim::sim::ImageList _T_default_images(const VehicleEvent& aEvent) {
  orvim::sim::ImageList images;
  for (int type = com::orvimtek::kelto::ImageType_MIN;
       type <= com::orvimtek::kelto::ImageType_MAX; ++type) {
    orvim::sim::Image* image = images.add_items();
    image->set_id(std::to_string(aEvent.event_id()) + "-" +
                  com::orvimtek::kelto::ImageType_Name(type));
    image->set_type(static_cast<ImageType>(type));
  }
  return images;
}

}  // namespace

com::orvimtek::kelto::VehicleEventsResponse SelectEvents(
    const orvim::sim::Scenario& aScenario,
    const com::orvimtek::kelto::VehicleEventRequest& aRequest) {
  std::vector<const VehicleEvent*> chosen;
  for (const orvim::sim::Event& event : aScenario.events()) {
    if (_T_in_window(event.event(), aRequest) &&
        _T_on_lanes(event.event(), aRequest)) {
      chosen.push_back(&event.event());
    }
  }
  std::stable_sort(chosen.begin(), chosen.end(), _T_earlier);
  if (aRequest.has_limit() && chosen.size() > aRequest.limit()) {
    chosen.resize(aRequest.limit());
  }
  com::orvimtek::kelto::VehicleEventsResponse response;
  response.set_uuid(aRequest.uuid());
  for (const VehicleEvent* event : chosen) *response.add_events() = *event;
  return response;
}

grpc::Status SelectImages(
    const orvim::sim::Scenario& aScenario,
    const com::orvimtek::kelto::VehicleEventImageRequest& aRequest,
    com::orvimtek::kelto::VehicleEventImageResponse* aResponse) {
  const auto& events = aScenario.events();
  const auto found = std::find_if(
      events.begin(), events.end(), [&](const orvim::sim::Event& aEvent) {
        return aEvent.event().event_id() == aRequest.event_id();
      });
  if (found == events.end()) {
    return grpc::Status(grpc::StatusCode::NOT_FOUND,
                        "no event " + std::to_string(aRequest.event_id()));
  }
  const VehicleEvent& event = found->event();
  aResponse->set_event_id(event.event_id());
  aResponse->set_vrp(event.vrp());
  if (event.has_timestamp()) {
    *aResponse->mutable_timestamp() = event.timestamp();
  }
  orvim::sim::ImageList defaults;
  const orvim::sim::ImageList* images = &found->images();
  if (!found->has_images()) {
    defaults = _T_default_images(event);
    images = &defaults;
  }
  const auto& types = aRequest.types();
  for (const orvim::sim::Image& image : images->items()) {
    if (!types.empty() &&
        std::find(types.begin(), types.end(), image.type()) == types.end()) {
      continue;
    }
    com::orvimtek::kelto::VehicleImage* out = aResponse->add_images();
    out->set_id(image.id());
    out->set_type(image.type());
    if (event.has_timestamp()) *out->mutable_timestamp() = event.timestamp();
    out->set_image(image.has_data()
                       ? image.data()
                       : EventPicture(event, image.type(), image.size()));
  }
  return grpc::Status::OK;
}

const orvim::sim::Fault* FindFault(const orvim::sim::Scenario& aScenario,
                                   const std::string& aMethod,
                                   std::optional<uint64_t> aEventId) {
  for (const orvim::sim::Fault& fault : aScenario.faults()) {
    if (fault.method() != aMethod) continue;
    if (!fault.has_event_id() || fault.event_id() == aEventId) return &fault;
  }
  return nullptr;
}

}  // namespace station_sim
