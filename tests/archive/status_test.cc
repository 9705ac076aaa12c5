// "status": the real orvim-archive on a root made here, its state written
// as a sync writes it and its catalog through the catalog's own code,
// without a station. Each format is read back whole; the Prometheus text is
// checked against the exposition format's grammar, and by promtool where
// it is installed.
#include <google/protobuf/util/json_util.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "archive/status/status.pb.h"
#include "tests/archive/made_root.h"

namespace orvim_test {
namespace {

using orvim::archive::ArchiveState;
using orvim::archive::RunOutcome;
using orvim::archive::StatusReport;
using samples_t = std::map<std::string, std::string>;

// 2026-01-01T10:00:00Z.
constexpr int64_t kTen = 1767261600;

RunOutcome Outcome(bool aOk, int64_t aEnded, const std::string& aReason = "") {
  RunOutcome run;
  run.set_command("sync");
  run.set_started(aEnded - 5);
  run.set_ended(aEnded);
  run.set_ok(aOk);
  run.set_reason(aReason);
  run.set_exported(aOk ? 3 : 1);
  run.set_failed(aOk ? 0 : 1);
  return run;
}

void AddSpan(ArchiveState* aState, int64_t aFirst, int64_t aLast) {
  auto* span = aState->add_coverage();
  span->set_first(aFirst);
  span->set_last(aLast);
}

// The state of a root whose last run succeeded, covering ten to eleven
// o'clock, with a gap from 10:10 to 10:20 when aGap.
ArchiveState Synced(bool aGap) {
  ArchiveState state;
  auto* station = state.mutable_station();
  station->set_uuid("5f0c2d1e");
  station->set_name("Piła West");
  station->set_bound_at(kTen - 3600);
  if (aGap) {
    AddSpan(&state, kTen, kTen + 599);
    AddSpan(&state, kTen + 1200, kTen + 3599);
  } else {
    AddSpan(&state, kTen, kTen + 3599);
  }
  *state.mutable_last_run() = Outcome(true, kTen + 3605);
  *state.mutable_last_success() = state.last_run();
  // A run went through its work a minute ago: the archive is not stale.
  *state.mutable_last_finished() = Outcome(true, time(nullptr) - 60);
  state.mutable_last_finished()->set_finished(true);
  return state;
}

// The state of a root whose last run failed after one that succeeded.
ArchiveState Failed() {
  ArchiveState state = Synced(false);
  *state.mutable_last_failure() = Outcome(false, kTen + 3900, "busy");
  *state.mutable_last_run() = state.last_failure();
  return state;
}

// The samples of the exposition aText, "name{labels}" to value, after
// checking it against the text format's grammar: every line a comment or a
// sample, a family's HELP and TYPE once each and before its samples, its
// samples together, names and label names of the allowed characters, label
// values escaped, every value a number.
samples_t Exposition(const std::string& aText) {
  static const std::regex kComment(
      "# (HELP|TYPE) ([a-zA-Z_:][a-zA-Z0-9_:]*) (.*)");
  static const std::regex kSample(
      "([a-zA-Z_:][a-zA-Z0-9_:]*)"
      "(\\{([a-zA-Z_][a-zA-Z0-9_]*=\"([^\"\\\\\\n]|\\\\[\\\\\"n])*\""
      "(,[a-zA-Z_][a-zA-Z0-9_]*=\"([^\"\\\\\\n]|\\\\[\\\\\"n])*\")*)?\\})?"
      " (-?[0-9]+(\\.[0-9]+)?(e[+-]?[0-9]+)?|NaN|[+-]Inf)");
  samples_t samples;
  std::set<std::string> helped, typed, done;
  std::string current;  // the family whose samples come now
  EXPECT_EQ(aText.back(), '\n');
  for (const std::string& line : SplitLines(aText)) {
    std::smatch match;
    if (std::regex_match(line, match, kComment)) {
      const std::string name = match[2];
      std::set<std::string>& seen = match[1] == "HELP" ? helped : typed;
      EXPECT_TRUE(seen.insert(name).second) << "twice: " << line;
      EXPECT_EQ(done.count(name), 0u) << "after its samples: " << line;
      if (match[1] == "TYPE") {
        EXPECT_EQ(match[3], "gauge") << line;
      }
      continue;
    }
    if (!std::regex_match(line, match, kSample)) {
      ADD_FAILURE() << "not a sample: " << line;
      continue;
    }
    const std::string name = match[1];
    EXPECT_EQ(name.rfind("orvim_archive_", 0), 0u) << line;
    EXPECT_TRUE(helped.count(name) && typed.count(name)) << line;
    if (name != current) {
      EXPECT_TRUE(done.insert(name).second) << "not together: " << line;
      current = name;
    }
    const size_t blank = line.rfind(' ');
    EXPECT_TRUE(
        samples.emplace(line.substr(0, blank), line.substr(blank + 1)).second)
        << "twice: " << line;
  }
  return samples;
}

// Runs promtool's check of the exposition aText, when promtool is there.
void Promtool(const made_root& aRoot, const std::string& aText) {
  if (access("/usr/bin/promtool", X_OK) != 0) {
    GTEST_SKIP() << "promtool is not installed (Debian: prometheus)";
  }
  const std::string file = aRoot.dir_.path() + "/metrics.prom";
  ASSERT_TRUE(WriteFile(file, aText));
  const process_result check = RunProcess(
      {"/bin/sh", "-c", "/usr/bin/promtool check metrics < \"$0\"", file});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
}

class StatusTest : public ::testing::Test {
 protected:
  // A root whose last run succeeded an hour after ten, with a gap, a prune,
  // a failure before, and three failed events: one incomplete, one since
  // made complete, one without a directory.
  void Fill() {
    root_.Event(std::to_string(kTen) + "_1", true, {10, 20});
    root_.Event(std::to_string(kTen + 10) + "_2", true, {5});
    root_.Event(std::to_string(kTen + 800) + "_6", true, {});
    root_.Event(std::to_string(kTen + 700) + "_5", false);
    ArchiveState state = Synced(true);
    state.set_pruned_through(kTen - 86400);
    for (const int64_t offset : {700, 800, 900}) {
      state.add_failed_events(std::to_string(kTen + offset) + "_" +
                              std::to_string(offset / 100 - 2));
    }
    *state.mutable_last_failure() = Outcome(
        false, kTen + 1800,
        "summary: seen:2 exported:1 skipped:0 failed:1 bytes:10 seconds:0.1");
    root_.State(state);
    filled_ = state;
  }

