// log_guard keeps the run's log open for as long as it lives: its
// constructor opens the log, its destructor closes it.
#ifndef ORVIM_LOG_LOG_GUARD_H_
#define ORVIM_LOG_LOG_GUARD_H_

class log_guard {
 public:
  // Opens the log with LogOpen2(aName, aMaxLevel, aFlags). aName need only
  // live until the constructor returns.
  log_guard(const char* aName, int aMaxLevel, int aFlags);
  // Closes the log with LogClose().
  ~log_guard();

  log_guard(const log_guard&) = delete;
  log_guard& operator=(const log_guard&) = delete;
  log_guard(log_guard&&) = delete;
  log_guard& operator=(log_guard&&) = delete;
};

#endif  // ORVIM_LOG_LOG_GUARD_H_
