// The events a scenario lists, as an event source. Thread-safe.
#ifndef ORVIM_TOOLS_STATION_SIM_SCENARIO_EVENTS_H_
#define ORVIM_TOOLS_STATION_SIM_SCENARIO_EVENTS_H_

#include <vector>

#include "tools/station-sim/event_source.h"

namespace station_sim {

// The events of a scenario sorted by time and id (events with equal keys in
// scenario order). Find looks them up in scenario order, and gives an event
// without an image list the six synthesized kinds.
class scenario_events final : public event_source_like {
 public:
  // Serves the events of aScenario, which must outlive the object.
  explicit scenario_events(const orvim::sim::Scenario& aScenario);
  scenario_events(const scenario_events&) = delete;
  scenario_events& operator=(const scenario_events&) = delete;

  uint64_t Count() const override;
  event_key Key(uint64_t aIndex) const override;
  const std::string& Lane(uint64_t aIndex) const override;
  com::orvimtek::kelto::VehicleEvent Event(uint64_t aIndex) const override;
  std::optional<orvim::sim::Event> Find(uint64_t aId) const override;

 private:
  const orvim::sim::Scenario& scenario_;
  std::vector<const com::orvimtek::kelto::VehicleEvent*> sorted_;
};

}  // namespace station_sim

#endif  // ORVIM_TOOLS_STATION_SIM_SCENARIO_EVENTS_H_
