/*
 * Sorts pointers to the scenario's events once, so that an index means a place in key order and
 * the indexed methods need no search. Find walks the scenario itself instead, so the first listed
 * event with an id wins.
 */
#include "tools/station-sim/scenario_events.h"

#include <algorithm>

#include "tools/station-sim/event_picture.h"

namespace station_sim {

using com::orvimtek::kelto::VehicleEvent;

scenario_events::scenario_events(const orvim::sim::Scenario& aScenario)
    : scenario_(aScenario) {
  for (const orvim::sim::Event& event : aScenario.events()) {
    // Adding or removing scenario events later could leave these pointers dangling.
    sorted_.push_back(&event.event());
  }
  std::stable_sort(sorted_.begin(), sorted_.end(),
                   [](const VehicleEvent* aLeft, const VehicleEvent* aRight) {
                     return KeyOf(*aLeft) < KeyOf(*aRight);
                   });
}

uint64_t scenario_events::Count() const { return sorted_.size(); }

// aIndex must be below Count(); it is not checked.
event_key scenario_events::Key(uint64_t aIndex) const {
  return KeyOf(*sorted_[aIndex]);
}

const std::string& scenario_events::Lane(uint64_t aIndex) const {
  return sorted_[aIndex]->lane();
}

VehicleEvent scenario_events::Event(uint64_t aIndex) const {
  return *sorted_[aIndex];
}

std::optional<orvim::sim::Event> scenario_events::Find(uint64_t aId) const {
  for (const orvim::sim::Event& event : scenario_.events()) {
    if (event.event().event_id() != aId) continue;
    // The images are added to a copy, so the shared scenario stays unchanged.
    orvim::sim::Event found = event;
    if (!found.has_images()) {
      *found.mutable_images() = SynthesizedImages(found.event(), 0);
    }
    return found;
  }
  return std::nullopt;
}

}  // namespace station_sim
