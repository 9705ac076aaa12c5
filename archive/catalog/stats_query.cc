#include "archive/catalog/stats_query.h"

#include <string>
#include <vector>

#include "archive/catalog/query_where.h"
#include "archive/catalog/row_writer.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

// A group: its column, the key that events are grouped by, and how the key
// is shown.
struct group_sql {
  answer_column column_;
  const char* key_;
  const char* shown_;  // "%s" stands for the key
};

const group_sql& _T_group(stats_group aGroup) {
  static const group_sql kHour = {{"hour", 20, false},
                                  "seconds / 3600 * 3600",
                                  "strftime('%Y-%m-%dT%H:00:00Z', %s, "
                                  "'unixepoch')"};
  static const group_sql kDay = {{"day", 10, false},
                                 "seconds / 86400 * 86400",
                                 "strftime('%Y-%m-%d', %s, 'unixepoch')"};
  static const group_sql kLane = {{"lane", 10, false}, "lane", "%s"};
  static const group_sql kClass = {{"class", 0, true}, "vehicle_class", "%s"};
  switch (aGroup) {
    case stats_group::kHour:
      return kHour;
    case stats_group::kDay:
      return kDay;
    case stats_group::kLane:
      return kLane;
    case stats_group::kClass:
      break;
  }
  return kClass;
}

// The figures of each group, after its keys.
const answer_column kFigures[] = {
    {"count", 7, true},           {"speed_mean", 0, true},
    {"speed_median", 0, true},    {"speed_p85", 0, true},
    {"gvw_mean", 0, true},        {"gvw_p95", 0, true},
    {"violations_share", 0, true}};

// The nearest rank of the percentile aPercent among n values, in SQL.
std::string _T_rank(int aPercent) {
  return "(n * " + std::to_string(aPercent) + " + 99) / 100";
}

// The query: the selected events with their keys (k1, k2), each ranked by
// speed and by gvw within its group, then one row per group.
std::string _T_sql(const std::vector<stats_group>& aGroups,
                   const query_where& aWhere) {
  std::string keys;
  std::string keyed;
  std::string shown;
  for (size_t i = 0; i < aGroups.size(); ++i) {
    const group_sql& group = _T_group(aGroups[i]);
    const std::string key = "k" + std::to_string(i + 1);
    keys += (i == 0 ? "" : ", ") + key;
    keyed += std::string(group.key_) + " AS " + key + ", ";
    std::string show = group.shown_;
    show.replace(show.find("%s"), 2, key);
    shown += show + ", ";
  }
  return "WITH f AS (SELECT " + keyed +
         "speed, gvw, violations <> '[]' AS v FROM events" + aWhere.sql_ +
         "), r AS (SELECT " + keys +
         ", speed, gvw, v, count(*) OVER w AS n, "
         "row_number() OVER (w ORDER BY speed) AS rs, "
         "row_number() OVER (w ORDER BY gvw) AS rg "
         "FROM f WINDOW w AS (PARTITION BY " +
         keys + ")) SELECT " + shown +
         "count(*), round(avg(speed), 1), "
         "max(CASE WHEN rs = " +
         _T_rank(50) +
         " THEN speed END), "
         "max(CASE WHEN rs = " +
         _T_rank(85) +
         " THEN speed END), "
         "round(avg(gvw), 1), "
         "max(CASE WHEN rg = " +
         _T_rank(95) +
         " THEN gvw END), "
         "round(avg(v), 3) FROM r GROUP BY " +
         keys + " ORDER BY " + keys;
}

}  // namespace

uint64_t StatsQuery__Run(const catalog_db& aDb, const stats_options& aOptions,
                         query_out& aOut) {
  const query_where where = QueryWhere__Make(aOptions.filter_);
  catalog_statement groups(aDb, _T_sql(aOptions.groups_, where).c_str());
  where.bind(groups);

  std::vector<answer_column> columns;
  for (const stats_group group : aOptions.groups_) {
    columns.push_back(_T_group(group).column_);
  }
  columns.insert(columns.end(), std::begin(kFigures), std::end(kFigures));
  const std::unique_ptr<row_writer_like> writer =
      RowWriter__Make(aOptions.format_, columns, aOut);
  uint64_t rows = 0;
  while (groups.step()) {
    for (size_t i = 0; i < columns.size(); ++i) {
      RowWriter__Column(*writer, groups, static_cast<int>(i));
    }
    writer->end_row();
    ++rows;
  }
  return rows;
}

}  // namespace Ostrel::Support::Orvim::Archive
