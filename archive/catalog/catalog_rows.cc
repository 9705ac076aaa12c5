/*
 * Turns an event's protobuf record into catalog rows and builds the record back from them. Writing
 * runs through statements prepared once per catalog_rows: the directory's old rows are deleted,
 * the events row is inserted, and its new key then ties the images rows to it. Reading starts from
 * an events row the caller has stepped to, whose id selects the images. Both directions rest on
 * one column order, and NULL stands for an optional field that was not set.
 */
#include "archive/catalog/catalog_rows.h"

#include <google/protobuf/struct.pb.h>
#include <google/protobuf/util/json_util.h>
#include <google/protobuf/util/time_util.h>

#include <optional>

#include "core/errors.h"
#include "log/log.h"

namespace Ostrel::Support::Orvim::Archive {

namespace kelto = com::orvimtek::kelto;
namespace record = orvim::archive;
using google::protobuf::Timestamp;
using google::protobuf::util::TimeUtil;

// This order has to match event_column and the table itself, because the INSERT in catalog_rows
// names no columns and reading goes by position. A column added or moved in one place must change
// in all of them, along with the INSERT's ?1 to ?34.
const char kEventColumns[] =
    "id, dir, event_id, seconds, nanos, time, speed, acceleration, vrp, "
    "vrp_back, vrp_confidence, axles, layout, vehicle_class, gvw, height, "
    "width, length, lane, violations, errors, duration, road_temperature, "
    "vrp_distance, vrp_back_confidence, vrp_back_distance, image_event_id, "
    "image_vrp, image_seconds, image_nanos, image_time, image_count, "
    "image_bytes, completed_at";

// CatalogRows__Record reads these columns by literal number, from id as 0 to sha256 as 6, so a new
// order here needs the same change there.
const char kImagesOfEvent[] =
    "SELECT id, type, seconds, nanos, file, bytes, sha256 FROM images "
    "WHERE event = ?1 ORDER BY position";

namespace {

// The columns of kEventColumns, by position.
enum event_column {
  kId,
  kDir,
  kEventId,
  // The seconds, nanos and time entries must stay adjacent, here and for the images' time below:
  // _T_bind_time is given the first and reaches the others by adding 1 and 2.
  kSeconds,
  kNanos,
  kTime,
  kSpeed,
  kAcceleration,
  kVrp,
  kVrpBack,
  kVrpConfidence,
  kAxles,
  kLayout,
  kVehicleClass,
  kGvw,
  kHeight,
  kWidth,
  kLength,
  kLane,
  kViolations,
  kErrors,
  kDuration,
  kRoadTemperature,
  kVrpDistance,
  kVrpBackConfidence,
  kVrpBackDistance,
  kImageEventId,
  kImageVrp,
  kImageSeconds,
  kImageNanos,
  kImageTime,
  kImageCount,
  kImageBytes,
  kCompletedAt,
};

// Parameter numbers are column numbers plus one.
int _T_param(int aColumn) { return aColumn + 1; }

// Binds aTime to the parameters of the columns aSeconds, aSeconds + 1
// (nanoseconds) and aSeconds + 2 (text), or NULL to all three when the
// time was not set.
void _T_bind_time(catalog_statement& aStmt, int aSeconds, bool aHas,
                  const Timestamp& aTime) {
  if (!aHas) {
    for (int i = 0; i < 3; ++i) aStmt.bindNull(_T_param(aSeconds + i));
    return;
  }
  // For kSeconds, which is 3, the parameters are 4, 5 and 6. A time set to the epoch is stored as
  // 0, 0 and "1970-01-01T00:00:00Z", so it stays distinct from an unset one.
  aStmt.bind(_T_param(aSeconds), static_cast<int64_t>(aTime.seconds()));
  aStmt.bind(_T_param(aSeconds + 1), static_cast<int64_t>(aTime.nanos()));
  aStmt.bind(_T_param(aSeconds + 2), TimeUtil::ToString(aTime));
}

// Keeps a field set to 0 apart from one not set: the first is stored as 0, the second as NULL, and
// the reader skips the setter on NULL.
void _T_bind_optional(catalog_statement& aStmt, int aColumn, bool aHas,
                      int64_t aValue) {
  if (aHas) {
    aStmt.bind(_T_param(aColumn), aValue);
  } else {
    aStmt.bindNull(_T_param(aColumn));
  }
}

// A list of texts as a JSON array, made by the JSON mapping.
std::string _T_json_list(
    const google::protobuf::RepeatedPtrField<std::string>& aTexts) {
  // A ListValue maps to a bare JSON array: the texts a and b become ["a","b"], and an empty list
  // becomes [], not NULL.
  google::protobuf::ListValue list;
  for (const std::string& text : aTexts) {
    list.add_values()->set_string_value(text);
  }
  std::string json;
  if (!google::protobuf::util::MessageToJsonString(list, &json).ok()) {
    LOG_WRITE(LOG_ERROR, "fail: json <list>");
    throw internal_error();
  }
  return json;
}

// Reads the JSON array of texts aJson into *aTexts.
void _T_read_list(const std::string& aJson,
                  google::protobuf::RepeatedPtrField<std::string>* aTexts) {
  google::protobuf::ListValue list;
  if (!google::protobuf::util::JsonStringToMessage(aJson, &list).ok()) {
    LOG_WRITE(LOG_ERROR, "fail: json <list> (%s)", aJson.c_str());
    throw internal_error();
  }
  // An element that is not a string gives an empty text here instead of an error, so [1] would
  // read as one empty text.
  for (const google::protobuf::Value& value : list.values()) {
    aTexts->Add(std::string(value.string_value()));
  }
}

// The time at the columns aSeconds and aSeconds + 1; none when NULL.
std::optional<Timestamp> _T_read_time(const catalog_statement& aStmt,
                                      int aSeconds) {
  // Seconds alone decide, since _T_bind_time sets its three columns to NULL together. The text
  // column is not read back; seconds and nanos carry the whole time.
  if (aStmt.isNull(aSeconds)) return std::nullopt;
  Timestamp time;
  time.set_seconds(aStmt.integer(aSeconds));
  time.set_nanos(static_cast<int32_t>(aStmt.integer(aSeconds + 1)));
  return time;
}

// Undoes the widening to SQLite's signed 64 bits: 4294967295 comes back unchanged, while a stored
// 4294967296 would wrap to 0.
uint32_t _T_u32(const catalog_statement& aStmt, int aColumn) {
  return static_cast<uint32_t>(aStmt.integer(aColumn));
}

}  // namespace

// Preparing compiles the SQL against the schema, so aDb must already be open with its tables in
// place. The statements keep a reference to aDb, which has to outlive this object.
catalog_rows::catalog_rows(const catalog_db& aDb)
    : remove_(aDb, "DELETE FROM events WHERE dir = ?1"),
      event_(aDb,
             "INSERT INTO events VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
             "?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, "
             "?22, ?23, ?24, ?25, ?26, ?27, ?28, ?29, ?30, ?31, ?32, ?33, "
             "?34)"),
      image_(aDb,
             "INSERT INTO images (event, position, kind, type, id, file, "
             "bytes, sha256, seconds, nanos, time) VALUES (?1, ?2, ?3, ?4, "
             "?5, ?6, ?7, ?8, ?9, ?10, ?11)"),
      find_(aDb, "SELECT 1 FROM events WHERE dir = ?1") {}

// Opens no transaction of its own: the delete and the inserts land together only if the caller
// holds one around the call.
void catalog_rows::put(const std::string& aDir,
                       const record::EventRecord& aRecord,
                       const std::string& aCompletedAt) {
  remove_.bind(1, aDir);
  remove_.step();
  // SQLite refuses new bindings on a statement that has been stepped and not reset, so each run
  // here ends with reset().
  remove_.reset();

  const kelto::VehicleEvent& e = aRecord.event();
  const record::ImageSet& images = aRecord.images();
  catalog_statement& s = event_;
  // Left NULL for SQLite to assign; the number it picks is fetched after the insert.
  s.bindNull(_T_param(kId));
  s.bind(_T_param(kDir), aDir);
  // An id above the signed range is stored as a negative number, 2^64 - 1 as -1, and the cast in
  // CatalogRows__Record restores it.
  s.bind(_T_param(kEventId), static_cast<int64_t>(e.event_id()));
  _T_bind_time(s, kSeconds, e.has_timestamp(), e.timestamp());
  // The braces pick the int64_t overload of bind, which a bare uint32_t would leave ambiguous with
  // double, and they reject a narrowing conversion at compile time.
  s.bind(_T_param(kSpeed), int64_t{e.speed()});
  _T_bind_optional(s, kAcceleration, e.has_acceleration(), e.acceleration());
  s.bind(_T_param(kVrp), e.vrp());
  s.bind(_T_param(kVrpBack), e.vrp_back());
  _T_bind_optional(s, kVrpConfidence, e.has_vrp_confidence(),
                   e.vrp_confidence());
  s.bind(_T_param(kAxles), int64_t{e.axles()});
  if (e.has_layout()) {
    s.bind(_T_param(kLayout), e.layout());
  } else {
    s.bindNull(_T_param(kLayout));
  }
  s.bind(_T_param(kVehicleClass), int64_t{e.vehicle_class()});
  s.bind(_T_param(kGvw), int64_t{e.gvw()});
  s.bind(_T_param(kHeight), int64_t{e.height()});
  s.bind(_T_param(kWidth), int64_t{e.width()});
  s.bind(_T_param(kLength), int64_t{e.length()});
  s.bind(_T_param(kLane), e.lane());
  s.bind(_T_param(kViolations), _T_json_list(e.violations()));
  s.bind(_T_param(kErrors), _T_json_list(e.errors()));
  s.bind(_T_param(kDuration), int64_t{e.duration()});
  s.bind(_T_param(kRoadTemperature), int64_t{e.road_temperature()});
  _T_bind_optional(s, kVrpDistance, e.has_vrp_distance(), e.vrp_distance());
  _T_bind_optional(s, kVrpBackConfidence, e.has_vrp_back_confidence(),
                   e.vrp_back_confidence());
  _T_bind_optional(s, kVrpBackDistance, e.has_vrp_back_distance(),
                   e.vrp_back_distance());
  s.bind(_T_param(kImageEventId), static_cast<int64_t>(images.event_id()));
  s.bind(_T_param(kImageVrp), images.vrp());
  _T_bind_time(s, kImageSeconds, images.has_timestamp(), images.timestamp());
  s.bind(_T_param(kImageCount), int64_t{images.images_size()});
  int64_t bytes = 0;
  for (const record::ImageRecord& image : images.images()) {
    bytes += static_cast<int64_t>(image.bytes());
  }
  s.bind(_T_param(kImageBytes), bytes);
  s.bind(_T_param(kCompletedAt), aCompletedAt);
  s.step();
  s.reset();

  // Must be read before the images are inserted, as those inserts can change the connection's last
  // rowid.
  const int64_t event =
      sqlite3_last_insert_rowid(sqlite3_db_handle(event_.handle()));
  int64_t position = 0;
  for (const record::ImageRecord& image : images.images()) {
    // A type number the enum does not name is stored as its digits.
    const std::string& kind = kelto::ImageType_IsValid(image.type())
                                  ? kelto::ImageType_Name(image.type())
                                  : std::to_string(image.type());
    // These are parameter numbers, counted from 1, but _T_bind_time takes a column number: its 8
    // below becomes parameters 9, 10 and 11.
    image_.bind(1, event);
    image_.bind(2, position++);
    image_.bind(3, kind);
    image_.bind(4, int64_t{image.type()});
    image_.bind(5, image.id());
    image_.bind(6, image.file());
    image_.bind(7, static_cast<int64_t>(image.bytes()));
    image_.bind(8, image.sha256());
    // The time's three columns are the last three parameters.
    _T_bind_time(image_, 8, image.has_timestamp(), image.timestamp());
    image_.step();
    image_.reset();
  }
}

bool catalog_rows::has(const std::string& aDir) {
  find_.bind(1, aDir);
  const bool found = find_.step();
  // A hit leaves the query part way through its result; the reset ends it, so that it holds no
  // read lock.
  find_.reset();
  return found;
}

void CatalogRows__Record(catalog_statement& aEvents, catalog_statement& aImages,
                         record::EventRecord* aRecord) {
  const catalog_statement& s = aEvents;
  // Built aside and moved out at the end, so a list that fails to parse or a failed step leaves
  // *aRecord as it was.
  record::EventRecord made;
  kelto::VehicleEvent* e = made.mutable_event();
  e->set_event_id(static_cast<uint64_t>(s.integer(kEventId)));
  if (auto time = _T_read_time(s, kSeconds)) *e->mutable_timestamp() = *time;
  e->set_speed(_T_u32(s, kSpeed));
  if (!s.isNull(kAcceleration)) e->set_acceleration(_T_u32(s, kAcceleration));
  e->set_vrp(s.text(kVrp));
  e->set_vrp_back(s.text(kVrpBack));
  if (!s.isNull(kVrpConfidence)) {
    e->set_vrp_confidence(_T_u32(s, kVrpConfidence));
  }
  e->set_axles(_T_u32(s, kAxles));
  if (!s.isNull(kLayout)) e->set_layout(s.text(kLayout));
  e->set_vehicle_class(_T_u32(s, kVehicleClass));
  e->set_gvw(_T_u32(s, kGvw));
  e->set_height(_T_u32(s, kHeight));
  e->set_width(_T_u32(s, kWidth));
  e->set_length(_T_u32(s, kLength));
  e->set_lane(s.text(kLane));
  _T_read_list(s.text(kViolations), e->mutable_violations());
  _T_read_list(s.text(kErrors), e->mutable_errors());
  e->set_duration(_T_u32(s, kDuration));
  e->set_road_temperature(static_cast<int32_t>(s.integer(kRoadTemperature)));
  if (!s.isNull(kVrpDistance)) e->set_vrp_distance(_T_u32(s, kVrpDistance));
  if (!s.isNull(kVrpBackConfidence)) {
    e->set_vrp_back_confidence(_T_u32(s, kVrpBackConfidence));
  }
  if (!s.isNull(kVrpBackDistance)) {
    e->set_vrp_back_distance(_T_u32(s, kVrpBackDistance));
  }
  record::ImageSet* images = made.mutable_images();
  images->set_event_id(static_cast<uint64_t>(s.integer(kImageEventId)));
  images->set_vrp(s.text(kImageVrp));
  if (auto time = _T_read_time(s, kImageSeconds)) {
    *images->mutable_timestamp() = *time;
  }

  // aImages must arrive freshly prepared or reset, or this binding would not take.
  aImages.bind(1, s.integer(kId));
  while (aImages.step()) {
    record::ImageRecord* image = images->add_images();
    image->set_id(aImages.text(0));
    // Taken from the number, not the kind text, so a type without a name survives the round trip.
    image->set_type(static_cast<kelto::ImageType>(aImages.integer(1)));
    if (auto time = _T_read_time(aImages, 2))
      *image->mutable_timestamp() = *time;
    image->set_file(aImages.text(4));
    image->set_bytes(static_cast<uint64_t>(aImages.integer(5)));
    image->set_sha256(aImages.text(6));
  }
  // Readies aImages for the caller's next event; aEvents stays on its row for the caller to step.
  aImages.reset();
  *aRecord = std::move(made);
}

}  // namespace Ostrel::Support::Orvim::Archive
