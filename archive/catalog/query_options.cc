/*
 * Turns the arguments of a command into events_options or stats_options. command_args first reads
 * them against the names a question allows and those it may repeat; then _T_filter takes the part
 * that both questions share, and each parser adds its own, order and limit or the groups. Results
 * gather in locals that are moved to the caller after the last check, so a failure leaves the
 * caller's options alone. The zone is the exception: tz= goes to Zone__Use at once, and a later
 * failure does not take it back.
 */
#include "archive/catalog/query_options.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>

#include "archive/options/command_args.h"
#include "archive/zone/zone.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

// command_args reads numbers as 64 bits; this bound makes the later casts to uint32_t lossless.
constexpr uint64_t kMaxU32 = std::numeric_limits<uint32_t>::max();
// The highest limit, since EventQuery__Run binds it as an int64_t.
constexpr uint64_t kMaxI64 = std::numeric_limits<int64_t>::max();

// The options of the filter, which both questions take.
const char* const kFilterNames[] = {
    "class",     "lane",  "last", "max-gvw",   "min-gvw",
    "min-speed", "plate", "tz",   "violation", "violations"};

// The options of the filter that may be given more than once.
std::set<std::string> _T_repeatable(std::initializer_list<const char*> aOwn) {
  std::set<std::string> names = {"class", "lane", "violation"};
  names.insert(aOwn.begin(), aOwn.end());
  return names;
}

// All names that one question takes: the shared filter, its own aOwn, and format, which both have.
std::set<std::string> _T_names(std::initializer_list<const char*> aOwn) {
  std::set<std::string> names(std::begin(kFilterNames), std::end(kFilterNames));
  names.insert(aOwn.begin(), aOwn.end());
  names.insert("format");
  return names;
}

// Reads the only value of the option aName, when given, as one of the
// names of aValues into *aValue.
template <typename value_t>
bool _T_choice(const command_args& aArgs, const std::string& aName,
               const std::map<std::string, value_t>& aValues, value_t* aValue,
               std::string* aProblem) {
  const std::vector<std::string> given = aArgs.values(aName);
  // An absent option leaves *aValue alone, so the caller's default stands: aFormat for format=,
  // kTime for order=.
  if (given.empty()) return true;
  const auto row = aValues.find(given.front());
  if (row == aValues.end()) {
    *aProblem = "bad value of " + aName;
    return false;
  }
  *aValue = row->second;
  return true;
}

// Narrows a number already checked against kMaxU32; unset stays unset, which is not the same as 0.
std::optional<uint32_t> _T_u32(const std::optional<uint64_t>& aValue) {
  if (!aValue) return std::nullopt;
  return static_cast<uint32_t>(*aValue);
}

// Reads the window, the filters and format= of aArgs.
bool _T_filter(const command_args& aArgs, int64_t aNow, query_filter* aFilter,
               query_format* aFormat, std::string* aProblem) {
  // The zone comes first, so that everything read after it, the window included, is read under the
  // chosen zone.
  const std::vector<std::string> zone = aArgs.values("tz");
  if (!zone.empty() && !Zone__Use(zone.front(), aProblem)) return false;
  query_filter filter;
  std::vector<uint64_t> classes;
  std::optional<uint64_t> minGvw, maxGvw, minSpeed;
  // Without a window, every event that has a time.
  filter.from_ = std::numeric_limits<int64_t>::min();
  // These bounds admit every integer, but BETWEEN is not true for NULL, so an event without a time
  // stays out.
  filter.to_ = std::numeric_limits<int64_t>::max();
  // The chain stops at the first failure, so *aProblem keeps the first problem. window() is called
  // only when a window was given, or the open bounds above would not stand.
  if ((aArgs.has_window() &&
       !aArgs.window(aNow, &filter.from_, &filter.to_, aProblem)) ||
      !aArgs.numbers("class", 0, kMaxU32, &classes, aProblem) ||
      !aArgs.number("min-gvw", 0, kMaxU32, &minGvw, aProblem) ||
      !aArgs.number("max-gvw", 0, kMaxU32, &maxGvw, aProblem) ||
      !aArgs.number("min-speed", 0, kMaxU32, &minSpeed, aProblem)) {
    return false;
  }
  // Equal bounds are allowed: 40000 for both selects exactly that weight.
  if (minGvw && maxGvw && *minGvw > *maxGvw) {
    *aProblem = "min-gvw above max-gvw";
    return false;
  }
  const std::vector<std::string> violations = aArgs.values("violations");
  // Only "1" is taken; violations=0 is refused rather than read as "events without violations".
  if (!violations.empty() && violations.front() != "1") {
    *aProblem = "bad value of violations";
    return false;
  }
  if (!_T_choice<query_format>(aArgs, "format",
                               {{"csv", query_format::kCsv},
                                {"jsonl", query_format::kJsonl},
                                {"table", query_format::kTable}},
                               aFormat, aProblem)) {
    return false;
  }
  filter.lanes_ = aArgs.values("lane");
  filter.violation_kinds_ = aArgs.values("violation");
  const std::vector<std::string> plate = aArgs.values("plate");
  if (!plate.empty()) filter.plate_ = plate.front();
  for (const uint64_t c : classes) {
    filter.classes_.push_back(static_cast<uint32_t>(c));
  }
  filter.min_gvw_ = _T_u32(minGvw);
  filter.max_gvw_ = _T_u32(maxGvw);
  filter.min_speed_ = _T_u32(minSpeed);
  // Being given is enough here, as any value other than "1" has already been refused.
  filter.violations_ = !violations.empty();
  *aFilter = std::move(filter);
  return true;
}

