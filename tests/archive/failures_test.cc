// An event that the station never delivers, as a camera that fails: it is
// contained (its own second left out of the coverage), kept with why and
// since when, retried by every run, shown by status as a degraded archive,
// acknowledged by an operator, and fetched after all. And status tells the
// truth about runs: one in progress, one killed, one whose report failed.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "archive/state/archive_state.h"
#include "tests/archive/archive_fixture.h"

namespace orvim_test {
namespace {

using orvim::archive::ArchiveState;

class FailuresTest : public ArchiveTest {
 protected:
  // SmallScenario with the images of event 3 (second 101) answered by a
  // camera fault.
  orvim::sim::Scenario Faulty() {
    orvim::sim::Scenario scenario = SmallScenario();
    orvim::sim::Fault* fault = scenario.add_faults();
    fault->set_method("LoadVehicleEventImages");
    fault->set_code(orvim::sim::UNAVAILABLE);
    fault->set_message("camera 2 offline");
    fault->set_event_id(3);
    return scenario;
  }

  // The last line of `status` and its exit status.
  std::pair<std::string, int> Health(const std::string& aMaxAge = "") {
    std::vector<std::string> args = {"status"};
    if (!aMaxAge.empty()) args.push_back("max-age=" + aMaxAge);
    const process_result result = Run(args);
    const std::vector<std::string> lines = SplitLines(result.out);
    return {lines.empty() ? "" : lines.back(), result.status};
  }

  // Writes aState as the root's state.
  void WriteState(const ArchiveState& aState) {
    Ostrel::Support::Orvim::Archive::ArchiveState__Write(root_, aState);
  }
};

TEST_F(FailuresTest, OneFailingEventDegradesTheArchiveAndTheReportGoesOn) {
  Serve(Faulty());
  const process_result result =
      Run({"sync", "100", "104", "page=2", "report=1"});
  EXPECT_EQ(result.status, 70);
  const std::vector<std::string> lines = SplitLines(result.out);
  ASSERT_GE(lines.size(), 3u);
  // The report's two lines follow the run's last line.
  EXPECT_EQ(lines[lines.size() - 3],
            "failed 1 event: 101_3 (LoadVehicleEventImages UNAVAILABLE: "
            "camera 2 offline)");
  EXPECT_EQ(lines[lines.size() - 2].rfind("report: days:", 0), 0u);
  EXPECT_TRUE(Exists(root_ + "/report/index.html"));
  EXPECT_EQ(Spans(ReadState(root_)), "100-100 102-104");

  const auto [health, status] = Health();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(health.rfind("health: degraded (1 failing event since ", 0), 0u)
      << health;
  EXPECT_NE(health.find(": LoadVehicleEventImages UNAVAILABLE: camera 2 "
                        "offline, coverage has gaps)"),
            std::string::npos)
      << health;
  const process_result text = Run({"status"});
  EXPECT_NE(text.out.find("\nfailed: 101_3 since "), std::string::npos)
      << text.out;
  const process_result metrics = Run({"status", "format=prometheus"});
  for (const char* sample :
       {"orvim_archive_failing_events{", "orvim_archive_health{"}) {
    EXPECT_NE(metrics.out.find(sample), std::string::npos) << sample;
  }
  EXPECT_NE(metrics.out.find("orvim_archive_health{root=\"" + root_ +
                             "\",state=\"degraded\"} 1\n"),
            std::string::npos)
      << metrics.out;
  EXPECT_NE(metrics.out.find("orvim_archive_failing_events{root=\"" + root_ +
                             "\"} 1\n"),
            std::string::npos);

  // verify lists it, and finds the archive itself intact.
  const process_result verify = Run({"verify"});
  EXPECT_EQ(verify.status, 0);
  EXPECT_EQ(SplitLines(verify.out).front().rfind("failed 101_3 (since ", 0), 0u)
      << verify.out;
  const ArchiveState verified = ReadState(root_);
  EXPECT_TRUE(verified.last_verify().ok());
  EXPECT_EQ(verified.last_verify().events(), 6u);
}

TEST_F(FailuresTest, AnAcknowledgedEventNoLongerFailsRunsUntilItIsFetched) {
  orvim::sim::Scenario scenario = Faulty();
  Serve(scenario);
  ASSERT_EQ(Run({"sync", "100", "104"}).status, 70);

  // Bad requests, and an event that is not failing.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string first;
  } refusals[] = {
      {{"acknowledge", "101_3"}, 64, "reason= missing"},
      {{"acknowledge", "reason=x"}, 64, "no event directory given"},
      {{"acknowledge", "../x", "reason=x"}, 64, "not an event directory: ../x"},
      {{"acknowledge", "101_3", "reason="}, 64, "empty value of reason"},
      {{"acknowledge", "101_3", "reason=" + std::string(1001, 'x')},
       64,
       "bad value of reason"},
      {{"acknowledge", "101_2", "reason=x"}, 70, "not failing: 101_2"},
      {{"acknowledge", "104_9", "reason=x"}, 70, "not failing: 104_9"},
  };
  for (const auto& refusal : refusals) {
    const process_result result = Run(refusal.args);
    EXPECT_EQ(result.status, refusal.status) << refusal.first;
    EXPECT_EQ(SplitLines(result.out).front(), refusal.first);
  }
  EXPECT_EQ(ReadState(root_).failures(0).acknowledged_at(), 0);

