// How a simulated station answers: its rules as functions of its events, the
// scenario and the request, free of any server machinery. Thread-safe.
#ifndef ORVIM_TOOLS_STATION_SIM_STATION_RULES_H_
#define ORVIM_TOOLS_STATION_SIM_STATION_RULES_H_

#include <grpcpp/support/status.h>

#include <cstdint>
#include <optional>
#include <string>

#include "tools/station-sim/scenario.pb.h"
#include "tools/station-sim/station_events.h"

namespace station_sim {

// Returns the answer to GetLatestVehicleEvents: the events of aEvents whose
// time lies between from and to as aRule compares them (with SECONDS, the
// timestamp seconds in [from.seconds, to.seconds]; a missing bound leaves
// that side open) on one of the requested lanes (all lanes when none is
// requested), sorted by time and then event id; when a limit is set, only
// `limit` of them: the first ones with EARLIEST, the last ones with LATEST,
// sent in time order all the same. The answer carries the request's uuid;
// vrp and vrp_distance do not filter. Finding the window takes a binary
// search per source; only the events visited until the limit is reached are
// looked at, and only those kept are made whole.
com::orvimtek::kelto::VehicleEventsResponse SelectEvents(
    const station_events& aEvents,
    const com::orvimtek::kelto::VehicleEventRequest& aRequest,
    orvim::sim::LimitOrder aOrder,
    orvim::sim::BoundRule aRule = orvim::sim::SECONDS);

// Fills aResponse with the answer to LoadVehicleEventImages: event id (the
// event's answer_event_id when it has one), plate and time of the first
// event with the requested id (the scenario's events first, then the
// generated ones, then the live ones), and its images whose
// type is requested (all when no type is), in their listed order. Returns
// NOT_FOUND, leaving aResponse alone, when there is no such event.
grpc::Status SelectImages(
    const station_events& aEvents,
    const com::orvimtek::kelto::VehicleEventImageRequest& aRequest,
    com::orvimtek::kelto::VehicleEventImageResponse* aResponse);

// Returns the first fault of aScenario for a call of aMethod, about event
// aEventId when the method concerns one, or nullptr when none applies.
const orvim::sim::Fault* FindFault(const orvim::sim::Scenario& aScenario,
                                   const std::string& aMethod,
                                   std::optional<uint64_t> aEventId);

}  // namespace station_sim

#endif  // ORVIM_TOOLS_STATION_SIM_STATION_RULES_H_
