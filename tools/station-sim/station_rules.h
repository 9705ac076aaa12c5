// How a simulated station answers: its rules as functions of the scenario
// and the request, free of any server machinery. Thread-safe.
#ifndef ORVIM_TOOLS_STATION_SIM_STATION_RULES_H_
#define ORVIM_TOOLS_STATION_SIM_STATION_RULES_H_

#include <grpcpp/support/status.h>

#include <cstdint>
#include <optional>
#include <string>

#include "tools/station-sim/scenario.pb.h"

namespace station_sim {

// Returns the answer to GetLatestVehicleEvents: the events whose timestamp
// seconds lie in [from.seconds, to.seconds] (a missing bound leaves that side
// open) on one of the requested lanes (all lanes when none is requested),
// sorted by time and then event id, the first `limit` of them when a limit is
// set, with the request's uuid. vrp and vrp_distance do not filter.
com::orvimtek::kelto::VehicleEventsResponse SelectEvents(
    const orvim::sim::Scenario& aScenario,
    const com::orvimtek::kelto::VehicleEventRequest& aRequest);

// Fills aResponse with the answer to LoadVehicleEventImages: event id, plate
// and time of the first event with the requested id, and its images whose
// type is requested (all when no type is), in scenario order. Returns
// NOT_FOUND, leaving aResponse alone, when there is no such event.
grpc::Status SelectImages(
    const orvim::sim::Scenario& aScenario,
    const com::orvimtek::kelto::VehicleEventImageRequest& aRequest,
    com::orvimtek::kelto::VehicleEventImageResponse* aResponse);

// Returns the first fault of aScenario for a call of aMethod, about event
// aEventId when the method concerns one, or nullptr when none applies.
const orvim::sim::Fault* FindFault(const orvim::sim::Scenario& aScenario,
                                   const std::string& aMethod,
                                   std::optional<uint64_t> aEventId);

}  // namespace station_sim

#endif  // ORVIM_TOOLS_STATION_SIM_STATION_RULES_H_
