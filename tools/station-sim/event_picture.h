// Synthesized pictures of vehicle events, for events whose scenario gives no
// image bytes. Thread-safe.
#ifndef ORVIM_TOOLS_STATION_SIM_EVENT_PICTURE_H_
#define ORVIM_TOOLS_STATION_SIM_EVENT_PICTURE_H_

#include <cstdint>
#include <string>

#include "src/orvim-proto/kelto.pb.h"
#include "tools/station-sim/scenario.pb.h"

namespace station_sim {

// Width and height of a synthesized picture, in pixels.
const int kPictureWidth = 320;
const int kPictureHeight = 240;

// Returns a JPEG picture of image kind aType of aEvent: a gradient whose tint
// tells the kind, with the event id, the plate and the kind's name written in
// block letters. It is padded to aSize bytes when that is larger (PadJpeg).
std::string EventPicture(const com::orvimtek::kelto::VehicleEvent& aEvent,
                         int aType, uint64_t aSize);

// Returns the picture list of an event whose pictures are all synthesized:
// the six kinds OVERVIEW to FULLB in that order, with ids
// "<event_id>-<KIND>" and size aSize.
orvim::sim::ImageList SynthesizedImages(
    const com::orvimtek::kelto::VehicleEvent& aEvent, uint64_t aSize);

}  // namespace station_sim

#endif  // ORVIM_TOOLS_STATION_SIM_EVENT_PICTURE_H_
