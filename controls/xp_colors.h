// Colour arithmetic: RGB to HSL and back, blending.
#pragma once
#include <cstdint>

#include "vcl/graphics.h"

namespace ctl {

using vcl::TColor;

double HueToRGB(double Hue, double M1, double M2);
// Hue, saturation and lightness as bytes 0..255.
TColor HSLToRGB(uint8_t H, uint8_t S, uint8_t L);
// System colours are resolved first. A grey has saturation 0 and hue 0.
void RGBToHSL(TColor Color, uint8_t& H, uint8_t& S, uint8_t& L);
// Each byte A + Fraction * (B - A), rounded (both colours resolved to RGB).
TColor BlendColors(TColor A, TColor B, double Fraction);

}  // namespace ctl
