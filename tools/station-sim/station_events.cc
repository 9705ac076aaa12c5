/*
 * Builds a station's event sources from one scenario and its start time. Generated and live events
 * are both synthetic_events with the same seed, lanes and picture size; they differ in first id,
 * start, span and the function that tells how many exist. That number is fixed for generated
 * events and grows with the elapsed clock for live ones.
 */
#include "tools/station-sim/station_events.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tools/station-sim/scenario.h"

namespace station_sim {

namespace {

const int64_t kNanosPerSecond = 1000000000;
const int64_t kDefaultWindowSeconds = 24 * 60 * 60;

// The lanes synthetic events are spread over.
std::vector<std::string> _T_lanes(const orvim::sim::Scenario& aScenario) {
  const auto& given = aScenario.generated().lanes();
  std::vector<std::string> lanes(given.begin(), given.end());
  if (lanes.empty()) {
    for (const auto& lane : aScenario.info().lanes()) {
      lanes.push_back(lane.name());
    }
  }
  // Guarantees at least one lane when neither the generated settings nor the station info name
  // one.
  if (lanes.empty()) lanes = {"PI-PL-W1", "PI-PL-E1"};
  return lanes;
}

// What every synthetic event of aScenario shares: seed, lanes and picture
// size.
synthetic_traffic _T_traffic(const orvim::sim::Scenario& aScenario) {
  synthetic_traffic traffic;
  traffic.seed_ = aScenario.generated().seed();
  traffic.lanes_ = _T_lanes(aScenario);
  traffic.image_size_ = aScenario.generated().image_size();
  return traffic;
}

std::unique_ptr<synthetic_events> _T_generated(
    const orvim::sim::Scenario& aScenario,
    const google::protobuf::Timestamp& aStart) {
  const orvim::sim::Generated& generated = aScenario.generated();
  const uint64_t count = generated.count();
  if (count == 0) return nullptr;
  google::protobuf::Timestamp from = generated.from();
  google::protobuf::Timestamp to = generated.to();
  // CheckScenario accepts from and to only together, so testing one covers both.
  if (!generated.has_from()) {
    to.set_seconds(aStart.seconds());
    from.set_seconds(aStart.seconds() - kDefaultWindowSeconds);
  }
  synthetic_traffic traffic = _T_traffic(aScenario);
  traffic.first_id_ = FirstGeneratedId(aScenario);
  traffic.start_ = from;
  // The checked window length keeps the product within int64. From 1 s 900000000 ns to 3 s
  // 100000000 ns gives 2000000000 - 800000000 = 1200000000.
  traffic.span_ns_ = (to.seconds() - from.seconds()) * kNanosPerSecond +
                     to.nanos() - from.nanos();
  traffic.per_span_ = generated.count();
  return std::make_unique<synthetic_events>(traffic, [count] { return count; });
}

std::unique_ptr<synthetic_events> _T_live(
    const orvim::sim::Scenario& aScenario,
    const google::protobuf::Timestamp& aStart, elapsed_clock_t aElapsed) {
  if (aScenario.live_seconds() == 0) return nullptr;
  // The checked minimum of 0.001 s gives 1000000 ns, so the division in the count function never
  // has a zero divisor.
  const int64_t every =
      std::llround(aScenario.live_seconds() * kNanosPerSecond);
  synthetic_traffic traffic = _T_traffic(aScenario);
  traffic.first_id_ = FirstLiveId(aScenario);
  // Carries nanos into seconds: 700000000 plus 500000000 gives one more second and 200000000 ns.
  const int64_t first = aStart.nanos() + every;
  traffic.start_.set_seconds(aStart.seconds() + first / kNanosPerSecond);
  traffic.start_.set_nanos(static_cast<int32_t>(first % kNanosPerSecond));
  traffic.span_ns_ = every;
  // The first live id is at least 1 in a checked scenario, so adding 1 cannot wrap to 0.
  const uint64_t ids_left =
      std::numeric_limits<uint64_t>::max() - traffic.first_id_ + 1;
  return std::make_unique<synthetic_events>(
      traffic, [every, ids_left, aElapsed] {
        const int64_t elapsed = aElapsed();
        const uint64_t count =
            elapsed <= 0 ? 0 : static_cast<uint64_t>(elapsed / every);
        // Caps the count so that ids never run past the largest uint64.
        return std::min(count, ids_left);
      });
}

}  // namespace

station_events::station_events(const orvim::sim::Scenario& aScenario,
                               const google::protobuf::Timestamp& aStart,
                               elapsed_clock_t aElapsed)
    : listed_(aScenario),
      generated_(_T_generated(aScenario, aStart)),
      live_(_T_live(aScenario, aStart, std::move(aElapsed))) {
  // These pointers refer to the object's own members; a copy would point into the original.
  sources_.push_back(&listed_);
  if (generated_) sources_.push_back(generated_.get());
  if (live_) sources_.push_back(live_.get());
}

const std::vector<const event_source_like*>& station_events::Sources() const {
  return sources_;
}

}  // namespace station_sim
