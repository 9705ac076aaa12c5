/*
 * Builds the rows of an evidence sheet by walking the label table and, for each label, searching
 * the record's flattened fields. The table therefore decides both the order and the choice of
 * rows: a field it does not name is not shown. The event's time is passed in as text and is not
 * looked up among the fields.
 */
#include "archive/report/sheet_fields.h"

#include "archive/report/report_time.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

// A field of the station's event (its name in the record) and its label.
struct _T_label {
  const char* field_;
  const char* label_;
};

// In the order of the sheet; the time comes second, from the catalog.
const _T_label kLabels[] = {
    {"event_id", "Event id"},
    {"lane", "Lane"},
    {"vrp", "Registration plate"},
    {"vrp_back", "Back plate"},
    {"vrp_confidence", "Plate confidence"},
    {"vrp_distance", "Plate distance"},
    {"vrp_back_confidence", "Back plate confidence"},
    {"vrp_back_distance", "Back plate distance"},
    {"vehicle_class", "Vehicle class"},
    {"axles", "Axles"},
    {"layout", "Axle layout"},
    {"gvw", "Gross vehicle weight (kg)"},
    {"speed", "Speed (km/h)"},
    {"acceleration", "Acceleration"},
    {"length", "Length"},
    {"width", "Width"},
    {"height", "Height"},
    {"duration", "Duration"},
    {"road_temperature", "Road temperature"},
    {"violations", "Violations"},
    {"errors", "Measurement errors"},
};

}  // namespace

std::vector<record_field> SheetFields__List(
    const orvim::archive::EventRecord& aRecord, const std::string& aTime) {
  const std::vector<record_field> fields = RecordFields__List(aRecord.event());
  std::vector<record_field> shown;
  for (const _T_label& label : kLabels) {
    const std::string name = label.field_;
    std::string value;
    bool found = false;
    for (const auto& [field, text] : fields) {
      // A list item is matched by its name and an opening bracket, so "vrp" does not pick up
      // "vrp_back".
      const bool item = field.rfind(name + "[", 0) == 0;
      if (field != name && !item) continue;
      // Items are joined in the order of the record's fields, "a" and "b" giving "a, b"; an empty
      // list, "[]", reads "none". The separator depends on found, not on value, so an item with
      // empty text still keeps its place.
      value += (found ? ", " : "") + (text == "[]" ? "none" : text);
      found = true;
    }
    if (found) shown.emplace_back(label.label_, value);
    // The time row is added even when the record has no event id, and then comes first.
    if (name == "event_id") {
      shown.emplace_back(std::string("Time (") + kReportZone + ")", aTime);
    }
  }
  return shown;
}

}  // namespace Ostrel::Support::Orvim::Archive
