/*
 * Builds the WHERE clause of a filter and its parameters side by side: each question mark is added
 * together with its value, so the nth mark belongs to the nth entry of params_. Texts and numbers
 * of the filter go only into params_, never into the SQL. bind counts from 1, so this clause's
 * marks must be the first in the statement.
 */
#include "archive/catalog/query_where.h"

#include <optional>
#include <type_traits>

namespace Ostrel::Support::Orvim::Archive {

namespace {

// Appends " AND aColumn IN (?, ...)" with one parameter per value, and
// aClose after; aColumn may be an expression that aClose ends.
template <typename value_t>
void _T_in(const char* aColumn, const std::vector<value_t>& aValues,
           query_where* aWhere, const char* aClose = "") {
  // An empty list means no restriction, whereas "IN ()" would match no row.
  if (aValues.empty()) return;
  aWhere->sql_ += std::string(" AND ") + aColumn + " IN (";
  for (size_t i = 0; i < aValues.size(); ++i) {
    aWhere->sql_ += i == 0 ? "?" : ", ?";
    if constexpr (std::is_same_v<value_t, std::string>) {
      aWhere->params_.emplace_back(aValues[i]);
    } else {
      aWhere->params_.emplace_back(static_cast<int64_t>(aValues[i]));
    }
  }
  aWhere->sql_ += std::string(")") + aClose;
}

// Appends aSql, which takes one parameter, with aValue when it is set.
void _T_bound(const char* aSql, const std::optional<uint32_t>& aValue,
              query_where* aWhere) {
  // A bound of 0 still adds its condition, which leaves out rows where the column is NULL.
  if (!aValue) return;
  aWhere->sql_ += aSql;
  aWhere->params_.emplace_back(static_cast<int64_t>(*aValue));
}

}  // namespace

int query_where::bind(catalog_statement& aStmt) const {
  int index = 1;
  for (const auto& param : params_) {
    std::visit([&](const auto& aValue) { aStmt.bind(index++, aValue); }, param);
  }
  return index;
}

// The window is always there, so every later piece can begin with " AND ". Two lanes and a
// min_gvw_ give "seconds BETWEEN ? AND ? AND lane IN (?, ?) AND gvw >= ?" with five parameters,
// and bind returns 6.
query_where QueryWhere__Make(const query_filter& aFilter) {
  query_where where;
  where.sql_ = " WHERE seconds BETWEEN ? AND ?";
  where.params_ = {aFilter.from_, aFilter.to_};
  _T_in("lane", aFilter.lanes_, &where);
  if (aFilter.plate_) {
    if (aFilter.plate_->find('*') == std::string::npos) {
      where.sql_ += " AND vrp = ?";
      where.params_.emplace_back(*aFilter.plate_);
    } else {
      where.sql_ += " AND vrp GLOB ?";
      where.params_.emplace_back(QueryWhere__PlateGlob(*aFilter.plate_));
    }
  }
  _T_in("vehicle_class", aFilter.classes_, &where);
  _T_bound(" AND gvw >= ?", aFilter.min_gvw_, &where);
  _T_bound(" AND gvw <= ?", aFilter.max_gvw_, &where);
  _T_bound(" AND speed >= ?", aFilter.min_speed_, &where);
  if (aFilter.violations_) where.sql_ += " AND violations <> '[]'";
  // violations is a JSON array of texts, made by the catalog itself.
  _T_in("EXISTS (SELECT 1 FROM json_each(violations) WHERE value",
        aFilter.violation_kinds_, &where, ")");
  return where;
}

// GLOB also gives '?' and '[' a meaning; in brackets they stand for themselves, while '*' stays a
// wildcard: "AB?1*" becomes "AB[?]1*".
std::string QueryWhere__PlateGlob(const std::string& aPlate) {
  std::string glob;
  for (const char c : aPlate) {
    if (c == '?' || c == '[') {
      glob += '[';
      glob += c;
      glob += ']';
    } else {
      glob += c;
    }
  }
  return glob;
}

}  // namespace Ostrel::Support::Orvim::Archive
