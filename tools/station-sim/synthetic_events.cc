#include "tools/station-sim/synthetic_events.h"

#include <utility>

#include "tools/station-sim/event_picture.h"
#include "tools/station-sim/synthetic_vehicle.h"

namespace station_sim {

namespace {

const uint64_t kNanosPerSecond = 1000000000;

}  // namespace

synthetic_events::synthetic_events(synthetic_traffic aTraffic,
                                   std::function<uint64_t()> aCount)
    : traffic_(std::move(aTraffic)), count_(std::move(aCount)) {}

uint64_t synthetic_events::Count() const { return count_(); }

event_key synthetic_events::Key(uint64_t aIndex) const {
  // floor(n * span / per) without overflowing on n * span: with n = a * per
  // + b and span = q * per + r it is n * q + a * r + floor(b * r / per), and
  // b * r stays below per squared, which fits for a 32-bit per.
  const uint64_t span = static_cast<uint64_t>(traffic_.span_ns_);
  const uint64_t per = traffic_.per_span_;
  const uint64_t offset = aIndex * (span / per) + aIndex / per * (span % per) +
                          aIndex % per * (span % per) / per;
  const uint64_t nanos =
      static_cast<uint64_t>(traffic_.start_.nanos()) + offset;
  return {
      traffic_.start_.seconds() + static_cast<int64_t>(nanos / kNanosPerSecond),
      static_cast<int32_t>(nanos % kNanosPerSecond),
      traffic_.first_id_ + aIndex};
}

const std::string& synthetic_events::Lane(uint64_t aIndex) const {
  return traffic_.lanes_[aIndex % traffic_.lanes_.size()];
}

com::orvimtek::kelto::VehicleEvent synthetic_events::Event(
    uint64_t aIndex) const {
  const event_key key = Key(aIndex);
  com::orvimtek::kelto::VehicleEvent event =
      SyntheticVehicle(traffic_.seed_, key.id_);
  event.mutable_timestamp()->set_seconds(key.seconds_);
  event.mutable_timestamp()->set_nanos(key.nanos_);
  event.set_lane(Lane(aIndex));
  return event;
}

std::optional<orvim::sim::Event> synthetic_events::Find(uint64_t aId) const {
  if (aId < traffic_.first_id_ || aId - traffic_.first_id_ >= Count()) {
    return std::nullopt;
  }
  orvim::sim::Event found;
  *found.mutable_event() = Event(aId - traffic_.first_id_);
  *found.mutable_images() =
      SynthesizedImages(found.event(), traffic_.image_size_);
  return found;
}

}  // namespace station_sim
