/*
 * Percent-encodes a name byte by byte, so a UTF-8 character beyond ASCII becomes several escapes,
 * one for each of its bytes.
 */
#include "archive/report/report_url.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

bool _T_unreserved(unsigned char aByte) {
  return (aByte >= 'a' && aByte <= 'z') || (aByte >= 'A' && aByte <= 'Z') ||
         (aByte >= '0' && aByte <= '9') || aByte == '-' || aByte == '.' ||
         aByte == '_' || aByte == '~';
}

}  // namespace

std::string ReportUrl__Segment(const std::string& aName) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string segment;
  segment.reserve(aName.size());
  for (const char c : aName) {
    // Plain char may be signed; without the cast a byte above 0x7F could give a negative index
    // into kHex.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (_T_unreserved(byte)) {
      segment += c;
    } else {
      segment += '%';
      // High half first: '/' is 0x2F and becomes "%2F".
      segment += kHex[byte >> 4];
      segment += kHex[byte & 0xF];
    }
  }
  // "." and ".." are names of directories, never of a file.
  if (segment == "." || segment == "..") {
    segment.replace(0, 1, "%2E");
  }
  return segment;
}

}  // namespace Ostrel::Support::Orvim::Archive
