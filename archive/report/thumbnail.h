// Thumbnails of an event's pictures for the report's pages: a small JPEG
// made from a large one without ever decoding the large one in full. A
// plain function without state; thread-safe (each call has its own
// libjpeg-turbo handles).
#ifndef ORVIM_ARCHIVE_REPORT_THUMBNAIL_H_
#define ORVIM_ARCHIVE_REPORT_THUMBNAIL_H_

#include <cstddef>
#include <string>

namespace Ostrel::Support::Orvim::Archive {

// The largest picture Thumbnail__Make decodes, in pixels (width * height):
// a bound on what a picture's header can make it allocate. A baseline
// picture is decoded row by row at the reduced scale; a progressive one
// needs its coefficients in full, about 2 bytes a pixel and component.
const long long kThumbnailMaxPixels = 100'000'000;

// The largest progressive picture Thumbnail__Make decodes, in pixels: its
// coefficients are held whole (up to 6 bytes a pixel) and each of its scans
// passes over them.
const long long kThumbnailMaxProgressivePixels = 25'000'000;

// The most scans, and segments that the decoder acts on (frames, tables,
// scans), of a picture that Thumbnail__Make decodes: counted from its
// markers before decoding, so that a picture of thousands of scans costs
// no more than reading it once.
const int kThumbnailMaxScans = 100;
const int kThumbnailMaxSegments = 1000;

// Makes a thumbnail of the JPEG picture in aData (aSize bytes) at most
// aMaxWidth pixels wide, with the picture's aspect ratio (its height
// rounded, at least 1); a picture not wider than aMaxWidth keeps its size,
// none is enlarged. The picture is decoded no wider than
// Thumbnail__DecodedWidth, then averaged down by areas when still too
// wide. The thumbnail is a baseline JPEG (4:2:0, quality 75), in colour
// even for a grey picture.
//
// Returns true and sets *aJpeg, or returns false, leaves *aJpeg untouched
// and sets *aProblem to a short reason:
//   "maximum width <n>"      aMaxWidth is not positive;
//   "empty"                  aSize is 0;
//   "no decoder (<why>)"     libjpeg-turbo could not start (no memory);
//   "not a JPEG (<why>)"     no JPEG header could be read;
//   "too large: <w>x<h>"     the header claims more than kThumbnailMaxPixels,
//                            or, "progressive" following, more than
//                            kThumbnailMaxProgressivePixels;
//   "too many scans: more than <n>"     more than kThumbnailMaxScans;
//   "too many segments: more than <n>"  more than kThumbnailMaxSegments;
//   "damaged (<why>)"        the picture does not decode without a warning
//                            (truncated or corrupt data, an unsupported kind);
//   "encoding failed (<why>)".
// <why> is libjpeg-turbo's message. Never logs; the caller does.
bool Thumbnail__Make(const void* aData, size_t aSize, int aMaxWidth,
                     std::string* aJpeg, std::string* aProblem);

// True when aData (aSize bytes) begins as a JPEG picture that
// Thumbnail__Make would try to decode: a header with a size within
// kThumbnailMaxPixels. Reads the header only, so a picture damaged further
// on still passes; a page shows such a picture as the browser can.
bool Thumbnail__Readable(const void* aData, size_t aSize);

// Returns the width at which Thumbnail__Make decodes a picture aWidth
// pixels wide for aMaxWidth: the narrowest of libjpeg-turbo's scales, 1/8 to
// 1/1, that is still at least aMaxWidth wide, or aWidth when it is not
// wider than aMaxWidth.
int Thumbnail__DecodedWidth(int aWidth, int aMaxWidth);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_REPORT_THUMBNAIL_H_
