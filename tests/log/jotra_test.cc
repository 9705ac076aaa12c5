// The logging library: destination, line format, level filter, escaping,
// silence on the standard streams and whole lines under concurrency.
#include "log/jotra.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "log/log.h"
#include "log/log_guard.h"
#include "tests/support/temp_dir.h"

namespace {

using orvim_test::ReadFile;
using orvim_test::SplitLines;
using orvim_test::temp_dir;

// Sets or clears the logging library's environment for one test and puts
// the old values back afterwards.
class scoped_env {
 public:
  // Takes the variable over for as long as the object lives; a null aValue means that it must be
  // absent during that time.
  scoped_env(const char* aName, const char* aValue) : name_(aName) {
    const char* old = std::getenv(aName);
    // An unset variable and one set to an empty string are different states. had_ keeps them
    // apart, so the destructor removes a variable that was not there before.
    had_ = old != nullptr;
    // Copied before the environment is changed, because setenv and unsetenv may invalidate the
    // pointer that getenv returned.
    if (had_) old_ = old;
    if (aValue != nullptr) {
      setenv(aName, aValue, 1);
    } else {
      unsetenv(aName);
    }
  }
  // Objects for the same variable may nest: the inner one saves the outer one's value, so they
  // must end in reverse order, as block scope and member order ensure here.
  ~scoped_env() {
    if (had_) {
      setenv(name_.c_str(), old_.c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_, old_;
  bool had_ = false;
};

// Groups: 1 process id, 2 level, 3 file, 4 line, 5 function, 6 message. The last group accepts any
// text, so a line with a second one stuck to its end would still match; ExpectWholeLines checks
// the length as well for that reason.
const std::regex kLine(
    R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z (\d+) (ERROR|WARN|INFO|DEBUG) )"
    R"(([^ :]+):(\d+) ([^ ]+): (.*))");

class JotraTest : public ::testing::Test {
 protected:
  std::string LogFile() const { return dir_.path() + "/run.log"; }
  std::vector<std::string> Lines() const {
    return SplitLines(ReadFile(LogFile()));
  }

  temp_dir dir_;
  // Must stay below dir_: members are initialised in declaration order, and LogFile() reads dir_.
  // On the way out the variable is restored before dir_ is destroyed.
  scoped_env file_{"JOTRA_LOG_FILE", LogFile().c_str()};
};

TEST_F(JotraTest, LineFormat) {
  LogOpen2("orvim-cli", 4, 0);
  // The file is given with its directories, and the check on group 3 expects just the last part of
  // the path. Level 3 must come out as INFO.
  LogWrite("/some/dir/kelto_api.cc", 42, "loadEvents", 3,
           "done: GetLatestVehicleEvents, %d", 7);
  // The macro takes no position, so the file and function checked below have to come from the
  // place of the call.
  LOG_WRITE(LOG_ERROR, "fail: fopen <%s> (%s)", "/x", "No such file");
  LogClose();

  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[0], m, kLine)) << lines[0];
  EXPECT_EQ(m[1], std::to_string(getpid()));
  EXPECT_EQ(m[2], "INFO");
  EXPECT_EQ(m[3], "kelto_api.cc");
  EXPECT_EQ(m[4], "42");
  EXPECT_EQ(m[5], "loadEvents");
  EXPECT_EQ(m[6], "done: GetLatestVehicleEvents, 7");

  ASSERT_TRUE(std::regex_match(lines[1], m, kLine)) << lines[1];
  EXPECT_EQ(m[2], "ERROR");
  EXPECT_EQ(m[3], "jotra_test.cc");
  // TEST_F puts the test's code into a method called TestBody, and that is the function name the
  // macro picks up.
  EXPECT_EQ(m[5], "TestBody");
  EXPECT_EQ(m[6], "fail: fopen </x> (No such file)");
}

TEST_F(JotraTest, LevelFilterAndLevelNames) {
  // The second argument is the highest level written. With 2, the loop's levels 1 and 2 pass and 3
  // and 4 are dropped; the later open with 4 lets debug and info through, which makes 2 + 2 = 4
  // lines.
  LogOpen2("orvim-cli", 2, 0);
  for (int level = 1; level <= 4; ++level) {
    LogWrite("f.cc", 1, "f", level, "level %d", level);
  }
  LogClose();
  LogOpen2("orvim-cli", 4, 0);
  LogWrite("f.cc", 1, "f", 4, "debug");
  LogWrite("f.cc", 1, "f", 3, "info");
  LogClose();

  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 4u);
  const char* expected[][2] = {{"ERROR", "level 1"},
                               {"WARN", "level 2"},
                               {"DEBUG", "debug"},
                               {"INFO", "info"}};
  for (size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, kLine)) << lines[i];
    EXPECT_EQ(m[2], expected[i][0]);
    EXPECT_EQ(m[6], expected[i][1]);
  }
}

