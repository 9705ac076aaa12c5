#include "tools/station-sim/synthetic_vehicle.h"

#include <string>

namespace station_sim {

namespace {

// SplitMix64's output function.
uint64_t _T_mix(uint64_t aValue) {
  aValue = (aValue ^ (aValue >> 30)) * 0xBF58476D1CE4E5B9u;
  aValue = (aValue ^ (aValue >> 27)) * 0x94D049BB133111EBu;
  return aValue ^ (aValue >> 31);
}

// The numbers one vehicle is made from: SplitMix64 seeded from the traffic's
// seed and the event id, so that each event has a stream of its own.
class draws {
 public:
  draws(uint64_t aSeed, uint64_t aId) : state_(_T_mix(aSeed) ^ aId) {}

  // Returns a number from aLow to aHigh, both included.
  uint32_t Between(uint32_t aLow, uint32_t aHigh) {
    return aLow + static_cast<uint32_t>(Next() % (uint64_t{aHigh} - aLow + 1));
  }

  // True with aPercent percent chance.
  bool Chance(uint32_t aPercent) { return Between(0, 99) < aPercent; }

 private:
  uint64_t Next() {
    state_ += 0x9E3779B97F4A7C15u;
    return _T_mix(state_);
  }

  uint64_t state_;
};

// One kind of vehicle and the ranges of its measures.
struct vehicle_kind {
  uint32_t share;  // percent of the traffic
  uint32_t vehicle_class;
  uint32_t axles;
  const char* layout;
  uint32_t gvw_low, gvw_high;        // kilograms
  uint32_t legal_gvw;                // above it the vehicle is overweight
  uint32_t speed_low, speed_high;    // km/h
  uint32_t height_low, height_high;  // millimetres, as the others
  uint32_t width_low, width_high;
  uint32_t length_low, length_high;
  bool back_plate;
};

// clang-format off
const vehicle_kind kKinds[] = {
    {58,  2, 2, "1+1",   1100,  2300,  3500, 70, 135, 1400, 1650, 1700, 1900,  3800,  5000, false},
    {14,  3, 2, "1+1",   2000,  3600,  3500, 65, 120, 1900, 2800, 1900, 2100,  4800,  6500, false},
    { 4,  5, 2, "1+1",  11000, 18500, 18000, 60,  95, 3200, 3500, 2500, 2550, 10500, 12500, true},
    { 8,  8, 3, "1+2",  10000, 27500, 26000, 55,  90, 3300, 3900, 2500, 2550,  8000, 10500, true},
    {12, 11, 5, "2+3",  14000, 44500, 40000, 60,  90, 3800, 4000, 2550, 2550, 16000, 16500, true},
    { 4, 12, 6, "3+3",  16000, 48500, 44000, 60,  88, 3900, 4000, 2550, 2550, 16300, 16500, true},
};
// clang-format on

const uint32_t kSpeedLimit = 130;

const vehicle_kind& _T_kind(draws& aDraws) {
  uint32_t pick = aDraws.Between(0, 99);
  for (const vehicle_kind& kind : kKinds) {
    if (pick < kind.share) return kind;
    pick -= kind.share;
  }
  return kKinds[0];
}

// A plate such as "4T81234" or "2AK5519": a digit, a letter, a letter or a
// digit, then four digits.
std::string _T_plate(draws& aDraws) {
  static const char kLetters[] = "ABCDEHJKLMNPRSTUVXYZ";
  const uint32_t letters = sizeof kLetters - 2;
  std::string plate(1, static_cast<char>('1' + aDraws.Between(0, 8)));
  plate += kLetters[aDraws.Between(0, letters)];
  plate += aDraws.Chance(50) ? kLetters[aDraws.Between(0, letters)]
                             : static_cast<char>('0' + aDraws.Between(0, 9));
  for (int i = 0; i < 4; ++i) {
    plate += static_cast<char>('0' + aDraws.Between(0, 9));
  }
  return plate;
}

void _T_fill_plates(draws& aDraws, bool aBackPlate,
                    com::orvimtek::kelto::VehicleEvent& aEvent) {
  if (aDraws.Chance(2)) {
    aEvent.set_vrp_confidence(0);
    aEvent.add_errors("plate-unreadable");
    return;
  }
  aEvent.set_vrp(_T_plate(aDraws));
  aEvent.set_vrp_confidence(aDraws.Between(70, 99));
  aEvent.set_vrp_distance(14);
  if (aBackPlate) {
    aEvent.set_vrp_back(aEvent.vrp());
    aEvent.set_vrp_back_confidence(aDraws.Between(70, 99));
    aEvent.set_vrp_back_distance(4);
  }
}

}  // namespace

com::orvimtek::kelto::VehicleEvent SyntheticVehicle(uint64_t aSeed,
                                                    uint64_t aId) {
  draws numbers(aSeed, aId);
  const vehicle_kind& kind = _T_kind(numbers);
  com::orvimtek::kelto::VehicleEvent event;
  event.set_event_id(aId);
  event.set_speed(numbers.Between(kind.speed_low, kind.speed_high));
  event.set_acceleration(0);
  event.set_axles(kind.axles);
  event.set_layout(kind.layout);
  event.set_vehicle_class(kind.vehicle_class);
  event.set_gvw(numbers.Between(kind.gvw_low, kind.gvw_high));
  event.set_height(numbers.Between(kind.height_low, kind.height_high));
  event.set_width(numbers.Between(kind.width_low, kind.width_high));
  event.set_length(numbers.Between(kind.length_low, kind.length_high));
  event.set_duration(event.length() * 36 / (event.speed() * 10));
  // The weather of the seed's day, give or take a degree.
  draws weather(aSeed, 0);
  event.set_road_temperature(static_cast<int32_t>(weather.Between(0, 30)) - 5 +
                             static_cast<int32_t>(numbers.Between(0, 2)) - 1);
  _T_fill_plates(numbers, kind.back_plate, event);
  if (event.gvw() > kind.legal_gvw) event.add_violations("overweight");
  if (event.speed() > kSpeedLimit) event.add_violations("speeding");
  if (numbers.Chance(1)) event.add_errors("vehicle-changed-lane");
  return event;
}

}  // namespace station_sim
