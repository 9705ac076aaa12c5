/*
 * Turns the progress option of arguments already split by command_args::read() into a flag that is
 * on by default.
 */
#include "archive/options/progress_option.h"

#include <vector>

namespace Ostrel::Support::Orvim::Archive {

const char kProgressOption[] = "progress";

bool ProgressOption__Read(const command_args& aArgs, bool* aShown,
                          std::string* aProblem) {
  const std::vector<std::string> values = aArgs.values(kProgressOption);
  if (values.empty()) {
    *aShown = true;
    return true;
  }
  // The text is compared exactly, so "01" is refused although it reads as a number.
  if (values.front() != "0" && values.front() != "1") {
    *aProblem = std::string("bad value of ") + kProgressOption;
    return false;
  }
  *aShown = values.front() == "1";
  return true;
}

}  // namespace Ostrel::Support::Orvim::Archive
