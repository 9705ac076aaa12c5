/*
 * Keeps what a station said of itself as the row with id 1 of the station table: one function
 * writes it, one copies it from another catalog file, one reads the lane names back. The lanes are
 * stored as a single JSON text, so the field names that _T_lanes writes must be the ones that the
 * SQL of CatalogStation__LaneNames asks for.
 */
#include "archive/catalog/catalog_station.h"

#include <google/protobuf/util/json_util.h>

#include "core/errors.h"
#include "log/log.h"

namespace Ostrel::Support::Orvim::Archive {

namespace kelto = com::orvimtek::kelto;

namespace {

// The lanes of aInfo as a JSON array of objects, made by the JSON mapping.
std::string _T_lanes(const kelto::KeltoInfoResponse& aInfo) {
  google::protobuf::util::JsonPrintOptions options;
  // Otherwise the mapping leaves out fields that hold their default, such as 0 or an empty name.
  options.always_print_primitive_fields = true;
  // Otherwise the mapping turns names into lowerCamelCase.
  options.preserve_proto_field_names = true;
  std::string json = "[";
  for (const kelto::KeltoLane& lane : aInfo.lanes()) {
    std::string one;
    if (!google::protobuf::util::MessageToJsonString(lane, &one, options)
             .ok()) {
      LOG_WRITE(LOG_ERROR, "fail: json <lanes>");
      throw internal_error();
    }
    // A size above 1 means that an object already follows the "["; no lanes at all give "[]".
    if (json.size() > 1) json += ',';
    json += one;
  }
  return json + "]";
}

}  // namespace

void CatalogStation__Put(const catalog_db& aDb,
                         const kelto::KeltoInfoResponse& aInfo,
                         const std::string& aAskedAt) {
  catalog_statement put(aDb,
                        "INSERT OR REPLACE INTO station (id, uuid, vendor, "
                        "version, name, road, latitude, longitude, lanes, "
                        "asked_at) VALUES (1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, "
                        "?8, ?9)");
  put.bind(1, aInfo.uuid());
  put.bind(2, aInfo.vendor());
  put.bind(3, aInfo.version());
  put.bind(4, aInfo.name());
  put.bind(5, aInfo.road());
  put.bind(6, aInfo.latitude());
  put.bind(7, aInfo.longitude());
  put.bind(8, _T_lanes(aInfo));
  put.bind(9, aAskedAt);
  put.step();
}

void CatalogStation__CopyFrom(const catalog_db& aDb, const std::string& aFrom) {
  catalog_statement attach(aDb, "ATTACH DATABASE ?1 AS old");
  attach.bind(1, CatalogDb__OpenPath(aFrom));
  attach.step();
  // SELECT * pairs columns by position, so both files need the same station columns in the same
  // order. An empty old.station leaves the row of main as it was.
  aDb.exec("INSERT OR REPLACE INTO main.station SELECT * FROM old.station");
  aDb.exec("DETACH DATABASE old");
}

std::vector<std::string> CatalogStation__LaneNames(const catalog_db& aDb) {
  // json_each gives one row per array element with its index as key, hence the order; a lane
  // without a name gives an empty text and keeps its place.
  catalog_statement lanes(
      aDb,
      "SELECT coalesce(json_extract(value, '$.name'), '') "
      "FROM station, json_each(station.lanes) ORDER BY key");
  std::vector<std::string> names;
  while (lanes.step()) names.push_back(lanes.text(0));
  return names;
}

}  // namespace Ostrel::Support::Orvim::Archive
