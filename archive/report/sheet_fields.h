// The fields of an event's record as its evidence sheet labels them: by
// the names of the glossary (docs/glossary.md), in the order a reader looks
// for them, with a unit where the archive's documents give one (kg, km/h)
// and none where the unit is the station's own. A list's items are joined;
// an optional field the station did not send is left out.
#ifndef ORVIM_ARCHIVE_REPORT_SHEET_FIELDS_H_
#define ORVIM_ARCHIVE_REPORT_SHEET_FIELDS_H_

#include <string>
#include <vector>

#include "archive/record/record.pb.h"
#include "archive/report/record_fields.h"

namespace Ostrel::Support::Orvim::Archive {

// The labelled fields of aRecord's event, its time shown as aTime.
std::vector<record_field> SheetFields__List(
    const orvim::archive::EventRecord& aRecord, const std::string& aTime);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_REPORT_SHEET_FIELDS_H_
