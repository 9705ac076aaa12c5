// What the report reads from the catalog: the days that have events, the
// counts that its charts show, and the events of its tables, all in UTC
// and all through SQL with bound values.
#ifndef ORVIM_ARCHIVE_REPORT_REPORT_CATALOG_H_
#define ORVIM_ARCHIVE_REPORT_REPORT_CATALOG_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive/catalog/catalog_db.h"

namespace Ostrel::Support::Orvim::Archive {

// A day with events: its first second, how many, and a text that changes
// whenever an event of the day is added, removed or written anew.
struct report_day {
  int64_t day_ = 0;
  int64_t events_ = 0;
  std::string fingerprint_;
};

// The days of aDb that have events in [aFrom, aTo], oldest first.
std::vector<report_day> ReportCatalog__Days(const catalog_db& aDb,
                                            int64_t aFrom, int64_t aTo);

// What events are counted by.
enum class figure_key {
  kHour,   // the first second of the event's hour
  kDay,    // the first second of its day
  kClass,  // its vehicle class
  kSpeed,  // its speed, km/h
  kGvw,    // its gross weight, kg
};

// How many events have one key, and one lane when counted by lane.
struct figure_count {
  int64_t key_ = 0;
  std::string lane_;
  int64_t count_ = 0;
};

// Counts the events of aDb in [aFrom, aTo] by aKey, and by lane too when
// aByLane, in the order of the key, then of the lane.
std::vector<figure_count> ReportCatalog__Count(const catalog_db& aDb,
                                               figure_key aKey, bool aByLane,
                                               int64_t aFrom, int64_t aTo);

// An event as the report's tables show it.
struct report_event {
  std::string dir_;
  // When its catalog row's event was completed (RFC 3339, the time of its
  // .sha256): the same in a catalog made again, another when the event is
  // written anew.
  std::string completed_at_;
  int64_t seconds_ = 0;
  std::string time_;  // RFC 3339; empty when the station sent no time
  std::string lane_;
  std::string plate_;
  int64_t class_ = 0;
  int64_t axles_ = 0;
  std::string layout_;
  int64_t gvw_ = 0;
  int64_t speed_ = 0;
  std::string violations_;  // the station's, joined by ", "
  // The file of its overview picture, or of its first one; empty when it
  // has none.
  std::string picture_;
};

// Calls aEach for every event of aDb in [aFrom, aTo], oldest first, one
// at a time. Only an event whose dir is an event directory's name
// (EventDirs__IsName) is given, so that it can name the report's files;
// another row is left out, "fail: event <dir> (...)" logged. A picture
// whose name holds a '/' (or is "." or "..") is given as none.
void ReportCatalog__Events(const catalog_db& aDb, int64_t aFrom, int64_t aTo,
                           const std::function<void(report_event&&)>& aEach);

// The dir of the first event (the last when aLast) that
// ReportCatalog__Events gives for [aFrom, aTo]; empty when it gives none.
std::string ReportCatalog__EdgeDir(const catalog_db& aDb, int64_t aFrom,
                                   int64_t aTo, bool aLast);

// Calls aEach for every event of aDb in [aFrom, aTo] that has a violation
// or, when aMaxGvw is given, weighs more than it, newest first. The rows
// are checked as ReportCatalog__Events checks them.
void ReportCatalog__Violations(
    const catalog_db& aDb, int64_t aFrom, int64_t aTo,
    std::optional<uint64_t> aMaxGvw,
    const std::function<void(report_event&&)>& aEach);

// How many events ReportCatalog__Violations gives at most (it leaves out
// the rows it would not give).
int64_t ReportCatalog__ViolationCount(const catalog_db& aDb, int64_t aFrom,
                                      int64_t aTo,
                                      std::optional<uint64_t> aMaxGvw);

// The first and the last second of the events of aDb in [aFrom, aTo], and
// how many there are.
struct report_extent {
  int64_t events_ = 0;
  int64_t first_ = 0;
  int64_t last_ = 0;
};
report_extent ReportCatalog__Extent(const catalog_db& aDb, int64_t aFrom,
                                    int64_t aTo);

// A lane of the station, as GetInfo gave it.
struct report_lane {
  std::string index_;
  std::string name_;
  std::string description_;
  std::string direction_;
};

// The station as the last sync found it; found_ false when the catalog has
// no station row yet.
struct report_station {
  bool found_ = false;
  std::string uuid_;
  std::string vendor_;
  std::string version_;
  std::string name_;
  std::string road_;
  double latitude_ = 0;
  double longitude_ = 0;
  std::vector<report_lane> lanes_;
};
report_station ReportCatalog__Station(const catalog_db& aDb);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_REPORT_REPORT_CATALOG_H_
