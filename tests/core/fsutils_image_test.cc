// The raw image loaders on generated frames.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/fsutils.h"
#include "tests/core/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using orvim_test::log_capture;
using orvim_test::temp_dir;
using orvim_test::WriteFile;
using bytes = std::vector<unsigned char>;

constexpr unsigned char kUnread = 0xEE;  // marks bytes nothing wrote
constexpr size_t kUnreadSize = 12345;    // marks a size nothing stored

struct crop {
  uint16_t l, t, w, h;
};

// A frame whose bytes differ from row to row and column to column.
std::string Frame(size_t aSize, uint16_t aWidth) {
  std::string frame(aSize, '\0');
  for (size_t i = 0; i < aSize; ++i) {
    frame[i] = static_cast<char>((i % aWidth) * 3 + (i / aWidth) * 11 + 1);
  }
  return frame;
}

// The crop of the plane of aWidth bytes per row that starts at aPlane,
// pixel by pixel.
bytes Plane(const std::string& aFrame, size_t aPlane, size_t aWidth,
            size_t aLeft, size_t aTop, size_t aCropW, size_t aCropH) {
  bytes out;
  for (size_t y = aTop; y < aTop + aCropH; ++y) {
    for (size_t x = aLeft; x < aLeft + aCropW; ++x) {
      out.push_back(
          static_cast<unsigned char>(aFrame[aPlane + y * aWidth + x]));
    }
  }
  return out;
}

// What fsutils_load_i420 should give: the Y, U and V parts of the crop.
bytes I420Crop(const std::string& aFrame, uint16_t aW, uint16_t aH,
               const crop& aCrop) {
  const size_t luma = size_t{aW} * aH;
  bytes out = Plane(aFrame, 0, aW, aCrop.l, aCrop.t, aCrop.w, aCrop.h);
  for (const size_t plane : {luma, luma + luma / 4}) {
    const bytes part = Plane(aFrame, plane, aW / 2, aCrop.l / 2, aCrop.t / 2,
                             aCrop.w / 2, aCrop.h / 2);
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

class FsutilsImageTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& aName) const {
    return dir_.path() + "/" + aName;
  }
  // A buffer of aSize bytes and as many again behind them, all unread.
  void Reset(size_t aSize) {
    buffer_.assign(2 * aSize + 16, kUnread);
    size_ = kUnreadSize;
  }
  int I420(const std::string& aName, uint16_t aW, uint16_t aH,
           const crop& aCrop) {
    return fsutils_load_i420(buffer_.data(), &size_, Path(aName).c_str(), aW,
                             aH, aCrop.l, aCrop.t, aCrop.w, aCrop.h);
  }
  int Mono8(const std::string& aName, uint16_t aW, uint16_t aH,
            const crop& aCrop) {
    return fsutils_load_mono8(buffer_.data(), &size_, Path(aName).c_str(), aW,
                              aH, aCrop.l, aCrop.t, aCrop.w, aCrop.h);
  }
  // The first aCount bytes of the buffer; everything behind them must be
  // unread.
  bytes Read(size_t aCount) const {
    for (size_t i = aCount; i < buffer_.size(); ++i) {
      if (buffer_[i] != kUnread) {
        ADD_FAILURE() << "byte " << i << " written behind " << aCount;
        break;
      }
    }
    return bytes(buffer_.begin(), buffer_.begin() + aCount);
  }

  temp_dir dir_;
  bytes buffer_;
  size_t size_ = kUnreadSize;
};

TEST_F(FsutilsImageTest, I420Crops) {
  const std::string frame = Frame(640 * 480 * 3 / 2, 640);
  ASSERT_TRUE(WriteFile(Path("frame.i420"), frame));
  const crop crops[] = {
      {0, 0, 640, 480},                        // the whole frame
      {100, 50, 200, 100}, {0, 470, 640, 10},  // the last rows
      {638, 0, 2, 2},                          // the top right corner
      {2, 2, 0, 4},                            // no width
  };
  for (const crop& c : crops) {
    SCOPED_TRACE(::testing::Message()
                 << c.l << "," << c.t << " " << c.w << "x" << c.h);
    const size_t size = size_t{c.w} * c.h * 3 / 2;
    Reset(size);
    EXPECT_EQ(I420("frame.i420", 640, 480, c), 0);
    EXPECT_EQ(size_, size);
    EXPECT_EQ(Read(size), I420Crop(frame, 640, 480, c));
  }
  Reset(460800);
  ASSERT_EQ(I420("frame.i420", 640, 480, {0, 0, 640, 480}), 0);
  EXPECT_TRUE(Read(460800) == bytes(frame.begin(), frame.end()));
}

