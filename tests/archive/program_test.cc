// orvim-archive as a whole: the requests it refuses, verify after sync, and
// a sync over mutual TLS.
#include <ctime>
#include <string>
#include <vector>

#include "tests/archive/archive_fixture.h"
#include "tests/support/test_pki.h"

namespace orvim_test {
namespace {

// The full text that must follow each problem line, so any change to the program's usage has to be
// made here too.
const char kUsage[] =
    "orvim-archive sync [overlap=SECONDS] [page=N] [parallel=N] "
    "[deadline=SECONDS] [refresh=1] [rebind=1] [retention=DAYS] [report=1] "
    "[progress=0]\n"
    "orvim-archive sync <min-ts> <max-ts> [lane=NAME]... [plate=TEXT "
    "[distance=N]] [page=N] [parallel=N] [deadline=SECONDS] [refresh=1] "
    "[rebind=1] [retention=DAYS] [report=1] [progress=0]\n"
    "orvim-archive sync last=SECONDS [lane=NAME]... [plate=TEXT "
    "[distance=N]] [page=N] [parallel=N] [deadline=SECONDS] [refresh=1] "
    "[rebind=1] [retention=DAYS] [report=1] [progress=0]\n"
    "orvim-archive verify [progress=0]\n"
    "orvim-archive repair [progress=0]\n"
    "orvim-archive events [<min-ts> <max-ts> | last=SECONDS] [lane=NAME]... "
    "[plate=TEXT] [class=N]... [min-gvw=N] [max-gvw=N] [min-speed=N] "
    "[violations=1] [violation=NAME]... [tz=NAME] [order=time|gvw] [limit=N] "
    "[format=csv|jsonl|table]\n"
    "orvim-archive stats [<min-ts> <max-ts> | last=SECONDS] [lane=NAME]... "
    "[plate=TEXT] [class=N]... [min-gvw=N] [max-gvw=N] [min-speed=N] "
    "[violations=1] [violation=NAME]... [tz=NAME] by=hour|day|lane|class[,...] "
    "[format=csv|jsonl|table]\n"
    "orvim-archive catalog [progress=0]\n"
    "orvim-archive status [format=text|json|prometheus] [max-age=SECONDS]\n"
    "orvim-archive prune older-than=DAYS [progress=0]\n"
    "orvim-archive report [<min-ts> <max-ts> | last=SECONDS] [max-gvw=N|none] "
    "[progress=0]\n"
    "orvim-archive acknowledge <dir> reason=TEXT\n"
    "orvim-archive help [<command>]\n";

TEST_F(ArchiveTest, BadRequestsNameTheProblemThenGiveTheUsageAnd64) {
  // The station is running with an event to give, so that the empty request list at the end shows
  // the refusals came before any call.
  orvim::sim::Scenario scenario;
  AddEventWithImages(scenario, 1, 100, 1);
  Serve(scenario);
  // Used by the two sync rows without a window: an option such as parallel= does not stand in for
  // one.
  const char* const kNoCoverage =
      "no coverage yet: give a window for the first import (sync <min-ts> "
      "<max-ts>)";
  // Rows that aim at the environment carry arguments that parse, so that nothing but the variable
  // can be refused: "100 100" is a valid window because min-ts is not after max-ts. A nullopt
  // takes the variable away, while "" sets it to nothing, and the two give different messages. The
  // log line is spelled out where it differs from the default, as for paralel, whose hint goes to
  // standard output alone.
  const struct {
    std::vector<std::string> args;
    env_changes_t env;
    std::string problem;  // the first line of standard output
    std::string line;     // the log's last line; empty: "fail: parse <sync>
                          // (<problem>)"
  } cases[] = {
      {{}, {}, "no command given", "fail: not_found_error"},
      {{"bogus"}, {}, "unknown command bogus", "fail: not_found_error"},
      {{"Sync", "1", "2"},
       {},
       "unknown command Sync: did you mean sync?",
       "fail: not_found_error"},
      {{"sync"}, {}, kNoCoverage, ""},
      {{"sync", "parallel=2"}, {}, kNoCoverage, ""},
      {{"sync", "2", "1"}, {}, "min-ts after max-ts", ""},
      {{"sync", "1", "2", "page=0"}, {}, "bad value of page", ""},
      {{"sync", "1", "2", "parallel=17"}, {}, "bad value of parallel", ""},
      {{"sync", "1", "2", "deadline=x"}, {}, "bad value of deadline", ""},
      {{"sync", "1", "2", "refresh=2"}, {}, "bad value of refresh", ""},
      {{"sync", "rebind=yes"}, {}, "bad value of rebind", ""},
      {{"sync", "1", "2", "paralel=2"},
       {},
       "unknown option paralel: did you mean parallel=?",
       "fail: parse <sync> (unknown option paralel)"},
      {{"sync", "1", "2", "page=5", "page=6"}, {}, "repeated option page", ""},
      {{"sync", "1", "2", "distance=1"}, {}, "distance= without plate=", ""},
      {{"sync", "1", "2", "last=10"}, {}, "last= together with bounds", ""},
      {{"sync", "last=0"},
       {},
       "bad value of last: give seconds (90) or a duration (15m, 1h, 7d)",
       ""},
      {{"sync", "1", "2", "overlap=60"}, {}, "overlap= with a window", ""},
      {{"sync", "lane=L1"}, {}, "lane= or plate= without a window", ""},
      {{"sync", "retention=36501"}, {}, "bad value of retention", ""},
      {{"verify", "extra"},
       {},
       "verify takes no argument",
       "fail: parse <verify> (an argument given)"},
      {{"repair", "extra"},
       {},
       "repair takes no argument",
       "fail: parse <repair> (an argument given)"},
      {{"verify", "progress=2"},
       {},
       "bad value of progress",
       "fail: parse <verify> (bad value of progress)"},
      {{"catalog", "page=2"},
       {},
       "unknown option page",
       "fail: parse <catalog> (unknown option page)"},
      {{"repair", "extra", "progress=0"},
       {},
       "repair takes no argument",
       "fail: parse <repair> (an argument given)"},
      {{"sync", "1", "2", "progress=yes"}, {}, "bad value of progress", ""},
      {{"prune", "older-than=1", "progress=1", "progress=1"},
       {},
       "repeated option progress",
       "fail: parse <prune> (repeated option progress)"},
      {{"repair"},
       {{"RPC_TARGET", ""}},
       "RPC_TARGET is empty",
       "fail: getenv <RPC_TARGET> (empty)"},
      {{"repair"},
       {{"ROOT_DIR", "relative/root"}},
       "ROOT_DIR is not absolute: relative/root",
       "fail: getenv <ROOT_DIR> (not absolute: relative/root)"},
      {{"sync", "100", "100"},
       {{"ROOT_DIR", std::nullopt}},
       "ROOT_DIR is not set",
       "fail: getenv <ROOT_DIR> (not set)"},
      {{"sync", "100", "100"},
       {{"ROOT_DIR", ""}},
       "ROOT_DIR is empty",
       "fail: getenv <ROOT_DIR> (empty)"},
      {{"sync", "100", "100"},
       {{"ROOT_DIR", "relative/root"}},
       "ROOT_DIR is not absolute: relative/root",
       "fail: getenv <ROOT_DIR> (not absolute: relative/root)"},
      {{"verify"},
       {{"ROOT_DIR", std::nullopt}},
       "ROOT_DIR is not set",
       "fail: getenv <ROOT_DIR> (not set)"},
      {{"verify"},
       {{"ROOT_DIR", "relative/root"}},
       "ROOT_DIR is not absolute: relative/root",
       "fail: getenv <ROOT_DIR> (not absolute: relative/root)"},
      {{"sync", "100", "100"},
       {{"RPC_TARGET", std::nullopt}},
       "RPC_TARGET is not set",
       "fail: getenv <RPC_TARGET> (not set)"},
      {{"status", "extra"},
       {},
       "an argument given",
       "fail: parse <status> (an argument given)"},
      {{"status", "format=xml"},
       {},
       "bad value of format",
       "fail: parse <status> (bad value of format)"},
      {{"status", "format=json", "format=text"},
       {},
       "repeated option format",
       "fail: parse <status> (repeated option format)"},
      {{"status"},
       {{"ROOT_DIR", "relative/root"}},
       "ROOT_DIR is not absolute: relative/root",
       "fail: getenv <ROOT_DIR> (not absolute: relative/root)"},
      {{"prune"},
       {},
       "older-than= missing",
       "fail: parse <prune> (older-than= missing)"},
      {{"prune", "older-than=0"},
       {},
       "bad value of older-than",
       "fail: parse <prune> (bad value of older-than)"},
      {{"prune", "30"},
       {},
       "an argument given",
       "fail: parse <prune> (an argument given)"},
      {{"prune", "older-than=1"},
       {{"ROOT_DIR", std::nullopt}},
       "ROOT_DIR is not set",
       "fail: getenv <ROOT_DIR> (not set)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    ExpectRun(Run(c.args, c.env), c.problem + "\n" + kUsage, 64);
    const std::vector<log_line> log = Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().message, c.line.empty()
                                      ? "fail: parse <sync> (" + c.problem + ")"
                                      : c.line);
    EXPECT_EQ(log.back().level, "ERROR");
  }
  // Checked after the last row: no refused request reached the station or made a root, not even
  // the relative one, which would appear under the working directory.
  EXPECT_TRUE(Requests().empty());
  EXPECT_FALSE(Exists(root_));
  EXPECT_FALSE(Exists("relative"));
}

TEST_F(ArchiveTest, VerifyPassesWhatSyncMadeAndFindsDamage) {
  orvim::sim::Scenario scenario;
  // The numbers are the id, the second and the count of images. Two events share second 101, and
  // the third has no image, so verify must also pass an event that holds just its other files.
  AddEventWithImages(scenario, 1, 100, 2);
  AddEventWithImages(scenario, 2, 101, 6);
  AddEventWithImages(scenario, 3, 101, 0);
  Serve(scenario);
  // The window includes both its ends, so 100 to 101 takes all three events.
  ASSERT_EQ(Run({"sync", "100", "101"}).status, 0);

  // Verify needs no station.
  ExpectRun(
      Run({"verify"}, {{"RPC_TARGET", std::nullopt}}),
      "summary: events:3 intact:3 damaged:0 incomplete:0 absent:0 norecord:0 "
      "catalog:0\n",
      0);
  for (const char* dir : {"100_1", "101_2", "101_3"}) {
    const process_result check = RunProcess(
        {"/bin/sh", "-c", "cd \"$0\" && sha256sum -c --strict .sha256",
         root_ + "/" + dir});
    EXPECT_EQ(check.status, 0) << dir << check.out << check.err;
  }

  // The manifest keeps the digest of the old bytes. One changed image makes the whole event
  // damaged, although its other five are intact, so intact falls from 3 to 2.
  ASSERT_TRUE(WriteFile(root_ + "/101_2/id_e2_type_4.jpeg", "jpeg 2/5"));
  ExpectRun(
      Run({"verify"}),
      "mismatch 101_2/id_e2_type_4.jpeg\n"
      "summary: events:3 intact:2 damaged:1 incomplete:0 absent:0 norecord:0 "
      "catalog:0\n",
      70);
}

TEST_F(ArchiveTest, SyncOverMutualTls) {
  const test_pki& pki = TestPki();
  orvim::sim::Scenario scenario;
  AddEventWithImages(scenario, 1, 100, 2);
  AddEventWithImages(scenario, 2, 101, 1);
  // The station takes its certificate, key and CA as text, while the program below is given paths.
  // The CA is what the station checks client certificates against.
  Serve(scenario, {ReadPem(pki.server_cert_), ReadPem(pki.server_key_),
                   ReadPem(pki.ca_)});
  const env_changes_t tls = {{"RPC_TLS_CA_FILE", pki.ca_},
                             {"RPC_TLS_CERT_FILE", pki.client_cert_},
                             {"RPC_TLS_KEY_FILE", pki.client_key_}};
  // One at a time, the events are exported in a fixed order, as the expected lines give them.
  const process_result result = Run({"sync", "100", "101", "parallel=1"}, tls);
  ExpectSync(result, 0, {"exported 100_1", "exported 101_2"},
             "seen:2 exported:2 skipped:0 failed:0 bytes:24");
  EXPECT_EQ(ReadTree(root_), ExpectedTree(scenario, 100, 101));

  // Without a client certificate the station refuses the call.
  const process_result refused =
      Run({"sync", "100", "101"}, {{"RPC_TLS_CA_FILE", pki.ca_}});
  // Only the CA is set, so the program can check the station but has nothing to show for itself.
  // Both events are already in the root, and the run must fail all the same.
  EXPECT_EQ(refused.status, 70);
  EXPECT_EQ(refused.err, "");
}

// Standard output that fills up (/dev/full) or whose reader has gone (a
// pipe with no reader, SIGPIPE as the shell leaves it by default): the
// command still ends in order, with 70 and a log line saying why. sync
// finishes its archive all the same.
TEST_F(ArchiveTest, LostStandardOutputIsAFailureWithALogLine) {
  orvim::sim::Scenario scenario;
  AddEventWithImages(scenario, 1, 100, 2);
  AddEventWithImages(scenario, 2, 101, 1);
  Serve(scenario);
  // The second wrapper removes and makes it anew at each run, so one path serves every command.
  const std::string pipe = dir_.path() + "/pipe";
  // RunWrapped puts the program and its arguments after the wrapper, where the shell sees them as
  // "$@"; the word before them is $0, a filler in the first wrapper and the pipe's path in the
  // second. Opening a FIFO just for writing would block without a reader, so descriptor 3 first
  // opens it both ways, 4 then opens it for writing, and closing 3 leaves no reader. env restores
  // the default SIGPIPE, which ends a process that does nothing about it.
  const struct {
    const char* what;
    std::vector<std::string> wrapper;
    const char* reason;
  } outputs[] = {
      {"a full device",
       {"/bin/sh", "-c", "exec \"$@\" >/dev/full", "sh"},
       "No space left on device"},
      // The only reader of the pipe is closed before the program starts.
      {"a pipe without a reader",
       {"/bin/sh", "-c",
        "rm -f \"$0\" && mkfifo \"$0\" && exec 3<>\"$0\" 4>\"$0\" 3<&- && "
        "exec env --default-signal=PIPE \"$@\" >&4 4>&-",
        pipe},
       "Broken pipe"},
  };
  int index = 0;
  for (const auto& o : outputs) {
    SCOPED_TRACE(o.what);
    // Each output gets a root and a log of its own, so the second sync has everything to export
    // and the counts of log lines start from nothing.
    root_ = dir_.path() + "/root-" + std::to_string(index);
    log_ = dir_.path() + "/log-" + std::to_string(index++);
    ExpectRun(RunWrapped(o.wrapper, {"sync", "100", "101"}), "", 70);
    std::vector<std::string> messages = Messages(Log());
    // Logged once, although sync has several lines to print.
    EXPECT_EQ(CountMessage(Log(), std::string("fail: fwrite <stdout> (") +
                                      o.reason + ")"),
              1);
    // failed:0 stands beside "fail": both events were archived, and the lost output alone makes
    // the run a failure.
    EXPECT_EQ(messages.back(),
              "fail: sync (seen:2, exported:2, skipped:0, failed:0, "
              "bytes:24)");
    EXPECT_EQ(ReadTree(root_), ExpectedTree(scenario, 100, 101));

    ExpectRun(RunWrapped(o.wrapper, {"verify"}), "", 70);
    messages = Messages(Log());
    ASSERT_GE(messages.size(), 2u);
    // The lost line is logged before the result, so the last message still carries verify's
    // counts.
    EXPECT_EQ(messages[messages.size() - 2],
              std::string("fail: fwrite <stdout> (") + o.reason + ")");
    EXPECT_EQ(messages.back(),
              "fail: verify <" + root_ +
                  "> (events:2, intact:2, damaged:0, "
                  "incomplete:0, absent:0, norecord:0, catalog:0)");

    // status and prune too: their work is done, the status says the line
    // was lost.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"status"},
          std::vector<std::string>{"prune", "older-than=1"}}) {
      // These commands log no result after the lost line, so it is their last message.
      ExpectRun(RunWrapped(o.wrapper, command), "", 70);
      EXPECT_EQ(Messages(Log()).back(),
                std::string("fail: fwrite <stdout> (") + o.reason + ")");
    }
    // Events of the seconds 100 and 101 of 1970 are older than a day, so prune emptied the archive
    // although it could not report it.
    EXPECT_EQ(ReadTree(root_), tree_t());

