/*
 * Keeps the figures of the running work under one mutex and redraws them as a single line. start()
 * draws at once; later changes go through maybeDraw(), which skips a drawing that comes too soon
 * but loses no figures, as the next one shows them. The private methods take no lock and expect
 * the caller to hold it.
 */
#include "archive/progress/progress_meter.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace Ostrel::Support::Orvim::Archive {

namespace {

// The least time between two drawings of the line, in seconds.
constexpr double kInterval = 0.1;

// Goes back to the line's start and erases it.
const char kErase[] = "\r\x1b[K";

}  // namespace

progress_meter::progress_meter(progress_terminal aTerminal, std::string aTask,
                               clock_t aClock)
    : terminal_(aTerminal), clock_(std::move(aClock)) {
  figures_.task_ = std::move(aTask);
}

void progress_meter::start(uint64_t aTotal, const std::string& aUnit) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Set aside because the reset below would wipe the task's name, which has to last from one piece
  // of work to the next.
  const std::string task = figures_.task_;
  figures_ = progress_figures();
  figures_.task_ = task;
  figures_.total_ = aTotal;
  figures_.unit_ = aUnit;
  started_at_ = clock_();
  running_ = true;
  draw(started_at_);
}

void progress_meter::advance(uint64_t aCount) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Changes reported before start() or after finish() are dropped, so a late worker cannot bring
  // an erased line back.
  if (!running_) return;
  figures_.done_ += aCount;
  maybeDraw(clock_());
}

void progress_meter::share(uint64_t aDone, uint64_t aTotal) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!running_) return;
  figures_.share_done_ = aDone;
  figures_.share_total_ = aTotal;
  maybeDraw(clock_());
}

void progress_meter::note(const std::string& aText) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!running_) return;
  figures_.note_ = aText;
  maybeDraw(clock_());
}

void progress_meter::finish() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (drawn_) put(kErase);
  drawn_ = false;
  running_ = false;
}

// The lock outlives this call, so resume() must follow on the same thread; until then other
// threads' updates wait.
void progress_meter::pause() {
  mutex_.lock();
  if (terminal_.clears_ && drawn_) put(kErase);
}

void progress_meter::resume() {
  // Repeats the stored text without asking the clock, so the time of the last real drawing stands.
  if (terminal_.clears_ && drawn_) put("\r" + line_ + "\x1b[K");
  mutex_.unlock();
}

void progress_meter::maybeDraw(double aNow) {
  // After a drawing at 2.00, a change at 2.05 is only recorded, while one at 2.15 is drawn.
  if (aNow - drawn_at_ >= kInterval) draw(aNow);
}

void progress_meter::draw(double aNow) {
  figures_.seconds_ = aNow - started_at_;
  line_ = ProgressText__Line(figures_);
  // A line wider than the terminal would wrap, and "\r" would then go
  // back to its last row only.
  if (terminal_.width_ > 1 && line_.size() >= terminal_.width_) {
    // Leaves the last column free: at width 80, a line of 80 bytes or more is cut to 79.
    line_.resize(terminal_.width_ - 1);
  }
  put("\r" + line_ + "\x1b[K");
  drawn_ = true;
  drawn_at_ = aNow;
}

void progress_meter::put(const std::string& aText) {
  size_t written = 0;
  while (written < aText.size()) {
    // A write may take only part of the text, so the loop goes on from there. An interrupted call
    // is tried again; another error gives up.
    const ssize_t n =
        write(terminal_.fd_, aText.data() + written, aText.size() - written);
    if (n > 0) {
      written += static_cast<size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      return;
    }
  }
}

}  // namespace Ostrel::Support::Orvim::Archive
