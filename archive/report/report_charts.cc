/*
 * Turns counts by key into chart blocks, each holding what is drawn and, beside it, the same
 * figures as table rows with data attributes. The two lane charts share _T_by_lane, which has a
 * fixed list of categories and one series per lane; the speed and weight charts share _T_bands,
 * which works out its bands from the data. Counts have to come in ascending order of their key, as
 * ReportCatalog__Count gives them, because the bands take the first and last entry as the extremes
 * and the percentile adds them up in order. Nothing is kept between calls.
 */
#include "archive/report/report_charts.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "archive/report/report_time.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

// A chart of aCategories (their keys and labels) with one series per lane
// of aCounts, and its figures one row per key and lane that has events:
// the key's data attribute aKeyName, shown by aShow, then "lane" and
// "count".
chart_block _T_by_lane(const char* aChart, const char* aTitle,
                       const std::string& aXTitle, const char* aKeyName,
                       const char* aKeyColumn,
                       const std::vector<int64_t>& aKeys,
                       const std::vector<std::string>& aLabels,
                       std::string (*aShow)(int64_t),
                       const std::vector<figure_count>& aCounts) {
  // The lanes are gathered first, so that the series come in the order of the lane names and not
  // in that in which lanes first had traffic.
  std::set<std::string> lanes;
  for (const figure_count& count : aCounts) lanes.insert(count.lane_);
  chart_block block;
  block.chart_ = aChart;
  block.drawing_.title_ = aTitle;
  block.drawing_.x_title_ = aXTitle;
  block.drawing_.y_title_ = "Vehicles";
  block.drawing_.categories_ = aLabels;
  std::map<std::string, size_t> series;
  for (const std::string& lane : lanes) {
    series[lane] = block.drawing_.series_.size();
    // Every series begins with a zero for each key, so an hour or day without vehicles is drawn as
    // 0, though it gets no row in the figures.
    block.drawing_.series_.push_back(
        {lane, std::vector<int64_t>(aKeys.size())});
  }
  block.columns_ = {aKeyColumn, "Lane", "Vehicles"};
  for (const figure_count& count : aCounts) {
    // aKeys has to be ascending for this search. A key that is not in it is left out of both
    // drawing and figures. With hours from second D on, a count at D + 7200 lands at index 2, the
    // label of the same index in aLabels.
    const auto key = std::lower_bound(aKeys.begin(), aKeys.end(), count.key_);
    if (key == aKeys.end() || *key != count.key_) continue;
    // Sets the value and does not add to it, so aCounts may hold only one entry per key and lane.
    block.drawing_.series_[series[count.lane_]]
        .values_[static_cast<size_t>(key - aKeys.begin())] = count.count_;
    block.rows_.push_back(
        {{{aKeyName, aShow(count.key_)},
          {"lane", count.lane_},
          {"count", std::to_string(count.count_)}},
         {aShow(count.key_), count.lane_, std::to_string(count.count_)}});
  }
  return block;
}

std::string _T_hour(int64_t aSeconds) {
  return ReportTime__Utc(aSeconds, "%Y-%m-%dT%H:00:00Z");
}

std::string _T_day(int64_t aSeconds) {
  return ReportTime__Utc(aSeconds, "%Y-%m-%d");
}

// The band of aKey, in bands of aWidth from the band aFirst, the last
// (aFirst + kChartMaxBands - 1) holding every key above it too.
int64_t _T_band(int64_t aKey, int64_t aWidth, int64_t aFirst) {
  // With width 10 and first band 4, the last band is 4 + 60 - 1 = 63: speed 47 falls in band 4,
  // and 4294967295, whose own band would be 429496729, in 63.
  return std::min(aKey / aWidth, aFirst + kChartMaxBands - 1);
}

// A single-series chart of the counts of aCounts in bands of aWidth from
// the band of the least value to that of the greatest, at most
// kChartMaxBands of them, with figures one row per band: data-from,
// data-to (included; none for a last band that holds every greater value,
// shown "and more") and data-count.
chart_block _T_bands(const char* aChart, const char* aTitle,
                     const char* aXTitle, const char* aUnit, int64_t aWidth,
                     const std::vector<figure_count>& aCounts) {
  chart_block block;
  block.chart_ = aChart;
  block.drawing_.title_ = aTitle;
  block.drawing_.x_title_ = aXTitle;
  block.drawing_.y_title_ = "Vehicles";
  block.columns_ = {std::string("From (") + aUnit + ")",
                    std::string("To (") + aUnit + ")", "Vehicles"};
  chart_series bands{"Vehicles", {}};
  // Without counts the block keeps its titles and columns and gets one series without values,
  // since there is no first or last entry to take bands from.
  if (!aCounts.empty()) {
    const int64_t first = aCounts.front().key_ / aWidth;
    const int64_t greatest = aCounts.back().key_ / aWidth;
    const int64_t last = std::min(greatest, first + kChartMaxBands - 1);
    // Covers every band between the ends, also those without events: speeds from 47 to 132 give
    // bands 4 to 13, ten values.
    bands.values_.assign(static_cast<size_t>(last - first + 1), 0);
    for (const figure_count& count : aCounts) {
      // Adds, since several keys share a band: 47 and 49 both go to index 0 when the first band is
      // 4.
      bands.values_[static_cast<size_t>(_T_band(count.key_, aWidth, first) -
                                        first)] += count.count_;
    }
    for (int64_t band = first; band <= last; ++band) {
      // The last band is open only when something lies above it. If the greatest value falls
      // within it, it has an upper end like the others.
      const bool open = band == last && greatest > last;
      const std::string from = std::to_string(band * aWidth);
      // The upper end is included: band 4 of width 10 runs from 40 to 49. An open band 63 is
      // labelled "630+", with the tip "630 and more km/h".
      const std::string to =
          open ? "and more" : std::to_string(band * aWidth + aWidth - 1);
      const std::string n =
          std::to_string(bands.values_[static_cast<size_t>(band - first)]);
      block.drawing_.categories_.push_back(open ? from + "+" : from);
      block.drawing_.tips_.push_back(from + (open ? " " : "-") + to + " " +
                                     aUnit);
      data_attributes data = {{"from", from}, {"to", to}, {"count", n}};
      // Takes out "to", the second entry, so that whoever reads the attributes does not meet the
      // words "and more" where a number is expected. The order of the list above matters for this.
      if (open) data.erase(data.begin() + 1);
      block.rows_.push_back({data, {from, to, n}});
    }
  }
  block.drawing_.series_.push_back(bands);
  return block;
}

}  // namespace

