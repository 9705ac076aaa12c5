/*
 * Blocks two signals and receives them with sigwait on a dedicated thread, so the callback runs as
 * ordinary code, free of the limits of a signal handler.
 */
#include "archive/signal_watch.h"

#include <pthread.h>
#include <signal.h>

#include <utility>

namespace Ostrel::Support::Orvim::Archive {

namespace {

sigset_t _T_watched() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

signal_watch::signal_watch(std::function<void(int)> aOnSignal)
    : on_signal_(std::move(aOnSignal)) {
  const sigset_t set = _T_watched();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  thread_ = std::thread(&signal_watch::watch, this);
}

signal_watch::~signal_watch() {
  // The watching thread takes this signal as its cue to end.
  ending_.store(true);
  // Sent after ending_ is set, so the woken thread sees the flag and returns without calling
  // on_signal_.
  pthread_kill(thread_.native_handle(), SIGTERM);
  thread_.join();
}

void signal_watch::watch() {
  const sigset_t set = _T_watched();
  for (;;) {
    int signal = 0;
    if (sigwait(&set, &signal) != 0) continue;
    if (ending_.load()) return;
    on_signal_(signal);
  }
}

}  // namespace Ostrel::Support::Orvim::Archive
