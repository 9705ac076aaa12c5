// The addresses a station starts on: every form the RPC library listens on
// passes the station's own check first.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tools/station-sim/station_server.h"

namespace {

using namespace orvim_test;

// True iff a socket can listen on the IPv6 loopback address here.
bool _T_has_ipv6() {
  const int fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in6 loopback = {};
  loopback.sin6_family = AF_INET6;
  loopback.sin6_addr = in6addr_loopback;
  const bool listens =
      bind(fd, reinterpret_cast<sockaddr*>(&loopback), sizeof loopback) == 0 &&
      listen(fd, 1) == 0;
  close(fd);
  return listens;
}

TEST(StationListen, StartsOnEveryFormOfAddressTheLibraryTakes) {
  temp_dir dir;
  std::vector<std::string> addresses = {
      "127.0.0.1:0",
      "0.0.0.0:0",
      "localhost:0",
      "dns:///127.0.0.1:0",
      "unix:" + dir.path() + "/station.sock",
      "unix-abstract:orvim-station-" + std::to_string(getpid()),
  };
  if (_T_has_ipv6()) {
    addresses.insert(addresses.end(), {"[::1]:0", "[::]:0"});
  }
  for (const std::string& address : addresses) {
    try {
      station_sim::station_server station(orvim::sim::Scenario(), address);
    } catch (const std::exception& e) {
      ADD_FAILURE() << address << ": " << e.what();
    }
  }
}

}  // namespace
