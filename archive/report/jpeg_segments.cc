#include "archive/report/jpeg_segments.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

constexpr unsigned char kSoi = 0xD8;
constexpr unsigned char kEoi = 0xD9;
constexpr unsigned char kSos = 0xDA;
constexpr unsigned char kCom = 0xFE;

// A marker without a segment: a restart marker, or TEM.
bool _T_standalone(unsigned char aMarker) {
  return (aMarker >= 0xD0 && aMarker <= 0xD7) || aMarker == 0x01;
}

// Application data and comments, which a decoder skips.
bool _T_skipped(unsigned char aMarker) {
  return (aMarker >= 0xE0 && aMarker <= 0xEF) || aMarker == kCom;
}

// A progressive frame: SOF2, SOF6, SOF10, SOF14.
bool _T_progressive(unsigned char aMarker) {
  return aMarker == 0xC2 || aMarker == 0xC6 || aMarker == 0xCA ||
         aMarker == 0xCE;
}

// Where the coded data of a scan that starts at aAt ends: at the first
// marker that is neither a stuffed byte (0xFF 0x00), a restart marker nor
// a fill byte.
size_t _T_scan_end(const unsigned char* aData, size_t aSize, size_t aAt) {
  for (; aAt + 1 < aSize; ++aAt) {
    if (aData[aAt] != 0xFF) continue;
    const unsigned char next = aData[aAt + 1];
    if (next != 0x00 && next != 0xFF && !_T_standalone(next)) return aAt;
  }
  return aSize;
}

}  // namespace

jpeg_segments JpegSegments__Count(const unsigned char* aData, size_t aSize,
                                  int aMaxScans, int aMaxSegments) {
  jpeg_segments found;
  if (aSize < 2 || aData[0] != 0xFF || aData[1] != kSoi) return found;
  size_t at = 2;
  while (at + 1 < aSize && found.scans_ <= aMaxScans &&
         found.segments_ <= aMaxSegments) {
    if (aData[at] != 0xFF) return found;
    const unsigned char marker = aData[at + 1];
    if (marker == 0xFF) {  // a fill byte before a marker
      ++at;
      continue;
    }
    if (marker == kEoi) return found;
    if (_T_standalone(marker)) {
      at += 2;
      continue;
    }
    if (at + 3 >= aSize) return found;
    const size_t length = (size_t{aData[at + 2]} << 8) | aData[at + 3];
    if (length < 2) return found;
    if (!_T_skipped(marker)) ++found.segments_;
    if (_T_progressive(marker)) found.progressive_ = true;
    at += 2 + length;
    if (marker == kSos) {
      ++found.scans_;
      at = _T_scan_end(aData, aSize, at);
    }
  }
  return found;
}

}  // namespace Ostrel::Support::Orvim::Archive
