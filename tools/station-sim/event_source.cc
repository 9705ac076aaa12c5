/*
 * Compares keys through std::tie, so a later field decides only when all earlier ones are equal,
 * and builds keys from an event's timestamp and id.
 */
#include "tools/station-sim/event_source.h"

#include <tuple>

namespace station_sim {

bool operator<(const event_key& aLeft, const event_key& aRight) {
  return std::tie(aLeft.seconds_, aLeft.nanos_, aLeft.id_) <
         std::tie(aRight.seconds_, aRight.nanos_, aRight.id_);
}

event_key KeyOf(const com::orvimtek::kelto::VehicleEvent& aEvent) {
  return {aEvent.timestamp().seconds(), aEvent.timestamp().nanos(),
          aEvent.event_id()};
}

}  // namespace station_sim
