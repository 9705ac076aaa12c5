/*
 * Counts what becomes of each event of a sync and writes the result lines to standard output.
 * Worker calls may come from several threads: each method but print takes mutex_, which keeps
 * counts and lines in step. print relies on its caller holding the lock, and the locking methods
 * must not call one another, since std::mutex is not recursive.
 */
#include "archive/sync_report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "archive/progress/progress.h"
#include "log/log.h"

namespace Ostrel::Support::Orvim::Archive {

void sync_report::seen() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++seen_;
}

void sync_report::exported(const std::string& aDirName, uint64_t aBytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++exported_;
  bytes_ += aBytes;
  print("exported " + aDirName + "\n");
  Progress__Advance();
}

void sync_report::skipped(const std::string& aDirName) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++skipped_;
  LOG_WRITE(LOG_DEBUG, "done: skip <%s> (complete)", aDirName.c_str());
  Progress__Advance();
}

void sync_report::failed(const std::string& aDirName,
                         const std::string& aReason, bool aAcknowledged) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++failed_;
  // An acknowledged failure counts in failed_ as well, but is never the one named. Of the others
  // the smallest directory name is kept, not the earliest call, so the result does not depend on
  // the order in which calls finish.
  if (aAcknowledged) {
    ++acknowledged_;
  } else if (first_failed_.empty() || aDirName < first_failed_) {
    first_failed_ = aDirName;
    first_reason_ = aReason;
  }
  print("failed " + aDirName + "\n");
  Progress__Advance();
}

void sync_report::missed() {
  std::lock_guard<std::mutex> lock(mutex_);
  missed_ = true;
}

bool sync_report::finish(double aSeconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  char line[256];
  snprintf(line, sizeof line,
           "summary: seen:%llu exported:%llu skipped:%llu failed:%llu "
           "bytes:%llu seconds:%.3f\n",
           static_cast<unsigned long long>(seen_),
           static_cast<unsigned long long>(exported_),
           static_cast<unsigned long long>(skipped_),
           static_cast<unsigned long long>(failed_),
           static_cast<unsigned long long>(bytes_), aSeconds);
  // Printed before the result is worked out, so that a failure to write the summary itself makes
  // finish return false.
  print(line);
  // Seen 10, exported 6, skipped 3 and acknowledged 1 is a success; were that last failure not
  // acknowledged, 9 would not equal 10.
  return !missed_ && !print_failed_ &&
         exported_ + skipped_ + acknowledged_ == seen_;
}

void sync_report::log(bool aOk) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Five numbers of up to 20 digits and 43 characters of labels make 143, which fits.
  char counts[160];
  snprintf(counts, sizeof counts,
           "seen:%llu, exported:%llu, skipped:%llu, failed:%llu, bytes:%llu",
           static_cast<unsigned long long>(seen_),
           static_cast<unsigned long long>(exported_),
           static_cast<unsigned long long>(skipped_),
           static_cast<unsigned long long>(failed_),
           static_cast<unsigned long long>(bytes_));
  if (aOk) {
    LOG_WRITE(LOG_INFO, "done: sync (%s)", counts);
  } else {
    LOG_WRITE(LOG_WARNING, "fail: sync (%s)", counts);
  }
}

void sync_report::last(const std::string& aLine) {
  std::lock_guard<std::mutex> lock(mutex_);
  print(aLine + "\n");
}

uint64_t sync_report::failed_count() {
  std::lock_guard<std::mutex> lock(mutex_);
  return failed_;
}

uint64_t sync_report::unacknowledged_count() {
  std::lock_guard<std::mutex> lock(mutex_);
  return failed_ - acknowledged_;
}

std::string sync_report::failures_line() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Cannot wrap below 0, as failed raises acknowledged_ only together with failed_.
  const uint64_t count = failed_ - acknowledged_;
  if (count == 0) return "";
  std::string line = "failed " + std::to_string(count) +
                     (count == 1 ? " event: " : " events: ") + first_failed_ +
                     " (" + first_reason_ + ")";
  if (count > 1) {
    line += ", and " + std::to_string(count - 1) + " more: see the log";
  }
  return line;
}

uint64_t sync_report::exported_count() {
  std::lock_guard<std::mutex> lock(mutex_);
  return exported_;
}

void sync_report::print(const std::string& aLine) {
  const progress_pause pause;
  // Flushing each line brings a write error to light here, not at exit. Only the first is logged,
  // but print_failed_ stays set for finish, and later lines are still tried.
  if (fwrite(aLine.data(), 1, aLine.size(), stdout) != aLine.size() ||
      fflush(stdout) != 0) {
    if (!print_failed_) {
      LOG_WRITE(LOG_ERROR, "fail: fwrite <stdout> (%s)", strerror(errno));
    }
    print_failed_ = true;
  }
}

}  // namespace Ostrel::Support::Orvim::Archive
