// orvim-station-sim run as a process: start-up, serving, stopping on a
// signal, serving TLS, and refusal of bad command lines.
#include <google/protobuf/util/message_differencer.h>
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <ctime>
#include <regex>
#include <thread>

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
  // The wait is bounded at 5 seconds, so a process that stays silent gives an empty optional here
  // instead of hanging the test.
  const std::optional<std::string> line = aProcess.ReadLine(5000ms);
  std::smatch match;
  if (!line || !std::regex_match(*line, match,
                                 std::regex("listening on (127\\.0\\.0\\.1:"
                                            "[1-9][0-9]*)"))) {
    // This failure does not stop the test, and ASSERT macros cannot be used in a function that
    // returns a value. Callers therefore check for "" themselves before they use the address.
    ADD_FAILURE() << "no address announced: " << line.value_or("<none>");
    return "";
  }
  // The match holds iterators into *line, so the text is copied into the returned string while
  // line still exists.
  return match[1];
}

// Calls GetInfo without TLS. A failed call is reported here but does not end the test: the caller
// then gets whatever info holds, and its own comparison runs as well.
kelto::KeltoInfoResponse _T_get_info(const std::string& aAddress) {
  grpc::ClientContext context;
  // Without a deadline a station that accepts the connection and never answers would block the
  // test for good.
  context.set_deadline(std::chrono::system_clock::now() + 5s);
  kelto::KeltoInfoResponse info;
  const grpc::Status status = StubFor(aAddress)->GetInfo(&context, {}, &info);
  EXPECT_TRUE(status.ok()) << status.error_message();
  return info;
}

// Each signal gets its own process, directory and record file, so the second round cannot pass on
// what the first left behind. A failed ASSERT leaves the whole test, not just the round.
TEST(SimProgram, ServesUntilAStopSignalAndExitsCleanly) {
  for (int signal_number : {SIGTERM, SIGINT}) {
    temp_dir dir;
    const std::string record = dir.path() + "/requests.jsonl";
    // Taken before the process is created, so the one-second limit below covers launching the
    // program as well as its way to the announcement.
    const auto start = std::chrono::steady_clock::now();
    background_process sim({ORVIM_STATION_SIM_PATH, "--listen", "127.0.0.1:0",
                            "--record", record});
    const std::string address = _T_start(sim);
    ASSERT_NE(address, "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);

    EXPECT_EQ(_T_get_info(address).name(),
              station_sim::BuiltInScenario(0).info().name());
    // The process is still running here, so the line must have reached the file by the time the
    // client had its answer. The exact comparison also rules out a second recorded request.
    EXPECT_EQ(ReadFile(record), "{\"method\":\"GetInfo\",\"request\":{}}\n");

    sim.Signal(signal_number);
    // Comparing with an optional that holds 0 keeps an empty result apart from exit status 0, so a
    // process that has not exited in 5 seconds cannot pass as a clean stop.
    EXPECT_EQ(sim.Wait(5000ms), std::optional<int>(0)) << signal_number;
    // The announcement was already taken by _T_start, so anything found here was printed after it,
    // while serving or stopping.
    EXPECT_EQ(sim.ReadRest(), "");
  }
}

// The expected info is parsed in the test from the same file the process loads, so the example can
// change without an edit here. The address is passed as --listen=ADDRESS, the joined form of the
// two-argument spelling used in the test before.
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
  // With just the root certificates set, the client checks the server but presents no certificate
  // of its own. That is the case asked for with two empty strings.
  grpc::SslCredentialsOptions options;
  options.pem_root_certs = ReadPem(TestPki().ca_);
  // Only aCert decides whether a client certificate is presented; aKey is read along with it, so
  // the two must be given together.
  if (!aCert.empty()) {
    options.pem_cert_chain = ReadPem(aCert);
    options.pem_private_key = ReadPem(aKey);
  }
  const auto stub = kelto::Kelto::NewStub(
      grpc::CreateChannel(aAddress, grpc::SslCredentials(options)));
  grpc::ClientContext context;
  // A refused handshake comes back as a failed status, at the latest when these 5 seconds are
  // over.
  context.set_deadline(std::chrono::system_clock::now() + 5s);
  kelto::KeltoInfoResponse info;
  return stub->GetInfo(&context, {}, &info);
}

