/*
 * Generates a UUID with libuuid and formats its 16 bytes in order.
 */
#include "src/kelto/request_uuid.h"

#include <uuid/uuid.h>

#include <cstdio>

namespace Ostrel::Support::Orvim::Wim {

std::string RequestUuid__New() {
  uuid_t uu;
  uuid_generate(uu);
  // Holds 32 hexadecimal digits, 4 hyphens and the terminating zero: 37 characters.
  char text[37];
  snprintf(text, sizeof text,
           "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-"
           "%02x%02x%02x%02x%02x%02x",
           uu[0], uu[1], uu[2], uu[3], uu[4], uu[5], uu[6], uu[7], uu[8], uu[9],
           uu[10], uu[11], uu[12], uu[13], uu[14], uu[15]);
  return text;
}

}  // namespace Ostrel::Support::Orvim::Wim
