// The text of an event's "event.json": the event's fields as one line of
// JSON-like text, written byte for byte as the station sent them (no
// escaping), without a line feed.
#ifndef ORVIM_SRC_KELTO_EVENT_TEXT_H_
#define ORVIM_SRC_KELTO_EVENT_TEXT_H_

#include <string>

#include "src/orvim-proto/kelto.pb.h"

namespace Ostrel::Support::Orvim::Wim {

// Returns the text of the event file of aEvent.
std::string EventText__Compose(
    const com::orvimtek::kelto::VehicleEvent& aEvent);

}  // namespace Ostrel::Support::Orvim::Wim

#endif  // ORVIM_SRC_KELTO_EVENT_TEXT_H_
