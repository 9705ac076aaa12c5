// Thumbnails of pictures made here: their size, their colours, the pictures
// they refuse, and the simulator's own pictures.
#include "archive/report/thumbnail.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "archive/report/jpeg_segments.h"
#include "tools/station-sim/event_picture.h"

// libjpeg's interface needs <cstdio> before it.
#include <jpeglib.h>

namespace Ostrel::Support::Orvim::Archive {
namespace {

using handle_t = std::unique_ptr<void, decltype(&tjDestroy)>;
using buffer_t = std::unique_ptr<unsigned char, decltype(&tjFree)>;
using rgb = std::array<int, 3>;

// A picture in memory: width_ x height_ pixels of components_ bytes each
// (3: red, green, blue; 1: grey), row after row from the top.
struct pixels {
  int width_ = 0;
  int height_ = 0;
  int components_ = 3;
  std::vector<unsigned char> bytes_;
};

// A picture whose quadrants have the colours aColours: top left, top right,
// bottom left, bottom right. A grey picture (aComponents 1) takes the red.
pixels _T_quadrants(int aWidth, int aHeight, int aComponents,
                    const std::array<rgb, 4>& aColours) {
  pixels picture{aWidth, aHeight, aComponents, {}};
  picture.bytes_.reserve(static_cast<size_t>(aWidth) * aHeight * aComponents);
  for (int y = 0; y < aHeight; ++y) {
    for (int x = 0; x < aWidth; ++x) {
      const rgb& colour =
          aColours[(y < aHeight / 2 ? 0 : 2) + (x < aWidth / 2 ? 0 : 1)];
      for (int channel = 0; channel < aComponents; ++channel) {
        picture.bytes_.push_back(static_cast<unsigned char>(colour[channel]));
      }
    }
  }
  return picture;
}

// aPicture as a JPEG file of quality 90, as a camera would send it.
std::string _T_jpeg(const pixels& aPicture) {
  const handle_t compressor(tjInitCompress(), &tjDestroy);
  const bool grey = aPicture.components_ == 1;
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  const int failed =
      tjCompress2(compressor.get(), aPicture.bytes_.data(), aPicture.width_, 0,
                  aPicture.height_, grey ? TJPF_GRAY : TJPF_RGB, &jpeg, &size,
                  grey ? TJSAMP_GRAY : TJSAMP_420, 90, 0);
  const buffer_t owned(jpeg, &tjFree);
  EXPECT_EQ(failed, 0) << tjGetErrorStr2(compressor.get());
  return failed == 0 ? std::string(reinterpret_cast<char*>(jpeg), size) : "";
}

// A grey progressive JPEG of aWidth x aHeight pixels with aScans scans
// (1 to 694): the DC coefficients, then the AC coefficients one by one, each
// in a first scan of its bits from the tenth and one refinement per lower
// bit, as far as aScans reaches. Every scan is valid.
std::string _T_progressive(int aWidth, int aHeight, int aScans) {
  std::vector<jpeg_scan_info> script(1);
  script[0] = {1, {0}, 0, 0, 0, 0};
  for (int band = 1; band < 64; ++band) {
    for (int bit = 10; bit >= 0 && static_cast<int>(script.size()) < aScans;
         --bit) {
      const int high = bit == 10 ? 0 : bit + 1;
      script.push_back({1, {0}, band, band, high, bit});
    }
  }
  EXPECT_EQ(static_cast<int>(script.size()), aScans);
  jpeg_compress_struct compress;
  jpeg_error_mgr errors;
  compress.err = jpeg_std_error(&errors);
  jpeg_create_compress(&compress);
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&compress, &jpeg, &size);
  compress.image_width = static_cast<JDIMENSION>(aWidth);
  compress.image_height = static_cast<JDIMENSION>(aHeight);
  compress.input_components = 1;
  compress.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&compress);
  compress.scan_info = script.data();
  compress.num_scans = static_cast<int>(script.size());
  jpeg_start_compress(&compress, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(aWidth));
  for (int y = 0; y < aHeight; ++y) {
    for (int x = 0; x < aWidth; ++x) {
      row[static_cast<size_t>(x)] = static_cast<unsigned char>((x ^ y) * 7);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&compress, rows, 1);
  }
  jpeg_finish_compress(&compress);
  jpeg_destroy_compress(&compress);
  std::string bytes(reinterpret_cast<char*>(jpeg), size);
  free(jpeg);
  return bytes;
}