  // Runs status with aArgs, which must write nothing to standard error.
  process_result Status(const std::vector<std::string>& aArgs) {
    std::vector<std::string> args = {"status"};
    args.insert(args.end(), aArgs.begin(), aArgs.end());
    const process_result result = root_.Run(args);
    EXPECT_EQ(result.err, "");
    return result;
  }

  made_root root_;
  ArchiveState filled_;  // the state that Fill wrote
};

TEST_F(StatusTest, TextShowsTheWholeState) {
  Fill();
  const process_result result = Status({});
  EXPECT_EQ(result.out,
            "root: " + root_.path_ +
                "\n"
                "station: Piła West (uuid 5f0c2d1e), bound 1767258000 "
                "(2026-01-01T09:00:00Z)\n"
                "coverage: 1767261600 (2026-01-01T10:00:00Z) to 1767265199 "
                "(2026-01-01T10:59:59Z)\n"
                "gaps: 1 (600 seconds)\n"
                "gap: 1767262200 (2026-01-01T10:10:00Z) to 1767262799 "
                "(2026-01-01T10:19:59Z)\n"
                "pruned: through 1767175200 (2025-12-31T10:00:00Z)\n"
                "events: 3, bytes: 35\n"
                "failed: 1767262300_5\n"
                "failed: 1767262500_7\n"
                "running: none\n"
                "last run: sync ended 1767265205 (2026-01-01T11:00:05Z): ok, "
                "exported:3 failed:0\n"
                "last success: sync ended 1767265205 (2026-01-01T11:00:05Z)\n"
                "last failure: sync ended 1767263400 (2026-01-01T10:30:00Z): "
                "summary: seen:2 exported:1 skipped:0 failed:1 bytes:10 "
                "seconds:0.1\n"
                "last verify: none\n"
                "health: degraded (2 failing events, coverage has gaps)\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(root_.LastLog(),
            "done: status <" + root_.path_ + "> (health:degraded, problems:2)");
}

TEST_F(StatusTest, JsonIsTheReportInTheJsonMapping) {
  Fill();
  const process_result result = Status({"format=json"});
  EXPECT_EQ(result.status, 1);
  ASSERT_EQ(SplitLines(result.out).size(), 1u) << result.out;
  // The names of status.proto, and the fields without presence written
  // even when they hold their default.
  for (const char* field : {"\"gap_seconds\":\"600\"", "\"state\":\"READ\"",
                            "\"image_bytes\":\"35\"", "\"healthy\":false"}) {
    EXPECT_NE(result.out.find(field), std::string::npos) << field;
  }
  StatusReport read;
  ASSERT_TRUE(
      google::protobuf::util::JsonStringToMessage(result.out, &read).ok());

  const ArchiveState& state = filled_;
  StatusReport expected;
  expected.set_root(root_.path_);
  expected.set_state(StatusReport::READ);
  *expected.mutable_station() = state.station();
  expected.mutable_covered()->set_first(kTen);
  expected.mutable_covered()->set_last(kTen + 3599);
  expected.add_gaps()->set_first(kTen + 600);
  expected.mutable_gaps(0)->set_last(kTen + 1199);
  expected.set_gap_seconds(600);
  expected.set_pruned_through(kTen - 86400);
  expected.set_catalog(StatusReport::READ);
  expected.set_events(3);
  expected.set_image_bytes(35);
  for (const int64_t offset : {700, 900}) {
    const std::string dir =
        std::to_string(kTen + offset) + "_" + std::to_string(offset / 100 - 2);
    expected.add_failed_events(dir);
    expected.add_failures()->set_dir(dir);
  }
  expected.set_failing_events(2);
  expected.set_tree_has_events(true);
  *expected.mutable_last_run() = state.last_run();
  *expected.mutable_last_success() = state.last_run();
  *expected.mutable_last_failure() = Outcome(
      false, kTen + 1800,
      "summary: seen:2 exported:1 skipped:0 failed:1 bytes:10 seconds:0.1");
  *expected.mutable_last_finished() = state.last_finished();
  expected.set_last_progress(state.last_finished().ended());
  expected.add_problems("2 failing events");
  expected.add_problems("coverage has gaps");
  expected.set_health(StatusReport::DEGRADED);
  expected.set_max_age(1800);
  // When it was judged is the run's own.
  EXPECT_GE(read.now(), state.last_finished().ended());
  expected.set_now(read.now());
  std::string diff;
  google::protobuf::util::MessageDifferencer differ;
  differ.ReportDifferencesToString(&diff);
  EXPECT_TRUE(differ.Compare(expected, read)) << diff;
}

TEST_F(StatusTest, PrometheusGivesEveryFigureUnderTheRoot) {
  Fill();
  const process_result result = Status({"format=prometheus"});
  EXPECT_EQ(result.status, 1);
  const samples_t samples = Exposition(result.out);
  const std::string root = "{root=\"" + root_.path_ + "\"";
  const std::string health = "orvim_archive_health" + root + ",state=";
  const std::string verified = "orvim_archive_last_verify_events" + root;
  const samples_t expected = {
      {"orvim_archive_healthy" + root + "}", "0"},
      {health + "\"running\"}", "0"},
      {health + "\"ok\"}", "0"},
      {health + "\"degraded\"}", "1"},
      {health + "\"failing\"}", "0"},
      {health + "\"stale\"}", "0"},
      {health + "\"never run\"}", "0"},
      {"orvim_archive_running" + root + "}", "0"},
      {"orvim_archive_last_progress_timestamp_seconds" + root + "}",
       std::to_string(filled_.last_finished().ended())},
      {"orvim_archive_failing_events" + root + "}", "2"},
      {"orvim_archive_acknowledged_events" + root + "}", "0"},
      {"orvim_archive_oldest_failure_timestamp_seconds" + root + "}", "0"},
      {"orvim_archive_last_verify_timestamp_seconds" + root + "}", "0"},
      {"orvim_archive_last_verify_ok" + root + "}", "0"},
      {verified + ",result=\"intact\"}", "0"},
      {verified + ",result=\"damaged\"}", "0"},
      {verified + ",result=\"incomplete\"}", "0"},
      {verified + ",result=\"absent\"}", "0"},
      {"orvim_archive_state_ok" + root + "}", "1"},
      {"orvim_archive_station_info" + root +
           ",uuid=\"5f0c2d1e\",name=\"Piła West\"}",
       "1"},
      {"orvim_archive_last_run_timestamp_seconds" + root + "}", "1767265205"},
      {"orvim_archive_last_run_ok" + root + "}", "1"},
      {"orvim_archive_last_run_events" + root + ",result=\"exported\"}", "3"},
      {"orvim_archive_last_run_events" + root + ",result=\"failed\"}", "0"},
      {"orvim_archive_last_success_timestamp_seconds" + root + "}",
       "1767265205"},
      {"orvim_archive_last_failure_timestamp_seconds" + root + "}",
       "1767263400"},
      {"orvim_archive_coverage_first_timestamp_seconds" + root + "}",
       "1767261600"},
      {"orvim_archive_coverage_last_timestamp_seconds" + root + "}",
       "1767265199"},
      {"orvim_archive_coverage_gaps" + root + "}", "1"},
      {"orvim_archive_coverage_gap_seconds" + root + "}", "600"},
      {"orvim_archive_pruned_through_timestamp_seconds" + root + "}",
       "1767175200"},
      {"orvim_archive_catalog_ok" + root + "}", "1"},
      {"orvim_archive_events" + root + "}", "3"},
      {"orvim_archive_image_bytes" + root + "}", "35"},
      {"orvim_archive_failed_events" + root + "}", "2"},
  };
  EXPECT_EQ(samples, expected);
}

// promtool reads the metrics as Prometheus does, a station's hostile name
// and a failed run included.
TEST_F(StatusTest, PromtoolAcceptsTheMetrics) {
  Fill();
  ArchiveState state = Failed();
  state.mutable_station()->set_name("a \\\"quoted\\\"\nname\\");
  root_.State(state);
  const process_result result = Status({"format=prometheus"});
  EXPECT_NE(result.out.find(",name=\"a \\\\\\\"quoted\\\\\\\"\\nname\\\\\"}"),
            std::string::npos)
      << result.out;
  Exposition(result.out);
  Promtool(root_, result.out);
}

// The exit status follows the health, in every format; so does the
// report's own word on it.
TEST_F(StatusTest, ExitStatusTellsWhetherAllIsWell) {
  const struct {
    const char* what;
    bool state;            // a state.json is written
    ArchiveState written;  // what it holds
    const char* raw;       // or, when not null, this text
    int status;
    const char* health;
  } cases[] = {
      {"no state", false, {}, nullptr, 70, "never run (no run recorded)"},
      {"ok, no gap", true, Synced(false), nullptr, 0, "ok"},
      {"ok with a gap", true, Synced(true), nullptr, 1,
       "degraded (coverage has gaps)"},
      {"last run failed", true, Failed(), nullptr, 70,
       "failing (last run failed: busy)"},
      {"state unreadable",
       true,
       {},
       "{\"coverage\": 12",
       70,
       "failing (state.json unreadable)"},
  };
  root_.Event(std::to_string(kTen) + "_1", true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = root_.path_ + "/state.json";
    unlink(file.c_str());
    if (c.raw != nullptr) {
      ASSERT_TRUE(WriteFile(file, c.raw));
    } else if (c.state) {
      root_.State(c.written);
    }
    const process_result text = Status({});
    EXPECT_EQ(text.status, c.status);
    const std::vector<std::string> lines = SplitLines(text.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), std::string("health: ") + c.health);
    const process_result json = Status({"format=json"});
    EXPECT_EQ(json.status, c.status);
    EXPECT_NE(
        json.out.find(c.status == 0 ? "\"healthy\":true" : "\"healthy\":false"),
        std::string::npos);
    const process_result metrics = Status({"format=prometheus"});
    EXPECT_EQ(metrics.status, c.status);
    EXPECT_EQ(Exposition(metrics.out)
                  .at("orvim_archive_healthy{root=\"" + root_.path_ + "\"}"),
              c.status == 0 ? "1" : "0");
  }
}

// Status reads without the lock: beside a writer that holds it, it still
// answers.
TEST_F(StatusTest, AnswersWhileTheRootIsLocked) {
  root_.Event(std::to_string(kTen) + "_1", true);
  root_.State(Synced(false));
  const process_result held =
      RunProcess({"/usr/bin/flock", root_.path_ + "/.orvim-archive.lock",
                  ORVIM_ARCHIVE_PATH, "status", "format=json"},
                 {{"ROOT_DIR", root_.path_}, {"JOTRA_LOG_FILE", root_.log_}});
  EXPECT_EQ(held.status, 0) << held.out;
  EXPECT_NE(held.out.find("\"events\":\"1\""), std::string::npos) << held.out;
}

// A root that was never made is one where nothing ran; a catalog that
// cannot be read is said so, with what the state gives.
TEST_F(StatusTest, MissingRootAndUnreadableCatalog) {
  const process_result none =
      root_.Run({"status"}, {{"ROOT_DIR", root_.path_ + "/not-yet"}});
  EXPECT_EQ(none.status, 70);
  EXPECT_NE(none.out.find("\nevents: 0, bytes: 0\n"), std::string::npos);
  EXPECT_NE(none.out.find("\nhealth: never run (no run recorded)\n"),
            std::string::npos);

  root_.State(Synced(false));
  ASSERT_TRUE(WriteFile(root_.path_ + "/catalog.sqlite", "not a database"));
  const process_result damaged = Status({});
  EXPECT_EQ(damaged.status, 70);
  EXPECT_NE(damaged.out.find("\nevents: unknown (catalog unreadable)\n"),
            std::string::npos)
      << damaged.out;
  EXPECT_NE(damaged.out.find("\nhealth: failing (catalog unreadable)\n"),
            std::string::npos);

  // A catalog gone, or a link to nothing, while the tree holds events.
  ASSERT_EQ(
      mkdir((root_.path_ + "/" + std::to_string(kTen) + "_1").c_str(), 0755),
      0);
  for (const bool link : {false, true}) {
    const std::string catalog = root_.path_ + "/catalog.sqlite";
    unlink(catalog.c_str());
    if (link) {
      ASSERT_EQ(symlink("gone.sqlite", catalog.c_str()), 0);
    }
    const process_result missing = Status({});
    EXPECT_EQ(missing.status, 70);
    EXPECT_NE(missing.out.find("\nhealth: failing (catalog missing)\n"),
              std::string::npos)
        << missing.out;
  }
}

}  // namespace
}  // namespace orvim_test
