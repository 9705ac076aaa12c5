// The station row of the catalog: what GetInfo said at the last sync.
#ifndef ORVIM_ARCHIVE_CATALOG_CATALOG_STATION_H_
#define ORVIM_ARCHIVE_CATALOG_CATALOG_STATION_H_

#include <string>
#include <vector>

#include "archive/catalog/catalog_db.h"
#include "src/orvim-proto/kelto.pb.h"

namespace Ostrel::Support::Orvim::Archive {

// Replaces the station row of aDb with aInfo, asked at aAskedAt (RFC 3339).
// Throws internal_error (logged) when SQLite fails.
void CatalogStation__Put(const catalog_db& aDb,
                         const com::orvimtek::kelto::KeltoInfoResponse& aInfo,
                         const std::string& aAskedAt);

// The names of the lanes of aDb's station row, in the station's order;
// empty when it has none. Throws internal_error (logged) when SQLite fails.
std::vector<std::string> CatalogStation__LaneNames(const catalog_db& aDb);

// Copies the station row of the catalog file aFrom, when it has one, into
// aDb. Throws internal_error (logged) when SQLite fails.
void CatalogStation__CopyFrom(const catalog_db& aDb, const std::string& aFrom);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_CATALOG_CATALOG_STATION_H_
