// A memory DC over a DIB section for pixel tests.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "win/gdi.h"
#include "win/gdi_user.h"

namespace gditest {

using namespace win;

// W x H top-down DIB of the given depth, selected into a memory DC, filled white.
class Canvas {
 public:
  Canvas(int w, int h, int bpp = 32) : w_(w), h_(h), bpp_(bpp) {
    struct {
      BITMAPINFOHEADER h;
      RGBQUAD pal[2];
    } info{};
    info.h.biWidth = w;
    info.h.biHeight = -h;
    info.h.biBitCount = WORD(bpp);
    info.pal[0] = RGBQUAD{0, 0, 0, 0};
    info.pal[1] = RGBQUAD{255, 255, 255, 0};
    dc = CreateCompatibleDC(nullptr);
    bmp = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bmp);
    Clear(RGB(255, 255, 255));
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  void Clear(COLORREF c) {
    RECT r{0, 0, w_, h_};
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  // The colour at a pixel, read from the bits (no mapping, no clip).
  COLORREF At(int x, int y) const {
    const uint8_t* row = static_cast<const uint8_t*>(bits) + size_t(y) * size_t(Stride());
    if (bpp_ == 1) return (row[x >> 3] & (0x80 >> (x & 7))) ? RGB(255, 255, 255) : RGB(0, 0, 0);
    const uint8_t* p = row + x * (bpp_ / 8);
    return RGB(p[2], p[1], p[0]);
  }
  int Stride() const { return ((w_ * bpp_ + 31) / 32) * 4; }
  // The raw 32-bit pixel (0xAARRGGBB) of a 32-bit canvas.
  uint32_t Raw(int x, int y) const {
    uint32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(bits) + (size_t(y) * size_t(w_) + size_t(x)) * 4, 4);
    return v;
  }
  void SetRaw(int x, int y, uint32_t v) {
    std::memcpy(static_cast<uint8_t*>(bits) + (size_t(y) * size_t(w_) + size_t(x)) * 4, &v, 4);
  }
  // Pixels of colour c inside [x0,x1) x [y0,y1).
  int Count(COLORREF c, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) const {
    if (x1 < 0) x1 = w_;
    if (y1 < 0) y1 = h_;
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += At(x, y) == c;
    return n;
  }
  // The bounding box of pixels different from the background colour (empty when none).
  RECT Ink(COLORREF bg = RGB(255, 255, 255)) const {
    RECT r{w_, h_, 0, 0};
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x)
        if (At(x, y) != bg) {
          r.left = std::min<LONG>(r.left, x), r.top = std::min<LONG>(r.top, y);
          r.right = std::max<LONG>(r.right, x + 1), r.bottom = std::max<LONG>(r.bottom, y + 1);
        }
    if (r.left >= r.right) r = RECT{0, 0, 0, 0};
    return r;
  }
  int w() const { return w_; }
  int h() const { return h_; }

  HDC dc = nullptr;
  HBITMAP bmp = nullptr;
  void* bits = nullptr;

 private:
  int w_, h_, bpp_;
  HGDIOBJ old = nullptr;
};

// "(l,t,r,b)", to compare rectangles with readable failures.
inline std::string S(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

// A font of the built-in box face: every visible glyph fills advance x ascent of its cell.
inline HFONT TestFont(int height, int width = 0) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  std::strcpy(lf.lfFaceName, "CB Test Fixed");
  return CreateFontIndirectA(&lf);
}

}  // namespace gditest
