// An answer as JSON Lines: one object per row, its members the columns in
// order, named as they are, a number as a JSON number, a text as a JSON
// string and a missing value as null. No header.
#ifndef ORVIM_ARCHIVE_CATALOG_JSONL_ROWS_H_
#define ORVIM_ARCHIVE_CATALOG_JSONL_ROWS_H_

#include <memory>
#include <vector>

#include "archive/catalog/row_writer.h"

namespace Ostrel::Support::Orvim::Archive {

std::unique_ptr<row_writer_like> JsonlRows__Make(
    const std::vector<answer_column>& aColumns, query_out& aOut);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_CATALOG_JSONL_ROWS_H_
