#include "archive/report/bar_chart.h"

#include <algorithm>
#include <cstdio>
#include <kainjow/mustache.hpp>

#include "archive/report/report_files.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

using kainjow::mustache::data;
using kainjow::mustache::list;
using kainjow::mustache::mustache;

// The drawing's size, and the margins around its plot.
constexpr double kWidth = 640;
constexpr double kHeight = 260;
constexpr double kLeft = 64;
constexpr double kRight = 12;
constexpr double kTop = 34;
constexpr double kBottom = 40;
// At most this many labels along x.
constexpr size_t kMaxLabels = 8;

std::string _T_number(double aValue) {
  char text[32];
  snprintf(text, sizeof(text), "%.1f", aValue);
  return text;
}

// The least of 1, 2 and 5 times a power of ten that is at least aValue.
int64_t _T_ceiling(int64_t aValue) {
  int64_t step = 1;
  while (true) {
    for (const int64_t factor : {1, 2, 5}) {
      if (step * factor >= aValue) return step * factor;
    }
    step *= 10;
  }
}

}  // namespace

std::string BarChart__Svg(const bar_chart& aChart) {
  const size_t n = std::max<size_t>(aChart.categories_.size(), 1);
  std::vector<int64_t> totals(n, 0);
  for (const chart_series& series : aChart.series_) {
    for (size_t i = 0; i < series.values_.size() && i < n; ++i) {
      totals[i] += series.values_[i];
    }
  }
  const int64_t top = _T_ceiling(
      std::max<int64_t>(*std::max_element(totals.begin(), totals.end()), 1));
  const double plotWidth = kWidth - kLeft - kRight;
  const double plotHeight = kHeight - kTop - kBottom;
  const double slot = plotWidth / static_cast<double>(n);
  const double scale = plotHeight / static_cast<double>(top);

  list bars;
  std::vector<int64_t> stacked(n, 0);
  for (size_t s = 0; s < aChart.series_.size(); ++s) {
    const chart_series& series = aChart.series_[s];
    for (size_t i = 0; i < series.values_.size() && i < n; ++i) {
      const int64_t value = series.values_[i];
      if (value == 0) continue;
      const double y = kTop + plotHeight - (stacked[i] + value) * scale;
      data bar;
      bar.set("x", _T_number(kLeft + i * slot + slot * 0.1));
      bar.set("y", _T_number(y));
      bar.set("width", _T_number(slot * 0.8));
      bar.set("height", _T_number(value * scale));
      bar.set("series", std::to_string(s % 6));
      bar.set("title", aChart.categories_[i] + ", " + series.name_ + ": " +
                           std::to_string(value));
      bars.push_back(bar);
      stacked[i] += value;
    }
  }
  list labels;
  const size_t every = (n + kMaxLabels - 1) / kMaxLabels;
  for (size_t i = 0; i < aChart.categories_.size(); i += every) {
    data label;
    label.set("x", _T_number(kLeft + (i + 0.5) * slot));
    label.set("text", aChart.categories_[i]);
    labels.push_back(label);
  }
  list ticks;
  for (const int64_t value : {int64_t{0}, top / 2, top}) {
    data tick;
    tick.set("y", _T_number(kTop + plotHeight - value * scale));
    tick.set("text", std::to_string(value));
    ticks.push_back(tick);
  }
  list legend;
  for (size_t s = 0; s < aChart.series_.size() && aChart.series_.size() > 1;
       ++s) {
    data item;
    item.set("x", _T_number(kLeft + s * 180.0));
    item.set("series", std::to_string(s % 6));
    item.set("name", aChart.series_[s].name_);
    legend.push_back(item);
  }
  data view;
  view.set("title", aChart.title_);
  view.set("width", _T_number(kWidth));
  view.set("height", _T_number(kHeight));
  view.set("left", _T_number(kLeft));
  view.set("right", _T_number(kWidth - kRight));
  view.set("base", _T_number(kTop + plotHeight));
  view.set("label_y", _T_number(kHeight - kBottom + 16));
  view.set("bars", bars);
  view.set("labels", labels);
  view.set("ticks", ticks);
  view.set("legend", legend);
  if (aChart.mark_) {
    data mark;
    const double x = kLeft + *aChart.mark_ * slot;
    mark.set("x", _T_number(x));
    // The label beside the line, on the side with room for it.
    const bool left = x > kWidth / 2;
    mark.set("text_x", _T_number(left ? x - 4 : x + 4));
    mark.set("anchor", left ? "end" : "start");
    mark.set("top", _T_number(kTop));
    mark.set("label", aChart.mark_label_);
    view.set("mark", mark);
  }
  mustache chart(ReportFiles__Template("chart.mustache"));
  return chart.render(view);
}

}  // namespace Ostrel::Support::Orvim::Archive
