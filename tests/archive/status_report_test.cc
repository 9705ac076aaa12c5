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

RunOutcome Outcome(bool aOk, int64_t aEnded) {
  RunOutcome run;
  run.set_command("sync");
  run.set_ok(aOk);
  run.set_ended(aEnded);
  return run;
}

// A report of a root whose state and catalog were read.
StatusReport Read() {
  StatusReport report;
  report.set_root("/srv/wim");
  report.set_state(StatusReport::READ);
  report.set_catalog(StatusReport::READ);
  return report;
}

void AddGap(StatusReport* aReport) {
  aReport->add_gaps()->set_first(100);
  aReport->mutable_gaps(0)->set_last(199);
}

TEST(StatusHealth, HealthyOnlyAfterASuccessWithoutAGap) {
  const struct {
    const char* what;
    StatusReport::Source state;
    bool run;
    bool ok;
    bool gap;
    StatusReport::Source catalog;
    problems_t problems;
  } cases[] = {
      {"ok, no gap",
       StatusReport::READ,
       true,
       true,
       false,
       StatusReport::READ,
       {}},
      {"ok, no catalog yet",
       StatusReport::READ,
       true,
       true,
       false,
       StatusReport::MISSING,
       {}},
      {"no state",
       StatusReport::MISSING,
       false,
       false,
       false,
       StatusReport::MISSING,
       {"no run recorded"}},
      {"state without a run",
       StatusReport::READ,
       false,
       false,
       false,
       StatusReport::READ,
       {"no run recorded"}},
      {"ok with a gap",
       StatusReport::READ,
       true,
       true,
       true,
       StatusReport::READ,
       {"coverage has gaps"}},
      {"last run failed",
       StatusReport::READ,
       true,
       false,
       false,
       StatusReport::READ,
       {"last run failed"}},
      {"failed with a gap",
       StatusReport::READ,
       true,
       false,
       true,
       StatusReport::READ,
       {"last run failed", "coverage has gaps"}},
      {"state unreadable",
       StatusReport::UNREADABLE,
       false,
       false,
       false,
       StatusReport::READ,
       {"state.json unreadable"}},
      {"catalog unreadable",
       StatusReport::READ,
       true,
       true,
       false,
       StatusReport::UNREADABLE,
       {"catalog unreadable"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StatusReport report = Read();
    report.set_state(c.state);
    report.set_catalog(c.catalog);
    if (c.run) *report.mutable_last_run() = Outcome(c.ok, 1000);
    if (c.gap) AddGap(&report);
    // A problem judged before is not kept.
    report.add_problems("stale");
    StatusHealth__Judge(&report);
    EXPECT_EQ(problems_t(report.problems().begin(), report.problems().end()),
              c.problems);
    EXPECT_EQ(report.healthy(), c.problems.empty());
  }
}

// A station name and a root that try to break out of their lines.
TEST(StatusFormats, UntrustedTextsStayInTheirPlaces) {
  StatusReport report = Read();
  report.set_root("/srv/a\"b\\c");
  report.mutable_station()->set_uuid("u\n1");
  report.mutable_station()->set_name(
      "West\" 1\nbad{x=\"y\"} 1\xff\xc0\xaf\xe2\x82");
  *report.mutable_last_run() = Outcome(true, 1765872000);
  report.add_failed_events("1_2\nhealth: ok");
  StatusHealth__Judge(&report);

  const std::string metrics = StatusPrometheus__Write(report);
  const std::string root = "root=\"/srv/a\\\"b\\\\c\"";
  EXPECT_NE(metrics.find("orvim_archive_station_info{" + root +
                         ",uuid=\"u\\n1\",name=\"West\\\" 1\\nbad{x=\\\"y\\\"} "
                         "1\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
                         "\xEF\xBF\xBD\"} 1\n"),
            std::string::npos)
      << metrics;
  EXPECT_NE(metrics.find("orvim_archive_healthy{" + root + "} 1\n"),
            std::string::npos);

  const std::string text = StatusText__Write(report);
  EXPECT_NE(text.find("root: /srv/a\"b\\c\n"), std::string::npos);
  EXPECT_NE(text.find("station: West\" 1?bad{x=\"y\"} 1\xff\xc0\xaf\xe2\x82 "
                      "(uuid u?1), bound 0 (1970-01-01T00:00:00Z)\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("failed: 1_2?health: ok\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.rfind("health:")), "health: ok\n");
}

// What is unknown is said so, not shown as zero.
TEST(StatusFormats, UnknownsAreLeftOut) {
  StatusReport report = Read();
  report.set_state(StatusReport::UNREADABLE);
  report.set_catalog(StatusReport::UNREADABLE);
  StatusHealth__Judge(&report);
  EXPECT_EQ(StatusText__Write(report),
            "root: /srv/wim\n"
            "state: unreadable\n"
            "events: unknown (catalog unreadable)\n"
            "health: failing (state.json unreadable, catalog unreadable)\n");
  const std::string metrics = StatusPrometheus__Write(report);
  for (const char* absent :
       {"orvim_archive_station_info", "orvim_archive_events",
        "orvim_archive_image_bytes"}) {
    EXPECT_EQ(metrics.find(absent), std::string::npos) << absent;
  }
  for (const char* zero : {"orvim_archive_state_ok", "orvim_archive_catalog_ok",
                           "orvim_archive_last_success_timestamp_seconds"}) {
    EXPECT_NE(metrics.find(std::string(zero) + "{root=\"/srv/wim\"} 0\n"),
              std::string::npos)
        << zero;
  }
}

// A time beyond the calendar's years 1 to 9999 is shown as its seconds.
TEST(StatusFormats, TimesBeyondTheCalendarAreSecondsAlone) {
  StatusReport report = Read();
  report.mutable_covered()->set_first(-62135596801);
  report.mutable_covered()->set_last(253402300799);
  report.set_pruned_through(253402300800);
  const std::string text = StatusText__Write(report);
  EXPECT_NE(text.find("coverage: -62135596801 to 253402300799 "
                      "(9999-12-31T23:59:59Z)\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("pruned: through 253402300800\n"), std::string::npos);
}

}  // namespace
}  // namespace Ostrel::Support::Orvim::Archive
