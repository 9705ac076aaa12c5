// load-events when writing goes wrong: a full disk, a run killed in the
// middle, a link planted under a final name or in the place of an event
// directory, an output root that is not absolute, two runs at once. A file
// under its final name always holds exactly the bytes the station sent;
// temporary files begin with "." and are removed after every failure the
// program sees, and by the next run into their directory after a kill.
//
// Most cases run on both of the writer's paths: files written unnamed
// first (the test's file systems allow it), and, with a preloaded library
// that refuses unnamed files, files written under their temporary name from
// the start.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/private_mount.h"
#include "tests/support/refusals.h"
#include "tests/support/umask_scope.h"

namespace orvim_test {
namespace {

const char kLane[] = "PI-PL-W1";

bool IsTemporary(const std::string& aName) { return aName[0] == '.'; }

// Where the runs into the root aRoot note their refusals.
std::string RefusalsLog(const std::string& aRoot) {
  return aRoot + ".refusals";
}

// The environment of a run into the root aRoot in which orvim-cli meets
// the refusals aRefuse ("tmpfile", "getrandom" or both, see
// tests/support/refuse_calls.c; none for "").
env_changes_t RefusingInto(const std::string& aRefuse,
                           const std::string& aRoot) {
  env_changes_t env = {{"ROOT_DIR", aRoot}};
  if (aRefuse.empty()) return env;
  Preload(&env, ORVIM_REFUSE_CALLS_PATH);
  env["REFUSE_CALLS"] = aRefuse;
  env["REFUSALS_LOG"] = RefusalsLog(aRoot);
  return env;
}

// The writer's two paths.
const writer_path kWriterPaths[] = {
    {"unnamed first", ""},
    {"named from the start", "tmpfile"},
};

// Checks that the runs on aPath into aRoot, which wrote aFiles files, were
// refused an unnamed file for each of them if aPath refuses them, else
// never.
void ExpectRefusedUnnamed(const writer_path& aPath, const std::string& aRoot,
                          int aFiles) {
  EXPECT_EQ(CountRefusals(RefusalsLog(aRoot), "tmpfile"),
            aPath.refuse[0] == '\0' ? 0 : aFiles);
}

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

// Checks that aRoot holds the complete export aReference and nothing else.
void ExpectCompleteExport(const std::string& aRoot,
                          const std::string& aReference) {
  EXPECT_EQ(ListDirectory(aRoot), ListDirectory(aReference));
  for (const std::string& dir : ListDirectory(aReference)) {
    EXPECT_EQ(ListDirectory(aRoot + "/" + dir),
              ListDirectory(aReference + "/" + dir))
        << dir;
  }
  EXPECT_EQ(ExpectOnlyWholeFiles(aRoot, aReference), 0);
}

// aEvents events with six images of 1 MiB each, every image different.
orvim::sim::Scenario LargeExport(int aEvents) {
  orvim::sim::Scenario scenario;
  for (int event = 1; event <= aEvents; ++event) {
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
  for (const writer_path& path : kWriterPaths) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(path.name) + ", " + c.what);
      std::string why;
      const auto disk = private_mount::Tmpfs(root_, c.options, &why);
      if (!disk) {
        // Only a full disk shows these faults: the test runs as root, as in
        // CI, where it may not be skipped.
        if (MountsRequired()) FAIL() << why;
        GTEST_SKIP() << why << " (runs as root, as in CI)";
      }
      if (c.fill) {
        ASSERT_TRUE(FillUp(root_));
      }

      unlink(RefusalsLog(root_).c_str());
      ExpectRun(
          Run({"load-events", "100", "200"}, RefusingInto(path.refuse, root_)),
          "FAIL\n", 70);
      const log_line last = Log().back();
      EXPECT_EQ(last.level, "ERROR");
      EXPECT_EQ(last.message.compare(0, c.failure.size(), c.failure), 0)
          << last.message;
      EXPECT_EQ(ListDirectory(eventDir), c.left);
      EXPECT_EQ(ExpectOnlyWholeFiles(root_, reference), 0);
      ExpectRefusedUnnamed(path, root_, static_cast<int>(c.left.size()) + 1);
    }
  }
}