// aJpeg with aCount copies of its first quantization table segment after
// its start marker: each one a table defined anew, which is valid.
std::string _T_tables(const std::string& aJpeg, int aCount) {
  const size_t table = aJpeg.find("\xFF\xDB");
  EXPECT_NE(table, std::string::npos);
  if (table == std::string::npos) return aJpeg;
  const size_t length = 2 +
                        (static_cast<unsigned char>(aJpeg[table + 2]) << 8) +
                        static_cast<unsigned char>(aJpeg[table + 3]);
  std::string copies;
  for (int i = 0; i < aCount; ++i) copies += aJpeg.substr(table, length);
  return aJpeg.substr(0, 2) + copies + aJpeg.substr(2);
}

// aJpeg decoded in full, in colour; an empty picture when it does not
// decode.
pixels _T_decoded(const std::string& aJpeg) {
  const handle_t decompressor(tjInitDecompress(), &tjDestroy);
  const auto* data = reinterpret_cast<const unsigned char*>(aJpeg.data());
  pixels picture;
  int subsampling = 0;
  int colorspace = 0;
  if (tjDecompressHeader3(decompressor.get(), data, aJpeg.size(),
                          &picture.width_, &picture.height_, &subsampling,
                          &colorspace) != 0) {
    ADD_FAILURE() << tjGetErrorStr2(decompressor.get());
    return {};
  }
  picture.bytes_.resize(static_cast<size_t>(picture.width_) * picture.height_ *
                        3);
  if (tjDecompress2(decompressor.get(), data, aJpeg.size(),
                    picture.bytes_.data(), picture.width_, 0, picture.height_,
                    TJPF_RGB, TJFLAG_STOPONWARNING) != 0) {
    ADD_FAILURE() << tjGetErrorStr2(decompressor.get());
    return {};
  }
  return picture;
}

// The mean colour of the rectangle [aLeft, aRight) x [aTop, aBottom) of an
// RGB picture.
rgb _T_mean(const pixels& aPicture, int aLeft, int aTop, int aRight,
            int aBottom) {
  long long sums[3] = {0, 0, 0};
  for (int y = aTop; y < aBottom; ++y) {
    for (int x = aLeft; x < aRight; ++x) {
      for (int channel = 0; channel < 3; ++channel) {
        sums[channel] +=
            aPicture.bytes_[(static_cast<size_t>(y) * aPicture.width_ + x) * 3 +
                            channel];
      }
    }
  }
  const long long count =
      static_cast<long long>(aRight - aLeft) * (aBottom - aTop);
  return {static_cast<int>(sums[0] / count), static_cast<int>(sums[1] / count),
          static_cast<int>(sums[2] / count)};
}

// The thumbnail of aJpeg at most aMaxWidth wide; empty (with a failure)
// when it is refused.
std::string _T_thumbnail(const std::string& aJpeg, int aMaxWidth) {
  std::string thumbnail;
  std::string problem;
  EXPECT_TRUE(Thumbnail__Make(aJpeg.data(), aJpeg.size(), aMaxWidth, &thumbnail,
                              &problem))
      << problem;
  return thumbnail;
}

// aJpeg with its frame header (baseline, or progressive when
// aProgressive) claiming aWidth x aHeight pixels.
std::string _T_claiming(std::string aJpeg, int aWidth, int aHeight,
                        bool aProgressive = false) {
  const size_t frame = aJpeg.find(aProgressive ? "\xFF\xC2" : "\xFF\xC0");
  EXPECT_NE(frame, std::string::npos);
  if (frame == std::string::npos) return aJpeg;
  // Marker (2 bytes), length (2), precision (1), height (2), width (2).
  aJpeg[frame + 5] = static_cast<char>(aHeight >> 8);
  aJpeg[frame + 6] = static_cast<char>(aHeight & 0xFF);
  aJpeg[frame + 7] = static_cast<char>(aWidth >> 8);
  aJpeg[frame + 8] = static_cast<char>(aWidth & 0xFF);
  return aJpeg;
}

