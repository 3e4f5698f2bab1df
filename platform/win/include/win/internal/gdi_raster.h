// Raster helpers shared by the GDI sources: painters over a DC's target, brush and pen sampling.
#pragma once
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "win/internal/gdi_dc.h"

namespace win::detail {

// A DC's target and clip, painting in device coordinates.
struct Painter {
  explicit Painter(DC& d);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;
  bool Ok() const { return t.Valid() && !clip.empty(); }
  // f(x, y, old) gets device coordinates and the old native pixel and returns the new one.
  void FillRect(RECT r, const std::function<uint32_t(int, int, uint32_t)>& f);
  // FillRect with every pixel set to the native value v.
  void FillRectValue(RECT r, uint32_t v);
  void Span(int y, int x0, int x1, const std::function<uint32_t(int, int, uint32_t)>& f);
  void Pixel(int x, int y, const std::function<uint32_t(int, int, uint32_t)>& f);
  // Pixel without the function object, for callers that paint pixel by pixel.
  template <class F>
  void PixelWith(int x, int y, const F& f) {
    const int tx = x + dc.origin.x, ty = y + dc.origin.y;
    for (const RECT& c : clip)
      if (tx >= c.left && tx < c.right && ty >= c.top && ty < c.bottom) {
        if (t.bpp == 32) {
          uint8_t* px = t.bits + t.stride * ty + ptrdiff_t(tx) * 4;
          uint32_t d;
          std::memcpy(&d, px, 4);
          uint32_t v = f(x, y, d);
          if (t.opaque) v |= 0xFF000000u;
          std::memcpy(px, &v, 4);
        } else {
          t.Set(tx, ty, f(x, y, t.Get(tx, ty)));
        }
        return;
      }
  }
  bool Visible(int x, int y) const;  // device coordinates
  // The device rows the clip reaches, for making shapes only where they can show.
  int RowMin() const { return clip.empty() ? 0 : int(RgnBox(clip).top) - dc.origin.y; }
  int RowMax() const { return clip.empty() ? 0 : int(RgnBox(clip).bottom) - dc.origin.y; }

  DC& dc;
  PixelTarget t;
  std::vector<RECT> clip;  // target coordinates
};

// The native colour of a brush at a device pixel.
struct BrushSampler {
  BrushSampler(const DC& dc, const PixelTarget& t, HBRUSH h);
  bool Sample(int x, int y, uint32_t& out) const {
    if (!valid) return false;
    if (solid) {
      out = color;
      return true;
    }
    int px = ((x - org.x) % w + w) % w, py = ((y - org.y) % h8 + h8) % h8;
    size_t i = size_t(py) * size_t(w) + size_t(px);
    if (!mask.empty() && !mask[i]) return false;
    out = pattern[i];
    return true;
  }
  bool valid = false;
  bool solid = false;
  uint32_t color = 0;
  int w = 1, h8 = 1;
  POINT org{0, 0};
  std::vector<uint32_t> pattern;
  std::vector<bool> mask;  // hatch pixels drawn (background only when opaque)
};

struct PenInfo {
  bool valid = false;
  uint32_t color = 0, bk = 0;
  int style = 0;
  double width = 1;  // device pixels
  bool geometric = false;
  bool insideFrame = false;
  bool opaqueGaps = false;
  int endCap = 0, join = 0;
  std::vector<int> dashes;
};

Brush* BrushOf(HBRUSH h);  // accepts a system colour index + 1
PenInfo PenOf(const DC& dc, const PixelTarget& t);
void StrokeFigures(DC& dc, const std::vector<std::vector<std::pair<double, double>>>& figs,
                   const std::vector<bool>& closed);
void FillFigures(DC& dc, const std::vector<std::vector<std::pair<double, double>>>& figs, HBRUSH brush);

}  // namespace win::detail
