/*
 * Formats a snapshot of the figures as text: task, count, rate, then the time left if a share of
 * the work is known, and the note. The time left assumes that the work goes on at its average pace
 * so far. No state is kept between calls.
 */
#include "archive/progress/progress_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace Ostrel::Support::Orvim::Archive {

namespace {

// The share of the work done, in [0, 1], when it is known.
std::optional<double> _T_share(const progress_figures& aFigures) {
  // An explicit share wins over the unit counts. Both are capped at 1, as a larger share would
  // make the time left negative.
  if (aFigures.share_total_ > 0) {
    return std::min(1.0, static_cast<double>(aFigures.share_done_) /
                             static_cast<double>(aFigures.share_total_));
  }
  if (aFigures.total_ > 0) {
    return std::min(1.0, static_cast<double>(aFigures.done_) /
                             static_cast<double>(aFigures.total_));
  }
  return std::nullopt;
}

}  // namespace

std::string ProgressText__Duration(double aSeconds) {
  // Rounded up, so 0.2 seconds still reads "1s" and 59.5 becomes "1m00s"; negative input gives
  // "0s". From an hour on, seconds are dropped: 3725 reads "1h02m".
  const double rounded = std::ceil(aSeconds);
  const long long seconds = rounded > 0 ? static_cast<long long>(rounded) : 0;
  char text[48];
  if (seconds < 60) {
    snprintf(text, sizeof text, "%llds", seconds);
  } else if (seconds < 3600) {
    snprintf(text, sizeof text, "%lldm%02llds", seconds / 60, seconds % 60);
  } else {
    snprintf(text, sizeof text, "%lldh%02lldm", seconds / 3600,
             seconds / 60 % 60);
  }
  return text;
}

std::string ProgressText__Rate(double aPerSecond) {
  char text[48];
  // From 9.95 on, one decimal would round to 10.0, so whole numbers take over there: 9.94 reads
  // "9.9" and 9.96 reads "10".
  snprintf(text, sizeof text, aPerSecond < 9.95 ? "%.1f" : "%.0f", aPerSecond);
  return text;
}

std::string ProgressText__Line(const progress_figures& aFigures) {
  std::string line = aFigures.task_ + ": " + std::to_string(aFigures.done_);
  if (aFigures.total_ > 0) {
    // The total is raised to the count when the work outgrows it: 12 done of 10 shows as "12/12".
    line += "/" + std::to_string(std::max(aFigures.done_, aFigures.total_));
  }
  line += " " + aFigures.unit_ + ", ";
  const double perSecond =
      aFigures.seconds_ > 0
          ? static_cast<double>(aFigures.done_) / aFigures.seconds_
          : 0;
  line += ProgressText__Rate(perSecond) + "/s";
  const std::optional<double> share = _T_share(aFigures);
  // A share of 0 would divide by zero, so no estimate is shown yet. After 30 seconds at a share of
  // 0.25, 30 * 0.75 / 0.25 gives 90, shown as "1m30s left".
  if (share && *share > 0) {
    line += ", " +
            ProgressText__Duration(aFigures.seconds_ * (1 - *share) / *share) +
            " left";
  }
  if (!aFigures.note_.empty()) line += ", " + aFigures.note_;
  return line;
}

}  // namespace Ostrel::Support::Orvim::Archive
