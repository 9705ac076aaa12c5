/*
 * Counts how each event ended, prints its line at once and keeps the first reason why the run is
 * incomplete. finish() has to come last, because it judges the run by the counts and flags that
 * the earlier calls left.
 */
#include "archive/repair_report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "archive/progress/progress.h"
#include "log/log.h"

namespace Ostrel::Support::Orvim::Archive {

void repair_report::repaired(const std::string& aDir) {
  ++repaired_;
  print("repaired " + aDir + "\n");
}

void repair_report::gone(const std::string& aDir) {
  ++gone_;
  // Noted before printing, so that this reason comes ahead of a failure to write the line itself.
  note("gone " + aDir);
  print("gone " + aDir + "\n");
}

void repair_report::failed(const std::string& aDir) {
  ++failed_;
  note("failed " + aDir);
  print("failed " + aDir + "\n");
}

void repair_report::missed(const std::string& aWhy) {
  missed_ = true;
  note(aWhy);
}

bool repair_report::finish() {
  print("summary: " + counts(" ") + "\n");
  // Worked out after the summary is printed, so a summary that cannot be written also makes the
  // run incomplete.
  const bool complete =
      !missed_ && !print_failed_ && gone_ == 0 && failed_ == 0;
  if (complete) {
    LOG_WRITE(LOG_INFO, "done: repair (%s)", counts(", ").c_str());
  } else {
    LOG_WRITE(LOG_WARNING, "fail: repair (%s)", counts(", ").c_str());
  }
  return complete;
}

std::string repair_report::counts(const char* aSeparator) const {
  // With 3 repaired, 1 gone and 2 failed this gives found:6; missed() adds to no count.
  return "found:" + std::to_string(repaired_ + gone_ + failed_) + aSeparator +
         "repaired:" + std::to_string(repaired_) + aSeparator +
         "gone:" + std::to_string(gone_) + aSeparator +
         "failed:" + std::to_string(failed_);
}

void repair_report::note(const std::string& aWhy) {
  if (reason_.empty()) reason_ = aWhy;
}

void repair_report::print(const std::string& aLine) {
  const progress_pause pause;
  if (fwrite(aLine.data(), 1, aLine.size(), stdout) != aLine.size() ||
      fflush(stdout) != 0) {
    // Later lines are still tried, but just the first failure is logged.
    if (!print_failed_) {
      LOG_WRITE(LOG_ERROR, "fail: fwrite <stdout> (%s)", strerror(errno));
      note("standard output could not be written");
    }
    print_failed_ = true;
  }
}

}  // namespace Ostrel::Support::Orvim::Archive
