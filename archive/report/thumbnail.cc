#include "archive/report/thumbnail.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "archive/report/jpeg_segments.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

const int kQuality = 75;

// A warning (truncated or corrupt data) fails the decoding rather than
// giving a half-grey picture, and a progressive picture may not have more
// scans than libjpeg-turbo's bound.
const int kDecodeFlags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;

using handle_t = std::unique_ptr<void, decltype(&tjDestroy)>;
using buffer_t = std::unique_ptr<unsigned char, decltype(&tjFree)>;

// A picture of width_ x height_ pixels, three bytes (red, green, blue) per
// pixel, row after row from the top.
struct rgb_pixels {
  int width_ = 0;
  int height_ = 0;
  std::vector<unsigned char> bytes_;
};

// A picture as decoded: its pixels at the scale chosen, and its full size.
struct decoded {
  int full_width_ = 0;
  int full_height_ = 0;
  rgb_pixels pixels_;
};

// libjpeg-turbo's message about the last failure of aHandle (nullptr: of
// making a handle).
std::string _T_message(tjhandle aHandle) { return tjGetErrorStr2(aHandle); }

// The smallest of libjpeg-turbo's scales, not above 1/1, that keeps a
// picture aWidth wide at least aMaxWidth wide; 1/1 when it is not wider.
tjscalingfactor _T_scale(int aWidth, int aMaxWidth) {
  tjscalingfactor best = {1, 1};
  int count = 0;
  const tjscalingfactor* factors = tjGetScalingFactors(&count);
  for (int i = 0; factors != nullptr && i < count; ++i) {
    const tjscalingfactor factor = factors[i];
    if (factor.num > factor.denom) continue;
    const int width = TJSCALED(aWidth, factor);
    if (width >= aMaxWidth && width < TJSCALED(aWidth, best)) best = factor;
  }
  return best;
}

// Reads the header of the JPEG picture aData (aSize bytes, not 0) with
// aDecompressor into *aWidth and *aHeight; false with *aProblem when it is
// no picture of a size that is decoded.
bool _T_header(tjhandle aDecompressor, const unsigned char* aData, size_t aSize,
               int* aWidth, int* aHeight, std::string* aProblem) {
  int subsampling = 0;
  int colorspace = 0;
  if (tjDecompressHeader3(aDecompressor, aData, aSize, aWidth, aHeight,
                          &subsampling, &colorspace) != 0) {
    *aProblem = "not a JPEG (" + _T_message(aDecompressor) + ")";
    return false;
  }
  // A datastream of tables only (or a start marker only) has a header but
  // no picture: the size stays 0.
  if (*aWidth < 1 || *aHeight < 1) {
    *aProblem = "not a JPEG (tables only, no picture)";
    return false;
  }
  if (static_cast<long long>(*aWidth) * *aHeight > kThumbnailMaxPixels) {
    *aProblem = "too large: " + std::to_string(*aWidth) + "x" +
                std::to_string(*aHeight);
    return false;
  }
  return true;
}

// False with *aProblem when the picture aData (aSize bytes), aWidth x
// aHeight, would cost more to decode than a thumbnail may: too many scans
// or segments, or too many pixels for a progressive one. Reads its markers
// only.
bool _T_bounded(const unsigned char* aData, size_t aSize, int aWidth,
                int aHeight, std::string* aProblem) {
  const jpeg_segments found = JpegSegments__Count(
      aData, aSize, kThumbnailMaxScans, kThumbnailMaxSegments);
  if (found.scans_ > kThumbnailMaxScans) {
    *aProblem =
        "too many scans: more than " + std::to_string(kThumbnailMaxScans);
    return false;
  }
  if (found.segments_ > kThumbnailMaxSegments) {
    *aProblem =
        "too many segments: more than " + std::to_string(kThumbnailMaxSegments);
    return false;
  }
  if (found.progressive_ && static_cast<long long>(aWidth) * aHeight >
                                kThumbnailMaxProgressivePixels) {
    *aProblem = "too large: " + std::to_string(aWidth) + "x" +
                std::to_string(aHeight) + ", progressive";
    return false;
  }
  return true;
}

// Decodes the JPEG picture aData (aSize bytes, not 0) into *aPicture at the
// scale _T_scale chooses for aMaxWidth; false with *aProblem when it cannot.
bool _T_decode(const unsigned char* aData, size_t aSize, int aMaxWidth,
               decoded* aPicture, std::string* aProblem) {
  const handle_t decompressor(tjInitDecompress(), &tjDestroy);
  if (!decompressor) {
    *aProblem = "no decoder (" + _T_message(nullptr) + ")";
    return false;
  }
  int width = 0;
  int height = 0;
  if (!_T_header(decompressor.get(), aData, aSize, &width, &height, aProblem) ||
      !_T_bounded(aData, aSize, width, height, aProblem)) {
    return false;
  }
  const tjscalingfactor scale = _T_scale(width, aMaxWidth);
  rgb_pixels& pixels = aPicture->pixels_;
  pixels.width_ = TJSCALED(width, scale);
  pixels.height_ = TJSCALED(height, scale);
  pixels.bytes_.resize(static_cast<size_t>(pixels.width_) * pixels.height_ * 3);
  if (tjDecompress2(decompressor.get(), aData, aSize, pixels.bytes_.data(),
                    pixels.width_, 0, pixels.height_, TJPF_RGB,
                    kDecodeFlags) != 0) {
    *aProblem = "damaged (" + _T_message(decompressor.get()) + ")";
    return false;
  }
  aPicture->full_width_ = width;
  aPicture->full_height_ = height;
  return true;
}

