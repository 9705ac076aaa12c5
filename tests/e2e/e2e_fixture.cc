/*
 * Sets a station simulated in this process against a program run as a child. Serve starts the
 * station and keeps its address in target_; the run methods pass that address, the log path and
 * the export root to the program through its environment, and Requests returns what the station
 * has recorded. Runs in one test share the log and the root, so a later run finds what earlier
 * ones left there.
 */
#include "tests/e2e/e2e_fixture.h"

#include <utility>

namespace orvim_test {

E2eTest::E2eTest() : E2eTest(ORVIM_CLI_PATH) {}

E2eTest::E2eTest(std::string aProgram) : program_(std::move(aProgram)) {}

void E2eTest::Serve(const orvim::sim::Scenario& aScenario,
                    const station_sim::server_tls& aTls) {
  // Ends the old station before the new one is built; the assignment alone would have both alive
  // for a moment.
  station_.reset();
  station_ = std::make_unique<station_sim::station_server>(
      aScenario, "127.0.0.1:0", "", aTls);
  // Port 0 lets the system pick a free port, so the address is known only now.
  target_ = station_->address();
}

process_result E2eTest::Run(const std::vector<std::string>& aArgs,
                            env_changes_t aEnv) {
  return RunWrapped({}, aArgs, std::move(aEnv));
}

process_result E2eTest::RunWrapped(const std::vector<std::string>& aWrapper,
                                   const std::vector<std::string>& aArgs,
                                   env_changes_t aEnv) {
  std::vector<std::string> argv = aWrapper;
  argv.push_back(program_);
  argv.insert(argv.end(), aArgs.begin(), aArgs.end());
  return RunProcess(argv, Env(std::move(aEnv)));
}

process_result E2eTest::RunOnTerminal(const std::vector<std::string>& aArgs,
                                      env_changes_t aEnv, bool aBoth) {
  std::vector<std::string> argv = {program_};
  argv.insert(argv.end(), aArgs.begin(), aArgs.end());
  return RunProcessOnTerminal(argv, Env(std::move(aEnv)), aBoth);
}

env_changes_t E2eTest::Env(env_changes_t aEnv) const {
  // emplace leaves an entry that is already there, so the caller's values win.
  aEnv.emplace("JOTRA_LOG_FILE", log_);
  aEnv.emplace("ROOT_DIR", root_);
  aEnv.emplace("RPC_TARGET", target_);
  return aEnv;
}

process_result E2eTest::RunWithStdout(const std::vector<std::string>& aArgs,
                                      const std::string& aStdoutPath) {
  // The shell redirects and then becomes the program by exec, so the exit status is the program's
  // own. program_ is $0 and aArgs are $@; the output path comes from the environment, so it needs
  // no quoting in the script.
  std::vector<std::string> argv = {
      "/bin/sh", "-c", "exec \"$0\" \"$@\" >\"$STDOUT_PATH\"", program_};
  argv.insert(argv.end(), aArgs.begin(), aArgs.end());
  return RunProcess(argv, {{"JOTRA_LOG_FILE", log_},
                           {"ROOT_DIR", root_},
                           {"RPC_TARGET", target_},
                           {"STDOUT_PATH", aStdoutPath}});
}

std::vector<station_sim::recorded_request> E2eTest::Requests() const {
  // A test may have reset station_ to run without a station; its records are gone with it.
  return station_ ? station_->requests()
                  : std::vector<station_sim::recorded_request>{};
}

void ExpectRun(const process_result& aResult, const std::string& aOut,
               int aStatus) {
  EXPECT_EQ(aResult.out, aOut);
  EXPECT_EQ(aResult.err, "");
  EXPECT_EQ(aResult.status, aStatus);
}

orvim::sim::Event* AddEvent(orvim::sim::Scenario& aScenario, uint64_t aId,
                            int64_t aSeconds, const std::string& aLane) {
  orvim::sim::Event* event = aScenario.add_events();
  event->mutable_event()->set_event_id(aId);
  event->mutable_event()->mutable_timestamp()->set_seconds(aSeconds);
  event->mutable_event()->set_lane(aLane);
  event->mutable_images();  // present and empty: no images
  return event;
}

void AddImage(orvim::sim::Event* aEvent, const std::string& aId, int aType,
              const std::string& aData) {
  orvim::sim::Image* image = aEvent->mutable_images()->add_items();
  image->set_id(aId);
  image->set_type(static_cast<com::orvimtek::kelto::ImageType>(aType));
  image->set_data(aData);
}

}  // namespace orvim_test
