// The rows of a question's answer in one of its formats (query_format): a
// header naming the columns, then rows of cells, each row written out as
// soon as it ends, so that an answer of any size takes the same memory.
//
// One object per thread.
#ifndef ORVIM_ARCHIVE_CATALOG_ROW_WRITER_H_
#define ORVIM_ARCHIVE_CATALOG_ROW_WRITER_H_

#include <memory>
#include <string_view>
#include <vector>

#include "archive/catalog/catalog_db.h"
#include "archive/catalog/query_options.h"
#include "archive/catalog/query_out.h"

namespace Ostrel::Support::Orvim::Archive {

// A column of an answer: its name, and how a table shows it: its width
// (the least number of characters its cells take; a longer cell is never
// cut) and whether its header goes on the right, over numbers.
struct answer_column {
  const char* name_;
  int width_;
  bool right_;
};

enum class cell_kind {
  kNull,    // no value
  kNumber,  // decimal digits, maybe a sign and a fraction
  kText,    // any bytes
};

class row_writer_like {
 public:
  virtual ~row_writer_like() = default;
  // Adds the next cell of the current row: one per column, in order.
  virtual void cell(cell_kind aKind, std::string_view aText) = 0;
  // Ends the row and writes it. Throws as query_out::write does.
  virtual void end_row() = 0;
};

// Returns the writer of aFormat for aColumns to aOut, which has written
// its header when there is one. The format's writers: csv_rows.h,
// jsonl_rows.h, table_rows.h.
std::unique_ptr<row_writer_like> RowWriter__Make(
    query_format aFormat, const std::vector<answer_column>& aColumns,
    query_out& aOut);

// Adds the value at aColumn of the current step of aRow to aWriter: NULL
// as kNull, an integer (as an unsigned 64-bit number when aUnsigned) or a
// real as kNumber, a text as kText.
void RowWriter__Column(row_writer_like& aWriter, const catalog_statement& aRow,
                       int aColumn, bool aUnsigned = false);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_CATALOG_ROW_WRITER_H_