TEST_F(FsutilsImageTest, I420FileOfTheWrongSizeIsNotRead) {
  const std::string frame = Frame(640 * 480 * 3 / 2, 640);
  ASSERT_TRUE(WriteFile(Path("short"), frame.substr(1)));
  ASSERT_TRUE(WriteFile(Path("long"), frame + "x"));
  ASSERT_TRUE(WriteFile(Path("empty"), ""));
  for (const char* name : {"short", "long", "empty"}) {
    SCOPED_TRACE(name);
    Reset(30000);
    EXPECT_EQ(I420(name, 640, 480, {100, 50, 200, 100}), -1);
    EXPECT_EQ(size_, 30000u);
    EXPECT_EQ(Read(0), bytes());
  }
}

TEST_F(FsutilsImageTest, HeightZeroReadsNothing) {
  const std::string frame = Frame(640 * 480 * 3 / 2, 640);
  ASSERT_TRUE(WriteFile(Path("frame"), frame));
  ASSERT_TRUE(WriteFile(Path("short"), frame.substr(1)));
  const crop none = {0, 0, 640, 0};
  Reset(0);
  EXPECT_EQ(I420("frame", 640, 480, none), 0);
  EXPECT_EQ(size_, 0u);
  Reset(0);
  EXPECT_EQ(I420("short", 640, 480, none), -1);  // the size still matters
  EXPECT_EQ(size_, 0u);
  Reset(0);
  EXPECT_EQ(Mono8("short", 640, 480, none), 0);
  EXPECT_EQ(size_, 0u);
  Read(0);
}

TEST_F(FsutilsImageTest, MissingFileStoresNoSize) {
  Reset(4);
  EXPECT_EQ(I420("missing", 2, 2, {0, 0, 2, 2}), -1);
  EXPECT_EQ(Mono8("missing", 2, 2, {0, 0, 2, 2}), -1);
  EXPECT_EQ(size_, kUnreadSize);
  Read(0);
}

TEST_F(FsutilsImageTest, Mono8ReadsRowsUntilTheFileEnds) {
  const std::string frame = Frame(640 * 480, 640);
  ASSERT_TRUE(WriteFile(Path("frame"), frame));
  ASSERT_TRUE(WriteFile(Path("longer"), frame + std::string(1000, 'x')));
  // Ends inside row 475.
  ASSERT_TRUE(WriteFile(Path("cut"), frame.substr(0, 475 * 640 + 300)));
  const crop last = {0, 470, 640, 10};
  const bytes expected = Plane(frame, 0, 640, 0, 470, 640, 10);
  for (const char* name : {"frame", "longer"}) {
    SCOPED_TRACE(name);
    Reset(6400);
    EXPECT_EQ(Mono8(name, 640, 480, last), 0);
    EXPECT_EQ(size_, 6400u);
    EXPECT_EQ(Read(6400), expected);
  }
  Reset(6400);
  EXPECT_EQ(Mono8("cut", 640, 480, last), -1);
  EXPECT_EQ(size_, 6400u);
  // Rows 470 to 474, and the part of row 475 that the short read got.
  EXPECT_EQ(Read(3500), bytes(expected.begin(), expected.begin() + 3500));

  Reset(200 * 100);
  EXPECT_EQ(Mono8("frame", 640, 480, {100, 50, 200, 100}), 0);
  EXPECT_EQ(Read(20000), Plane(frame, 0, 640, 100, 50, 200, 100));
}

