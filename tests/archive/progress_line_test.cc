// The progress line of the long commands: drawn on standard error when it
// is a terminal, and then only; never a byte of it on a pipe or in a file,
// nor with progress=0; and standard output the same whichever it is.
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/archive/archive_fixture.h"

namespace orvim_test {
namespace {

namespace fs = std::filesystem;

// aOut without what changes from one run to the next: the seconds a run
// took and the second a prune goes through.
std::string _T_steady(const std::string& aOut) {
  static const std::regex seconds("seconds:[0-9.]+");
  static const std::regex through("through:[^ \n]+");
  return std::regex_replace(std::regex_replace(aOut, seconds, "seconds:_"),
                            through, "through:_");
}

class ProgressLineTest : public ArchiveTest {
 protected:
  // The root as it is now, kept aside to be put back by Restore().
  void Keep() {
    fs::remove_all(kept_);
    if (fs::exists(root_)) fs::copy(root_, kept_, fs::copy_options::recursive);
  }
  void Restore() {
    fs::remove_all(root_);
    if (fs::exists(kept_)) fs::copy(kept_, root_, fs::copy_options::recursive);
  }

  // Changes a byte of a listed file of the event directory aDir.
  void Damage(const std::string& aDir) {
    for (const auto& [path, data] : ReadTree(root_)) {
      if (path.rfind(aDir + "/", 0) != 0 || path == aDir + "/.sha256") {
        continue;
      }
      std::ofstream(root_ + "/" + path, std::ios::binary) << data << "x";
      return;
    }
    ADD_FAILURE() << "no file in " << aDir;
  }

  const std::string kept_ = dir_.path() + "/kept";
};

TEST_F(ProgressLineTest, OnATerminalOnlyAndStandardOutputUnchanged) {
  const struct {
    std::vector<std::string> args;
    bool synced;  // runs on a root that a sync made
    // What the first drawing of the line says, the work counted from none.
    const char* first;
    // What a later drawing says: the units done per second and the time
    // left, the images of the first event coming slowly; empty when the run
    // is too short to draw again.
    const char* later;
  } cases[] = {
      {{"sync", "100", "103", "parallel=1", "page=2"},
       false,
       "\rsync: 0 events, 0.0/s",
       " left, window "},
      {{"verify"}, true, "\rverify: 0/6 events checked, 0.0/s", ""},
      {{"repair"}, true, "\rrepair: 0/1 events fetched, 0.0/s", "1/1 events"},
      {{"catalog"}, true, "\rcatalog: 0/6 events read, 0.0/s", ""},
      {{"prune", "older-than=1"},
       true,
       "\rprune: 0/6 events taken out, 0.0/s",
       ""},
      {{"report"}, true, "\rreport: 0/6 events in pages, 0.0/s", ""},
  };
  orvim::sim::Scenario slow = SmallScenario();
  orvim::sim::Fault* fault = slow.add_faults();
  fault->set_method("LoadVehicleEventImages");
  fault->set_event_id(1);
  fault->set_delay_ms(150);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    fs::remove_all(root_);
    if (c.synced) {
      Serve(SmallScenario());
      ASSERT_EQ(Run({"sync", "100", "103"}).status, 0);
      Damage("100_1");
    }
    Serve(slow);
    Keep();
    const process_result terminal = RunOnTerminal(c.args);
    Restore();
    const process_result piped = Run(c.args);
    Restore();
    std::vector<std::string> quiet = c.args;
    quiet.push_back("progress=0");
    const process_result silenced = RunOnTerminal(quiet);
    Restore();
    const std::string errPath = dir_.path() + "/err";
    std::vector<std::string> wrapper = {"/bin/sh", "-c",
                                        "exec \"$0\" \"$@\" 2>\"$ERR_PATH\""};
    const process_result filed =
        RunWrapped(wrapper, c.args, {{"ERR_PATH", errPath}});

    EXPECT_FALSE(terminal.out.empty());
    for (const process_result* other : {&piped, &silenced, &filed}) {
      EXPECT_EQ(_T_steady(other->out), _T_steady(terminal.out));
      EXPECT_EQ(other->status, terminal.status);
      EXPECT_EQ(other->err, "");
    }
    EXPECT_EQ(ReadFile(errPath), "");

    const std::string& line = terminal.err;
    EXPECT_NE(line.find(c.first), std::string::npos) << line;
    EXPECT_NE(line.find(c.later), std::string::npos) << line;
    // The line is drawn in place, never ends a line of its own, and is
    // erased at the end.
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    const std::string erase = "\r\x1b[K";
    ASSERT_GE(line.size(), erase.size());
    EXPECT_EQ(line.substr(line.size() - erase.size()), erase) << line;
  }
}

// With standard output on the same terminal, each line of it begins where
// the progress line was erased, and what is left once the drawings are
// taken out is standard output as a pipe gets it.
TEST_F(ProgressLineTest, AndStandardOutputNeverMixedWithItOnOneTerminal) {
  orvim::sim::Scenario slow = SmallScenario();
  orvim::sim::Fault* fault = slow.add_faults();
  fault->set_method("LoadVehicleEventImages");
  fault->set_event_id(1);
  fault->set_delay_ms(150);
  Serve(slow);
  const std::vector<std::string> args = {"sync", "100", "103", "parallel=1",
                                         "page=2"};
  const process_result terminal = RunOnTerminal(args, {}, true);
  fs::remove_all(root_);
  const process_result piped = Run(args);
  ASSERT_EQ(terminal.status, 0) << terminal.err;
  ASSERT_EQ(piped.status, 0) << piped.out;
  EXPECT_EQ(terminal.out, "");

  // The terminal ends each line of standard output with "\r\n"; the
  // progress line ends each drawing, and its erasure, with "\x1b[K".
  const std::string erase = "\r\x1b[K";
  const std::string& raw = terminal.err;
  std::string out;
  size_t drawings = 0;
  size_t start = 0;
  for (size_t end; (end = raw.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    const std::string segment = raw.substr(start, end - start);
    const size_t last = segment.rfind("\x1b[K");
    if (last != std::string::npos) {
      const std::string before = segment.substr(0, last + 3);
      EXPECT_EQ(before.substr(before.size() - erase.size()), erase)
          << "a line written over the progress line: " << segment;
      drawings += before.size() > erase.size() ? 1 : 0;
    }
    out += segment.substr(last == std::string::npos ? 0 : last + 3) + "\n";
  }
  EXPECT_EQ(raw.substr(start).find_first_not_of(erase), std::string::npos)
      << "the terminal's last row: " << raw.substr(start);
  EXPECT_EQ(_T_steady(out), _T_steady(piped.out));
  EXPECT_GT(drawings, 0u) << raw;
}

}  // namespace
}  // namespace orvim_test
