// orvim-station-sim: a simulated weigh-in-motion station on a plaintext gRPC
// port, serving a scenario file or the built-in scenario until SIGINT or
// SIGTERM.
#include <getopt.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "tools/station-sim/station_server.h"

namespace {

const char kUsage[] =
    "usage: orvim-station-sim [--listen ADDR] [--scenario FILE] "
    "[--record FILE]\n"
    "  --listen ADDR    address to serve on (default 127.0.0.1:50051; port 0 "
    "picks a free one)\n"
    "  --scenario FILE  JSON scenario (default: the built-in one)\n"
    "  --record FILE    append every request received to FILE, one JSON line "
    "each\n";

struct options {
  std::string listen_ = "127.0.0.1:50051";
  std::string scenario_;
  std::string record_;
};

// Returns false, having said why on standard error, for a bad command line.
bool _T_parse_args(int aArgc, char** aArgv, options& aOptions) {
  static const option kLong[] = {{"listen", required_argument, nullptr, 'l'},
                                 {"scenario", required_argument, nullptr, 's'},
                                 {"record", required_argument, nullptr, 'r'},
                                 {"help", no_argument, nullptr, 'h'},
                                 {nullptr, 0, nullptr, 0}};
  int opt;
  while ((opt = getopt_long(aArgc, aArgv, "h", kLong, nullptr)) != -1) {
    switch (opt) {
      case 'l':
        aOptions.listen_ = optarg;
        break;
      case 's':
        aOptions.scenario_ = optarg;
        break;
      case 'r':
        aOptions.record_ = optarg;
        break;
      case 'h':
        std::cout << kUsage;
        std::exit(0);
      default:
        std::cerr << kUsage;
        return false;
    }
  }
  if (optind < aArgc) {
    std::cerr << "orvim-station-sim: unexpected argument " << aArgv[optind]
              << "\n"
              << kUsage;
    return false;
  }
  return true;
}

orvim::sim::Scenario _T_load_scenario(const std::string& aPath) {
  if (aPath.empty()) return station_sim::BuiltInScenario(std::time(nullptr));
  std::ifstream file(aPath, std::ios::binary);
  std::ostringstream text;
  if (!file || !(text << file.rdbuf())) {
    throw std::runtime_error("cannot read scenario " + aPath + ": " +
                             std::strerror(errno));
  }
  try {
    return station_sim::ParseScenario(text.str());
  } catch (const std::runtime_error& e) {
    throw std::runtime_error("bad scenario " + aPath + ": " + e.what());
  }
}

}  // namespace

int main(int argc, char** argv) {
  options opts;
  if (!_T_parse_args(argc, argv, opts)) return 2;
  // Blocked before gRPC starts its threads, so that only sigwait sees them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  try {
    station_sim::station_server server(_T_load_scenario(opts.scenario_),
                                       opts.listen_, opts.record_);
    std::cout << "listening on " << server.address() << std::endl;
    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
  } catch (const std::exception& e) {
    std::cerr << "orvim-station-sim: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
