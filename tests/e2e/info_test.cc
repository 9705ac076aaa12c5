// get-info against a simulated station: the report's exact bytes and the
// failures.
#include <string>

#include "tests/e2e/e2e_fixture.h"

namespace orvim_test {
namespace {

using com::orvimtek::kelto::KeltoInfoResponse;

// Returned by value, so a test can add a fault or change a field without affecting the others.
orvim::sim::Scenario InfoScenario() {
  orvim::sim::Scenario scenario;
  KeltoInfoResponse* info = scenario.mutable_info();
  info->set_uuid("5f0c6c36-2a4e-4d36-9c0e-7a1f3c2b9d10");
  info->set_vendor("Orvim");
  info->set_version("2.4.1");
  info->set_name("WIM \"Piaseczno\" \\ north");
  info->set_road("S7 km 12+300");
  // The report shows six significant digits: 52.229676 becomes 52.2297, and 21.011785 below
  // becomes 21.0118.
  info->set_latitude(52.229676);
  info->set_longitude(21.011785);
  // The largest 64-bit unsigned number; a detour through a signed or floating-point type would not
  // print it unchanged.
  info->set_lastvehicleid(18446744073709551615u);
  info->set_lastvehicletimestamp("2026-12-15T10:00:00Z");
  for (const auto& [name, desc] : {std::pair{"PI-PL-W1", "to Warsaw"},
                                   std::pair{"PI-PL-K1", "to Krakow"}}) {
    com::orvimtek::kelto::KeltoLane* lane = info->add_lanes();
    // The index, which is the same for both lanes, and the direction do not appear in the report;
    // a lane shows only its name and description.
    lane->set_index(1);
    lane->set_name(name);
    lane->set_description(desc);
    lane->set_direction("N");
  }
  return scenario;
}

TEST_F(E2eTest, InfoReportIsOneExactLine) {
  Serve(InfoScenario());
  ExpectRun(Run({"get-info"}),
            "{\"stats\":{\"uuid\":\"5f0c6c36-2a4e-4d36-9c0e-7a1f3c2b9d10\","
            "\"name\":\"WIM \"Piaseczno\" \\ north\",\"vendor\":\"Orvim\","
            "\"version\":\"2.4.1\",\"road\": \"S7 km 12+300\","
            "\"latitude\": 52.2297,\"longitude\": 21.0118,"
            "\"last-event\": [18446744073709551615,\"2026-12-15T10:00:00Z\"]},"
            "\"limits\": {\"lanes\": [{\"name\":\"PI-PL-W1\",\"desc\":\"to "
            "Warsaw\"},{\"name\":\"PI-PL-K1\",\"desc\":\"to Krakow\"}]}}\n",
            0);
  const std::vector<station_sim::recorded_request> requests = Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GetInfo");
  // A successful run logs nothing above INFO.
  for (const log_line& line : Log()) EXPECT_EQ(line.level, "INFO");
}

TEST_F(E2eTest, InfoNumbersAndEmptyStation) {
  // Six significant digits without trailing zeros: 50.0 gives 50. Very small and large values turn
  // to an exponent, so 1234567 is rounded to 1.23457e+06, and negative zero keeps its sign.
  const struct {
    double latitude, longitude;
    std::string expected;
  } cases[] = {
      {0.0, 50.0, "\"latitude\": 0,\"longitude\": 50,"},
      {0.0000001, 1234567.0, "\"latitude\": 1e-07,\"longitude\": 1.23457e+06,"},
      {-0.0, -21.5, "\"latitude\": -0,\"longitude\": -21.5,"},
  };
  for (const auto& c : cases) {
    // Apart from the two coordinates nothing is set, so the report shows empty strings, 0 and an
    // empty lane list with every key still present.
    orvim::sim::Scenario scenario;
    scenario.mutable_info()->set_latitude(c.latitude);
    scenario.mutable_info()->set_longitude(c.longitude);
    Serve(scenario);
    ExpectRun(Run({"get-info"}),
              "{\"stats\":{\"uuid\":\"\",\"name\":\"\",\"vendor\":\"\","
              "\"version\":\"\",\"road\": \"\"," +
                  c.expected +
                  "\"last-event\": [0,\"\"]},\"limits\": {\"lanes\": []}}\n",
              0);
  }
}

TEST_F(E2eTest, InfoFailures) {
  orvim::sim::Scenario scenario = InfoScenario();
  orvim::sim::Fault* fault = scenario.add_faults();
  fault->set_method("GetInfo");
  fault->set_code(orvim::sim::UNAVAILABLE);
  fault->set_message("station busy");
  Serve(scenario);
  ExpectRun(Run({"get-info"}), "", 70);

  // No station at all.
  station_.reset();
  // The program still gets the old address from target_, where nothing answers now.
  ExpectRun(Run({"get-info"}), "", 70);

  const std::vector<log_line> log = Log();
  // Both runs wrote to the same log, one failure each. The message is the same for a station that
  // reports an error and for one that is gone.
  EXPECT_EQ(CountMessage(log, "fail: GetInfo"), 2);
  for (const log_line& line : log) {
    if (line.level == "ERROR") {
      EXPECT_EQ(line.message, "fail: GetInfo");
      EXPECT_EQ(line.function, "getInfo");
    }
  }
}

TEST_F(E2eTest, InfoThatCannotBeWrittenIsAFailure) {
  Serve(InfoScenario());
  // /dev/full can be opened but refuses each write for lack of space, so the failure appears only
  // when the report is written out. The station's call itself succeeds.
  const process_result result = RunWithStdout({"get-info"}, "/dev/full");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 70);
  EXPECT_EQ(
      CountMessage(Log(), "fail: fwrite <stdout> (No space left on device)"),
      1);
}

TEST_F(E2eTest, InvalidUtf8FromTheStationFailsTheCallQuietly) {
  orvim::sim::Scenario scenario = InfoScenario();
  // 0xC3 starts a two-byte UTF-8 sequence, but a blank follows instead of a continuation byte, so
  // the name is not valid UTF-8.
  scenario.mutable_info()->set_name("bad \xC3 name");
  Serve(scenario);
  // ExpectRun also requires an empty standard error, so a complaint printed there by a library
  // would fail the test.
  ExpectRun(Run({"get-info"}), "", 70);
  const std::vector<log_line> log = Log();
  EXPECT_EQ(CountMessage(log, "fail: GetInfo"), 1);
}

}  // namespace
}  // namespace orvim_test
