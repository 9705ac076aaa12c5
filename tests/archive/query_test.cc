// "events" and "stats": the real orvim-archive against a small catalog made
// here through the catalog's own rows, in a temporary root, without a
// station. Every figure below was worked out by hand from the events of
// Fill().
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <string>
#include <vector>

#include "archive/catalog/catalog_rows.h"
#include "archive/record/event_record.h"
#include "tests/archive/made_root.h"

namespace orvim_test {
namespace {

namespace archive = Ostrel::Support::Orvim::Archive;
namespace kelto = com::orvimtek::kelto;
using orvim::archive::EventRecord;
using ids_t = std::vector<std::string>;

// 2026-01-01T10:00:00Z.
constexpr int64_t kTen = 1767261600;
// The largest uint64_t, 2^64 - 1. SQLite's integers are signed with 64 bits and cannot hold it as
// a positive number, so it shows whether ids come back unsigned.
const char kMaxId[] = "18446744073709551615";

// The 33 columns in the order of output, with the line feed that ends the header. Ids() compares
// this text and the number of fields in each row, so a new column has to be added in both places
// and in the whole rows written out below.
const char kHeader[] =
    "dir,event_id,seconds,nanos,time,speed,acceleration,vrp,vrp_back,"
    "vrp_confidence,axles,layout,vehicle_class,gvw,height,width,length,lane,"
    "violations,errors,duration,road_temperature,vrp_distance,"
    "vrp_back_confidence,vrp_back_distance,image_event_id,image_vrp,"
    "image_seconds,image_nanos,image_time,image_count,image_bytes,"
    "completed_at\n";

// An event with the fields that the questions look at.
EventRecord Event(uint64_t aId, int64_t aSeconds, const std::string& aLane,
                  const std::string& aPlate, uint32_t aClass, uint32_t aGvw,
                  uint32_t aSpeed,
                  const std::vector<std::string>& aViolations) {
  // Fields not set here, such as acceleration or layout, come out empty in CSV if the record keeps
  // their absence, or as 0, as height does. The expected rows below depend on which fields are
  // left unset.
  EventRecord made;
  kelto::VehicleEvent* e = made.mutable_event();
  e->set_event_id(aId);
  e->mutable_timestamp()->set_seconds(aSeconds);
  e->set_lane(aLane);
  e->set_vrp(aPlate);
  e->set_vehicle_class(aClass);
  // Classes 2 and 3 get two axles, 9 and 13 get five; the axles column of the expected output
  // follows from this.
  e->set_axles(aClass < 5 ? 2 : 5);
  e->set_gvw(aGvw);
  e->set_speed(aSpeed);
  for (const std::string& v : aViolations) e->add_violations(v);
  // The image set carries the event's id even when it has no images, so image_event_id is filled
  // in rows with an image_count of 0.
  made.mutable_images()->set_event_id(aId);
  return made;
}

// Each test gets its own root and catalog, so a test may add rows or even overwrite the file
// without touching the others.
class QueryTest : public ::testing::Test {
 protected:
  // The members declared further down are initialised before this body runs, so Fill() can use
  // catalog_ and records_. It is a function of its own because gtest's ASSERT_ macros return from
  // the function and cannot stand in a constructor. If one fails, only Fill() ends and the test
  // body still runs.
  QueryTest() { Fill(); }

