// What a progress line says, as plain values, and the line itself. Pure
// functions: no clock, no terminal.
#ifndef ORVIM_ARCHIVE_PROGRESS_PROGRESS_TEXT_H_
#define ORVIM_ARCHIVE_PROGRESS_PROGRESS_TEXT_H_

#include <cstdint>
#include <string>

namespace Ostrel::Support::Orvim::Archive {

struct progress_figures {
  std::string task_;    // the command: "sync"
  uint64_t done_ = 0;   // units done so far
  uint64_t total_ = 0;  // units in all; 0 when not known
  std::string unit_;    // "events"
  // The share of the work done, share_done_ of share_total_, when the
  // units do not tell it (a sync's seconds of its windows); share_total_
  // is 0 when they do.
  uint64_t share_done_ = 0;
  uint64_t share_total_ = 0;
  double seconds_ = 0;  // since the work started
  std::string note_;    // shown last, when not empty
};

// "<task>: <done>[/<total>] <unit>, <rate>/s[, <time> left][, <note>]".
// The rate is the units done per second since the start. The time left is
// told only when the share done is known and above none: from the share
// when share_total_ is set, else from done_ of total_. A done_ above
// total_ shows as done_ of done_.
std::string ProgressText__Line(const progress_figures& aFigures);

// aSeconds rounded up to a whole second: "45s", "1m05s", "2h03m"; "0s"
// when not above none.
std::string ProgressText__Duration(double aSeconds);

// aPerSecond with one decimal below 10 ("0.5", "9.9"), whole above ("133").
std::string ProgressText__Rate(double aPerSecond);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_PROGRESS_PROGRESS_TEXT_H_
