// catalog-fill <catalog> <count> <last-second>: writes <count> synthetic
// events into the catalog file <catalog> (created when missing), the last
// at <last-second> and each one 0.5 to 1 s after the one before, on four
// lanes, with a station's mix of cars, vans, buses and lorries, a few
// violations and six tiny pictures each. The same arguments always give
// the same events. Writes rows through catalog_rows, 20,000 events per
// transaction. Status 0 when done, 64 on bad arguments, 70 on a failure
// (logged).
#include <google/protobuf/util/time_util.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "archive/catalog/catalog_rows.h"
#include "core/errors.h"
#include "log/log_guard.h"

namespace {

namespace kelto = com::orvimtek::kelto;
namespace record = orvim::archive;
using namespace Ostrel::Support::Orvim::Archive;

constexpr uint64_t kFirstId = 1000000;
constexpr int kPerTransaction = 20000;

// A vehicle kind: its class, how common it is, and its ranges.
struct vehicle_kind {
  uint32_t class_;
  int weight_;  // relative frequency
  uint32_t axles_;
  uint32_t min_speed_, max_speed_;
  uint32_t min_gvw_, max_gvw_;
  uint32_t length_;
};

const vehicle_kind kKinds[] = {
    {2, 70, 2, 80, 140, 1100, 2300, 4500},
    {3, 12, 2, 75, 120, 2200, 3500, 6000},
    {5, 3, 2, 70, 95, 11000, 18000, 12000},
    {8, 4, 3, 65, 90, 12000, 26000, 10000},
    {9, 6, 5, 65, 90, 18000, 40000, 16500},
    {11, 3, 5, 65, 90, 20000, 44000, 18000},
    {13, 2, 6, 60, 88, 25000, 48500, 18750},
};

const char* const kLanes[] = {"PI-PL-W1", "PI-PL-W2", "PI-PL-E1", "PI-PL-E2"};

class synthetic_events {
 public:
  explicit synthetic_events(uint64_t aSeed) : random_(aSeed) {}

  // The record of the event aNumber at aSeconds and aNanos.
  record::EventRecord make(uint64_t aNumber, int64_t aSeconds, int32_t aNanos) {
    const vehicle_kind& kind = pick_kind();
    record::EventRecord made;
    kelto::VehicleEvent* e = made.mutable_event();
    e->set_event_id(kFirstId + aNumber);
    e->mutable_timestamp()->set_seconds(aSeconds);
    e->mutable_timestamp()->set_nanos(aNanos);
    e->set_speed(between(kind.min_speed_, kind.max_speed_));
    e->set_vrp(plate());
    e->set_vrp_back(kind.class_ >= 8 ? plate() : "");
    e->set_vrp_confidence(between(60, 100));
    e->set_axles(kind.axles_);
    e->set_vehicle_class(kind.class_);
    e->set_gvw(between(kind.min_gvw_, kind.max_gvw_));
    e->set_height(kind.class_ >= 5 ? 4000 : 1500);
    e->set_width(kind.class_ >= 5 ? 2550 : 1800);
    e->set_length(kind.length_);
    e->set_lane(kLanes[between(0, 3)]);
    if (e->gvw() > 44000) e->add_violations("overweight");
    if (e->speed() > 130) e->add_violations("speeding");
    if (between(0, 99) == 0) e->add_errors("plate-unreadable");
    e->set_duration(kind.length_ * 36 / e->speed());
    e->set_road_temperature(static_cast<int32_t>(between(0, 30)) - 5);

    record::ImageSet* images = made.mutable_images();
    images->set_event_id(e->event_id());
    images->set_vrp(e->vrp());
    *images->mutable_timestamp() = e->timestamp();
    for (int type = 0; type < 6; ++type) {
      record::ImageRecord* image = images->add_images();
      const std::string name = kelto::ImageType_Name(type);
      image->set_id(std::to_string(e->event_id()) + "-" + name);
      image->set_type(static_cast<kelto::ImageType>(type));
      *image->mutable_timestamp() = e->timestamp();
      image->set_file("id_" + image->id() + "_type_" + std::to_string(type) +
                      ".jpeg");
      image->set_bytes(between(12, 40));
      image->set_sha256(digest());
    }
    return made;
  }

  // The gap to the next event, in nanoseconds: 0.5 to 1 s.
  int64_t gap() { return between(500, 1000) * int64_t{1000000}; }

 private:
  uint32_t between(uint32_t aLow, uint32_t aHigh) {
    return std::uniform_int_distribution<uint32_t>(aLow, aHigh)(random_);
  }

  const vehicle_kind& pick_kind() {
    int total = 0;
    for (const vehicle_kind& kind : kKinds) total += kind.weight_;
    int pick = static_cast<int>(between(0, static_cast<uint32_t>(total - 1)));
    for (const vehicle_kind& kind : kKinds) {
      if (pick < kind.weight_) return kind;
      pick -= kind.weight_;
    }
    return kKinds[0];
  }

  std::string plate() {
    static const char kLetters[] = "ABCDEFGHJKLMNPRSTUVWXYZ";
    std::string made = "W";
    made += kLetters[between(0, sizeof kLetters - 2)];
    for (int i = 0; i < 5; ++i) made += static_cast<char>('0' + between(0, 9));
    return made;
  }

  std::string digest() {
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (int i = 0; i < 64; ++i) hex += kHex[between(0, 15)];
    return hex;
  }

  std::mt19937_64 random_;
};

// The event directory's name, as sync names it.
std::string _T_dir(const record::EventRecord& aRecord) {
  return std::to_string(aRecord.event().timestamp().seconds()) + "_" +
         std::to_string(aRecord.event().event_id());
}

int _T_fill(const std::string& aPath, uint64_t aCount, int64_t aLast) {
  catalog_db db;
  if (!db.open(aPath, catalog_db::access::write)) return 70;
  catalog_rows rows(db);
  synthetic_events events(aCount);
  // The first event's time: the gaps are drawn again, from the same seed,
  // as the events are made, so the walk back and forth meets at aLast.
  synthetic_events gaps(aCount);
  int64_t span = 0;
  for (uint64_t i = 1; i < aCount; ++i) span += gaps.gap();
  int64_t at = aLast * 1000000000 - span;
  synthetic_events walk(aCount);
  db.exec("BEGIN");
  for (uint64_t i = 0; i < aCount; ++i) {
    const record::EventRecord made =
        events.make(i, at / 1000000000, static_cast<int32_t>(at % 1000000000));
    // Complete a second after the event.
    google::protobuf::Timestamp completed = made.event().timestamp();
    completed.set_seconds(completed.seconds() + 1);
    rows.put(_T_dir(made), made,
             google::protobuf::util::TimeUtil::ToString(completed));
    if ((i + 1) % kPerTransaction == 0) db.exec("COMMIT; BEGIN");
    at += walk.gap();
  }
  db.exec("COMMIT");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  char* end = nullptr;
  if (argc != 4) {
    fprintf(stderr, "usage: catalog-fill <catalog> <count> <last-second>\n");
    return 64;
  }
  const uint64_t count = strtoull(argv[2], &end, 10);
  if (*end != '\0' || count == 0) return 64;
  const int64_t last = strtoll(argv[3], &end, 10);
  if (*end != '\0' || last < 0) return 64;
  const log_guard log("catalog-fill", 4, 0);
  try {
    return _T_fill(argv[1], count, last);
  } catch (const Ostrel::generic_error&) {
    return 70;
  }
}
