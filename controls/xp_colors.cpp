/*
 * Converts colours between RGB and byte-sized HSL and mixes two colours. The calculations use
 * fractions and return to bytes through one helper that rounds and clamps. HSLToRGB gets each
 * channel from HueToRGB, with the hue shifted by a third of the circle for red and blue.
 */
#include "xp_colors.h"

#include <algorithm>
#include <cmath>

namespace ctl {

namespace {
uint8_t RoundByte(double v) { return uint8_t(std::clamp(std::nearbyint(v), 0.0, 255.0)); }
}  // namespace

double HueToRGB(double Hue, double M1, double M2) {
  // The shifted hue leaves 0..1 by at most a third, so one turn is enough.
  if (Hue < 0) Hue += 1;
  if (Hue > 1) Hue -= 1;
  if (6 * Hue < 1) return M1 + (M2 - M1) * 6 * Hue;
  if (2 * Hue < 1) return M2;
  if (3 * Hue < 2) return M1 + (M2 - M1) * (2.0 / 3.0 - Hue) * 6;
  return M1;
}

TColor HSLToRGB(uint8_t H, uint8_t S, uint8_t L) {
  if (S == 0) return TColor(L) * 0x010101u;
  // H 0, S 255, L 128 gives m2 = 1 and m1 = 1/255: red 255, green and blue 1.
  double s = S / 255.0, l = L / 255.0;
  double m2 = l >= 0.5 ? l + s - l * s : l * (1 + s);
  double m1 = 2 * l - m2;
  double h = H / 255.0;
  uint8_t r = RoundByte(HueToRGB(h + 1.0 / 3.0, m1, m2) * 255);
  uint8_t g = RoundByte(HueToRGB(h, m1, m2) * 255);
  uint8_t b = RoundByte(HueToRGB(h - 1.0 / 3.0, m1, m2) * 255);
  return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}

void RGBToHSL(TColor Color, uint8_t& H, uint8_t& S, uint8_t& L) {
  TColor c = vcl::ColorToRGB(Color);
  double r = (c & 0xFF) / 255.0, g = ((c >> 8) & 0xFF) / 255.0, b = ((c >> 16) & 0xFF) / 255.0;
  double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  double l = (mx + mn) / 2;
  if (mx == mn) {
    H = 0;
    S = 0;
    L = RoundByte(mn * 255);
    return;
  }
  double d = mx - mn;
  double s = l < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
  double h;
  if (r == mx)
    h = (g - b) / d;
  else if (g != mx)
    h = 4 + (r - g) / d;
  else
    h = 2 + (b - r) / d;
  h /= 6;
  // Reds leaning to blue come out negative: -0.083 becomes 0.917, byte 234.
  if (h < 0) h += 1;
  H = RoundByte(h * 255);
  S = RoundByte(s * 255);
  L = RoundByte(l * 255);
}

TColor BlendColors(TColor A, TColor B, double Fraction) {
  TColor a = vcl::ColorToRGB(A), b = vcl::ColorToRGB(B), out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    double x = double((a >> shift) & 0xFF), y = double((b >> shift) & 0xFF);
    out |= TColor(RoundByte(x + Fraction * (y - x))) << shift;
  }
  return out;
}

}  // namespace ctl
