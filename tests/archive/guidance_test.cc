// The help that orvim-archive gives, end to end: --help, help and help
// <command> on standard output with 0, unknown commands with 64, and the
// near misses named on the problem's line.
#include <string>
#include <vector>

#include "tests/archive/archive_fixture.h"

namespace orvim_test {
namespace {

class GuidanceTest : public ArchiveTest {
 protected:
  // The usage text, as a request that names no command prints it after its
  // problem.
  std::string Usage() {
    const process_result result = Run({});
    EXPECT_EQ(result.status, 64);
    const std::string problem = "no command given\n";
    EXPECT_EQ(result.out.substr(0, problem.size()), problem);
    return result.out.substr(problem.size());
  }
};

TEST_F(GuidanceTest, HelpGoesToStandardOutputAndEndsZero) {
  const std::string usage = Usage();
  ASSERT_NE(usage.find("orvim-archive help [<command>]\n"), std::string::npos);
  // No root, no station: help needs neither.
  const env_changes_t none = {{"ROOT_DIR", std::nullopt},
                              {"RPC_TARGET", std::nullopt}};
  const process_result help = Run({"help"}, none);
  ExpectRun(Run({"--help"}, none), help.out, 0);
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.find("orvim-archive keeps "), 0u) << help.out;
  EXPECT_NE(help.out.find("\n\n" + usage + "\n"), std::string::npos)
      << help.out;
  EXPECT_NE(help.out.find("orvim-archive help <command>"), std::string::npos);

  // Each command's usage lines, then a few words on its options.
  const struct {
    std::string command;
    std::vector<std::string> usage;  // its lines, in order
    std::string about;               // words of its help
  } cases[] = {
      {"sync",
       {"orvim-archive sync [overlap=SECONDS]",
        "orvim-archive sync <min-ts> <max-ts>",
        "orvim-archive sync last=SECONDS"},
       "catches up"},
      {"events",
       {"orvim-archive events [<min-ts> <max-ts> | last=SECONDS]"},
       "a duration (15m, 1h, 7d)"},
      {"stats", {"orvim-archive stats [<min-ts>"}, "by= one or two"},
      {"report", {"orvim-archive report [<min-ts>"}, "max-gvw="},
      {"status", {"orvim-archive status [format="}, "max-age="},
      {"prune", {"orvim-archive prune older-than=DAYS"}, "1 to 36500"},
      {"verify", {"orvim-archive verify"}, "manifest"},
      {"repair", {"orvim-archive repair"}, "verify finds"},
      {"catalog", {"orvim-archive catalog"}, "again"},
      {"acknowledge", {"orvim-archive acknowledge <dir>"}, "never deliver"},
      {"help", {"orvim-archive help [<command>]"}, "ends 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const process_result result = Run({"help", c.command}, none);
    ExpectRun(Run({c.command, "--help"}, none), result.out, 0);
    EXPECT_EQ(result.status, 0);
    const std::vector<std::string> lines = SplitLines(result.out);
    ASSERT_GT(lines.size(), c.usage.size() + 1);
    for (size_t i = 0; i < c.usage.size(); ++i) {
      EXPECT_EQ(lines[i].substr(0, c.usage[i].size()), c.usage[i]);
      // Every usage line is one of the usage text's.
      EXPECT_NE(usage.find(lines[i] + "\n"), std::string::npos) << lines[i];
    }
    EXPECT_EQ(lines[c.usage.size()], "");
    EXPECT_NE(result.out.find(c.about), std::string::npos) << result.out;
  }
}

// A refused request ends 64 with its problem, what it probably meant on
// the same line, then the usage; the log says what it always said.
TEST_F(GuidanceTest, NearMissesNameWhatWasMeant) {
  Serve(orvim::sim::Scenario());
  const std::string usage = Usage();
  const struct {
    std::vector<std::string> args;
    std::string problem;
    std::string line;  // the log's last line
  } cases[] = {
      {{"evnets"},
       "unknown command evnets: did you mean events?",
       "fail: not_found_error"},
      {{"satus", "format=json"},
       "unknown command satus: did you mean status?",
       "fail: not_found_error"},
      {{"bogus"}, "unknown command bogus", "fail: not_found_error"},
      {{"help", "evnets"},
       "unknown command evnets: did you mean events?",
       "fail: parse <help> (unknown command evnets)"},
      {{"help", "bogus"},
       "unknown command bogus",
       "fail: parse <help> (unknown command bogus)"},
      {{"help", "sync", "events"},
       "help takes one command at most",
       "fail: parse <help> (more than one command)"},
      {{"status", "json"},
       "an argument given: did you mean format=json?",
       "fail: parse <status> (an argument given)"},
      {{"events", "lanes=x"},
       "unknown option lanes: did you mean lane=?",
       "fail: parse <events> (unknown option lanes)"},
      {{"stats", "2026-12-17", "2026-12-17", "by=day", "fromat=csv"},
       "unknown option fromat: did you mean format=?",
       "fail: parse <stats> (unknown option fromat)"},
      {{"stats", "day"},
       "neither two bounds nor last=: did you mean by=day?",
       "fail: parse <stats> (neither two bounds nor last=)"},
      {{"sync", "1", "2", "paralel=2"},
       "unknown option paralel: did you mean parallel=?",
       "fail: parse <sync> (unknown option paralel)"},
      {{"prune", "older-then=30"},
       "unknown option older-then: did you mean older-than=?",
       "fail: parse <prune> (unknown option older-then)"},
      {{"events", "colour=red"},
       "unknown option colour",
       "fail: parse <events> (unknown option colour)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    ExpectRun(Run(c.args), c.problem + "\n" + usage, 64);
    const std::vector<log_line> log = Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().message, c.line);
  }
  EXPECT_TRUE(Requests().empty());
}

}  // namespace
}  // namespace orvim_test
