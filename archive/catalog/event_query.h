// "events": the events of the catalog that a filter selects, in the order
// asked for, written row by row as SQLite gives them, so that memory stays
// the same whatever the answer's size.
#ifndef ORVIM_ARCHIVE_CATALOG_EVENT_QUERY_H_
#define ORVIM_ARCHIVE_CATALOG_EVENT_QUERY_H_

#include <cstdint>

#include "archive/catalog/catalog_db.h"
#include "archive/catalog/query_options.h"
#include "archive/catalog/query_out.h"

namespace Ostrel::Support::Orvim::Archive {

// Writes to aOut the events of aDb that aOptions selects, and returns how
// many. The formats:
//   csv    every column of the events table but its internal id, named as
//          in the table (schema.sql), event ids as unsigned numbers;
//   jsonl  each event's record in the text of its "record.json";
//   table  time, lane, vrp, vehicle_class, axles, gvw, speed, dir and
//          violations.
// Ordered by time (seconds, then nanoseconds), or by gvw heaviest first
// and then by time; events of the same time keep the catalog's order.
// Throws internal_error (logged) when SQLite or aOut fails, after writing
// the rows before.
uint64_t EventQuery__Run(const catalog_db& aDb, const events_options& aOptions,
                         query_out& aOut);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_CATALOG_EVENT_QUERY_H_
