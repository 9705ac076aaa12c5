// The condition of a query_filter on the events table: SQL made only of
// fixed fragments, chosen by which filters are set, and the filter's values
// as the parameters that the fragments take, in order. No value of the
// filter is ever part of the SQL text.
#ifndef ORVIM_ARCHIVE_CATALOG_QUERY_WHERE_H_
#define ORVIM_ARCHIVE_CATALOG_QUERY_WHERE_H_

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "archive/catalog/catalog_db.h"
#include "archive/catalog/query_options.h"

namespace Ostrel::Support::Orvim::Archive {

struct query_where {
  std::string sql_;  // " WHERE ...": the window, then the other filters
  std::vector<std::variant<int64_t, std::string>> params_;

  // Binds params_ to aStmt's parameters from 1 on, returning the number of
  // the next one.
  int bind(catalog_statement& aStmt) const;
};

query_where QueryWhere__Make(const query_filter& aFilter);

// The GLOB pattern of the plate filter aPlate: '*' matches any run of
// characters; every other character, '?' and '[' included, only itself.
std::string QueryWhere__PlateGlob(const std::string& aPlate);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_CATALOG_QUERY_WHERE_H_
