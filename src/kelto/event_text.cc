/*
 * Writes one event's fields into a single string in a fixed order, with its two repeated fields
 * flattened into quoted strings first.
 */
#include "src/kelto/event_text.h"

#include <sstream>

namespace Ostrel::Support::Orvim::Wim {

namespace {

// Every entry of aList followed by ";".
std::string _T_join_terminated(
    const google::protobuf::RepeatedPtrField<std::string>& aList) {
  // The separator also follows the last entry: "a" and "b" give "a;b;", and an empty list gives an
  // empty string.
  std::string text;
  for (const std::string& entry : aList) {
    text += entry;
    text += ';';
  }
  return text;
}

}  // namespace

std::string EventText__Compose(
    const com::orvimtek::kelto::VehicleEvent& aEvent) {
  std::ostringstream out;
  // Keys are literals and need not match the field names: height() is written as "vehicle_height".
  // Some colons are followed by a space and others are not, so tidying them changes the file's
  // bytes. Numbers follow the stream's locale, which is the global C++ locale at construction.
  out << "{"
      << "\"event_id\":" << aEvent.event_id() << ","
      << "\"timestamp\":\"" << aEvent.timestamp().seconds() << "."
      << aEvent.timestamp().nanos() << "\","
      << "\"speed\":" << aEvent.speed() << ","
      << "\"acceleration\":" << aEvent.acceleration() << ","
      << "\"vrp\": \"" << aEvent.vrp() << "\","
      << "\"vrp_back\": \"" << aEvent.vrp_back() << "\","
      << "\"vrp_confidence\": " << aEvent.vrp_confidence() << ","
      << "\"axles\": " << aEvent.axles() << ","
      << "\"layout\": \"" << aEvent.layout() << "\","
      << "\"vehicle_class\": " << aEvent.vehicle_class() << ","
      << "\"gvw\": " << aEvent.gvw() << ","
      << "\"vehicle_height\": " << aEvent.height() << ","
      << "\"vehicle_width\": " << aEvent.width() << ","
      << "\"vehicle_length\": " << aEvent.length() << ","
      << "\"lane\": \"" << aEvent.lane() << "\","
      << "\"violations\": \"" << _T_join_terminated(aEvent.violations())
      << "\","
      << "\"errors\": \"" << _T_join_terminated(aEvent.errors()) << "\","
      << "\"duration\": " << aEvent.duration() << ","
      << "\"road_temperature\": " << aEvent.road_temperature() << "}";
  return out.str();
}

}  // namespace Ostrel::Support::Orvim::Wim
