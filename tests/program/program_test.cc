// The program run as a process, in the runs that end before any call to a
// station: standard streams, exit status, log and output root.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/log_file.h"
#include "tests/support/private_mount.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace {

using orvim_test::CountMessage;
using orvim_test::env_changes_t;
using orvim_test::Exists;
using orvim_test::log_line;
using orvim_test::process_result;
using orvim_test::ReadLog;
using orvim_test::temp_dir;

const char kUsage[] =
    "orvim-cli get-info\n"
    "orvim-cli load-events <min-ts> <max-ts>\n"
    "orvim-cli load-images <event-id>\n";

// No station listens here: the runs below never call one.
const char kNoStation[] = "127.0.0.1:1";

class ProgramTest : public ::testing::Test {
 protected:
  // Runs the program with the fixture's log, output root and dead station address, unless aEnv
  // already says something about one of them.
  process_result Run(const std::vector<std::string>& aArgs,
                     env_changes_t aEnv = {}) {
    std::vector<std::string> argv = {ORVIM_CLI_PATH};
    argv.insert(argv.end(), aArgs.begin(), aArgs.end());
    // emplace leaves an existing key alone, so a test's own entry wins. That includes
    // std::nullopt, which a test passes to have the variable unset.
    aEnv.emplace("JOTRA_LOG_FILE", log_);
    aEnv.emplace("ROOT_DIR", root_);
    aEnv.emplace("RPC_TARGET", kNoStation);
    return orvim_test::RunProcess(argv, aEnv);
  }
  // Reads the whole file, which gathers the lines of all runs made so far in the same test.
  std::vector<log_line> Log() const { return ReadLog(log_); }

  temp_dir dir_;
  // log_ and root_ are built from dir_ and must be declared after it.
  std::string log_ = dir_.path() + "/run.log";
  // The fixture creates neither out nor root, so a test can tell from their presence whether a run
  // made them.
  std::string root_ = dir_.path() + "/out/root/";
};

TEST_F(ProgramTest, MissingRpcTargetFailsWhateverTheCommand) {
  const std::vector<std::vector<std::string>> commands = {
      {}, {"get-info"}, {"load-events", "1", "2"}, {"bogus"}, {"load-images"}};
  for (const auto& args : commands) {
    const process_result result = Run(args, {{"RPC_TARGET", std::nullopt}});
    EXPECT_EQ(result.out, "FAIL\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 70);
  }
  const std::vector<log_line> log = Log();
  EXPECT_EQ(CountMessage(log, "fail: getenv <RPC_TARGET>"), 5);
  // Five runs with one line each: the total shows that a run without a target logs nothing besides
  // this failure.
  EXPECT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0].level, "ERROR");
  EXPECT_EQ(log[0].function, "api");
  EXPECT_FALSE(Exists(dir_.path() + "/out"));  // failed before any directory
}

TEST_F(ProgramTest, NoCommandPrintsUsageWithoutAnErrorLine) {
  const process_result result = Run({});
  EXPECT_EQ(result.out, kUsage);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 64);
  const std::vector<log_line> log = Log();
  // Compares the full list, so an additional line, an error or another order of the two reads
  // would fail the test.
  EXPECT_EQ(orvim_test::Messages(log),
            (std::vector<std::string>{
                std::string("done: getenv <RPC_TARGET> (") + kNoStation + ")",
                "done: getenv <ROOT_DIR> (" + root_ + ")"}));
  EXPECT_TRUE(Exists(root_));  // every run prepares the output root
}

TEST_F(ProgramTest, UnservableRequestsPrintUsage) {
  const std::vector<std::vector<std::string>> commands = {
      {"bogus"},
      {"GET-INFO"},
      {"get-info", "extra"},
      {"load-events", "1"},
      {"load-events", "1", "2", "3"},
      {"load-images"},
      {"load-images", "1", "2"}};
  for (const auto& args : commands) {
    const process_result result = Run(args);
    EXPECT_EQ(result.out, kUsage) << args[0];
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 64);
  }
  const std::vector<log_line> log = Log();
  // One line for each of the seven commands, as the runs append to the same log.
  EXPECT_EQ(CountMessage(log, "fail: not_found_error"), 7);
  for (const log_line& line : log) {
    if (line.message == "fail: not_found_error") {
      EXPECT_EQ(line.level, "ERROR");
      EXPECT_EQ(line.function, "activate");
    }
  }
}

