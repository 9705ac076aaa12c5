/*
 * Owns the process's one optional progress_meter and forwards each call to it when there is one.
 * Progress__Open decides whether it exists; the other calls test the pointer without a lock, so
 * opening must not overlap them. Locking of the figures is left to the meter.
 */
#include "archive/progress/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include "archive/progress/progress_meter.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

// The process's meter; none when no line is drawn.
std::unique_ptr<progress_meter>& _T_meter() {
  static std::unique_ptr<progress_meter> meter;
  return meter;
}

double _T_now() {
  const std::chrono::duration<double> since =
      std::chrono::steady_clock::now().time_since_epoch();
  return since.count();
}

}  // namespace

void Progress__Open(const std::string& aTask, bool aWanted) {
  if (!aWanted || isatty(STDERR_FILENO) == 0) {
    _T_meter().reset();
    return;
  }
  progress_terminal terminal;
  terminal.fd_ = STDERR_FILENO;
  terminal.clears_ = isatty(STDOUT_FILENO) != 0;
  winsize size{};
  // On failure the width stays 0, and the meter then draws lines uncut.
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0)
    terminal.width_ = size.ws_col;
  _T_meter() = std::make_unique<progress_meter>(terminal, aTask, _T_now);
}

void Progress__Start(uint64_t aTotal, const std::string& aUnit) {
  if (_T_meter()) _T_meter()->start(aTotal, aUnit);
}

void Progress__Advance(uint64_t aCount) {
  if (_T_meter()) _T_meter()->advance(aCount);
}

void Progress__Share(uint64_t aDone, uint64_t aTotal) {
  if (_T_meter()) _T_meter()->share(aDone, aTotal);
}

void Progress__Note(const std::string& aText) {
  if (_T_meter()) _T_meter()->note(aText);
}

void Progress__Finish() {
  if (_T_meter()) _T_meter()->finish();
}

// Returns with the meter's lock held until the destructor runs, so the same thread must not make
// another progress call in between: it would wait for itself.
progress_pause::progress_pause() {
  if (_T_meter()) _T_meter()->pause();
}

progress_pause::~progress_pause() {
  if (_T_meter()) _T_meter()->resume();
}

}  // namespace Ostrel::Support::Orvim::Archive
