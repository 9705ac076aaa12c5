// The arguments of "orvim-archive prune": how old an event must be to go.
#ifndef ORVIM_ARCHIVE_PRUNE_OPTIONS_H_
#define ORVIM_ARCHIVE_PRUNE_OPTIONS_H_

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel::Support::Orvim::Archive {

// The range of a number of days to keep: from one day to a century.
constexpr uint64_t kPruneMinDays = 1;
constexpr uint64_t kPruneMaxDays = 36500;

// Returns the last second to prune at aNow when DAYS days are kept:
// aNow - aDays * 86400. aDays lies in [kPruneMinDays, kPruneMaxDays].
int64_t PruneOptions__Through(int64_t aNow, uint64_t aDays);

// Reads the arguments of "prune" (after its name), which are
// older-than=DAYS, DAYS in [kPruneMinDays, kPruneMaxDays], into *aThrough,
// the last second to prune at aNow, and progress=0|1 into *aProgress
// (progress_option.h). False with *aProblem naming the first problem ("an
// argument given", "older-than= missing", "bad value of older-than",
// "unknown option NAME", ...).
bool PruneOptions__Parse(const std::vector<std::string>& aArgs, int64_t aNow,
                         int64_t* aThrough, bool* aProgress,
                         std::string* aProblem);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_PRUNE_OPTIONS_H_
