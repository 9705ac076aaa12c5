// Plausible vehicles made up from a seed and an event id, for the events a
// simulated station generates: cars, vans, buses and lorries in realistic
// shares, with plates, weights, axles, sizes and speeds to match, a few of
// them overweight, speeding or badly measured. Pure and thread-safe.
#ifndef ORVIM_TOOLS_STATION_SIM_SYNTHETIC_VEHICLE_H_
#define ORVIM_TOOLS_STATION_SIM_SYNTHETIC_VEHICLE_H_

#include <cstdint>

#include "src/orvim-proto/kelto.pb.h"

namespace station_sim {

// Returns the event with id aId of traffic aSeed: every field filled but
// timestamp and lane, which the caller sets. The same seed and id always
// give the same event, on every machine.
com::orvimtek::kelto::VehicleEvent SyntheticVehicle(uint64_t aSeed,
                                                    uint64_t aId);

}  // namespace station_sim

#endif  // ORVIM_TOOLS_STATION_SIM_SYNTHETIC_VEHICLE_H_
