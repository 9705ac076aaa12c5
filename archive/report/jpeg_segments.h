// What a JPEG datastream asks of a decoder, read from its markers alone
// before a byte of it is decoded: whether its frame is progressive, how
// many scans it has and how many segments the decoder acts on. A
// progressive picture costs a pass over all its coefficients per scan, so
// these bound the work of decoding it.
#ifndef ORVIM_ARCHIVE_REPORT_JPEG_SEGMENTS_H_
#define ORVIM_ARCHIVE_REPORT_JPEG_SEGMENTS_H_

#include <cstddef>

namespace Ostrel::Support::Orvim::Archive {

struct jpeg_segments {
  bool progressive_ = false;  // the frame is progressive (SOF2, 6, 10, 14)
  int scans_ = 0;             // start-of-scan segments
  // The segments that a decoder acts on: frames, tables, restart
  // intervals and scans; not comments, application data nor the restart
  // markers inside a scan, which it skips.
  int segments_ = 0;
};

// Walks the markers of the JPEG datastream aData (aSize bytes) from its
// start to its end marker, stepping over each segment by its length and
// over each scan's coded data, and stops counting once scans_ passes
// aMaxScans or segments_ passes aMaxSegments. What is not a well-formed
// datastream is counted as far as it reads; the decoder judges the rest.
// Reads each byte at most once.
jpeg_segments JpegSegments__Count(const unsigned char* aData, size_t aSize,
                                  int aMaxScans, int aMaxSegments);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_REPORT_JPEG_SEGMENTS_H_
