// load-events when writing goes wrong: a full disk, a run killed in the
// middle, a link planted under a final name, an output root that is not
// absolute. A file under its final name always holds exactly the bytes the
// station sent; temporary files begin with "." and are removed after every
// failure the program sees.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/private_mount.h"

namespace orvim_test {
namespace {

const char kLane[] = "PI-PL-W1";

bool IsTemporary(const std::string& aName) { return aName[0] == '.'; }

// Checks that every file under a final name in the event directories of
// aRoot holds what the same file of the complete export aReference holds.
// Returns the number of temporary files seen.
int ExpectOnlyWholeFiles(const std::string& aRoot,
                         const std::string& aReference) {
  int temporary = 0;
  for (const std::string& dir : ListDirectory(aRoot)) {
    for (const std::string& name : ListDirectory(aRoot + "/" + dir)) {
      const std::string path = dir + "/" + name;
      if (IsTemporary(name)) {
        ++temporary;
        continue;
      }
      EXPECT_TRUE(Exists(aReference + "/" + path)) << path;
      EXPECT_TRUE(ReadFile(aRoot + "/" + path) ==
                  ReadFile(aReference + "/" + path))
          << path << " is not whole";
    }
  }
  return temporary;
}

// Three events with six images of 1 MiB each, every image different.
orvim::sim::Scenario LargeExport() {
  orvim::sim::Scenario scenario;
  for (int event = 1; event <= 3; ++event) {
    orvim::sim::Event* e = AddEvent(scenario, event, 100 + event, kLane);
    for (int type = 0; type < 6; ++type) {
      std::string data(1024 * 1024, static_cast<char>(event * 16 + type));
      for (size_t i = 0; i < data.size(); i += 997) data[i] = 'x';
      AddImage(e, "img" + std::to_string(type), type, data);
    }
  }
  return scenario;
}

TEST_F(E2eTest, FullDiskLeavesNoFileUnderAFinalName) {
  orvim::sim::Scenario scenario;
  AddImage(AddEvent(scenario, 1, 101, kLane), "big", 0,
           std::string(512 * 1024, 'j'));
  Serve(scenario);
  const std::string reference = dir_.path() + "/reference";
  ExpectRun(Run({"load-events", "100", "200"}, {{"ROOT_DIR", reference}}), "",
            0);

  const std::string eventDir = root_ + "/101_1";
  const std::string eventFile = eventDir + "/event.json";
  const std::string image = eventDir + "/id_big_type_0.jpeg";
  const struct {
    const char* what;
    const char* options;
    bool fill;
    std::string failure;  // the last log line, or its beginning
    std::vector<std::string> left;
  } cases[] = {
      {"no inode left for a new file",
       "nr_inodes=2",
       false,
       "fail: fopen <" + eventFile + "> (No space left on device)",
       {}},
      {"no room: the small event file fails as it is closed",
       "size=64k",
       true,
       "fail: fclose <" + eventFile + "> (No space left on device)",
       {}},
      {"room for the event file only: the image fails while written",
       "size=128k",
       false,
       "fail: fwrite <" + image + "> (expected-size:524288, actual-size:",
       {"event.json"}},
  };
  ASSERT_EQ(mkdir(root_.c_str(), 0755), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string why;
    const auto disk = private_mount::Tmpfs(root_, c.options, &why);
    if (!disk) {
      GTEST_SKIP() << why;
    }
    if (c.fill) {
      ASSERT_TRUE(FillUp(root_));
    }

    ExpectRun(Run({"load-events", "100", "200"}), "FAIL\n", 70);
    const log_line last = Log().back();
    EXPECT_EQ(last.level, "ERROR");
    EXPECT_EQ(last.message.compare(0, c.failure.size(), c.failure), 0)
        << last.message;
    EXPECT_EQ(ListDirectory(eventDir), c.left);
    EXPECT_EQ(ExpectOnlyWholeFiles(root_, reference), 0);
  }
}

TEST_F(E2eTest, KilledExportLeavesOnlyWholeFiles) {
  Serve(LargeExport());
  const std::string reference = dir_.path() + "/reference";
  ExpectRun(Run({"load-events", "100", "200"}, {{"ROOT_DIR", reference}}), "",
            0);

  // No file may grow beyond 512 KiB: the kernel kills the run in the middle
  // of the first image, which was still unnamed and leaves nothing.
  const std::string limited = dir_.path() + "/limited";
  const process_result stopped =
      RunWrapped({"/usr/bin/prlimit", "--fsize=524288", "--core=0", "--"},
                 {"load-events", "100", "200"}, {{"ROOT_DIR", limited}});
  EXPECT_EQ(stopped.status, 128 + SIGXFSZ);
  EXPECT_EQ(stopped.err, "");
  EXPECT_EQ(ExpectOnlyWholeFiles(limited, reference), 0);
  EXPECT_EQ(ListDirectory(limited + "/101_1"),
            std::vector<std::string>{"event.json"});

  // Killed from outside at moments spread over the export.
  for (const char* delay : {"0.02", "0.05", "0.1", "0.2", "0.4"}) {
    SCOPED_TRACE(delay);
    const std::string root = dir_.path() + "/killed-" + delay;
    const process_result killed =
        RunWrapped({"/usr/bin/timeout", "-s", "KILL", delay},
                   {"load-events", "100", "200"}, {{"ROOT_DIR", root}});
    EXPECT_TRUE(killed.status == 0 || killed.status == 128 + SIGKILL)
        << killed.status;
    ExpectOnlyWholeFiles(root, reference);
  }
}

TEST_F(E2eTest, LinkUnderAFinalNameIsReplacedNotFollowed) {
  orvim::sim::Scenario scenario;
  AddImage(AddEvent(scenario, 1, 101, kLane), "a", 0, "picture");
  Serve(scenario);
  const std::string eventDir = root_ + "/101_1";
  ASSERT_EQ(mkdir(root_.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(eventDir.c_str(), 0755), 0);
  const std::string outside = dir_.path() + "/outside";
  ASSERT_TRUE(WriteFile(outside, "keep"));
  ASSERT_EQ(symlink(outside.c_str(), (eventDir + "/event.json").c_str()), 0);
  ASSERT_EQ(symlink("/dev/full", (eventDir + "/id_a_type_0.jpeg").c_str()), 0);

  ExpectRun(Run({"load-events", "100", "200"}), "", 0);
  EXPECT_EQ(ReadFile(outside), "keep");
  struct stat st;
  ASSERT_EQ(lstat((eventDir + "/event.json").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(ReadFile(eventDir + "/event.json").rfind("{\"event_id\":1,", 0),
            0u);
  ASSERT_EQ(lstat((eventDir + "/id_a_type_0.jpeg").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(ReadFile(eventDir + "/id_a_type_0.jpeg"), "picture");
}

TEST_F(E2eTest, RootThatIsNotAbsoluteHoldsNoExport) {
  // An event whose directory name can be looked for in "/".
  orvim::sim::Scenario scenario;
  AddImage(AddEvent(scenario, 918273645, 1234567, kLane), "a", 0, "x");
  Serve(scenario);
  const std::string name = "1234567_918273645";

  for (const std::string root : {"", "relative/root"}) {
    SCOPED_TRACE("ROOT_DIR=" + root);
    ExpectRun(Run({"load-events", "1234000", "1235000"}, {{"ROOT_DIR", root}}),
              "", 70);
    const std::vector<log_line> log = Log();
    EXPECT_EQ(CountMessage(log, "fail: mkdir <" + root + ">"), 1);
    EXPECT_EQ(log.back().message, "fail: mkdir <" + root + "/" + name + ">");
    EXPECT_EQ(log.back().level, "WARN");
    EXPECT_FALSE(Exists("/" + name));
    EXPECT_FALSE(Exists("relative"));
  }
  // The events were asked for, their images never.
  const std::vector<station_sim::recorded_request> requests = Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GetLatestVehicleEvents");
  EXPECT_EQ(requests[1].method, "GetLatestVehicleEvents");
}

}  // namespace
}  // namespace orvim_test
