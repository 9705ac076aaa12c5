// --version of the programs, run as processes: orvim-archive and
// orvim-station-sim print their name and the version of the newest entry of
// debian/changelog; orvim-cli has no such option and treats it as any
// unknown command.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace {

using orvim_test::process_result;
using orvim_test::RunProcess;

// The version at the top of debian/changelog: "orvim-cli (1.2.3) ...".
std::string _T_changelog_version() {
  const std::string text = orvim_test::ReadFile(ORVIM_CHANGELOG);
  std::smatch match;
  EXPECT_TRUE(
      std::regex_search(text, match, std::regex("^orvim-cli \\(([0-9.]+)\\)")))
      << text.substr(0, 80);
  return match[1];
}

TEST(Version, ArchiveAndSimulatorPrintTheirVersion) {
  const std::string version = _T_changelog_version();
  ASSERT_NE(version, "");
  const struct {
    const char* path;
    const char* name;
  } programs[] = {
      {ORVIM_ARCHIVE_PATH, "orvim-archive"},
      {ORVIM_STATION_SIM_PATH, "orvim-station-sim"},
  };
  for (const auto& p : programs) {
    SCOPED_TRACE(p.name);
    const process_result result = RunProcess({p.path, "--version"});
    EXPECT_EQ(result.out, std::string(p.name) + " " + version + "\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }
}

// Only "--version" alone asks orvim-archive for its version; anything more
// is a command line like any other, here an unknown command.
TEST(Version, ArchiveVersionTakesNoArgument) {
  orvim_test::temp_dir dir;
  const orvim_test::env_changes_t env = {
      {"JOTRA_LOG_FILE", dir.path() + "/log"}, {"ROOT_DIR", dir.path()}};
  const process_result usage = RunProcess({ORVIM_ARCHIVE_PATH}, env);
  EXPECT_EQ(usage.status, 64);
  const std::string noCommand = "no command given\n";
  ASSERT_EQ(usage.out.rfind(noCommand, 0), 0u) << usage.out;
  const std::string text = usage.out.substr(noCommand.size());
  const struct {
    std::vector<std::string> args;
    const char* problem;
  } cases[] = {
      {{"--version", "verify"}, "unknown command --version"},
      {{"verify", "--version"}, "verify takes no argument"},
      {{"--Version"}, "unknown command --Version"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {ORVIM_ARCHIVE_PATH};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const process_result result = RunProcess(argv, env);
    EXPECT_EQ(result.out, c.problem + ("\n" + text)) << c.args[0];
    EXPECT_EQ(result.status, 64) << c.args[0];
  }
}

// orvim-cli's command line is unchanged: "--version" is an unknown command,
// and, as for every command, RPC_TARGET is read first.
TEST(Version, CliHasNoVersionOption) {
  orvim_test::temp_dir dir;
  const std::string log = dir.path() + "/log";
  const std::string root = dir.path() + "/root";
  const process_result unknown = RunProcess({ORVIM_CLI_PATH, "--version"},
                                            {{"JOTRA_LOG_FILE", log},
                                             {"ROOT_DIR", root},
                                             {"RPC_TARGET", "127.0.0.1:1"}});
  EXPECT_EQ(unknown.out,
            "orvim-cli get-info\n"
            "orvim-cli load-events <min-ts> <max-ts>\n"
            "orvim-cli load-images <event-id>\n");
  EXPECT_EQ(unknown.status, 64);
  const process_result noTarget =
      RunProcess({ORVIM_CLI_PATH, "--version"}, {{"JOTRA_LOG_FILE", log},
                                                 {"ROOT_DIR", root},
                                                 {"RPC_TARGET", std::nullopt}});
  EXPECT_EQ(noTarget.out, "FAIL\n");
  EXPECT_EQ(noTarget.status, 70);
}

}  // namespace
