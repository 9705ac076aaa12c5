#include "tools/station-sim/jpeg.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <jpeglib.h>
// clang-format on

#include <csetjmp>
#include <cstdlib>
#include <stdexcept>

namespace station_sim {

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return:
// it jumps back into EncodeJpeg with the message kept here.
struct error_trap {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void _T_error_exit(j_common_ptr aInfo) {
  error_trap* trap = reinterpret_cast<error_trap*>(aInfo->err);
  (*aInfo->err->format_message)(aInfo, trap->message);
  std::longjmp(trap->jump, 1);
}

// A comment segment: marker (2 bytes), length (2 bytes, counting itself) and
// at most 65533 bytes of text.
const uint64_t kMinSegment = 4;
const uint64_t kMaxSegment = 2 + 65535;

// Where the padding goes: after the start marker and the JFIF header, which
// decoders expect first.
size_t _T_padding_offset(const std::string& aJpeg) {
  const auto byte = [&](size_t aAt) {
    return static_cast<uint8_t>(aJpeg[aAt]);
  };
  if (aJpeg.size() >= 6 && byte(2) == 0xFF && byte(3) == 0xE0) {
    return 4 + (static_cast<size_t>(byte(4)) << 8 | byte(5));
  }
  return 2;
}

void _T_append_comment(std::string& aOut, uint64_t aSegmentSize) {
  const uint64_t length = aSegmentSize - 2;
  aOut += '\xFF';
  aOut += '\xFE';
  aOut += static_cast<char>(length >> 8);
  aOut += static_cast<char>(length & 0xFF);
  aOut.append(length - 2, ' ');
}

}  // namespace

std::string EncodeJpeg(const rgb_picture& aPicture, int aQuality) {
  jpeg_compress_struct info;
  error_trap trap;
  info.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = _T_error_exit;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (setjmp(trap.jump) != 0) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    throw std::runtime_error(std::string("JPEG encoding failed: ") +
                             trap.message);
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(aPicture.width_);
  info.image_height = static_cast<JDIMENSION>(aPicture.height_);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, aQuality, TRUE);
  jpeg_start_compress(&info, TRUE);
  const size_t stride = static_cast<size_t>(aPicture.width_) * 3;
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPLE*>(aPicture.pixels_.data()) +
                   info.next_scanline * stride;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  std::string jpeg(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return jpeg;
}

std::string PadJpeg(const std::string& aJpeg, uint64_t aSize) {
  if (aSize <= aJpeg.size()) return aJpeg;
  const uint64_t missing = aSize - aJpeg.size();
  if (missing < kMinSegment) return aJpeg + std::string(missing, '\0');
  // Spread the gap evenly over as few segments as hold it; each one then
  // lies between the smallest and the largest segment size.
  const uint64_t count = (missing + kMaxSegment - 1) / kMaxSegment;
  const size_t offset = _T_padding_offset(aJpeg);
  std::string padded;
  padded.reserve(aSize);
  padded.append(aJpeg, 0, offset);
  for (uint64_t i = 0; i < count; ++i) {
    _T_append_comment(padded, missing / count + (i < missing % count ? 1 : 0));
  }
  padded.append(aJpeg, offset, std::string::npos);
  return padded;
}

}  // namespace station_sim
