// One progress line drawn in place on a terminal: "\r", the line, then the
// erasure of what is left of the terminal's line. The line is drawn when
// the work starts, then again when something changes and at least a tenth
// of a second has gone since it was last drawn: no thread of its own, and
// never more than ten times a second. finish() erases it.
//
// Standard output may be the same terminal: a line printed there between
// pause() and resume() erases the progress line first and draws it again
// after, so that the two never mix.
//
// Thread-safe: every call takes one lock; pause() holds it until resume().
// A failed write to the terminal is ignored: the line is a courtesy.
#ifndef ORVIM_ARCHIVE_PROGRESS_PROGRESS_METER_H_
#define ORVIM_ARCHIVE_PROGRESS_PROGRESS_METER_H_

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "archive/progress/progress_text.h"

namespace Ostrel::Support::Orvim::Archive {

// Where the line goes.
struct progress_terminal {
  int fd_ = -1;          // the terminal's descriptor
  bool clears_ = false;  // standard output goes to it as well
  unsigned width_ = 0;   // its columns; 0 when not known
};

class progress_meter {
 public:
  // Seconds on a clock that never goes back.
  using clock_t = std::function<double()>;

  // A line for the command aTask drawn on aTerminal, timed by aClock.
  progress_meter(progress_terminal aTerminal, std::string aTask,
                 clock_t aClock);
  progress_meter(const progress_meter&) = delete;
  progress_meter& operator=(const progress_meter&) = delete;

  // Starts a piece of work of aTotal units named aUnit (0: not known), its
  // count, share, note and clock from naught, and draws the line.
  void start(uint64_t aTotal, const std::string& aUnit);
  // aCount more units done.
  void advance(uint64_t aCount);
  // The share of the work done when the units do not tell it: aDone of
  // aTotal.
  void share(uint64_t aDone, uint64_t aTotal);
  // aText shown at the end of the line.
  void note(const std::string& aText);
  // Erases the line; nothing is drawn again until the next start().
  void finish();

  // Erases the line if standard output shares the terminal, and holds the
  // lock until resume(), which draws it again.
  void pause();
  void resume();

 private:
  // Draws the line when aNow is an interval after the last drawing.
  void maybeDraw(double aNow);
  // Draws the line as the figures say at aNow.
  void draw(double aNow);
  // Writes aText to the terminal, whole if it can.
  void put(const std::string& aText);

  const progress_terminal terminal_;
  const clock_t clock_;
  std::mutex mutex_;
  progress_figures figures_;
  double started_at_ = 0;
  double drawn_at_ = 0;
  bool running_ = false;  // between start() and finish()
  bool drawn_ = false;    // the line is on the terminal
  std::string line_;      // as last drawn
};

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_PROGRESS_PROGRESS_METER_H_
