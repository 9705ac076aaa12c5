#include "tools/station-sim/event_picture.h"

#include <algorithm>
#include <cctype>

#include "tools/station-sim/jpeg.h"

namespace station_sim {

namespace {

// Block letters 3 cells wide and 5 high: each octal digit is one row, top
// first, its bits the cells from the left.
const uint16_t kDigitGlyphs[10] = {075557, 026227, 071747, 071717, 055711,
                                   074717, 074757, 071111, 075757, 075717};
const uint16_t kLetterGlyphs[26] = {
    025755, 065656, 034443, 065556, 074647, 074644, 034553, 055755, 072227,
    011152, 055655, 044447, 057755, 065555, 025552, 065644, 025563, 065655,
    034216, 072222, 055557, 055552, 055775, 055255, 055222, 071247};
const uint16_t kDashGlyph = 000700;
// All fifteen cells lit, so a character without a glyph shows as a solid block instead of
// vanishing.
const uint16_t kUnknownGlyph = 077777;

// Small letters are drawn as capitals. The cast to unsigned char is needed because the ctype
// functions are undefined for negative values other than EOF. The letter table relies on isalpha
// accepting only A to Z and a to z, as in the C locale.
uint16_t _T_glyph(char aChar) {
  const unsigned char c = static_cast<unsigned char>(aChar);
  if (std::isdigit(c)) return kDigitGlyphs[c - '0'];
  if (std::isalpha(c)) return kLetterGlyphs[std::toupper(c) - 'A'];
  if (c == ' ') return 0;
  if (c == '-') return kDashGlyph;
  return kUnknownGlyph;
}

struct rgb {
  uint8_t r, g, b;
};

// Does no bounds check: callers must keep aX and aY inside the picture, as the clipping in _T_fill
// and the loops of the background do.
void _T_set(rgb_picture& aPicture, int aX, int aY, rgb aColour) {
  uint8_t* pixel =
      &aPicture.pixels_[(static_cast<size_t>(aY) * aPicture.width_ + aX) * 3];
  pixel[0] = aColour.r;
  pixel[1] = aColour.g;
  pixel[2] = aColour.b;
}

// Paints the rectangle at aX, aY, clipped to the picture.
void _T_fill(rgb_picture& aPicture, int aX, int aY, int aWidth, int aHeight,
             rgb aColour) {
  const int right = std::min(aX + aWidth, aPicture.width_);
  const int bottom = std::min(aY + aHeight, aPicture.height_);
  for (int y = std::max(aY, 0); y < bottom; ++y) {
    for (int x = std::max(aX, 0); x < right; ++x) {
      _T_set(aPicture, x, y, aColour);
    }
  }
}

// Writes aText on a dark band whose top is at aTop, with cells as large as
// fit the picture's width (at most 6 pixels).
void _T_write_line(rgb_picture& aPicture, int aTop, const std::string& aText) {
  const int margin = 8;
  const int columns = static_cast<int>(aText.size()) * 4;
  // A character takes four columns, three of glyph and one of gap. Nine characters at width 320
  // would allow 304 / 36 = 8 and get the cap of 6; thirteen get 304 / 52 = 5. Empty text divides
  // by 1 and leaves a blank band, and text too long for 1-pixel cells is clipped at the right
  // edge.
  const int cell =
      std::clamp((aPicture.width_ - 2 * margin) / std::max(columns, 1), 1, 6);
  _T_fill(aPicture, 0, aTop, aPicture.width_, 7 * cell, {24, 24, 32});
  for (size_t i = 0; i < aText.size(); ++i) {
    const uint16_t glyph = _T_glyph(aText[i]);
    for (int row = 0; row < 5; ++row) {
      for (int column = 0; column < 3; ++column) {
        // The top left cell is bit 14 and the bottom right one bit 0. The top row of "1", octal 2,
        // lights only its middle cell, bit 13.
        if ((glyph >> ((4 - row) * 3 + (2 - column)) & 1) == 0) continue;
        _T_fill(aPicture, margin + (static_cast<int>(i) * 4 + column) * cell,
                aTop + (row + 1) * cell, cell, cell, {240, 240, 230});
      }
    }
  }
}

// A gradient tinted by the image kind: overview blue, patch green, full
// amber; the back variants (odd kinds) run the other way.
void _T_paint_background(rgb_picture& aPicture, int aType) {
  static const rgb kTints[3] = {{70, 120, 200}, {80, 170, 90}, {210, 150, 50}};
  const rgb tint = kTints[(aType >= 0 ? aType / 2 : 0) % 3];
  const bool back = aType % 2 != 0;
  for (int y = 0; y < aPicture.height_; ++y) {
    for (int x = 0; x < aPicture.width_; ++x) {
      const int along = back ? aPicture.width_ - 1 - x : x;
      // Runs from 64 in the starting corner to 255 in the opposite one, where along + y reaches
      // width + height - 2, so the tint is never exceeded. The picture must have more than one
      // pixel, or the divisor is 0.
      const int shade =
          64 + 191 * (along + y) / (aPicture.width_ + aPicture.height_ - 2);
      _T_set(aPicture, x, y,
             {static_cast<uint8_t>(tint.r * shade / 255),
              static_cast<uint8_t>(tint.g * shade / 255),
              static_cast<uint8_t>(tint.b * shade / 255)});
    }
  }
}

std::string _T_kind_name(int aType) {
  if (com::orvimtek::kelto::ImageType_IsValid(aType)) {
    return com::orvimtek::kelto::ImageType_Name(aType);
  }
  return "TYPE " + std::to_string(aType);
}

}  // namespace

std::string EventPicture(const com::orvimtek::kelto::VehicleEvent& aEvent,
                         int aType, uint64_t aSize) {
  rgb_picture picture;
  picture.width_ = kPictureWidth;
  picture.height_ = kPictureHeight;
  picture.pixels_.resize(static_cast<size_t>(kPictureWidth) * kPictureHeight *
                         3);
  _T_paint_background(picture, aType);
  // A back picture of an event without a back plate shows the front plate instead.
  const bool back = aType % 2 != 0 && !aEvent.vrp_back().empty();
  // The bands start 72 pixels apart and are at most 7 * 6 = 42 high, so they neither overlap nor
  // leave the 240 rows.
  _T_write_line(picture, 24, "ID " + std::to_string(aEvent.event_id()));
  _T_write_line(picture, 96, back ? aEvent.vrp_back() : aEvent.vrp());
  _T_write_line(picture, 168, _T_kind_name(aType));
  return PadJpeg(EncodeJpeg(picture, 85), aSize);
}

orvim::sim::ImageList SynthesizedImages(
    const com::orvimtek::kelto::VehicleEvent& aEvent, uint64_t aSize) {
  orvim::sim::ImageList images;
  for (int type = com::orvimtek::kelto::ImageType_MIN;
       type <= com::orvimtek::kelto::ImageType_MAX; ++type) {
    orvim::sim::Image* image = images.add_items();
    image->set_id(std::to_string(aEvent.event_id()) + "-" +
                  com::orvimtek::kelto::ImageType_Name(type));
    image->set_type(static_cast<com::orvimtek::kelto::ImageType>(type));
    image->set_size(aSize);
  }
  return images;
}

}  // namespace station_sim
