// An answer as CSV (RFC 4180, its lines ended by a line feed): a header
// row of the column names, then one record per row. A field is quoted when
// it holds a comma, a quote, a carriage return or a line feed, its quotes
// doubled; a missing value is an empty field. A text field that begins
// with '=', '+', '-', '@', a tab or a carriage return, which a spreadsheet
// would run as a formula, is written after a single quote ("'=1+1");
// numbers are written as they are, "-3" included.
#ifndef ORVIM_ARCHIVE_CATALOG_CSV_ROWS_H_
#define ORVIM_ARCHIVE_CATALOG_CSV_ROWS_H_

#include <memory>
#include <vector>

#include "archive/catalog/row_writer.h"

namespace Ostrel::Support::Orvim::Archive {

std::unique_ptr<row_writer_like> CsvRows__Make(
    const std::vector<answer_column>& aColumns, query_out& aOut);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_CATALOG_CSV_ROWS_H_
