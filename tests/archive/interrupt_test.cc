// sync when it cannot finish: stopped by a signal or killed at several
// moments, a disk that fills up, a second sync on the same root. Whatever
// happens, a file under a final name is whole, an event with a manifest is
// complete, the coverage on disk holds every window completed before the
// end, and a later run completes the archive exactly as a run that was
// never interrupted would have made it.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/archive/archive_fixture.h"
#include "tests/station-sim/background_process.h"
#include "tests/support/private_mount.h"

namespace orvim_test {
namespace {

using std::chrono::milliseconds;

// Twelve events of six images of 128 KiB each, every image different; each
// image call waits 50 ms, so that a run takes a while.
orvim::sim::Scenario SlowScenario() {
  orvim::sim::Scenario scenario;
  for (uint64_t id = 1; id <= 12; ++id) {
    orvim::sim::Event* event =
        AddEvent(scenario, id, 100 + static_cast<int64_t>(id) / 3, "L1");
    for (int type = 0; type < 6; ++type) {
      std::string data(128 * 1024, static_cast<char>(id * 8 + type));
      for (size_t i = 0; i < data.size(); i += 511) data[i] = 'x';
      AddImage(event, "i" + std::to_string(type), type, data);
    }
  }
  orvim::sim::Fault* slow = scenario.add_faults();
  slow->set_method("LoadVehicleEventImages");
  slow->set_delay_ms(50);
  return scenario;
}

// Checks that every file of aPartial is the file of aComplete, and that an
// event with a manifest holds every file that it holds in aComplete.
void ExpectPartOf(const tree_t& aPartial, const tree_t& aComplete) {
  for (const auto& [path, data] : aPartial) {
    const auto whole = aComplete.find(path);
    ASSERT_NE(whole, aComplete.end()) << path;
    EXPECT_TRUE(data == whole->second) << path << " is not whole";
    const std::string dir = path.substr(0, path.find('/'));
    if (path == dir + "/.sha256") {
      for (auto it = aComplete.lower_bound(dir + "/");
           it != aComplete.end() && it->first.rfind(dir + "/", 0) == 0; ++it) {
        EXPECT_EQ(aPartial.count(it->first), 1u) << it->first;
      }
    }
  }
}

class InterruptTest : public ArchiveTest {
 protected:
  // Starts a sync of the window [100, 104] in the background.
  std::unique_ptr<background_process> StartSync(
      const std::vector<std::string>& aOptions = {}) {
    std::vector<std::string> argv = {"/usr/bin/env",
                                     "ROOT_DIR=" + root_,
                                     "RPC_TARGET=" + target_,
                                     "JOTRA_LOG_FILE=" + log_,
                                     program_,
                                     "sync",
                                     "100",
                                     "104"};
    argv.insert(argv.end(), aOptions.begin(), aOptions.end());
    return std::make_unique<background_process>(argv);
  }

