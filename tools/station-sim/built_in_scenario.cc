// The built-in scenario: a two-lane station on a trunk road with an hour of
// traffic, lorries and cars, a few of them overweight or badly measured.
#include <google/protobuf/util/time_util.h>

#include <vector>

#include "tools/station-sim/scenario.h"

namespace station_sim {

namespace {

using com::orvimtek::kelto::VehicleEvent;

// Rows are initialized by position, so reordering these fields means reordering every row. The
// text fields point at string literals, which outlive the table, and an empty string stands for a
// plate that is absent.
struct event_row {
  int64_t age;  // seconds before the simulator started
  int32_t nanos;
  const char* lane;
  const char* vrp;
  const char* vrp_back;
  uint32_t vrp_confidence;
  uint32_t speed;
  uint32_t axles;
  const char* layout;
  uint32_t vehicle_class;
  uint32_t gvw;
  uint32_t height;
  uint32_t width;
  uint32_t length;
  std::vector<const char*> violations;
  std::vector<const char*> errors;
  int32_t road_temperature;
};

// The twelve rows get 731402 to 731413, so the newest event, which the station info names as its
// last vehicle, has id 731413.
const uint64_t kFirstEventId = 731402;

// Oldest first; event ids follow this order. Columns: age, nanos, lane,
// plate, back plate, plate confidence, speed, axles, layout, class, gvw,
// height, width, length, violations, errors, road temperature.
const std::vector<event_row>& _T_rows() {
  // clang-format off
  static const std::vector<event_row> rows = {
      {3480, 125000000, "PI-PL-W1", "4T81234", "4T81234", 92,  82, 5, "2+3",   11, 38950, 3950, 2550, 16480, {}, {}, 14},
      {3195, 480000000, "PI-PL-W1", "2AK5519", "",        88, 118, 2, "1+1",    2,  1480, 1490, 1790,  4520, {}, {}, 14},
      {2890,         0, "PI-PL-E1", "7S09911", "7S09911", 95,  77, 6, "3+3",   12, 47200, 3980, 2550, 16500, {"overweight"}, {}, 13},
      {2610, 750000000, "PI-PL-W1", "1BJ2007", "",        71, 104, 2, "1+1",    2,  1320, 1450, 1760,  4290, {}, {}, 13},
      {2305, 310000000, "PI-PL-W1", "5U43110", "5U43110", 90,  68, 4, "2+2",    9, 41800, 3700, 2500, 12100, {"overweight", "axle-overload"}, {}, 12},
      {1980,  60000000, "PI-PL-W1", "",        "",         0,  91, 2, "1+1",    3,  2950, 2300, 1990,  5950, {}, {"plate-unreadable"}, 12},
      {1660, 905000000, "PI-PL-E1", "3AC8804", "",        86, 121, 2, "1+1",    2,  1610, 1520, 1830,  4710, {}, {}, 11},
      {1410, 220000000, "PI-PL-W1", "8E22646", "8E22646", 93,  79, 5, "1+2+2", 13, 33400, 3850, 2550, 18350, {}, {}, 11},
      {1095, 640000000, "PI-PL-W1", "6P71030", "",        84,  97, 2, "1+1",    2,  1405, 1480, 1800,  4410, {}, {}, 10},
      { 760,  15000000, "PI-PL-W1", "9H55821", "9H55821", 89,  74, 3, "1+2",    8, 26100, 3600, 2500,  9800, {}, {"vehicle-changed-lane"}, 10},
      { 395, 870000000, "PI-PL-E1", "2BT0457", "",        90, 109, 2, "1+1",    2,  1530, 1510, 1810,  4600, {}, {}, 9},
      {  70, 400000000, "PI-PL-W1", "4AX7712", "4AX7712", 94,  81, 5, "2+3",   11, 44650, 3990, 2550, 16470, {"overweight"}, {}, 9},
  };
  // clang-format on
  return rows;
}

void _T_fill_info(com::orvimtek::kelto::KeltoInfoResponse& aInfo) {
  aInfo.set_uuid("6f1c2a9e-4b7d-4e55-9a13-2d8c0f7b51e4");
  aInfo.set_vendor("Orvimtek");
  aInfo.set_version("3.8.2");
  aInfo.set_name("Pilsko WIM 1");
  aInfo.set_road("I/35 km 112.4");
  aInfo.set_latitude(49.53417);
  aInfo.set_longitude(18.21052);
  // Each entry is name, description and direction. The names have to match the lane column of the
  // rows, since an event carries its lane's name and not its index.
  const char* lanes[][3] = {
      {"PI-PL-W1", "westbound, right lane", "W"},
      {"PI-PL-E1", "eastbound, right lane", "E"},
  };
  uint32_t index = 1;
  for (const auto& lane : lanes) {
    com::orvimtek::kelto::KeltoLane* out = aInfo.add_lanes();
    out->set_index(index++);
    out->set_name(lane[0]);
    out->set_description(lane[1]);
    out->set_direction(lane[2]);
  }
}

void _T_fill_event(const event_row& aRow, uint64_t aId, int64_t aNow,
                   VehicleEvent& aEvent) {
  aEvent.set_event_id(aId);
  // The age is subtracted in whole seconds and the nanos then count forward, so the first row,
  // 3480 and 125000000, lies 3479.875 seconds before aNow. Nanos must stay within 0 to 999999999
  // for a valid timestamp.
  aEvent.mutable_timestamp()->set_seconds(aNow - aRow.age);
  aEvent.mutable_timestamp()->set_nanos(aRow.nanos);
  aEvent.set_speed(aRow.speed);
  aEvent.set_acceleration(0);
  aEvent.set_vrp(aRow.vrp);
  aEvent.set_vrp_back(aRow.vrp_back);
  aEvent.set_vrp_confidence(aRow.vrp_confidence);
  aEvent.set_axles(aRow.axles);
  aEvent.set_layout(aRow.layout);
  aEvent.set_vehicle_class(aRow.vehicle_class);
  aEvent.set_gvw(aRow.gvw);
  aEvent.set_height(aRow.height);
  aEvent.set_width(aRow.width);
  aEvent.set_length(aRow.length);
  aEvent.set_lane(aRow.lane);
  for (const char* violation : aRow.violations)
    aEvent.add_violations(violation);
  for (const char* error : aRow.errors) aEvent.add_errors(error);
  // The time a vehicle takes to pass a point: with length in millimetres and speed in km/h, length
  // * 3.6 / speed gives milliseconds, and scaling both sides by ten keeps it in integers. The
  // first row gives 16480 * 36 / 820 = 723, rounded down. A row's speed must be above 0, as it is
  // the divisor.
  aEvent.set_duration(aRow.length * 36 / (aRow.speed * 10));
  aEvent.set_road_temperature(aRow.road_temperature);
  // A row without a front plate gets distance 0, in line with its confidence of 0.
  aEvent.set_vrp_distance(aRow.vrp[0] == '\0' ? 0 : 14);
}

}  // namespace

orvim::sim::Scenario BuiltInScenario(int64_t aNow) {
  orvim::sim::Scenario scenario;
  _T_fill_info(*scenario.mutable_info());
  uint64_t id = kFirstEventId;
  for (const event_row& row : _T_rows()) {
    _T_fill_event(row, id++, aNow, *scenario.add_events()->mutable_event());
  }
  // Relies on the table being non-empty and oldest first, so that the last event is the newest,
  // here 70 seconds old. The reference stays valid while the info is changed below, because that
  // is a separate message from the events.
  const VehicleEvent& last = scenario.events().rbegin()->event();
  scenario.mutable_info()->set_lastvehicleid(last.event_id());
  // ToString writes RFC 3339 text in UTC, so the last row's time ends in ".400Z".
  scenario.mutable_info()->set_lastvehicletimestamp(
      google::protobuf::util::TimeUtil::ToString(last.timestamp()));
  return scenario;
}

}  // namespace station_sim
