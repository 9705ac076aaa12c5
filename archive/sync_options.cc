/*
 * Reads the arguments into a local sync_options and assigns it to *aOptions only once every check
 * has passed, so a failed parse leaves the caller's options as they were. The checks run from
 * single values to combinations: names, number ranges, flags, the window, then options that
 * exclude or need each other. The first one that fails ends the parse, so this order decides which
 * problem is reported.
 */
#include "archive/sync_options.h"

#include "archive/options/command_args.h"
#include "archive/options/progress_option.h"
#include "archive/prune_options.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

// Sets *aSet when the option aName is given as "1"; false with "bad value of
// NAME" when it is given otherwise.
bool _T_flag(const command_args& aArgs, const std::string& aName, bool* aSet,
             std::string* aProblem) {
  const std::vector<std::string> values = aArgs.values(aName);
  // Only "1" switches a flag on, and "refresh=0" is an error, not a way to say off. Leaving the
  // option out is what gives false.
  if (!values.empty() && values.front() != "1") {
    *aProblem = "bad value of " + aName;
    return false;
  }
  *aSet = !values.empty();
  return true;
}

}  // namespace

bool SyncOptions__Parse(const std::vector<std::string>& aArgs, int64_t aNow,
                        sync_options* aOptions, std::string* aProblem) {
  command_args args;
  if (!args.read(aArgs,
                 {"deadline", "distance", "lane", "last", "overlap", "page",
                  "parallel", "plate", kProgressOption, "rebind", "refresh",
                  "report", "retention"},
                 {"lane"}, aProblem)) {
    return false;
  }
  // Empty means not given, which keeps a given 0 apart from an absent option: "overlap=0" replaces
  // the default of 3600, no overlap= keeps it.
  std::optional<uint64_t> distance, page, parallel, deadline, overlap,
      retention;
  // The upper bounds also keep the narrowing casts below exact: the largest overlap, 366 * 86400 =
  // 31622400, fits in 32 bits.
  if (!args.number("distance", 0, 255, &distance, aProblem) ||
      !args.number("page", 1, 10000, &page, aProblem) ||
      !args.number("parallel", 1, 16, &parallel, aProblem) ||
      !args.number("deadline", 1, 86400, &deadline, aProblem) ||
      !args.number("overlap", 0, 366 * 86400, &overlap, aProblem) ||
      !args.number("retention", 0, kPruneMaxDays, &retention, aProblem)) {
    return false;
  }
  sync_options options;
  if (!_T_flag(args, "refresh", &options.refresh_, aProblem) ||
      !_T_flag(args, "rebind", &options.rebind_, aProblem) ||
      !_T_flag(args, "report", &options.report_, aProblem) ||
      !ProgressOption__Read(args, &options.progress_, aProblem)) {
    return false;
  }
  // Set before the checks below, which all depend on it; in a catch-up from_ and to_ stay 0.
  options.catch_up_ = !args.has_window();
  if (!options.catch_up_ &&
      !args.window(aNow, &options.from_, &options.to_, aProblem)) {
    return false;
  }
  if (overlap && !options.catch_up_) {
    *aProblem = "overlap= with a window";
    return false;
  }
  // A catch-up continues the coverage, which holds every event of its
  // spans: a filtered run adds nothing to it.
  if (options.catch_up_ &&
      (!args.values("lane").empty() || !args.values("plate").empty())) {
    *aProblem = "lane= or plate= without a window";
    return false;
  }
  const std::vector<std::string> plate = args.values("plate");
  // Presence counts here, so "distance=0" needs a plate too.
  if (distance && plate.empty()) {
    *aProblem = "distance= without plate=";
    return false;
  }
  options.lanes_ = args.values("lane");
  if (!plate.empty()) options.plate_ = plate.front();
  if (distance) options.distance_ = static_cast<uint32_t>(*distance);
  if (page) options.page_ = static_cast<uint32_t>(*page);
  if (parallel) options.parallel_ = static_cast<unsigned>(*parallel);
  if (deadline) options.deadline_ = static_cast<unsigned>(*deadline);
  if (overlap) options.overlap_ = static_cast<uint32_t>(*overlap);
  if (retention) options.retention_ = static_cast<uint32_t>(*retention);
  *aOptions = std::move(options);
  return true;
}

}  // namespace Ostrel::Support::Orvim::Archive
