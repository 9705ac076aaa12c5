/*
 * Answers the events question in one pass over one statement. The filter becomes a WHERE clause,
 * _T_sql puts columns, order and limit around it, and the parameters are bound in the order of
 * their question marks, the limit last. JSON Lines rebuilds the record of each event; the other
 * formats send chosen columns to a row writer. A column is known by its position in kEventColumns,
 * which is also the SELECT list, so one index finds both its name and its value in the row.
 */
#include "archive/catalog/event_query.h"

#include <cstring>
#include <string>
#include <vector>

#include "archive/catalog/catalog_rows.h"
#include "archive/catalog/query_where.h"
#include "archive/catalog/row_writer.h"
#include "archive/record/event_record.h"
#include "core/errors.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

// The names of kEventColumns, in order.
std::vector<std::string> _T_split_columns() {
  std::vector<std::string> names;
  const std::string list = kEventColumns;
  size_t start = 0;
  for (;;) {
    // For "a, b" the first round finds 1, takes "a" and moves start to 3; the second finds npos,
    // and substr cuts the oversized length at the end, which gives "b".
    const size_t end = list.find(", ", start);
    names.push_back(list.substr(start, end - start));
    if (end == std::string::npos) return names;
    start = end + 2;
  }
}

const std::vector<std::string>& _T_event_columns() {
  static const std::vector<std::string> names = _T_split_columns();
  return names;
}

// The columns of the table format and their widths.
const answer_column kTableColumns[] = {
    {"time", 24, false},        {"lane", 10, false}, {"vrp", 10, false},
    {"vehicle_class", 0, true}, {"axles", 0, true},  {"gvw", 6, true},
    {"speed", 0, true},         {"dir", 24, false},  {"violations", 0, false}};

// The id as last key settles ties, so LIMIT cuts at the same event each time. SQLite ranks NULL
// below every number, so events without a gvw come last under gvw DESC.
std::string _T_sql(const events_options& aOptions, const query_where& aWhere) {
  std::string sql = std::string("SELECT ") + kEventColumns + " FROM events" +
                    aWhere.sql_ +
                    (aOptions.order_ == event_order::kGvw
                         ? " ORDER BY gvw DESC, seconds, nanos, id"
                         : " ORDER BY seconds, nanos, id");
  if (aOptions.limit_) sql += " LIMIT ?";
  return sql;
}

// Writes each row of aEvents as the columns at aColumns of kEventColumns.
uint64_t _T_rows(catalog_statement& aEvents, query_format aFormat,
                 const std::vector<answer_column>& aNames,
                 const std::vector<int>& aColumns, query_out& aOut) {
  const std::unique_ptr<row_writer_like> writer =
      RowWriter__Make(aFormat, aNames, aOut);
  const std::vector<std::string>& all = _T_event_columns();
  // SQLite's integers are signed, so an id of 2^63 or more comes back negative; the flag marks the
  // columns to be written as unsigned. It is worked out once, before the rows.
  std::vector<bool> unsignedIds;
  for (const int column : aColumns) {
    unsignedIds.push_back(all[static_cast<size_t>(column)] == "event_id" ||
                          all[static_cast<size_t>(column)] == "image_event_id");
  }
  uint64_t rows = 0;
  while (aEvents.step()) {
    for (size_t i = 0; i < aColumns.size(); ++i) {
      RowWriter__Column(*writer, aEvents, aColumns[i], unsignedIds[i]);
    }
    writer->end_row();
    ++rows;
  }
  return rows;
}

// Writes each row of aEvents as the text of its record.
uint64_t _T_records(const catalog_db& aDb, catalog_statement& aEvents,
                    query_out& aOut) {
  // The statement, record and text serve one event after another, so each call below has to
  // replace what the last event left in them.
  catalog_statement images(aDb, kImagesOfEvent);
  orvim::archive::EventRecord record;
  std::string text;
  uint64_t rows = 0;
  while (aEvents.step()) {
    CatalogRows__Record(aEvents, images, &record);
    if (!EventRecord__Compose(record, &text)) throw internal_error();
    aOut.write(text);
    ++rows;
  }
  return rows;
}

}  // namespace

uint64_t EventQuery__Run(const catalog_db& aDb, const events_options& aOptions,
                         query_out& aOut) {
  const query_where where = QueryWhere__Make(aOptions.filter_);
  catalog_statement events(aDb, _T_sql(aOptions, where).c_str());
  // bind returns the first free index: a filter with only its window takes 1 and 2, and the limit
  // goes to 3.
  const int next = where.bind(events);
  if (aOptions.limit_)
    events.bind(next, static_cast<int64_t>(*aOptions.limit_));

  if (aOptions.format_ == query_format::kJsonl) {
    return _T_records(aDb, events, aOut);
  }
  const std::vector<std::string>& all = _T_event_columns();
  std::vector<answer_column> names;
  std::vector<int> columns;
  if (aOptions.format_ == query_format::kTable) {
    // Each name here must occur exactly once in kEventColumns; otherwise names and columns differ
    // in length and the cells shift under the headings.
    for (const answer_column& column : kTableColumns) {
      for (size_t i = 0; i < all.size(); ++i) {
        if (all[i] == column.name_) columns.push_back(static_cast<int>(i));
      }
      names.push_back(column);
    }
  } else {
    // Every column but the internal id, the first.
    for (size_t i = 1; i < all.size(); ++i) {
      // The pointer stays valid because the list is a static of _T_event_columns.
      names.push_back({all[i].c_str(), 0, false});
      columns.push_back(static_cast<int>(i));
    }
  }
  return _T_rows(events, aOptions.format_, names, columns, aOut);
}

}  // namespace Ostrel::Support::Orvim::Archive
