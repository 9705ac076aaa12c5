// The questions that the catalog answers, read from a command's arguments:
// which events ("events") and which figures of them ("stats"), and how the
// answer is written.
#ifndef ORVIM_ARCHIVE_CATALOG_QUERY_OPTIONS_H_
#define ORVIM_ARCHIVE_CATALOG_QUERY_OPTIONS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Support::Orvim::Archive {

enum class query_format { kCsv, kJsonl, kTable };

// Which events of the catalog a question is about.
struct query_filter {
  int64_t from_ = 0;                // the window's first second
  int64_t to_ = 0;                  // its last second, included
  std::vector<std::string> lanes_;  // empty: every lane
  // The front plate: exactly this text, or any text matching it where it
  // holds '*' (any run of characters, the empty one included).
  std::optional<std::string> plate_;
  std::vector<uint32_t> classes_;  // empty: every class
  std::optional<uint32_t> min_gvw_;
  std::optional<uint32_t> max_gvw_;
  std::optional<uint32_t> min_speed_;
  bool violations_ = false;  // only the events with a violation
  // Only the events with a violation of one of these kinds, byte for byte;
  // empty: whatever their violations.
  std::vector<std::string> violation_kinds_;
};

enum class event_order {
  kTime,  // oldest first
  kGvw,   // heaviest first; the oldest first among equal weights
};

struct events_options {
  query_filter filter_;
  event_order order_ = event_order::kTime;
  std::optional<uint64_t> limit_;  // at most this many events
  query_format format_ = query_format::kCsv;
};

// What stats groups events by; hours and days are those of the archive's
// time zone (archive/zone).
enum class stats_group { kHour, kDay, kLane, kClass };

struct stats_options {
  query_filter filter_;
  std::vector<stats_group> groups_;  // one or two, in the order given
  query_format format_ = query_format::kCsv;
};

// Reads the arguments that follow "events": the window ("<min-ts> <max-ts>"
// or "last=DURATION", as sync reads it; none: every event that has a
// time), then the filters lane=NAME
// (repeatable), plate=TEXT, class=N (repeatable), min-gvw=N, max-gvw=N,
// min-speed=N, violations=1, violation=NAME (repeatable), then
// order=time|gvw, limit=N and
// format=csv|jsonl|table (aFormat when not given). aNow is the time that
// last= counts back from. Returns true and fills *aOptions when every
// argument is valid; otherwise false with *aProblem naming the first
// problem met, *aOptions unchanged.
bool QueryOptions__ParseEvents(const std::vector<std::string>& aArgs,
                               int64_t aNow, query_format aFormat,
                               events_options* aOptions, std::string* aProblem);

// Reads the arguments that follow "stats": the window and filters as
// QueryOptions__ParseEvents reads them, by=hour|day|lane|class (two of
// them at most, given as "by=day,lane" or as two by=, never the same one
// twice; at least one), and format=.
bool QueryOptions__ParseStats(const std::vector<std::string>& aArgs,
                              int64_t aNow, query_format aFormat,
                              stats_options* aOptions, std::string* aProblem);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_CATALOG_QUERY_OPTIONS_H_
