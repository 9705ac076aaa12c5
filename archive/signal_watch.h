// SIGINT and SIGTERM turned into a call on a thread of their own, so that a
// run can stop in order instead of dying with files half made.
#ifndef ORVIM_ARCHIVE_SIGNAL_WATCH_H_
#define ORVIM_ARCHIVE_SIGNAL_WATCH_H_

#include <atomic>
#include <functional>
#include <thread>

namespace Ostrel::Support::Orvim::Archive {

class signal_watch {
 public:
  // Blocks SIGINT and SIGTERM in the calling thread, which every thread
  // started afterwards inherits, and starts a thread that calls
  // aOnSignal(signal number) for each of them that arrives. Construct it
  // before any other thread is started.
  explicit signal_watch(std::function<void(int)> aOnSignal);

  // Ends the watching thread. The signals stay blocked: one that arrives
  // later is never delivered, and the process ends as the run decided.
  ~signal_watch();
  signal_watch(const signal_watch&) = delete;
  signal_watch& operator=(const signal_watch&) = delete;

 private:
  void watch();

  std::function<void(int)> on_signal_;
  std::atomic<bool> ending_{false};
  std::thread thread_;
};

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_SIGNAL_WATCH_H_