// The height of a picture of aWidth x aHeight shown aToWidth wide: rounded,
// at least 1.
int _T_height_at(int aWidth, int aHeight, int aToWidth) {
  const long long height = (2LL * aHeight * aToWidth + aWidth) / (2LL * aWidth);
  return static_cast<int>(std::max(height, 1LL));
}

// Where the aIndex-th of aTo equal parts of aFrom pixels starts.
int _T_edge(int aIndex, int aFrom, int aTo) {
  return static_cast<int>(static_cast<long long>(aIndex) * aFrom / aTo);
}

// Returns aPicture shrunk to aWidth x aHeight (neither above aPicture's):
// each pixel the mean of the pixels of aPicture under it.
rgb_pixels _T_shrink(const rgb_pixels& aPicture, int aWidth, int aHeight) {
  rgb_pixels shrunk;
  shrunk.width_ = aWidth;
  shrunk.height_ = aHeight;
  shrunk.bytes_.resize(static_cast<size_t>(aWidth) * aHeight * 3);
  unsigned char* out = shrunk.bytes_.data();
  for (int y = 0; y < aHeight; ++y) {
    const int top = _T_edge(y, aPicture.height_, aHeight);
    const int bottom = _T_edge(y + 1, aPicture.height_, aHeight);
    for (int x = 0; x < aWidth; ++x) {
      const int left = _T_edge(x, aPicture.width_, aWidth);
      const int right = _T_edge(x + 1, aPicture.width_, aWidth);
      uint64_t sums[3] = {0, 0, 0};
      for (int row = top; row < bottom; ++row) {
        const unsigned char* in =
            &aPicture
                 .bytes_[(static_cast<size_t>(row) * aPicture.width_ + left) *
                         3];
        for (int column = left; column < right; ++column, in += 3) {
          for (int channel = 0; channel < 3; ++channel) {
            sums[channel] += in[channel];
          }
        }
      }
      const uint64_t count =
          static_cast<uint64_t>(bottom - top) * (right - left);
      for (int channel = 0; channel < 3; ++channel) {
        *out++ =
            static_cast<unsigned char>((sums[channel] + count / 2) / count);
      }
    }
  }
  return shrunk;
}

// Encodes aPicture into *aJpeg; false with *aProblem when it cannot.
bool _T_encode(const rgb_pixels& aPicture, std::string* aJpeg,
               std::string* aProblem) {
  const handle_t compressor(tjInitCompress(), &tjDestroy);
  if (!compressor) {
    *aProblem = "encoding failed (" + _T_message(nullptr) + ")";
    return false;
  }
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  const int failed = tjCompress2(compressor.get(), aPicture.bytes_.data(),
                                 aPicture.width_, 0, aPicture.height_, TJPF_RGB,
                                 &jpeg, &size, TJSAMP_420, kQuality, 0);
  const buffer_t owned(jpeg, &tjFree);
  if (failed != 0) {
    *aProblem = "encoding failed (" + _T_message(compressor.get()) + ")";
    return false;
  }
  aJpeg->assign(reinterpret_cast<const char*>(jpeg), size);
  return true;
}

}  // namespace

int Thumbnail__DecodedWidth(int aWidth, int aMaxWidth) {
  return TJSCALED(aWidth, _T_scale(aWidth, aMaxWidth));
}

bool Thumbnail__Readable(const void* aData, size_t aSize) {
  const handle_t decompressor(tjInitDecompress(), &tjDestroy);
  int width = 0;
  int height = 0;
  std::string problem;
  return decompressor && aSize > 0 &&
         _T_header(decompressor.get(), static_cast<const unsigned char*>(aData),
                   aSize, &width, &height, &problem);
}

bool Thumbnail__Make(const void* aData, size_t aSize, int aMaxWidth,
                     std::string* aJpeg, std::string* aProblem) {
  if (aMaxWidth < 1) {
    *aProblem = "maximum width " + std::to_string(aMaxWidth);
    return false;
  }
  if (aSize == 0) {
    *aProblem = "empty";
    return false;
  }
  decoded picture;
  if (!_T_decode(static_cast<const unsigned char*>(aData), aSize, aMaxWidth,
                 &picture, aProblem)) {
    return false;
  }
  if (picture.pixels_.width_ <= aMaxWidth) {
    return _T_encode(picture.pixels_, aJpeg, aProblem);
  }
  const int height = std::min(
      _T_height_at(picture.full_width_, picture.full_height_, aMaxWidth),
      picture.pixels_.height_);
  return _T_encode(_T_shrink(picture.pixels_, aMaxWidth, height), aJpeg,
                   aProblem);
}

}  // namespace Ostrel::Support::Orvim::Archive
