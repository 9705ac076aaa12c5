// The record and the catalog that sync keeps: what the station sent comes
// back whole from record.json and from the catalog's rows; the catalog
// lists only complete events, heals after a crash without an image call,
// is made again equal from the tree, with its station, tells verify where
// it disagrees with the tree, is made again by the next run when it is
// damaged, is refused when it is not the program's to write or is a link,
// and never makes readers and sync wait for each other.
#include <fcntl.h>
#include <google/protobuf/util/json_util.h>
#include <google/protobuf/util/message_differencer.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "archive/catalog/catalog_db.h"
#include "archive/catalog/catalog_rows.h"
#include "archive/record/event_record.h"
#include "tests/archive/archive_fixture.h"
#include "tests/station-sim/background_process.h"

namespace orvim_test {
namespace {

namespace kelto = com::orvimtek::kelto;
namespace Archive = Ostrel::Support::Orvim::Archive;
using google::protobuf::util::MessageDifferencer;
using std::chrono::milliseconds;

// A connection of the test's own to a catalog file, closed when it goes.
class sqlite_connection {
 public:
  explicit sqlite_connection(const std::string& aPath) {
    EXPECT_EQ(sqlite3_open(aPath.c_str(), &db_), SQLITE_OK) << aPath;
    sqlite3_busy_timeout(db_, 20000);
  }
  ~sqlite_connection() { sqlite3_close(db_); }
  sqlite_connection(const sqlite_connection&) = delete;
  sqlite_connection& operator=(const sqlite_connection&) = delete;

  // Runs aSql; SQLite's result code.
  int Exec(const std::string& aSql) {
    return sqlite3_exec(db_, aSql.c_str(), nullptr, nullptr, nullptr);
  }

  // The rows of aSql, one line each, columns joined by '|', NULL as "~".
  std::string Rows(const std::string& aSql) {
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, aSql.c_str(), -1, &stmt, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db_);
    std::string rows;
    while (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) {
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        if (i > 0) rows += '|';
        const unsigned char* text = sqlite3_column_text(stmt, i);
        rows += text == nullptr
                    ? std::string("~")
                    : std::string(
                          reinterpret_cast<const char*>(text),
                          static_cast<size_t>(sqlite3_column_bytes(stmt, i)));
      }
      rows += '\n';
    }
    sqlite3_finalize(stmt);
    return rows;
  }

 private:
  sqlite3* db_ = nullptr;
};

class CatalogTest : public ArchiveTest {
 protected:
  std::string Catalog() const { return root_ + "/catalog.sqlite"; }

  // Everything the catalog says, without its row ids, in a fixed order.
  std::string Dump() {
    sqlite_connection db(Catalog());
    std::string columns = Archive::kEventColumns;
    columns = columns.substr(columns.find(',') + 1);
    return db.Rows("SELECT " + columns + " FROM events ORDER BY dir") +
           db.Rows(
               "SELECT e.dir, i.position, i.kind, i.type, i.id, i.file, "
               "i.bytes, i.sha256, i.seconds, i.nanos, i.time FROM images "
               "i JOIN events e ON e.id = i.event ORDER BY e.dir, "
               "i.position") +
           db.Rows(
               "SELECT uuid, name, road, latitude, longitude, lanes FROM "
               "station");
  }