// Reads the groups of by=, each value a list separated by ','.
bool _T_groups(const command_args& aArgs, std::vector<stats_group>* aGroups,
               std::string* aProblem) {
  static const std::map<std::string, stats_group> kNames = {
      {"hour", stats_group::kHour},
      {"day", stats_group::kDay},
      {"lane", stats_group::kLane},
      {"class", stats_group::kClass}};
  std::vector<stats_group> groups;
  for (const std::string& value : aArgs.values("by")) {
    size_t start = 0;
    for (;;) {
      // For "day,lane" end is 3, which gives "day" and start 4; then npos gives "lane" and ends
      // the loop.
      const size_t end = value.find(',', start);
      const auto row = kNames.find(value.substr(start, end - start));
      // An empty piece, as in "day,", is not in kNames and so is refused too. groups spans all the
      // by= values, so by=day by=day fails as "day,day" does.
      if (row == kNames.end() || std::find(groups.begin(), groups.end(),
                                           row->second) != groups.end()) {
        *aProblem = "bad value of by";
        return false;
      }
      groups.push_back(row->second);
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  // The count is taken over all values together: by=day with by=lane,class makes three and is
  // refused.
  if (groups.empty() || groups.size() > 2) {
    *aProblem = groups.empty() ? "no by=" : "more than two groups";
    return false;
  }
  *aGroups = std::move(groups);
  return true;
}

}  // namespace

bool QueryOptions__ParseEvents(const std::vector<std::string>& aArgs,
                               int64_t aNow, query_format aFormat,
                               events_options* aOptions,
                               std::string* aProblem) {
  command_args args;
  if (!args.read(aArgs, _T_names({"limit", "order"}), _T_repeatable({}),
                 aProblem)) {
    return false;
  }
  events_options options;
  options.format_ = aFormat;
  // The limit starts at 1, so limit=0 is refused; when not given it stays unset, and the query
  // then has no LIMIT.
  if (!_T_filter(args, aNow, &options.filter_, &options.format_, aProblem) ||
      !_T_choice<event_order>(
          args, "order",
          {{"time", event_order::kTime}, {"gvw", event_order::kGvw}},
          &options.order_, aProblem) ||
      !args.number("limit", 1, kMaxI64, &options.limit_, aProblem)) {
    return false;
  }
  *aOptions = std::move(options);
  return true;
}

bool QueryOptions__ParseStats(const std::vector<std::string>& aArgs,
                              int64_t aNow, query_format aFormat,
                              stats_options* aOptions, std::string* aProblem) {
  command_args args;
  // by is in both sets, so that by=day by=lane can reach _T_groups as two values.
  if (!args.read(aArgs, _T_names({"by"}), _T_repeatable({"by"}), aProblem)) {
    return false;
  }
  stats_options options;
  options.format_ = aFormat;
  if (!_T_filter(args, aNow, &options.filter_, &options.format_, aProblem) ||
      !_T_groups(args, &options.groups_, aProblem)) {
    return false;
  }
  *aOptions = std::move(options);
  return true;
}

}  // namespace Ostrel::Support::Orvim::Archive