TEST_F(JotraTest, ControlCharactersAreEscaped) {
  LogOpen2("orvim-cli", 4, 0);
  // The text tries to start a second, forged log line. Newline, return and tab must become
  // two-character escapes and other control bytes \x with two upper-case digits, while the UTF-8
  // pair c3 a4 passes unchanged.
  LogWrite("f.cc", 1, "f", 1, "station <%s>",
           "a\nfake 1 ERROR x:1 y: forged\r\tb\x01\x1b\x7f\xc3\xa4");
  LogClose();
  const std::string text = ReadFile(LogFile());
  const std::vector<std::string> lines = SplitLines(text);
  ASSERT_EQ(lines.size(), 1u) << text;
  // The raw string holds the backslashes as they appear in the log. The two UTF-8 bytes need an
  // ordinary literal, since a raw one would take \xc3 as four characters.
  EXPECT_NE(lines[0].find(
                R"(: station <a\nfake 1 ERROR x:1 y: forged\r\tb\x01\x1B\x7F)"
                "\xc3\xa4>"),
            std::string::npos)
      << lines[0];
}

TEST_F(JotraTest, WritesOutsideOpenAndCloseAreDropped) {
  LogWrite("f.cc", 1, "f", 1, "before");
  LogOpen2("orvim-cli", 4, 0);
  LogWrite("f.cc", 1, "f", 1, "inside");
  LogClose();
  LogWrite("f.cc", 1, "f", 1, "after");
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(": inside"), std::string::npos);
}

TEST_F(JotraTest, LongMessageStaysOneLine) {
  const std::string big(100000, 'x');
  LogOpen2("orvim-cli", 4, 0);
  LogWrite("f.cc", 1, "f", 3, "<%s>", big.c_str());
  LogClose();
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  // The angle brackets on both sides show that neither end of the 100000 characters was cut off.
  EXPECT_NE(lines[0].find("<" + big + ">"), std::string::npos);
}

TEST_F(JotraTest, AppendsAndNeverLeavesTheFileWorldWritable) {
  // With no mask, open creates the file with the full mode 0666, writable by others, so the check
  // on S_IWOTH shows that this bit was taken away again.
  const mode_t oldMask = umask(0);
  // One check covers both calls: if open fails it returns -1, and close(-1) fails too.
  ASSERT_EQ(close(open(LogFile().c_str(), O_CREAT | O_WRONLY, 0666)), 0);
  ASSERT_TRUE(orvim_test::WriteFile(LogFile(), "old line\n"));
  LogOpen2("orvim-cli", 4, 0);
  LogWrite("f.cc", 1, "f", 1, "new");
  LogClose();
  umask(oldMask);
  struct stat st;
  ASSERT_EQ(stat(LogFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & S_IWOTH, 0u);
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "old line");
}