  const process_result acknowledged =
      Run({"acknowledge", "101_3", "reason=camera 2 replaced, pictures lost"});
  ExpectRun(acknowledged, "acknowledged 101_3\n", 0);
  const ArchiveState state = ReadState(root_);
  EXPECT_EQ(Spans(state), "100-104");
  ASSERT_EQ(state.failures_size(), 1);
  EXPECT_NE(state.failures(0).acknowledged_at(), 0);
  EXPECT_EQ(state.failures(0).acknowledgement(),
            "camera 2 replaced, pictures lost");

  // A run that meets it again fails it, but no longer falls short for it.
  const process_result again = Run({"sync", "100", "104"});
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(SplitLines(again.out).back().rfind("summary: seen:7 exported:0 "
                                               "skipped:6 failed:1 ",
                                               0),
            0u)
      << again.out;
  EXPECT_NE(ReadState(root_).failures(0).acknowledged_at(), 0);
  const auto [health, status] = Health();
  EXPECT_EQ(health, "health: ok");
  EXPECT_EQ(status, 0);
  const process_result text = Run({"status"});
  EXPECT_NE(text.out.find("\nfailed: 101_3: missing at the station "
                          "(acknowledged on "),
            std::string::npos)
      << text.out;
  const process_result verify = Run({"verify"});
  EXPECT_EQ(SplitLines(verify.out)
                .front()
                .rfind("missing at the station 101_3 (acknowledged on ", 0),
            0u)
      << verify.out;
  EXPECT_NE(verify.out.find(": camera 2 replaced, pictures lost)\n"),
            std::string::npos);