const std::array<rgb, 4> kColours = {
    {{200, 40, 40}, {40, 160, 60}, {50, 70, 200}, {230, 220, 90}}};

TEST(Thumbnail, SizesTable) {
  const struct {
    const char* what;
    int width, height, max_width;
    int thumbnail_width, thumbnail_height;
  } cases[] = {
      {"a camera picture: scaled to 1/4, then averaged", 1600, 1200, 240, 240,
       180},
      {"wider than 1/8 reaches: scaled to 1/8, then averaged", 4000, 3000, 240,
       240, 180},
      {"a scale that fits exactly", 640, 480, 320, 320, 240},
      {"narrower than the maximum keeps its size", 200, 150, 240, 200, 150},
      {"as wide as the maximum keeps its size", 240, 100, 240, 240, 100},
      {"the height rounded up", 1000, 757, 240, 240, 182},
      {"the height rounded down", 1601, 1203, 240, 240, 180},
      {"a strip keeps one row", 2000, 3, 240, 240, 1},
      {"tall and narrow: scaled to 7/8, then averaged", 300, 2000, 240, 240,
       1600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string thumbnail = _T_thumbnail(
        _T_jpeg(_T_quadrants(c.width, c.height, 3, kColours)), c.max_width);
    const handle_t decompressor(tjInitDecompress(), &tjDestroy);
    int width = 0;
    int height = 0;
    int subsampling = -1;
    int colorspace = -1;
    ASSERT_EQ(tjDecompressHeader3(
                  decompressor.get(),
                  reinterpret_cast<const unsigned char*>(thumbnail.data()),
                  thumbnail.size(), &width, &height, &subsampling, &colorspace),
              0)
        << tjGetErrorStr2(decompressor.get());
    EXPECT_EQ(width, c.thumbnail_width);
    EXPECT_EQ(height, c.thumbnail_height);
    EXPECT_EQ(subsampling, TJSAMP_420);
    EXPECT_EQ(colorspace, TJCS_YCbCr);
    // A baseline frame (SOF0), never a progressive one (SOF2).
    EXPECT_NE(thumbnail.find("\xFF\xC0"), std::string::npos);
    EXPECT_EQ(thumbnail.find("\xFF\xC2"), std::string::npos);
  }
}

// A large picture is never decoded in full: it is decoded at the narrowest
// of libjpeg-turbo's scales that still covers the maximum width.
TEST(Thumbnail, DecodedWidthTable) {
  const struct {
    int width, max_width, decoded_width;
  } cases[] = {
      {1600, 240, 400},  // 1/4: 1/8 would be too narrow
      {4000, 240, 500},  // 1/8, the narrowest scale
      {65500, 1, 8188},  // 1/8, rounded up
      {640, 320, 320},   // 1/2, exactly the maximum
      {300, 240, 263},   // 7/8, rounded up
      {241, 240, 241},   // 1/1: 7/8 would be too narrow
      {240, 240, 240},   // as wide as the maximum
      {200, 240, 200},   // never enlarged
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Thumbnail__DecodedWidth(c.width, c.max_width), c.decoded_width)
        << c.width << " to " << c.max_width;
  }
}

// Every quadrant of the thumbnail, away from its edges, has the colour of
// the picture's quadrant: no channel, row or column mixed up.
TEST(Thumbnail, ColoursTable) {
  const struct {
    const char* what;
    int width, height, components, max_width;
    std::array<rgb, 4> colours;
  } cases[] = {
      {"a solid colour",
       1600,
       1200,
       3,
       240,
       {{{90, 150, 210}, {90, 150, 210}, {90, 150, 210}, {90, 150, 210}}}},
      {"quadrants, scaled to 1/4 and averaged", 1600, 1200, 3, 240, kColours},
      {"quadrants, scaled to 1/8 and averaged", 4000, 3000, 3, 240, kColours},
      {"quadrants, kept at their size", 200, 150, 3, 240, kColours},
      {"grey quadrants",
       1200,
       800,
       1,
       240,
       {{{30, 30, 30}, {100, 100, 100}, {170, 170, 170}, {230, 230, 230}}}},
  };
  const int kTolerance = 8;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const pixels thumbnail = _T_decoded(_T_thumbnail(
        _T_jpeg(_T_quadrants(c.width, c.height, c.components, c.colours)),
        c.max_width));
    ASSERT_GT(thumbnail.width_, 0);
    const int w = thumbnail.width_;
    const int h = thumbnail.height_;
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
      const int left = quadrant % 2 == 0 ? w / 8 : w / 2 + w / 8;
      const int top = quadrant < 2 ? h / 8 : h / 2 + h / 8;
      const rgb mean = _T_mean(thumbnail, left, top, left + w / 4, top + h / 4);
      for (int channel = 0; channel < 3; ++channel) {
        const int want = c.colours[quadrant][c.components == 1 ? 0 : channel];
        EXPECT_LE(std::abs(mean[channel] - want), kTolerance)
            << "quadrant " << quadrant << " channel " << channel << ": "
            << mean[channel] << " for " << want;
      }
    }
  }
}