TEST_F(FsutilsImageTest, OddDimensionIsRefusedAndLogged) {
  ASSERT_TRUE(WriteFile(Path("i420"), Frame(8 * 8 * 3 / 2, 8)));
  ASSERT_TRUE(WriteFile(Path("mono8"), Frame(8 * 8, 8)));
  // Each case is a valid call but for one odd value (or two: the first in
  // the order of the checks is named).
  const struct {
    uint16_t w, h;
    crop c;
    const char* condition;
  } cases[] = {
      {7, 8, {0, 0, 2, 2}, "aSourceW % 2 == 0"},
      {8, 9, {0, 0, 2, 2}, "aSourceH % 2 == 0"},
      {8, 8, {1, 0, 2, 2}, "aTargetL % 2 == 0"},
      {8, 8, {0, 3, 2, 2}, "aTargetT % 2 == 0"},
      {8, 8, {0, 0, 5, 2}, "aTargetW % 2 == 0"},
      {8, 8, {0, 0, 2, 1}, "aTargetH % 2 == 0"},
      {8, 8, {0, 1, 2, 1}, "aTargetT % 2 == 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.condition);
    log_capture log;
    Reset(64);
    EXPECT_EQ(I420("i420", c.w, c.h, c.c), -1);
    EXPECT_EQ(Mono8("mono8", c.w, c.h, c.c), -1);
    EXPECT_EQ(size_, kUnreadSize);
    Read(0);
    const std::string failed =
        std::string(": fail: precondition <") + c.condition + ">";
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{"ERROR fsutils_load_i420" + failed,
                                        "ERROR fsutils_load_mono8" + failed}));
  }
}

// Frames beyond the 32-bit range, as sparse files: only the bytes of the
// crop near the frame's end are written, each with a value of its own.
class FsutilsLargeImageTest : public FsutilsImageTest {
 protected:
  static constexpr uint16_t kSide = 65534;
  static constexpr uint64_t kLuma = uint64_t{kSide} * kSide;

  struct row {
    uint64_t offset;
    size_t count;
  };

  // Creates aName of aSize bytes and writes each row's bytes, each with a
  // value of its own; returns those bytes in the order of aRows.
  bytes Sparse(const std::string& aName, uint64_t aSize,
               const std::vector<row>& aRows) {
    const int fd = open(Path(aName).c_str(), O_CREAT | O_WRONLY, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(ftruncate(fd, static_cast<off_t>(aSize)), 0);
    bytes marks;
    for (const row& r : aRows) {
      const size_t start = marks.size();
      for (size_t i = 0; i < r.count; ++i) {
        marks.push_back(static_cast<unsigned char>(marks.size() + 1));
      }
      EXPECT_EQ(pwrite(fd, marks.data() + start, r.count,
                       static_cast<off_t>(r.offset)),
                static_cast<ssize_t>(r.count));
    }
    close(fd);
    return marks;
  }
};

TEST_F(FsutilsLargeImageTest, I420) {
  const crop c = {kSide - 4, kSide - 4, 4, 4};
  // The crop's rows in the order of the target: Y, then U, then V.
  std::vector<row> rows;
  for (uint64_t y = c.t; y < uint64_t{c.t} + c.h; ++y) {
    rows.push_back({y * kSide + c.l, c.w});
  }
  for (const uint64_t plane : {kLuma, kLuma + kLuma / 4}) {
    for (uint64_t y = c.t / 2; y < (uint64_t{c.t} + c.h) / 2; ++y) {
      rows.push_back({plane + y * (kSide / 2) + c.l / 2, c.w / 2u});
    }
  }
  const bytes expected = Sparse("frame", kLuma * 3 / 2, rows);
  Reset(24);
  ASSERT_EQ(I420("frame", kSide, kSide, c), 0);
  EXPECT_EQ(size_, 24u);
  EXPECT_EQ(Read(24), expected);
}

TEST_F(FsutilsLargeImageTest, Mono8) {
  const crop c = {kSide - 6, kSide - 2, 6, 2};
  const uint64_t top = c.t;
  const bytes expected =
      Sparse("frame", kLuma,
             {{top * kSide + c.l, c.w}, {(top + 1) * kSide + c.l, c.w}});
  Reset(12);
  ASSERT_EQ(Mono8("frame", kSide, kSide, c), 0);
  EXPECT_EQ(size_, 12u);
  EXPECT_EQ(Read(12), expected);
}

}  // namespace