    // A sync with a retention, whose prune line is lost first, still
    // completes the archive.
    root_ += "-kept";
    // 36500 days are 3153600000 seconds, more than have passed since 1970, so the cutoff lies
    // before second 100 and nothing is pruned. It is also the largest value taken, since 36501 is
    // refused above.
    ExpectRun(RunWrapped(o.wrapper, {"sync", "100", "101", "retention=36500"}),
              "", 70);
    EXPECT_EQ(ReadTree(root_), ExpectedTree(scenario, 100, 101));
  }
}

// A sync, then a prune of what is older than a week: what is left verifies,
// the catalog and the status agree with it.
TEST_F(ArchiveTest, PruneAfterSyncLeavesAnArchiveThatVerifies) {
  // Taken once, so that all times below refer to the same second. The ages are 10 days, 8 days and
  // one hour, none near the limit of seven days, so the time the test takes cannot move an event
  // across it.
  const int64_t now = time(nullptr);
  orvim::sim::Scenario scenario;
  AddEventWithImages(scenario, 1, now - 10 * 86400, 2);
  AddEventWithImages(scenario, 2, now - 8 * 86400, 1);
  AddEventWithImages(scenario, 3, now - 3600, 3);
  Serve(scenario);
  ASSERT_EQ(Run({"sync", "last=" + std::to_string(11 * 86400)}).status, 0);
  const std::string kept = std::to_string(now - 3600) + "_3/";
  size_t bytes = 0;
  // Summed before the prune, while the files are still there: each file outside the kept event's
  // directory counts, not just the images.
  for (const auto& [path, data] : ReadTree(root_)) {
    if (path.rfind(kept, 0) != 0) bytes += data.size();
  }

  const process_result pruned = Run({"prune", "older-than=7"});
  EXPECT_EQ(pruned.status, 0);
  // What follows " through:" depends on the clock, so the comparison stops before it.
  EXPECT_EQ(pruned.out.substr(0, pruned.out.find(" through:")),
            "pruned: events:2 bytes:" + std::to_string(bytes));
  // A window of one second, now - 3600, which holds just the third event.
  EXPECT_EQ(ReadTree(root_), ExpectedTree(scenario, now - 3600, now - 3600));
  ExpectRun(
      Run({"verify"}),
      "summary: events:1 intact:1 damaged:0 incomplete:0 absent:0 norecord:0 "
      "catalog:0\n",
      0);
  const process_result status = Run({"status", "format=json"});
  EXPECT_NE(status.out.find("\"events\":\"1\""), std::string::npos)
      << status.out;
  EXPECT_NE(status.out.find("\"pruned_through\":"), std::string::npos);
}

}  // namespace
}  // namespace orvim_test
