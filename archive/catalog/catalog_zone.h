// The archive's time zone (archive/zone) in the catalog's SQL: functions
// that a question cuts local days and hours with.
//   zone_date(seconds)  the local date, 'YYYY-MM-DD'
//   zone_hour(seconds)  the first second of the local hour
//   zone_time(seconds)  the local time with its offset,
//                       'YYYY-MM-DDTHH:MM:SS+01:00'
// Each gives NULL for NULL, and for a time beyond the calendar.
#ifndef ORVIM_ARCHIVE_CATALOG_CATALOG_ZONE_H_
#define ORVIM_ARCHIVE_CATALOG_CATALOG_ZONE_H_

#include "archive/catalog/catalog_db.h"

namespace Ostrel::Support::Orvim::Archive {

// Adds the functions to the open catalog aDb. Returns false, logged, when
// SQLite refuses one.
bool CatalogZone__Register(const catalog_db& aDb);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_CATALOG_CATALOG_ZONE_H_
