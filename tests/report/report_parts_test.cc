// The report's pure parts: its arguments, the names it puts in links, the
// percentile its speed chart marks, the figures of its charts by lane as a
// real catalog counts them, what it remembers between runs, and the
// escaping of its charts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "archive/catalog/catalog_db.h"
#include "archive/catalog/catalog_rows.h"
#include "archive/report/bar_chart.h"
#include "archive/report/chart_block.h"
#include "archive/report/day_state.h"
#include "archive/report/report_charts.h"
#include "archive/report/report_memory.h"
#include "archive/report/report_options.h"
#include "archive/report/report_pages.h"
#include "archive/report/report_settings.h"
#include "archive/report/report_url.h"
#include "tests/support/temp_dir.h"

namespace Ostrel::Support::Orvim::Archive {
namespace {

// Feeds fixed inputs to the parts that build the report and compares what comes back with figures,
// text and markup worked out by hand. Most tests hold a table of cases and run one loop over it,
// with a message or trace that names the failing row. Functions that take plain values are called
// directly, while the settings are read through a real directory and the charts by lane are
// counted from events put into a catalog in a temporary directory. The chart tests follow the data
// from counts to a chart block, and two of them go on to the HTML or SVG drawn from it. No state
// is shared between tests, so they can run in any order.
TEST(ReportOptions, AWindowOrNoneThenAWeight) {
  // This is 08:00:00 UTC on 2025-12-16. The case that names that date expects the day's last
  // second, 1765929599, so a window given by dates is not cut off at the present.
  const int64_t kNow = 1765872000;
  // For a rejected row only the problem text counts: its window, weight and progress are
  // placeholders that the loop skips.
  const struct {
    std::vector<std::string> args;
    bool accepted;
    int64_t from;
    int64_t to;
    std::optional<uint64_t> maxGvw;
    const char* problem;
    // Rows that leave this out expect progress to be on, which is also what arguments without the
    // option must give.
    bool progress = true;
  } cases[] = {
      {{}, true, 0, INT64_MAX, std::nullopt, ""},
      {{"100", "200"}, true, 100, 200, std::nullopt, ""},
      {{"last=3600", "max-gvw=40000"}, true, kNow - 3600, kNow, 40000, ""},
      {{"max-gvw=0"}, true, 0, INT64_MAX, 0, ""},
      {{"progress=0"}, true, 0, INT64_MAX, std::nullopt, "", false},
      {{"last=60", "progress=1"}, true, kNow - 60, kNow, std::nullopt, ""},
      {{"progress=2"}, false, 0, 0, std::nullopt, "bad value of progress"},
      {{"1", "2", "max-gvw=none"}, true, 1, 2, std::nullopt, ""},
      {{"max-gvw=None"}, false, 0, 0, std::nullopt, "bad value of max-gvw"},
      {{"max-gvw=none", "max-gvw=1"},
       false,
       0,
       0,
       std::nullopt,
       "repeated option max-gvw"},
      // 2025-12-16 whole, and an hour as a duration.
      {{"2025-12-16", "2025-12-16"},
       true,
       1765843200,
       1765929599,
       std::nullopt,
       ""},
      {{"last=1h"}, true, kNow - 3600, kNow, std::nullopt, ""},
      {{"100"}, false, 0, 0, std::nullopt, "neither two bounds nor last="},
      {{"200", "100"}, false, 0, 0, std::nullopt, "min-ts after max-ts"},
      {{"max-gvw=4294967296"},
       false,
       0,
       0,
       std::nullopt,
       "bad value of max-gvw"},
      {{"max-gvw=-1"}, false, 0, 0, std::nullopt, "bad value of max-gvw"},
      {{"lane=PI-PL-W1"}, false, 0, 0, std::nullopt, "unknown option lane"},
      {{"max-gvw=1", "max-gvw=2"},
       false,
       0,
       0,
       std::nullopt,
       "repeated option max-gvw"},
  };
  for (const auto& c : cases) {
    report_options options;
    // A start that no case expects, so a rejected parse that had already written its window would
    // show up below.
    options.from_ = -1;
    std::string problem;
    const bool accepted =
        ReportOptions__Parse(c.args, kNow, &options, &problem);
    EXPECT_EQ(accepted, c.accepted) << problem;
    // Checked for accepted rows too, whose problem must stay empty.
    EXPECT_EQ(problem, c.problem);
    if (!c.accepted) {
      EXPECT_EQ(options.from_, -1);
      continue;
    }
    EXPECT_EQ(options.from_, c.from);
    EXPECT_EQ(options.to_, c.to);
    // A weight of 0 is a real limit and differs from nullopt. Leaving the option out and writing
    // max-gvw=none both give nullopt, so this check alone cannot tell them apart; the given flag
    // below does.
    EXPECT_EQ(options.max_gvw_, c.maxGvw);
    EXPECT_EQ(options.progress_, c.progress);
    // Given, a weight or none, it is not taken from the kept settings.
    const bool given = std::any_of(
        c.args.begin(), c.args.end(),
        [](const std::string& a) { return a.rfind("max-gvw=", 0) == 0; });
    // The search from position 0 matches only at the start of an argument, so this is a prefix
    // test. It is true for max-gvw=none as well: an explicit none must override a kept weight,
    // whereas silence leaves room for it.
    EXPECT_EQ(options.max_gvw_given_, given);
  }
}

// The kept settings read back as written; a file that this program did not
// write, or one cut short, keeps nothing.
TEST(ReportSettings, ReadsBackWhatItWroteAndNothingElse) {
  orvim_test::temp_dir dir;
  // The reader is handed the directory, not the file, and finds the settings there by their fixed
  // name. One descriptor serves every round, since each round rewrites the file under that same
  // name.
  const int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string path = dir.path() + "/" + kReportSettingsName;
  // No weight and a weight of 0 must stay distinct after a round trip, and UINT32_MAX is the
  // greatest weight that is still accepted.
  for (const std::optional<uint64_t> weight :
       {std::optional<uint64_t>(), std::optional<uint64_t>(0),
        std::optional<uint64_t>(40000), std::optional<uint64_t>(UINT32_MAX)}) {
    ASSERT_TRUE(orvim_test::WriteFile(path, ReportSettings__Text({weight})));
    EXPECT_EQ(ReportSettings__Read(fd).max_gvw_, weight);
  }
  const std::string good = ReportSettings__Text({40000});
  // Each text breaks one thing: nothing at all, the last character missing, another number in the
  // header, a weight one above UINT32_MAX, a stray character after the digits, and no digits. None
  // may yield a partial value such as 40000 from "40000x".
  for (const std::string& text : std::vector<std::string>{
           "", good.substr(0, good.size() - 1),
           "orvim-archive report settings 2\nmax-gvw=40000\n",
           "orvim-archive report settings 1\nmax-gvw=4294967296\n",
           "orvim-archive report settings 1\nmax-gvw=40000x\n",
           "orvim-archive report settings 1\nmax-gvw=\n"}) {
    ASSERT_TRUE(orvim_test::WriteFile(path, text));
    // Nullopt is also what a valid file without a weight gives, so the caller sees a bad file as
    // one with no limit kept.
    EXPECT_EQ(ReportSettings__Read(fd).max_gvw_, std::nullopt) << text;
  }
  close(fd);
}

// Letters, digits and the marks - . _ ~ pass unchanged, and every other byte in these cases
// becomes a percent sign and two uppercase hex digits. The percent sign is encoded too, so "%41"
// becomes "%2541" and cannot turn into "A" when decoded. A character of two bytes gives two
// escapes. Dots inside a name stay, but a name that is just "." or ".." has its first dot encoded.
TEST(ReportUrl, ASegmentHoldsNothingButAName) {
  const struct {
    std::string name;
    std::string segment;
  } cases[] = {
      {"1765872000_731414", "1765872000_731414"},
      {"id_A-1.b~_type_0.jpeg", "id_A-1.b~_type_0.jpeg"},
      {"a/b", "a%2Fb"},
      {"x?y#z", "x%3Fy%23z"},
      {"javascript:alert(1)", "javascript%3Aalert%281%29"},
      {"\"><svg onload=x>", "%22%3E%3Csvg%20onload%3Dx%3E"},
      {"%41", "%2541"},
      {"\xC5\xBE\n", "%C5%BE%0A"},
      {".", "%2E"},
      {"..", "%2E."},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReportUrl__Segment(c.name), c.segment) << c.name;
  }
}

// The nearest rank, as "orvim-archive stats" works it out.
TEST(ReportCharts, PercentileIsTheNearestRank) {
  // Each entry is a figure, a lane (empty here) and the number of vehicles. With four vehicles the
  // 50th percentile has rank 2, so 90; the 85th has 3.4, rounded up to 4, so 120; the 75th has
  // exactly 3, so 100.
  const std::vector<figure_count> speeds = {
      {80, "", 1}, {90, "", 1}, {100, "", 1}, {120, "", 1}};
  EXPECT_EQ(ReportCharts__Percentile(speeds, 50), 90);
  EXPECT_EQ(ReportCharts__Percentile(speeds, 85), 120);
  EXPECT_EQ(ReportCharts__Percentile(speeds, 75), 100);
  // 85 percent of 20 vehicles is exactly 17, and the 17th is still at 70. One more vehicle at 130
  // makes it 17.85 of 21, rounded up to the 18th, which is at 130. The pair catches a rank rounded
  // the wrong way or a count ignored.
  EXPECT_EQ(ReportCharts__Percentile({{70, "", 17}, {130, "", 3}}, 85), 70);
  EXPECT_EQ(ReportCharts__Percentile({{70, "", 17}, {130, "", 4}}, 85), 130);
  // Without vehicles there is no rank to look up, and the result is 0.
  EXPECT_EQ(ReportCharts__Percentile({}, 85), 0);
}

// Bands are ten wide and begin with the one that holds the lowest speed, here 50 for 58, not with
// 0. Both bounds of a band belong to it, so 80 opens a new band rather than closing the one
// before.
TEST(ReportCharts, SpeedBandsAndTheirMark) {
  const chart_block block = ReportCharts__Speeds(
      {{58, "", 2}, {61, "", 1}, {77, "", 3}, {80, "", 4}});
  ASSERT_EQ(block.rows_.size(), 4u);  // 50-59, 60-69, 70-79, 80-89
  EXPECT_EQ(block.rows_[0].cells_, (std::vector<std::string>{"50", "59", "2"}));
  EXPECT_EQ(block.rows_[2].cells_, (std::vector<std::string>{"70", "79", "3"}));
  EXPECT_EQ(block.rows_[3].cells_, (std::vector<std::string>{"80", "89", "4"}));
  // Ten vehicles put the 85th percentile at rank 9 (8.5 rounded up). The running counts are 2, 3,
  // 6 and 10, so the ninth vehicle is one of those at 80.
  EXPECT_EQ(block.noteData_, (data_attributes{{"speed-p85", "80"}}));
  ASSERT_TRUE(block.drawing_.mark_);
  // The mark is measured in bands from the left edge of the first: (80 - 50) / 10 = 3.0, the left
  // edge of the fourth band.
  EXPECT_DOUBLE_EQ(*block.drawing_.mark_, 3.0);
}

// Eight events on two lanes over three days from 2026-01-01, the first
// day's at the edges of its hours and of the day itself, counted by a
// real catalog as the day pages and the index count them. Each chart has
// a row of figures per key and lane with events, a series per lane with
// a value per hour or day, and a bar per value that is not 0, stacked on
// the lanes before it, its height in proportion to the highest stack (the
// plot runs from y 34 down to its base at y 230).
TEST(ReportCharts, ByLaneTheFiguresOfTheEventsOfEachHourAndDay) {
  constexpr int64_t kDay = 86400;
  constexpr int64_t kFirst = 1767225600;  // 2026-01-01T00:00:00Z
  const struct {
    int64_t seconds;
    const char* lane;
  } events[] = {
      {kFirst, "PI-PL-W1"},
      {kFirst + 3599, "PI-PL-W1"},
      {kFirst + 3600, "L2"},
      {kFirst + kDay - 1, "L2"},
      {kFirst + kDay, "PI-PL-W1"},
      {kFirst + 2 * kDay + 7200, "PI-PL-W1"},
      {kFirst + 2 * kDay + 7300, "PI-PL-W1"},
      {kFirst + 2 * kDay + 10799, "L2"},
  };
  // Declared before the catalog so that it is destroyed after it: the database is closed before
  // its directory goes away.
  orvim_test::temp_dir dir;
  catalog_db db;
  ASSERT_TRUE(
      db.open(dir.path() + "/catalog.sqlite", catalog_db::access::write));
  catalog_rows rows(db);
  uint64_t id = 0;
  for (const auto& e : events) {
    orvim::archive::EventRecord record;
    record.mutable_event()->set_event_id(++id);
    record.mutable_event()->mutable_timestamp()->set_seconds(e.seconds);
    record.mutable_event()->set_lane(e.lane);
    rows.put(std::to_string(e.seconds) + "_" + std::to_string(id), record,
             "2026-01-04T00:00:00Z");
  }

  using cells_t = std::vector<std::string>;
  // The blocks are computed while this table is initialized, so the events must already be in the
  // catalog. The time bounds are inclusive: the first case ends at kFirst + kDay - 1, and the
  // event at that very second is counted under 23:00.
  const struct {
    const char* what;
    chart_block block;
    const char* key;                   // the rows' data attribute
    // Only pairs that have events get a row, sorted by key and then by lane, so the 21 empty hours
    // of the first day are missing here.
    std::vector<cells_t> figures;      // key, lane, vehicles
    // Unlike the rows, the values are filled up with zeros, so that a position always means the
    // same hour or day in every series. L2 has no event on the second day and still holds a 0
    // there.
    std::vector<chart_series> series;  // one per lane, by name
    // The plot is 196 high. By hour the highest stack is 2, so a vehicle takes 98; by day it is 4,
    // so a vehicle takes 49. On the third day L2 has 1 and spans 181 to 230, and the 2 of PI-PL-W1
    // rest on it, with height 98 and top 181 - 98 = 83. On the second day nothing lies below, so
    // its bar stands on the base.
    std::vector<cells_t> bars;         // series, title, top, height
  } cases[] = {
      {"hours of the first day",
       ReportCharts__HourLane(
           kFirst, ReportCatalog__Count(db, figure_key::kHour, true, kFirst,
                                        kFirst + kDay - 1)),
       "hour",
       {{"2026-01-01T00:00:00Z", "PI-PL-W1", "2"},
        {"2026-01-01T01:00:00Z", "L2", "1"},
        {"2026-01-01T23:00:00Z", "L2", "1"}},
       {{"L2", {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"PI-PL-W1", {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}},
       {{"0", "01, L2: 1", "132.0", "98.0"},
        {"0", "23, L2: 1", "132.0", "98.0"},
        {"1", "00, PI-PL-W1: 2", "34.0", "196.0"}}},
      {"days",
       ReportCharts__DayLane(
           {kFirst, kFirst + kDay, kFirst + 2 * kDay},
           ReportCatalog__Count(db, figure_key::kDay, true, kFirst,
                                kFirst + 3 * kDay - 1)),
       "day",
       {{"2026-01-01", "L2", "2"},
        {"2026-01-01", "PI-PL-W1", "2"},
        {"2026-01-02", "PI-PL-W1", "1"},
        {"2026-01-03", "L2", "1"},
        {"2026-01-03", "PI-PL-W1", "2"}},
       {{"L2", {2, 0, 1}}, {"PI-PL-W1", {2, 1, 2}}},
       {{"0", "01-01, L2: 2", "132.0", "98.0"},
        {"0", "01-03, L2: 1", "181.0", "49.0"},
        {"1", "01-01, PI-PL-W1: 2", "34.0", "98.0"},
        {"1", "01-02, PI-PL-W1: 1", "181.0", "49.0"},
        {"1", "01-03, PI-PL-W1: 2", "83.0", "98.0"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const chart_block& block = c.block;
    std::vector<cells_t> figures;
    for (const figure_row& row : block.rows_) {
      figures.push_back(row.cells_);
      EXPECT_EQ(row.data_, (data_attributes{{c.key, row.cells_[0]},
                                            {"lane", row.cells_[1]},
                                            {"count", row.cells_[2]}}));
    }
    EXPECT_EQ(figures, c.figures);
    // The loop below indexes both lists together, so a difference in size has to end the test
    // here.
    ASSERT_EQ(block.drawing_.series_.size(), c.series.size());
    for (size_t i = 0; i < c.series.size(); ++i) {
      EXPECT_EQ(block.drawing_.series_[i].name_, c.series[i].name_);
      EXPECT_EQ(block.drawing_.series_[i].values_, c.series[i].values_)
          << c.series[i].name_;
      EXPECT_EQ(block.drawing_.categories_.size(), c.series[i].values_.size());
    }

    // The page shows every figure in the table, and every value as a bar.
    const std::string html = ChartBlock__Html(block);
    EXPECT_NE(html.find("<table data-chart=\"" + block.chart_ + "\">"),
              std::string::npos);
    for (const cells_t& figure : c.figures) {
      // The whole row is matched as one string, so the order of the attributes and cells is fixed
      // along with their values.
      const std::string row = "<tr data-" + std::string(c.key) + "=\"" +
                              figure[0] + "\" data-lane=\"" + figure[1] +
                              "\" data-count=\"" + figure[2] + "\"><td>" +
                              figure[0] + "</td><td>" + figure[1] +
                              "</td><td>" + figure[2] + "</td></tr>";
      EXPECT_NE(html.find(row), std::string::npos) << row;
    }
    std::vector<cells_t> bars;
    // The groups are the series, the top, the height and the title. Requiring a title right after
    // the rectangle leaves out the squares of the legend, which have no such title but share the
    // class. The class has room for one digit only.
    const std::regex bar(
        "<rect class=\"s([0-9])\" x=\"[0-9.]+\" y=\"([0-9.]+)\" "
        "width=\"[0-9.]+\" height=\"([0-9.]+)\"><title>([^<]*)</title>");
    for (std::sregex_iterator it(html.begin(), html.end(), bar), end; it != end;
         ++it) {
      // Reordered to series, title, top and height, as the expected bars are written.
      bars.push_back({(*it)[1], (*it)[4], (*it)[2], (*it)[3]});
    }
    // Equality of the full lists also fails on a bar drawn for a 0, and it fixes the drawing
    // order: all bars of one lane, then those of the next.
    EXPECT_EQ(bars, c.bars);
  }
}

// An outlier is data: the bands stop at kChartMaxBands, the last holding
// every greater value, however far the greatest is.
TEST(ReportCharts, BandsStopAtTheirBound) {
  // Without a bound, speeds from 80 up to this value would need over 400 million bands of ten.
  const int64_t kMost = 4294967295;
  const struct {
    const char* what;
    bool speeds;  // else weights
    std::vector<figure_count> counts;
    // Empty bands count and keep their rows, unlike in the charts by lane: two distinct speeds
    // still give 60 rows.
    size_t bands;
    // The last band starts 59 widths after the first: 80 + 59 * 10 = 670 for speeds, and 12000 +
    // 59 * 2000 = 130000 for weights. Its upper bound reads "and more" only once a value lies
    // beyond it: 599 still fits 590 to 599, while 600 and the outlier are both gathered there.
    std::vector<std::string> last;  // the last band's figures
  } cases[] = {
      {"a speed of 4294967295",
       true,
       {{80, "", 3}, {kMost, "", 1}},
       60,
       {"670", "and more", "1"}},
      {"a weight of 4294967295",
       false,
       {{12000, "", 5}, {kMost, "", 2}},
       60,
       {"130000", "and more", "2"}},
      {"the greatest just in the last band",
       true,
       {{0, "", 1}, {599, "", 1}},
       60,
       {"590", "599", "1"}},
      {"the greatest just past it",
       true,
       {{0, "", 1}, {600, "", 1}, {kMost, "", 1}},
       60,
       {"590", "and more", "2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const chart_block block = c.speeds ? ReportCharts__Speeds(c.counts)
                                       : ReportCharts__Weights(c.counts);
    ASSERT_EQ(block.rows_.size(), c.bands);
    ASSERT_EQ(block.drawing_.categories_.size(), c.bands);
    EXPECT_EQ(block.rows_.back().cells_, c.last);
    int64_t total = 0;
    int64_t counted = 0;
    for (const figure_count& count : c.counts) total += count.count_;
    for (const int64_t value : block.drawing_.series_[0].values_) {
      counted += value;
    }
    // Gathering the outliers must neither lose a vehicle nor count one twice.
    EXPECT_EQ(counted, total);
    if (c.speeds) {
      ASSERT_TRUE(block.drawing_.mark_);
      // In the first case the percentile is the outlier itself, whose true position would be
      // hundreds of millions of bands to the right. The mark has to be held at the right edge of
      // the plot at most.
      EXPECT_LE(*block.drawing_.mark_, static_cast<double>(c.bands));
    }
  }
}

// A list's pages: kPageRows rows each, the first page even for none, and
// only names of the list's own form taken for its pages.
TEST(ReportPages, CountsNamesAndKnowsItsOwnPages) {
  // The count is the number of rows divided by kPageRows and rounded up, but at least 1. The
  // values around each multiple catch an empty extra page as well as a missing last one.
  const struct {
    int64_t rows, pages;
  } counts[] = {{0, 1},
                {1, 1},
                {kPageRows - 1, 1},
                {kPageRows, 1},
                {kPageRows + 1, 2},
                {2 * kPageRows, 2},
                {2 * kPageRows + 1, 3}};
  for (const auto& c : counts) {
    EXPECT_EQ(ReportPages__Count(c.rows), c.pages) << c.rows;
  }
  EXPECT_EQ(ReportPages__Names("violations", 3),
            (std::vector<std::string>{"violations.html", "violations-2.html",
                                      "violations-3.html"}));
  // The first page has no number, so "index-1.html" is not a page, and neither is a number with a
  // leading zero. The whole name must match: another list's page, a longer stem or a trailing
  // ".tmp" is refused.
  const struct {
    const char* name;
    bool page;
  } names[] = {
      {"index.html", true},        {"index-2.html", true},
      {"index-10.html", true},     {"index-1.html", false},
      {"index-02.html", false},    {"index-.html", false},
      {"index-2x.html", false},    {"index-2.htm", false},
      {"indexes.html", false},     {"violations.html", false},
      {"index-2.html.tmp", false},
  };
  for (const auto& c : names) {
    EXPECT_EQ(ReportPages__IsPage("index", c.name), c.page) << c.name;
  }
}

// What the station page says of a day, from its events, its coverage, a
// prune and the day in progress.
TEST(DayState, TellsEachKindOfDay) {
  const int64_t kDay = 1765670400;  // 2025-12-14
  const int64_t kWhole = 86400;
  // Ten days later, so that kDay is a finished day in every case.
  const int64_t kToday = kDay + 10 * kWhole;
  const std::optional<int64_t> kNoPrune;
  const struct {
    int64_t day, events, covered;
    // The last second that was pruned, inclusive. A value of kDay + 3599 therefore shows as
    // 00:59:59, kDay + kWhole - 1 takes the whole day, and kDay - 1 leaves the day untouched.
    std::optional<int64_t> pruned;
    // Coarser than the text shown: "none" covers a day never archived and one with events but no
    // coverage, and "pruned" stays the state whatever the text says of the rest of the day.
    const char* state;
    const char* shown;
  } cases[] = {
      {kDay, 5, kWhole, kNoPrune, "full", "archived"},
      {kDay, 0, kWhole, kNoPrune, "quiet", "archived, no traffic"},
      {kDay, 5, 100, kNoPrune, "part", "partly archived"},
      {kDay, 0, 0, kNoPrune, "none", "never archived"},
      {kDay, 3, 0, kNoPrune, "none", "events kept, not covered"},
      {kToday, 3, 100, kNoPrune, "progress", "in progress"},
      {kToday, 0, 0, kNoPrune, "progress", "in progress"},
      {kToday, 9, kWhole, kNoPrune, "full", "archived"},
      {kDay, 0, 0, kDay + kWhole - 1, "pruned", "pruned"},
      {kDay, 0, 0, kDay + 5 * kWhole, "pruned", "pruned"},
      {kDay, 2, kWhole - 3600, kDay + 3599, "pruned",
       "pruned up to 00:59:59, then archived"},
      {kDay, 2, 60, kDay + 3599, "pruned",
       "pruned up to 00:59:59, then partly archived"},
      {kDay, 0, 0, kDay, "pruned",
       "pruned up to 00:00:00, then never archived"},
      {kToday, 1, 60, kToday + 3599, "pruned",
       "pruned up to 00:59:59, then in progress"},
      {kDay, 5, kWhole, kDay - 1, "full", "archived"},
  };
  for (const auto& c : cases) {
    // A prune that reaches into the day decides the state first, even for today. Full coverage
    // comes before "in progress", so today can already be archived. After a partial prune only the
    // remainder needs coverage: with an hour pruned, 86400 - 3600 seconds count as archived.
    const day_state state =
        DayState__Of(c.day, c.events, c.covered, c.pruned, kToday);
    EXPECT_EQ(state.state_, c.state) << c.shown;
    EXPECT_EQ(state.shown_, c.shown);
  }
}

// The text is a header line and then a line per day: its start in seconds, a space and the string
// kept for it, written unchanged. The last line ends with a newline too.
TEST(ReportMemory, WritesADayALine) {
  report_memory memory;
  memory.days_ = {{1765670400, "a/b:1:2"}, {1765756800, "c/d:3:4"}};
  const std::string text = ReportMemory__Text(memory);
  EXPECT_EQ(text,
            "orvim-archive report days 3\n1765670400 a/b:1:2\n"
            "1765756800 c/d:3:4\n");
}

TEST(BarChart, EscapesEveryTextAndScalesToTheLargestBar) {
  bar_chart chart;
  chart.title_ = "Lanes <&>";
  chart.categories_ = {"08", "09"};
  // Both stacks come to 4 (3 + 1 and 0 + 4), though the largest single value of the first is 3.
  // The names hold markup and a quote, since they end up in text as well as in titles.
  chart.series_ = {{"</text><script>x</script>", {3, 0}}, {"B\"", {1, 4}}};
  const std::string svg = BarChart__Svg(chart);
  EXPECT_EQ(svg.find("<script>"), std::string::npos);
  EXPECT_NE(svg.find("&lt;/text&gt;&lt;script&gt;x&lt;/script&gt;"),
            std::string::npos);
  EXPECT_NE(svg.find("aria-label=\"Lanes &lt;&amp;&gt;\""), std::string::npos);
  EXPECT_NE(svg.find("<title>09, B&quot;: 4</title>"), std::string::npos);
  // Three bars: a value of 0 draws none. The axis tops at the highest
  // stack (4), a round number already; 137 would make it 150.
  size_t bars = 0;
  // The search resumes one character past each match, so it moves on and ends when no rectangle is
  // left.
  for (size_t at = svg.find("<rect class=\"s"); at != std::string::npos;
       at = svg.find("<rect class=\"s", at + 1)) {
    ++bars;
  }
  EXPECT_EQ(bars, 3u + 2u);  // and two legend squares
  EXPECT_NE(svg.find(">4</text>"), std::string::npos);
  // The axis is also labelled halfway up, at 2 of 4.
  EXPECT_NE(svg.find(">2</text>"), std::string::npos);
  // The categories stay as they were, so each new series still needs two values.
  chart.series_ = {{"A", {137, 0}}};
  EXPECT_NE(BarChart__Svg(chart).find(">150</text>"), std::string::npos);
  chart.series_ = {{"A", {7, 0}}};
  EXPECT_NE(BarChart__Svg(chart).find(">8</text>"), std::string::npos);
}

}  // namespace
}  // namespace Ostrel::Support::Orvim::Archive
