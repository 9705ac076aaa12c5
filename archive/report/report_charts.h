// The report's charts, made from the catalog's counts (ReportCatalog__Count)
// with their figures: the same groups as "orvim-archive stats", in UTC.
#ifndef ORVIM_ARCHIVE_REPORT_REPORT_CHARTS_H_
#define ORVIM_ARCHIVE_REPORT_REPORT_CHARTS_H_

#include <cstdint>
#include <vector>

#include "archive/report/chart_block.h"
#include "archive/report/report_catalog.h"

namespace Ostrel::Support::Orvim::Archive {

// Vehicles per hour and lane of the day that begins at aDay, from counts
// by hour and lane.
chart_block ReportCharts__HourLane(int64_t aDay,
                                   const std::vector<figure_count>& aCounts);

// Vehicles per day and lane of the days aDays (their first seconds), from
// counts by day and lane.
chart_block ReportCharts__DayLane(const std::vector<int64_t>& aDays,
                                  const std::vector<figure_count>& aCounts);

// The class mix, from counts by class.
chart_block ReportCharts__Classes(const std::vector<figure_count>& aCounts);

// The most bands of a distribution: the last holds every value above it
// too ("N and more"), so that an outlier (a speed of 4294967295 km/h)
// makes no more bands than that.
constexpr int64_t kChartMaxBands = 60;

// The speed distribution in bands of 10 km/h, with its 85th percentile
// marked, from counts by speed.
chart_block ReportCharts__Speeds(const std::vector<figure_count>& aCounts);

// The gross-weight distribution in bands of 2,000 kg, from counts by
// weight.
chart_block ReportCharts__Weights(const std::vector<figure_count>& aCounts);

// The percentile aPercent of the values counted in aCounts (by value, in
// order): the least value such that at least aPercent% of the counted
// events have it or less. 0 when nothing is counted.
int64_t ReportCharts__Percentile(const std::vector<figure_count>& aCounts,
                                 int aPercent);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_REPORT_REPORT_CHARTS_H_
