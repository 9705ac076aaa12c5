// How much orvim-archive logs: ORVIM_ARCHIVE_LOG_LEVEL, read by the real
// program, seen in its log file.
#include <optional>
#include <string>
#include <vector>

#include "tests/archive/archive_fixture.h"

namespace orvim_test {
namespace {

// How many lines of aLog mention aText, and how many of those are at a
// level other than DEBUG.
struct mentions {
  int all = 0;
  int above_debug = 0;
};

mentions _T_mentions(const std::vector<log_line>& aLog,
                     const std::string& aText) {
  mentions found;
  for (const log_line& line : aLog) {
    if (line.message.find(aText) == std::string::npos) continue;
    ++found.all;
    if (line.level != "DEBUG") ++found.above_debug;
  }
  return found;
}

// At the default level the log has the lines of the run and of each call,
// and none of a file; "debug" adds one line for each file written, at the
// debug level.
TEST_F(ArchiveTest, LogLevelDecidesWhetherEachFileIsLogged) {
  orvim::sim::Scenario scenario;
  AddEventWithImages(scenario, 1, 100, 2);
  AddEventWithImages(scenario, 2, 101, 3);
  Serve(scenario);
  const struct {
    std::optional<std::string> value;
    bool debug;
  } cases[] = {
      {std::nullopt, false},
      {"", false},
      {"info", false},
      {"debug", true},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.value_or("<not set>"));
    root_ = dir_.path() + "/root-" + std::to_string(index);
    log_ = dir_.path() + "/log-" + std::to_string(index++);
    const process_result result =
        Run({"sync", "100", "101"}, {{"ORVIM_ARCHIVE_LOG_LEVEL", c.value}});
    ExpectSync(result, 0, {"exported 100_1", "exported 101_2"},
               "seen:2 exported:2 skipped:0 failed:0 bytes:40", true);
    const std::vector<log_line> log = Log();
    EXPECT_EQ(CountMessage(log,
                           "done: sync (seen:2, exported:2, skipped:0, "
                           "failed:0, bytes:40)"),
              1);
    EXPECT_EQ(CountMessage(log,
                           "done: LoadVehicleEventImages <101_2> (images:3, "
                           "bytes:24)"),
              1);
    const tree_t tree = ReadTree(root_);
    ASSERT_EQ(tree.size(), 2u + 3u + 2 * 3u);  // images, 3 files per event
    for (const auto& file : tree) {
      SCOPED_TRACE(file.first);
      const mentions found = _T_mentions(log, root_ + "/" + file.first);
      EXPECT_EQ(found.all, c.debug ? 1 : 0);
      EXPECT_EQ(found.above_debug, 0);
    }
  }
}

// A level that is not understood is a bad request: the usage, 64, nothing
// done, and the log says why at the error level.
TEST_F(ArchiveTest, UnknownLogLevelIsABadRequest) {
  orvim::sim::Scenario scenario;
  AddEventWithImages(scenario, 1, 100, 1);
  Serve(scenario);
  const std::string noCommand = "no command given\n";
  const std::string usage = Run({}).out;
  ASSERT_EQ(usage.rfind(noCommand, 0), 0u) << usage;
  const std::string text = usage.substr(noCommand.size());
  for (const char* value : {"verbose", "DEBUG", "debug ", "4"}) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"sync", "100", "100"},
          std::vector<std::string>{"verify"}}) {
      SCOPED_TRACE(std::string(value) + " " + args[0]);
      ExpectRun(Run(args, {{"ORVIM_ARCHIVE_LOG_LEVEL", value}}),
                "ORVIM_ARCHIVE_LOG_LEVEL is not info or debug: " +
                    std::string(value) + "\n" + text,
                64);
      const std::vector<log_line> log = Log();
      ASSERT_FALSE(log.empty());
      EXPECT_EQ(log.back().message,
                std::string("fail: getenv <ORVIM_ARCHIVE_LOG_LEVEL> (not info "
                            "or debug: ") +
                    value + ")");
      EXPECT_EQ(log.back().level, "ERROR");
    }
  }
  EXPECT_TRUE(Requests().empty());
  EXPECT_FALSE(Exists(root_));
}

}  // namespace
}  // namespace orvim_test
