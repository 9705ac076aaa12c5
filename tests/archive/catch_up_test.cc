// Unattended runs: a run with no window continues from the archive's
// coverage, so that an outage longer than any fixed window loses nothing;
// a window with an event that failed stays a gap until the event is
// complete; a root belongs to one station; and a run that fails says why
// in its last line.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/archive/archive_fixture.h"
#include "tests/support/private_mount.h"

namespace orvim_test {
namespace {

using orvim::archive::ArchiveState;

// The arguments that orvim-archive@.service gives the program with the
// defaults of its settings: its ExecStart= after the program, with
// ${NAME} replaced within a word and $NAME, alone, split at blanks, as
// systemd does, from the unit's Environment= defaults.
std::vector<std::string> ServiceArgs() {
  std::map<std::string, std::string> defaults;
  std::vector<std::string> words;
  for (const std::string& line : SplitLines(ReadFile(ORVIM_SERVICE_UNIT))) {
    std::istringstream fields(line.substr(line.find('=') + 1));
    std::string field;
    if (line.rfind("Environment=", 0) == 0) {
      while (fields >> field) {
        const size_t equals = field.find('=');
        defaults[field.substr(0, equals)] = field.substr(equals + 1);
      }
    } else if (line.rfind("ExecStart=", 0) == 0) {
      fields >> field;  // the program
      while (fields >> field) words.push_back(field);
    }
  }
  std::vector<std::string> args;
  for (std::string word : words) {
    if (word[0] == '$' && word[1] != '{') {
      std::istringstream value(defaults.at(word.substr(1)));
      std::string part;
      while (value >> part) args.push_back(part);
      continue;
    }
    const size_t at = word.find("${");
    if (at != std::string::npos) {
      const size_t end = word.find('}', at);
      word.replace(at, end + 1 - at,
                   defaults.at(word.substr(at + 2, end - at - 2)));
    }
    args.push_back(word);
  }
  return args;
}

// The complete event directories of aRoot.
size_t CompleteEvents(const std::string& aRoot) {
  size_t count = 0;
  for (const std::string& name : ListDirectory(aRoot)) {
    struct stat st;
    count += stat((aRoot + "/" + name + "/.sha256").c_str(), &st) == 0;
  }
  return count;
}

TEST_F(ArchiveTest, ACatchUpAfterAnOutageArchivesEveryEventOfIt) {
  // Two days of traffic up to now; the archive was complete up to 36 hours
  // ago, when the station went down.
  const int64_t now = static_cast<int64_t>(time(nullptr));
  const int64_t from = now - 2 * 86400;
  const int64_t down = now - 36 * 3600;
  const uint32_t count = 400;
  orvim::sim::Scenario scenario;
  orvim::sim::Generated* generated = scenario.mutable_generated();
  generated->set_count(count);
  generated->set_seed(7);
  generated->mutable_from()->set_seconds(from);
  generated->mutable_to()->set_seconds(now - 60);
  Serve(scenario);
  ASSERT_EQ(Run({"sync", std::to_string(from), std::to_string(down)}).status,
            0);
  const size_t before = CompleteEvents(root_);
  const ArchiveState first = ReadState(root_);
  ASSERT_EQ(first.coverage_size(), 1);
  EXPECT_EQ(first.coverage(0).first(), from);
  EXPECT_EQ(first.coverage(0).last(), down);

  // The timer's runs while the station is down fail, say why and cover
  // nothing.
  station_.reset();
  const std::vector<std::string> service = ServiceArgs();
  ASSERT_EQ(service,
            (std::vector<std::string>{"sync", "retention=0", "report=1"}));
  const process_result refused = Run(service);
  EXPECT_EQ(refused.status, 70);
  const std::vector<std::string> lines = SplitLines(refused.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(
      lines.back().rfind(
          "stopped: station unreachable at " + target_ + " (UNAVAILABLE: ", 0),
      0u)
      << lines.back();
  EXPECT_EQ(Spans(ReadState(root_)), Spans(first));
  // The report waits for a run that succeeds.
  EXPECT_FALSE(Exists(root_ + "/report/index.html"));

  // The station is back, with every event of the outage.
  Serve(scenario);
  const process_result caughtUp = Run(service);
  EXPECT_EQ(caughtUp.status, 0) << caughtUp.out;
  const size_t after = CompleteEvents(root_);
  EXPECT_EQ(after, count);
  EXPECT_EQ(SplitLines(caughtUp.out).back(),
            "index: " + root_ + "/report/index.html");
  ExpectRun(Run({"verify"}),
            "summary: events:" + std::to_string(count) +
                " intact:" + std::to_string(count) +
                " damaged:0 incomplete:0 absent:0 norecord:0 catalog:0\n",
            0);
  const ArchiveState last = ReadState(root_);
  ASSERT_EQ(last.coverage_size(), 1) << Spans(last);
  EXPECT_EQ(last.coverage(0).first(), from);
  EXPECT_GE(last.coverage(0).last(), now);
  EXPECT_TRUE(last.last_run().ok());
  EXPECT_FALSE(last.last_failure().ok());
  EXPECT_EQ(last.last_failure().reason(), lines.back());
  // The catch-up asked again for the hour before the coverage's end, and
  // for nothing earlier.
  EXPECT_EQ(EventsCalls().back().from_, down - 3600);
  std::cout << "outage: station events " << count << ", archived before "
            << before << ", after " << after << "; coverage before "
            << Spans(first) << " (the outage " << down + 1 << "-" << now
            << " uncovered), after " << Spans(last) << "\n";
}

TEST_F(ArchiveTest, TheServicesRetentionPrunesBeforeItCatchesUp) {
  // One event ten days old, one a day old.
  const int64_t now = static_cast<int64_t>(time(nullptr));
  orvim::sim::Scenario scenario;
  AddEventWithImages(scenario, 1, now - 10 * 86400, 1);
  AddEventWithImages(scenario, 2, now - 86400, 1);
  Serve(scenario);
  ASSERT_EQ(Run({"sync", std::to_string(now - 11 * 86400),
                 std::to_string(now - 3600)})
                .status,
            0);
  const process_result result = Run({"sync", "retention=5"});
  EXPECT_EQ(result.status, 0) << result.out;
  const std::vector<std::string> lines = SplitLines(result.out);
  ASSERT_EQ(lines.size(), 2u) << result.out;
  EXPECT_EQ(lines[0].rfind("pruned: events:1 bytes:", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("summary: seen:0 exported:0 skipped:0 ", 0), 0u);
  EXPECT_FALSE(Exists(root_ + "/" + std::to_string(now - 10 * 86400) + "_1"));
  EXPECT_TRUE(Exists(root_ + "/" + std::to_string(now - 86400) + "_2"));
  const ArchiveState state = ReadState(root_);
  ASSERT_TRUE(state.has_pruned_through());
  ASSERT_EQ(state.coverage_size(), 1);
  EXPECT_GT(state.coverage(0).first(), state.pruned_through());
  EXPECT_TRUE(state.last_success().ok());
  // Nothing pruned is asked for again.
  EXPECT_GT(EventsCalls().back().from_, state.pruned_through());
}

TEST_F(ArchiveTest, AFailedEventLeavesOutItsOwnSecondUntilItIsComplete) {
  // Seven events in 100 to 104; pages of two split the window, and the
  // images of event 3 (second 101, which holds two more) cannot be had.
  orvim::sim::Scenario scenario = SmallScenario();
  orvim::sim::Fault* fault = scenario.add_faults();
  fault->set_method("LoadVehicleEventImages");
  fault->set_code(orvim::sim::UNAVAILABLE);
  fault->set_message("camera 2 offline");
  fault->set_event_id(3);
  Serve(scenario);
  const int64_t before = time(nullptr);
  const process_result result = Run({"sync", "100", "104", "page=2"});
  EXPECT_EQ(result.status, 70);
  EXPECT_EQ(SplitLines(result.out).back(),
            "failed 1 event: 101_3 (LoadVehicleEventImages UNAVAILABLE: "
            "camera 2 offline)");
  const ArchiveState failed = ReadState(root_);
  EXPECT_EQ(Spans(failed), "100-100 102-104");
  ASSERT_EQ(failed.failures_size(), 1);
  const orvim::archive::FailedEvent& first = failed.failures(0);
  EXPECT_EQ(first.dir(), "101_3");
  EXPECT_EQ(first.event_id(), 3u);
  EXPECT_EQ(first.tries(), 1u);
  EXPECT_GE(first.first_failed(), before);
  EXPECT_EQ(first.last_failed(), first.first_failed());
  EXPECT_EQ(first.reason(),
            "LoadVehicleEventImages UNAVAILABLE: camera 2 offline");
  // The run went through its work: the failed event alone fell short.
  EXPECT_TRUE(failed.last_run().finished());
  EXPECT_FALSE(failed.last_run().ok());
  EXPECT_EQ(failed.last_finished().started(), failed.last_run().started());
  EXPECT_FALSE(failed.has_running());
  EXPECT_EQ(CountMessage(Log(),
                         "fail: LoadVehicleEventImages <101_3> "
                         "(error-code:14, error-text:camera 2 offline)"),
            1);

  // A catch-up asks for the gap again, and for the hour before the
  // coverage's end up to now; while the event fails, the gap stays, and
  // the failure counts its tries.
  EXPECT_EQ(Run({"sync", "page=2"}).status, 70);
  const ArchiveState still = ReadState(root_);
  ASSERT_EQ(still.coverage_size(), 2) << Spans(still);
  EXPECT_EQ(still.coverage(0).last(), 100);
  EXPECT_EQ(still.coverage(1).first(), 102);
  ASSERT_EQ(still.failures_size(), 1);
  EXPECT_EQ(still.failures(0).tries(), 2u);
  EXPECT_EQ(still.failures(0).first_failed(), first.first_failed());

  scenario.clear_faults();
  Serve(scenario);
  EXPECT_EQ(Run({"sync", "page=2", "overlap=0"}).status, 0);
  const ArchiveState mended = ReadState(root_);
  EXPECT_EQ(mended.coverage_size(), 1) << Spans(mended);
  EXPECT_LE(mended.coverage(0).first(), 100);
  EXPECT_EQ(mended.failures_size(), 0);
  EXPECT_TRUE(Exists(root_ + "/101_3/.sha256"));
}

TEST_F(ArchiveTest, ARootRefusesAnotherStationUntilRebound) {
  orvim::sim::Scenario north = SmallScenario();
  north.mutable_info()->set_uuid("u-north");
  north.mutable_info()->set_name("North");
  Serve(north);
  ASSERT_EQ(Run({"sync", "100", "101"}).status, 0);
  const tree_t before = ReadTree(root_);

  orvim::sim::Scenario south = SmallScenario();
  south.mutable_info()->set_uuid("u-south");
  south.mutable_info()->set_name("South\n\x1b[31m");
  Serve(south);
  const process_result refused = Run({"sync", "100", "104"});
  EXPECT_EQ(refused.status, 70);
  const std::vector<std::string> lines = SplitLines(refused.out);
  ASSERT_EQ(lines.size(), 2u) << refused.out;
  EXPECT_EQ(lines[0].rfind("summary: seen:0 exported:0 ", 0), 0u);
  // The station's text shows no control character.
  EXPECT_EQ(lines[1], "stopped: root " + root_ +
                          " belongs to station u-north (North), not to "
                          "u-south (South??[31m): rebind=1 binds it anew");
  // Nothing asked beyond the station's identity, nothing written.
  ASSERT_EQ(Requests().size(), 1u);
  EXPECT_EQ(Requests()[0].method, "GetInfo");
  EXPECT_EQ(ReadTree(root_), before);
  EXPECT_EQ(ReadState(root_).station().uuid(), "u-north");

  ASSERT_EQ(Run({"sync", "100", "104", "rebind=1"}).status, 0);
  EXPECT_EQ(ReadState(root_).station().uuid(), "u-south");
  EXPECT_EQ(Run({"sync", "100", "104"}).status, 0);
}

// A state.json that no command could have written stops sync before any
// events call, and the report before it walks its days: nothing is
// guessed from it, and the log says what is wrong.
TEST_F(ArchiveTest, AStateNoCommandCouldHaveWrittenIsRefused) {
  Serve(SmallScenario());
  const struct {
    const char* what;
    std::string state;
    std::string log;  // what the log says is wrong
  } cases[] = {
      {"covered to the end of time",
       R"({"coverage": [{"first": "0", "last": "9223372036854775807"}]})",
       "(coverage span 0-9223372036854775807 ends after "},
      {"a span reversed", R"({"coverage": [{"first": "104", "last": "100"}]})",
       "(coverage span 104-100 is not a span)"},
      {"pruned through the last second there is",
       R"({"coverage": [{"first": "100", "last": "104"}],)"
       R"( "pruned_through": "9223372036854775807"})",
       "(pruned through 9223372036854775807, after "},
      {"a failed event outside the root",
       R"({"coverage": [{"first": "100", "last": "104"}],)"
       R"( "failures": [{"dir": "../../etc"}]})",
       "(failed event <../../etc> is not an event directory's name)"},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    root_ = dir_.path() + "/root-" + std::to_string(index);
    log_ = dir_.path() + "/log-" + std::to_string(index++);
    ASSERT_EQ(Run({"sync", "100", "104"}).status, 0);
    ASSERT_TRUE(WriteFile(root_ + "/state.json", c.state));
    const size_t calls = EventsCalls().size();
    const process_result sync = Run({"sync"});
    EXPECT_EQ(sync.status, 70);
    EXPECT_EQ(sync.out, "stopped: state " + root_ +
                            "/state.json cannot be read: see the log\n");
    const std::string log = ReadFile(log_);
    EXPECT_NE(log.find("fail: state <" + root_ + "/state.json> " + c.log),
              std::string::npos)
        << log;
    EXPECT_EQ(ReadFile(root_ + "/state.json"), c.state);
    EXPECT_EQ(EventsCalls().size(), calls);
    EXPECT_EQ(Run({"report"}).status, 70);
  }
}

TEST_F(ArchiveTest, AFailedRunSaysWhyInItsLastLine) {
  const struct {
    const char* what;
    std::function<void(orvim::sim::Scenario&)> station;  // null: down
    bool read_only;   // the root on a read-only file system
    std::string why;  // "{root}" and "{target}" replaced
  } cases[] = {
      {"the station is down", nullptr, false,
       "stopped: station unreachable at {target} (UNAVAILABLE: "},
      {"the station refuses its identity",
       [](orvim::sim::Scenario& aScenario) {
         orvim::sim::Fault* fault = aScenario.add_faults();
         fault->set_method("GetInfo");
         fault->set_code(orvim::sim::INTERNAL);
         fault->set_message("no\nidentity");
       },
       false,
       "stopped: station failed GetInfo at {target} (INTERNAL: no?identity)"},
      {"an event fails",
       [](orvim::sim::Scenario& aScenario) {
         orvim::sim::Fault* fault = aScenario.add_faults();
         fault->set_method("LoadVehicleEventImages");
         fault->set_code(orvim::sim::UNAVAILABLE);
         fault->set_event_id(5);
       },
       false, "failed 1 event: 103_5 (LoadVehicleEventImages UNAVAILABLE: "},
      {"the root is read-only", [](orvim::sim::Scenario&) {}, true,
       "stopped: root {root} is not writable (EROFS)"},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    root_ = dir_.path() + "/root-" + std::to_string(index);
    log_ = dir_.path() + "/log-" + std::to_string(index++);
    station_.reset();
    if (c.station) {
      orvim::sim::Scenario scenario = SmallScenario();
      c.station(scenario);
      Serve(scenario);
    }
    std::unique_ptr<private_mount> mount;
    if (c.read_only) {
      ASSERT_EQ(mkdir(root_.c_str(), 0755), 0);
      std::string why;
      mount = private_mount::ReadOnly(root_, &why);
      if (!mount) {
        if (MountsRequired()) FAIL() << why;
        std::cout << "skipped: " << why << "\n";
        continue;
      }
    }
    // A port where nothing listens stands for a station that is down.
    const std::string target = c.station ? target_ : "127.0.0.1:9";
    const process_result result =
        Run({"sync", "100", "104"}, {{"RPC_TARGET", target}});
    EXPECT_EQ(result.status, 70);
    EXPECT_EQ(result.err, "");
    std::string why = c.why;
    for (const auto& [name, value] :
         {std::pair<std::string, std::string>{"{root}", root_},
          {"{target}", target}}) {
      const size_t at = why.find(name);
      if (at != std::string::npos) why.replace(at, name.size(), value);
    }
    const std::vector<std::string> lines = SplitLines(result.out);
    ASSERT_FALSE(lines.empty());
    // The reason, whose gRPC detail after the code may vary.
    EXPECT_EQ(lines.back().substr(0, why.size()), why) << result.out;
    EXPECT_EQ(result.out.back(), '\n');
  }
}

}  // namespace
}  // namespace orvim_test
