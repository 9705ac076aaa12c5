// The status report without a root: the rule that decides its exit status,
// and how its formats show what a station or a file of the root may hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/status/status_health.h"
#include "archive/status/status_prometheus.h"
#include "archive/status/status_text.h"

namespace Ostrel::Support::Orvim::Archive {
namespace {

using orvim::archive::RunOutcome;
using orvim::archive::StatusReport;
using problems_t = std::vector<std::string>;

// Sets neither the finished flag nor a reason: Judged fills them in for its cases, and the format
// tests leave both at their defaults.
RunOutcome Outcome(bool aOk, int64_t aEnded) {
  RunOutcome run;
  run.set_command("sync");
  run.set_ok(aOk);
  run.set_ended(aEnded);
  return run;
}

// A report of a root whose state and catalog were read.
StatusReport Read() {
  // Health and problems are still unset in this report. A test that looks at either must call
  // StatusHealth__Judge first.
  StatusReport report;
  report.set_root("/srv/wim");
  report.set_state(StatusReport::READ);
  report.set_catalog(StatusReport::READ);
  return report;
}

// Needs a report without gaps: add_gaps appends, but the last second is written through index 0. A
// second call would leave the new gap without its end.
void AddGap(StatusReport* aReport) {
  aReport->add_gaps()->set_first(100);
  aReport->mutable_gaps(0)->set_last(199);
}

// The facts a health is judged from, each case changing a few.
struct facts_t {
  // The defaults must stay a root judged OK with no problems, which the first case checks. Each
  // other case then shows the effect of its own changes alone.
  StatusReport::Source state = StatusReport::READ;
  StatusReport::Source catalog = StatusReport::READ;
  // The last run: none, or how it ended, and when (seconds before now).
  enum { kNone, kOk, kFellShort, kStopped } run = kOk;
  // Has no effect with kNone, as no run is then written to the report.
  int64_t ended_ago = 60;
  bool gap = false;
  int failing = 0;            // failing events, the oldest 7200 s ago
  bool acknowledged = false;  // one more, acknowledged
  // A run holds the root, with progress this many seconds ago; -1: none.
  int64_t running_ago = -1;
  bool killed = false;
  // Decides what a missing catalog means: with events in the tree it is a failure, without them
  // the root is merely new and OK.
  bool tree_has_events = true;
  bool verify_failed = false;
};

// A fixed time, so that ages hit their limits to the second and the expected messages can be
// computed.
constexpr int64_t kNow = 1800000000;

// Turns the facts into a report and has it judged. Now and the age limit travel as fields of the
// report, so ages count from kNow and not from the day the test runs.
StatusReport Judged(const facts_t& aFacts) {
  StatusReport report = Read();
  report.set_now(kNow);
  // The limit itself is still in time: an age of 1800 s is OK, 1801 s is stale. The same limit
  // holds for a running run's progress.
  report.set_max_age(1800);
  report.set_state(aFacts.state);
  report.set_catalog(aFacts.catalog);
  if (aFacts.run != facts_t::kNone) {
    RunOutcome run =
        Outcome(aFacts.run == facts_t::kOk, kNow - aFacts.ended_ago);
    // Tells the two unsuccessful endings apart: kFellShort finished but was not ok, which degrades
    // the root, while kStopped did not finish, which makes it failing.
    run.set_finished(aFacts.run != facts_t::kStopped);
    run.set_reason(aFacts.run == facts_t::kOk ? "" : "why");
    *report.mutable_last_run() = run;
    // A stopped run follows one that finished as long ago.
    RunOutcome finished = run;
    // The copy keeps the end time of the last run. So a run that stopped 60 s ago gives a failure
    // alone, and one that stopped 9000 s ago is reported as no finished run since then as well.
    finished.set_finished(true);
    *report.mutable_last_finished() = finished;
  }
  if (aFacts.gap) AddGap(&report);
  // Each event first failed one second after the one before, so "camera 0" is the oldest, and its
  // reason is the one the expected problem quotes.
  for (int i = 0; i < aFacts.failing; ++i) {
    auto* failure = report.add_failures();
    failure->set_dir("100_" + std::to_string(i));
    failure->set_first_failed(kNow - 7200 + i);
    failure->set_reason("camera " + std::to_string(i));
  }
  // The count and the oldest time are fields of their own beside the list, so they must be kept in
  // step with the loop above.
  report.set_failing_events(aFacts.failing);
  if (aFacts.failing != 0) report.set_oldest_failure(kNow - 7200);
  // First failed before all the others, yet it enters neither failing_events nor oldest_failure.
  // Were it counted, the case with this event alone would not be OK.
  if (aFacts.acknowledged) {
    auto* failure = report.add_failures();
    failure->set_dir("99_1");
    failure->set_first_failed(kNow - 9000);
    failure->set_acknowledged_at(kNow - 100);
    report.set_acknowledged_events(1);
  }
  // Zero counts as running, with progress just now; only a negative value leaves the running
  // message out.
  if (aFacts.running_ago >= 0) {
    report.mutable_running()->set_command("sync");
    report.mutable_running()->set_updated(kNow - aFacts.running_ago);
  }
  report.set_killed(aFacts.killed);
  report.set_tree_has_events(aFacts.tree_has_events);
  // Touching the message is what records a verify. Without this line there is none, which is no
  // problem, although ok would read false there too.
  if (aFacts.verify_failed) report.mutable_last_verify()->set_ok(false);
  // A problem judged before is not kept.
  report.add_problems("old");
  StatusHealth__Judge(&report);
  return report;
}

TEST(StatusHealth, TheFirstHealthThatHoldsAndEveryProblem) {
  const std::string since = std::to_string(kNow - 7200);
  // Starts from fresh defaults on each call, so no case inherits a change from another.
  const auto with = [](auto aChange) {
    facts_t facts;
    aChange(facts);
    return facts;
  };
  const struct {
    const char* what;
    facts_t facts;
    StatusReport::Health health;
    problems_t problems;
  } cases[] = {
      {"ok", {}, StatusReport::OK, {}},
      {"ok, no catalog and no event yet",
       with([](facts_t& f) {
         f.catalog = StatusReport::MISSING;
         f.tree_has_events = false;
       }),
       StatusReport::OK,
       {}},
      {"an acknowledged event alone",
       with([](facts_t& f) { f.acknowledged = true; }),
       StatusReport::OK,
       {}},
      {"never run",
       with([](facts_t& f) { f.run = facts_t::kNone; }),
       StatusReport::NEVER_RUN,
       {"no run recorded"}},
      {"station down: the last run stopped",
       with([](facts_t& f) { f.run = facts_t::kStopped; }),
       StatusReport::FAILING,
       {"last run failed: why"}},
      {"killed",
       with([](facts_t& f) { f.killed = true; }),
       StatusReport::FAILING,
       {"last run killed"}},
      {"catalog unreadable",
       with([](facts_t& f) { f.catalog = StatusReport::UNREADABLE; }),
       StatusReport::FAILING,
       {"catalog unreadable"}},
      {"catalog missing beside events",
       with([](facts_t& f) { f.catalog = StatusReport::MISSING; }),
       StatusReport::FAILING,
       {"catalog missing"}},
      {"state unreadable, whatever else",
       with([](facts_t& f) {
         f.state = StatusReport::UNREADABLE;
         // Fresh progress alone would make the root RUNNING. An unreadable state outranks it and
         // is the only problem listed.
         f.running_ago = 1;
       }),
       StatusReport::FAILING,
       {"state.json unreadable"}},
      {"the timer stopped",
       with([](facts_t& f) { f.ended_ago = 1801; }),
       StatusReport::STALE,
       {"no run finished since " + std::to_string(kNow - 1801)}},
      {"not yet stale",
       with([](facts_t& f) { f.ended_ago = 1800; }),
       StatusReport::OK,
       {}},
      {"running",
       with([](facts_t& f) {
         f.running_ago = 10;
         // The stopped run and its age of 9000 s would each be a problem by themselves; a run with
         // recent progress silences both.
         f.run = facts_t::kStopped;
         f.ended_ago = 9000;
       }),
       StatusReport::RUNNING,
       {}},
      {"running without progress",
       with([](facts_t& f) { f.running_ago = 1801; }),
       StatusReport::STALE,
       {"running without progress since " + std::to_string(kNow - 1801)}},
      {"one failing event",
       with([](facts_t& f) {
         f.failing = 1;
         // The shortfall gets no problem of its own here, because the failing event already
         // accounts for it. The case "a crowded second" has no such event and so lists the run's
         // reason.
         f.run = facts_t::kFellShort;
       }),
       StatusReport::DEGRADED,
       {"1 failing event since " + since + ": camera 0"}},
      {"two failing events, and gaps",
       with([](facts_t& f) {
         f.failing = 2;
         f.run = facts_t::kFellShort;
         f.gap = true;
       }),
       StatusReport::DEGRADED,
       {"2 failing events since " + since + ": camera 0", "coverage has gaps"}},
      {"a crowded second",
       with([](facts_t& f) { f.run = facts_t::kFellShort; }),
       StatusReport::DEGRADED,
       {"last run fell short: why"}},
      {"verify found problems",
       with([](facts_t& f) { f.verify_failed = true; }),
       StatusReport::DEGRADED,
       {"last verify found problems"}},
      {"failing beats stale and degraded",
       with([](facts_t& f) {
         // Only one health is reported, the gravest, but the problems of the lesser ones stay
         // listed after it.
         f.run = facts_t::kStopped;
         f.ended_ago = 9000;
         f.failing = 1;
       }),
       StatusReport::FAILING,
       {"last run failed: why",
        "no run finished since " + std::to_string(kNow - 9000),
        "1 failing event since " + since + ": camera 0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const StatusReport report = Judged(c.facts);
    EXPECT_EQ(report.health(), c.health)
        << StatusReport::Health_Name(report.health());
    // Compares the whole list, order included. The "old" problem that Judged adds would show up
    // here if judging did not clear the list.
    EXPECT_EQ(problems_t(report.problems().begin(), report.problems().end()),
              c.problems);
    // Degraded is not healthy, even though its exit status is 1 and not 70.
    EXPECT_EQ(report.healthy(), c.health == StatusReport::OK ||
                                    c.health == StatusReport::RUNNING);
  }
}

TEST(StatusHealth, ExitStatusesAndNames) {
  const struct {
    StatusReport::Health health;
    int status;
    const char* name;
  } cases[] = {
      {StatusReport::OK, 0, "ok"},
      {StatusReport::RUNNING, 0, "running"},
      {StatusReport::DEGRADED, 1, "degraded"},
      {StatusReport::FAILING, 70, "failing"},
      {StatusReport::STALE, 70, "stale"},
      {StatusReport::NEVER_RUN, 70, "never run"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StatusHealth__ExitStatus(c.health), c.status) << c.name;
    EXPECT_STREQ(StatusHealth__Name(c.health), c.name);
  }
}

// A station name and a root that try to break out of their lines.
TEST(StatusFormats, UntrustedTextsStayInTheirPlaces) {
  StatusReport report = Read();
  report.set_root("/srv/a\"b\\c");
  report.mutable_station()->set_uuid("u\n1");
  // The name ends in five bytes that are not valid UTF-8: a lone ff, the overlong pair c0 af, and
  // e2 82, a sequence cut short.
  report.mutable_station()->set_name(
      "West\" 1\nbad{x=\"y\"} 1\xff\xc0\xaf\xe2\x82");
  *report.mutable_last_run() = Outcome(true, 1765872000);
  report.add_failures()->set_dir("1_2\nhealth: ok");
  report.set_failing_events(1);
  StatusHealth__Judge(&report);

  const std::string metrics = StatusPrometheus__Write(report);
  // The label form of /srv/a"b\c: the quote and the backslash each gain a backslash. In the sample
  // below, a newline becomes a backslash and an n, and each of the five bad bytes becomes one
  // U+FFFD.
  const std::string root = "root=\"/srv/a\\\"b\\\\c\"";
  EXPECT_NE(metrics.find("orvim_archive_station_info{" + root +
                         ",uuid=\"u\\n1\",name=\"West\\\" 1\\nbad{x=\\\"y\\\"} "
                         "1\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
                         "\xEF\xBF\xBD\"} 1\n"),
            std::string::npos)
      << metrics;
  EXPECT_NE(metrics.find("orvim_archive_healthy{" + root + "} 0\n"),
            std::string::npos);

  // The text format has other rules: a newline turns into a question mark, which keeps the value
  // on its line, while quotes, backslashes and the bad bytes pass unchanged.
  const std::string text = StatusText__Write(report);
  EXPECT_NE(text.find("root: /srv/a\"b\\c\n"), std::string::npos);
  EXPECT_NE(text.find("station: West\" 1?bad{x=\"y\"} 1\xff\xc0\xaf\xe2\x82 "
                      "(uuid u?1), bound 0 (1970-01-01T00:00:00Z)\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("failed: 1_2?health: ok\n"), std::string::npos);
  // Takes the last line that begins with "health:" through to the end of the text, so nothing may
  // follow it. If there were no such line, npos + 1 wraps to 0 and the whole text would be
  // compared, which fails.
  EXPECT_EQ(text.substr(text.rfind("\nhealth:") + 1),
            "health: degraded (1 failing event)\n");
}

// What is unknown is said so, not shown as zero.
TEST(StatusFormats, UnknownsAreLeftOut) {
  StatusReport report = Read();
  report.set_state(StatusReport::UNREADABLE);
  report.set_catalog(StatusReport::UNREADABLE);
  StatusHealth__Judge(&report);
  // Compared whole, so a station, coverage or last run line printed without a value would fail the
  // test.
  EXPECT_EQ(StatusText__Write(report),
            "root: /srv/wim\n"
            "state: unreadable\n"
            "events: unknown (catalog unreadable)\n"
            "health: failing (state.json unreadable, catalog unreadable)\n");
  const std::string metrics = StatusPrometheus__Write(report);
  for (const char* absent :
       {"orvim_archive_station_info", "orvim_archive_events",
        "orvim_archive_image_bytes"}) {
    // Searches for the bare name, so a HELP or TYPE line of an absent family would fail too, not
    // just a sample.
    EXPECT_EQ(metrics.find(absent), std::string::npos) << absent;
  }
  for (const char* zero : {"orvim_archive_state_ok", "orvim_archive_catalog_ok",
                           "orvim_archive_last_success_timestamp_seconds"}) {
    // The last success is written as 0 and not left out, unlike the families above. The newline in
    // the pattern makes sure that 0 is the whole value.
    EXPECT_NE(metrics.find(std::string(zero) + "{root=\"/srv/wim\"} 0\n"),
              std::string::npos)
        << zero;
  }
}

// A time beyond the calendar's years 1 to 9999 is shown as its seconds.
TEST(StatusFormats, TimesBeyondTheCalendarAreSecondsAlone) {
  StatusReport report = Read();
  // One second before 0001-01-01T00:00:00Z. The other end of the coverage is the last second of
  // year 9999 and keeps its date, so each end is judged by itself.
  report.mutable_covered()->set_first(-62135596801);
  report.mutable_covered()->set_last(253402300799);
  report.set_pruned_through(253402300800);
  const std::string text = StatusText__Write(report);
  EXPECT_NE(text.find("coverage: -62135596801 to 253402300799 "
                      "(9999-12-31T23:59:59Z)\n"),
            std::string::npos)
      << text;
  // The newline right after the number shows that no date follows it: this time is one second past
  // the last that has one.
  EXPECT_NE(text.find("pruned: through 253402300800\n"), std::string::npos);
}

}  // namespace
}  // namespace Ostrel::Support::Orvim::Archive