// A refused picture leaves the thumbnail untouched and says why, before it
// allocates for what its header claims.
TEST(Thumbnail, RefusalsTable) {
  const std::string picture = _T_jpeg(_T_quadrants(1600, 1200, 3, kColours));
  const std::string small = _T_jpeg(_T_quadrants(64, 48, 3, kColours));
  const struct {
    const char* what;
    std::string bytes;
    int max_width;
    std::string problem;  // how it starts
  } cases[] = {
      {"no bytes", "", 240, "empty"},
      {"text", "not a picture", 240, "not a JPEG (Not a JPEG file"},
      {"a start marker and nothing else", "\xFF\xD8", 240,
       "not a JPEG (tables only"},
      {"the first half of a picture", picture.substr(0, picture.size() / 2),
       240, "damaged ("},
      {"a picture cut before its end marker",
       picture.substr(0, picture.size() - 2), 240, "damaged ("},
      {"a header claiming 60000x60000", _T_claiming(small, 60000, 60000), 240,
       "too large: 60000x60000"},
      {"a header claiming one pixel more than the bound",
       _T_claiming(small, 10001, 10000), 240, "too large: 10001x10000"},
      {"a header claiming the bound, without the data",
       _T_claiming(small, 10000, 10000), 240, "damaged ("},
      {"a maximum width of 0", picture, 0, "maximum width 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string thumbnail = "untouched";
    std::string problem;
    EXPECT_FALSE(Thumbnail__Make(c.bytes.data(), c.bytes.size(), c.max_width,
                                 &thumbnail, &problem));
    EXPECT_EQ(thumbnail, "untouched");
    EXPECT_EQ(problem.substr(0, c.problem.size()), c.problem) << problem;
  }
}

// A picture that would cost too much to decode is refused from its markers
// before it is decoded: too many scans (each a pass over every coefficient
// of a progressive picture), too many segments, or too many pixels for a
// progressive picture, whose coefficients are held whole. One at the bounds
// is made.
TEST(Thumbnail, CostlyPicturesTable) {
  const std::string scans499 = _T_progressive(320, 240, 499);
  const std::string progressive = _T_progressive(64, 48, 10);
  const std::string baseline = _T_jpeg(_T_quadrants(64, 48, 3, kColours));
  // The segments of the picture itself: frame, tables, scan.
  const int own = JpegSegments__Count(
                      reinterpret_cast<const unsigned char*>(baseline.data()),
                      baseline.size(), 1, 1000)
                      .segments_;
  const struct {
    const char* what;
    std::string bytes;
    std::string problem;  // how it starts; empty when it is made
  } cases[] = {
      {"499 scans", scans499, "too many scans: more than 100"},
      {"101 scans", _T_progressive(320, 240, 101),
       "too many scans: more than 100"},
      {"100 scans", _T_progressive(320, 240, 100), ""},
      {"1001 tables", _T_tables(baseline, 1001 - own),
       "too many segments: more than 1000"},
      {"1000 tables", _T_tables(baseline, 1000 - own), ""},
      {"progressive, claiming 10000x10000",
       _T_claiming(progressive, 10000, 10000, true),
       "too large: 10000x10000, progressive"},
      {"progressive, claiming 5001x5000",
       _T_claiming(progressive, 5001, 5000, true),
       "too large: 5001x5000, progressive"},
      {"progressive, claiming 5000x5000, without the data",
       _T_claiming(progressive, 5000, 5000, true), "damaged ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string thumbnail;
    std::string problem;
    const bool made = Thumbnail__Make(c.bytes.data(), c.bytes.size(), 160,
                                      &thumbnail, &problem);
    EXPECT_EQ(made, c.problem.empty()) << problem;
    EXPECT_EQ(problem.substr(0, c.problem.size()), c.problem) << problem;
  }
}

// The markers are walked by their lengths and over each scan's coded data:
// what looks like a marker inside a segment or a scan is not one.
TEST(JpegSegments, CountTable) {
  // A segment of marker aMarker holding aBody.
  const auto segment = [](unsigned char aMarker, const std::string& aBody) {
    const size_t length = aBody.size() + 2;
    return std::string{'\xFF', static_cast<char>(aMarker),
                       static_cast<char>(length >> 8),
                       static_cast<char>(length & 0xFF)} +
           aBody;
  };
  const std::string soi = "\xFF\xD8";
  const std::string eoi = "\xFF\xD9";
  const std::string table = segment(0xDB, "q");
  const std::string scan = segment(0xDA, "s");
  const struct {
    const char* what;
    std::string bytes;
    bool progressive;
    int scans, segments;
  } cases[] = {
      {"no start marker", table + scan, false, 0, 0},
      {"a table and a scan", soi + table + scan + "data" + eoi, false, 1, 2},
      {"a progressive frame", soi + segment(0xC2, "f") + scan + eoi, true, 1,
       2},
      {"comments and application data are skipped",
       soi + segment(0xFE, "\xFF\xDA") + segment(0xE1, "x") + scan + eoi, false,
       1, 1},
      {"stuffed bytes, restarts and fill bytes inside a scan",
       soi + scan +
           std::string("a\xFF\x00"
                       "b\xFF\xD0"
                       "c\xFF\xFF",
                       9) +
           scan + eoi,
       false, 2, 2},
      {"nothing after the end marker", soi + scan + eoi + scan + scan, false, 1,
       1},
      {"a length past the end", soi + "\xFF\xDB\x7F\xFF" + scan, false, 0, 1},
      {"counting stops past a bound",
       soi + scan + scan + scan + scan + scan + eoi, false, 3, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const jpeg_segments found = JpegSegments__Count(
        reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(),
        2, 1000);
    EXPECT_EQ(found.progressive_, c.progressive);
    EXPECT_EQ(found.scans_, c.scans);
    EXPECT_EQ(found.segments_, c.segments);
  }
}

// Only a header is read to tell whether a page can show a picture: what
// has no picture header, or claims too much, cannot be shown.
TEST(Thumbnail, ReadableTable) {
  const std::string picture = _T_jpeg(_T_quadrants(1600, 1200, 3, kColours));
  const std::string small = _T_jpeg(_T_quadrants(64, 48, 3, kColours));
  const struct {
    const char* what;
    std::string bytes;
    bool readable;
  } cases[] = {
      {"a picture", picture, true},
      {"the first half of a picture", picture.substr(0, picture.size() / 2),
       true},
      {"no bytes", "", false},
      {"text", "not a picture", false},
      {"a start marker and nothing else", "\xFF\xD8", false},
      {"a header claiming 60000x60000", _T_claiming(small, 60000, 60000),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Thumbnail__Readable(c.bytes.data(), c.bytes.size()), c.readable);
  }
}

// The pictures the station simulator serves, padded with comment segments
// as it pads them.
TEST(Thumbnail, SimulatorPictures) {
  com::orvimtek::kelto::VehicleEvent event;
  event.set_event_id(4711);
  event.set_vrp("4T81234");
  for (int type = com::orvimtek::kelto::ImageType_MIN;
       type <= com::orvimtek::kelto::ImageType_MAX; ++type) {
    SCOPED_TRACE(type);
    const pixels thumbnail = _T_decoded(
        _T_thumbnail(station_sim::EventPicture(event, type, 200000), 240));
    EXPECT_EQ(thumbnail.width_, 240);
    EXPECT_EQ(thumbnail.height_,
              240 * station_sim::kPictureHeight / station_sim::kPictureWidth);
  }
}

}  // namespace
}  // namespace Ostrel::Support::Orvim::Archive
