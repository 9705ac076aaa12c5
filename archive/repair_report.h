// What a repair tells: one line per event on standard output as each event
// is done with, a summary line at the end, and the counts behind them. For
// one thread; every line is written whole and flushed.
#ifndef ORVIM_ARCHIVE_REPAIR_REPORT_H_
#define ORVIM_ARCHIVE_REPAIR_REPORT_H_

#include <cstdint>
#include <string>

namespace Ostrel::Support::Orvim::Archive {

class repair_report {
 public:
  repair_report() = default;
  repair_report(const repair_report&) = delete;
  repair_report& operator=(const repair_report&) = delete;

  // "repaired <aDir>": the event is complete and intact again.
  void repaired(const std::string& aDir);
  // "gone <aDir>": the station holds the event no more; it is left as it is.
  void gone(const std::string& aDir);
  // "failed <aDir>": the event could not be repaired in this run.
  void failed(const std::string& aDir);
  // The run cannot repair everything for the reason aWhy, which has no
  // line of its own (the details are logged).
  void missed(const std::string& aWhy);

  // Prints "summary: found:%llu repaired:%llu gone:%llu failed:%llu", logs
  // the counts ("done: repair (...)" at level 3 when complete, "fail: repair
  // (...)" at level 2 when not) and returns true iff every event found was
  // repaired, none was missed and every line reached standard output.
  bool finish();

  uint64_t repaired_count() const { return repaired_; }
  uint64_t unrepaired_count() const { return gone_ + failed_; }

  // Why the run did not repair everything: the first of the reasons given
  // to missed and the lines of events not repaired (without its line
  // feed); empty while there is none.
  const std::string& reason() const { return reason_; }

 private:
  // The counts as "found:N", "repaired:N" and so on, separated by
  // aSeparator.
  std::string counts(const char* aSeparator) const;
  // Keeps aWhy as the reason unless there is one already.
  void note(const std::string& aWhy);
  // Writes aLine and flushes it.
  void print(const std::string& aLine);

  uint64_t repaired_ = 0;
  uint64_t gone_ = 0;
  uint64_t failed_ = 0;
  bool missed_ = false;
  bool print_failed_ = false;
  std::string reason_;
};

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_REPAIR_REPORT_H_
