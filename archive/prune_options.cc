/*
 * Turns the arguments of a prune into its cutoff second and its progress choice, stopping at the
 * first problem; the cutoff is set only after every check has passed.
 */
#include "archive/prune_options.h"

#include <optional>

#include "archive/options/command_args.h"
#include "archive/options/progress_option.h"

namespace Ostrel::Support::Orvim::Archive {

int64_t PruneOptions__Through(int64_t aNow, uint64_t aDays) {
  // The cast keeps the subtraction signed. With aNow 1000000 and aDays 2, the result is 1000000 -
  // 172800 = 827200.
  return aNow - static_cast<int64_t>(aDays) * 86400;
}

bool PruneOptions__Parse(const std::vector<std::string>& aArgs, int64_t aNow,
                         int64_t* aThrough, bool* aProgress,
                         std::string* aProblem) {
  command_args args;
  std::optional<uint64_t> days;
  if (!args.read(aArgs, {"older-than", kProgressOption}, {}, aProblem) ||
      !args.number("older-than", kPruneMinDays, kPruneMaxDays, &days,
                   aProblem) ||
      !ProgressOption__Read(args, aProgress, aProblem)) {
    return false;
  }
  if (!args.positional().empty()) {
    *aProblem = "an argument given";
    return false;
  }
  if (!days) {
    *aProblem = "older-than= missing";
    return false;
  }
  *aThrough = PruneOptions__Through(aNow, *days);
  return true;
}

}  // namespace Ostrel::Support::Orvim::Archive
