// An event's record as rows of the catalog (schema.sql): the events row and
// one images row per picture, written and read back field by field.
//
// One object per thread, like its catalog_db.
#ifndef ORVIM_ARCHIVE_CATALOG_CATALOG_ROWS_H_
#define ORVIM_ARCHIVE_CATALOG_CATALOG_ROWS_H_

#include <string>

#include "archive/catalog/catalog_db.h"
#include "archive/record/record.pb.h"

namespace Ostrel::Support::Orvim::Archive {

// The columns of the events table in their order, as one SELECT list.
extern const char kEventColumns[];

// Adds and replaces the rows of events in one catalog.
class catalog_rows {
 public:
  explicit catalog_rows(const catalog_db& aDb);

  // Writes the rows of the event directory aDir with the record aRecord,
  // completed at aCompletedAt (RFC 3339), in place of any rows that aDir
  // had. Throws internal_error (logged) when SQLite fails.
  void put(const std::string& aDir, const orvim::archive::EventRecord& aRecord,
           const std::string& aCompletedAt);

  // True when the catalog has a row for the event directory aDir.
  bool has(const std::string& aDir);

 private:
  catalog_statement remove_;
  catalog_statement event_;
  catalog_statement image_;
  catalog_statement find_;
};

// Reads back, into *aRecord, the record of the events row at the current
// step of aEvents, which selects kEventColumns; aImages selects the images
// of one event (parameter 1: events.id, the first of kEventColumns) and is
// run here.
void CatalogRows__Record(catalog_statement& aEvents, catalog_statement& aImages,
                         orvim::archive::EventRecord* aRecord);

// The images of one event, in order, as CatalogRows__Record reads them.
extern const char kImagesOfEvent[];

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_CATALOG_CATALOG_ROWS_H_
