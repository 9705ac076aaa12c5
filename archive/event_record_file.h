// Reading back what the archive holds of a complete event: its record
// ("record.json") and when it became complete (the time of its manifest),
// from the tree alone, never following a link below the root.
#ifndef ORVIM_ARCHIVE_EVENT_RECORD_FILE_H_
#define ORVIM_ARCHIVE_EVENT_RECORD_FILE_H_

#include <sys/stat.h>

#include <string>

#include "archive/record/record.pb.h"

namespace Ostrel::Support::Orvim::Archive {

// What EventRecordFile__Read found.
enum class record_file {
  read,        // *aRecord and *aCompletedAt are set
  incomplete,  // no manifest, or no directory in the event's place
  missing,     // complete, but made without a record
  unreadable,  // a record that cannot be read or parsed (logged)
};

// Reads the record of the event directory aDir of the root open as
// aRootFd, and the time its manifest was written as RFC 3339 text. A record
// whose event is not the directory's (another second or id) is unreadable.
record_file EventRecordFile__Read(int aRootFd, const std::string& aDir,
                                  orvim::archive::EventRecord* aRecord,
                                  std::string* aCompletedAt);

// Reads as EventRecordFile__Read does, leaving the record as its text in
// *aText, to be parsed by EventRecordFile__Parse or with others.
record_file EventRecordFile__ReadText(int aRootFd, const std::string& aDir,
                                      std::string* aText,
                                      std::string* aCompletedAt);

// Parses aText, the record read from the event directory aDir, into
// *aRecord. Returns false, logging "fail: parse <aDir/record.json>
// (reason)", when it is not a record or is another event's.
bool EventRecordFile__Parse(const std::string& aDir, const std::string& aText,
                            orvim::archive::EventRecord* aRecord);

// The modification time of aStat as RFC 3339 text, with its nanoseconds.
std::string EventRecordFile__Time(const struct stat& aStat);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_EVENT_RECORD_FILE_H_