  // Ten o'clock: 1 to 4; eleven o'clock: 5 and 6; the next day at ten: the
  // largest id; and an event without a time, which no window holds.
  void Fill() {
    // Event 3 sets many of the fields that the others leave out, and its plate would change an SQL
    // statement if it were pasted into one.
    EventRecord hostile =
        Event(3, kTen + 20, "E1", "x' OR 1=1 --", 2, 1200, 120, {"speeding"});
    kelto::VehicleEvent* e = hostile.mutable_event();
    // Half a microsecond, printed as .000000500. The event still falls in a window that ends at
    // kTen + 20, because bounds are compared in whole seconds.
    e->mutable_timestamp()->set_nanos(500);
    e->set_acceleration(5);
    // Zero on purpose: a confidence that was set to 0 must print as 0, while one never set prints
    // as an empty field.
    e->set_vrp_confidence(0);
    e->set_layout("1+1");
    e->set_vrp_distance(7);
    e->add_errors("plate-unreadable");
    e->set_road_temperature(-3);
    orvim::archive::ImageSet* images = hostile.mutable_images();
    images->set_vrp("x' OR 1=1 --");
    images->mutable_timestamp()->set_seconds(kTen + 21);
    images->mutable_timestamp()->set_nanos(123456789);
    // Two images of 10 + 0 and 10 + 4 bytes, which gives the 2 and 24 in the columns image_count
    // and image_bytes.
    for (const int type : {0, 4}) {
      orvim::archive::ImageRecord* image = images->add_images();
      image->set_id("3-" + std::to_string(type));
      image->set_type(static_cast<kelto::ImageType>(type));
      image->set_file("id_3-" + std::to_string(type) + "_type_" +
                      std::to_string(type) + ".jpeg");
      image->set_bytes(10 + static_cast<uint64_t>(type));
      // A made-up digest of 64 equal characters, 'a' for type 0 and 'e' for type 4, both of them
      // hexadecimal digits.
      image->set_sha256(std::string(64, 'a' + static_cast<char>(type)));
    }
    // A comma, quotes and a line feed in one plate: each of them forces CSV to quote the field,
    // and the line feed would otherwise break a table row.
    EventRecord quoted =
        Event(4, kTen + 30, "E1", "A,B \"C\"\nD", 3, 3000, 90, {});
    // This image has no id or type, and its set has no plate or time of its own, so the image
    // columns between image_event_id and image_count stay empty.
    orvim::archive::ImageRecord* image = quoted.mutable_images()->add_images();
    image->set_file("id_4_type_0.jpeg");
    image->set_bytes(5);
    EventRecord second =
        Event(2, kTen + 10, "W1", "WX200", 9, 40000, 80, {"overweight"});
    // A quarter of a second, which prints as .250, three digits and not nine.
    second.mutable_event()->mutable_timestamp()->set_nanos(250000000);
    // Clearing the timestamp is not the same as time 0: a window from 0 must leave this event out.
    EventRecord timeless = Event(8, 0, "W1", "WX800", 2, 1000, 50, {});
    timeless.mutable_event()->clear_timestamp();
    // In order of time, with the timeless event last. The JSONL test pairs output line i with
    // records_[i], so a new event must be put at its place in time.
    records_ = {
        Event(1, kTen, "W1", "WX100", 2, 1500, 100, {}),
        second,
        hostile,
        quoted,
        Event(5, kTen + 3600, "W1", "WX300", 9, 44000, 70,
              {"overweight", "axle-overload"}),
        Event(6, kTen + 3700, "W1", "WX301", 2, 1500, 110, {}),
        Event(18446744073709551615ull, kTen + 86400, "E1", "WX999", 13, 48000,
              85, {}),
        timeless,
    };
    // Local, so the catalog is no longer held here when a test starts the program on it.
    archive::catalog_db db;
    ASSERT_TRUE(db.open(catalog_, archive::catalog_db::access::write));
    archive::catalog_rows rows(db);
    for (const EventRecord& record : records_) {
      const kelto::VehicleEvent& event = record.event();
      // The row's dir is the seconds and the id, such as 1767261600_1. For the event without a
      // time seconds() reads as 0, which gives 0_8. The last argument comes back in the column
      // completed_at.
      rows.put(std::to_string(event.timestamp().seconds()) + "_" +
                   std::to_string(event.event_id()),
               record, "2026-01-01T12:00:00Z");
    }
  }

  // Changes of the environment apply to this one run of the program.
  process_result Run(const std::vector<std::string>& aArgs,
                     const env_changes_t& aEnv = {}) {
    return made_.Run(aArgs, aEnv);
  }

  // Runs a question that must succeed and returns its output.
  std::string Ask(const std::vector<std::string>& aArgs) {
    // EXPECT, not ASSERT, since a function that returns a value cannot use the latter. The output
    // is shown on failure because a refused request explains itself on standard output.
    const process_result result = Run(aArgs);
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(result.err, "");
    return result.out;
  }

