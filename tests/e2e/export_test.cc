// load-events against a simulated station: directories, event files,
// images, the requests sent and the failures.
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "src/orvim-proto/kelto.pb.h"
#include "tests/e2e/e2e_fixture.h"

namespace orvim_test {
namespace {

namespace kelto = com::orvimtek::kelto;

// The one lane that load-events asks for, as the request check below shows, so events meant for
// export are put on it.
const char kLane[] = "PI-PL-W1";

// An event with every field that the event file shows set.
orvim::sim::Event* AddFullEvent(orvim::sim::Scenario& aScenario) {
  orvim::sim::Event* event = AddEvent(aScenario, 7, 100, kLane);
  kelto::VehicleEvent* e = event->mutable_event();
  e->mutable_timestamp()->set_nanos(5);
  e->set_speed(87);
  e->set_acceleration(0);
  e->set_vrp("WPI 4711");
  // Differs from vrp in the last character alone, so swapped plates would show.
  e->set_vrp_back("WPI 471l");
  e->set_vrp_confidence(93);
  e->set_axles(5);
  e->set_layout("1-2-2");
  e->set_vehicle_class(11);
  e->set_gvw(41250);
  e->set_height(398);
  e->set_width(255);
  e->set_length(1650);
  e->add_violations("overweight");
  e->add_violations("axle \"3\"");
  e->add_errors("plate-back");
  e->set_duration(412);
  e->set_road_temperature(-7);
  // The event file leaves out these last three values: kFullEventText has no place for them.
  e->set_vrp_distance(2);
  e->set_vrp_back_confidence(80);
  e->set_vrp_back_distance(1);
  return event;
}

// Compared byte for byte, so the uneven blanks matter: a blank follows the colon from vrp on, but
// not in the four fields before it. Each violation and error is followed by a semicolon, the last
// one too.
const char kFullEventText[] =
    "{\"event_id\":7,\"timestamp\":\"100.5\",\"speed\":87,\"acceleration\":0,"
    "\"vrp\": \"WPI 4711\",\"vrp_back\": \"WPI 471l\",\"vrp_confidence\": 93,"
    "\"axles\": 5,\"layout\": \"1-2-2\",\"vehicle_class\": 11,"
    "\"gvw\": 41250,\"vehicle_height\": 398,\"vehicle_width\": 255,"
    "\"vehicle_length\": 1650,\"lane\": \"PI-PL-W1\","
    "\"violations\": \"overweight;axle \"3\";\",\"errors\": \"plate-back;\","
    "\"duration\": 412,\"road_temperature\": -7}";

TEST_F(E2eTest, ExportWritesEventFilesImagesAndLogs) {
  orvim::sim::Scenario scenario;
  orvim::sim::Event* full = AddFullEvent(scenario);
  AddImage(full, "ov-1", 0, "\xFF\xD8 first picture \x00\xFF\xD9");
  // The length is given because the data begins with a zero byte; a plain literal would end there
  // and give an empty image.
  AddImage(full, "full", 4, std::string("\0\1\2", 3));
  AddImage(full, "empty", 5, "");
  orvim::sim::Event* bare = AddEvent(scenario, 8, 150, kLane);
  bare->mutable_event()->mutable_timestamp()->set_nanos(250000000);
  // The same id and type give the same file name, id_dup_type_2.jpeg, so the second image replaces
  // the first; the expected log has a line for both writes.
  AddImage(bare, "dup", 2, "older");
  AddImage(bare, "dup", 2, "newer");
  Serve(scenario);

  ExpectRun(Run({"load-events", "100", "200"}), "", 0);

  // A directory is named by the event's seconds and its id: 100 and 7 give 100_7.
  const std::string dir7 = root_ + "/100_7";
  EXPECT_EQ(ReadFile(dir7 + "/event.json"), kFullEventText);
  EXPECT_EQ(ReadFile(dir7 + "/id_ov-1_type_0.jpeg"),
            "\xFF\xD8 first picture \x00\xFF\xD9");
  EXPECT_EQ(ReadFile(dir7 + "/id_full_type_4.jpeg"), std::string("\0\1\2", 3));
  // An image without bytes still gets a file, which a check of the content alone might not show.
  EXPECT_TRUE(Exists(dir7 + "/id_empty_type_5.jpeg"));
  EXPECT_EQ(ReadFile(dir7 + "/id_empty_type_5.jpeg"), "");
  const std::string dir8 = root_ + "/150_8";
  // Fields that were not set on this event appear as 0 or as empty strings instead of being left
  // out.
  EXPECT_EQ(ReadFile(dir8 + "/event.json"),
            "{\"event_id\":8,\"timestamp\":\"150.250000000\",\"speed\":0,"
            "\"acceleration\":0,\"vrp\": \"\",\"vrp_back\": \"\","
            "\"vrp_confidence\": 0,\"axles\": 0,\"layout\": \"\","
            "\"vehicle_class\": 0,\"gvw\": 0,\"vehicle_height\": 0,"
            "\"vehicle_width\": 0,\"vehicle_length\": 0,"
            "\"lane\": \"PI-PL-W1\",\"violations\": \"\",\"errors\": \"\","
            "\"duration\": 0,\"road_temperature\": 0}");
  EXPECT_EQ(ReadFile(dir8 + "/id_dup_type_2.jpeg"), "newer");

  // The order is part of the check: an event's file is written before its images arrive, and its
  // images are written before the next event is handled.
  const std::vector<std::string> expected = {
      "done: getenv <RPC_TARGET> (" + target_ + ")",
      "done: getenv <ROOT_DIR> (" + root_ + ")",
      "exec",
      "req lane PI-PL-W1",
      "done: GetLatestVehicleEvents, 2",
      "reply lane PI-PL-W1",
      "done: <" + dir7 + "/event.json>",
      "done: LoadVehicleEventImages",
      "done: <" + dir7 + "/id_ov-1_type_0.jpeg>",
      "done: <" + dir7 + "/id_full_type_4.jpeg>",
      "done: <" + dir7 + "/id_empty_type_5.jpeg>",
      "reply lane PI-PL-W1",
      "done: <" + dir8 + "/event.json>",
      "done: LoadVehicleEventImages",
      "done: <" + dir8 + "/id_dup_type_2.jpeg>",
      "done: <" + dir8 + "/id_dup_type_2.jpeg>",
      "done",
  };
  // Compared before the second run below, whose lines go to the same log.
  EXPECT_EQ(Messages(Log()), expected);

  // Exporting again writes every file anew into the existing directories.
  ASSERT_TRUE(WriteFile(dir7 + "/event.json",
                        "stale and longer than before"
                        " .............................."
                        "..............................."
                        "...............................~"
                        "..............................."
                        "..............................."
                        "..............................."
                        "........................"));
  ExpectRun(Run({"load-events", "100", "200"}), "", 0);
  EXPECT_EQ(ReadFile(dir7 + "/event.json"), kFullEventText);
}

TEST_F(E2eTest, ExportSendsTheFixedFiltersAndANewUuid) {
  orvim::sim::Scenario scenario;
  AddEvent(scenario, 21, 1000, kLane);
  Serve(scenario);
  ExpectRun(Run({"load-events", "900", "1100"}), "", 0);
  ExpectRun(Run({"load-events", "-5", "-1"}), "", 0);

  const std::vector<station_sim::recorded_request> requests = Requests();
  // The first run makes two calls, one for the events and one for the images of event 21. The
  // second makes only the events call, as no event lies between -5 and -1. The events calls are
  // therefore at index 0 and 2, and the images call at 1.
  ASSERT_EQ(requests.size(), 3u);
  std::string uuids[2];
  const struct {
    size_t index;
    int64_t from, to;
  } windows[] = {{0, 900, 1100}, {2, -5, -1}};
  for (int i = 0; i < 2; ++i) {
    const auto& recorded = requests[windows[i].index];
    // Fatal, because the bytes of another method's request would be read as the wrong message type
    // below.
    ASSERT_EQ(recorded.method, "GetLatestVehicleEvents");
    kelto::VehicleEventRequest request;
    ASSERT_TRUE(request.ParseFromString(recorded.wire));
    EXPECT_EQ(request.from().seconds(), windows[i].from);
    EXPECT_EQ(request.from().nanos(), 0);
    EXPECT_EQ(request.to().seconds(), windows[i].to);
    EXPECT_EQ(request.to().nanos(), 0);
    // has_limit and its like tell a field that was sent from one that merely reads as its default.
    EXPECT_TRUE(request.has_limit());
    EXPECT_EQ(request.limit(), 3u);
    EXPECT_TRUE(request.has_timeout());
    EXPECT_EQ(request.timeout(), 10u);
    EXPECT_TRUE(request.has_vrp());
    EXPECT_EQ(request.vrp(), "123456");
    EXPECT_TRUE(request.has_vrp_distance());
    EXPECT_EQ(request.vrp_distance(), 6u);
    ASSERT_EQ(request.lanes_size(), 1);
    EXPECT_EQ(request.lanes(0), kLane);
    // Lower-case hexadecimal digits in groups of 8, 4, 4, 4 and 12; an upper-case digit would not
    // match.
    EXPECT_TRUE(std::regex_match(
        request.uuid(),
        std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-"
                   "[0-9a-f]{12}")))
        << request.uuid();
    uuids[i] = request.uuid();
  }
  // The two runs differ in their window, but the uuid has to be new for each run as well.
  EXPECT_NE(uuids[0], uuids[1]);

