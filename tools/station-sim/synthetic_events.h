// Vehicle events made up from their number and never stored: the generated
// events of a scenario and the live ones that appear while it is served.
// Thread-safe.
#ifndef ORVIM_TOOLS_STATION_SIM_SYNTHETIC_EVENTS_H_
#define ORVIM_TOOLS_STATION_SIM_SYNTHETIC_EVENTS_H_

#include <google/protobuf/timestamp.pb.h>

#include <functional>
#include <string>
#include <vector>

#include "tools/station-sim/event_source.h"

namespace station_sim {

// What a run of synthetic events looks like. Event n (from 0) has id
// first_id_ + n, lies at start_ + floor(n * span_ns_ / per_span_)
// nanoseconds, is on lane lanes_[n mod lanes_.size()], and has the content
// SyntheticVehicle(seed_, id) and the six synthesized picture kinds, padded
// to image_size_ bytes.
struct synthetic_traffic {
  uint64_t seed_ = 0;
  uint64_t first_id_ = 1;
  std::vector<std::string> lanes_;  // not empty
  uint64_t image_size_ = 0;         // 0: the pictures' natural size
  google::protobuf::Timestamp start_;
  int64_t span_ns_ = 0;    // at least 0
  uint32_t per_span_ = 1;  // at least 1
};

// A run of synthetic events, as many as a count function says.
class synthetic_events final : public event_source_like {
 public:
  // aCount returns how many events there are when it is called; it must be
  // thread-safe and never return less than before, and no id may pass
  // 2^64 - 1.
  synthetic_events(synthetic_traffic aTraffic,
                   std::function<uint64_t()> aCount);

  uint64_t Count() const override;
  event_key Key(uint64_t aIndex) const override;
  const std::string& Lane(uint64_t aIndex) const override;
  com::orvimtek::kelto::VehicleEvent Event(uint64_t aIndex) const override;
  std::optional<orvim::sim::Event> Find(uint64_t aId) const override;

 private:
  const synthetic_traffic traffic_;
  const std::function<uint64_t()> count_;
};

}  // namespace station_sim

#endif  // ORVIM_TOOLS_STATION_SIM_SYNTHETIC_EVENTS_H_
