// orvim-station-sim: a simulated weigh-in-motion station on a plaintext or
// TLS gRPC port, serving a scenario file or the built-in scenario until SIGINT
// or SIGTERM.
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
    "                         [--tls-cert FILE --tls-key FILE "
    "[--tls-client-ca FILE]]\n"
    "  --listen ADDR    address to serve on (default 127.0.0.1:50051; port 0 "
    "picks a free one)\n"
    "  --scenario FILE  JSON scenario (default: the built-in one)\n"
    "  --record FILE    append every request received to FILE, one JSON line "
    "each\n"
    "  --tls-cert FILE  serve TLS with this PEM certificate chain\n"
    "  --tls-key FILE   the PEM private key of --tls-cert\n"
    "  --tls-client-ca FILE\n"
    "                   require client certificates issued by these PEM "
    "roots\n";

struct options {
  std::string listen_ = "127.0.0.1:50051";
  std::string scenario_;
  std::string record_;
  std::string tls_cert_;
  std::string tls_key_;
  std::string tls_client_ca_;
};

// Returns false, having said why on standard error, when the TLS options do
// not go together.
bool _T_check_tls(const options& aOptions) {
  if (aOptions.tls_cert_.empty() != aOptions.tls_key_.empty()) {
    std::cerr << "orvim-station-sim: --tls-cert and --tls-key go together\n";
    return false;
  }
  if (!aOptions.tls_client_ca_.empty() && aOptions.tls_cert_.empty()) {
    std::cerr << "orvim-station-sim: --tls-client-ca needs --tls-cert\n";
    return false;
  }
  return true;
}

// Returns false, having said why on standard error, for a bad command line.
bool _T_parse_args(int aArgc, char** aArgv, options& aOptions) {
  static const option kLong[] = {
      {"listen", required_argument, nullptr, 'l'},
      {"scenario", required_argument, nullptr, 's'},
      {"record", required_argument, nullptr, 'r'},
      {"tls-cert", required_argument, nullptr, 'c'},
      {"tls-key", required_argument, nullptr, 'k'},
      {"tls-client-ca", required_argument, nullptr, 'a'},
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
      case 'c':
        aOptions.tls_cert_ = optarg;
        break;
      case 'k':
        aOptions.tls_key_ = optarg;
        break;
      case 'a':
        aOptions.tls_client_ca_ = optarg;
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
  return _T_check_tls(aOptions);
}

// The content of the file aPath, which holds aWhat; throws
// std::runtime_error when it cannot be read.
std::string _T_read_file(const std::string& aPath, const char* aWhat) {
  std::ifstream file(aPath, std::ios::binary);
  std::ostringstream text;
  if (!file || !(text << file.rdbuf())) {
    throw std::runtime_error(std::string("cannot read ") + aWhat + " " + aPath +
                             ": " + std::strerror(errno));
  }
  return text.str();
}

orvim::sim::Scenario _T_load_scenario(const std::string& aPath) {
  if (aPath.empty()) return station_sim::BuiltInScenario(std::time(nullptr));
  const std::string text = _T_read_file(aPath, "scenario");
  try {
    return station_sim::ParseScenario(text);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error("bad scenario " + aPath + ": " + e.what());
  }
}

// The station's TLS identity from the files of aOptions; none without
// --tls-cert.
station_sim::server_tls _T_load_tls(const options& aOptions) {
  station_sim::server_tls tls;
  if (aOptions.tls_cert_.empty()) return tls;
  tls.cert_chain_ = _T_read_file(aOptions.tls_cert_, "TLS certificate");
  tls.private_key_ = _T_read_file(aOptions.tls_key_, "TLS key");
  if (!aOptions.tls_client_ca_.empty()) {
    tls.client_roots_ = _T_read_file(aOptions.tls_client_ca_, "TLS client CA");
  }
  return tls;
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
                                       opts.listen_, opts.record_,
                                       _T_load_tls(opts));
    std::cout << "listening on " << server.address() << std::endl;
    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
  } catch (const std::exception& e) {
    std::cerr << "orvim-station-sim: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
