#include "archive/report/bar_chart.h"

#include <algorithm>
#include <cstdio>
#include <kainjow/mustache.hpp>

#include "archive/report/report_render.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

using kainjow::mustache::data;
using kainjow::mustache::list;

// The drawing's size, and the margins around its plot.
constexpr double kWidth = 480;
constexpr double kHeight = 290;
constexpr double kLeft = 76;
constexpr double kRight = 12;
constexpr double kTop = 34;
constexpr double kBottom = 60;
// At most this many labels along x.
constexpr size_t kMaxLabels = 6;
// The widest a character of the charts' text is drawn (16 px, bold), as a
// share of the font's size: a label is kept inside the drawing by it.
constexpr double kCharWidth = 16 * 0.62;

std::string _T_number(double aValue) {
  char text[32];
  snprintf(text, sizeof(text), "%.1f", aValue);
  return text;
}

// The top of the axis for a highest bar of aValue: the least of 10, 12,
// 15, 20, 25, 30, 40, 50, 60 and 80 times a power of ten (from 0.1) that
// is a whole number at least aValue.
int64_t _T_ceiling(int64_t aValue) {
  static const int64_t kSteps[] = {10, 12, 15, 20, 25, 30, 40, 50, 60, 80};
  for (int64_t scale = 1;; scale *= 10) {
    for (const int64_t step : kSteps) {
      if (step * scale % 10 == 0 && step * scale / 10 >= aValue) {
        return step * scale / 10;
      }
    }
  }
}

// The x at which a text of aText anchored at aAnchor ("start", "middle",
// "end") is drawn at aX or as near to it as keeps it inside the drawing.
double _T_inside(double aX, const std::string& aText,
                 const std::string& aAnchor) {
  const double width = kCharWidth * static_cast<double>(aText.size());
  const double before = aAnchor == "start" ? 0
                        : aAnchor == "end" ? width
                                           : width / 2;
  return std::clamp(aX, before + 2,
                    std::max(before + 2, kWidth - 2 - width + before));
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
      const std::string& tip =
          i < aChart.tips_.size() ? aChart.tips_[i] : aChart.categories_[i];
      bar.set("title",
              tip + ", " + series.name_ + ": " + std::to_string(value));
      bars.push_back(bar);
      stacked[i] += value;
    }
  }
  list labels;
  const size_t every = (n + kMaxLabels - 1) / kMaxLabels;
  for (size_t i = 0; i < aChart.categories_.size(); i += every) {
    data label;
    label.set("x", _T_number(_T_inside(kLeft + (i + 0.5) * slot,
                                       aChart.categories_[i], "middle")));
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
  // The series side by side over the plot's width.
  const double spacing =
      std::min(180.0, plotWidth / static_cast<double>(std::max<size_t>(
                                      aChart.series_.size(), 1)));
  for (size_t s = 0; s < aChart.series_.size() && aChart.series_.size() > 1;
       ++s) {
    data item;
    item.set("x", _T_number(kLeft + s * spacing));
    item.set("series", std::to_string(s % 6));
    item.set("name", aChart.series_[s].name_);
    legend.push_back(item);
  }
  data view;
  view.set("title", aChart.title_);
  view.set("x_title", aChart.x_title_);
  view.set("y_title", aChart.y_title_);
  view.set("middle", _T_number(-(kTop + plotHeight / 2)));
  view.set("x_title_y", _T_number(kHeight - 6));
  view.set("center", _T_number(kLeft + plotWidth / 2));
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
    // The label above the plot, where no bar reaches, beside the line on
    // the side with room for it.
    const bool left = x > kWidth / 2;
    const std::string anchor = left ? "end" : "start";
    mark.set("text_x", _T_number(_T_inside(left ? x - 4 : x + 4,
                                           aChart.mark_label_, anchor)));
    mark.set("anchor", anchor);
    mark.set("top", _T_number(kTop));
    mark.set("text_y", _T_number(kTop - 8));
    mark.set("label", aChart.mark_label_);
    view.set("mark", mark);
  }
  return ReportRender__Text("chart.mustache", view);
}

}  // namespace Ostrel::Support::Orvim::Archive
