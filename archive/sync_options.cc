#include "archive/sync_options.h"

#include <cstddef>
#include <limits>
#include <set>

#include "cli/cli.h"

namespace Ostrel::Support {

// Defined by the command-line framework, deliberately not in its header.
void Cli__DecodeParams(
    cli_params_t& aCliParams,
    const std::vector<std::string>::const_iterator& aCliArgsBegin,
    const std::vector<std::string>::const_iterator& aCliArgsEnd);

}  // namespace Ostrel::Support

namespace Ostrel::Support::Orvim::Archive {

namespace {

constexpr uint64_t kMaxSeconds = std::numeric_limits<int64_t>::max();

// Reads aText as a whole decimal number in [aMin, aMax] into *aValue.
bool _T_number(const std::string& aText, uint64_t aMin, uint64_t aMax,
               uint64_t* aValue) {
  if (aText.empty()) return false;
  uint64_t value = 0;
  for (const char c : aText) {
    if (c < '0' || c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (value > (aMax - digit) / 10) return false;
    value = value * 10 + digit;
  }
  if (value < aMin) return false;
  *aValue = value;
  return true;
}

// Reads the only value of the option aName in aParams into *aValue, when
// the option is given. False with *aProblem set when it is not valid.
bool _T_option(const cli_params_t& aParams, const char* aName, uint64_t aMin,
               uint64_t aMax, std::optional<uint64_t>* aValue,
               std::string* aProblem) {
  const auto row = aParams.find(aName);
  if (row == aParams.end()) return true;
  uint64_t value = 0;
  if (!_T_number(row->second.front(), aMin, aMax, &value)) {
    *aProblem = std::string("bad value of ") + aName;
    return false;
  }
  *aValue = value;
  return true;
}

// The leading arguments without '=': the window's bounds when there are two.
size_t _T_positional(const std::vector<std::string>& aArgs) {
  size_t count = 0;
  while (count < aArgs.size() && aArgs[count].find('=') == std::string::npos) {
    ++count;
  }
  return count;
}

bool _T_known_names(const cli_params_t& aParams, std::string* aProblem) {
  static const std::set<std::string> known = {
      "deadline", "distance", "lane",  "last",
      "page",     "parallel", "plate", "refresh"};
  for (const auto& [name, values] : aParams) {
    if (known.count(name) == 0) {
      *aProblem = "unknown option " + name;
      return false;
    }
    if (values.size() > 1 && name != "lane") {
      *aProblem = "repeated option " + name;
      return false;
    }
    for (const std::string& value : values) {
      if (value.empty()) {
        *aProblem = "empty value of " + name;
        return false;
      }
    }
  }
  return true;
}

// Sets the window of *aOptions from the bounds or from last=.
bool _T_window(const std::vector<std::string>& aArgs, size_t aPositional,
               const std::optional<uint64_t>& aLast, int64_t aNow,
               sync_options* aOptions, std::string* aProblem) {
  if (aLast) {
    if (aPositional != 0) {
      *aProblem = "last= together with bounds";
      return false;
    }
    aOptions->to_ = aNow;
    aOptions->from_ = static_cast<uint64_t>(aNow) > *aLast
                          ? aNow - static_cast<int64_t>(*aLast)
                          : 0;
    return true;
  }
  if (aPositional != 2) {
    *aProblem = "neither two bounds nor last=";
    return false;
  }
  uint64_t from = 0;
  uint64_t to = 0;
  if (!_T_number(aArgs[0], 0, kMaxSeconds, &from) ||
      !_T_number(aArgs[1], 0, kMaxSeconds, &to)) {
    *aProblem = "bad bound";
    return false;
  }
  if (from > to) {
    *aProblem = "min-ts after max-ts";
    return false;
  }
  aOptions->from_ = static_cast<int64_t>(from);
  aOptions->to_ = static_cast<int64_t>(to);
  return true;
}

}  // namespace

bool SyncOptions__Parse(const std::vector<std::string>& aArgs, int64_t aNow,
                        sync_options* aOptions, std::string* aProblem) {
  const size_t positional = _T_positional(aArgs);
  cli_params_t params;
  Cli__DecodeParams(params, aArgs.cbegin() + static_cast<ptrdiff_t>(positional),
                    aArgs.cend());
  if (!_T_known_names(params, aProblem)) return false;

  std::optional<uint64_t> last, distance, page, parallel, deadline;
  if (!_T_option(params, "last", 1, kMaxSeconds, &last, aProblem) ||
      !_T_option(params, "distance", 0, 255, &distance, aProblem) ||
      !_T_option(params, "page", 1, 10000, &page, aProblem) ||
      !_T_option(params, "parallel", 1, 16, &parallel, aProblem) ||
      !_T_option(params, "deadline", 1, 86400, &deadline, aProblem)) {
    return false;
  }
  const auto refresh = params.find("refresh");
  if (refresh != params.end() && refresh->second.front() != "1") {
    *aProblem = "bad value of refresh";
    return false;
  }
  sync_options options;
  if (!_T_window(aArgs, positional, last, aNow, &options, aProblem)) {
    return false;
  }
  const auto plate = params.find("plate");
  if (distance && plate == params.end()) {
    *aProblem = "distance= without plate=";
    return false;
  }
  const auto lanes = params.find("lane");
  if (lanes != params.end()) {
    options.lanes_.assign(lanes->second.begin(), lanes->second.end());
  }
  if (plate != params.end()) options.plate_ = plate->second.front();
  if (distance) options.distance_ = static_cast<uint32_t>(*distance);
  if (page) options.page_ = static_cast<uint32_t>(*page);
  if (parallel) options.parallel_ = static_cast<unsigned>(*parallel);
  if (deadline) options.deadline_ = static_cast<unsigned>(*deadline);
  options.refresh_ = refresh != params.end();
  *aOptions = std::move(options);
  return true;
}

}  // namespace Ostrel::Support::Orvim::Archive
