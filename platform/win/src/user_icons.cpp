// The system's stock icons (error, warning, information, question, application), drawn here as
// 32 x 32 pictures with per-pixel alpha: shapes sampled 4 x 4 times per pixel.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "win/gdi.h"
#include "win/gdi_user.h"
#include "win/user32.h"

namespace win {
namespace {

struct Rgba {
  double r, g, b, a;
};

// A shape: its colour where a point (in pixels, y down) lies inside it.
struct Layer {
  std::function<bool(double, double)> inside;
  Rgba colour;
};

bool Disc(double x, double y, double cx, double cy, double r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }

// Within `half` of the segment from (x1, y1) to (x2, y2): a stroke with round ends.
bool Stroke(double x, double y, double x1, double y1, double x2, double y2, double half) {
  const double dx = x2 - x1, dy = y2 - y1, len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((x - x1) * dx + (y - y1) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double px = x1 + t * dx - x, py = y1 + t * dy - y;
  return px * px + py * py <= half * half;
}

bool Triangle(double x, double y, double ax, double ay, double bx, double by, double cx, double cy) {
  auto side = [](double px, double py, double qx, double qy, double rx, double ry) {
    return (qx - px) * (ry - py) - (qy - py) * (rx - px);
  };
  const double d1 = side(ax, ay, bx, by, x, y), d2 = side(bx, by, cx, cy, x, y), d3 = side(cx, cy, ax, ay, x, y);
  return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
}

std::vector<Layer> Layers(WORD id) {
  const Rgba white{1, 1, 1, 1}, black{0.1, 0.1, 0.1, 1};
  const Rgba red{0.84, 0.16, 0.13, 1}, darkRed{0.55, 0.05, 0.05, 1};
  const Rgba blue{0.13, 0.40, 0.80, 1}, darkBlue{0.05, 0.22, 0.50, 1};
  const Rgba yellow{1.0, 0.80, 0.10, 1}, brown{0.55, 0.38, 0.0, 1};
  switch (id) {
    case 32513:  // error: a red disc with a white cross
      return {{[](double x, double y) { return Disc(x, y, 16, 16, 15); }, darkRed},
              {[](double x, double y) { return Disc(x, y, 16, 16, 13.8); }, red},
              {[](double x, double y) {
                 return Stroke(x, y, 10.5, 10.5, 21.5, 21.5, 2.1) || Stroke(x, y, 21.5, 10.5, 10.5, 21.5, 2.1);
               },
               white}};
    case 32515:  // warning: a yellow triangle with a black exclamation mark
      return {{[](double x, double y) { return Triangle(x, y, 16, 1.5, 31, 29.5, 1, 29.5); }, brown},
              {[](double x, double y) { return Triangle(x, y, 16, 4.2, 28.6, 28.1, 3.4, 28.1); }, yellow},
              {[](double x, double y) { return Stroke(x, y, 16, 11, 16, 19.5, 1.9) || Disc(x, y, 16, 24.3, 2.0); },
               black}};
    case 32516:  // information: a blue disc with a white "i"
      return {{[](double x, double y) { return Disc(x, y, 16, 16, 15); }, darkBlue},
              {[](double x, double y) { return Disc(x, y, 16, 16, 13.8); }, blue},
              {[](double x, double y) { return Disc(x, y, 16, 8.8, 2.2) || Stroke(x, y, 16, 15.5, 16, 24, 2.0); },
               white}};
    case 32514:  // question: a blue disc with a white question mark
      return {{[](double x, double y) { return Disc(x, y, 16, 16, 15); }, darkBlue},
              {[](double x, double y) { return Disc(x, y, 16, 16, 13.8); }, blue},
              {[](double x, double y) {
                 // the hook: a ring round (16, 12.5) open at its lower left, then the stem and the dot
                 const double dx = x - 16, dy = y - 12.5, d = std::sqrt(dx * dx + dy * dy);
                 const double angle = std::atan2(dy, dx);  // y down: pi/2 points down
                 const bool ring = d >= 3.0 && d <= 6.4 && !(angle > 1.2 && angle < 3.14159);
                 return ring || Stroke(x, y, 16, 17.2, 16, 19.8, 1.7) || Disc(x, y, 16, 24.4, 2.0);
               },
               white}};
    default:  // application and logo: a window with a blue title bar
      return {{[](double x, double y) { return x >= 2 && x <= 30 && y >= 4 && y <= 28; }, darkBlue},
              {[](double x, double y) { return x >= 3.2 && x <= 28.8 && y >= 9 && y <= 26.8; }, white},
              {[](double x, double y) { return x >= 3.2 && x <= 28.8 && y >= 5.2 && y <= 8; }, blue}};
  }
}

// 0x AARRGGBB rows of a 32 x 32 icon, not premultiplied.
std::vector<uint32_t> Draw(WORD id) {
  const std::vector<Layer> layers = Layers(id);
  std::vector<uint32_t> pixels(32 * 32, 0);
  constexpr int n = 4;
  for (int py = 0; py < 32; ++py)
    for (int px = 0; px < 32; ++px) {
      double r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < n; ++sy)
        for (int sx = 0; sx < n; ++sx) {
          const double x = px + (sx + 0.5) / n, y = py + (sy + 0.5) / n;
          const Layer* top = nullptr;
          for (const Layer& l : layers)
            if (l.inside(x, y)) top = &l;
          if (!top) continue;
          r += top->colour.r;
          g += top->colour.g;
          b += top->colour.b;
          a += 1;
        }
      if (a == 0) continue;
      auto byte = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
      pixels[size_t(py * 32 + px)] =
          byte(a / (n * n)) << 24 | byte(r / a) << 16 | byte(g / a) << 8 | byte(b / a);
    }
  return pixels;
}

}  // namespace

namespace detail {

HICON StockIcon(WORD id) {
  static std::map<WORD, HICON> icons;
  auto it = icons.find(id);
  if (it != icons.end()) return it->second;
  const std::vector<uint32_t> colour = Draw(id);
  // the AND mask: set (screen kept) where the picture is fully transparent
  std::vector<uint8_t> mask(32 * 4, 0);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if ((colour[size_t(y * 32 + x)] >> 24) == 0) mask[size_t(y * 4 + x / 8)] |= uint8_t(0x80 >> (x % 8));
  ICONINFO ii{};
  ii.fIcon = TRUE;
  ii.hbmMask = CreateBitmap(32, 32, 1, 1, mask.data());
  ii.hbmColor = CreateBitmap(32, 32, 1, 32, colour.data());
  HICON h = CreateIconIndirect(&ii);
  DeleteObject(ii.hbmMask);
  DeleteObject(ii.hbmColor);
  icons[id] = h;
  return h;
}

}  // namespace detail
}  // namespace win
