// The command line of orvim-station-sim: what it serves, where, and the
// options that change the scenario it serves.
#ifndef ORVIM_TOOLS_STATION_SIM_OPTIONS_H_
#define ORVIM_TOOLS_STATION_SIM_OPTIONS_H_

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "tools/station-sim/scenario.pb.h"

namespace station_sim {

struct sim_options {
  std::string listen_ = "127.0.0.1:50051";
  std::string scenario_;  // empty: the built-in scenario
  std::string record_;
  std::string tls_cert_;
  std::string tls_key_;
  std::string tls_client_ca_;
  // Each of these, when given, changes the scenario (ApplyOptions).
  std::optional<orvim::sim::LimitOrder> order_;
  std::optional<orvim::sim::BoundRule> bounds_;
  std::optional<uint32_t> generate_;
  std::optional<uint64_t> seed_;
  std::optional<std::pair<int64_t, int64_t>> window_;  // seconds, from < to
  std::optional<uint64_t> image_size_;
  std::optional<uint32_t> image_delay_ms_;
  std::optional<double> live_;
};

// The usage text, ending in a line feed.
extern const char kUsage[];

// Reads the command line aArgv into aOptions. Returns false, having written
// why (and, for an unknown option, the usage) to aErr, when it is bad; prints
// the usage on standard output and exits with 0 for --help, and
// "orvim-station-sim <version>" for --version.
bool ParseOptions(int aArgc, char** aArgv, sim_options& aOptions,
                  std::ostream& aErr);

// Changes aScenario as the options of aOptions say: --order sets
// limit_order; --bounds sets bound_rule; --generate, --seed, --window and
// --image-size set the fields of generated; --live sets live_seconds;
// --image-delay-ms adds, after the scenario's faults, a fault of code OK
// delaying LoadVehicleEventImages.
void ApplyOptions(const sim_options& aOptions, orvim::sim::Scenario& aScenario);

}  // namespace station_sim

#endif  // ORVIM_TOOLS_STATION_SIM_OPTIONS_H_
