// End-to-end test fixture: a simulated station served on 127.0.0.1 from
// this process, and a real program (orvim-cli unless the test says
// otherwise) run against it as a child process.
#ifndef ORVIM_TESTS_E2E_E2E_FIXTURE_H_
#define ORVIM_TESTS_E2E_E2E_FIXTURE_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/log_file.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"
#include "tools/station-sim/station_server.h"

namespace orvim_test {

class E2eTest : public ::testing::Test {
 protected:
  // Runs orvim-cli.
  E2eTest();
  // Runs the program at aProgram.
  explicit E2eTest(std::string aProgram);

  // Starts (or restarts) the station with aScenario, over TLS when aTls has
  // a certificate chain.
  void Serve(const orvim::sim::Scenario& aScenario,
             const station_sim::server_tls& aTls = {});

  // Runs the program with aArgs against the station, with the log in log_
  // and ROOT_DIR set to root_ unless aEnv says otherwise.
  process_result Run(const std::vector<std::string>& aArgs,
                     env_changes_t aEnv = {});

  // Runs the program as Run does, started by the command aWrapper (a
  // program's path and its arguments, the program's command line following
  // them).
  process_result RunWrapped(const std::vector<std::string>& aWrapper,
                            const std::vector<std::string>& aArgs,
                            env_changes_t aEnv = {});

  // Runs the program as Run does, with its standard error on a
  // pseudo-terminal, and its standard output too when aBoth
  // (RunProcessOnTerminal).
  process_result RunOnTerminal(const std::vector<std::string>& aArgs,
                               env_changes_t aEnv = {}, bool aBoth = false);

  // Runs the program with aArgs and its standard output sent to
  // aStdoutPath.
  process_result RunWithStdout(const std::vector<std::string>& aArgs,
                               const std::string& aStdoutPath);

  std::vector<log_line> Log() const { return ReadLog(log_); }

  // aEnv with the log, the root and the station's address added, unless it
  // sets them.
  env_changes_t Env(env_changes_t aEnv) const;

  // The requests that the station received, in order.
  std::vector<station_sim::recorded_request> Requests() const;

  // The path of the program that the runs start.
  const std::string program_;
  // The station's address, or an address where nothing listens.
  std::string target_;
  temp_dir dir_;
  std::string log_ = dir_.path() + "/orvim-cli.log";
  std::string root_ = dir_.path() + "/export";
  std::unique_ptr<station_sim::station_server> station_;
};

// Checks that a run ended as aOut with aStatus and wrote nothing to
// standard error.
void ExpectRun(const process_result& aResult, const std::string& aOut,
               int aStatus);

// A scenario event with the given id, time (seconds) and lane, and no
// images.
orvim::sim::Event* AddEvent(orvim::sim::Scenario& aScenario, uint64_t aId,
                            int64_t aSeconds, const std::string& aLane);

// Adds an image with explicit bytes to aEvent.
void AddImage(orvim::sim::Event* aEvent, const std::string& aId, int aType,
              const std::string& aData);

}  // namespace orvim_test

#endif  // ORVIM_TESTS_E2E_E2E_FIXTURE_H_
