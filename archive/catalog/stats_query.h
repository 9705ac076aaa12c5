// "stats": figures of the events of the catalog that a filter selects, by
// groups, all worked out by SQLite, so that memory stays the same whatever
// the number of events.
#ifndef ORVIM_ARCHIVE_CATALOG_STATS_QUERY_H_
#define ORVIM_ARCHIVE_CATALOG_STATS_QUERY_H_

#include <cstdint>

#include "archive/catalog/catalog_db.h"
#include "archive/catalog/query_options.h"
#include "archive/catalog/query_out.h"

namespace Ostrel::Support::Orvim::Archive {

// Writes to aOut one row per group of the events of aDb that aOptions
// selects, in the groups' order, and returns the number of groups. A row
// holds its group's keys, named after the group:
//   hour   its first second in UTC, "2026-01-01T10:00:00Z";
//   day    its date in UTC, "2026-01-01";
//   lane   the lane;
//   class  the vehicle class;
// then count (events), speed_mean, speed_median, speed_p85, gvw_mean,
// gvw_p95 and violations_share (the fraction of the events with at least
// one violation, 0 to 1, rounded to 3 decimals). Means are rounded to one
// decimal. A percentile p is the nearest rank: the least value of the
// group such that at least p% of its events have that value or less; the
// median is the percentile 50. Groups with no event are not written.
// Throws internal_error (logged) when SQLite or aOut fails.
uint64_t StatsQuery__Run(const catalog_db& aDb, const stats_options& aOptions,
                         query_out& aOut);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_CATALOG_STATS_QUERY_H_