  ASSERT_EQ(requests[1].method, "LoadVehicleEventImages");
  kelto::VehicleEventImageRequest images;
  ASSERT_TRUE(images.ParseFromString(requests[1].wire));
  EXPECT_EQ(images.event_id(), 21u);
  // Unlike the events request, which carries a timeout of 10, the images request leaves the field
  // unset.
  EXPECT_FALSE(images.has_timeout());
  ASSERT_EQ(images.types_size(), 6);
  // Types 0 to 5 are asked for by name and in this order, not by leaving the list empty.
  for (int type = 0; type < 6; ++type) EXPECT_EQ(images.types(type), type);
}

TEST_F(E2eTest, ExportDirectoryNamesFollowTheRootAsGiven) {
  orvim::sim::Scenario scenario;
  orvim::sim::Event* event = AddEvent(scenario, 3, 0, kLane);
  // An event without a timestamp counts as second 0: it falls within -100 to 100 and its directory
  // is 0_3. The event at -20 keeps its sign, which gives -20_4.
  event->mutable_event()->clear_timestamp();
  AddEvent(scenario, 4, -20, kLane);
  Serve(scenario);

  const std::string slashed = dir_.path() + "/slashed/";
  // The test does not create this directory, so the program has to make the root as well as the
  // event directories.
  ExpectRun(Run({"load-events", "-100", "100"}, {{"ROOT_DIR", slashed}}), "",
            0);
  // rfind with position 0 can match only at the start, so a result of 0 means that the file begins
  // with this text.
  EXPECT_EQ(ReadFile(slashed + "0_3/event.json")
                .rfind("{\"event_id\":3,\"timestamp\":\"0.0\",\"speed\":", 0),
            0u);
  EXPECT_TRUE(Exists(slashed + "-20_4/event.json"));
  // The root is used as given, so its trailing slash doubles in the paths.
  EXPECT_EQ(CountMessage(Log(), "done: <" + slashed + "/0_3/event.json>"), 1);
}

TEST_F(E2eTest, ExportOfAnEmptyWindow) {
  orvim::sim::Scenario scenario;
  // Second 5000 lies outside the window from 100 to 200, so the station has an event but returns
  // none.
  AddEvent(scenario, 1, 5000, kLane);
  Serve(scenario);
  ExpectRun(Run({"load-events", "100", "200"}), "", 0);
  const std::vector<std::string> messages = Messages(Log());
  // Guards the index below: with fewer than two messages, size() - 2 would wrap around to a huge
  // number.
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[messages.size() - 2], "done: GetLatestVehicleEvents, 0");
  EXPECT_EQ(messages.back(), "done");
  // Without an event there is no images call, and an empty window still counts as success.
  EXPECT_EQ(Requests().size(), 1u);
}

