// Named parameters: name=value arguments collected into a table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli.h"

namespace Ostrel::Support {

// Defined by the framework, deliberately not in its header.
void Cli__DecodeParams(
    cli_params_t& aCliParams,
    const std::vector<std::string>::const_iterator& aCliArgsBegin,
    const std::vector<std::string>::const_iterator& aCliArgsEnd);

namespace {

using args_t = std::vector<std::string>;

// The table is taken by value, so a caller can pass a const one, such as `before`, and compare it
// with the result afterwards.
cli_params_t Decode(const args_t& aArgs, cli_params_t aParams = {}) {
  Cli__DecodeParams(aParams, aArgs.cbegin(), aArgs.cend());
  return aParams;
}

TEST(CliDecodeParams, Table) {
  // An argument is split at its first '=', so "level=3=x" gives "3=x". Blanks next to that '=' are
  // dropped but the value's trailing ones stay: "k\t=\t3 " gives "3 ". Without '=' the whole
  // argument is the name, blanks included, with one empty value.
  const struct {
    args_t args;
    cli_params_t params;
  } cases[] = {
      {{"mode=fast", "verbose", "mode = slow", "level=3=x", "=x"},
       {{"", {"x"}},
        {"level", {"3=x"}},
        {"mode", {"fast", "slow"}},
        {"verbose", {""}}}},
      {{}, {}},
      {{" \tname \t"}, {{" \tname \t", {""}}}},
      {{"="}, {{"", {""}}}},
      {{"=x"}, {{"", {"x"}}}},
      {{"a=b=c"}, {{"a", {"b=c"}}}},
      {{"k=1", "k = 2", "k\t=\t3 "}, {{"k", {"1", "2", "3 "}}}},
      {{"k=", "k", "k=v"}, {{"k", {"", "", "v"}}}},
      // Names are ordered byte-wise: capitals before small letters.
      {{"b=1", "B=2", "a=3"}, {{"B", {"2"}}, {"a", {"3"}}, {"b", {"1"}}}},
  };
  for (const auto& c : cases) {
    // Only the first argument labels a failure; front() is undefined on an empty vector, hence the
    // "(none)" branch.
    EXPECT_EQ(Decode(c.args), c.params)
        << (c.args.empty() ? std::string("(none)") : c.args.front());
  }
}

// New values go behind the held ones in argument order, and a name no argument mentions keeps its
// values.
TEST(CliDecodeParams, AddsToWhatTheTableHeld) {
  const cli_params_t before = {{"k", {"0"}}, {"other", {"x", "y"}}};
  EXPECT_EQ(Decode({}, before), before);
  const cli_params_t after = {
      {"k", {"0", "1", "2", "3"}}, {"new", {"n"}}, {"other", {"x", "y"}}};
  EXPECT_EQ(Decode({"k=1", "new=n", "k=2", "k=3"}, before), after);
}

TEST(CliDecodeParams, OnlyTheGivenRange) {
  const args_t args = {"program", "a=1", "b=2", "c=3"};
  cli_params_t params;
  Cli__DecodeParams(params, args.cbegin() + 1, args.cend() - 1);
  EXPECT_EQ(params, (cli_params_t{{"a", {"1"}}, {"b", {"2"}}}));
  // Begin equals end here. Had "b=2" been read again, b would hold two values.
  Cli__DecodeParams(params, args.cbegin() + 2, args.cbegin() + 2);
  EXPECT_EQ(params, (cli_params_t{{"a", {"1"}}, {"b", {"2"}}}));
}

}  // namespace
}  // namespace Ostrel::Support
