/*
 * Builds the number digit by digit, testing the upper limit before each step and the lower one at
 * the end.
 */
#include "archive/options/decimal.h"

namespace Ostrel::Support::Orvim::Archive {

bool Decimal__Read(std::string_view aText, uint64_t aMin, uint64_t aMax,
                   uint64_t* aValue) {
  if (aText.empty()) return false;
  uint64_t value = 0;
  for (const char c : aText) {
    if (c < '0' || c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tests the next value against aMax before computing it, so nothing overflows: with aMax 255
    // and value 25, digit 5 passes and 6 fails.
    if (digit > aMax || value > (aMax - digit) / 10) return false;
    value = value * 10 + digit;
  }
  if (value < aMin) return false;
  *aValue = value;
  return true;
}

}  // namespace Ostrel::Support::Orvim::Archive