  // Fetched after all: no failure left, acknowledged or not.
  scenario.clear_faults();
  Serve(scenario);
  const process_result fetched = Run({"sync", "101", "101"});
  EXPECT_EQ(fetched.status, 0);
  EXPECT_EQ(SplitLines(fetched.out).front(), "exported 101_3");
  EXPECT_EQ(ReadState(root_).failures_size(), 0);
  EXPECT_EQ(SplitLines(Run({"verify"}).out).front().rfind("summary:", 0), 0u);
}

TEST_F(FailuresTest, StatusTellsEachHealthAndItsExitStatus) {
  const int64_t now = time(nullptr);
  orvim::archive::RunOutcome finished;
  finished.set_command("sync");
  finished.set_started(now - 20);
  finished.set_ended(now - 10);
  finished.set_ok(true);
  finished.set_finished(true);
  orvim::archive::RunOutcome stopped = finished;
  stopped.set_ok(false);
  stopped.set_finished(false);
  stopped.set_reason("stopped: station unreachable at x (UNAVAILABLE: down)");
  orvim::archive::RunOutcome old = finished;
  old.set_started(now - 4000);
  old.set_ended(now - 3900);

  const struct {
    const char* what;
    std::vector<orvim::archive::RunOutcome> runs;  // in order
    bool running;                                  // a run in the state
    bool locked;                                   // a process holds the root
    std::string health;
    int status;
  } cases[] = {
      {"never run",
       {},
       false,
       false,
       "health: never run (no run recorded)",
       70},
      {"ok", {finished}, false, false, "health: ok", 0},
      {"station down",
       {finished, stopped},
       false,
       false,
       "health: failing (last run failed: stopped: station unreachable at x "
       "(UNAVAILABLE: down))",
       70},
      {"the timer stopped",
       {old},
       false,
       false,
       "health: stale (no run finished since " + std::to_string(now - 3900) +
           ")",
       70},
      {"running", {finished}, true, true, "health: running", 0},
      {"killed",
       {finished},
       true,
       false,
       "health: failing (last run killed)",
       70},
      {"a run of another command",
       {finished},
       false,
       true,
       "health: running",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ArchiveState state;
    state.add_coverage()->set_first(100);
    state.mutable_coverage(0)->set_last(200);
    for (const auto& run : c.runs) {
      *state.mutable_last_run() = run;
      if (run.finished()) *state.mutable_last_finished() = run;
      *(run.ok() ? state.mutable_last_success()
                 : state.mutable_last_failure()) = run;
    }
    if (c.running) {
      state.mutable_running()->set_command("sync");
      state.mutable_running()->set_started(now - 5);
      state.mutable_running()->set_updated(now - 1);
    }
    WriteState(state);
    const std::string lockPath = root_ + "/.orvim-archive.lock";
    const int lock = open(lockPath.c_str(), O_RDONLY | O_CREAT, 0644);
    ASSERT_GE(lock, 0);
    if (c.locked) {
      ASSERT_EQ(flock(lock, LOCK_EX), 0);
    }
    const auto [health, status] = Health();
    close(lock);
    EXPECT_EQ(health, c.health);
    EXPECT_EQ(status, c.status);
  }
  // Stale is a matter of max-age=.
  ArchiveState state;
  *state.mutable_last_run() = old;
  *state.mutable_last_finished() = old;
  WriteState(state);
  EXPECT_EQ(Health("7200").first, "health: ok");
  EXPECT_EQ(Health("3600").second, 70);
}

TEST_F(FailuresTest, AReportThatFailsIsAFailedRun) {
  Serve(SmallScenario());
  // A file in the report's place: the report cannot be written.
  ASSERT_EQ(mkdir(root_.c_str(), 0755), 0);
  ASSERT_TRUE(WriteFile(root_ + "/report", "not a folder"));
  const process_result result = Run({"sync", "100", "104", "report=1"});
  EXPECT_EQ(result.status, 70);
  const std::string last = SplitLines(result.out).back();
  EXPECT_EQ(last.rfind("stopped: ", 0), 0u) << last;
  const ArchiveState state = ReadState(root_);
  EXPECT_FALSE(state.last_run().ok());
  EXPECT_FALSE(state.last_run().finished());
  EXPECT_EQ(state.last_run().reason(), last);
  EXPECT_FALSE(state.has_last_success());
  // The events themselves went in.
  EXPECT_EQ(Spans(state), "100-104");
  const auto [health, status] = Health();
  EXPECT_EQ(health, "health: failing (last run failed: " + last + ")");
  EXPECT_EQ(status, 70);

  // Mended, the next run succeeds, report and all.
  ASSERT_EQ(unlink((root_ + "/report").c_str()), 0);
  EXPECT_EQ(Run({"sync", "100", "104", "report=1"}).status, 0);
  EXPECT_EQ(Health().first, "health: ok");
}

// Every line about an event names its directory, and no line says its
// level twice (a function named after a level: "fail: fail: ...").
TEST_F(FailuresTest, LogLinesLeadToTheEventAndSayTheirLevelOnce) {
  Serve(Faulty());
  ASSERT_EQ(Run({"sync", "100", "104", "page=2"}).status, 70);
  // A catalog with a page of zeros: the question fails, and says why.
  const std::string catalog = root_ + "/catalog.sqlite";
  const int fd = open(catalog.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  const std::string zeros(3 * 4096, '\0');
  ASSERT_EQ(pwrite(fd, zeros.data(), zeros.size(), 4096),
            static_cast<ssize_t>(zeros.size()));
  close(fd);
  EXPECT_EQ(Run({"events", "0", "200"}).status, 70);
  int malformed = 0;
  for (const log_line& line : Log()) {
    EXPECT_NE(line.function, "fail") << line.message;
    EXPECT_NE(line.function, "done") << line.message;
    malformed += line.message == "fail: catalog <" + catalog +
                                     "> (database disk image is malformed)";
    if (line.message.find("LoadVehicleEventImages") != std::string::npos &&
        line.message.rfind("fail: ", 0) == 0) {
      EXPECT_NE(line.message.find("101_3"), std::string::npos) << line.message;
    }
  }
  EXPECT_GE(malformed, 1);
}

}  // namespace
}  // namespace orvim_test
