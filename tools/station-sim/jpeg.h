// JPEG encoding of RGB pictures (libjpeg-turbo) and padding of JPEG files to
// a given size without changing the picture. Thread-safe.
#ifndef ORVIM_TOOLS_STATION_SIM_JPEG_H_
#define ORVIM_TOOLS_STATION_SIM_JPEG_H_

#include <cstdint>
#include <string>
#include <vector>

namespace station_sim {

// A picture of width_ x height_ pixels, three bytes (red, green, blue) per
// pixel, row after row from the top.
struct rgb_picture {
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> pixels_;
};

// Returns aPicture as a baseline JFIF file of quality aQuality (1 to 100);
// throws std::runtime_error with libjpeg's message when encoding fails.
std::string EncodeJpeg(const rgb_picture& aPicture, int aQuality);

// Returns aJpeg grown to exactly aSize bytes by comment segments after the
// JFIF header (or, for a gap of less than one segment's 4 bytes, by bytes
// after the end marker), so that it still decodes to the same picture.
// aJpeg is returned unchanged when it is not shorter than aSize.
std::string PadJpeg(const std::string& aJpeg, uint64_t aSize);

}  // namespace station_sim

#endif  // ORVIM_TOOLS_STATION_SIM_JPEG_H_
