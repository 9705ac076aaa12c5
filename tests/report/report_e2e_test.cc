// "orvim-archive report": the real program over an archive that it synced
// from a simulated station on 127.0.0.1, and the site it writes: every
// page whole and escaped, thumbnails and placeholders, sheets that tell a
// changed file, only changed days written again, and what a prune or a
// window leaves. The pages in a real browser are tested apart.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "archive/state/archive_state.h"
#include "tests/archive/archive_fixture.h"

namespace orvim_test {
namespace {

// 2025-12-14T00:00:00Z, and a day.
constexpr int64_t kDay0 = 1765670400;
constexpr int64_t kDay = 86400;

const char kHostileImg[] = "<img src=x onerror=alert(1)>";
const char kHostileScript[] = "</script><script>alert(2)</script>\"'&";

// An event with the six pictures that the simulator draws.
orvim::sim::Event* AddPictured(orvim::sim::Scenario& aScenario, uint64_t aId,
                               int64_t aSeconds, const std::string& aPlate,
                               const std::string& aLane = "PI-PL-W1") {
  orvim::sim::Event* event = AddEvent(aScenario, aId, aSeconds, aLane);
  event->mutable_event()->set_vrp(aPlate);
  event->mutable_event()->set_speed(80 + static_cast<uint32_t>(aId));
  event->mutable_event()->set_gvw(1000 * static_cast<uint32_t>(aId));
  for (int type = 0; type < 6; ++type) {
    orvim::sim::Image* image = event->mutable_images()->add_items();
    image->set_id(std::to_string(aId) + "-" + std::to_string(type));
    image->set_type(static_cast<com::orvimtek::kelto::ImageType>(type));
  }
  return event;
}

// Three days: four events on the first (one marked overweight, two with
// hostile plates), one on the first whose overview is no picture, two on
// the second, one on the third.
orvim::sim::Scenario ReportScenario() {
  orvim::sim::Scenario scenario;
  scenario.mutable_info()->set_name("Report <b>WIM</b>");
  AddPictured(scenario, 1, kDay0 + 3600, "1AB2345");
  AddPictured(scenario, 2, kDay0 + 7200, "2CD3456", "PI-PL-E1")
      ->mutable_event()
      ->add_violations("overweight");
  AddPictured(scenario, 3, kDay0 + 10800, kHostileImg);
  AddPictured(scenario, 4, kDay0 + 14400, kHostileScript);
  AddPictured(scenario, 5, kDay0 + 18000, "5EF6789")
      ->mutable_images()
      ->mutable_items(0)
      ->set_data("not a picture");
  AddPictured(scenario, 10, kDay0 + kDay + 3600, "1GH0001");
  AddPictured(scenario, 11, kDay0 + kDay + 7200, "1GH0002", "PI-PL-E1");
  AddPictured(scenario, 20, kDay0 + 2 * kDay + 3600, "2JK0001");
  return scenario;
}

std::string Dir(int64_t aSeconds, int aId) {
  return std::to_string(aSeconds) + "_" + std::to_string(aId);
}

ino_t Inode(const std::string& aPath) {
  struct stat info;
  EXPECT_EQ(lstat(aPath.c_str(), &info), 0) << aPath;
  return info.st_ino;
}

// Runs aSql on the catalog of the root aRoot, as a hand could.
void Sql(const std::string& aRoot, const std::string& aSql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((aRoot + "/catalog.sqlite").c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, aSql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error != nullptr ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// How many messages of the log begin with aStart.
int Logged(const std::vector<std::string>& aMessages,
           const std::string& aStart) {
  int count = 0;
  for (const std::string& message : aMessages) {
    if (message.rfind(aStart, 0) == 0) ++count;
  }
  return count;
}

class ReportTest : public ArchiveTest {
 protected:
  void SetUp() override { Serve(ReportScenario()); }

  // Syncs the days aFirst to aLast (counted from kDay0).
  void SyncDays(int aFirst, int aLast) {
    const process_result sync =
        Run({"sync", std::to_string(kDay0 + aFirst * kDay),
             std::to_string(kDay0 + (aLast + 1) * kDay - 1)});
    ASSERT_EQ(sync.status, 0) << sync.out << sync.err;
  }

  // Runs report with aArgs, expecting success, and returns its first line
  // without its seconds.
  std::string Report(std::vector<std::string> aArgs = {}) {
    aArgs.insert(aArgs.begin(), "report");
    const process_result report = Run(aArgs);
    EXPECT_EQ(report.status, 0) << report.out;
    EXPECT_EQ(report.err, "");
    const std::regex shape(
        "(report: [a-z:0-9 ]+) seconds:[0-9]+\\.[0-9]{3}\nindex: (.*)\n");
    std::smatch parts;
    EXPECT_TRUE(std::regex_match(report.out, parts, shape)) << report.out;
    if (parts.empty()) return "";
    EXPECT_EQ(parts[2], root_ + "/report/index.html");
    return parts[1];
  }

  std::string Page(const std::string& aPath) const {
    return ReadFile(root_ + "/report/" + aPath);
  }

  std::string report_ = root_ + "/report";
};

TEST_F(ReportTest, WritesEveryPageWholeEscapedAndInsideItsFolder) {
  SyncDays(0, 2);
  const tree_t before = ReadTree(root_);
  EXPECT_EQ(
      Report(),
      "report: days:3 written:3 events:8 sheets:8 violations:1 thumbnails:7 "
      "placeholders:1 missing:0");
  // Nothing is written beside the report.
  tree_t after = ReadTree(root_);
  for (auto it = after.begin(); it != after.end();) {
    it = it->first.rfind("report/", 0) == 0 ? after.erase(it) : std::next(it);
  }
  EXPECT_EQ(after, before);
  const std::vector<std::string> days = {"2025-12-14.html", "2025-12-15.html",
                                         "2025-12-16.html"};
  EXPECT_EQ(ListDirectory(report_ + "/days"), days);
  EXPECT_EQ(ListDirectory(report_ + "/events").size(), 8u);
  EXPECT_EQ(ListDirectory(report_ + "/thumbs").size(), 7u);
  EXPECT_FALSE(Exists(report_ + "/thumbs/" + Dir(kDay0 + 18000, 5) + ".jpg"));
  EXPECT_EQ(
      ListDirectory(report_ + "/assets"),
      (std::vector<std::string>{"no-picture.svg", "report.css", "report.js"}));

  std::vector<std::string> pages = {"index.html", "violations.html"};
  for (const std::string& day : days) pages.push_back("days/" + day);
  for (const std::string& sheet : ListDirectory(report_ + "/events")) {
    pages.push_back("events/" + sheet);
  }
  for (const std::string& path : pages) {
    SCOPED_TRACE(path);
    const std::string page = Page(path);
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(page.find("</html>\n"), std::string::npos);
    EXPECT_NE(page.find("http-equiv=\"Content-Security-Policy\" "
                        "content=\"default-src 'none';"),
              std::string::npos);
    // Station text is never markup, wherever it goes.
    for (const char* raw : {"<img src=x", "<script>alert", "<b>WIM"}) {
      EXPECT_EQ(page.find(raw), std::string::npos) << raw;
    }
    EXPECT_NE(page.find("Report &lt;b&gt;WIM&lt;/b&gt;"), std::string::npos);
  }
  const std::string day0 = Page("days/2025-12-14.html");
  EXPECT_NE(day0.find("<td class=\"plate\" data-label=\"Plate\">&lt;img src=x "
                      "onerror=alert(1)&gt;"
                      "</td>"),
            std::string::npos);
  EXPECT_NE(day0.find("<td class=\"plate\" "
                      "data-label=\"Plate\">&lt;/script&gt;&lt;script&gt;"
                      "alert(2)&lt;/script&gt;&quot;&apos;&amp;</td>"),
            std::string::npos);
  // The undecodable overview: the placeholder, and a line in the log.
  EXPECT_NE(day0.find("src=\"../assets/no-picture.svg\""), std::string::npos);
  int thumbnailFailures = 0;
  for (const std::string& message : Messages(Log())) {
    if (message.rfind("fail: thumbnail <" + Dir(kDay0 + 18000, 5) +
                          "/id_5-0_type_0.jpeg> (not a JPEG",
                      0) == 0) {
      ++thumbnailFailures;
    }
  }
  EXPECT_EQ(thumbnailFailures, 1);
  const std::string sheet = Page("events/" + Dir(kDay0 + 18000, 5) + ".html");
  EXPECT_NE(sheet.find("OVERVIEW picture of event 5, which cannot be shown"),
            std::string::npos);
  EXPECT_NE(sheet.find("<th scope=\"row\">event.vrp</th><td>5EF6789</td>"),
            std::string::npos);
}

TEST_F(ReportTest, WritesAgainOnlyTheDaysWhoseEventsChanged) {
  SyncDays(0, 1);
  EXPECT_EQ(
      Report(),
      "report: days:2 written:2 events:7 sheets:7 violations:1 thumbnails:6 "
      "placeholders:1 missing:0");
  const std::string day0 = report_ + "/days/2025-12-14.html";
  const std::string sheet0 =
      report_ + "/events/" + Dir(kDay0 + 3600, 1) + ".html";
  const std::string thumb0 =
      report_ + "/thumbs/" + Dir(kDay0 + 3600, 1) + ".jpg";
  const ino_t day0Inode = Inode(day0);
  const ino_t sheet0Inode = Inode(sheet0);
  const ino_t thumb0Inode = Inode(thumb0);
  const ino_t indexInode = Inode(report_ + "/index.html");

  EXPECT_EQ(
      Report(),
      "report: days:2 written:0 events:0 sheets:0 violations:1 thumbnails:0 "
      "placeholders:0 missing:0");
  EXPECT_NE(Inode(report_ + "/index.html"), indexInode);

  // The new day, and the day before it, whose page and last sheet now
  // lead to it.
  SyncDays(2, 2);
  EXPECT_EQ(
      Report(),
      "report: days:3 written:2 events:3 sheets:2 violations:1 thumbnails:1 "
      "placeholders:0 missing:0");
  EXPECT_EQ(Inode(day0), day0Inode);
  EXPECT_EQ(Inode(sheet0), sheet0Inode);
  EXPECT_EQ(Inode(thumb0), thumb0Inode);
  EXPECT_TRUE(Exists(report_ + "/days/2025-12-16.html"));
  EXPECT_NE(Page("index.html").find("href=\"days/2025-12-16.html\""),
            std::string::npos);
}

TEST_F(ReportTest, WritesTheSheetsOfNewAndRewrittenEventsOnly) {
  // The first day up to its third event, then the rest of it.
  ASSERT_EQ(Run({"sync", std::to_string(kDay0), std::to_string(kDay0 + 10800)})
                .status,
            0);
  EXPECT_EQ(Report(),
            "report: days:1 written:1 events:3 sheets:3 violations:1 "
            "thumbnails:3 placeholders:0 missing:0");
  const std::string sheet1 =
      report_ + "/events/" + Dir(kDay0 + 3600, 1) + ".html";
  const ino_t sheet1Inode = Inode(sheet1);
  // The two new events, and the third, which now has a later one.
  SyncDays(0, 0);
  EXPECT_EQ(Report(),
            "report: days:1 written:1 events:5 sheets:3 violations:1 "
            "thumbnails:1 placeholders:1 missing:0");
  EXPECT_EQ(Inode(sheet1), sheet1Inode);
  // A refresh writes every event of the window again: new catalog rows,
  // new sheets. The thumbnails stay.
  ASSERT_EQ(Run({"sync", std::to_string(kDay0),
                 std::to_string(kDay0 + kDay - 1), "refresh=1"})
                .status,
            0);
  EXPECT_EQ(Report(),
            "report: days:1 written:1 events:5 sheets:5 violations:1 "
            "thumbnails:0 placeholders:1 missing:0");
  EXPECT_NE(Inode(sheet1), sheet1Inode);
}

// What a day page and a sheet lead to, found in the page: aHref's of the
// links with the rel aRel ("prev", "next"), or the day link of a sheet.
std::string Link(const std::string& aPage, const std::string& aRel) {
  const std::regex link(aRel == "day"
                            ? "<a href=\"([^\"]*)\">The day's events"
                            : "<a href=\"([^\"]*)\" rel=\"" + aRel + "\">");
  std::smatch found;
  return std::regex_search(aPage, found, link) ? found[1].str() : "";
}

// Each day page leads to the days before and after it that have events,
// each sheet to its day and to the events before and after it across
// days; a day that comes between two others changes what both lead to, and
// their pages and edge sheets are written again, not left pointing past it.
TEST_F(ReportTest, PagesAndSheetsLeadToTheirNeighbours) {
  SyncDays(0, 0);
  SyncDays(2, 2);
  Report();
  const std::string last0 = Dir(kDay0 + 18000, 5);
  const std::string first2 = Dir(kDay0 + 2 * kDay + 3600, 20);
  EXPECT_EQ(Link(Page("events/" + last0 + ".html"), "next"), first2 + ".html");
  EXPECT_EQ(Link(Page("days/2025-12-14.html"), "next"), "2025-12-16.html");
  const ino_t quiet =
      Inode(report_ + "/events/" + Dir(kDay0 + 3600, 1) + ".html");

  SyncDays(1, 1);
  EXPECT_EQ(
      Report(),
      "report: days:3 written:3 events:8 sheets:4 violations:1 thumbnails:2 "
      "placeholders:1 missing:0");
  EXPECT_EQ(Inode(report_ + "/events/" + Dir(kDay0 + 3600, 1) + ".html"),
            quiet);
  struct {
    std::string page, prev, next, day;
  } cases[] = {
      {"days/2025-12-14.html", "", "2025-12-15.html", ""},
      {"days/2025-12-15.html", "2025-12-14.html", "2025-12-16.html", ""},
      {"days/2025-12-16.html", "2025-12-15.html", "", ""},
      {"events/" + Dir(kDay0 + 3600, 1) + ".html", "",
       Dir(kDay0 + 7200, 2) + ".html",
       "../days/2025-12-14.html#" + Dir(kDay0 + 3600, 1)},
      {"events/" + last0 + ".html", Dir(kDay0 + 14400, 4) + ".html",
       Dir(kDay0 + kDay + 3600, 10) + ".html",
       "../days/2025-12-14.html#" + last0},
      {"events/" + Dir(kDay0 + kDay + 7200, 11) + ".html",
       Dir(kDay0 + kDay + 3600, 10) + ".html", first2 + ".html",
       "../days/2025-12-15.html#" + Dir(kDay0 + kDay + 7200, 11)},
      {"events/" + first2 + ".html", Dir(kDay0 + kDay + 7200, 11) + ".html", "",
       "../days/2025-12-16.html#" + first2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    const std::string page = Page(c.page);
    EXPECT_EQ(Link(page, "prev"), c.prev);
    EXPECT_EQ(Link(page, "next"), c.next);
    if (!c.day.empty()) {
      EXPECT_EQ(Link(page, "day"), c.day);
    }
  }
  // Each row is the target of its sheet's link to the day.
  EXPECT_NE(Page("days/2025-12-14.html").find("id=\"" + last0 + "\""),
            std::string::npos);
}

// A sheet shows the digests that .sha256 recorded when the event was
// archived, not those of the files as they are: a changed picture keeps
// its archived digest (verify is what finds it changed). Files that are
// not there are shown so, and counted.
TEST_F(ReportTest, ASheetShowsTheArchivedDigestsAndWhichFilesAreThere) {
  SyncDays(0, 0);
  const std::string dir = Dir(kDay0 + 3600, 1);
  const std::string at = root_ + "/" + dir + "/";
  std::string bytes = ReadFile(at + "id_1-2_type_2.jpeg");
  bytes[bytes.size() / 2] ^= 1;
  ASSERT_TRUE(WriteFile(at + "id_1-2_type_2.jpeg", bytes));
  ASSERT_EQ(unlink((at + "id_1-3_type_3.jpeg").c_str()), 0);
  ASSERT_EQ(unlink((at + "id_1-4_type_4.jpeg").c_str()), 0);
  ASSERT_EQ(symlink("id_1-5_type_5.jpeg", (at + "id_1-4_type_4.jpeg").c_str()),
            0);

  EXPECT_EQ(
      Report(),
      "report: days:1 written:1 events:5 sheets:5 violations:1 thumbnails:4 "
      "placeholders:1 missing:2");
  const std::string sheet = Page("events/" + dir + ".html");
  const std::regex row(
      "<tr data-file=\"([^\"]*)\" data-present=\"([a-z]*)\"[^>]*>"
      "<td>.*?</td><td class=\"digest\">([0-9a-f]*)</td><td>([^<]*)</td>");
  std::vector<std::string> shown;
  for (auto it = std::sregex_iterator(sheet.begin(), sheet.end(), row);
       it != std::sregex_iterator(); ++it) {
    shown.push_back((*it)[1].str() + "=" + (*it)[2].str() + " " +
                    (*it)[3].str() + " " + (*it)[4].str());
  }
  // The manifest's lines are "<digest>  <name>", in the sheet's order.
  std::vector<std::string> expected;
  const std::string manifest = ReadFile(at + ".sha256");
  const std::regex line("([0-9a-f]{64})  ([^\n]*)\n");
  const std::map<std::string, std::string> problems = {
      {"id_1-3_type_3.jpeg", "no missing"},
      {"id_1-4_type_4.jpeg", "no not a regular file"}};
  for (auto it = std::sregex_iterator(manifest.begin(), manifest.end(), line);
       it != std::sregex_iterator(); ++it) {
    const std::string name = (*it)[2].str();
    const auto problem = problems.find(name);
    const std::string state =
        problem == problems.end() ? "yes yes" : problem->second;
    const size_t blank = state.find(' ');
    expected.push_back(name + "=" + state.substr(0, blank) + " " +
                       (*it)[1].str() + " " + state.substr(blank + 1));
  }
  ASSERT_EQ(expected.size(), 8u) << manifest;
  EXPECT_EQ(shown, expected);
  // The changed picture is shown beside its archived digest, which is no
  // longer the file's.
  EXPECT_NE(sheet.find("<img src=\"../../" + dir + "/id_1-2_type_2.jpeg\""),
            std::string::npos);
}

// The index says when verify last checked the files, and what it found;
// before any verify, that none has.
TEST_F(ReportTest, TheIndexShowsTheLastCheckOfTheFiles) {
  SyncDays(0, 0);
  Report();
  EXPECT_NE(Page("index.html").find("<dt>Files checked</dt><dd>never: "),
            std::string::npos);

  const std::string dir = Dir(kDay0 + 3600, 1);
  ASSERT_EQ(unlink((root_ + "/" + dir + "/id_1-3_type_3.jpeg").c_str()), 0);
  const process_result verify = Run({"verify"});
  ASSERT_EQ(verify.status, 70) << verify.out;
  Report();
  const std::string index = Page("index.html");
  const std::regex check(
      "<dt>Files checked</dt><dd>[0-9]{4}-[0-9]{2}-[0-9]{2} "
      "[0-9]{2}:[0-9]{2}:[0-9]{2} UTC by <code>orvim-archive verify</code>: "
      "<strong class=\"violation\">events:5 intact:4 damaged:1 incomplete:0 "
      "absent:0 norecord:0 catalog:0</strong></dd>");
  EXPECT_TRUE(std::regex_search(index, check)) << index;
}

TEST_F(ReportTest, AWindowAndAWeightChooseTheEventsShown) {
  SyncDays(0, 2);
  EXPECT_EQ(
      Report({std::to_string(kDay0 + kDay),
              std::to_string(kDay0 + 3 * kDay - 1), "max-gvw=10500"}),
      "report: days:2 written:2 events:3 sheets:3 violations:2 thumbnails:3 "
      "placeholders:0 missing:0");
  EXPECT_EQ(ListDirectory(report_ + "/days"),
            (std::vector<std::string>{"2025-12-15.html", "2025-12-16.html"}));
  const std::string violations = Page("violations.html");
  EXPECT_NE(violations.find("over 10500 kg"), std::string::npos);
  // Newest first: event 20 (20,000 kg), then 11 (11,000 kg).
  EXPECT_LT(violations.find("data-dir=\"" + Dir(kDay0 + 2 * kDay + 3600, 20)),
            violations.find("data-dir=\"" + Dir(kDay0 + kDay + 7200, 11)));
  EXPECT_EQ(violations.find("data-dir=\"" + Dir(kDay0 + kDay + 3600, 10)),
            std::string::npos);

  // The whole archive again, with the weight kept: the first day comes
  // back, the others stay but for the sheet of the event that now has an
  // earlier one.
  EXPECT_EQ(
      Report(),
      "report: days:3 written:3 events:8 sheets:6 violations:3 thumbnails:4 "
      "placeholders:1 missing:0");
}

TEST_F(ReportTest, APruneTakesItsEventsOutOfTheReport) {
  SyncDays(0, 1);
  Report();
  ASSERT_EQ(Run({"prune", "older-than=1"}).status, 0);
  EXPECT_EQ(
      Report(),
      "report: days:0 written:0 events:0 sheets:0 violations:0 thumbnails:0 "
      "placeholders:0 missing:0");
  EXPECT_EQ(ListDirectory(report_ + "/days"), std::vector<std::string>{});
  EXPECT_EQ(ListDirectory(report_ + "/events"), std::vector<std::string>{});
  EXPECT_EQ(ListDirectory(report_ + "/thumbs"), std::vector<std::string>{});
  EXPECT_NE(Page("index.html").find("<dd>0</dd>"), std::string::npos);
}

TEST_F(ReportTest, ASyncWithReportBringsItUpToDate) {
  const process_result sync =
      Run({"sync", std::to_string(kDay0), std::to_string(kDay0 + kDay - 1),
           "report=1"});
  EXPECT_EQ(sync.status, 0) << sync.out;
  EXPECT_NE(sync.out.find("\nreport: days:1 written:1 events:5 "),
            std::string::npos)
      << sync.out;
  EXPECT_NE(sync.out.find("\nindex: " + root_ + "/report/index.html\n"),
            std::string::npos);
  EXPECT_TRUE(Exists(report_ + "/days/2025-12-14.html"));
}

// A sheet names the station that saw the event and the zone of its times,
// and labels the event's fields by name, a unit only where the archive
// defines one; the stored record, field by field, is one click away.
TEST_F(ReportTest, ASheetNamesItsStationAndItsFields) {
  orvim::sim::Scenario scenario = ReportScenario();
  scenario.mutable_info()->set_road("I/35 km <112.4>");
  scenario.mutable_info()->set_uuid("5e1f0000-uuid");
  scenario.mutable_events(0)->mutable_event()->set_length(16480);
  scenario.mutable_events(0)->mutable_event()->set_vrp_confidence(87);
  Serve(scenario);
  SyncDays(0, 0);
  Report();
  const std::string first = Page("events/" + Dir(kDay0 + 3600, 1) + ".html");
  const std::string second = Page("events/" + Dir(kDay0 + 7200, 2) + ".html");
  const struct {
    const std::string& sheet;
    std::string pair;  // "<dt>label</dt><dd>value</dd>"
    bool shown;
  } cases[] = {
      {first, "<dt>Station</dt><dd>Report &lt;b&gt;WIM&lt;/b&gt;</dd>", true},
      {first, "<dt>Road</dt><dd>I/35 km &lt;112.4&gt;</dd>", true},
      {first,
       "<dt>Station identifier</dt><dd class=\"uuid\">5e1f0000-uuid</dd>",
       true},
      {first, "<dt>Time zone</dt><dd>UTC</dd>", true},
      {first, "<dt>Event id</dt><dd>1</dd>", true},
      {first, "<dt>Time (UTC)</dt><dd>2025-12-14 01:00:00</dd>", true},
      {first, "<dt>Registration plate</dt><dd>1AB2345</dd>", true},
      {first, "<dt>Gross vehicle weight (kg)</dt><dd>1000</dd>", true},
      {first, "<dt>Speed (km/h)</dt><dd>81</dd>", true},
      {first, "<dt>Length</dt><dd>16480</dd>", true},
      {first, "<dt>Plate confidence</dt><dd>87</dd>", true},
      {first, "<dt>Violations</dt><dd>none</dd>", true},
      // An optional field the station did not send.
      {second, "<dt>Plate confidence</dt>", false},
      {second, "<dt>Violations</dt><dd>overweight</dd>", true},
      // No unit that the station's documents do not give.
      {first, "<dt>Length (", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.sheet.find(c.pair) != std::string::npos, c.shown) << c.pair;
  }
  // The dotted fields, inside the closed details.
  const size_t details = first.find("<details class=\"raw\">");
  ASSERT_NE(details, std::string::npos);
  EXPECT_GT(first.find("<th scope=\"row\">event.gvw</th><td>1000</td>"),
            details);
  EXPECT_GT(first.find("images.images[0].sha256"), details);
  EXPECT_LT(first.find("images.images[0].sha256"), first.find("</details>"));
}

// The weight given to a report is kept with it: a run given none, such as
// the one of sync report=1, applies it and writes nothing again; another
// weight, or none, writes the days again and is kept in turn.
TEST_F(ReportTest, TheWeightGivenIsKeptUntilAnotherIsGiven) {
  SyncDays(0, 1);
  EXPECT_EQ(Report({"max-gvw=10500"}),
            "report: days:2 written:2 events:7 sheets:7 violations:2 "
            "thumbnails:6 placeholders:1 missing:0");
  const ino_t day0 = Inode(report_ + "/days/2025-12-14.html");
  const process_result sync =
      Run({"sync", std::to_string(kDay0), std::to_string(kDay0 + 2 * kDay - 1),
           "report=1"});
  EXPECT_EQ(sync.status, 0) << sync.out;
  EXPECT_NE(sync.out.find("\nreport: days:2 written:0 events:0 sheets:0 "
                          "violations:2 "),
            std::string::npos)
      << sync.out;
  EXPECT_EQ(Inode(report_ + "/days/2025-12-14.html"), day0);
  EXPECT_NE(Page("violations.html").find("over 10500 kg"), std::string::npos);

  struct {
    std::vector<std::string> args;
    std::string counts;
    bool over;  // the violations page applies 10500 kg
  } runs[] = {
      {{}, "written:0 events:0 sheets:0 violations:2", true},
      {{"max-gvw=none"}, "written:2 events:7 sheets:0 violations:1", false},
      {{}, "written:0 events:0 sheets:0 violations:1", false},
      {{"max-gvw=10500"}, "written:2 events:7 sheets:0 violations:2", true},
  };
  for (const auto& run : runs) {
    const std::string counts = Report(run.args);
    SCOPED_TRACE(counts);
    EXPECT_NE(counts.find(run.counts), std::string::npos);
    EXPECT_EQ(
        Page("violations.html").find("over 10500 kg") != std::string::npos,
        run.over);
    EXPECT_EQ(
        Page("days/2025-12-15.html").find("over 10500 kg") != std::string::npos,
        run.over);
  }
}

// A catalog row whose dir is no event directory's name names no file of
// the report: it is left out, logged, and nothing is written outside
// report/. A picture named with a path is taken for none.
TEST_F(ReportTest, ARowWithAHostileDirNamesNoFile) {
  SyncDays(0, 1);
  const std::string hostile = "../../../escape/pwn";
  Sql(root_, "UPDATE events SET dir = '" + hostile + "' WHERE dir = '" +
                 Dir(kDay0 + 3600, 1) +
                 "'; UPDATE images SET file = "
                 "'../" +
                 Dir(kDay0 + 3600, 1) +
                 "/id_1-0_type_0.jpeg' "
                 "WHERE event = (SELECT id FROM events WHERE dir = '" +
                 Dir(kDay0 + 7200, 2) + "');");
  const tree_t before = ReadTree(root_);
  EXPECT_EQ(
      Report(),
      "report: days:2 written:2 events:7 sheets:6 violations:1 thumbnails:4 "
      "placeholders:2 missing:0");
  tree_t after = ReadTree(root_);
  for (auto it = after.begin(); it != after.end();) {
    it = it->first.rfind("report/", 0) == 0 ? after.erase(it) : std::next(it);
  }
  EXPECT_EQ(after, before);
  EXPECT_FALSE(Exists(root_ + "/../escape"));
  EXPECT_FALSE(Exists(report_ + "/escape"));
  EXPECT_EQ(ListDirectory(report_ + "/events").size(), 6u);
  EXPECT_EQ(Page("days/2025-12-14.html").find("escape"), std::string::npos);
  const std::vector<std::string> messages = Messages(Log());
  EXPECT_EQ(Logged(messages, "fail: event <" + hostile +
                                 "> (not an event directory's name"),
            1);
  // Once for its day, once for the violations.
  EXPECT_EQ(Logged(messages, "fail: picture <" + Dir(kDay0 + 7200, 2) + "/../"),
            2);
}

// The date of the day that begins at aSeconds, "2025-12-14".
std::string ReportTime(int64_t aSeconds) {
  const time_t seconds = static_cast<time_t>(aSeconds);
  struct tm parts;
  gmtime_r(&seconds, &parts);
  char date[16];
  strftime(date, sizeof(date), "%Y-%m-%d", &parts);
  return date;
}

// How many times aText holds aPart.
size_t Occurrences(const std::string& aText, const std::string& aPart) {
  size_t count = 0;
  for (size_t at = aText.find(aPart); at != std::string::npos;
       at = aText.find(aPart, at + 1)) {
    ++count;
  }
  return count;
}

// The lists that grow with the archive go on over pages of 1,000 rows: the
// violations (1,001 of them), and the spans and days of the index (a state
// with 1,000 more spans of a second, a day apart, before the synced day). When
// they shrink, their pages that are no more are removed.
TEST_F(ReportTest, ListsLongerThanAPageGoOnOnNextPages) {
  orvim::sim::Scenario scenario;
  for (int i = 0; i < 1001; ++i) {
    AddEvent(scenario, static_cast<uint64_t>(i + 1), kDay0 + 10 * i, "PI-PL-W1")
        ->mutable_event()
        ->add_violations("overweight");
  }
  Serve(scenario);
  SyncDays(0, 0);
  const orvim::archive::ArchiveState synced = ReadState(root_);
  // A thousand days before the synced one: a state names no second to come.
  orvim::archive::ArchiveState crafted = synced;
  crafted.clear_coverage();
  for (int i = 1000; i >= 1; --i) {
    orvim::archive::Span* span = crafted.add_coverage();
    span->set_first(kDay0 - i * kDay + 1);
    span->set_last(kDay0 - i * kDay + 1);
  }
  for (const orvim::archive::Span& span : synced.coverage()) {
    *crafted.add_coverage() = span;
  }
  Ostrel::Support::Orvim::Archive::ArchiveState__Write(root_, crafted);
  EXPECT_EQ(Report(),
            "report: days:1 written:1 events:1001 sheets:1001 "
            "violations:1001 thumbnails:0 placeholders:1001 missing:0");
  const std::string first = Page("violations.html");
  const std::string second = Page("violations-2.html");
  EXPECT_EQ(Occurrences(first, "<tr data-dir="), 1000u);
  EXPECT_EQ(Occurrences(second, "<tr data-dir="), 1u);
  // The oldest, last of all, alone on the second page.
  EXPECT_NE(second.find("data-dir=\"" + Dir(kDay0, 1) + "\""),
            std::string::npos);
  EXPECT_NE(first.find("Page 1 of 2: <span aria-current=\"page\">1</span>"),
            std::string::npos);
  EXPECT_NE(first.find("<a href=\"violations-2.html\">2</a>"),
            std::string::npos);
  EXPECT_NE(second.find("<a href=\"violations.html\">1</a>"),
            std::string::npos);
  // The pager above and below the table.
  EXPECT_EQ(Occurrences(first, "<nav class=\"pager\""), 2u);
  EXPECT_EQ(Occurrences(Page("days/2025-12-14-2.html"), "<nav class=\"pager\""),
            2u);
  // A sheet leads to the page of its day that lists its event, and across
  // the pages to the events before and after it.
  const std::string sheet1000 =
      Page("events/" + Dir(kDay0 + 9990, 1000) + ".html");
  const std::string sheet1001 =
      Page("events/" + Dir(kDay0 + 10000, 1001) + ".html");
  EXPECT_EQ(Link(sheet1000, "day"),
            "../days/2025-12-14.html#" + Dir(kDay0 + 9990, 1000));
  EXPECT_EQ(Link(sheet1000, "next"), Dir(kDay0 + 10000, 1001) + ".html");
  EXPECT_EQ(Link(sheet1001, "day"),
            "../days/2025-12-14-2.html#" + Dir(kDay0 + 10000, 1001));
  EXPECT_EQ(Link(sheet1001, "prev"), Dir(kDay0 + 9990, 1000) + ".html");
  EXPECT_EQ(Link(sheet1001, "next"), "");
  // 1,001 spans (the synced day's and 1,000 more), with their holes 2,001
  // rows: three pages; 1,001 days: two.
  const std::string index[] = {Page("index.html"), Page("index-2.html"),
                               Page("index-3.html")};
  EXPECT_EQ(Occurrences(index[0], "<tr class=\"cov-"), 2000u);
  EXPECT_EQ(Occurrences(index[1], "<tr class=\"cov-"), 1000u + 1u);
  EXPECT_EQ(Occurrences(index[2], "<tr class=\"cov-"), 1u);
  EXPECT_NE(index[0].find("id=\"station-heading\""), std::string::npos);
  EXPECT_EQ(index[1].find("id=\"station-heading\""), std::string::npos);
  EXPECT_NE(index[2].find("<a href=\"index-2.html\">2</a>"), std::string::npos);
  EXPECT_FALSE(Exists(report_ + "/index-4.html"));

  Ostrel::Support::Orvim::Archive::ArchiveState__Write(root_, synced);
  Sql(root_,
      "DELETE FROM events WHERE seconds < " + std::to_string(kDay0 + 10));
  Report();
  EXPECT_TRUE(Exists(report_ + "/violations.html"));
  EXPECT_FALSE(Exists(report_ + "/violations-2.html"));
  EXPECT_FALSE(Exists(report_ + "/index-2.html"));
  EXPECT_FALSE(Exists(report_ + "/index-3.html"));
  EXPECT_EQ(Occurrences(Page("violations.html"), "<tr data-dir="), 1000u);
}

// A catalog made again numbers its rows anew, lower than before: the
// sheets are told by their events' completion times, not by the rows' ids.
// The rebuilt catalog's sheets are kept; the events written anew after it
// get new sheets.
TEST_F(ReportTest, ASheetOutlivesACatalogMadeAgainButNotAnEventWrittenAnew) {
  SyncDays(0, 1);
  const std::vector<std::string> refreshDay0 = {
      "sync", std::to_string(kDay0), std::to_string(kDay0 + kDay - 1),
      "refresh=1"};
  ASSERT_EQ(Run(refreshDay0).status, 0);
  EXPECT_EQ(
      Report(),
      "report: days:2 written:2 events:7 sheets:7 violations:1 thumbnails:6 "
      "placeholders:1 missing:0");
  const std::string sheet =
      report_ + "/events/" + Dir(kDay0 + 3600, 1) + ".html";
  const ino_t sheetInode = Inode(sheet);
  ASSERT_EQ(Run({"catalog"}).status, 0);
  // The days whose rows were numbered anew are written again (which ones
  // depends on the order the catalog was made in), without a sheet.
  const std::string rebuilt = Report();
  EXPECT_NE(rebuilt.find(" sheets:0 violations:1 thumbnails:0 placeholders:0 "
                         "missing:0"),
            std::string::npos)
      << rebuilt;
  EXPECT_EQ(Inode(sheet), sheetInode);
  ASSERT_EQ(Run(refreshDay0).status, 0);
  EXPECT_EQ(
      Report(),
      "report: days:2 written:1 events:5 sheets:5 violations:1 thumbnails:0 "
      "placeholders:1 missing:0");
  EXPECT_NE(Inode(sheet), sheetInode);
}

// How many days report/.days at aReport remembers.
size_t RememberedDays(const std::string& aReport) {
  const std::vector<std::string> lines =
      SplitLines(ReadFile(aReport + "/.days"));
  return lines.empty() ? 0 : lines.size() - 1;
}

// A report that stops half-way (here: a day's page cannot be written, a
// folder in its place) is resumed by the next: the days it finished and the
// sheets it made are not made again.
TEST_F(ReportTest, AReportStoppedHalfWayIsResumed) {
  SyncDays(0, 2);
  ASSERT_TRUE(
      std::filesystem::create_directories(report_ + "/days/2025-12-15.html"));
  const process_result stopped = Run({"report"});
  EXPECT_EQ(stopped.status, 70);
  // The first day done; the second's sheets made, not its page.
  EXPECT_EQ(RememberedDays(report_), 1u);
  EXPECT_EQ(ListDirectory(report_ + "/events").size(), 5u + 2u);
  const ino_t sheet =
      Inode(report_ + "/events/" + Dir(kDay0 + kDay + 3600, 10) + ".html");
  std::filesystem::remove(report_ + "/days/2025-12-15.html");
  EXPECT_EQ(
      Report(),
      "report: days:3 written:2 events:3 sheets:1 violations:1 thumbnails:1 "
      "placeholders:0 missing:0");
  EXPECT_EQ(
      Inode(report_ + "/events/" + Dir(kDay0 + kDay + 3600, 10) + ".html"),
      sheet);
  EXPECT_EQ(RememberedDays(report_), 3u);
}

// A report killed at any moment leaves what it finished for the next: the
// days that its memory holds are not written again, nor any sheet or
// thumbnail it made (each is written whole, a sheet stamped).
TEST_F(ReportTest, AReportKilledIsResumedWhereItStopped) {
  SyncDays(0, 2);
  const std::string moments[] = {
      report_ + "/.days",
      report_ + "/events/" + Dir(kDay0 + 3600, 1) + ".html",
      report_ + "/days/2025-12-14.html",
      report_ + "/days/2025-12-15.html",
  };
  for (const std::string& moment : moments) {
    SCOPED_TRACE(moment);
    std::filesystem::remove_all(report_);
    // The report, killed once aMoment exists (or not, when it ends first).
    const process_result killed = RunWrapped(
        {"/bin/sh", "-c",
         "\"$0\" \"$@\" >/dev/null & p=$!; "
         "while kill -0 $p 2>/dev/null && [ ! -e \"$MOMENT\" ]; do :; done; "
         "kill -9 $p 2>/dev/null; wait $p; exit 0"},
        {"report"}, {{"MOMENT", moment}});
    ASSERT_EQ(killed.status, 0);
    const size_t days = RememberedDays(report_);
    // The sheet of the event whose overview is no picture: made again, it
    // counts a placeholder.
    const std::string undecodable =
        report_ + "/events/" + Dir(kDay0 + 18000, 5) + ".html";
    // A kill may leave a file being written under its temporary name,
    // which begins with '.': only whole files count.
    const auto whole = [](const std::string& aFolder) {
      size_t count = 0;
      for (const std::string& name : ListDirectory(aFolder)) {
        count += name[0] != '.';
      }
      return count;
    };
    const size_t sheets = whole(report_ + "/events");
    const size_t thumbs = whole(report_ + "/thumbs");
    EXPECT_EQ(Report(),
              "report: days:3 written:" + std::to_string(3 - days) +
                  " events:" +
                  std::to_string(days == 0   ? 8
                                 : days == 1 ? 3
                                 : days == 2 ? 1
                                             : 0) +
                  " sheets:" + std::to_string(8 - sheets) +
                  " violations:1 thumbnails:" + std::to_string(7 - thumbs) +
                  " placeholders:" + (Exists(undecodable) ? "0" : "1") +
                  " missing:0");
  }
}

// The events that failed, as state.json keeps them: each on its day's page
// and in the station page's list, with why and since when, escaped; an
// acknowledged one as missing at the station. A day that a prune went into
// says so, and today is in progress.
TEST_F(ReportTest, ShowsWhatIsNotArchivedAndWhatWasPruned) {
  SyncDays(0, 2);
  Report();
  orvim::archive::ArchiveState state = ReadState(root_);
  orvim::archive::FailedEvent* failed = state.add_failures();
  failed->set_dir(Dir(kDay0 + 20000, 6));
  failed->set_event_id(6);
  failed->set_first_failed(kDay0 + 30000);
  failed->set_last_failed(kDay0 + 40000);
  failed->set_tries(3);
  failed->set_reason("<script>alert(3)</script> timeout");
  orvim::archive::FailedEvent* missing = state.add_failures();
  missing->set_dir(Dir(kDay0 + kDay + 20000, 12));
  missing->set_event_id(12);
  missing->set_first_failed(kDay0 + kDay + 30000);
  missing->set_last_failed(kDay0 + kDay + 30000);
  missing->set_tries(1);
  missing->set_reason("not found");
  missing->set_acknowledged_at(kDay0 + 2 * kDay + 60);
  missing->set_acknowledgement("lost <b>by</b> camera");
  state.set_pruned_through(kDay0 + 3599);
  const int64_t today = time(nullptr) / kDay * kDay;
  orvim::archive::Span* span = state.add_coverage();
  span->set_first(today);
  span->set_last(today + 1);
  Ostrel::Support::Orvim::Archive::ArchiveState__Write(root_, state);

  // The days with failures are written again; their events keep their
  // sheets.
  EXPECT_EQ(
      Report(),
      "report: days:3 written:2 events:7 sheets:0 violations:1 thumbnails:0 "
      "placeholders:0 missing:0");
  const std::string day0 = Page("days/2025-12-14.html");
  EXPECT_NE(day0.find("<tr class=\"not-archived failed\" data-dir=\"" +
                      Dir(kDay0 + 20000, 6) +
                      "\"><td>05:33:20</td><td class=\"num\">6</td><td>not "
                      "archived: &lt;script&gt;alert(3)&lt;/script&gt; "
                      "timeout</td><td>2025-12-14 08:20:00</td><td>2025-12-14 "
                      "11:06:40</td><td class=\"num\">3</td></tr>"),
            std::string::npos)
      << day0;
  EXPECT_EQ(day0.find(Dir(kDay0 + kDay + 20000, 12)), std::string::npos);
  const std::string acknowledged =
      "<td>missing at the station (acknowledged on 2025-12-16: lost "
      "&lt;b&gt;by&lt;/b&gt; camera)</td>";
  EXPECT_NE(Page("days/2025-12-15.html").find(acknowledged), std::string::npos);
  const std::string index = Page("index.html");
  EXPECT_NE(index.find(acknowledged), std::string::npos);
  EXPECT_NE(index.find("<td>2025-12-14 05:33:20</td><td class=\"num\">6</td>"),
            std::string::npos);
  EXPECT_EQ(index.find("<script>alert(3)"), std::string::npos);
  EXPECT_NE(index.find(">2025-12-14</a></td><td class=\"num\">5</td><td>pruned "
                       "up to 00:59:59, then archived</td>"),
            std::string::npos);
  EXPECT_NE(index.find("<tr class=\"cov-progress\"><td>" + ReportTime(today) +
                       "</td><td class=\"num\">0</td><td>in "
                       "progress</td>"),
            std::string::npos);
  EXPECT_EQ(
      Report(),
      "report: days:3 written:0 events:0 sheets:0 violations:1 thumbnails:0 "
      "placeholders:0 missing:0");
}

// An event with the greatest speed and weight that a station can send is
// counted in the last band of its charts, and the report is made.
TEST_F(ReportTest, AnOutlyingSpeedAndWeightAreCounted) {
  orvim::sim::Scenario scenario = ReportScenario();
  orvim::sim::Event* outlier =
      AddPictured(scenario, 6, kDay0 + 20000, "6OUT001");
  outlier->mutable_event()->set_speed(4294967295u);
  outlier->mutable_event()->set_gvw(4294967295u);
  Serve(scenario);
  SyncDays(0, 0);
  EXPECT_EQ(
      Report(),
      "report: days:1 written:1 events:6 sheets:6 violations:1 thumbnails:5 "
      "placeholders:1 missing:0");
  const std::string day0 = Page("days/2025-12-14.html");
  // Speeds from 80 km/h: 60 bands, the last from 670.
  EXPECT_NE(day0.find("<tr data-from=\"670\" data-count=\"1\"><td>670</td>"
                      "<td>and more</td><td>1</td></tr>"),
            std::string::npos);
  // Weights from 1,000 kg: the last band from 118,000.
  EXPECT_NE(
      day0.find("<tr data-from=\"118000\" data-count=\"1\"><td>118000</td>"
                "<td>and more</td><td>1</td></tr>"),
      std::string::npos);
}

// One report at a time: while another holds report/.lock, a report writes
// nothing (not even index.html, written by every run) and says it is busy;
// a sync's report step then leaves the run's status as it was. Then it
// runs.
TEST_F(ReportTest, OneReportAtATime) {
  SyncDays(0, 0);
  Report();
  const int other =
      open((report_ + "/.lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  const ino_t index = Inode(report_ + "/index.html");
  const tree_t before = ReadTree(report_);
  const process_result refused = Run({"report"});
  EXPECT_EQ(refused.status, 75);
  EXPECT_EQ(refused.out, "busy: " + report_ + "\n");
  EXPECT_EQ(ReadTree(report_), before);
  EXPECT_EQ(Inode(report_ + "/index.html"), index);
  EXPECT_EQ(
      Logged(Messages(Log()), "fail: flock <" + report_ + "/.lock> (busy)"), 1);
  const process_result synced = Run(
      {"sync", std::to_string(kDay0), std::to_string(kDay0 + 1), "report=1"});
  EXPECT_EQ(synced.status, 0) << synced.out;
  EXPECT_EQ(SplitLines(synced.out).back(), "busy: " + report_);
  EXPECT_TRUE(ReadState(root_).last_run().ok());
  EXPECT_EQ(ReadTree(report_), before);
  close(other);
  EXPECT_EQ(Report(),
            "report: days:1 written:0 events:0 sheets:0 violations:1 "
            "thumbnails:0 placeholders:0 missing:0");
  EXPECT_NE(Inode(report_ + "/index.html"), index);
}

TEST_F(ReportTest, RefusesBadRequestsAndRootsWithoutACatalog) {
  const struct {
    std::vector<std::string> args;
    int status;
    std::string first;  // the first line of standard output
  } cases[] = {
      {{"report", "1"}, 64, "neither two bounds nor last="},
      {{"report", "2", "1"}, 64, "min-ts after max-ts"},
      {{"report", "max-gvw=heavy"}, 64, "bad value of max-gvw"},
      {{"report", "lane=PI-PL-W1"}, 64, "unknown option lane"},
      {{"report"}, 70, "stopped: report cannot be made: see the log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const process_result run = Run(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), c.first);
    EXPECT_EQ(run.err, "");
  }
  EXPECT_FALSE(Exists(report_ + "/index.html"));
}

}  // namespace
}  // namespace orvim_test