  // The names of the files at the root that keep damaged catalogs aside,
  // in order.
  std::vector<std::string> KeptAside() const {
    std::vector<std::string> names;
    for (const std::string& name : ListDirectory(root_)) {
      if (name.rfind("catalog.sqlite.damaged-", 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Writes zeros over aCount pages of the catalog from its page aFirst
  // (counted from 1, as SQLite does), as a disk that lost them would.
  void ZeroPages(int aFirst, int aCount) {
    sqlite_connection db(Catalog());
    const int size = std::stoi(db.Rows("PRAGMA page_size"));
    const int fd = open(Catalog().c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string zeros(static_cast<size_t>(size) * aCount, '\0');
    EXPECT_EQ(pwrite(fd, zeros.data(), zeros.size(),
                     static_cast<off_t>(size) * (aFirst - 1)),
              static_cast<ssize_t>(zeros.size()));
    close(fd);
  }

  // Writes zeros over the middle leaf page of the table aTable, which
  // must have three at least: a page that neither its root nor its ends
  // lead to.
  void ZeroMiddleLeaf(const std::string& aTable) {
    std::vector<std::string> leaves;
    {
      sqlite_connection db(Catalog());
      leaves =
          SplitLines(db.Rows("SELECT pageno FROM dbstat WHERE name = '" +
                             aTable + "' AND pagetype = 'leaf' ORDER BY path"));
    }
    ASSERT_GE(leaves.size(), 3u);
    ZeroPages(std::stoi(leaves[leaves.size() / 2]), 1);
  }

  // The record that the catalog holds for the event directory aDir.
  orvim::archive::EventRecord CatalogRecord(const std::string& aDir) {
    Archive::catalog_db db;
    EXPECT_TRUE(db.open(Catalog(), Archive::catalog_db::access::read));
    Archive::catalog_statement events(
        db, (std::string("SELECT ") + Archive::kEventColumns +
             " FROM events WHERE dir = ?1")
                .c_str());
    Archive::catalog_statement images(db, Archive::kImagesOfEvent);
    events.bind(1, aDir);
    orvim::archive::EventRecord record;
    EXPECT_TRUE(events.step()) << aDir;
    Archive::CatalogRows__Record(events, images, &record);
    return record;
  }

  // The record of aDir as record.json holds it; the file is also read by
  // Python's own JSON parser, which must accept it.
  orvim::archive::EventRecord FileRecord(const std::string& aDir) {
    const std::string path = root_ + "/" + aDir + "/record.json";
    EXPECT_EQ(
        system(("python3 -c 'import json,sys; json.load(open(sys.argv[1]))' " +
                path)
                   .c_str()),
        0)
        << "not JSON: " << path;
    orvim::archive::EventRecord record;
    std::string problem;
    EXPECT_TRUE(Archive::EventRecord__Parse(ReadFile(path), &record, &problem))
        << problem;
    return record;
  }
};

// One event with every field set, one with only what a station must send;
// texts that JSON must escape; a 1 MiB plate; nanoseconds that the
// export's text would blur.
orvim::sim::Scenario FidelityScenario() {
  orvim::sim::Scenario scenario;
  kelto::VehicleEvent* full =
      AddEventWithImages(scenario, 1, 100, 6, "L\"1\\")->mutable_event();
  full->mutable_timestamp()->set_nanos(5);
  full->set_speed(87);
  full->set_acceleration(0);
  full->set_vrp("Q\"uo\\te\x01\x1f\t\n\r</script>\xc5\xbd\xc3\xa9");
  full->set_vrp_back("\xe2\x80\xa8 \xf0\x9f\x9a\x9b");
  full->set_vrp_confidence(0);
  full->set_axles(5);
  full->set_layout("");
  full->set_vehicle_class(11);
  full->set_gvw(4294967295u);
  full->set_height(4000);
  full->set_width(2550);
  full->set_length(16500);
  full->add_violations("overweight");
  full->add_violations("axle \"3\"");
  full->add_errors("camera\\2");
  full->set_duration(700);
  full->set_road_temperature(-12);
  full->set_vrp_distance(0);
  full->set_vrp_back_confidence(77);
  full->set_vrp_back_distance(3);
  kelto::VehicleEvent* bare =
      AddEventWithImages(scenario, 2, 101, 1)->mutable_event();
  bare->mutable_timestamp()->set_nanos(500000000);
  kelto::VehicleEvent* huge =
      AddEventWithImages(scenario, 18446744073709551615u, 102, 2)
          ->mutable_event();
  huge->set_vrp(std::string(1 << 20, 'W'));
  return scenario;
}

TEST_F(CatalogTest, RecordAndCatalogGiveBackWhatTheStationSent) {
  const orvim::sim::Scenario scenario = FidelityScenario();
  Serve(scenario);
  const process_result result = Run({"sync", "100", "102"});
  ASSERT_EQ(result.status, 0) << result.out;
  for (const orvim::sim::Event& sent : scenario.events()) {
    const kelto::VehicleEvent& event = sent.event();
    const std::string dir = std::to_string(event.timestamp().seconds()) + "_" +
                            std::to_string(event.event_id());
    SCOPED_TRACE(dir);
    const orvim::archive::EventRecord record = FileRecord(dir);
    EXPECT_TRUE(MessageDifferencer::Equals(record.event(), event));
    // Optional fields keep whether they were set.
    EXPECT_EQ(record.event().has_acceleration(), event.has_acceleration());
    EXPECT_EQ(record.event().has_layout(), event.has_layout());
    ASSERT_EQ(record.images().images_size(), sent.images().items_size());
    EXPECT_EQ(record.images().event_id(), event.event_id());
    for (int i = 0; i < record.images().images_size(); ++i) {
      const orvim::archive::ImageRecord& image = record.images().images(i);
      const orvim::sim::Image& source = sent.images().items(i);
      EXPECT_EQ(image.id(), source.id());
      EXPECT_EQ(image.type(), source.type());
      EXPECT_TRUE(
          MessageDifferencer::Equals(image.timestamp(), event.timestamp()));
      EXPECT_EQ(image.bytes(), source.data().size());
      EXPECT_EQ(ReadFile(root_ + "/" + dir + "/" + image.file()),
                source.data());
    }
    EXPECT_TRUE(MessageDifferencer::Equals(CatalogRecord(dir), record));
  }
  // The catalog's typed columns, as a user of SQL sees them.
  sqlite_connection db(Catalog());
  EXPECT_EQ(db.Rows("SELECT dir, event_id, seconds, nanos, time, "
                    "acceleration, layout, vrp_confidence, vrp_distance, "
                    "violations, errors, gvw, road_temperature, "
                    "length(CAST(vrp AS BLOB)) FROM events ORDER BY dir"),
            "100_1|1|100|5|1970-01-01T00:01:40.000000005Z|0||0|0|"
            "[\"overweight\",\"axle \\\"3\\\"\"]|[\"camera\\\\2\"]|4294967295|"
            "-12|25\n"
            "101_2|2|101|500000000|1970-01-01T00:01:41.500Z|~|~|~|~|[]|[]|0|0|"
            "2\n"
            "102_18446744073709551615|-1|102|0|1970-01-01T00:01:42Z|~|~|~|~|"
            "[]|[]|0|0|1048576\n");
  EXPECT_EQ(db.Rows("SELECT count(*), sum(kind = 'OVERVIEW') FROM images"),
            "9|3\n");

  // The catalog's answers give the same back: JSON Lines as the records,
  // and CSV as Python's own CSV reader reads it.
  const process_result jsonl = Run({"events", "100", "102", "format=jsonl"});
  ASSERT_EQ(jsonl.status, 0);
  const std::vector<std::string> lines = SplitLines(jsonl.out);
  ASSERT_EQ(lines.size(), 3u);
  for (const std::string& line : lines) {
    orvim::archive::EventRecord record;
    std::string problem;
    ASSERT_TRUE(Archive::EventRecord__Parse(line, &record, &problem))
        << problem;
    const std::string dir =
        std::to_string(record.event().timestamp().seconds()) + "_" +
        std::to_string(record.event().event_id());
    EXPECT_TRUE(MessageDifferencer::Equals(record, FileRecord(dir))) << dir;
  }
  const std::string csv = dir_.path() + "/events.csv";
  ASSERT_EQ(RunWithStdout({"events", "100", "102", "format=csv"}, csv).status,
            0);
  const std::string plates = dir_.path() + "/plates";
  ASSERT_EQ(system(("python3 " ORVIM_CSV_FIELDS " " + csv + " " + plates +
                    " vrp lane")
                       .c_str()),
            0);
  std::string sent;
  for (const orvim::sim::Event& e : scenario.events()) {
    sent += e.event().vrp() + '\0' + e.event().lane() + '\0';
  }
  EXPECT_TRUE(ReadFile(plates) == sent) << "CSV does not read back";
}

// Times that the JSON mapping cannot hold as Timestamps, in the event and
// in the image call's answer (the simulator gives the pictures the event's
// time): archived all the same, kept as sent in the record's raw_time, with
// no time in the catalog; verify and a catalog made again accept them.
TEST_F(CatalogTest, KeepsTimesBeyondTheJsonMappingAsTheStationSentThem) {
  const struct {
    uint64_t id;
    int64_t seconds;
    int32_t nanos;
    const char* dir;
  } cases[] = {
      {1, 253402300800, 7, "253402300800_1"},  // the year 10000
      {2, 100, 1000000000, "100_2"},
      {3, 100, -1, "100_3"},
  };
  orvim::sim::Scenario scenario;
  for (const auto& c : cases) {
    kelto::VehicleEvent* event =
        AddEventWithImages(scenario, c.id, c.seconds, 1)->mutable_event();
    event->mutable_timestamp()->set_nanos(c.nanos);
  }
  AddEventWithImages(scenario, 4, 101, 1);
  Serve(scenario);
  ExpectSync(Run({"sync", "100", "253402300800"}), 0,
             {"exported 100_2", "exported 100_3", "exported 101_4",
              "exported 253402300800_1"},
             "seen:4 exported:4 skipped:0 failed:0 bytes:32", true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    const orvim::archive::EventRecord record = FileRecord(c.dir);
    EXPECT_FALSE(record.event().has_timestamp());
    EXPECT_EQ(record.raw_time().seconds(), c.seconds);
    EXPECT_EQ(record.raw_time().nanos(), c.nanos);
    EXPECT_FALSE(record.images().has_timestamp());
    EXPECT_EQ(record.images().raw_time().seconds(), c.seconds);
    EXPECT_EQ(record.images().raw_time().nanos(), c.nanos);
    ASSERT_EQ(record.images().images_size(), 1);
    EXPECT_FALSE(record.images().images(0).has_timestamp());
    EXPECT_EQ(record.images().images(0).raw_time().nanos(), c.nanos);
    const kelto::VehicleEvent* sent = nullptr;
    for (const orvim::sim::Event& e : scenario.events()) {
      if (e.event().event_id() == c.id) sent = &e.event();
    }
    ASSERT_NE(sent, nullptr);
    EXPECT_TRUE(
        MessageDifferencer::Equals(Archive::EventRecord__Event(record), *sent));
  }
  // An event whose time the mapping holds keeps it where it was.
  EXPECT_TRUE(FileRecord("101_4").event().has_timestamp());
  EXPECT_FALSE(FileRecord("101_4").has_raw_time());
  {
    sqlite_connection db(Catalog());
    EXPECT_EQ(db.Rows("SELECT dir, seconds, nanos, time, image_seconds, "
                      "image_nanos, image_time FROM events ORDER BY dir"),
              "100_2|~|~|~|~|~|~\n100_3|~|~|~|~|~|~\n"
              "101_4|101|0|1970-01-01T00:01:41Z|101|0|1970-01-01T00:01:41Z\n"
              "253402300800_1|~|~|~|~|~|~\n");
    EXPECT_EQ(db.Rows("SELECT count(*) FROM images WHERE seconds IS NULL AND "
                      "nanos IS NULL AND time IS NULL"),
              "3\n");
  }
  EXPECT_EQ(Run({"sync", "100", "253402300800"}).status, 0);
  const process_result verify = Run({"verify"});
  EXPECT_EQ(verify.out,
            "summary: events:4 intact:4 damaged:0 incomplete:0 absent:0 "
            "norecord:0 catalog:0\n");
  EXPECT_EQ(verify.status, 0);
  const std::string built = Dump();
  const process_result rebuilt = Run({"catalog"});
  EXPECT_EQ(rebuilt.out,
            "summary: events:4 catalogued:4 norecord:0 unreadable:0\n");
  EXPECT_EQ(rebuilt.status, 0);
  EXPECT_EQ(Dump(), built);
  // The report shows the events that have a time, and takes the others.
  const process_result report = Run({"report"});
  EXPECT_EQ(report.status, 0) << report.out;
  EXPECT_NE(report.out.find(" events:1 "), std::string::npos) << report.out;
}

// What sync writes, the readers read back: a record over the bound that
// they accept is never written, its event fails, and one just within it
// is catalogued again from the tree. The JSON mapping writes each control
// byte of a plate as six ("\u0001"), and a record holds the plate twice
// (the event's and the image call's).
TEST_F(CatalogTest, NoRecordIsWrittenThatTheReadersRefuse) {
  orvim::sim::Scenario scenario;
  const size_t mib = size_t{1} << 20;
  AddEventWithImages(scenario, 1, 100, 1)
      ->mutable_event()
      ->set_vrp(std::string(5 * mib, '\x01'));
  AddEventWithImages(scenario, 2, 101, 1)
      ->mutable_event()
      ->set_vrp(std::string(6 * mib, '\x01'));
  Serve(scenario);
  ExpectSync(Run({"sync", "100", "101"}), 70,
             {"exported 100_1", "failed 101_2"},
             "seen:2 exported:1 skipped:0 failed:1 bytes:8", true,
             "failed 1 event: 101_2 (its record cannot be written: see the "
             "log)");
  EXPECT_NE(ReadFile(log_).find("fail: json <record> (bytes:"),
            std::string::npos);
  EXPECT_GT(ReadFile(root_ + "/100_1/record.json").size(), 50 * mib);
  EXPECT_FALSE(std::filesystem::exists(root_ + "/101_2/.sha256"));
  const process_result rebuilt = Run({"catalog"});
  EXPECT_EQ(rebuilt.out,
            "summary: events:1 catalogued:1 norecord:0 unreadable:0\n");
  EXPECT_EQ(rebuilt.status, 0);
  EXPECT_EQ(Run({"verify"}).status, 0);
}

TEST_F(CatalogTest, ListsOnlyCompleteEventsAndHealsWithoutAnImageCall) {
  orvim::sim::Scenario scenario;
  for (uint64_t id = 1; id <= 4; ++id) {
    AddEventWithImages(scenario, id, 100 + static_cast<int64_t>(id), 2);
  }
  orvim::sim::Fault* broken = scenario.add_faults();
  broken->set_method("LoadVehicleEventImages");
  broken->set_event_id(3);
  broken->set_code(orvim::sim::UNAVAILABLE);
  Serve(scenario);
  EXPECT_EQ(Run({"sync", "100", "104"}).status, 70);
  {
    sqlite_connection db(Catalog());
    EXPECT_EQ(db.Rows("SELECT dir FROM events ORDER BY dir"),
              "101_1\n102_2\n104_4\n");
    // A crash between the tree and the catalog's commit: rows lost.
    ASSERT_EQ(db.Exec("PRAGMA foreign_keys = ON"), SQLITE_OK);
    ASSERT_EQ(db.Exec("DELETE FROM events WHERE dir IN ('101_1', '104_4')"),
              SQLITE_OK);
  }
  const std::map<uint64_t, int> calls = ImageCalls();
  scenario.clear_faults();
  Serve(scenario);
  const process_result healed = Run({"sync", "100", "104"});
  EXPECT_EQ(healed.status, 0) << healed.out;
  // The restarted station counts anew: one image call, for the event that
  // was not complete.
  EXPECT_EQ(calls.at(3), 1);
  EXPECT_EQ(ImageCalls(), (std::map<uint64_t, int>{{3, 1}}));
  sqlite_connection db(Catalog());
  EXPECT_EQ(db.Rows("SELECT dir FROM events ORDER BY dir"),
            "101_1\n102_2\n103_3\n104_4\n");
  EXPECT_EQ(CountMessage(Log(), "done: catalog <101_1> (healed)"), 1);
  EXPECT_EQ(Run({"verify"}).status, 0);
}

TEST_F(CatalogTest, RowsWrittenInPartAreNeverCommitted) {
  orvim::sim::Scenario scenario;
  for (uint64_t id = 1; id <= 3; ++id) {
    AddEventWithImages(scenario, id, 100 + static_cast<int64_t>(id), 2);
  }
  Serve(scenario);
  ASSERT_EQ(Run({"sync", "50", "50"}).status, 0);
  {
    // The second event's pictures cannot be written, after its events row.
    sqlite_connection db(Catalog());
    ASSERT_EQ(db.Exec("CREATE TRIGGER refuse BEFORE INSERT ON images WHEN "
                      "NEW.id = 'e2' BEGIN SELECT RAISE(ABORT, 'refused'); "
                      "END"),
              SQLITE_OK);
  }
  EXPECT_EQ(Run({"sync", "100", "103", "parallel=1"}).status, 70);
  {
    sqlite_connection db(Catalog());
    EXPECT_EQ(db.Rows("SELECT count(*) FROM events WHERE dir = '102_2'"),
              "0\n");
    EXPECT_EQ(db.Rows("SELECT count(*) FROM images i LEFT JOIN events e ON "
                      "e.id = i.event WHERE e.id IS NULL"),
              "0\n");
    ASSERT_EQ(db.Exec("DROP TRIGGER refuse"), SQLITE_OK);
  }
  EXPECT_EQ(Run({"sync", "100", "103"}).status, 0);
  EXPECT_EQ(Run({"verify"}).status, 0);
}

// A window is covered only once its rows are committed: a catalog write
// that fails later in the run, and rolls its batch back, takes no row of a
// covered window with it. One event a page, one call at a time: the
// second 100 is covered before the event of 102 is written.
TEST_F(CatalogTest, CoverageNeverRunsAheadOfTheCatalog) {
  orvim::sim::Scenario scenario;
  AddEventWithImages(scenario, 1, 100, 1);
  AddEventWithImages(scenario, 2, 102, 1);
  Serve(scenario);
  ASSERT_EQ(Run({"sync", "50", "50"}).status, 0);
  {
    sqlite_connection db(Catalog());
    ASSERT_EQ(db.Exec("CREATE TRIGGER refuse BEFORE INSERT ON images WHEN "
                      "NEW.id = 'e2' BEGIN SELECT RAISE(ABORT, 'refused'); "
                      "END"),
              SQLITE_OK);
  }
  EXPECT_EQ(Run({"sync", "100", "102", "page=1", "parallel=1"}).status, 70);
  const orvim::archive::ArchiveState state = ReadState(root_);
  EXPECT_EQ(Spans(state), "50-50 100-101");
  // Every complete event of a covered second is in the catalog.
  sqlite_connection db(Catalog());
  EXPECT_EQ(db.Rows("SELECT dir FROM events ORDER BY dir"), "100_1\n");
}

// Nor after a batch was rolled back: the first event of a window gets its
// rows, the second's fail and take the batch with them, the third's come
// after in a batch of their own. No second of the window is covered, as
// the rows of the first are lost.
TEST_F(CatalogTest, NoWindowIsCoveredOnceABatchWasRolledBack) {
  orvim::sim::Scenario scenario;
  for (uint64_t id = 1; id <= 3; ++id) {
    AddEventWithImages(scenario, id, 99 + static_cast<int64_t>(id), 1);
    orvim::sim::Fault* late = scenario.add_faults();
    late->set_method("LoadVehicleEventImages");
    late->set_event_id(id);
    late->set_code(orvim::sim::OK);
    late->set_delay_ms(static_cast<uint32_t>((id - 1) * 400));
  }
  Serve(scenario);
  ASSERT_EQ(Run({"sync", "50", "50"}).status, 0);
  {
    sqlite_connection db(Catalog());
    ASSERT_EQ(db.Exec("CREATE TRIGGER refuse BEFORE INSERT ON images WHEN "
                      "NEW.id = 'e2' BEGIN SELECT RAISE(ABORT, 'refused'); "
                      "END"),
              SQLITE_OK);
  }
  EXPECT_EQ(Run({"sync", "100", "102", "parallel=3"}).status, 70);
  EXPECT_TRUE(Exists(root_ + "/102_3/.sha256"));
  EXPECT_EQ(Spans(ReadState(root_)), "50-50");
  EXPECT_GE(CountMessage(Log(),
                         "fail: commit <catalog> (a batch was rolled "
                         "back)"),
            1);
}

TEST_F(CatalogTest, RebuildEqualsWhatSyncBuiltAndVerifyFindsDisagreement) {
  orvim::sim::Scenario scenario;
  for (uint64_t id = 1; id <= 5; ++id) {
    AddEventWithImages(scenario, id, 100 + static_cast<int64_t>(id), 3);
  }
  Serve(scenario);
  ASSERT_EQ(Run({"sync", "100", "105", "parallel=3"}).status, 0);
  const std::string built = Dump();
  ASSERT_NE(built.find("101_1|"), std::string::npos);

  const process_result rebuilt = Run({"catalog"});
  ExpectRun(rebuilt, "summary: events:5 catalogued:5 norecord:0 unreadable:0\n",
            0);
  EXPECT_EQ(Dump(), built);
  EXPECT_NE(access((root_ + "/.catalog.sqlite.new").c_str(), F_OK), 0);

  // Each of verify's findings, then all gone after a rebuild.
  {
    sqlite_connection db(Catalog());
    ASSERT_EQ(db.Exec("DELETE FROM events WHERE dir = '102_2'"), SQLITE_OK);
    ASSERT_EQ(db.Exec("UPDATE images SET sha256 = 'ab' WHERE position = 1 "
                      "AND event = (SELECT id FROM events WHERE dir = "
                      "'104_4')"),
              SQLITE_OK);
  }
  ASSERT_EQ(unlink((root_ + "/103_3/.sha256").c_str()), 0);
  const process_result found = Run({"verify"});
  ExpectRun(
      found,
      "catalog-missing 102_2\n"
      "incomplete 103_3\n"
      "catalog-extra 103_3\n"
      "catalog-mismatch 104_4/id_e4_type_1.jpeg\n"
      "summary: events:5 intact:4 damaged:0 incomplete:1 absent:0 norecord:0 "
      "catalog:3\n",
      70);
  ExpectRun(Run({"catalog"}),
            "summary: events:5 catalogued:4 norecord:0 unreadable:0\n", 0);
  ExpectRun(
      Run({"verify"}),
      "incomplete 103_3\n"
      "summary: events:5 intact:4 damaged:0 incomplete:1 absent:0 norecord:0 "
      "catalog:0\n",
      70);
  // Deleting the catalog loses nothing: it is made again.
  ASSERT_EQ(unlink(Catalog().c_str()), 0);
  ASSERT_EQ(Run({"sync", "100", "105"}).status, 0);
  EXPECT_NE(Dump().find("103_3|"), std::string::npos);
  ExpectRun(Run({"catalog"}),
            "summary: events:5 catalogued:5 norecord:0 unreadable:0\n", 0);

  // A record that is not its event's, or not one record, is left out and
  // named, and the others are catalogued all the same.
  const std::string kept = ReadFile(root_ + "/105_5/record.json");
  const std::string other = ReadFile(root_ + "/101_1/record.json");
  for (const std::string& spoilt : {other, kept + "," + other, kept + "]"}) {
    ASSERT_TRUE(WriteFile(root_ + "/105_5/record.json", spoilt));
    ExpectRun(Run({"catalog"}),
              "summary: events:5 catalogued:4 norecord:0 unreadable:1\n", 70);
    EXPECT_EQ(Dump().find("105_5|"), std::string::npos);
    EXPECT_NE(Dump().find("104_4|"), std::string::npos);
  }
  int named = 0;
  for (const log_line& line : Log()) {
    named += line.message.rfind("fail: parse <105_5/record.json>", 0) == 0;
  }
  EXPECT_EQ(named, 3);
}

// The catalog names the events whose directory is gone: before the first
// directory, between two, after the last, and where a file stands in the
// directory's place. A directory without its manifest is no such event.
TEST_F(CatalogTest, VerifyNamesTheCataloguedEventsWhoseDirectoryIsGone) {
  orvim::sim::Scenario scenario;
  for (uint64_t id = 1; id <= 6; ++id) {
    AddEventWithImages(scenario, id, 100 + static_cast<int64_t>(id), 1);
  }
  Serve(scenario);
  ASSERT_EQ(Run({"sync", "100", "106"}).status, 0);
  for (const char* gone : {"101_1", "102_2", "104_4", "106_6"}) {
    std::filesystem::remove_all(root_ + "/" + gone);
  }
  ASSERT_TRUE(WriteFile(root_ + "/102_2", "a file"));
  ASSERT_EQ(unlink((root_ + "/105_5/.sha256").c_str()), 0);
  ExpectRun(Run({"verify"}),
            "absent 101_1\n"
            "absent 102_2\n"
            "absent 104_4\n"
            "incomplete 105_5\n"
            "catalog-extra 105_5\n"
            "absent 106_6\n"
            "summary: events:2 intact:1 damaged:0 incomplete:1 absent:4 "
            "norecord:0 catalog:1\n",
            70);
  EXPECT_EQ(Log().back().message,
            "done: verify <" + root_ +
                "> (events:2, intact:1, damaged:0, incomplete:1, absent:4, "
                "norecord:0, catalog:1)");
  // A catalog made again from the tree lists none of them.
  ASSERT_EQ(Run({"catalog"}).status, 0);
  ExpectRun(Run({"verify"}),
            "incomplete 105_5\n"
            "summary: events:2 intact:1 damaged:0 incomplete:1 absent:0 "
            "norecord:0 catalog:0\n",
            70);
}

// A catalog that is sound but not this program's to write is left as it
// is: sync stops before any station call or file, and only a rebuild by
// hand, which the operator asks for, may replace it.
TEST_F(CatalogTest, ACatalogNotOursToWriteStopsSyncBeforeAnyEvent) {
  orvim::sim::Scenario scenario;
  AddEventWithImages(scenario, 1, 100, 1);
  Serve(scenario);
  const struct {
    const char* what;
    std::function<void()> spoil;
    std::string reason;  // the end of the log's line
  } cases[] = {
      {"newer schema",
       [&] {
         sqlite_connection db(Catalog());
         ASSERT_EQ(db.Exec("PRAGMA user_version = 2"), SQLITE_OK);
       },
       "(schema version 2 is newer than 1)"},
      {"another program's database",
       [&] {
         sqlite_connection db(Catalog());
         ASSERT_EQ(db.Exec("CREATE TABLE t (x)"), SQLITE_OK);
       },
       "(not a catalog)"},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    root_ = dir_.path() + "/spoilt-" + std::to_string(index++);
    ASSERT_EQ(mkdir(root_.c_str(), 0755), 0);
    c.spoil();
    const std::string before = ReadFile(Catalog());
    const size_t calls = Requests().size();
    ExpectRun(
        Run({"sync", "100", "100"}),
        "stopped: catalog " + Catalog() + " cannot be used: see the log\n", 70);
    EXPECT_EQ(ReadTree(root_), tree_t{});
    EXPECT_EQ(Requests().size(), calls);
    EXPECT_EQ(ReadFile(Catalog()), before);
    EXPECT_EQ(Log().back().message,
              "fail: catalog <" + Catalog() + "> " + c.reason);
    EXPECT_EQ(KeptAside(), std::vector<std::string>{});
    const process_result verified = Run({"verify"});
    EXPECT_EQ(verified.status, 70);
    EXPECT_EQ(verified.out.substr(0, 26), "unreadable catalog.sqlite\n");
    EXPECT_EQ(Run({"catalog"}).status, 70);
    EXPECT_EQ(ReadFile(Catalog()), before);
  }
}

// A station that names itself, with aEvents events from second 101 on,
// two pictures each, whose plates are aPlate.
orvim::sim::Scenario NamedStation(uint64_t aEvents,
                                  const std::string& aPlate = "P") {
  orvim::sim::Scenario scenario;
  kelto::KeltoInfoResponse* info = scenario.mutable_info();
  info->set_uuid("station-1");
  info->set_vendor("Vendor");
  info->set_name("Ring \"road\" north");
  info->set_road("A1");
  info->set_latitude(49.5);
  info->set_longitude(17.25);
  kelto::KeltoLane* lane = info->add_lanes();
  lane->set_index(1);
  lane->set_name("PI-PL-W1");
  lane->set_direction("west");
  for (uint64_t id = 1; id <= aEvents; ++id) {
    AddEventWithImages(scenario, id, 100 + static_cast<int64_t>(id), 2)
        ->mutable_event()
        ->set_vrp(aPlate + std::to_string(id));
  }
  return scenario;
}

// A damaged catalog is not written into, nor a reason to fail run after
// run: the next sync or repair builds it again from the tree, with the
// station that state.json keeps, keeps the damaged file aside without
// overwriting one kept earlier, and says so before its summary. A report,
// which holds no lock, only says that it is damaged.
TEST_F(CatalogTest, ADamagedCatalogIsRebuiltByTheNextRunThatWritesIt) {
  Serve(NamedStation(6));
  const struct {
    const char* what;
    std::function<void()> spoil;
    std::string reason;
    const char* command;
  } cases[] = {
      {"zeroed pages", [&] { ZeroPages(2, 3); },
       "database disk image is malformed", "sync"},
      {"zeroed pages", [&] { ZeroPages(2, 3); },
       "database disk image is malformed", "repair"},
      {"not a database",
       [&] { ASSERT_TRUE(WriteFile(Catalog(), std::string(8192, 'x'))); },
       "file is not a database", "sync"},
      {"not a database",
       [&] { ASSERT_TRUE(WriteFile(Catalog(), std::string(8192, 'x'))); },
       "file is not a database", "repair"},
      {"zeroed pages", [&] { ZeroPages(2, 3); },
       "database disk image is malformed", "catalog"},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " " + c.command);
    root_ = dir_.path() + "/spoilt-" + std::to_string(index++);
    ASSERT_EQ(Run({"sync", "100", "106"}).status, 0);
    const std::string built = Dump();
    ASSERT_NE(built.find("station-1|Ring \"road\" north|A1|49.5|17.25|"),
              std::string::npos)
        << built;
    c.spoil();
    const std::string spoilt = ReadFile(Catalog());

    const process_result report = Run({"report"});
    ExpectRun(report,
              "stopped: catalog " + Catalog() +
                  " is damaged: the next sync or repair builds it again, as "
                  "orvim-archive catalog does\n",
              70);
    // Nor do the other readers: they find the damage, and refuse it.
    EXPECT_EQ(Run({"status"}).status, 70);
    EXPECT_EQ(Run({"events", "100", "106"}).status, 70);
    EXPECT_EQ(ReadFile(Catalog()), spoilt);

    // Names taken by catalogs kept earlier, for every second the run may
    // start in.
    const int64_t start = static_cast<int64_t>(time(nullptr));
    std::vector<std::string> earlier;
    for (int64_t second = start; second <= start + 10; ++second) {
      earlier.push_back("catalog.sqlite.damaged-" + std::to_string(second));
      ASSERT_TRUE(WriteFile(root_ + "/" + earlier.back(), earlier.back()));
    }
    const process_result healed = Run({c.command});
    std::vector<std::string> kept = KeptAside();
    for (const std::string& name : earlier) {
      EXPECT_EQ(ReadFile(root_ + "/" + name), name);
      kept.erase(std::remove(kept.begin(), kept.end(), name), kept.end());
    }
    ASSERT_EQ(kept.size(), 1u);
    const std::string& aside = kept.front();
    EXPECT_EQ(aside.substr(aside.size() - 2), ".2") << aside;
    EXPECT_EQ(ReadFile(root_ + "/" + aside), spoilt);
    const std::string line =
        "catalog rebuilt: " + c.reason + " (damaged one kept as " + aside + ")";
    if (std::string(c.command) == "sync") {
      ExpectSync(healed, 0, {line},
                 "seen:6 exported:0 skipped:6 failed:0 bytes:0");
    } else if (std::string(c.command) == "repair") {
      ExpectRun(healed,
                line + "\nsummary: found:0 repaired:0 gone:0 failed:0\n", 0);
    } else {
      ExpectRun(healed,
                line +
                    "\nsummary: events:6 catalogued:6 norecord:0 "
                    "unreadable:0\n",
                0);
    }
    EXPECT_EQ(Dump(), built);
    EXPECT_EQ(CountMessage(Log(), "done: catalog <" + Catalog() +
                                      "> (rebuilt: " + c.reason + "; kept as " +
                                      aside + ")"),
              1);
    // The command made by hand holds the lock but keeps no state.
    if (std::string(c.command) != "catalog") {
      EXPECT_GE(ReadState(root_).catalog_checked(), start);
    }
    EXPECT_EQ(Run({"verify"}).status, 0);
    EXPECT_EQ(Run({"report"}).status, 0);
  }
}

// Damage inside a tree, which the look at every opening does not reach,
// is found by the whole check, once a day: state.json keeps when it ran.
TEST_F(CatalogTest, DamageInsideATreeIsFoundByTheDailyWholeCheck) {
  // Long plates, for an events table of many pages.
  Serve(NamedStation(40, std::string(1500, 'W')));
  const int64_t start = static_cast<int64_t>(time(nullptr));
  ASSERT_EQ(Run({"sync", "100", "140"}).status, 0);
  orvim::archive::ArchiveState state = ReadState(root_);
  EXPECT_GE(state.catalog_checked(), start);
  const std::string built = Dump();
  ZeroMiddleLeaf("events");

  // Checked less than a day ago: the run does not read every page.
  ExpectSync(Run({"sync", "100", "140"}), 0, {},
             "seen:40 exported:0 skipped:40 failed:0 bytes:0");
  EXPECT_EQ(ReadState(root_).catalog_checked(), state.catalog_checked());
  EXPECT_EQ(KeptAside(), std::vector<std::string>{});

  // A day later, it does.
  state = ReadState(root_);
  state.set_catalog_checked(state.catalog_checked() - 86400);
  std::string json;
  ASSERT_TRUE(google::protobuf::util::MessageToJsonString(state, &json).ok());
  ASSERT_TRUE(WriteFile(root_ + "/state.json", json));
  const int64_t later = static_cast<int64_t>(time(nullptr));
  const process_result healed = Run({"sync", "100", "140"});
  EXPECT_EQ(healed.status, 0) << healed.out;
  const std::vector<std::string> lines = SplitLines(healed.out);
  ASSERT_EQ(lines.size(), 2u) << healed.out;
  EXPECT_EQ(lines[0].rfind("catalog rebuilt: ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(" (damaged one kept as catalog.sqlite.damaged-"),
            std::string::npos)
      << lines[0];
  EXPECT_EQ(KeptAside().size(), 1u);
  int checks = 0;
  for (const log_line& line : Log()) {
    checks +=
        line.message.rfind("fail: quick_check <" + Catalog() + "> (", 0) == 0;
  }
  EXPECT_EQ(checks, 1);
  EXPECT_GE(ReadState(root_).catalog_checked(), later);
  EXPECT_EQ(Dump(), built);
  EXPECT_EQ(Run({"verify"}).status, 0);
}

// Damage that a run meets past what the opening looked at stops that run,
// as a catalog that cannot be written does, and the next run checks the
// catalog whole and builds it again.
TEST_F(CatalogTest, DamageMetInARunIsMendedByTheNextRun) {
  Serve(NamedStation(40, std::string(1500, 'W')));
  ASSERT_EQ(Run({"sync", "100", "140"}).status, 0);
  ZeroMiddleLeaf("events");
  // Every event written again, and its rows with it.
  const process_result met =
      Run({"sync", "100", "140", "refresh=1", "parallel=1"});
  EXPECT_EQ(met.status, 70);
  EXPECT_EQ(SplitLines(met.out).back(), "stopped: catalog " + Catalog() +
                                            " cannot be written: see the log");
  EXPECT_EQ(ReadState(root_).catalog_checked(), 0);
  EXPECT_EQ(CountMessage(Log(), "fail: catalog <" + Catalog() +
                                    "> (damaged; checked whole next)"),
            1);
  const process_result healed = Run({"sync", "100", "140"});
  EXPECT_EQ(healed.status, 0) << healed.out;
  EXPECT_EQ(healed.out.rfind("catalog rebuilt: ", 0), 0u) << healed.out;
  EXPECT_EQ(KeptAside().size(), 1u);
  sqlite_connection db(Catalog());
  EXPECT_EQ(db.Rows("SELECT count(*) FROM events"), "40\n");
  EXPECT_EQ(Run({"verify"}).status, 0);
}

// A catalog made again from the tree, after the file was lost, has the
// station that state.json keeps.
TEST_F(CatalogTest, ACatalogMadeAgainAfterItsLossHasItsStation) {
  const orvim::sim::Scenario scenario = NamedStation(2);
  Serve(scenario);
  ASSERT_EQ(Run({"sync", "100", "102"}).status, 0);
  EXPECT_TRUE(MessageDifferencer::Equals(ReadState(root_).station_info(),
                                         scenario.info()));
  const std::string built = Dump();
  ASSERT_EQ(unlink(Catalog().c_str()), 0);
  ExpectRun(Run({"catalog"}),
            "summary: events:2 catalogued:2 norecord:0 unreadable:0\n", 0);
  EXPECT_EQ(Dump(), built);
  sqlite_connection db(Catalog());
  EXPECT_EQ(db.Rows("SELECT vendor, lanes FROM station"),
            "Vendor|[{\"index\":1,\"name\":\"PI-PL-W1\",\"description\":\"\","
            "\"direction\":\"west\"}]\n");
}

// A symbolic link in the catalog's place is refused by every command, as
// one in the state's place is: the file it points to is never read or
// written, and the log says why.
TEST_F(CatalogTest, ALinkedCatalogIsRefusedByEveryCommand) {
  Serve(NamedStation(2));
  ASSERT_EQ(Run({"sync", "100", "102"}).status, 0);
  const std::string elsewhere = dir_.path() + "/elsewhere.sqlite";
  ASSERT_EQ(rename(Catalog().c_str(), elsewhere.c_str()), 0);
  ASSERT_EQ(symlink(elsewhere.c_str(), Catalog().c_str()), 0);
  const std::string before = ReadFile(elsewhere);
  const std::string refused =
      "fail: catalog <" + Catalog() + "> (a symbolic link, refused)";
  const std::vector<std::vector<std::string>> commands = {
      {"sync", "100", "102"},
      {"repair"},
      {"catalog"},
      {"verify"},
      {"events", "100", "102"},
      {"stats", "100", "102", "by=lane"},
      {"report"},
      {"prune", "older-than=1"},
      {"status"},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command.front());
    const int logged = CountMessage(Log(), refused);
    EXPECT_EQ(Run(command).status, 70);
    EXPECT_GT(CountMessage(Log(), refused), logged);
    struct stat st;
    ASSERT_EQ(lstat(Catalog().c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFile(elsewhere), before);
    EXPECT_EQ(KeptAside(), std::vector<std::string>{});
  }
  EXPECT_TRUE(Exists(root_ + "/101_1/.sha256")) << "pruned";

  // A root reached through a link, as a service manager's state directory
  // is, is the operator's choice: its catalog is used by the commands that
  // write nothing else.
  const std::string real = dir_.path() + "/real-root";
  root_ = real;
  ASSERT_EQ(Run({"sync", "100", "102"}).status, 0);
  root_ = dir_.path() + "/linked-root";
  ASSERT_EQ(symlink(real.c_str(), root_.c_str()), 0);
  for (const std::vector<std::string>& command : commands) {
    const std::string& name = command.front();
    if (name != "catalog" && name != "verify" && name != "events" &&
        name != "stats" && name != "status") {
      continue;
    }
    SCOPED_TRACE("linked root: " + name);
    EXPECT_EQ(Run(command).status, 0);
  }
}

TEST_F(CatalogTest, ALockHeldTooLongFailsAfterABoundedWait) {
  orvim::sim::Scenario scenario;
  AddEventWithImages(scenario, 1, 100, 1);
  Serve(scenario);
  ASSERT_EQ(Run({"sync", "100", "100"}).status, 0);
  sqlite_connection other(Catalog());
  // Another writer: an exclusive lock, which not even readers pass.
  ASSERT_EQ(other.Exec("PRAGMA locking_mode = EXCLUSIVE"), SQLITE_OK);
  ASSERT_EQ(other.Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
  ExpectRun(Run({"sync", "100", "100", "refresh=1"}),
            "stopped: catalog " + Catalog() + " cannot be used: see the log\n",
            70);
  EXPECT_EQ(Log().back().message.rfind("fail: catalog <" + Catalog() + ">", 0),
            0u)
      << Log().back().message;
  ASSERT_EQ(other.Exec("COMMIT"), SQLITE_OK);
}

TEST_F(CatalogTest, ReadersAndSyncNeverWaitForEachOther) {
  orvim::sim::Scenario scenario;
  for (uint64_t id = 1; id <= 12; ++id) {
    AddEventWithImages(scenario, id, 100 + static_cast<int64_t>(id), 1);
  }
  orvim::sim::Fault* slow = scenario.add_faults();
  slow->set_method("LoadVehicleEventImages");
  slow->set_delay_ms(250);
  Serve(scenario);
  ASSERT_EQ(Run({"sync", "101", "101"}).status, 0);

  // A reader holds a read transaction open all through the sync.
  sqlite_connection reader(Catalog());
  ASSERT_EQ(reader.Exec("BEGIN"), SQLITE_OK);
  ASSERT_EQ(reader.Rows("SELECT count(*) FROM events"), "1\n");
  background_process sync({"/usr/bin/env", "ROOT_DIR=" + root_,
                           "RPC_TARGET=" + target_, "JOTRA_LOG_FILE=" + log_,
                           program_, "sync", "100", "112", "parallel=1"});
  // Other readers see the rows come in, one committed batch after another,
  // while the sync goes on: the run takes about three times as long as a
  // batch may stay open, so that some rows, and not yet all, are committed
  // for a good while before it ends. Rows never go away.
  int reads = 0;
  int previous = 1;
  std::set<int> between;
  while (!sync.Wait(milliseconds(50)).has_value()) {
    sqlite_connection another(Catalog());
    const std::string seen = another.Rows("SELECT count(*) FROM events");
    ASSERT_FALSE(seen.empty());
    const int count = std::stoi(seen);
    EXPECT_GE(count, previous);
    previous = count;
    if (count > 1 && count < 12) between.insert(count);
    ++reads;
  }
  EXPECT_EQ(*sync.Wait(milliseconds(0)), 0) << sync.ReadRest();
  EXPECT_GT(reads, 5);
  EXPECT_FALSE(between.empty()) << "nothing committed before the run ended";
  // The old reader still sees its own moment.
  EXPECT_EQ(reader.Rows("SELECT count(*) FROM events"), "1\n");
  ASSERT_EQ(reader.Exec("COMMIT"), SQLITE_OK);
  EXPECT_EQ(reader.Rows("SELECT count(*) FROM events"), "12\n");
}

}  // namespace
}  // namespace orvim_test
