// The events of a simulated station as its rules see them: sequences sorted
// by time and id whose events are made only when asked for, so that a source
// can serve many more events than it stores.
#ifndef ORVIM_TOOLS_STATION_SIM_EVENT_SOURCE_H_
#define ORVIM_TOOLS_STATION_SIM_EVENT_SOURCE_H_

#include <cstdint>
#include <optional>
#include <string>

#include "tools/station-sim/scenario.pb.h"

namespace station_sim {

// Where an event sorts: by time (seconds, then nanoseconds), then by id. An
// event without a timestamp sorts at second 0.
struct event_key {
  int64_t seconds_ = 0;
  int32_t nanos_ = 0;
  uint64_t id_ = 0;
};

// True iff aLeft sorts before aRight.
bool operator<(const event_key& aLeft, const event_key& aRight);

// The key of aEvent.
event_key KeyOf(const com::orvimtek::kelto::VehicleEvent& aEvent);

// A sequence of vehicle events sorted by event_key. Thread-safe. Count() may
// grow while the station serves; an event, once counted, never changes.
class event_source_like {
 public:
  virtual ~event_source_like() = default;

  // Returns how many events there are now.
  virtual uint64_t Count() const = 0;

  // Returns the key of event aIndex (below Count()); keys never decrease as
  // the index grows.
  virtual event_key Key(uint64_t aIndex) const = 0;

  // Returns the lane of event aIndex.
  virtual const std::string& Lane(uint64_t aIndex) const = 0;

  // Returns event aIndex whole.
  virtual com::orvimtek::kelto::VehicleEvent Event(uint64_t aIndex) const = 0;

  // Returns the first event counted now whose id is aId, with its pictures
  // (images always set), or nullopt when there is none.
  virtual std::optional<orvim::sim::Event> Find(uint64_t aId) const = 0;
};

}  // namespace station_sim

#endif  // ORVIM_TOOLS_STATION_SIM_EVENT_SOURCE_H_
