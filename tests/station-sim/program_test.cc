// orvim-station-sim run as a process: start-up, serving, stopping on a
// signal, serving TLS, and refusal of bad command lines.
#include <google/protobuf/util/message_differencer.h>
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <regex>

#include "tests/station-sim/background_process.h"
#include "tests/station-sim/sim_test_util.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_pki.h"

namespace {

using namespace orvim_test;
using namespace std::chrono_literals;

// Starts the simulator with aArgs after the program path and returns the
// address it announces, or "" when it announced none in time.
std::string _T_start(background_process& aProcess) {
  const std::optional<std::string> line = aProcess.ReadLine(5000ms);
  std::smatch match;
  if (!line || !std::regex_match(*line, match,
                                 std::regex("listening on (127\\.0\\.0\\.1:"
                                            "[1-9][0-9]*)"))) {
    ADD_FAILURE() << "no address announced: " << line.value_or("<none>");
    return "";
  }
  return match[1];
}

kelto::KeltoInfoResponse _T_get_info(const std::string& aAddress) {
  grpc::ClientContext context;
  context.set_deadline(std::chrono::system_clock::now() + 5s);
  kelto::KeltoInfoResponse info;
  const grpc::Status status = StubFor(aAddress)->GetInfo(&context, {}, &info);
  EXPECT_TRUE(status.ok()) << status.error_message();
  return info;
}

TEST(SimProgram, ServesUntilAStopSignalAndExitsCleanly) {
  for (int signal_number : {SIGTERM, SIGINT}) {
    temp_dir dir;
    const std::string record = dir.path() + "/requests.jsonl";
    const auto start = std::chrono::steady_clock::now();
    background_process sim({ORVIM_STATION_SIM_PATH, "--listen", "127.0.0.1:0",
                            "--record", record});
    const std::string address = _T_start(sim);
    ASSERT_NE(address, "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);

    EXPECT_EQ(_T_get_info(address).name(),
              station_sim::BuiltInScenario(0).info().name());
    EXPECT_EQ(ReadFile(record), "{\"method\":\"GetInfo\",\"request\":{}}\n");

    sim.Signal(signal_number);
    EXPECT_EQ(sim.Wait(5000ms), std::optional<int>(0)) << signal_number;
    EXPECT_EQ(sim.ReadRest(), "");
  }
}

TEST(SimProgram, ServesAScenarioFile) {
  background_process sim({ORVIM_STATION_SIM_PATH, "--scenario",
                          ORVIM_EXAMPLE_SCENARIO, "--listen=127.0.0.1:0"});
  const std::string address = _T_start(sim);
  ASSERT_NE(address, "");
  EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(
      _T_get_info(address),
      station_sim::ParseScenario(ReadFile(ORVIM_EXAMPLE_SCENARIO)).info()));
}

// GetInfo over TLS to aAddress, trusting the test CA and presenting the
// client certificate aCert with its key aKey unless they are empty.
grpc::Status _T_tls_get_info(const std::string& aAddress,
                             const std::string& aCert,
                             const std::string& aKey) {
  grpc::SslCredentialsOptions options;
  options.pem_root_certs = ReadPem(TestPki().ca_);
  if (!aCert.empty()) {
    options.pem_cert_chain = ReadPem(aCert);
    options.pem_private_key = ReadPem(aKey);
  }
  const auto stub = kelto::Kelto::NewStub(
      grpc::CreateChannel(aAddress, grpc::SslCredentials(options)));
  grpc::ClientContext context;
  context.set_deadline(std::chrono::system_clock::now() + 5s);
  kelto::KeltoInfoResponse info;
  return stub->GetInfo(&context, {}, &info);
}

TEST(SimProgram, ServesTlsAndRequiresClientCertificates) {
  const test_pki& pki = TestPki();
  background_process sim({ORVIM_STATION_SIM_PATH, "--listen=127.0.0.1:0",
                          "--tls-cert", pki.server_cert_, "--tls-key",
                          pki.server_key_, "--tls-client-ca", pki.ca_});
  const std::string address = _T_start(sim);
  ASSERT_NE(address, "");
  EXPECT_TRUE(_T_tls_get_info(address, pki.client_cert_, pki.client_key_).ok());
  EXPECT_FALSE(_T_tls_get_info(address, "", "").ok());
  EXPECT_FALSE(
      _T_tls_get_info(address, pki.other_client_cert_, pki.other_client_key_)
          .ok());
  grpc::ClientContext context;
  context.set_deadline(std::chrono::system_clock::now() + 5s);
  kelto::KeltoInfoResponse info;
  EXPECT_FALSE(StubFor(address)->GetInfo(&context, {}, &info).ok());
}

struct bad_run_case {
  std::vector<std::string> args;
  int status;
  const char* said;  // part of standard error
};

TEST(SimProgram, BadCommandLinesAreRefused) {
  temp_dir dir;
  const std::string bad_scenario = dir.path() + "/bad.json";
  ASSERT_TRUE(WriteFile(bad_scenario, R"({"faults": [{"method": "Nope"}]})"));
  station_sim::station_server taken{orvim::sim::Scenario()};
  const std::string any = "--listen=127.0.0.1:0";
  const test_pki& pki = TestPki();
  const std::string cert = "--tls-cert=" + pki.server_cert_;
  const std::string key = "--tls-key=" + pki.server_key_;
  const std::string missing = dir.path() + "/missing.pem";
  const bad_run_case cases[] = {
      {{"--bogus"}, 2, "usage: orvim-station-sim"},
      {{"--listen"}, 2, "usage: orvim-station-sim"},
      {{any, "extra"}, 2, "unexpected argument extra"},
      {{any, "--scenario", dir.path() + "/missing.json"},
       1,
       "cannot read scenario"},
      {{any, "--scenario", bad_scenario}, 1, "Nope"},
      {{any, "--record", dir.path() + "/missing/r.jsonl"},
       1,
       "cannot open record file"},
      {{"--listen", taken.address()}, 1, "cannot listen on"},
      {{any, cert}, 2, "--tls-cert and --tls-key go together"},
      {{any, key}, 2, "--tls-cert and --tls-key go together"},
      {{any, "--tls-client-ca", pki.ca_},
       2,
       "--tls-client-ca needs --tls-cert"},
      {{any, "--tls-cert", missing, key}, 1, "cannot read TLS certificate"},
      {{any, cert, "--tls-key", missing}, 1, "cannot read TLS key"},
      {{any, cert, key, "--tls-client-ca", missing},
       1,
       "cannot read TLS client CA"},
      {{any, "--tls-cert", bad_scenario, key}, 1, "TLS files are not usable"},
      {{any, cert, "--tls-key", pki.client_key_},
       1,
       "TLS files are not usable"},
      {{any, cert, key, "--tls-client-ca", bad_scenario},
       1,
       "TLS files are not usable"},
  };
  for (const bad_run_case& c : cases) {
    std::vector<std::string> argv = {ORVIM_STATION_SIM_PATH};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const process_result result = RunProcess(argv);
    EXPECT_EQ(result.status, c.status) << ::testing::PrintToString(c.args);
    EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "") << ::testing::PrintToString(c.args);
  }
}

}  // namespace
