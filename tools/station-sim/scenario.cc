#include "tools/station-sim/scenario.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/util/json_util.h>

#include <stdexcept>

#include "src/orvim-proto/kelto.pb.h"

namespace station_sim {

namespace {

// True iff aMethod names a method of the station service.
bool _T_is_station_method(const std::string& aMethod) {
  const google::protobuf::ServiceDescriptor* service =
      com::orvimtek::kelto::KeltoInfoResponse::descriptor()
          ->file()
          ->FindServiceByName("Kelto");
  return service->FindMethodByName(aMethod) != nullptr;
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

}  // namespace station_sim
