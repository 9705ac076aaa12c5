// The progress line's text and the meter that draws it: what it says of
// the work, and when it draws, erases and draws again, on a clock of the
// test's.
#include "archive/progress/progress_text.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "archive/progress/progress_meter.h"

namespace Ostrel::Support::Orvim::Archive {
namespace {

TEST(ProgressText, DurationRoundsUpToWholeSeconds) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      {-3, "0s"},      {0, "0s"},       {0.2, "1s"},         {59, "59s"},
      {59.5, "1m00s"}, {65, "1m05s"},   {3599, "59m59s"},    {3600, "1h00m"},
      {7380, "2h03m"}, {7439, "2h03m"}, {360000, "100h00m"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProgressText__Duration(c.seconds), c.text) << c.seconds;
  }
}

TEST(ProgressText, RateHasADecimalBelowTen) {
  const struct {
    double perSecond;
    const char* text;
  } cases[] = {
      {0, "0.0"},   {0.25, "0.2"}, {0.5, "0.5"},   {9.94, "9.9"},
      {9.96, "10"}, {133, "133"},  {132.6, "133"}, {1e6, "1000000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProgressText__Rate(c.perSecond), c.text) << c.perSecond;
  }
}

TEST(ProgressText, LineTellsDoneRateTimeLeftAndNote) {
  // Fields: task, done, total, unit, share done, share total, seconds,
  // note.
  const struct {
    progress_figures figures;
    const char* line;
  } cases[] = {
      {{"verify", 0, 6, "events checked", 0, 0, 0, ""},
       "verify: 0/6 events checked, 0.0/s"},
      {{"verify", 25, 100, "events checked", 0, 0, 5, ""},
       "verify: 25/100 events checked, 5.0/s, 15s left"},
      // 13 of 100 in 10 s: 87 more at 1.3/s.
      {{"catalog", 13, 100, "events read", 0, 0, 10, ""},
       "catalog: 13/100 events read, 1.3/s, 1m07s left"},
      {{"prune", 6, 6, "events removed", 0, 0, 2, ""},
       "prune: 6/6 events removed, 3.0/s, 0s left"},
      // More done than the total told: the total was short.
      {{"prune", 8, 6, "events taken out", 0, 0, 2, ""},
       "prune: 8/8 events taken out, 4.0/s, 0s left"},
      // A total not known: no time left, unless a share tells it.
      {{"sync", 1200, 0, "events", 0, 0, 9, ""}, "sync: 1200 events, 133/s"},
      {{"sync", 1200, 0, "events", 3600, 86400, 9, "window 3600/86400 s"},
       "sync: 1200 events, 133/s, 3m27s left, window 3600/86400 s"},
      {{"sync", 0, 0, "events", 0, 86400, 4, "window 0/86400 s"},
       "sync: 0 events, 0.0/s, window 0/86400 s"},
      // The share wins over the count when both are known.
      {{"sync", 5, 10, "events", 1, 4, 3, ""},
       "sync: 5/10 events, 1.7/s, 9s left"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProgressText__Line(c.figures), c.line);
  }
}

// A meter on a pipe whose clock the test sets.
class ProgressMeterTest : public ::testing::Test {
 protected:
  ProgressMeterTest() { EXPECT_EQ(pipe2(fds_, O_NONBLOCK | O_CLOEXEC), 0); }
  ~ProgressMeterTest() override {
    close(fds_[0]);
    close(fds_[1]);
  }

  // A meter for "sync" drawing on the pipe, standard output on the same
  // terminal when aClears, aWidth columns wide.
  progress_meter Meter(bool aClears, unsigned aWidth = 0) {
    return progress_meter({fds_[1], aClears, aWidth}, "sync",
                          [this] { return now_; });
  }

  // What the meter wrote since the last call.
  std::string Drawn() {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds_[0], buffer, sizeof buffer)) > 0) {
      text.append(buffer, static_cast<size_t>(n));
    }
    return text;
  }

  int fds_[2] = {-1, -1};
  double now_ = 50;
};

TEST_F(ProgressMeterTest, DrawsAtMostTenTimesASecondAndErasesAtTheEnd) {
  progress_meter meter = Meter(false);
  meter.advance(1);
  meter.finish();
  EXPECT_EQ(Drawn(), "") << "drawn before its start";
  meter.start(10, "events");
  EXPECT_EQ(Drawn(), "\rsync: 0/10 events, 0.0/s\x1b[K");
  now_ += 0.0625;
  meter.advance(1);
  meter.note("half");
  EXPECT_EQ(Drawn(), "") << "drawn twice in a tenth of a second";
  now_ += 0.0625;
  meter.advance(1);
  EXPECT_EQ(Drawn(), "\rsync: 2/10 events, 16/s, 1s left, half\x1b[K");
  now_ += 1;
  meter.share(3, 4);
  EXPECT_EQ(Drawn(), "\rsync: 2/10 events, 1.8/s, 1s left, half\x1b[K");
  meter.finish();
  EXPECT_EQ(Drawn(), "\r\x1b[K");
  now_ += 1;
  meter.advance(1);
  meter.finish();
  EXPECT_EQ(Drawn(), "") << "drawn after its end";
  meter.start(0, "events read");
  EXPECT_EQ(Drawn(), "\rsync: 0 events read, 0.0/s\x1b[K")
      << "a new piece of work counts from none";
}

TEST_F(ProgressMeterTest, StepsAsideForStandardOutputOnTheSameTerminal) {
  const struct {
    bool clears;
    const char* around;  // what a pause and its resume write
  } cases[] = {
      {true, "\r\x1b[K\rsync: 0 events, 0.0/s\x1b[K"},
      {false, ""},
  };
  for (const auto& c : cases) {
    progress_meter meter = Meter(c.clears);
    meter.pause();
    meter.resume();
    EXPECT_EQ(Drawn(), "") << "nothing to erase before the start";
    meter.start(0, "events");
    Drawn();
    meter.pause();
    meter.resume();
    EXPECT_EQ(Drawn(), c.around) << c.clears;
    meter.finish();
    Drawn();
    meter.pause();
    meter.resume();
    EXPECT_EQ(Drawn(), "") << "nothing to draw again after the end";
  }
}

TEST_F(ProgressMeterTest, ALineWiderThanTheTerminalIsCut) {
  progress_meter meter = Meter(false, 12);
  meter.start(0, "events");
  EXPECT_EQ(Drawn(), "\rsync: 0 eve\x1b[K");
}

}  // namespace
}  // namespace Ostrel::Support::Orvim::Archive