// aDay has to be the first second of a UTC day, because the 24 keys made from it are compared for
// equality with the hour starts that the catalog counts by.
chart_block ReportCharts__HourLane(int64_t aDay,
                                   const std::vector<figure_count>& aCounts) {
  std::vector<int64_t> hours;
  std::vector<std::string> labels;
  for (int hour = 0; hour < 24; ++hour) {
    hours.push_back(aDay + hour * 3600);
    labels.push_back(ReportTime__Utc(aDay + hour * 3600, "%H"));
  }
  return _T_by_lane("hour-lane", "Vehicles per hour and lane",
                    std::string("Hour (") + kReportZone + ")", "hour", "Hour",
                    hours, labels, _T_hour, aCounts);
}

// aDays has to be ascending, for the search in _T_by_lane; counts of days not in it are not shown.
chart_block ReportCharts__DayLane(const std::vector<int64_t>& aDays,
                                  const std::vector<figure_count>& aCounts) {
  std::vector<std::string> labels;
  for (const int64_t day : aDays)
    labels.push_back(ReportTime__Utc(day, "%m-%d"));
  return _T_by_lane("day-lane", "Vehicles per day and lane",
                    std::string("Day (") + kReportZone + ")", "day", "Day",
                    aDays, labels, _T_day, aCounts);
}

chart_block ReportCharts__Classes(const std::vector<figure_count>& aCounts) {
  chart_block block;
  block.chart_ = "class";
  block.drawing_.title_ = "Vehicles per class";
  block.drawing_.x_title_ = "Vehicle class";
  block.drawing_.y_title_ = "Vehicles";
  block.columns_ = {"Class", "Vehicles"};
  chart_series classes{"Vehicles", {}};
  // Each class that occurs becomes a category of its own, in the order of the counts. Unlike the
  // bands, numbers between them that do not occur are not filled in.
  for (const figure_count& count : aCounts) {
    const std::string name = std::to_string(count.key_);
    const std::string n = std::to_string(count.count_);
    block.drawing_.categories_.push_back(name);
    classes.values_.push_back(count.count_);
    block.rows_.push_back({{{"class", name}, {"count", n}}, {name, n}});
  }
  block.drawing_.series_.push_back(classes);
  return block;
}

chart_block ReportCharts__Speeds(const std::vector<figure_count>& aCounts) {
  constexpr int64_t kBand = 10;
  chart_block block = _T_bands("speed", "Speed distribution", "Speed (km/h)",
                               "km/h", kBand, aCounts);
  // Without speeds there is no percentile, so neither mark nor note is set.
  if (aCounts.empty()) return block;
  // Taken from the single speeds and not from the bands, so it is exact to the km/h.
  const int64_t p85 = ReportCharts__Percentile(aCounts, 85);
  const std::string shown = std::to_string(p85);
  // Within the last band when that band holds it.
  const int64_t first = aCounts.front().key_ / kBand;
  // The mark is measured in bands from the left edge of the first one: with first band 4 and a
  // percentile of 87 it is (87 - 40) / 10 = 4.7, within the fifth band, 80 to 89. A percentile far
  // up in an open last band would lie beyond the drawing, so it is held at the right edge.
  block.drawing_.mark_ =
      std::min(static_cast<double>(p85 - first * kBand) / kBand,
               static_cast<double>(block.drawing_.categories_.size()));
  block.drawing_.mark_label_ = "85th percentile " + shown + " km/h";
  block.note_ = "85th percentile of speed: " + shown + " km/h";
  block.noteData_ = {{"speed-p85", shown}};
  return block;
}

chart_block ReportCharts__Weights(const std::vector<figure_count>& aCounts) {
  return _T_bands("gvw", "Gross weight distribution", "Gross weight (kg)", "kg",
                  2000, aCounts);
}

int64_t ReportCharts__Percentile(const std::vector<figure_count>& aCounts,
                                 int aPercent) {
  int64_t total = 0;
  for (const figure_count& count : aCounts) total += count.count_;
  // Rounds up: of 7 events 85% is 5.95, and (595 + 99) / 100 gives rank 6. With 3 events at 50, 2
  // at 60 and 2 at 70 the running sum is 3, 5, 7, so 70 is the first to reach it.
  const int64_t rank = (total * aPercent + 99) / 100;
  int64_t seen = 0;
  for (const figure_count& count : aCounts) {
    seen += count.count_;
    // With a total of 0 the rank is 0 too, which an entry with count 0 would reach at once; the
    // second test lets that end in 0.
    if (seen >= rank && total > 0) return count.key_;
  }
  return 0;
}

}  // namespace Ostrel::Support::Orvim::Archive
