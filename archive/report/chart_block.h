// A chart as a page shows it: a caption, the chart, an optional note, and
// the chart's figures in a table, so that every figure can be read
// without the drawing (screen readers, copying, tests).
#ifndef ORVIM_ARCHIVE_REPORT_CHART_BLOCK_H_
#define ORVIM_ARCHIVE_REPORT_CHART_BLOCK_H_

#include <string>
#include <utility>
#include <vector>

#include "archive/report/bar_chart.h"

namespace Ostrel::Support::Orvim::Archive {

// data-* attributes: a name (a constant of the program) and its value.
using data_attributes = std::vector<std::pair<std::string, std::string>>;

// One row of figures: its data-* attributes and its cells.
struct figure_row {
  data_attributes data_;
  std::vector<std::string> cells_;
};

// A chart and its figures. chart_ names the table (data-chart).
struct chart_block {
  std::string chart_;
  bar_chart drawing_;
  std::vector<std::string> columns_;
  std::vector<figure_row> rows_;
  std::string note_;  // a line under the chart; none when empty
  data_attributes noteData_;
};

// The block as HTML, every text of aBlock escaped.
std::string ChartBlock__Html(const chart_block& aBlock);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_REPORT_CHART_BLOCK_H_