TEST_F(JotraTest, NothingOnTheStandardStreamsEvenWhenTheLogCannotOpen) {
  const std::string capture = dir_.path() + "/streams";
  const int sink = open(capture.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(sink, 0);
  // Anything the test runner still has buffered must leave through the real streams first, or it
  // would end up in the capture file.
  fflush(stdout);
  fflush(stderr);
  const int savedOut = dup(1);
  const int savedErr = dup(2);
  dup2(sink, 1);
  dup2(sink, 2);
  {
    LogOpen2("orvim-cli", 4, 0);
    LogWrite("f.cc", 1, "f", 1, "to the file");
    LogClose();
    // Hides the fixture's value until the block ends. The directory does not exist, so the log
    // cannot be opened.
    scoped_env broken("JOTRA_LOG_FILE", "/nonexistent-dir/sub/x.log");
    LogOpen2("orvim-cli", 4, 0);
    LogWrite("f.cc", 1, "f", 1, "nowhere");
    LogClose();
  }
  // Flushed while 1 and 2 still lead to the sink, so that text left in a stdio buffer is caught as
  // well.
  fflush(stdout);
  fflush(stderr);
  // The real streams are back before the checks, so a failure message can be seen and does not
  // spoil the capture.
  dup2(savedOut, 1);
  dup2(savedErr, 2);
  close(savedOut);
  close(savedErr);
  close(sink);
  EXPECT_EQ(ReadFile(capture), "");
  EXPECT_EQ(Lines().size(), 1u);
}

// Works down the places a log can go: JOTRA_LOG_DIR, then XDG_STATE_HOME, then .local/state under
// HOME. Variables already dealt with are unset, so that they cannot decide a later case.
TEST(JotraDestination, DirectoryVariablesAndDefaultUnderHome) {
  temp_dir dir;
  scoped_env noFile("JOTRA_LOG_FILE", nullptr);
  {
    scoped_env logDir("JOTRA_LOG_DIR", dir.path().c_str());
    std::string name = "orvim-cli";
    LogOpen2(name.c_str(), 4, 0);
    name = "overwritten";  // the library keeps its own copy of the name
    LogWrite("f.cc", 1, "f", 1, "in log dir");
    LogClose();
    EXPECT_NE(ReadFile(dir.path() + "/orvim-cli.log").find("in log dir"),
              std::string::npos);
  }
  scoped_env noDir("JOTRA_LOG_DIR", nullptr);
  {
    // Nothing here creates state or deep, so finding the line below means that opening the log
    // made both levels.
    const std::string state = dir.path() + "/state/deep";
    scoped_env xdg("XDG_STATE_HOME", state.c_str());
    LogOpen2("tool", 4, 0);
    LogWrite("f.cc", 1, "f", 1, "in xdg");
    LogClose();
    EXPECT_NE(ReadFile(state + "/tool.log").find("in xdg"), std::string::npos);
  }
  {
    scoped_env noXdg("XDG_STATE_HOME", nullptr);
    scoped_env home("HOME", dir.path().c_str());
    LogOpen2("tool", 4, 0);
    LogWrite("f.cc", 1, "f", 1, "in home");
    LogClose();
    EXPECT_NE(ReadFile(dir.path() + "/.local/state/tool.log").find("in home"),
              std::string::npos);
  }
}

// Checks that aText holds exactly aCount lines, each a whole log line.
void ExpectWholeLines(const std::string& aText, size_t aCount) {
  const std::vector<std::string> lines = SplitLines(aText);
  ASSERT_EQ(lines.size(), aCount);
  for (const std::string& line : lines) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, kLine)) << line;
    // A line that lost part of its message, or took in part of another, has a length other than
    // the 300 characters of kPayload.
    ASSERT_EQ(m[6].str().size(), 300u) << line;
  }
}

const std::string kPayload(300, 'p');
constexpr int kLinesPerWriter = 2000;

void WriteMany() {
  for (int i = 0; i < kLinesPerWriter; ++i) {
    LogWrite("f.cc", 1, "f", 3, "%s", kPayload.c_str());
  }
}

TEST_F(JotraTest, ConcurrentThreadsWriteWholeLines) {
  LogOpen2("orvim-cli", 4, 0);
  std::thread a(WriteMany);
  std::thread b(WriteMany);
  a.join();
  b.join();
  // Closed after both joins, because writes after a close are dropped and the count would fall
  // short of 4000.
  LogClose();
  ExpectWholeLines(ReadFile(LogFile()), 2 * kLinesPerWriter);
}

TEST_F(JotraTest, ConcurrentProcessesWriteWholeLines) {
  // Forks before the log is opened, so each process opens the file for itself and the lines must
  // stay whole without a shared lock or descriptor from the parent.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    LogOpen2("orvim-cli", 4, 0);
    WriteMany();
    LogClose();
    // Leaves at once, without exit handlers, destructors or a return into the test runner, all of
    // which belong to the parent.
    _exit(0);
  }
  LogOpen2("orvim-cli", 4, 0);
  WriteMany();
  LogClose();
  int status = 0;
  // The child must have ended before the file is read, or some of its 2000 lines could be missing.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ExpectWholeLines(ReadFile(LogFile()), 2 * kLinesPerWriter);
}

}  // namespace
