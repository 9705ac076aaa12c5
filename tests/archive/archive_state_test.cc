// The archive's state file: what is written reads back the same; a root
// without one has the empty state; a file that is not a state, one that no
// command could have written, or not a regular file, is refused at once
// and nothing is guessed.
#include "archive/state/archive_state.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace Ostrel::Support::Orvim::Archive {
namespace {

class ArchiveStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fd_ = open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override { close(fd_); }

  bool Read(orvim::archive::ArchiveState* aState, bool* aFound) {
    return ArchiveState__Read(fd_, dir_.path(), aState, aFound);
  }

  orvim_test::temp_dir dir_;
  int fd_ = -1;
};

TEST_F(ArchiveStateTest, WhatIsWrittenReadsBackAndNoFileIsTheEmptyState) {
  orvim::archive::ArchiveState state;
  bool found = true;
  state.set_pruned_through(5);
  ASSERT_TRUE(Read(&state, &found));
  EXPECT_FALSE(found);
  EXPECT_FALSE(state.has_pruned_through());

  state.mutable_station()->set_uuid("u-1");
  state.mutable_station()->set_name("North \"1\"\n");
  orvim::archive::Span* span = state.add_coverage();
  span->set_first(100);
  span->set_last(1765875599);
  state.set_pruned_through(0);
  orvim::archive::FailedEvent* failure = state.add_failures();
  failure->set_dir("101_3");
  failure->set_event_id(3);
  failure->set_tries(2);
  failure->set_reason("camera \"2\" offline");
  state.mutable_last_run()->set_ok(true);
  ArchiveState__Write(dir_.path(), state);

  orvim::archive::ArchiveState read;
  ASSERT_TRUE(Read(&read, &found));
  EXPECT_TRUE(found);
  EXPECT_EQ(read.SerializeAsString(), state.SerializeAsString());
  EXPECT_TRUE(read.has_pruned_through());
}

TEST_F(ArchiveStateTest, AnOlderStatesFailedEventsAreReadAsFailures) {
  ASSERT_TRUE(orvim_test::WriteFile(
      dir_.path() + "/state.json", R"({"failed_events": ["101_3", "102_4"]})"));
  orvim::archive::ArchiveState read;
  bool found = false;
  ASSERT_TRUE(Read(&read, &found));
  EXPECT_EQ(read.failed_events_size(), 0);
  ASSERT_EQ(read.failures_size(), 2);
  EXPECT_EQ(read.failures(0).dir(), "101_3");
  EXPECT_EQ(read.failures(1).dir(), "102_4");
  EXPECT_EQ(read.failures(1).tries(), 0u);
}

TEST_F(ArchiveStateTest, WhatIsNotAStateIsRefused) {
  const std::string path = dir_.path() + "/state.json";
  const struct {
    const char* what;
    bool fifo;
    const char* text;
  } cases[] = {
      {"not JSON", false, "{"},
      {"not the state's JSON", false, "[]"},
      {"an unknown field", false, "{\"colour\": 1}"},
      // JSON of a state, but none that a command could have written
      // (state_check.h).
      {"a coverage to the end of time", false,
       R"({"coverage": [{"first": "0", "last": "9223372036854775807"}]})"},
      {"a failure that names no event directory", false,
       R"({"failures": [{"dir": "../../etc"}]})"},
      // A FIFO with no writer: refused, never waited on.
      {"a FIFO", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    unlink(path.c_str());
    if (c.fifo) {
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    } else {
      ASSERT_TRUE(orvim_test::WriteFile(path, c.text));
    }
    orvim::archive::ArchiveState state;
    bool found = false;
    EXPECT_FALSE(Read(&state, &found));
  }
}

}  // namespace
}  // namespace Ostrel::Support::Orvim::Archive
