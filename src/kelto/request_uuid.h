// The identifier that every request to the station carries.
#ifndef ORVIM_SRC_KELTO_REQUEST_UUID_H_
#define ORVIM_SRC_KELTO_REQUEST_UUID_H_

#include <string>

namespace Ostrel::Support::Orvim::Wim {

// Returns a new random UUID as 36 characters of lower-case hexadecimal in
// groups of 8, 4, 4, 4 and 12. Thread-safe.
std::string RequestUuid__New();

}  // namespace Ostrel::Support::Orvim::Wim

#endif  // ORVIM_SRC_KELTO_REQUEST_UUID_H_
