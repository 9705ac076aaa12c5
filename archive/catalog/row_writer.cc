/*
 * Picks the writer for a requested format and copies the columns of a stepped SQLite row into it
 * as typed cells. How a cell looks is left to the writer.
 */
#include "archive/catalog/row_writer.h"

#include <charconv>

#include "archive/catalog/csv_rows.h"
#include "archive/catalog/jsonl_rows.h"
#include "archive/catalog/table_rows.h"

namespace Ostrel::Support::Orvim::Archive {

std::unique_ptr<row_writer_like> RowWriter__Make(
    query_format aFormat, const std::vector<answer_column>& aColumns,
    query_out& aOut) {
  switch (aFormat) {
    case query_format::kJsonl:
      return JsonlRows__Make(aColumns, aOut);
    case query_format::kTable:
      return TableRows__Make(aColumns, aOut);
    case query_format::kCsv:
      // Leaves the switch for the return below it, so that every path yields a writer.
      break;
  }
  return CsvRows__Make(aColumns, aOut);
}

void RowWriter__Column(row_writer_like& aWriter, const catalog_statement& aRow,
                       int aColumn, bool aUnsigned) {
  sqlite3_stmt* const stmt = aRow.handle();
  // Read before any text is fetched: after a conversion SQLite no longer defines the type it
  // reports.
  const int type = sqlite3_column_type(stmt, aColumn);
  switch (type) {
    case SQLITE_NULL:
      aWriter.cell(cell_kind::kNull, {});
      return;
    case SQLITE_INTEGER: {
      // A 64-bit integer takes at most 20 characters, so to_chars cannot run out of room.
      // Unsigned, a stored -1 is written as 18446744073709551615.
      char digits[24];
      const int64_t value = sqlite3_column_int64(stmt, aColumn);
      const std::to_chars_result end =
          aUnsigned ? std::to_chars(digits, digits + sizeof digits,
                                    static_cast<uint64_t>(value))
                    : std::to_chars(digits, digits + sizeof digits, value);
      aWriter.cell(
          cell_kind::kNumber,
          std::string_view(digits, static_cast<size_t>(end.ptr - digits)));
      return;
    }
    default: {
      // A real reads as SQLite writes it: the shortest text of up to 15
      // significant digits that keeps a fraction ("52.0", "0.125").
      const bool real = type == SQLITE_FLOAT;
      // Text first, then its length, since fetching the text may convert the value. The pointer is
      // SQLite's and lasts only until the next step.
      const unsigned char* text = sqlite3_column_text(stmt, aColumn);
      const int bytes = sqlite3_column_bytes(stmt, aColumn);
      aWriter.cell(real ? cell_kind::kNumber : cell_kind::kText,
                   std::string_view(reinterpret_cast<const char*>(text),
                                    static_cast<size_t>(bytes)));
      return;
    }
  }
}

}  // namespace Ostrel::Support::Orvim::Archive
