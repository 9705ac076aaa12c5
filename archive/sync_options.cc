#include "archive/sync_options.h"

#include "archive/options/command_args.h"

namespace Ostrel::Support::Orvim::Archive {

bool SyncOptions__Parse(const std::vector<std::string>& aArgs, int64_t aNow,
                        sync_options* aOptions, std::string* aProblem) {
  command_args args;
  if (!args.read(aArgs,
                 {"deadline", "distance", "lane", "last", "page", "parallel",
                  "plate", "refresh"},
                 {"lane"}, aProblem)) {
    return false;
  }
  std::optional<uint64_t> distance, page, parallel, deadline;
  if (!args.number("distance", 0, 255, &distance, aProblem) ||
      !args.number("page", 1, 10000, &page, aProblem) ||
      !args.number("parallel", 1, 16, &parallel, aProblem) ||
      !args.number("deadline", 1, 86400, &deadline, aProblem)) {
    return false;
  }
  const std::vector<std::string> refresh = args.values("refresh");
  if (!refresh.empty() && refresh.front() != "1") {
    *aProblem = "bad value of refresh";
    return false;
  }
  sync_options options;
  if (!args.window(aNow, &options.from_, &options.to_, aProblem)) {
    return false;
  }
  const std::vector<std::string> plate = args.values("plate");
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
  options.refresh_ = !refresh.empty();
  *aOptions = std::move(options);
  return true;
}

}  // namespace Ostrel::Support::Orvim::Archive