TEST_F(E2eTest, ExportOfImagesFarAboveFourMebibytes) {
  orvim::sim::Scenario scenario;
  orvim::sim::Event* event = AddEvent(scenario, 9, 100, kLane);
  // 1.5 MiB for each of six types makes 9 MiB for the event, more than twice the size in the
  // test's name.
  std::string data(1536 * 1024, '\0');
  for (int type = 0; type < 6; ++type) {
    // One byte in each 4096 is set to the block's number plus 31 for each type, cut to a byte, so
    // that swapped images or misplaced blocks show. Block 3 of type 2 gets 2 * 31 + 3 = 65.
    for (size_t i = 0; i < data.size(); i += 4096) {
      data[i] = static_cast<char>(type * 31 + i / 4096);
    }
    AddImage(event, "big" + std::to_string(type), type, data);
  }
  Serve(scenario);
  ExpectRun(Run({"load-events", "0", "1000"}), "", 0);
  for (int type = 0; type < 6; ++type) {
    EXPECT_EQ(ReadFile(root_ + "/100_9/id_big" + std::to_string(type) +
                       "_type_" + std::to_string(type) + ".jpeg"),
              scenario.events(0).images().items(type).data());
  }
}

TEST_F(E2eTest, PictureAboveFiftyMillionBytesIsExportedAndListed) {
  // Responses this large are read from one block.
  orvim::sim::Scenario scenario;
  orvim::sim::Event* event = AddEvent(scenario, 9, 100, kLane);
  // One byte more than fifty million, so the picture alone is over the limit in the test's name.
  std::string data(50000001, '\0');
  // Marks 4093 bytes apart fall at a different offset in each successive 4096-byte block, so data
  // shifted by whole blocks would not look the same.
  for (size_t i = 0; i < data.size(); i += 4093) {
    data[i] = static_cast<char>(i / 4093);
  }
  AddImage(event, "huge", 4, data);
  Serve(scenario);
  ExpectRun(Run({"load-events", "0", "1000"}), "", 0);
  // Compared inside EXPECT_TRUE, since a failing EXPECT_EQ would try to print both pictures.
  EXPECT_TRUE(ReadFile(root_ + "/100_9/id_huge_type_4.jpeg") == data);
  ExpectRun(Run({"load-images", "9"}),
            "done: LoadVehicleEventImages req 6 reply 1\n"
            "index 0 type 4 id huge\n",
            0);
}

