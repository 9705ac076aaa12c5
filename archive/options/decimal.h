// Whole decimal numbers as the commands' arguments write them: digits only,
// no sign, no blank, no trailing text.
#ifndef ORVIM_ARCHIVE_OPTIONS_DECIMAL_H_
#define ORVIM_ARCHIVE_OPTIONS_DECIMAL_H_

#include <cstdint>
#include <string_view>

namespace Ostrel::Support::Orvim::Archive {

// Reads aText, one digit at least, as a number in [aMin, aMax] into *aValue.
// False, *aValue unchanged, when it is not one.
bool Decimal__Read(std::string_view aText, uint64_t aMin, uint64_t aMax,
                   uint64_t* aValue);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_OPTIONS_DECIMAL_H_
