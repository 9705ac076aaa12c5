// Bar charts drawn by the program as SVG, inside the page: they need no
// script and no library, print as they show, and hold every figure as a
// number the page's table repeats.
#ifndef ORVIM_ARCHIVE_REPORT_BAR_CHART_H_
#define ORVIM_ARCHIVE_REPORT_BAR_CHART_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Support::Orvim::Archive {

// One series of bars, one value per category: a lane, or a single series.
struct chart_series {
  std::string name_;
  std::vector<int64_t> values_;
};

// A chart of categories along x, with the series stacked in each bar.
struct bar_chart {
  std::string title_;    // also the chart's text alternative
  std::string x_title_;  // what the categories are, with their unit
  std::string y_title_;  // what the bars count
  std::vector<std::string> categories_;
  // What each category is in full, for the bars' tips; the categories
  // themselves when empty.
  std::vector<std::string> tips_;
  std::vector<chart_series> series_;
  // A line across the bars at this place, counted in categories from the
  // left edge of the first one, labelled mark_label_.
  std::optional<double> mark_;
  std::string mark_label_;
};

// The chart as an <svg> element, every text of aChart escaped.
std::string BarChart__Svg(const bar_chart& aChart);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_REPORT_BAR_CHART_H_
