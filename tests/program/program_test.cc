// The program entry run as a process: what reaches the standard streams,
// the exit status and the log.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>

#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace {

using orvim_test::ReadFile;
using orvim_test::RunProcess;
using orvim_test::temp_dir;

TEST(Program, WithoutCommandRunEveryRunFails) {
  temp_dir dir;
  const std::string log = dir.path() + "/run.log";
  for (const auto& args : std::vector<std::vector<std::string>>{
           {ORVIM_CLI_PATH}, {ORVIM_CLI_PATH, "get-info"}}) {
    const orvim_test::process_result result =
        RunProcess(args, {{"JOTRA_LOG_FILE", log}});
    EXPECT_EQ(result.out, "FAIL\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 70);
  }
}

TEST(Program, LogIsNamedAfterTheProgramFileStem) {
  temp_dir dir;
  const orvim_test::process_result result = RunProcess(
      {ORVIM_CLI_PATH},
      {{"JOTRA_LOG_FILE", std::nullopt}, {"JOTRA_LOG_DIR", dir.path()}});
  EXPECT_EQ(result.status, 70);
  struct stat st;
  EXPECT_EQ(stat((dir.path() + "/orvim-cli.log").c_str(), &st), 0);
}

}  // namespace
