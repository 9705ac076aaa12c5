/*
 * Splits a command's arguments into a leading run of plain ones and a map of named options, then
 * answers typed questions about them. read() has to come first, since the other methods look only
 * at what it stored. number() rests on numbers() and that on values(), while window() chooses
 * between last= and two leading bounds. A refusal is a false return with its text in *aProblem.
 */
#include "archive/options/command_args.h"

#include <cstddef>

#include "archive/options/decimal.h"
#include "archive/options/window_bound.h"
#include "archive/zone/zone.h"

namespace Ostrel::Support {

// Defined by the command-line framework, deliberately not in its header.
void Cli__DecodeParams(
    cli_params_t& aCliParams,
    const std::vector<std::string>::const_iterator& aCliArgsBegin,
    const std::vector<std::string>::const_iterator& aCliArgsEnd);

}  // namespace Ostrel::Support

namespace Ostrel::Support::Orvim::Archive {

namespace {

// The zone of the times written without an offset: the process's, which
// is UTC unless a command was told another (archive/zone).
const process_zone kZone;

}  // namespace

bool command_args::read(const std::vector<std::string>& aArgs,
                        const std::set<std::string>& aKnown,
                        const std::set<std::string>& aRepeatable,
                        std::string* aProblem) {
  size_t positional = 0;
  // The first argument that holds '=' ends the leading run; whatever follows goes to the decoder,
  // even an argument without '='.
  while (positional < aArgs.size() &&
         aArgs[positional].find('=') == std::string::npos) {
    ++positional;
  }
  positional_.assign(aArgs.begin(),
                     aArgs.begin() + static_cast<ptrdiff_t>(positional));
  params_.clear();
  Cli__DecodeParams(params_,
                    aArgs.cbegin() + static_cast<ptrdiff_t>(positional),
                    aArgs.cend());
  // Both members are filled before these checks, so after a refusal the object still holds the
  // refused arguments. For one option, an unknown name is reported before a repetition, and that
  // before an empty value.
  for (const auto& [name, values] : params_) {
    if (aKnown.count(name) == 0) {
      *aProblem = "unknown option " + name;
      return false;
    }
    if (values.size() > 1 && aRepeatable.count(name) == 0) {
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

std::vector<std::string> command_args::values(const std::string& aName) const {
  const auto row = params_.find(aName);
  return row == params_.end()
             ? std::vector<std::string>()
             : std::vector<std::string>(row->second.begin(), row->second.end());
}

bool command_args::numbers(const std::string& aName, uint64_t aMin,
                           uint64_t aMax, std::vector<uint64_t>* aValues,
                           std::string* aProblem) const {
  // Collected aside so that *aValues changes only when every value is good. An absent option is no
  // error and gives an empty list.
  std::vector<uint64_t> read;
  for (const std::string& text : values(aName)) {
    uint64_t value = 0;
    if (!Decimal__Read(text, aMin, aMax, &value)) {
      *aProblem = "bad value of " + aName;
      return false;
    }
    read.push_back(value);
  }
  *aValues = std::move(read);
  return true;
}

bool command_args::number(const std::string& aName, uint64_t aMin,
                          uint64_t aMax, std::optional<uint64_t>* aValue,
                          std::string* aProblem) const {
  std::vector<uint64_t> read;
  if (!numbers(aName, aMin, aMax, &read, aProblem)) return false;
  // An absent option leaves *aValue as the caller set it, so a default put there beforehand
  // survives. If the option was repeated, the first value counts.
  if (!read.empty()) *aValue = read.front();
  return true;
}

// A single leading argument is enough here, although window() then refuses it for want of a second
// one.
bool command_args::has_window() const {
  return !positional_.empty() || params_.count("last") != 0;
}

bool command_args::window(int64_t aNow, int64_t* aFrom, int64_t* aTo,
                          std::string* aProblem) const {
  const std::vector<std::string> lasts = values("last");
  if (!lasts.empty()) {
    // The start is cut off at 0 when the duration reaches back past the epoch: with aNow 1000,
    // last=300 gives [700, 1000] and last=5000 gives [0, 1000].
    uint64_t last = 0;
    if (!WindowBound__Duration(lasts.front(), &last)) {
      *aProblem = WindowBound__BadDuration();
      return false;
    }
    if (!positional_.empty()) {
      *aProblem = "last= together with bounds";
      return false;
    }
    *aTo = aNow;
    *aFrom = static_cast<uint64_t>(aNow) > last
                 ? aNow - static_cast<int64_t>(last)
                 : 0;
    return true;
  }
  if (positional_.size() != 2) {
    *aProblem = "neither two bounds nor last=";
    return false;
  }
  int64_t from = 0;
  int64_t to = 0;
  // Points at the first bound that fails, for the message; the second is parsed only when the
  // first is good.
  const std::string* bad = nullptr;
  if (!WindowBound__Parse(positional_[0], bound_side::kFrom, kZone, &from)) {
    bad = &positional_[0];
  } else if (!WindowBound__Parse(positional_[1], bound_side::kTo, kZone, &to)) {
    bad = &positional_[1];
  }
  if (bad != nullptr) {
    *aProblem = WindowBound__BadBound(*bad);
    return false;
  }
  // Equal bounds pass: as both ends are included, they make a window of one second. The outputs
  // are written only after this last check.
  if (from > to) {
    *aProblem = "min-ts after max-ts";
    return false;
  }
  *aFrom = from;
  *aTo = to;
  return true;
}

}  // namespace Ostrel::Support::Orvim::Archive