// The accepted call comes first: it shows that the station is up and its certificate is good, so
// the refusals after it are not those of a station that never worked.
TEST(SimProgram, ServesTlsAndRequiresClientCertificates) {
  const test_pki& pki = TestPki();
  background_process sim({ORVIM_STATION_SIM_PATH, "--listen=127.0.0.1:0",
                          "--tls-cert", pki.server_cert_, "--tls-key",
                          pki.server_key_, "--tls-client-ca", pki.ca_});
  const std::string address = _T_start(sim);
  ASSERT_NE(address, "");
  EXPECT_TRUE(_T_tls_get_info(address, pki.client_cert_, pki.client_key_).ok());
  EXPECT_FALSE(_T_tls_get_info(address, "", "").ok());
  // This client does present a certificate, so the check fails if the station merely asks for one
  // without checking it against the given CA.
  EXPECT_FALSE(
      _T_tls_get_info(address, pki.other_client_cert_, pki.other_client_key_)
          .ok());
  // The call without TLS is written out because _T_get_info expects success, while here the
  // failure is the wanted result.
  grpc::ClientContext context;
  context.set_deadline(std::chrono::system_clock::now() + 5s);
  kelto::KeltoInfoResponse info;
  EXPECT_FALSE(StubFor(address)->GetInfo(&context, {}, &info).ok());
}

// GetLatestVehicleEvents of the window aFrom to aTo, at most aLimit events,
// from the station at aAddress.
kelto::VehicleEventsResponse _T_get_events(const std::string& aAddress,
                                           int64_t aFrom, int64_t aTo,
                                           uint32_t aLimit) {
  // The empty third member names no lanes, which leaves events of every lane in the answer.
  return GetEvents(*StubFor(aAddress), RequestFor({aFrom, aTo, {}, aLimit}));
}

// Runs one station from command-line options and a second in-process from the equivalent scenario,
// then compares their answers. An option that is dropped or stored in the wrong field shows up as
// a difference wherever it affects an answer.
TEST(SimProgram, GeneratesEventsAsTheCommandLineSays) {
  const int64_t from = 1714521600;
  background_process sim({ORVIM_STATION_SIM_PATH, "--listen=127.0.0.1:0",
                          "--generate", "500", "--seed", "9", "--window",
                          "1714521600:1714525200", "--image-size", "20000",
                          "--order", "latest", "--image-delay-ms", "300"});
  const std::string address = _T_start(sim);
  ASSERT_NE(address, "");

  // The same station in-process: the built-in scenario and the options'
  // fields.
  orvim::sim::Scenario scenario = station_sim::BuiltInScenario(0);
  // Matches --order latest; without it a limit of 4 could keep the other end of the window in the
  // in-process station.
  scenario.set_limit_order(orvim::sim::LATEST);
  orvim::sim::Generated* generated = scenario.mutable_generated();
  generated->set_count(500);
  generated->set_seed(9);
  generated->mutable_from()->set_seconds(from);
  generated->mutable_to()->set_seconds(from + 3600);
  generated->set_image_size(20000);
  // The image delay has no counterpart here. It changes when an answer arrives, not what is in it,
  // so the comparisons below still hold.
  station_sim::station_server same(scenario);

  const kelto::VehicleEventsResponse events =
      _T_get_events(address, from, from + 3600, 4);
  // Generated ids are consecutive, so 500 events run from the first id to first + 499. The latest
  // four are then last - 3 to last, given in rising order even though they are picked from the
  // end.
  const uint64_t last = station_sim::FirstGeneratedId(scenario) + 499;
  EXPECT_EQ(EventIds(events),
            (std::vector<uint64_t>{last - 3, last - 2, last - 1, last}));
  // Comparing the serialized answers covers the remaining fields of the events, not just their
  // ids.
  EXPECT_EQ(
      events.SerializeAsString(),
      _T_get_events(same.address(), from, from + 3600, 4).SerializeAsString());

  // Only a lower bound is checked: the delay promises at least 300 ms, while a busy machine may
  // take any amount longer.
  const auto start = std::chrono::steady_clock::now();
  const images_reply images = LoadImages(*StubFor(address), last);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  ASSERT_TRUE(images.status.ok());
  ASSERT_EQ(images.response.images_size(), 6);
  EXPECT_EQ(images.response.images(5).image().size(), 20000u);
  EXPECT_EQ(
      images.response.SerializeAsString(),
      LoadImages(*StubFor(same.address()), last).response.SerializeAsString());
}

TEST(SimProgram, AddsLiveEventsWhileServing) {
  // Read before the process starts, so live events are stamped after it. The window used below
  // opens 5 seconds earlier to leave some slack.
  const int64_t now = std::time(nullptr);
  // --generate 0 adds no events, so live ids follow the listed ones directly, yet it still lets
  // --image-size through, which is refused when --generate is absent.
  background_process sim({ORVIM_STATION_SIM_PATH, "--listen=127.0.0.1:0",
                          "--scenario", ORVIM_EXAMPLE_SCENARIO, "--live", "0.2",
                          "--generate", "0", "--image-size", "30000"});
  const std::string address = _T_start(sim);
  ASSERT_NE(address, "");
  // The example's events end with id 1004; live ones follow.
  std::vector<uint64_t> ids;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  // At one event per 0.2 seconds the second is due after about 0.4 seconds; the 20 seconds are for
  // slow machines. The limit of 2 holds the answer to two ids even if a third event has appeared
  // by the time of the poll.
  while (ids.size() < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
    ids = EventIds(_T_get_events(address, now - 5, now + 3600, 2));
  }
  // If the deadline passed first, ids is still too short and the comparison fails here.
  EXPECT_EQ(ids, (std::vector<uint64_t>{1005, 1006}));
  const images_reply images = LoadImages(*StubFor(address), 1006);
  ASSERT_TRUE(images.status.ok());
  ASSERT_EQ(images.response.images_size(), 6);
  EXPECT_EQ(images.response.images(0).image().size(), 30000u);
}

