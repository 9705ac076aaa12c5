/*
 * Reads a scenario from JSON and refuses one that cannot be served. CheckScenario runs its checks
 * in a fixed order and the first failure throws, so the later ones can build on what the earlier
 * ones established. The checks and the two public id functions share the same helpers: generated
 * ids follow the largest listed id unless first_id is set, and live ids follow the largest of
 * both.
 */
#include "tools/station-sim/scenario.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/util/json_util.h>
#include <google/protobuf/util/time_util.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>

#include "src/orvim-proto/kelto.pb.h"

namespace station_sim {

namespace {

// True iff aMethod names a method of the station service.
bool _T_is_station_method(const std::string& aMethod) {
  // The service is reached through the file descriptor of a message declared beside it, so the
  // accepted names follow the protocol definition and need no list here.
  const google::protobuf::ServiceDescriptor* service =
      com::orvimtek::kelto::KeltoInfoResponse::descriptor()
          ->file()
          ->FindServiceByName("Kelto");
  return service->FindMethodByName(aMethod) != nullptr;
}

const uint64_t kLastId = std::numeric_limits<uint64_t>::max();
// Windows of generated events are shorter, so that they fit in a signed
// 64-bit count of nanoseconds.
const int64_t kLongestWindowSeconds = 9000000000;

// The largest id of the scenario's own events, if it has any.
std::optional<uint64_t> _T_largest_listed_id(
    const orvim::sim::Scenario& aScenario) {
  // Stays nullopt for an empty list, so that a scenario without events differs from one whose
  // largest id is 0.
  std::optional<uint64_t> largest;
  for (const orvim::sim::Event& event : aScenario.events()) {
    largest = std::max(largest.value_or(0), event.event().event_id());
  }
  return largest;
}

// The largest id of the scenario's events, generated ones included.
std::optional<uint64_t> _T_largest_id(const orvim::sim::Scenario& aScenario) {
  const std::optional<uint64_t> listed = _T_largest_listed_id(aScenario);
  const uint32_t count = aScenario.generated().count();
  if (count == 0) return listed;
  // The first id belongs to event 0, hence count - 1: first id 11 and count 5 end at 15.
  return std::max(listed.value_or(0), FirstGeneratedId(aScenario) + count - 1);
}

void _T_check_faults(const orvim::sim::Scenario& aScenario) {
  for (int i = 0; i < aScenario.faults_size(); ++i) {
    const orvim::sim::Fault& fault = aScenario.faults(i);
    const std::string where = "fault " + std::to_string(i) + ": ";
    if (!_T_is_station_method(fault.method())) {
      throw std::runtime_error(where + "unknown method \"" + fault.method() +
                               "\"");
    }
    if (fault.has_event_id() && fault.method() != "LoadVehicleEventImages") {
      throw std::runtime_error(
          where + "event_id applies to LoadVehicleEventImages only");
    }
    if (!orvim::sim::StatusCode_IsValid(fault.code())) {
      throw std::runtime_error(where + "code " + std::to_string(fault.code()) +
                               " is not a gRPC status code");
    }
  }
}

bool _T_valid_time(const google::protobuf::Timestamp& aTime) {
  using google::protobuf::util::TimeUtil;
  // Nanos count forward from the second even for times before 1970, so a negative value is refused
  // there too.
  return aTime.seconds() >= TimeUtil::kTimestampMinSeconds &&
         aTime.seconds() <= TimeUtil::kTimestampMaxSeconds &&
         aTime.nanos() >= 0 && aTime.nanos() <= 999999999;
}

void _T_check_window(const orvim::sim::Generated& aGenerated) {
  if (aGenerated.has_from() != aGenerated.has_to()) {
    throw std::runtime_error("generated: from and to go together");
  }
  // Without a window there is nothing to check: station_events fills in one from its start time.
  if (!aGenerated.has_from()) return;
  const google::protobuf::Timestamp& from = aGenerated.from();
  const google::protobuf::Timestamp& to = aGenerated.to();
  // Pairs compare seconds first, then nanos, and equal ends are refused, so an accepted window
  // spans at least one nanosecond. Validity is tested first, which keeps the subtraction of
  // seconds far from overflow.
  if (!_T_valid_time(from) || !_T_valid_time(to) ||
      std::make_pair(from.seconds(), from.nanos()) >=
          std::make_pair(to.seconds(), to.nanos()) ||
      to.seconds() - from.seconds() >= kLongestWindowSeconds) {
    throw std::runtime_error(
        "generated: from must be before to, by less than 285 years");
  }
}

void _T_check_generated_ids(const orvim::sim::Scenario& aScenario) {
  const uint32_t count = aScenario.generated().count();
  if (count == 0) return;
  const uint64_t first = FirstGeneratedId(aScenario);
  // The default first id is the largest listed id plus 1, which wraps to 0 when that id is
  // kLastId. The range test below would accept 0, so the wrap is detected separately.
  const bool wrapped = !aScenario.generated().has_first_id() &&
                       _T_largest_listed_id(aScenario) == kLastId;
  // Subtracting from kLastId avoids a sum that could wrap: count 3 allows a first id up to kLastId
  // - 2.
  if (wrapped || first > kLastId - (count - 1)) {
    throw std::runtime_error("generated: ids would pass " +
                             std::to_string(kLastId));
  }
  for (const orvim::sim::Event& event : aScenario.events()) {
    const uint64_t id = event.event().event_id();
    // The first comparison keeps the unsigned difference from wrapping. With first 10 and count 3,
    // ids 10 to 12 collide and 13 does not.
    if (id >= first && id - first < count) {
      throw std::runtime_error("generated: ids " + std::to_string(first) +
                               " to " + std::to_string(first + count - 1) +
                               " include event " + std::to_string(id));
    }
  }
}

void _T_check_live(const orvim::sim::Scenario& aScenario) {
  const double seconds = aScenario.live_seconds();
  if (seconds == 0) return;
  // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
  if (!(seconds >= 0.001 && seconds <= 86400)) {
    throw std::runtime_error("live_seconds must be 0 or from 0.001 to 86400");
  }
  if (_T_largest_id(aScenario) == kLastId) {
    throw std::runtime_error("live_seconds: no event id is left for them");
  }
}

}  // namespace

orvim::sim::Scenario ParseScenario(const std::string& aJson) {
  orvim::sim::Scenario scenario;
  const google::protobuf::util::Status status =
      google::protobuf::util::JsonStringToMessage(aJson, &scenario);
  if (!status.ok()) throw std::runtime_error(status.ToString());
  CheckScenario(scenario);
  return scenario;
}

void CheckScenario(const orvim::sim::Scenario& aScenario) {
  _T_check_faults(aScenario);
  if (!orvim::sim::LimitOrder_IsValid(aScenario.limit_order())) {
    throw std::runtime_error("limit_order " +
                             std::to_string(aScenario.limit_order()) +
                             " is neither EARLIEST nor LATEST");
  }
  if (!orvim::sim::BoundRule_IsValid(aScenario.bound_rule())) {
    throw std::runtime_error("bound_rule " +
                             std::to_string(aScenario.bound_rule()) +
                             " is not a rule for bounds");
  }
  _T_check_window(aScenario.generated());
  // Must precede the live check, which computes the last generated id and needs it not to wrap.
  _T_check_generated_ids(aScenario);
  _T_check_live(aScenario);
}

uint64_t FirstGeneratedId(const orvim::sim::Scenario& aScenario) {
  // Presence decides, not the value: an explicit first_id of 0 is used as given.
  if (aScenario.generated().has_first_id()) {
    return aScenario.generated().first_id();
  }
  return _T_largest_listed_id(aScenario).value_or(0) + 1;
}

uint64_t FirstLiveId(const orvim::sim::Scenario& aScenario) {
  // Cannot wrap when live events are on and CheckScenario has passed, since that leaves at least
  // one id above the largest.
  return _T_largest_id(aScenario).value_or(0) + 1;
}

}  // namespace station_sim
