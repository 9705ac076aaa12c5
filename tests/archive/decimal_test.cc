// Whole decimal numbers of the commands' arguments, at the edges of their
// ranges: a digit above a small maximum, and the largest numbers.
#include "archive/options/decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace orvim_test {
namespace {

namespace archive = Ostrel::Support::Orvim::Archive;

TEST(Decimal, ReadsOnlyNumbersWithinTheRange) {
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  const struct {
    std::string text;
    uint64_t min, max;
    bool read;
    uint64_t value;
  } cases[] = {
      {"0", 0, 1, true, 0},
      {"1", 0, 1, true, 1},
      {"2", 0, 1, false, 0},
      {"9", 0, 8, false, 0},
      {"10", 0, 9, false, 0},
      {"01", 0, 1, true, 1},
      {"0", 1, 5, false, 0},
      {"18446744073709551615", 0, kMax, true, kMax},
      {"18446744073709551616", 0, kMax, false, 0},
      {"4294967295", 0, 4294967295u, true, 4294967295u},
      {"4294967296", 0, 4294967295u, false, 0},
      {"", 0, 9, false, 0},
      {"+1", 0, 9, false, 0},
      {"1 ", 0, 9, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("'" + c.text + "' in [" + std::to_string(c.min) + ", " +
                 std::to_string(c.max) + "]");
    uint64_t value = 77;
    EXPECT_EQ(archive::Decimal__Read(c.text, c.min, c.max, &value), c.read);
    EXPECT_EQ(value, c.read ? c.value : 77u);
  }
}

}  // namespace
}  // namespace orvim_test