// One refused command line and how the program must refuse it.
struct bad_run_case {
  // What follows the program path, which the loop puts in front.
  std::vector<std::string> args;
  // The exit status: 2 when the command line itself is wrong, 1 when it reads well but cannot be
  // carried out, such as a missing file or an address in use.
  int status;
  const char* said;  // part of standard error
};

TEST(SimProgram, BadCommandLinesAreRefused) {
  temp_dir dir;
  const std::string bad_scenario = dir.path() + "/bad.json";
  // This file serves several cases: as a scenario it is refused for its unknown method, and as a
  // certificate or CA it can be read but holds no PEM data, which separates "not usable" from
  // "cannot read".
  ASSERT_TRUE(WriteFile(bad_scenario, R"({"faults": [{"method": "Nope"}]})"));
  // Holds its port until the test ends, so the case that listens on taken.address() finds it in
  // use. The braces matter: with parentheses the line would declare a function.
  station_sim::station_server taken{orvim::sim::Scenario()};
  // Port 0 lets the system pick a free port, so a refusal comes from the option under test and not
  // from the address.
  const std::string any = "--listen=127.0.0.1:0";
  const test_pki& pki = TestPki();
  const std::string cert = "--tls-cert=" + pki.server_cert_;
  const std::string key = "--tls-key=" + pki.server_key_;
  const std::string missing = dir.path() + "/missing.pem";
  // Several values sit just past a limit: 4294967296 is 2^32 and 18446744073709551616 is 2^64, one
  // more than 32 and 64 unsigned bits hold. The window 5:5 is refused because it is empty, and 1e3
  // and 1s because the whole text has to be a number.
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
      {{any, "--order", "newest"}, 2, "--order wants earliest or latest"},
      {{any, "--bounds", "inclusive"}, 2, "--bounds wants seconds,"},
      {{any, "--generate", "-1"}, 2, "--generate wants a count"},
      {{any, "--generate", "4294967296"}, 2, "--generate wants a count"},
      {{any, "--generate", "1e3"}, 2, "--generate wants a count"},
      {{any, "--seed", "1"}, 2, "need --generate"},
      {{any, "--window", "0:1"}, 2, "need --generate"},
      {{any, "--image-size", "1"}, 2, "need --generate"},
      {{any, "--generate=9", "--seed", "x"}, 2, "--seed wants a number"},
      {{any, "--generate=9", "--seed", "18446744073709551616"},
       2,
       "--seed wants a number"},
      {{any, "--generate=9", "--window", "5:5"}, 2, "--window wants FROM:TO"},
      {{any, "--generate=9", "--window", "5"}, 2, "--window wants FROM:TO"},
      {{any, "--generate=9", "--window", "5:x"}, 2, "--window wants FROM:TO"},
      {{any, "--generate=9", "--window", "-9223372036854775808:0"},
       2,
       "--window wants FROM:TO"},
      {{any, "--generate=9", "--window", "0:9000000000"},
       1,
       "less than 285 years"},
      {{any, "--generate=9", "--image-size", "-5"},
       2,
       "--image-size wants a number of bytes"},
      {{any, "--image-delay-ms", "4294967296"},
       2,
       "--image-delay-ms wants milliseconds"},
      {{any, "--live", "0"}, 2, "--live wants seconds"},
      {{any, "--live", "0.0009"}, 2, "--live wants seconds"},
      {{any, "--live", "86401"}, 2, "--live wants seconds"},
      {{any, "--live", "nan"}, 2, "--live wants seconds"},
      {{any, "--live", "1s"}, 2, "--live wants seconds"},
  };
  for (const bad_run_case& c : cases) {
    std::vector<std::string> argv = {ORVIM_STATION_SIM_PATH};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const process_result result = RunProcess(argv);
    EXPECT_EQ(result.status, c.status) << ::testing::PrintToString(c.args);
    // Only a part of the message is compared, so its wording around that part may change.
    EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
    // Nothing may appear on standard output, above all no "listening on" line, since a caller such
    // as _T_start takes that as the sign of a working station.
    EXPECT_EQ(result.out, "") << ::testing::PrintToString(c.args);
  }
}

}  // namespace
