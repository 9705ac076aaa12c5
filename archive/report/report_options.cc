/*
 * Parses into a local report_options and copies it out only after every check has passed, so a
 * failed call leaves *aOptions as it was.
 */
#include "archive/report/report_options.h"

#include "archive/options/command_args.h"
#include "archive/options/progress_option.h"

namespace Ostrel::Support::Orvim::Archive {

bool ReportOptions__Parse(const std::vector<std::string>& aArgs, int64_t aNow,
                          report_options* aOptions, std::string* aProblem) {
  command_args args;
  if (!args.read(aArgs, {"last", "max-gvw", kProgressOption}, {}, aProblem)) {
    return false;
  }
  report_options options;
  if (args.has_window() &&
      !args.window(aNow, &options.from_, &options.to_, aProblem)) {
    return false;
  }
  // A lone "none" skips the number check: max_gvw_ stays empty while max_gvw_given_ is true, which
  // tells "no limit" from an absent argument.
  const std::vector<std::string> weights = args.values("max-gvw");
  options.max_gvw_given_ = !weights.empty();
  if ((weights != std::vector<std::string>{"none"} &&
       !args.number("max-gvw", 0, UINT32_MAX, &options.max_gvw_, aProblem)) ||
      !ProgressOption__Read(args, &options.progress_, aProblem)) {
    return false;
  }
  *aOptions = options;
  return true;
}

}  // namespace Ostrel::Support::Orvim::Archive
