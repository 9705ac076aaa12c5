// Scenarios of the station simulator: what a simulated station serves and
// which faults it injects (the message orvim::sim::Scenario, generated from
// scenario.proto). Reading them from JSON, checking them, and the built-in
// one. All functions are thread-safe.
#ifndef ORVIM_TOOLS_STATION_SIM_SCENARIO_H_
#define ORVIM_TOOLS_STATION_SIM_SCENARIO_H_

#include <cstdint>
#include <string>

#include "tools/station-sim/scenario.pb.h"

namespace station_sim {

// Parses a JSON scenario (Protocol Buffers' JSON form of orvim::sim::Scenario;
// unknown names are errors) and checks it with CheckScenario; throws
// std::runtime_error with the parser's message on bad input.
orvim::sim::Scenario ParseScenario(const std::string& aJson);

// Throws std::runtime_error naming the first part of aScenario that cannot
// be served as written: a fault with an unknown method, an event id on a
// method other than LoadVehicleEventImages, or a code that is not a gRPC
// status code; a limit_order that is neither EARLIEST nor LATEST; a
// bound_rule that is not one of BoundRule's; generated
// events with only one of from and to, a window that is not a valid time
// range of less than 285 years, or ids that pass 2^64 - 1 or include an id
// of `events`; a live_seconds other than 0 or 0.001 to 86400; live events
// without an id left for them.
void CheckScenario(const orvim::sim::Scenario& aScenario);

// Returns the id of generated event 0 of aScenario: generated.first_id when
// set, otherwise one more than the largest event id of `events` (1 when
// there are none).
uint64_t FirstGeneratedId(const orvim::sim::Scenario& aScenario);

// Returns the id of the first live event of aScenario: one more than the
// largest id of its events, generated ones included (1 when there are none).
uint64_t FirstLiveId(const orvim::sim::Scenario& aScenario);

// The built-in scenario, with event times in the hour before aNow (seconds
// since the epoch): a station with two lanes and a dozen events, most of them
// on lane "PI-PL-W1".
orvim::sim::Scenario BuiltInScenario(int64_t aNow);

}  // namespace station_sim

#endif  // ORVIM_TOOLS_STATION_SIM_SCENARIO_H_