TEST_F(E2eTest, KilledExportLeavesOnlyWholeFiles) {
  Serve(LargeExport(3));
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

TEST_F(E2eTest, KilledNamedWriteIsRemovedByTheNextRun) {
  Serve(LargeExport(1));
  const std::string reference = dir_.path() + "/reference";
  ExpectRun(Run({"load-events", "100", "200"}, {{"ROOT_DIR", reference}}), "",
            0);

  // Without unnamed files the image being written when the kernel kills the
  // run has a name already; its name is random, or made of the process id
  // and a counter where random bytes would have to be waited for.
  const struct {
    const char* refuse;
    const char* temporary;  // the name left behind, as a pattern
  } cases[] = {
      {"tmpfile", "\\.part-[0-9a-f]{16}"},
      {"tmpfile,getrandom", "\\.part-[1-9][0-9]*-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refuse);
    const std::string root = dir_.path() + "/" + c.refuse;
    const env_changes_t env = RefusingInto(c.refuse, root);
    const process_result stopped =
        RunWrapped({"/usr/bin/prlimit", "--fsize=524288", "--core=0", "--"},
                   {"load-events", "100", "200"}, env);
    EXPECT_EQ(stopped.status, 128 + SIGXFSZ);
    EXPECT_EQ(stopped.err, "");
    // The event file and the image were both refused an unnamed file.
    EXPECT_EQ(CountRefusals(RefusalsLog(root), "tmpfile"), 2);
    const std::vector<std::string> left = ListDirectory(root + "/101_1");
    ASSERT_EQ(left.size(), 2u);
    EXPECT_TRUE(std::regex_match(left[0], std::regex(c.temporary))) << left[0];
    EXPECT_EQ(left[1], "event.json");
    struct stat st;
    ASSERT_EQ(stat((root + "/101_1/" + left[0]).c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 524288);

    // The next run into the same root removes it, and completes the export.
    ExpectRun(Run({"load-events", "100", "200"}, env), "", 0);
    ExpectCompleteExport(root, reference);
    const std::string removed = root + "/101_1/" + left[0];
    EXPECT_EQ(CountMessage(Log(), "done: unlink <" + removed + "> (abandoned)"),
              1);
  }
}

TEST_F(E2eTest, LinkInThePlaceOfAnEventDirectoryIsRefused) {
  orvim::sim::Scenario scenario;
  AddImage(AddEvent(scenario, 1, 101, kLane), "a", 0, "picture");
  Serve(scenario);
  const std::string outside = dir_.path() + "/outside";
  const struct {
    const char* what;
    bool exists;  // the link's target
  } cases[] = {
      {"a link to a directory outside the root", true},
      {"a link to a place outside the root where nothing is yet", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string root = dir_.path() + "/" + c.what;
    ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
    const std::string eventDir = root + "/101_1";
    ASSERT_EQ(symlink(outside.c_str(), eventDir.c_str()), 0);
    if (c.exists) {
      ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
    }

    ExpectRun(Run({"load-events", "100", "200"}, {{"ROOT_DIR", root}}), "", 70);
    const log_line last = Log().back();
    EXPECT_EQ(last.message, "fail: mkdir <" + eventDir + ">");
    EXPECT_EQ(last.level, "WARN");
    if (c.exists) {
      EXPECT_EQ(ListDirectory(outside), std::vector<std::string>{});
      ASSERT_EQ(rmdir(outside.c_str()), 0);
    } else {
      EXPECT_FALSE(Exists(outside));
    }
    EXPECT_EQ(ListDirectory(root), std::vector<std::string>{"101_1"});
  }

  // The root itself may be reached through a link.
  const std::string real = dir_.path() + "/real";
  ASSERT_EQ(mkdir(real.c_str(), 0755), 0);
  ASSERT_EQ(symlink(real.c_str(), root_.c_str()), 0);
  ExpectRun(Run({"load-events", "100", "200"}), "", 0);
  EXPECT_EQ(ListDirectory(real + "/101_1"),
            (std::vector<std::string>{"event.json", "id_a_type_0.jpeg"}));
  EXPECT_EQ(ReadFile(real + "/101_1/id_a_type_0.jpeg"), "picture");
}

TEST_F(E2eTest, FinalNameTakenByADirectoryEndsTheRun) {
  orvim::sim::Scenario scenario;
  AddImage(AddEvent(scenario, 1, 101, kLane), "a", 0, "picture");
  Serve(scenario);
  const struct {
    const char* name;  // taken by a directory that holds a file
    std::vector<std::string> left;
  } cases[] = {
      {"event.json", {"event.json"}},
      {"id_a_type_0.jpeg", {"event.json", "id_a_type_0.jpeg"}},
  };
  for (const writer_path& path : kWriterPaths) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(path.name) + ", " + c.name);
      const std::string root = dir_.path() + "/" + path.name + "-" + c.name;
      const std::string taken = root + "/101_1/" + c.name;
      ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
      ASSERT_EQ(mkdir((root + "/101_1").c_str(), 0755), 0);
      ASSERT_EQ(mkdir(taken.c_str(), 0755), 0);
      ASSERT_TRUE(WriteFile(taken + "/inside", "kept"));

      ExpectRun(
          Run({"load-events", "100", "200"}, RefusingInto(path.refuse, root)),
          "FAIL\n", 70);
      const log_line last = Log().back();
      EXPECT_EQ(last.message, "fail: rename <" + taken + "> (Is a directory)");
      EXPECT_EQ(last.level, "ERROR");
      EXPECT_EQ(ListDirectory(root + "/101_1"), c.left);
      EXPECT_EQ(ListDirectory(taken), std::vector<std::string>{"inside"});
      ExpectRefusedUnnamed(path, root, static_cast<int>(c.left.size()));
    }
  }
}
TEST_F(E2eTest, ReplacedFileKeepsItsOtherLinks) {
  for (const writer_path& path : kWriterPaths) {
    SCOPED_TRACE(path.name);
    const std::string root = dir_.path() + "/" + path.name;
    const env_changes_t env = RefusingInto(path.refuse, root);
    const std::string image = root + "/101_1/id_a_type_0.jpeg";
    const std::string earlier = root + ".earlier";

    orvim::sim::Scenario scenario;
    orvim::sim::Event* event = AddEvent(scenario, 1, 101, kLane);
    AddImage(event, "a", 0, "earlier picture");
    Serve(scenario);
    ExpectRun(Run({"load-events", "100", "200"}, env), "", 0);
    ASSERT_EQ(link(image.c_str(), earlier.c_str()), 0);

    event->mutable_images()->mutable_items(0)->set_data("new");
    Serve(scenario);
    ExpectRun(Run({"load-events", "100", "200"}, env), "", 0);
    EXPECT_EQ(ReadFile(image), "new");
    EXPECT_EQ(ReadFile(earlier), "earlier picture");
    struct stat st;
    ASSERT_EQ(stat(earlier.c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 1u);
    ExpectRefusedUnnamed(path, root, 4);
  }
}

TEST_F(E2eTest, FilesTakeTheirModeFromTheMask) {
  orvim::sim::Scenario scenario;
  AddImage(AddEvent(scenario, 1, 101, kLane), "a", 0, "picture");
  Serve(scenario);
  const struct {
    mode_t mask;
    mode_t file;
    mode_t dir;
  } cases[] = {
      {077, 0600, 0700},
      {022, 0644, 0755},
      {0, 0666, 0755},
  };
  for (const writer_path& path : kWriterPaths) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(path.name) + ", umask " +
                   std::to_string(c.mask));
      const std::string root =
          dir_.path() + "/" + path.name + std::to_string(c.mask);
      {
        const umask_scope mask(c.mask);
        ExpectRun(
            Run({"load-events", "100", "200"}, RefusingInto(path.refuse, root)),
            "", 0);
      }
      for (const char* name : {"", "/event.json", "/id_a_type_0.jpeg"}) {
        struct stat st;
        ASSERT_EQ(lstat((root + "/101_1" + name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 07777, name[0] ? c.file : c.dir) << name;
      }
      ExpectRefusedUnnamed(path, root, 2);
    }
  }
}

TEST_F(E2eTest, TwoRunsAtOnceLeaveOnlyWholeFiles) {
  Serve(LargeExport(3));
  const std::string reference = dir_.path() + "/reference";
  ExpectRun(Run({"load-events", "100", "200"}, {{"ROOT_DIR", reference}}), "",
            0);

  for (const writer_path& path : kWriterPaths) {
    SCOPED_TRACE(path.name);
    const std::string root = dir_.path() + "/" + path.name;
    const env_changes_t env = RefusingInto(path.refuse, root);
    process_result results[2];
    std::vector<std::thread> runs;
    for (process_result& result : results) {
      runs.emplace_back([this, &env, &result] {
        result = Run({"load-events", "100", "200"}, env);
      });
    }
    for (std::thread& run : runs) run.join();
    for (const process_result& result : results) ExpectRun(result, "", 0);
    ExpectRefusedUnnamed(path, root, 2 * 3 * 7);
    ExpectCompleteExport(root, reference);
  }
}
}  // namespace
}  // namespace orvim_test