  // Starts a sync, with pages of two and one worker, of four events in the
  // seconds 100 to 103 whose third the station never answers, and returns
  // it once that event's images are asked for: one worker takes the events
  // in order, so events 1 and 2 are complete and their windows settled.
  // Null when the call did not come.
  std::unique_ptr<background_process> StartStalledSync() {
    orvim::sim::Scenario scenario;
    for (uint64_t id = 1; id <= 4; ++id) {
      AddEventWithImages(scenario, id, 99 + static_cast<int64_t>(id), 1);
    }
    orvim::sim::Fault* stall = scenario.add_faults();
    stall->set_method("LoadVehicleEventImages");
    stall->set_event_id(3);
    stall->set_delay_ms(60000);
    Serve(scenario);
    std::unique_ptr<background_process> run =
        StartSync({"page=2", "parallel=1"});
    const auto start = std::chrono::steady_clock::now();
    while (ImageCalls().count(3) == 0 &&
           std::chrono::steady_clock::now() - start <
               std::chrono::seconds(20)) {
      std::this_thread::sleep_for(milliseconds(10));
    }
    if (ImageCalls().count(3) != 1) return nullptr;
    return run;
  }
};

TEST_F(InterruptTest, ARunStoppedAtAnyMomentIsCompletedByTheNext) {
  const orvim::sim::Scenario scenario = SlowScenario();
  Serve(scenario);
  const tree_t complete = ExpectedTree(scenario, 100, 104);
  const struct {
    int signal;
    int lines;  // event lines read before the signal
  } cases[] = {{SIGTERM, 0}, {SIGTERM, 1}, {SIGINT, 5}, {SIGTERM, 11},
               {SIGKILL, 0}, {SIGKILL, 2}, {SIGKILL, 7}};
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE("signal " + std::to_string(c.signal) + " after " +
                 std::to_string(c.lines) + " lines");
    root_ = dir_.path() + "/archive-" + std::to_string(index);
    log_ = dir_.path() + "/log-" + std::to_string(index++);
    std::unique_ptr<background_process> run = StartSync({"parallel=2"});
    std::string out;
    for (int i = 0; i < c.lines; ++i) {
      const std::optional<std::string> line =
          run->ReadLine(milliseconds(20000));
      ASSERT_TRUE(line.has_value());
      out += *line + "\n";
    }
    run->Signal(c.signal);
    const std::optional<int> status = run->Wait(milliseconds(20000));
    ASSERT_TRUE(status.has_value()) << "the run does not end";
    out += run->ReadRest();
    if (c.signal == SIGKILL) {
      EXPECT_EQ(*status, 128 + SIGKILL);
    } else if (*status == 70) {
      // Stopped in order: the lines so far, the summary, then why.
      const std::vector<std::string> lines = SplitLines(out);
      ASSERT_GE(lines.size(), 2u) << out;
      EXPECT_EQ(lines[lines.size() - 2].rfind("summary: seen:", 0), 0u) << out;
      EXPECT_EQ(lines.back(),
                "stopped: interrupted by signal " + std::to_string(c.signal));
      EXPECT_EQ(CountMessage(Log(), "fail: sync (stopped by signal " +
                                        std::to_string(c.signal) + ")"),
                1);
    } else {
      // Before the run took the signals over, or after its last event.
      EXPECT_TRUE(c.lines == 0 || c.lines == 11) << *status;
      EXPECT_TRUE(*status == 128 + c.signal || *status == 0) << *status;
    }
    ExpectPartOf(ReadTree(root_), complete);
    // The coverage holds no second with an event that is not complete.
    if (Exists(root_ + "/state.json")) {
      const orvim::archive::ArchiveState state = ReadState(root_);
      for (const orvim::archive::Span& span : state.coverage()) {
        for (const auto& event : scenario.events()) {
          const int64_t second = event.event().timestamp().seconds();
          if (second < span.first() || second > span.last()) continue;
          EXPECT_TRUE(Exists(root_ + "/" + std::to_string(second) + "_" +
                             std::to_string(event.event().event_id()) +
                             "/.sha256"))
              << "covered but not complete: " << Spans(state);
        }
      }
    }

    const process_result next = Run({"sync", "100", "104"});
    EXPECT_EQ(next.status, 0) << next.out;
    EXPECT_EQ(next.err, "");
    std::vector<std::string> temporary;
    EXPECT_EQ(ReadTree(root_, &temporary), complete);
    EXPECT_EQ(temporary, std::vector<std::string>{});
  }
}

// The coverage reaches the disk window by window while the run goes on,
// not at its end: a run killed while it waits for an event has left every
// window before that event covered in state.json, and none after. With
// pages of two, the events of seconds 100 to 103 are taken in the windows
// 100, 101, 102 and 103-104.
TEST_F(InterruptTest, EachWindowIsCoveredOnDiskOnceItsEventsAreComplete) {
  std::unique_ptr<background_process> run = StartStalledSync();
  ASSERT_TRUE(run);
  run->Signal(SIGKILL);
  EXPECT_EQ(run->Wait(milliseconds(20000)), std::optional<int>(128 + SIGKILL));
  station_.reset();  // ends the delay at once
  EXPECT_EQ(Spans(ReadState(root_)), "100-101");
}

// status beside a run: running, with how far it got, while it holds the
// root; failing once it was killed, until a run ends.
TEST_F(InterruptTest, StatusSeesARunInProgressAndOneKilled) {
  std::unique_ptr<background_process> run = StartStalledSync();
  ASSERT_TRUE(run);
  const process_result running = Run({"status"});
  EXPECT_EQ(running.status, 0);
  EXPECT_NE(running.out.find("\nhealth: running\n"), std::string::npos)
      << running.out;
  EXPECT_NE(running.out.find("\nrunning: sync since "), std::string::npos);
  EXPECT_NE(running.out.find(": exported:2 failed:0 windows:0/1\n"),
            std::string::npos)
      << running.out;
  EXPECT_NE(Run({"status", "format=prometheus"})
                .out.find("orvim_archive_running{root=\"" + root_ + "\"} 1\n"),
            std::string::npos);

  run->Signal(SIGKILL);
  EXPECT_EQ(run->Wait(milliseconds(20000)), std::optional<int>(128 + SIGKILL));
  station_.reset();  // ends the delay at once
  const process_result killed = Run({"status"});
  EXPECT_EQ(killed.status, 70);
  EXPECT_NE(killed.out.find("\nhealth: failing (last run killed, no run "
                            "recorded)\n"),
            std::string::npos)
      << killed.out;
}

TEST_F(InterruptTest, ASecondSyncOnTheSameRootIsBusy) {
  orvim::sim::Scenario scenario = SlowScenario();
  scenario.mutable_faults(0)->set_delay_ms(60000);
  Serve(scenario);
  std::unique_ptr<background_process> first = StartSync({"parallel=4"});
  // The first run holds the root from before its events call until it
  // ends; it asks for the station's identity and the events once, then for
  // four events' images, which the station holds back.
  const auto start = std::chrono::steady_clock::now();
  while (Requests().size() < 6 &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  ASSERT_EQ(Requests().size(), 6u);

  ExpectRun(Run({"sync", "100", "104"}), "busy: " + root_ + "\n", 75);
  EXPECT_EQ(Log().back().message,
            "fail: flock <" + root_ + "/.orvim-archive.lock> (busy)");
  EXPECT_EQ(Log().back().level, "WARN");
  EXPECT_EQ(Requests().size(), 6u);
  first->Signal(SIGTERM);
  EXPECT_EQ(first->Wait(milliseconds(20000)), std::optional<int>(70));
}

TEST_F(InterruptTest, AFullDiskStopsTheRunWithOnlyWholeFiles) {
  orvim::sim::Scenario scenario = SlowScenario();
  scenario.clear_faults();
  Serve(scenario);
  const tree_t complete = ExpectedTree(scenario, 100, 104);
  ASSERT_EQ(mkdir(root_.c_str(), 0755), 0);
  std::string why;
  const auto disk = private_mount::Tmpfs(root_, "size=2m", &why);
  if (!disk) {
    // A full disk alone shows this fault: the test runs as root, as in CI,
    // where it may not be skipped.
    if (MountsRequired()) FAIL() << why;
    GTEST_SKIP() << why << " (runs as root, as in CI)";
  }
  const process_result result = Run({"sync", "100", "104", "parallel=1"});
  EXPECT_EQ(result.status, 70);
  EXPECT_EQ(result.err, "");
  const std::vector<std::string> lines = SplitLines(result.out);
  ASSERT_GE(lines.size(), 3u);
  // The event that met the full disk is the last one started; the run's
  // last line says why it stopped.
  EXPECT_EQ(lines[lines.size() - 3].rfind("failed ", 0), 0u);
  EXPECT_EQ(lines.back(),
            "stopped: root " + root_ + " is not writable (ENOSPC)");
  EXPECT_LT(ImageCalls().size(), 12u);
  std::vector<std::string> temporary;
  ExpectPartOf(ReadTree(root_, &temporary), complete);
  EXPECT_EQ(temporary, std::vector<std::string>{});
  // The write that failed is in the log.
  bool logged = false;
  for (const log_line& line : Log()) {
    logged |= line.level == "ERROR" &&
              (line.message.rfind("fail: fopen <" + root_, 0) == 0 ||
               line.message.rfind("fail: fwrite <" + root_, 0) == 0 ||
               line.message.rfind("fail: fclose <" + root_, 0) == 0);
  }
  EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace orvim_test
