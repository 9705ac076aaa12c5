/*
 * Counts the lines of a log file that equal a given word exactly, not partial matches.
 */
#include "tests/support/refusals.h"

#include "tests/support/temp_dir.h"

namespace orvim_test {

int CountRefusals(const std::string& aLog, const std::string& aWhat) {
  int count = 0;
  for (const std::string& line : SplitLines(ReadFile(aLog))) {
    count += line == aWhat;
  }
  return count;
}

}  // namespace orvim_test
