// Every field of a message as a list of names and values, in the order of
// the message's fields, for the evidence sheet: nested fields named by
// their path ("event.vrp"), list items by their index ("event.violations
// [0]"), times in RFC 3339, enumerations by name, the names as the
// record's JSON writes them.
#ifndef ORVIM_ARCHIVE_REPORT_RECORD_FIELDS_H_
#define ORVIM_ARCHIVE_REPORT_RECORD_FIELDS_H_

#include <google/protobuf/message.h>

#include <string>
#include <utility>
#include <vector>

namespace Ostrel::Support::Orvim::Archive {

using record_field = std::pair<std::string, std::string>;

// The fields of aMessage. A field that the record's JSON prints is listed:
// every field without presence, and a field with presence when it is set;
// an empty list as "[]".
std::vector<record_field> RecordFields__List(
    const google::protobuf::Message& aMessage);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_REPORT_RECORD_FIELDS_H_