  // Has to stay the first member: root_ and log_ refer into it and catalog_ is built from root_,
  // and members are initialised in the order of their declaration.
  made_root made_;
  const std::string& root_ = made_.path_;
  const std::string catalog_ = root_ + "/catalog.sqlite";
  const std::string& log_ = made_.log_;
  std::vector<EventRecord> records_;
};

// The records of RFC 4180 text with line feeds, each a list of fields.
std::vector<std::vector<std::string>> ParseCsv(const std::string& aText) {
  std::vector<std::vector<std::string>> records;
  // Begins with one empty field, because a record always has one more field than it has separating
  // commas.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < aText.size(); ++i) {
    const char c = aText[i];
    if (quoted) {
      // Inside quotes a comma or a line feed is ordinary text; only a quote can end the field.
      if (c != '"') {
        fields.back() += c;
      } else if (i + 1 < aText.size() && aText[i + 1] == '"') {
        // Two quotes stand for one, and the second is skipped so that it does not end the field:
        // "a""b" in quotes reads as a"b.
        fields.back() += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else if (c == '\n') {
      // The record is complete only at its line feed. The next one starts again with a single
      // empty field.
      records.push_back(fields);
      fields.assign(1, "");
    } else {
      fields.back() += c;
    }
  }
  // After the last line feed there must be neither an open quote nor any text left over, so an
  // answer cut off in the middle is noticed.
  EXPECT_FALSE(quoted);
  EXPECT_EQ(fields, std::vector<std::string>(1)) << "no line feed at the end";
  return records;
}

// The event ids (second column) of the CSV answer aText, after checking
// its header.
ids_t Ids(const std::string& aText) {
  std::vector<std::vector<std::string>> records = ParseCsv(aText);
  ids_t ids;
  // Stops before the loop and the header check when there was no output at all; the failure is
  // already recorded.
  if (records.empty()) {
    ADD_FAILURE() << "no header";
    return ids;
  }
  EXPECT_EQ(aText.substr(0, strlen(kHeader)), kHeader);
  // Record 0 is the header. at() throws if a row is too short for an id, which fails the test
  // instead of reading past the end.
  for (size_t i = 1; i < records.size(); ++i) {
    EXPECT_EQ(records[i].size(), 33u);
    ids.push_back(records[i].at(1));
  }
  return ids;
}

TEST_F(QueryTest, CsvHasEveryColumnQuotedAsRfc4180) {
  // The largest int64_t as the upper bound, so the window holds each event of Fill() that has a
  // time. Id 8 has none and must be missing.
  const std::string all = "9223372036854775807";
  const std::string out = Ask({"events", "0", all});
  EXPECT_EQ(Ids(out), (ids_t{"1", "2", "3", "4", "5", "6", kMaxId}));
  const std::vector<std::vector<std::string>> records = ParseCsv(out);
  // Row 4 is event 4, as row 0 is the header. Its plate comes back whole although it spans two
  // lines of the output.
  EXPECT_EQ(records.at(4).at(7), "A,B \"C\"\nD");
  // Whole rows: quotes doubled, NULL empty, the largest id unsigned.
  const std::string expected =
      std::string(kHeader) +
      "1767261620_3,3,1767261620,500,2026-01-01T10:00:20.000000500Z,120,5,"
      "x' OR 1=1 --,,0,2,1+1,2,1200,0,0,0,E1,\"[\"\"speeding\"\"]\","
      "\"[\"\"plate-unreadable\"\"]\",0,-3,7,,,3,x' OR 1=1 --,1767261621,"
      "123456789,2026-01-01T10:00:21.123456789Z,2,24,2026-01-01T12:00:00Z\n"
      "1767261630_4,4,1767261630,0,2026-01-01T10:00:30Z,90,,"
      "\"A,B \"\"C\"\"\nD\",,,2,,3,3000,0,0,0,E1,[],[],0,0,,,,4,,,,,1,5,"
      "2026-01-01T12:00:00Z\n";
  // The bounds are the seconds of events 3 and 4, the two with the most awkward text.
  EXPECT_EQ(Ask({"events", "1767261620", "1767261630", "format=csv"}),
            expected);
  // A window of a single second, kTen + 86400, holds just the event with the largest id, whose
  // dir, event_id and image_event_id all have to print unsigned.
  EXPECT_EQ(Ask({"events", "1767348000", "1767348000"}),
            std::string(kHeader) + "1767348000_" + kMaxId + "," + kMaxId +
                ",1767348000,0,2026-01-02T10:00:00Z,85,,WX999,,,5,,13,48000,"
                "0,0,0,E1,[],[],0,0,,,," +
                kMaxId + ",,,,,0,0,2026-01-01T12:00:00Z\n");
  // An empty answer is the header alone.
  EXPECT_EQ(Ask({"events", "1", "2"}), kHeader);
}

// A station's text that a spreadsheet would run as a formula comes out
// after a single quote, in events and in stats; numbers, negative ones
// included, and text with such a character further in stay as they are.
TEST_F(QueryTest, CsvDisarmsFormulasOfTheStation) {
  // Two weeks after the events of Fill(), so that the one-day window below holds only the rows
  // added here.
  const int64_t day = kTen + 14 * 86400;
  // The single quote goes in first and CSV quoting is applied to the result, so it stands inside
  // the double quotes. A tab needs no CSV quotes, but a carriage return does.
  const struct {
    std::string text;  // the plate and the lane
    std::string field;
  } cases[] = {
      {"=1+1", "'=1+1"},
      {"+41", "'+41"},
      {"-2+3", "'-2+3"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tTAB", "'\tTAB"},
      {"\rCR", "\"'\rCR\""},
      {"=HYPERLINK(\"x\",\"y\")", "\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\""},
      {"A=1", "A=1"},
  };
  {
    archive::catalog_db db;
    ASSERT_TRUE(db.open(catalog_, archive::catalog_db::access::write));
    archive::catalog_rows rows(db);
    uint64_t id = 200;
    for (const auto& c : cases) {
      // Plate and lane get the same text, since "events" prints both while "stats" prints the lane
      // as a group. The id is also the offset in seconds, which keeps the dirs distinct.
      EventRecord record = Event(id, day + static_cast<int64_t>(id), c.text,
                                 c.text, 2, 1, 1, {});
      // A negative number begins with '-' like a formula, but must come out without a quote before
      // it.
      record.mutable_event()->set_road_temperature(-7);
      rows.put(std::to_string(day + static_cast<int64_t>(id)) + "_" +
                   std::to_string(id),
               record, "2026-01-01T12:00:00Z");
      ++id;
    }
  }
  const std::string from = std::to_string(day);
  const std::string to = std::to_string(day + 86399);
  const std::string events = Ask({"events", from, to, "format=csv"});
  const std::string stats = Ask({"stats", from, to, "by=lane", "format=csv"});
  // Starts again at 200 to walk through the cases with the same ids as when they were stored.
  uint64_t id = 200;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    const std::string dir = std::to_string(day + static_cast<int64_t>(id)) +
                            "_" + std::to_string(id);
    // dir, event_id, ... vrp at column 8, lane at 18, road_temperature at
    // 22.
    const std::string row = dir + "," + std::to_string(id) + ",";
    // Finds the start of this event's row by its dir and id; the searches below begin there and so
    // cannot match an earlier row.
    const size_t at = events.find(row);
    ASSERT_NE(at, std::string::npos);
    // The plate, followed by the empty vrp_back and vrp_confidence.
    EXPECT_NE(events.find(c.field + ",,", at), std::string::npos);
    // The lane, then no violations, no errors, duration 0 and the bare -7 of the road temperature.
    EXPECT_NE(events.find("," + c.field + ",[],[],0,-7,", at),
              std::string::npos);
    // In "stats" the lane is the first column, hence the line feed before it, and each lane has
    // one event.
    EXPECT_NE(stats.find("\n" + c.field + ",1,"), std::string::npos) << stats;
    ++id;
  }
}

TEST_F(QueryTest, FiltersOrdersAndLimits) {
  const std::string from = std::to_string(kTen);
  const std::string to = std::to_string(kTen + 86400);
  // Values of one repeated option are alternatives, while different options must all hold:
  // violations=1 finds 2, 3 and 5, lane=W1 removes 3, and min-speed=75 removes 5 with its speed of
  // 70. Lanes and violations are compared with regard to case, and weight bounds include their own
  // value. The '?' in WX?00 is a plain character, so that pattern finds nothing.
  const struct {
    std::vector<std::string> options;
    ids_t ids;
  } cases[] = {
      {{}, {"1", "2", "3", "4", "5", "6", kMaxId}},
      {{"lane=W1"}, {"1", "2", "5", "6"}},
      {{"lane=E1", "lane=W1"}, {"1", "2", "3", "4", "5", "6", kMaxId}},
      {{"lane=w1"}, {}},
      {{"plate=WX300"}, {"5"}},
      {{"plate=WX3*"}, {"5", "6"}},
      {{"plate=WX*0"}, {"1", "2", "5"}},
      {{"plate=*"}, {"1", "2", "3", "4", "5", "6", kMaxId}},
      {{"plate=WX?00"}, {}},
      {{"plate=x' OR 1=1 --"}, {"3"}},
      {{"plate=' OR ''='"}, {}},
      {{"plate=x'*"}, {"3"}},
      {{"plate=A,B \"C\"\nD"}, {"4"}},
      {{"class=9"}, {"2", "5"}},
      {{"class=3", "class=13"}, {"4", kMaxId}},
      {{"min-gvw=40000"}, {"2", "5", kMaxId}},
      {{"max-gvw=1500"}, {"1", "3", "6"}},
      {{"min-gvw=1500", "max-gvw=3000"}, {"1", "4", "6"}},
      {{"min-speed=100"}, {"1", "3", "6"}},
      {{"violations=1"}, {"2", "3", "5"}},
      {{"violations=1", "lane=W1", "min-speed=75"}, {"2"}},
      {{"violation=overweight"}, {"2", "5"}},
      {{"violation=axle-overload", "violation=speeding"}, {"3", "5"}},
      {{"violation=overweight", "lane=W1", "min-speed=75"}, {"2"}},
      {{"violation=Overweight"}, {}},
      {{"violation=x' OR 1=1 --"}, {}},
      {{"order=time", "limit=2"}, {"1", "2"}},
      // Heaviest first; the two of 1500 by time.
      {{"order=gvw"}, {kMaxId, "5", "2", "4", "1", "6", "3"}},
      {{"order=gvw", "limit=3"}, {kMaxId, "5", "2"}},
      {{"order=gvw", "lane=W1", "limit=100"}, {"5", "2", "1", "6"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    std::vector<std::string> args = {"events", from, to};
    args.insert(args.end(), c.options.begin(), c.options.end());
    EXPECT_EQ(Ids(Ask(args)), c.ids);
  }
  // Both bounds are in the window, to the second.
  EXPECT_EQ(Ids(Ask({"events", std::to_string(kTen + 10),
                     std::to_string(kTen + 20)})),
            (ids_t{"2", "3"}));
  // So long a last= reaches back to the epoch and ends at the present, so the machine's clock must
  // be past kTen for event 1 to be found.
  EXPECT_EQ(Ids(Ask({"events", "last=9223372036854775807", "plate=WX1*"})),
            (ids_t{"1"}));
  // The log counts the rows printed, one here, and not the rows of the catalog.
  EXPECT_EQ(made_.LastLog(), "done: events <" + catalog_ + "> (rows:1)");
}

TEST_F(QueryTest, JsonlLinesParseBackIntoTheRecords) {
  const std::string out =
      Ask({"events", "0", "9223372036854775807", "format=jsonl"});
  const std::vector<std::string> lines = SplitLines(out);
  // ASSERT, because the loop uses the same index for records_, whose eighth entry has no line
  // here.
  ASSERT_EQ(lines.size(), 7u);
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    EventRecord parsed;
    std::string problem;
    ASSERT_TRUE(archive::EventRecord__Parse(lines[i], &parsed, &problem))
        << problem;
    // Compares the messages field by field, so a value lost or changed on its way through the
    // catalog is found even if the line parses.
    EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(
        parsed, records_[i]));
    // The same text as the event's record.json.
    std::string text;
    ASSERT_TRUE(archive::EventRecord__Compose(records_[i], &text));
    // SplitLines has taken off the line feed, which the composed text still has.
    EXPECT_EQ(lines[i] + "\n", text);
  }
}

TEST_F(QueryTest, TableShowsAFewAlignedColumns) {
  // Column widths are fixed and never cut a value: the time with nine decimals is 30 characters
  // long, more than its column, and pushes the rest of its row to the right. Numbers are aligned
  // to the right, text to the left. The line feed in the plate of event 4 is shown as '?', so that
  // the event stays on one line.
  const char kTable[] =
      "time                      lane        vrp         vehicle_class  axles"
      "     gvw  speed  dir                       violations\n"
      "2026-01-01T10:00:00Z      W1          WX100                   2      2"
      "    1500    100  1767261600_1              []\n"
      "2026-01-01T10:00:10.250Z  W1          WX200                   9      5"
      "   40000     80  1767261610_2              [\"overweight\"]\n"
      "2026-01-01T10:00:20.000000500Z  E1          x' OR 1=1 --              "
      "2      2    1200    120  1767261620_3              [\"speeding\"]\n"
      "2026-01-01T10:00:30Z      E1          A,B \"C\"?D               3"
      "      2    3000     90  1767261630_4              []\n";
  EXPECT_EQ(Ask({"events", std::to_string(kTen), std::to_string(kTen + 30),
                 "format=table"}),
            kTable);
}

TEST_F(QueryTest, StatsFiguresByGroup) {
  const std::string from = std::to_string(kTen);
  const std::string to = std::to_string(kTen + 86400);
  // The figures follow the group columns. When no event matches, CSV still prints this header and
  // nothing more.
  const char kFigures[] =
      "count,speed_mean,speed_median,speed_p85,gvw_mean,gvw_p95,"
      "violations_share\n";
  // Ten o'clock, worked through: speeds 80, 90, 100, 120 have the mean 390 / 4 = 97.5; the median
  // is rank 2 of 4, so 90 and not 95; the 85th percentile is rank 3.4 rounded up to 4, so 120.
  // Weights add up to 45700, which gives 11425.0. Two of the four events have violations, so the
  // share is 0.5. Group columns come in the order of the by= options.
  const struct {
    std::vector<std::string> options;
    std::string out;
  } cases[] = {
      {{"by=hour"},
       std::string("hour,") + kFigures +
           "2026-01-01T10:00:00Z,4,97.5,90,120,11425.0,40000,0.5\n"
           "2026-01-01T11:00:00Z,2,90.0,70,110,22750.0,44000,0.5\n"
           "2026-01-02T10:00:00Z,1,85.0,85,85,48000.0,48000,0.0\n"},
      {{"by=lane"},
       std::string("lane,") + kFigures +
           "E1,3,98.3,90,120,17400.0,48000,0.333\n"
           "W1,4,90.0,80,110,21750.0,44000,0.5\n"},
      {{"by=day,class"},
       std::string("day,class,") + kFigures +
           "2026-01-01,2,3,110.0,110,120,1400.0,1500,0.333\n"
           "2026-01-01,3,1,90.0,90,90,3000.0,3000,0.0\n"
           "2026-01-01,9,2,75.0,70,80,42000.0,44000,1.0\n"
           "2026-01-02,13,1,85.0,85,85,48000.0,48000,0.0\n"},
      {{"by=lane", "by=hour", "violations=1"},
       std::string("lane,hour,") + kFigures +
           "E1,2026-01-01T10:00:00Z,1,120.0,120,120,1200.0,1200,1.0\n"
           "W1,2026-01-01T10:00:00Z,1,80.0,80,80,40000.0,40000,1.0\n"
           "W1,2026-01-01T11:00:00Z,1,70.0,70,70,44000.0,44000,1.0\n"},
      {{"by=hour", "plate=nobody"}, std::string("hour,") + kFigures},
      {{"by=lane", "format=jsonl", "lane=E1"},
       "{\"lane\":\"E1\",\"count\":3,\"speed_mean\":98.3,\"speed_median\":90,"
       "\"speed_p85\":120,\"gvw_mean\":17400.0,\"gvw_p95\":48000,"
       "\"violations_share\":0.333}\n"},
      {{"by=class", "format=table", "class=2"},
       "class    count  speed_mean  speed_median  speed_p85  gvw_mean  "
       "gvw_p95  violations_share\n"
       "    2        3       110.0           110        120    1400.0     "
       "1500             0.333\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    std::vector<std::string> args = {"stats", from, to};
    args.insert(args.end(), c.options.begin(), c.options.end());
    EXPECT_EQ(Ask(args), c.out);
  }
}

// Days and hours in a time zone of the system's tz database: Prague's
// daylight-saving days of 2026 have 23 and 25 hours, and the hour that
// its clocks repeat in October is two rows, told apart by their offsets.
// One event each hour, at half past, from half past ten (UTC) the evening
// before each change, for 25 hours.
TEST_F(QueryTest, DaysAndHoursOfATimeZone) {
  // 2026-03-28T22:30:00Z and 2026-10-24T22:30:00Z.
  const int64_t kSpring = 1774737000;
  const int64_t kAutumn = 1792881000;
  {
    archive::catalog_db db;
    ASSERT_TRUE(db.open(catalog_, archive::catalog_db::access::write));
    archive::catalog_rows rows(db);
    // Runs on over both seasons, so the 50 events have different ids.
    uint64_t id = 1000;
    for (const int64_t first : {kSpring, kAutumn}) {
      // The last event is 24 hours after the first, and the upper bounds below are set to exactly
      // its second.
      for (int64_t k = 0; k < 25; ++k, ++id) {
        const int64_t seconds = first + 3600 * k;
        rows.put(std::to_string(seconds) + "_" + std::to_string(id),
                 Event(id, seconds, "N1", "P", 2, 1000, 80, {}),
                 "2026-01-01T12:00:00Z");
      }
    }
  }
  // Each row's first column and its count, from CSV.
  const auto groups = [](const std::string& aCsv) {
    std::vector<std::string> shown;
    const std::vector<std::vector<std::string>> records = ParseCsv(aCsv);
    for (size_t i = 1; i < records.size(); ++i) {
      // With a single by= the count is the second column.
      shown.push_back(records[i].at(0) + " " + records[i].at(1));
    }
    return shown;
  };
  // "YYYY-MM-DDTHH:00:00+0N:00 1" for the local hour aHour of aDay.
  const auto hour = [](const std::string& aDay, int aHour, int aOffset) {
    // The text takes 27 characters for the dates used here, so 48 leaves room.
    char text[48];
    snprintf(text, sizeof text, "%sT%02d:00:00+%02d:00 1", aDay.c_str(), aHour,
             aOffset);
    return std::string(text);
  };
  // The first event, at 22:30 UTC, is 23:30 in Prague on the evening before the change.
  std::vector<std::string> spring = {hour("2026-03-28", 23, 1),
                                     hour("2026-03-29", 0, 1),
                                     hour("2026-03-29", 1, 1)};
  // The hour from 2 to 3 does not exist that day, so the list jumps from 1 to 3 and the offset
  // from +01:00 to +02:00. With three hours before, 21 here and one after midnight it has 25 rows.
  for (int h = 3; h <= 23; ++h) spring.push_back(hour("2026-03-29", h, 2));
  spring.push_back(hour("2026-03-30", 0, 2));
  std::vector<std::string> autumn = {hour("2026-10-25", 0, 2),
                                     hour("2026-10-25", 1, 2),
                                     hour("2026-10-25", 2, 2)};
  // Begins at 2 again, now with +01:00: the repeated hour. Three rows before and 22 here make 25.
  for (int h = 2; h <= 23; ++h) autumn.push_back(hour("2026-10-25", h, 1));
  const std::string springFrom = std::to_string(kSpring);
  const std::string springTo = std::to_string(kSpring + 24 * 3600);
  const std::string autumnFrom = std::to_string(kAutumn);
  const std::string autumnTo = std::to_string(kAutumn + 24 * 3600);
  // The last case starts at a local time that occurs twice: 02:00 is taken as the first, at
  // +02:00, which is midnight UTC. 03:00 is then 02:00 UTC, and the two events between them fall
  // in the two hours called 2.
  const struct {
    std::vector<std::string> args;
    env_changes_t env;
    std::vector<std::string> shown;
  } cases[] = {
      {{"stats", springFrom, springTo, "by=day", "tz=Europe/Prague"},
       {},
       {"2026-03-28 1", "2026-03-29 23", "2026-03-30 1"}},
      {{"stats", springFrom, springTo, "by=hour", "tz=Europe/Prague"},
       {},
       spring},
      {{"stats", autumnFrom, autumnTo, "by=day", "tz=Europe/Prague"},
       {},
       {"2026-10-25 25"}},
      {{"stats", autumnFrom, autumnTo, "by=hour"},
       {{"ORVIM_ARCHIVE_TZ", "Europe/Prague"}},
       autumn},
      // tz= wins over the environment; UTC is the default.
      {{"stats", autumnFrom, autumnTo, "by=day", "tz=UTC"},
       {{"ORVIM_ARCHIVE_TZ", "Europe/Prague"}},
       {"2026-10-24 2", "2026-10-25 23"}},
      {{"stats", springFrom, springTo, "by=day"},
       {},
       {"2026-03-28 2", "2026-03-29 23"}},
      // A date without an offset is the zone's day: 23 hours long here.
      {{"stats", "2026-03-29", "2026-03-29", "by=day", "tz=Europe/Prague"},
       {},
       {"2026-03-29 23"}},
      {{"stats", "2026-10-25T02:00", "2026-10-25T03:00", "by=hour"},
       {{"ORVIM_ARCHIVE_TZ", "Europe/Prague"}},
       {hour("2026-10-25", 2, 2), hour("2026-10-25", 2, 1)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // Run and not Ask, since Ask takes no changes of the environment.
    const process_result result = Run(c.args, c.env);
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(groups(result.out), c.shown);
  }
}

// A zone that the tz database does not hold is refused, and so is a name
// that would lead out of it.
TEST_F(QueryTest, AnUnknownTimeZoneIsRefused) {
  // "Europe" is a directory of the tz database, not a zone. The absolute path is refused although
  // it would lead to a real zone's file: only names inside the database are accepted.
  const struct {
    std::string zone;
    bool from_env;
  } cases[] = {{"Nowhere/Town", false},
               {"../../../etc/passwd", false},
               {"/usr/share/zoneinfo/Europe/Prague", false},
               {"Europe", false},
               {"Mars/Olympus", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    const process_result result =
        c.from_env
            ? Run({"stats", "1", "2", "by=day"}, {{"ORVIM_ARCHIVE_TZ", c.zone}})
            : Run({"stats", "1", "2", "by=day", "tz=" + c.zone});
    EXPECT_EQ(result.status, 64);
    // Only the first line is compared, as the usage follows it. A zone from the environment is
    // reported with the name of its variable, so that the user knows where to look.
    EXPECT_EQ(result.out.substr(0, result.out.find('\n')),
              (c.from_env ? "ORVIM_ARCHIVE_TZ: " : "") +
                  std::string("unknown time zone ") + c.zone);
  }
}

// A percentile is the nearest rank: with 20 speeds 1 to 20 the median is
// the 10th, the 85th percentile the 17th and the 95th the 19th.
TEST_F(QueryTest, PercentilesAreNearestRanks) {
  {
    archive::catalog_db db;
    ASSERT_TRUE(db.open(catalog_, archive::catalog_db::access::write));
    archive::catalog_rows rows(db);
    for (uint32_t i = 1; i <= 20; ++i) {
      // A week after the events of Fill(), one second apart, in a window of their own.
      const int64_t seconds = kTen + 7 * 86400 + i;
      // Put in an order other than the values'.
      const uint32_t value = (i * 7) % 20 + 1;
      rows.put(std::to_string(seconds) + "_" + std::to_string(100 + i),
               Event(100 + i, seconds, "N1", "P", 2, value * 100, value, {}),
               "2026-01-01T12:00:00Z");
    }
  }
  // Each speed equals its own rank, so the output names the rank that was chosen. The weights are
  // a hundred times the speeds: rank 19 gives 1900, and the mean is 21000 / 20 = 1050.0.
  EXPECT_EQ(Ask({"stats", std::to_string(kTen + 7 * 86400),
                 std::to_string(kTen + 8 * 86400), "by=lane"}),
            "lane,count,speed_mean,speed_median,speed_p85,gvw_mean,gvw_p95,"
            "violations_share\n"
            "N1,20,10.5,10,17,1050.0,1900,0.0\n");
}

TEST_F(QueryTest, BadRequestsNameTheProblemThenGiveTheUsageAnd64) {
  // The last two rows have good arguments and fail only because of ROOT_DIR; std::nullopt takes
  // the variable away. The user's text and the log's line are worded differently and are both
  // checked.
  const struct {
    std::vector<std::string> args;
    env_changes_t env;
    std::string problem;  // the first line of standard output
    std::string line;
  } cases[] = {
      {{"events", "1"},
       {},
       "neither two bounds nor last=",
       "fail: parse <events> (neither two bounds nor last=)"},
      {{"events", "1", "2", "order=speed"},
       {},
       "bad value of order",
       "fail: parse <events> (bad value of order)"},
      {{"events", "1", "2", "by=hour"},
       {},
       "unknown option by",
       "fail: parse <events> (unknown option by)"},
      {{"stats", "1", "2"}, {}, "no by=", "fail: parse <stats> (no by=)"},
      {{"stats", "1", "2", "by=week"},
       {},
       "bad value of by",
       "fail: parse <stats> (bad value of by)"},
      {{"stats", "1", "2", "by=hour", "limit=3"},
       {},
       "unknown option limit",
       "fail: parse <stats> (unknown option limit)"},
      {{"events", "1", "2"},
       {{"ROOT_DIR", "relative"}},
       "ROOT_DIR is not absolute: relative",
       "fail: getenv <ROOT_DIR> (not absolute: relative)"},
      {{"stats", "1", "2", "by=hour"},
       {{"ROOT_DIR", std::nullopt}},
       "ROOT_DIR is not set",
       "fail: getenv <ROOT_DIR> (not set)"},
  };
  // An unknown command is used to obtain the usage text, so the test need not repeat it.
  const process_result usage = Run({"bogus"});
  EXPECT_EQ(usage.status, 64);
  const std::string unknown = "unknown command bogus\n";
  ASSERT_EQ(usage.out.rfind(unknown, 0), 0u) << usage.out;
  // What follows the problem's line. Each case below must print exactly this text after its own
  // problem.
  const std::string text = usage.out.substr(unknown.size());
  EXPECT_NE(text.find("orvim-archive events "), std::string::npos);
  EXPECT_NE(text.find("orvim-archive stats "), std::string::npos);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const process_result result = Run(c.args, c.env);
    EXPECT_EQ(result.status, 64);
    EXPECT_EQ(result.out, c.problem + "\n" + text);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(made_.LastLog(), c.line);
  }
}

TEST_F(QueryTest, CatalogThatCannotBeReadGives70) {
  // A copy of the good catalog, kept because the next step overwrites the original.
  const std::string copy = made_.dir_.path() + "/copy.sqlite";
  ASSERT_TRUE(WriteFile(copy, ReadFile(catalog_)));
  // An existing root without a catalog. The command has to fail and not answer as if the catalog
  // were empty.
  const std::string missing = made_.dir_.path() + "/empty-root";
  ASSERT_EQ(mkdir(missing.c_str(), 0755), 0);
  const process_result result =
      Run({"events", "1", "2"}, {{"ROOT_DIR", missing}});
  EXPECT_EQ(result.status, 70);
  // Not even the header is printed, so a script cannot take the failure for an answer without
  // rows.
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(made_.LastLog(),
            "fail: catalog <" + missing +
                "/catalog.sqlite> (No such file or directory)");

  // Not a database.
  ASSERT_TRUE(WriteFile(catalog_, std::string(8192, 'x')));
  // The request itself is good, so the status is 70 and not the 64 of a bad one.
  EXPECT_EQ(Run({"stats", "1", "2", "by=hour"}).status, 70);
  EXPECT_EQ(made_.LastLog(),
            "fail: catalog <" + catalog_ + "> (file is not a database)");

  // A catalog of a later version.
  ASSERT_TRUE(WriteFile(catalog_, ReadFile(copy)));
  // user_version is a number in the file's header that SQLite leaves to the application; here it
  // serves as the schema's version. The tables are unchanged, so the number alone must cause the
  // refusal.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(catalog_.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(
      sqlite3_exec(db, "PRAGMA user_version=2", nullptr, nullptr, nullptr),
      SQLITE_OK);
  // Closed before the program opens the same file.
  sqlite3_close(db);
  const process_result newer = Run({"events", "1", "2"});
  EXPECT_EQ(newer.status, 70);
  EXPECT_EQ(newer.out, "");
  EXPECT_EQ(made_.LastLog(), "fail: catalog <" + catalog_ +
                                 "> (schema version 2 is newer than 1)");
}

TEST_F(QueryTest, AFailedWriteGives70) {
  // Writing to /dev/full fails as if the disk were full. The shell is needed for the redirection:
  // "$0" is the program and "$@" its arguments, and exec replaces the shell so that the status is
  // the program's own. The log and the root are passed by hand because made_.Run is not used.
  const process_result result =
      RunProcess({"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full",
                  ORVIM_ARCHIVE_PATH, "events", "0", "9223372036854775807"},
                 {{"JOTRA_LOG_FILE", log_}, {"ROOT_DIR", root_}});
  // So short an answer may fit in the output buffer and fail only when it is flushed, so success
  // cannot be reported before that.
  EXPECT_EQ(result.status, 70);
  EXPECT_EQ(made_.LastLog(), "fail: fwrite <stdout> (No space left on device)");
}

}  // namespace
}  // namespace orvim_test
