// The arguments of a command that asks about a window of time: either
// "<min-ts> <max-ts>" or "last=DURATION", then name=value options decoded as
// the command-line framework decodes them (blanks around '=' dropped).
// Numbers are whole decimal numbers without sign or blanks; bounds and
// durations are read as window_bound.h says, a time without an offset in
// UTC.
#ifndef ORVIM_ARCHIVE_OPTIONS_COMMAND_ARGS_H_
#define ORVIM_ARCHIVE_OPTIONS_COMMAND_ARGS_H_

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace Ostrel::Support::Orvim::Archive {

class command_args {
 public:
  // Splits aArgs into the leading arguments without '=' and the options
  // that follow. Returns false with *aProblem naming the first problem: an
  // option whose name is not in aKnown ("unknown option NAME"), given twice
  // but not in aRepeatable ("repeated option NAME"), or with an empty value
  // ("empty value of NAME").
  bool read(const std::vector<std::string>& aArgs,
            const std::set<std::string>& aKnown,
            const std::set<std::string>& aRepeatable, std::string* aProblem);

  // The leading arguments, those before the options.
  const std::vector<std::string>& positional() const { return positional_; }

  // The values of the option aName in the order given; empty when absent.
  std::vector<std::string> values(const std::string& aName) const;

  // Reads every value of the option aName as a number in [aMin, aMax] into
  // *aValues, in order. False with "bad value of NAME" when one is not.
  bool numbers(const std::string& aName, uint64_t aMin, uint64_t aMax,
               std::vector<uint64_t>* aValues, std::string* aProblem) const;

  // Reads the option aName, when given, as one number in [aMin, aMax] into
  // *aValue. False with "bad value of NAME" when it is not one.
  bool number(const std::string& aName, uint64_t aMin, uint64_t aMax,
              std::optional<uint64_t>* aValue, std::string* aProblem) const;

  // True when a window is given: leading arguments, or last=.
  bool has_window() const;

  // Sets [*aFrom, *aTo] (both included) from the two leading arguments, the
  // first read as a window's start and the second as its end, or from
  // last=DURATION as [aNow - DURATION, aNow], starting no earlier than 0.
  // last= must be in aKnown. False with *aProblem naming the problem and
  // the forms accepted.
  bool window(int64_t aNow, int64_t* aFrom, int64_t* aTo,
              std::string* aProblem) const;

 private:
  std::vector<std::string> positional_;
  cli_params_t params_;
};

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_OPTIONS_COMMAND_ARGS_H_
