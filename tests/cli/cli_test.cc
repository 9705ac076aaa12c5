// The decoded command line and the command result.
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/errors.h"

namespace Ostrel::Support {
namespace {

// Builds a request the way the program entry does, from string literals.
cli_request MakeRequest(std::vector<std::string> aArgv,
                        std::vector<std::string> aEnv = {},
                        bool aWithEnv = false) {
  // These pointers lead into the strings of the by-value parameters, which live only until this
  // function returns. The tests read the request after that, so it must not depend on this
  // storage.
  std::vector<char*> argv;
  for (std::string& a : aArgv) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : aEnv) envp.push_back(e.data());
  // No count goes with the environment, so this null entry is what marks its end; for the
  // arguments the count leaves the null out.
  envp.push_back(nullptr);
  return cli_request::create(static_cast<int>(aArgv.size()), argv.data(),
                             aWithEnv ? envp.data() : nullptr);
}

TEST(CliRequest, CreateKeepsPathAndArguments) {
  const cli_request only = MakeRequest({"/bin/orvim-cli"});
  EXPECT_EQ(only.path_, "/bin/orvim-cli");
  EXPECT_TRUE(only.args_.empty());
  EXPECT_TRUE(only.env_.empty());

  const cli_request full = MakeRequest({"./x", "load-events", "1", ""});
  EXPECT_EQ(full.path_, "./x");
  EXPECT_EQ(full.args_, (std::vector<std::string>{"load-events", "1", ""}));
}

TEST(CliRequest, CreateWithoutProgramPath) {
  char* argv[] = {nullptr};
  // With a count of 0 the first entry is null, and the path has to come out empty.
  const cli_request request = cli_request::create(0, argv, nullptr);
  EXPECT_EQ(request.path_, "");
  EXPECT_TRUE(request.args_.empty());
}

TEST(CliRequest, EnvironmentFirstEntryWinsAndValueEndsAtNextEquals) {
  const cli_request request = MakeRequest(
      {"p"}, {"A=1", "A=2", "B=x=y", "C==z", "=D=w", "NOEQ", "E=", "=F"}, true);
  // Leading and repeated '=' are skipped: "=D=w" gives D the value w, and "C==z" gives C the value
  // z. An entry lacking a name or a value, such as "NOEQ", "E=" or "=F", is left out, which is why
  // assert_env("E") throws below.
  const std::map<std::string, std::string> expected = {
      {"A", "1"}, {"B", "x"}, {"C", "z"}, {"D", "w"}};
  EXPECT_EQ(request.env_, expected);
  EXPECT_NO_THROW(request.assert_env("A"));
  EXPECT_THROW(request.assert_env("E"), not_found_error);
  EXPECT_THROW(request.assert_env("a"), not_found_error);
}

TEST(CliRequest, LogNameIsTheProgramFileStem) {
  // Both '/' and '\\' end a directory. Only the last extension goes, so "orvim-cli.old.run" keeps
  // ".old", and a dot that starts the name begins no extension.
  const struct {
    std::string path, name;
  } cases[] = {
      {"/usr/local/bin/orvim-cli", "orvim-cli"},
      {"orvim-cli", "orvim-cli"},
      {"./orvim-cli.old.run", "orvim-cli.old"},
      {"C:\\tools\\orvim-cli.exe", "orvim-cli"},
      {"bin/", ""},
      {"/opt/.hidden", ".hidden"},
      {"", ""},
  };
  for (const auto& c : cases) {
    const cli_request request(c.path, {}, {});
    EXPECT_EQ(request.getLogName(), c.name) << c.path;
    EXPECT_EQ(request.getLogLevel(), 4);
  }
}

TEST(CliRequest, CountChecks) {
  const cli_request none = MakeRequest({"p"});
  EXPECT_THROW(none.assert_min_args(1), not_found_error);
  EXPECT_NO_THROW(none.assert_args(0));
  EXPECT_NO_THROW(none.assert_max_args(0));
  EXPECT_NO_THROW(none.assert_max_args(5));

  // min 3 and max 3 together accept exactly three arguments.
  for (size_t count = 0; count < 6; ++count) {
    std::vector<std::string> argv = {"p"};
    // One more than count, because the first element is the program path and not an argument.
    argv.resize(count + 1, "a");
    const cli_request request = MakeRequest(argv);
    bool accepted = true;
    // Either check may throw: with 2 arguments the minimum does, with 4 the maximum.
    try {
      request.assert_min_args(3);
      request.assert_max_args(3);
    } catch (const not_found_error&) {
      accepted = false;
    }
    EXPECT_EQ(accepted, count == 3) << count;
    // The lambda turns a throw into false, so assert_args(3) is held to the same expectation as
    // the pair above.
    EXPECT_EQ(count == 3, [&] {
      try {
        request.assert_args(3);
        return true;
      } catch (const not_found_error&) {
        return false;
      }
    }());
  }
}

TEST(CliRequest, ArgumentCheckIsExactAndBytewise) {
  const cli_request request = MakeRequest({"p", "get-info"});
  EXPECT_NO_THROW(request.assert_arg(0, "get-info"));
  EXPECT_THROW(request.assert_arg(0, "GET-INFO"), not_found_error);
  EXPECT_THROW(request.assert_arg(0, "get-info "), not_found_error);
  EXPECT_THROW(request.assert_arg(0, "get-inf"), not_found_error);
  // Index 1 lies behind the only argument; this must throw like a mismatch, not read past the end.
  EXPECT_THROW(request.assert_arg(1, "get-info"), not_found_error);
}

struct rendered {
  std::string out, err;
  int status;
};

// Separate streams show which text went where but not the order of writing; the test with one
// shared stream covers that.
rendered Render(const cli_response& aResponse) {
  std::ostringstream out, err;
  const int status = aResponse.render(out, err);
  return {out.str(), err.str(), status};
}

TEST(CliResponse, NamedConstructorsSetTheStatus) {
  const rendered done = Render(cli_response::done("", ""));
  EXPECT_EQ(done.out, "");
  EXPECT_EQ(done.err, "");
  EXPECT_EQ(done.status, 0);

  const rendered fail = Render(cli_response::fail_internal("FAIL\n", ""));
  EXPECT_EQ(fail.out, "FAIL\n");
  EXPECT_EQ(fail.err, "");
  EXPECT_EQ(fail.status, 70);

  const rendered usage = Render(cli_response::fail_external("use\n", ""));
  EXPECT_EQ(usage.out, "use\n");
  EXPECT_EQ(usage.status, 64);

  EXPECT_EQ(Render(cli_response(64, "o", "e")).status, 64);
}

TEST(CliResponse, StandardErrorIsWrittenFirstToOneSharedStream) {
  std::ostringstream both;
  const int status = cli_response::done("out", "err").render(both, both);
  EXPECT_EQ(both.str(), "errout");
  EXPECT_EQ(status, 0);
}

TEST(CliResponse, CopiesAndMovesRenderTheSame) {
  const cli_response original = cli_response::fail_internal("x\n", "y");
  cli_response copy(original);
  cli_response moved(std::move(copy));
  // Starts with empty texts and status 0, so the assignment has to replace all three for the
  // checks to pass.
  cli_response assigned = cli_response::done("", "");
  assigned = moved;
  // `copy` is left out because it has been moved from. `moved` is checked after serving as the
  // source of the assignment, which must leave it unchanged.
  for (const cli_response* r :
       std::vector<const cli_response*>{&original, &moved, &assigned}) {
    const rendered out = Render(*r);
    EXPECT_EQ(out.out, "x\n");
    EXPECT_EQ(out.err, "y");
    EXPECT_EQ(out.status, 70);
  }
}

}  // namespace
}  // namespace Ostrel::Support
