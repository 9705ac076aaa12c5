// orvim-station-sim run as a process that cannot start: the one line it
// writes on standard error gives the system's reason, and nothing of the RPC
// library's.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_pki.h"

namespace {

using namespace orvim_test;

// A TCP port of 127.0.0.1 that a plain socket listens on while the object
// lives, as another server's would.
class taken_port {
 public:
  // The port is left at 0, so the kernel picks a free one and getsockname reports which.
  // SOCK_CLOEXEC keeps the socket from being inherited by the simulator that the test starts.
  taken_port() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    sockaddr* any = reinterpret_cast<sockaddr*>(&address);
    // The calls run in this order and stop at the first failure. getsockname overwrites address
    // through the same pointer that bind read from.
    if (fd_ < 0 || bind(fd_, any, length) != 0 || listen(fd_, 1) != 0 ||
        getsockname(fd_, any, &length) != 0) {
      ADD_FAILURE() << "cannot take a port";
    }
    port_ = ntohs(address.sin_port);
  }
  ~taken_port() { close(fd_); }
  // A copy would close the same descriptor a second time.
  taken_port(const taken_port&) = delete;
  taken_port& operator=(const taken_port&) = delete;

  // "127.0.0.1:<port>".
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_;
  int port_ = 0;
};

// The arguments of one run that must fail, without the program path, and the exact text expected
// from it.
struct start_failure_case {
  std::vector<std::string> args;
  std::string err;  // all of standard error
};

TEST(SimStartFailure, SaysWhyInOneLine) {
  temp_dir dir;
  const std::string empty = dir.path() + "/empty";
  ASSERT_TRUE(WriteFile(empty, ""));
  const std::string missing = dir.path() + "/missing";
  // Stays in scope until the loop is done, so the port remains occupied during every run.
  const taken_port taken;
  const test_pki& pki = TestPki();
  // Port 0 cannot collide with another server, so the cases that use it fail only because of the
  // file they name.
  const std::string any = "--listen=127.0.0.1:0";
  const std::string cert = "--tls-cert=" + pki.server_cert_;
  const std::string key = "--tls-key=" + pki.server_key_;
  const std::string said = "orvim-station-sim: ";
  // The occupied port is tried both with and without TLS, and the message must be the same. The
  // third address is from a block reserved for documentation, which a machine normally does not
  // have, so binding to it fails. The last case names a directory, which can be opened for reading
  // but not read, so its reason differs from that of a missing file.
  const start_failure_case cases[] = {
      {{"--listen", taken.address()},
       said + "cannot listen on " + taken.address() +
           ": Address already in use\n"},
      {{"--listen", taken.address(), cert, key},
       said + "cannot listen on " + taken.address() +
           ": Address already in use\n"},
      {{"--listen", "192.0.2.1:0"},
       said + "cannot listen on 192.0.2.1:0: Cannot assign requested "
              "address\n"},
      {{any, "--scenario", empty},
       said + "cannot read scenario " + empty + ": file is empty\n"},
      {{any, "--tls-cert", empty, key},
       said + "cannot read TLS certificate " + empty + ": file is empty\n"},
      {{any, cert, "--tls-key", empty},
       said + "cannot read TLS key " + empty + ": file is empty\n"},
      {{any, cert, key, "--tls-client-ca", empty},
       said + "cannot read TLS client CA " + empty + ": file is empty\n"},
      {{any, "--scenario", missing},
       said + "cannot read scenario " + missing +
           ": No such file or directory\n"},
      {{any, "--tls-cert", missing, key},
       said + "cannot read TLS certificate " + missing +
           ": No such file or directory\n"},
      {{any, "--scenario", dir.path()},
       said + "cannot read scenario " + dir.path() + ": Is a directory\n"},
  };
  for (const start_failure_case& c : cases) {
    std::vector<std::string> argv = {ORVIM_STATION_SIM_PATH};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const process_result result = RunProcess(argv);
    // The arguments are printed on failure because the rows share one loop. Standard error is
    // compared as a whole, so any additional line would fail too.
    EXPECT_EQ(result.status, 1) << ::testing::PrintToString(c.args);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "") << ::testing::PrintToString(c.args);
  }
}

}  // namespace
