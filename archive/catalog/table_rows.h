// An answer as a table for a terminal: a header line of the column names,
// then one line per row, each column as wide as its width or its header,
// numbers on the right, texts on the left, two blanks between columns and
// none after the last. A longer cell is written whole and pushes the rest
// of its line; a missing value is blank. Control characters of the
// station's texts are written as '?', so that no text can move the
// terminal's cursor or change its state.
#ifndef ORVIM_ARCHIVE_CATALOG_TABLE_ROWS_H_
#define ORVIM_ARCHIVE_CATALOG_TABLE_ROWS_H_

#include <memory>
#include <vector>

#include "archive/catalog/row_writer.h"

namespace Ostrel::Support::Orvim::Archive {

std::unique_ptr<row_writer_like> TableRows__Make(
    const std::vector<answer_column>& aColumns, query_out& aOut);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_CATALOG_TABLE_ROWS_H_
