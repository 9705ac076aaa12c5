#include "archive/catalog/stats_query.h"

#include <string>
#include <vector>

#include "archive/catalog/catalog_zone.h"
#include "archive/catalog/query_where.h"
#include "archive/catalog/row_writer.h"
#include "archive/zone/zone.h"
#include "core/errors.h"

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
  // In UTC the keys are plain arithmetic; in another zone, the catalog's
  // zone functions (catalog_zone.h) cut its local hours and days.
  static const group_sql kHour = {{"hour", 20, false},
                                  "seconds / 3600 * 3600",
                                  "strftime('%Y-%m-%dT%H:00:00Z', %s, "
                                  "'unixepoch')"};
  static const group_sql kDay = {{"day", 10, false},
                                 "seconds / 86400 * 86400",
                                 "strftime('%Y-%m-%d', %s, 'unixepoch')"};
  static const group_sql kLocalHour = {
      {"hour", 25, false}, "zone_hour(seconds)", "zone_time(%s)"};
  static const group_sql kLocalDay = {
      {"day", 10, false}, "zone_date(seconds)", "%s"};
  static const group_sql kLane = {{"lane", 10, false}, "lane", "%s"};
  static const group_sql kClass = {{"class", 0, true}, "vehicle_class", "%s"};
  switch (aGroup) {
    case stats_group::kHour:
      return Zone__Utc() ? kHour : kLocalHour;
    case stats_group::kDay:
      return Zone__Utc() ? kDay : kLocalDay;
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

// The query. f: the selected events with their keys (k1, k2); sh: how many
// events of each group have each speed, so that g (the groups) and the
// speed percentiles (sp) come from a small table. The weight's percentile
// (gp) takes two steps, since weights are nearly all distinct: how many
// events of each group are in each band of 256 (gb, gbc), the band that
// holds the rank (t), then the rank among the events of that band. No
// step sorts the events more than once by weight, nor keeps them in
// memory.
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
  const std::string k = keys;
  const std::string r95 = _T_rank(95);
  return "WITH f AS NOT MATERIALIZED (SELECT " + keyed +
         "speed, gvw, violations <> '[]' AS v FROM events" + aWhere.sql_ +
         "), sh AS (SELECT " + k +
         ", speed, count(*) AS m, total(gvw) AS gs, total(v) AS vs FROM f "
         "GROUP BY " +
         k + ", speed), g AS (SELECT " + k +
         ", sum(m) AS n, total(speed * m) AS ss, total(gs) AS gs, "
         "total(vs) AS vs FROM sh GROUP BY " +
         k + "), sc AS (SELECT " + k + ", speed, sum(m) OVER (PARTITION BY " +
         k +
         " ORDER BY speed ROWS UNBOUNDED PRECEDING) AS c FROM sh), "
         "sp AS (SELECT " +
         k + ", min(CASE WHEN c >= " + _T_rank(50) +
         " THEN speed END) AS median, min(CASE WHEN c >= " + _T_rank(85) +
         " THEN speed END) AS p85 FROM sc JOIN g USING (" + k + ") GROUP BY " +
         k + "), gb AS (SELECT " + k +
         ", gvw / 256 AS b, count(*) AS m FROM f GROUP BY " + k +
         ", b), gbc AS (SELECT " + k + ", b, m, sum(m) OVER (PARTITION BY " +
         k +
         " ORDER BY b ROWS UNBOUNDED PRECEDING) AS c FROM gb), "
         "t AS MATERIALIZED (SELECT " +
         k + ", b, " + r95 + " - (c - m) AS rr FROM gbc JOIN g USING (" + k +
         ") WHERE c >= " + r95 + " AND c - m < " + r95 + "), gp AS (SELECT " +
         k + ", gvw FROM (SELECT " + k +
         ", gvw, rr, row_number() OVER (PARTITION BY " + k +
         " ORDER BY gvw) AS i FROM f JOIN t USING (" + k +
         ") WHERE gvw / 256 = b) WHERE i = rr) SELECT " + shown +
         "n, round(ss / n, 1), median, p85, round(gs / n, 1), gvw, "
         "round(vs / n, 3) FROM g JOIN sp USING (" +
         k + ") JOIN gp USING (" + k + ") ORDER BY " + k;
}

}  // namespace

uint64_t StatsQuery__Run(const catalog_db& aDb, const stats_options& aOptions,
                         query_out& aOut) {
  if (!Zone__Utc() && !CatalogZone__Register(aDb)) throw internal_error();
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
