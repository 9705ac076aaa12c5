/*
 * Answers the station's event and image queries and finds the fault that applies to a call.
 * SelectEvents narrows each source to an index range by binary search, which requires sources
 * sorted by key. It then merges the ranges one event at a time from the early or late end,
 * filtering by lane, and builds full events only for those chosen. SelectImages asks the sources
 * in turn for the id and answers with the requested images.
 */
#include "tools/station-sim/station_rules.h"

#include <algorithm>
#include <vector>

#include "tools/station-sim/event_picture.h"

namespace station_sim {

namespace {

using com::orvimtek::kelto::VehicleEventRequest;

// The events of one source that lie in the requested window, [begin, end)
// by index; the merge takes them from either end.
struct window_run {
  const event_source_like* source;
  uint64_t begin;
  uint64_t end;
};

// One event chosen for the answer.
struct chosen_event {
  const event_source_like* source;
  uint64_t index;
};

// The first index below aCount for which aBefore is false; aBefore holds
// for a prefix of the indexes.
template <typename Before>
uint64_t _T_partition_point(uint64_t aCount, Before aBefore) {
  // aBefore holds below low and fails from high on; the search ends where they meet. With 5
  // indexes of which 3 hold, middle is 2, 4, then 3, and the result is 3. If it holds throughout,
  // the result is aCount.
  uint64_t low = 0;
  uint64_t high = aCount;
  while (low < high) {
    const uint64_t middle = low + (high - low) / 2;
    if (aBefore(middle)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

// The time of aKey as aRule compares it with aBound: -1 before, 0 at, 1
// after.
int _T_compare(const event_key& aKey, const google::protobuf::Timestamp& aBound,
               orvim::sim::BoundRule aRule) {
  const bool nanos =
      aRule == orvim::sim::NANOS || aRule == orvim::sim::NANOS_TO_EXCLUDED;
  if (aKey.seconds_ != aBound.seconds()) {
    return aKey.seconds_ < aBound.seconds() ? -1 : 1;
  }
  // Under a rule that ignores nanos, the bound's whole second counts as at the bound: 10.9 s
  // against 10.2 s gives 0.
  if (!nanos || aKey.nanos_ == aBound.nanos()) return 0;
  return aKey.nanos_ < aBound.nanos() ? -1 : 1;
}

window_run _T_window(const event_source_like& aSource,
                     const VehicleEventRequest& aRequest,
                     orvim::sim::BoundRule aRule) {
  // Read once, because live events may appear meanwhile; both searches then cover the same
  // indexes.
  const uint64_t count = aSource.Count();
  window_run run{&aSource, 0, count};
  if (aRequest.has_from()) {
    run.begin = _T_partition_point(count, [&](uint64_t aIndex) {
      // Stops at the first event not before the bound, so events at from are included under each
      // rule.
      return _T_compare(aSource.Key(aIndex), aRequest.from(), aRule) < 0;
    });
  }
  if (aRequest.has_to()) {
    // The largest comparison result still inside the window: 0 keeps events at the bound, -1 drops
    // them.
    const int last = aRule == orvim::sim::SECONDS_TO_EXCLUDED ||
                             aRule == orvim::sim::NANOS_TO_EXCLUDED
                         ? -1
                         : 0;
    run.end = _T_partition_point(count, [&](uint64_t aIndex) {
      return _T_compare(aSource.Key(aIndex), aRequest.to(), aRule) <= last;
    });
  }
  // A to before from could put end below begin, which _T_take would not recognise as empty.
  run.end = std::max(run.begin, run.end);
  return run;
}

bool _T_on_lanes(const std::string& aLane,
                 const VehicleEventRequest& aRequest) {
  const auto& lanes = aRequest.lanes();
  return lanes.empty() ||
         std::find(lanes.begin(), lanes.end(), aLane) != lanes.end();
}

// Takes the earliest event left in aRuns (the latest when aLatest) off its
// run, or returns nullopt when every run is empty. Runs of different sources
// never hold events that sort alike: their ids differ.
std::optional<chosen_event> _T_take(std::vector<window_run>& aRuns,
                                    bool aLatest) {
  window_run* best = nullptr;
  event_key best_key;
  for (window_run& run : aRuns) {
    if (run.begin == run.end) continue;
    // Runs are sorted, so only the outermost event of each can be next.
    const event_key key = run.source->Key(aLatest ? run.end - 1 : run.begin);
    if (best == nullptr || (aLatest ? best_key < key : key < best_key)) {
      best = &run;
      best_key = key;
    }
  }
  if (best == nullptr) return std::nullopt;
  // end is exclusive, so it is lowered before use, while begin is raised after. The run [3, 6)
  // yields 5 from the late end or 3 from the early one.
  const uint64_t index = aLatest ? --best->end : best->begin++;
  return chosen_event{best->source, index};
}

}  // namespace

com::orvimtek::kelto::VehicleEventsResponse SelectEvents(
    const station_events& aEvents, const VehicleEventRequest& aRequest,
    orvim::sim::LimitOrder aOrder, orvim::sim::BoundRule aRule) {
  std::vector<window_run> runs;
  for (const event_source_like* source : aEvents.Sources()) {
    runs.push_back(_T_window(*source, aRequest, aRule));
  }
  const bool latest = aOrder == orvim::sim::LATEST;
  std::vector<chosen_event> chosen;
  // Only events on requested lanes use up the limit. A limit of 0 selects nothing; without a limit
  // the runs are drained.
  while (!aRequest.has_limit() || chosen.size() < aRequest.limit()) {
    const std::optional<chosen_event> next = _T_take(runs, latest);
    if (!next) break;
    if (_T_on_lanes(next->source->Lane(next->index), aRequest)) {
      chosen.push_back(*next);
    }
  }
  // Events were taken latest first. With times 1, 2, 3 and limit 2, this turns 3, 2 into 2, 3, so
  // both limit orders answer in ascending order.
  if (latest) std::reverse(chosen.begin(), chosen.end());
  com::orvimtek::kelto::VehicleEventsResponse response;
  response.set_uuid(aRequest.uuid());
  for (const chosen_event& event : chosen) {
    *response.add_events() = event.source->Event(event.index);
  }
  return response;
}

grpc::Status SelectImages(
    const station_events& aEvents,
    const com::orvimtek::kelto::VehicleEventImageRequest& aRequest,
    com::orvimtek::kelto::VehicleEventImageResponse* aResponse) {
  std::optional<orvim::sim::Event> found;
  for (const event_source_like* source : aEvents.Sources()) {
    found = source->Find(aRequest.event_id());
    if (found) break;
  }
  if (!found) {
    return grpc::Status(grpc::StatusCode::NOT_FOUND,
                        "no event " + std::to_string(aRequest.event_id()));
  }
  const com::orvimtek::kelto::VehicleEvent& event = found->event();
  // A scenario can make the answer carry a different id from the one requested.
  aResponse->set_event_id(found->has_answer_event_id()
                              ? found->answer_event_id()
                              : event.event_id());
  aResponse->set_vrp(event.vrp());
  if (event.has_timestamp()) {
    *aResponse->mutable_timestamp() = event.timestamp();
  }
  const auto& types = aRequest.types();
  for (const orvim::sim::Image& image : found->images().items()) {
    // An empty type list selects all images of the event.
    if (!types.empty() &&
        std::find(types.begin(), types.end(), image.type()) == types.end()) {
      continue;
    }
    com::orvimtek::kelto::VehicleImage* out = aResponse->add_images();
    out->set_id(image.id());
    out->set_type(image.type());
    if (event.has_timestamp()) *out->mutable_timestamp() = event.timestamp();
    // Data that is set is sent as it is, even when empty; a picture is made only when it is
    // absent.
    out->set_image(image.has_data()
                       ? image.data()
                       : EventPicture(event, image.type(), image.size()));
  }
  return grpc::Status::OK;
}

const orvim::sim::Fault* FindFault(const orvim::sim::Scenario& aScenario,
                                   const std::string& aMethod,
                                   std::optional<uint64_t> aEventId) {
  for (const orvim::sim::Fault& fault : aScenario.faults()) {
    if (fault.method() != aMethod) continue;
    // The first match wins, so a fault without an event id hides later ones for the same method. A
    // fault with an id never matches a call that has none. The result points into aScenario.
    if (!fault.has_event_id() || fault.event_id() == aEventId) return &fault;
  }
  return nullptr;
}

}  // namespace station_sim