TEST_F(E2eTest, FailedImageCallStopsTheExportAtThatEvent) {
  orvim::sim::Scenario scenario;
  AddImage(AddEvent(scenario, 1, 101, kLane), "a", 0, "one");
  AddImage(AddEvent(scenario, 2, 102, kLane), "b", 0, "two");
  AddImage(AddEvent(scenario, 3, 103, kLane), "c", 0, "three");
  // The fault names event 2, so the images call for event 1 succeeds and the run gets past it
  // before failing.
  orvim::sim::Fault* fault = scenario.add_faults();
  fault->set_method("LoadVehicleEventImages");
  fault->set_event_id(2);
  fault->set_code(orvim::sim::INTERNAL);
  fault->set_message("camera offline");
  fault->set_details("cam-2");
  Serve(scenario);

  // What was exported before the failure stays on disk, but the status is 70 and nothing goes to
  // standard output.
  ExpectRun(Run({"load-events", "100", "200"}), "", 70);
  EXPECT_EQ(ReadFile(root_ + "/101_1/id_a_type_0.jpeg"), "one");
  // The event file is written before the images are requested, so it exists although its images
  // never came.
  EXPECT_TRUE(Exists(root_ + "/102_2/event.json"));
  EXPECT_FALSE(Exists(root_ + "/102_2/id_b_type_0.jpeg"));
  EXPECT_FALSE(Exists(root_ + "/103_3"));
  const std::vector<log_line> log = Log();
  EXPECT_EQ(CountMessage(log,
                         "fail: LoadVehicleEventImages error-code <13> "
                         "(error-text:<camera offline>, error-info:<cam-2>)"),
            1);
  // A full export ends with a line that is just "done"; the lines of single steps carry more text
  // and do not count.
  EXPECT_EQ(CountMessage(log, "done"), 0);
  EXPECT_EQ(Requests().size(), 3u);  // no image request for the third event
}