// "abc" and "x42" have no leading digits, so std::stol finds nothing to convert. The 20-digit
// number converts but exceeds the largest 64-bit value, 9223372036854775807. Both kinds of
// exception must lead to the same log line.
TEST_F(ProgramTest, NumbersThatDoNotConvertFailWithStol) {
  const std::vector<std::vector<std::string>> commands = {
      {"load-events", "abc", "200"},
      {"load-events", "100", "99999999999999999999"},
      {"load-images", "x42"}};
  for (const auto& args : commands) {
    const process_result result = Run(args);
    EXPECT_EQ(result.out, "FAIL\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 70);
  }
  const std::vector<log_line> log = Log();
  EXPECT_EQ(CountMessage(log, "fail: exception <stol>"), 3);
  for (const log_line& line : log) {
    // find returns 0 when the message begins with this text; a later position or npos passes.
    EXPECT_NE(line.message.find("GetLatest"), 0u);  // no station call made
    EXPECT_NE(line.message, "exec");
  }
}

TEST_F(ProgramTest, EmptyRpcTargetKeepsStandardErrorEmpty) {
  // A variable that is set but empty does not count as missing. The run gets past the check, logs
  // the value as "()" and fails later, at the call itself, without printing FAIL.
  const process_result result = Run({"get-info"}, {{"RPC_TARGET", ""}});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 70);
  const std::vector<log_line> log = Log();
  EXPECT_EQ(CountMessage(log, "done: getenv <RPC_TARGET> ()"), 1);
  EXPECT_EQ(CountMessage(log, "fail: GetInfo"), 1);
  int libraryLines = 0;
  // The comparison adds 1 for each line logged under the function name grpc.
  for (const log_line& line : log) libraryLines += line.function == "grpc";
  // Just a lower bound, since how many lines the library writes is its own affair.
  EXPECT_GE(libraryLines, 1);  // the resolver's complaints went to the log
}

TEST_F(ProgramTest, OutputRootProblemsAreLoggedAndTheRunGoesOn) {
  // The relative root is refused with a warning, yet the run carries on to the missing command and
  // ends with 64, as it does with a good root.
  const process_result relative = Run({}, {{"ROOT_DIR", "out/dir"}});
  EXPECT_EQ(relative.status, 64);
  EXPECT_EQ(relative.err, "");
  std::vector<log_line> log = Log();
  EXPECT_EQ(CountMessage(log, "fail: mkdir <out/dir>"), 1);
  EXPECT_EQ(log.back().level, "WARN");
}

TEST_F(ProgramTest, UnsetRootIsTheDefaultUnderHome) {
  // The default root is a fixed path under /home: the run sees a /home of
  // the test's own, so that nothing is made on the machine.
  const std::string home = dir_.path() + "/home";
  ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
  std::string why;
  // Must stay alive until the run is over. A false result means the mount could not be made, for
  // the reason in why, and the test is skipped rather than failed.
  const auto mounted = orvim_test::private_mount::Bind(home, "/home", &why);
  if (!mounted) {
    GTEST_SKIP() << why;
  }

  const process_result unset = Run({}, {{"ROOT_DIR", std::nullopt}});
  EXPECT_EQ(unset.status, 64);
  EXPECT_EQ(unset.err, "");
  EXPECT_EQ(CountMessage(
                Log(), "fail: getenv <ROOT_DIR> (using /home/user/orvim-cli)"),
            1);
  struct stat st;
  // What the run sees as /home/user/orvim-cli lies under the test's own home directory out here.
  ASSERT_EQ(stat((home + "/user/orvim-cli").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST_F(ProgramTest, LogIsNamedAfterTheProgramFileStem) {
  // The log must take its name from the link and not from the file it points to, and lose the last
  // suffix: tool.v2 gives tool.log.
  const std::string link = dir_.path() + "/tool.v2";
  ASSERT_EQ(symlink(ORVIM_CLI_PATH, link.c_str()), 0);
  // Does not go through Run, which would start the program under its usual path and set
  // JOTRA_LOG_FILE, while this test needs the name to be worked out from the directory variable.
  const process_result result =
      orvim_test::RunProcess({link}, {{"JOTRA_LOG_FILE", std::nullopt},
                                      {"JOTRA_LOG_DIR", dir_.path()},
                                      {"RPC_TARGET", std::nullopt}});
  EXPECT_EQ(result.status, 70);
  EXPECT_EQ(CountMessage(ReadLog(dir_.path() + "/tool.log"),
                         "fail: getenv <RPC_TARGET>"),
            1);
}

}  // namespace
