// orvim-station-sim: a simulated weigh-in-motion station on a plaintext or
// TLS gRPC port, serving a scenario file or the built-in scenario until SIGINT
// or SIGTERM.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <iostream>
#include <stdexcept>

#include "tools/station-sim/options.h"
#include "tools/station-sim/station_server.h"

namespace {

// Reads the whole file aPath into aText. Returns nullptr, or why it cannot
// be used: the system's text for the call that failed, or that it is empty.
const char* _T_read_whole(const std::string& aPath, std::string& aText) {
  const int fd = open(aPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  char buffer[65536];
  ssize_t count;
  while ((count = read(fd, buffer, sizeof buffer)) != 0) {
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      const int error = errno;
      close(fd);
      return std::strerror(error);
    }
    aText.append(buffer, static_cast<size_t>(count));
  }
  close(fd);
  return aText.empty() ? "file is empty" : nullptr;
}

// The content of the file aPath, which holds aWhat; throws
// std::runtime_error, saying why, when it cannot be read or is empty.
std::string _T_read_file(const std::string& aPath, const char* aWhat) {
  std::string text;
  if (const char* problem = _T_read_whole(aPath, text)) {
    throw std::runtime_error(std::string("cannot read ") + aWhat + " " + aPath +
                             ": " + problem);
  }
  return text;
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
station_sim::server_tls _T_load_tls(const station_sim::sim_options& aOptions) {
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
  station_sim::sim_options opts;
  if (!station_sim::ParseOptions(argc, argv, opts, std::cerr)) return 2;
  // Blocked before gRPC starts its threads, so that only sigwait sees them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  try {
    orvim::sim::Scenario scenario = _T_load_scenario(opts.scenario_);
    station_sim::ApplyOptions(opts, scenario);
    station_sim::station_server server(scenario, opts.listen_, opts.record_,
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
