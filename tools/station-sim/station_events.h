// The events a simulated station serves: the scenario's own, its generated
// ones and the live ones that appear while it serves, each as an event
// source. Thread-safe.
#ifndef ORVIM_TOOLS_STATION_SIM_STATION_EVENTS_H_
#define ORVIM_TOOLS_STATION_SIM_STATION_EVENTS_H_

#include <google/protobuf/timestamp.pb.h>

#include <functional>
#include <memory>
#include <vector>

#include "tools/station-sim/scenario_events.h"
#include "tools/station-sim/synthetic_events.h"

namespace station_sim {

// Returns the nanoseconds since the station started; thread-safe, and never
// less than before.
using elapsed_clock_t = std::function<int64_t()>;

class station_events {
 public:
  // Serves aScenario, which must pass CheckScenario and outlive the object.
  // aStart is the time the station started: generated events without a
  // window fill the 24 hours before its second; live event n (from 0) is
  // stamped aStart + (n + 1) * live_seconds and is there once aElapsed
  // reaches (n + 1) * live_seconds.
  station_events(const orvim::sim::Scenario& aScenario,
                 const google::protobuf::Timestamp& aStart,
                 elapsed_clock_t aElapsed);
  station_events(const station_events&) = delete;
  station_events& operator=(const station_events&) = delete;

  // Returns the sources in the order an event id is looked up: the
  // scenario's events, the generated ones when there are any, the live ones
  // when they are on.
  const std::vector<const event_source_like*>& Sources() const;

 private:
  scenario_events listed_;
  std::unique_ptr<synthetic_events> generated_;
  std::unique_ptr<synthetic_events> live_;
  std::vector<const event_source_like*> sources_;
};

}  // namespace station_sim

#endif  // ORVIM_TOOLS_STATION_SIM_STATION_EVENTS_H_