TEST_F(E2eTest, FailedEventsCallWritesNothing) {
  orvim::sim::Scenario scenario;
  AddEvent(scenario, 1, 101, kLane);
  // No event id is set here, as the events call is not about a single event.
  orvim::sim::Fault* fault = scenario.add_faults();
  fault->set_method("GetLatestVehicleEvents");
  fault->set_code(orvim::sim::UNAVAILABLE);
  fault->set_message("down");
  Serve(scenario);
  ExpectRun(Run({"load-events", "100", "200"}), "", 70);
  EXPECT_EQ(CountMessage(Log(),
                         "fail: GetLatestVehicleEvents error-code <14> "
                         "(error-text:<down>, error-info:<>)"),
            1);
  // Event 1 lies within the window, so only the failed call keeps its directory from being made.
  EXPECT_FALSE(Exists(root_ + "/101_1"));
}

TEST_F(E2eTest, UnwritableOutputEndsTheRun) {
  orvim::sim::Scenario scenario;
  AddImage(AddEvent(scenario, 1, 101, kLane), "a", 0, "one");
  Serve(scenario);

  // The root is a file: no event directory can be made.
  const std::string file = dir_.path() + "/plain-file";
  ASSERT_TRUE(WriteFile(file, "x"));
  // ROOT_DIR in the changes replaces root_ for this run alone. The failure to make the root does
  // not end the run: making the event directory is still tried, and logged as a second failure.
  ExpectRun(Run({"load-events", "100", "200"}, {{"ROOT_DIR", file}}), "", 70);
  std::vector<log_line> log = Log();
  EXPECT_EQ(CountMessage(log, "fail: mkdir <" + file + ">"), 1);
  EXPECT_EQ(CountMessage(log, "fail: mkdir <" + file + "/101_1>"), 1);

  // The event file's name is taken by a directory: the written file cannot
  // take its place, and it is removed.
  ASSERT_EQ(mkdir(root_.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((root_ + "/101_1").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((root_ + "/101_1/event.json").c_str(), 0755), 0);
  // The status is 70 as in the run above, but this failure also prints FAIL on standard output.
  ExpectRun(Run({"load-events", "100", "200"}), "FAIL\n", 70);
  log = Log();
  EXPECT_EQ(CountMessage(log, "fail: rename <" + root_ +
                                  "/101_1/event.json> (Is a directory)"),
            1);
  EXPECT_EQ(log.back().level, "ERROR");
  // The listing would show a temporary file left behind. It also shows no image, so the run ended
  // at the event file.
  EXPECT_EQ(ListDirectory(root_ + "/101_1"),
            std::vector<std::string>{"event.json"});
}

TEST_F(E2eTest, StationImageIdsNeverLeadOutOfTheEventDirectory) {
  // A path upwards, a path into a subdirectory and an id with a zero byte inside. The last needs
  // its length, or it would be cut to "a".
  const std::string ids[] = {"../../escape", "sub/x", std::string("a\0b", 3)};
  for (const std::string& id : ids) {
    orvim::sim::Scenario scenario;
    orvim::sim::Event* event = AddEvent(scenario, 1, 101, kLane);
    AddImage(event, "fine", 0, "ok");
    AddImage(event, id, 1, "evil");
    Serve(scenario);
    ExpectRun(Run({"load-events", "100", "200"}), "FAIL\n", 70);
    const std::vector<log_line> log = Log();
    // Earlier rounds wrote to the same log, so only the last line belongs to this one. c_str()
    // ends the id at its zero byte, so the third round expects <a>.
    EXPECT_EQ(log.back().message,
              "fail: image id <" + std::string(id.c_str()) + ">");
    // The good image comes first and is still not written: the ids are checked before the first
    // image is stored, so one bad id rejects the event's whole set.
    EXPECT_FALSE(Exists(root_ + "/101_1/id_fine_type_0.jpeg"));
  }
  EXPECT_FALSE(Exists(dir_.path() + "/escape_type_1.jpeg"));
  EXPECT_FALSE(Exists(root_ + "/101_1/id_sub"));
}

}  // namespace
}  // namespace orvim_test
