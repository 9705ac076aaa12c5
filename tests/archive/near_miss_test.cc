// The command table and the near misses read from it: the options of each
// command, the distance between words, and what a refused request
// probably meant.
#include "archive/near_miss.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/command_help.h"

namespace Ostrel::Support::Orvim::Archive {
namespace {

using args_t = std::vector<std::string>;

TEST(NearMiss, Distance) {
  // A swap of two neighbours is one edit ("sycn"), but a swapped pair is not edited again: "ca" to
  // "abc" costs 3, where an insertion between the swapped letters would make it 2. Case counts, so
  // "Sync" is one edit away.
  const struct {
    std::string from;
    std::string to;
    size_t distance;
  } cases[] = {
      {"", "", 0},          {"sync", "sync", 0},
      {"", "ab", 2},        {"ab", "", 2},
      {"lanes", "lane", 1}, {"lne", "lane", 1},
      {"lone", "lane", 1},  {"evnets", "events", 1},
      {"sycn", "sync", 1},  {"kitten", "sitting", 3},
      {"ca", "abc", 3},     {"Sync", "sync", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NearMiss__Distance(c.from, c.to), c.distance)
        << c.from << " -> " << c.to;
    // The distance must not depend on the direction.
    EXPECT_EQ(NearMiss__Distance(c.to, c.from), c.distance)
        << c.to << " -> " << c.from;
  }
}

TEST(NearMiss, Suggest) {
  // report has no lane=, and its nearest name, last, is two edits away (n to s, e to t), too many
  // for a short name; "pralel" also needs two (an a and an l), which the longer parallel allows.
  // With several unknown options the first decides: formats= before lanes=. An option known only
  // to another command (limit= for stats) and a bad value of a known one (order=speed) bring no
  // suggestion.
  const struct {
    args_t args;
    std::string meant;  // empty: nothing
  } cases[] = {
      // Commands, also after help.
      {{"evnets"}, "events"},
      {{"stat"}, "stats"},
      {{"verfy"}, "verify"},
      {{"Sync", "1", "2"}, "sync"},
      {{"reprot"}, "report"},
      {{"help", "evnets"}, "events"},
      {{"bogus"}, ""},
      {{"x"}, ""},
      {{"help", "events"}, ""},
      {{""}, ""},
      {{}, ""},
      // Option names.
      {{"events", "1", "2", "lanes=x"}, "lane="},
      {{"sync", "1", "2", "paralel=2"}, "parallel="},
      {{"sync", "1", "2", "Lane=A"}, "lane="},
      {{"status", "max-ages=5"}, "max-age="},
      {{"prune", "older-then=5"}, "older-than="},
      {{"events", "formats=csv", "lanes=x"}, "format="},
      {{"events", "x=1"}, ""},
      // Short names allow one edit, long ones two.
      {{"report", "lane=PI-PL-W1"}, ""},
      {{"events", "lnae=x"}, "lane="},
      {{"events", "lame=x"}, "lane="},
      {{"sync", "1", "2", "pralel=2"}, "parallel="},
      {{"sync", "1", "2", "paralelism=2"}, ""},
      {{"evnts"}, "events"},
      {{"bi"}, ""},
      {{"stats", "bi=day"}, "by="},
      {{"events", "colour=red"}, ""},
      {{"events", "lane=A", "order=speed"}, ""},
      {{"stats", "limit=3"}, ""},
      {{"events", std::string(100, 'l') + "=1"}, ""},
      // A bare word that is a value of an option.
      {{"status", "json"}, "format=json"},
      {{"events", "jsonl"}, "format=jsonl"},
      {{"events", "1", "2", "gvw"}, "order=gvw"},
      {{"stats", "day"}, "by=day"},
      {{"stats", "1", "2", "lane"}, "by=lane"},
      {{"events", "1", "2"}, ""},
      {{"events", "day"}, ""},
      {{"prune", "30"}, ""},
      {{"events", "1"}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NearMiss__Suggest(c.args), c.meant)
        << ::testing::PrintToString(c.args);
  }
}

// The options that the usage lines write, with the values they spell out.
TEST(CommandHelp, OptionsComeFromTheUsageLines) {
  // The expected sets join all usage lines of a command: sync has three, and only the third brings
  // last=. Placeholders and digits are not values, so max-gvw=N|none gives just none and
  // progress=0 gives nothing.
  const struct {
    std::string command;
    command_options_t options;
  } cases[] = {
      {"status", {{"format", {"text", "json", "prometheus"}}, {"max-age", {}}}},
      {"prune", {{"older-than", {}}, {"progress", {}}}},
      {"acknowledge", {{"reason", {}}}},
      {"verify", {{"progress", {}}}},
      {"report", {{"last", {}}, {"max-gvw", {"none"}}, {"progress", {}}}},
      {"sync",
       {{"overlap", {}},
        {"page", {}},
        {"parallel", {}},
        {"deadline", {}},
        {"refresh", {}},
        {"rebind", {}},
        {"retention", {}},
        {"report", {}},
        {"progress", {}},
        {"last", {}},
        {"lane", {}},
        {"plate", {}},
        {"distance", {}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const command_help* command = CommandHelp__Find(c.command);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(CommandHelp__Options(*command), c.options);
  }
  const command_options_t stats =
      CommandHelp__Options(*CommandHelp__Find("stats"));
  // The usage writes by=hour|day|lane|class[,...]; the bracketed tail does not become part of
  // class.
  EXPECT_EQ(stats.at("by"),
            (std::vector<std::string>{"hour", "day", "lane", "class"}));
  EXPECT_EQ(stats.at("format"),
            (std::vector<std::string>{"csv", "jsonl", "table"}));
  // order= stands in the usage of events and not of stats, so options must not leak between
  // commands.
  EXPECT_EQ(stats.count("order"), 0u);
  // Lookup is exact about case; a near miss such as "Sync" is left to NearMiss__Suggest.
  EXPECT_EQ(CommandHelp__Find("Events"), nullptr);
}

}  // namespace
}  // namespace Ostrel::Support::Orvim::Archive
