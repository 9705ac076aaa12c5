// Raw image loaders: a crop of a headerless I420 or grey frame, read row by
// row with positioned reads straight into the caller's buffer.
//
// Offsets and sizes are computed as 64-bit file offsets and sizes, so every
// frame of 16-bit dimensions (up to 65534 x 65534, 6 GiB as I420) is read
// at the right place.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/fsutils.h"
#include "log/log.h"

namespace {

// Returns the text of the first failed evenness precondition, in the order
// the loaders promise, or nullptr when all hold.
const char* _T_failed_precondition(uint16_t aSourceW, uint16_t aSourceH,
                                   uint16_t aTargetL, uint16_t aTargetT,
                                   uint16_t aTargetW, uint16_t aTargetH) {
  if (aSourceW % 2 != 0) return "aSourceW % 2 == 0";
  if (aSourceH % 2 != 0) return "aSourceH % 2 == 0";
  if (aTargetL % 2 != 0) return "aTargetL % 2 == 0";
  if (aTargetT % 2 != 0) return "aTargetT % 2 == 0";
  if (aTargetW % 2 != 0) return "aTargetW % 2 == 0";
  if (aTargetH % 2 != 0) return "aTargetH % 2 == 0";
  return nullptr;
}

// Checks the evenness preconditions, logging the first that fails as from
// line aLine of aFunction, then opens the source for reading. Returns its
// descriptor, or -1.
int _T_open_source(uint64_t aLine, const char* aFunction,
                   const char* aSourcePath, uint16_t aSourceW,
                   uint16_t aSourceH, uint16_t aTargetL, uint16_t aTargetT,
                   uint16_t aTargetW, uint16_t aTargetH) {
  const char* failed = _T_failed_precondition(aSourceW, aSourceH, aTargetL,
                                              aTargetT, aTargetW, aTargetH);
  if (failed != nullptr) {
    LogWrite(__FILE__, aLine, aFunction, LOG_ERROR, "fail: precondition <%s>",
             failed);
    return -1;
  }
  return open(aSourcePath, O_RDONLY | O_CLOEXEC);
}

// Reads aCount bytes at aOffset into aTarget; false on a short read.
bool _T_read_at(int aFd, unsigned char* aTarget, size_t aCount, off_t aOffset) {
  return pread(aFd, aTarget, aCount, aOffset) == static_cast<ssize_t>(aCount);
}

// Reads the crop's rows of the full-size plane at the file's start (luma,
// or the grey plane) into aTarget; false at the first short read.
bool _T_read_plane(int aFd, unsigned char* aTarget, uint16_t aSourceW,
                   uint16_t aTargetL, uint16_t aTargetT, uint16_t aTargetW,
                   uint16_t aTargetH) {
  for (off_t r = aTargetT; r < aTargetT + aTargetH; ++r) {
    if (!_T_read_at(aFd, aTarget, aTargetW, r * aSourceW + aTargetL)) {
      return false;
    }
    aTarget += aTargetW;
  }
  return true;
}

}  // namespace

extern "C" int fsutils_load_i420(void* aTargetData, size_t* aTargetSize,
                                 const char* aSourcePath, uint16_t aSourceW,
                                 uint16_t aSourceH, uint16_t aTargetL,
                                 uint16_t aTargetT, uint16_t aTargetW,
                                 uint16_t aTargetH) {
  const int fd =
      _T_open_source(__LINE__, __func__, aSourcePath, aSourceW, aSourceH,
                     aTargetL, aTargetT, aTargetW, aTargetH);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return -1;
  }

  const off_t frame = static_cast<off_t>(aSourceW) * aSourceH;
  const size_t lumaSize = static_cast<size_t>(aTargetW) * aTargetH;
  unsigned char* const targetY = static_cast<unsigned char*>(aTargetData);
  unsigned char* targetU = targetY + lumaSize;
  unsigned char* targetV = targetU + lumaSize / 4;

  int result = -1;
  if (st.st_size == frame * 3 / 2 &&
      _T_read_plane(fd, targetY, aSourceW, aTargetL, aTargetT, aTargetW,
                    aTargetH)) {
    const off_t planeU = frame;
    const off_t planeV = frame + frame / 4;
    const size_t chromaW = aTargetW / 2;
    result = 0;
    for (off_t c = aTargetT / 2; c < (aTargetT + aTargetH) / 2; ++c) {
      const off_t offset = c * (aSourceW / 2) + aTargetL / 2;
      if (!_T_read_at(fd, targetU, chromaW, planeU + offset) ||
          !_T_read_at(fd, targetV, chromaW, planeV + offset)) {
        result = -1;
        break;
      }
      targetU += chromaW;
      targetV += chromaW;
    }
  }
  close(fd);
  *aTargetSize = lumaSize * 3 / 2;
  return result;
}

extern "C" int fsutils_load_mono8(void* aTargetData, size_t* aTargetSize,
                                  const char* aSourcePath, uint16_t aSourceW,
                                  uint16_t aSourceH, uint16_t aTargetL,
                                  uint16_t aTargetT, uint16_t aTargetW,
                                  uint16_t aTargetH) {
  const int fd =
      _T_open_source(__LINE__, __func__, aSourcePath, aSourceW, aSourceH,
                     aTargetL, aTargetT, aTargetW, aTargetH);
  if (fd < 0) return -1;
  const int result =
      _T_read_plane(fd, static_cast<unsigned char*>(aTargetData), aSourceW,
                    aTargetL, aTargetT, aTargetW, aTargetH)
          ? 0
          : -1;
  close(fd);
  *aTargetSize = static_cast<size_t>(aTargetW) * aTargetH;
  return result;
}
