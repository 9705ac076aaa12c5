// The text of an event's record (record.proto): one line of JSON in Protocol
// Buffers' JSON mapping, with the field names of the .proto, every singular
// field present (defaults included), an optional field only when the
// station set it, enums by name and timestamps in RFC 3339 with their
// nanoseconds. Parsing the text gives back the same message.
//
// Every function here is thread-safe: none keeps any state between calls.
#ifndef ORVIM_ARCHIVE_RECORD_EVENT_RECORD_H_
#define ORVIM_ARCHIVE_RECORD_EVENT_RECORD_H_

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "archive/record/record.pb.h"
#include "src/orvim-proto/kelto.pb.h"

namespace Ostrel::Support::Orvim::Archive {

// The name of the record in its event directory.
extern const char kRecordFileName[];

// The largest record text, in bytes, that the archive writes, and so the
// largest that its readers accept (event_record_file.h): a bound on what
// one event may make a reader hold, which any record written stays within.
constexpr size_t kMaxRecordBytes = size_t{64} << 20;

// Returns the record of aEvent whose image call answered aImages: every
// field of the answer but the pictures, and for each picture its file name
// in aFiles (by index), its size and the digest that aDigests holds for
// that name. aFiles has one name per image of aImages. A time that the JSON
// mapping cannot hold goes to the `raw_time` beside its field, which stays
// absent (record.proto), so that any event the station sends has a record.
orvim::archive::EventRecord EventRecord__Make(
    const com::orvimtek::kelto::VehicleEvent& aEvent,
    const com::orvimtek::kelto::VehicleEventImageResponse& aImages,
    const std::vector<std::string>& aFiles,
    const std::map<std::string, std::string>& aDigests);

// The event of aRecord as the station sent it: its time given back from
// `raw_time` when the record kept it there.
com::orvimtek::kelto::VehicleEvent EventRecord__Event(
    const orvim::archive::EventRecord& aRecord);

// Sets *aText to the text of aRecord, ended by a line feed, and returns
// true. Returns false, logging "fail: json <record> (reason)" at level 1,
// when the JSON mapping cannot hold it (a Timestamp outside the years 1 to
// 9999, which EventRecord__Make never leaves) or the text would be longer
// than kMaxRecordBytes (a station's text of many megabytes, which the JSON
// mapping may also make up to six times longer); *aText is then unchanged.
bool EventRecord__Compose(const orvim::archive::EventRecord& aRecord,
                          std::string* aText);

// Parses aText into *aRecord. Returns false, with the parser's reason in
// *aProblem and nothing logged, when aText is not such a record.
bool EventRecord__Parse(const std::string& aText,
                        orvim::archive::EventRecord* aRecord,
                        std::string* aProblem);

// Parses the texts aTexts, each one record's, into *aRecords in one pass of
// the parser, which is much faster than one pass each for many small
// records. Returns false, with the reason in *aProblem, when any text is
// not a record or the texts do not make exactly one record each; then
// parse them one by one to know which. *aRecords is then unspecified.
bool EventRecord__ParseMany(const std::vector<std::string>& aTexts,
                            std::vector<orvim::archive::EventRecord>* aRecords,
                            std::string* aProblem);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_RECORD_EVENT_RECORD_H_
