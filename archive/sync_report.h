// What a sync tells: a line on standard output for each event exported or
// failed as it is done with, a summary line at the end, then, when the run
// fell short, a line that says why; and the counts behind them. An event
// that was complete already is counted, and logged at level 4: a catch-up
// meets the events of its overlap on every run. Each event done with
// advances the progress line (archive/progress/progress.h), which stays out
// of the way of the lines.
// Thread-safe: every line is written whole, under one lock, and flushed.
#ifndef ORVIM_ARCHIVE_SYNC_REPORT_H_
#define ORVIM_ARCHIVE_SYNC_REPORT_H_

#include <cstdint>
#include <mutex>
#include <string>

namespace Ostrel::Support::Orvim::Archive {

class sync_report {
 public:
  sync_report() = default;
  sync_report(const sync_report&) = delete;
  sync_report& operator=(const sync_report&) = delete;

  // An event of the window has been received.
  void seen();
  // "exported <aDirName>": the event is now complete, with aBytes of images.
  void exported(const std::string& aDirName, uint64_t aBytes);
  // The event aDirName was complete already.
  void skipped(const std::string& aDirName);
  // "failed <aDirName>": the event is not complete, for aReason. An event
  // that an operator acknowledged (aAcknowledged) as one the station will
  // never deliver does not make the run fall short.
  void failed(const std::string& aDirName, const std::string& aReason,
              bool aAcknowledged);
  // Events of the window were missed, with no line of their own.
  void missed();

  // Prints "summary: seen:%llu exported:%llu skipped:%llu failed:%llu
  // bytes:%llu seconds:%.3f" with aSeconds and returns true iff every event
  // seen was exported, skipped or an acknowledged failure, none was missed
  // and every line reached standard output.
  bool finish(double aSeconds);

  // Prints aLine, the run's last: why it fell short.
  void last(const std::string& aLine);

  // Logs the counts, "done: sync (...)" at level 3 when aOk, "fail: sync
  // (...)" at level 2 when not: the run's last log line.
  void log(bool aOk);

  // The events failed, those of them that were not acknowledged, and those
  // exported, so far.
  uint64_t failed_count();
  uint64_t unacknowledged_count();
  uint64_t exported_count();

  // "failed N event(s): <dir> (<reason>)[, and N more: see the log]", of
  // the failures that were not acknowledged, the first by name; empty when
  // there is none.
  std::string failures_line();

 private:
  // Writes aLine to standard output and flushes it; holds mutex_.
  void print(const std::string& aLine);

  std::mutex mutex_;
  uint64_t seen_ = 0;
  uint64_t exported_ = 0;
  uint64_t skipped_ = 0;
  uint64_t failed_ = 0;
  uint64_t acknowledged_ = 0;
  // The first failure not acknowledged, by directory name, and why.
  std::string first_failed_;
  std::string first_reason_;
  uint64_t bytes_ = 0;
  bool missed_ = false;
  bool print_failed_ = false;
};

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_SYNC_REPORT_H_
