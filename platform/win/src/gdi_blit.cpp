// Blits: BitBlt, StretchBlt, MaskBlt, TransparentBlt, AlphaBlend, DIB transfers and GradientFill.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "win/gdi.h"
#include "win/internal/gdi_dc.h"
#include "win/kernel32.h"
#include "win/internal/gdi_raster.h"

namespace win {
namespace detail {

// Copies source pixels into a private block, maps each destination pixel back through the inverse
// of the DC's mapping to a point in that block, and lets a combine function decide the new value.
// The bitmap transfers share the mapping loop and differ mainly in their combine function: a
// raster operation, two of them chosen by a mask, a colour key or an alpha formula. An unscaled
// copy between matching colour formats may skip the loop and move rows directly. Entry points
// check their arguments first, then offer the call to Dispatch, and draw here only if it returns
// false. Gradient fills paint through Painter without a source block.
bool DibPixel(const BITMAPINFO* bmi, const uint8_t* row, int x, uint32_t& out);
size_t DibStride(const BITMAPINFOHEADER& h);
bool DibSupported(const BITMAPINFO* bmi);

namespace {

// Pixels a blit reads, copied first so that source and destination may overlap.
struct Source {
  int x0 = 0, y0 = 0, width = 0, height = 0;  // the copied block in source pixel space
  std::vector<uint32_t> px;                    // native source values
  int kind = 0;                                // 0 colour, 1 monochrome device bitmap, 2 monochrome DIB
  uint32_t pal[2] = {0, 0xFFFFFF};
  COLORREF bk = 0;                             // the source DC's background colour
  bool alpha = false;                          // 32-bit source: alpha is meaningful
  // Takes coordinates of the whole source, not of the copied block. Outside the block it returns
  // false and leaves v untouched, so callers must test the result or preset v.
  bool Get(int x, int y, uint32_t& v) const {
    x -= x0, y -= y0;
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    v = px[size_t(y) * size_t(width) + size_t(x)];
    return true;
  }
};

// The source value in the destination's native domain (colours keep their alpha).
uint32_t Convert(const Source& s, uint32_t v, const PixelTarget& dt, const DCState& ds) {
  if (s.kind == 0) {
    // Only a 32-bit source has an alpha worth carrying; for other depths it is forced to 255 so
    // the pixel counts as opaque.
    if (dt.bpp != 1) return s.alpha ? v : (v | 0xFF000000u);
    COLORREF c = RGB(BYTE(v >> 16), BYTE(v >> 8), BYTE(v));
    // Colour to monochrome: pixels equal to the source DC's background colour become white and the
    // rest black. The comparison needs COLORREF order, hence the swap of red and blue above.
    return c == (ResolveColor(s.bk) & 0xFFFFFF) ? 0x00FFFFFFu : 0u;
  }
  bool one = v & 1;
  if (dt.bpp == 1) return one ? 0x00FFFFFFu : 0u;
  if (s.kind == 2) return 0xFF000000u | s.pal[one ? 1 : 0];
  // A monochrome device bitmap has no colours of its own, so set bits take the destination DC's
  // background colour and clear bits its text colour. A monochrome DIB, handled above, uses its
  // own palette instead.
  return dt.ToNative(one ? ds.bkColor : ds.textColor);
}

// Copies the part of a DC's target under the logical rectangle (in source device space).
bool SourceFromDC(DC& dc, double lx, double ly, double lw, double lh, Source& s, double& sx0, double& sy0,
                  double& sx1, double& sy1) {
  PixelTarget t = dc.Target();
  if (!t.Valid()) return false;
  Matrix m = LogicalToDevice(dc.s);
  m.Apply(lx, ly, sx0, sy0);
  m.Apply(lx + lw, ly + lh, sx1, sy1);
  sx0 += dc.origin.x, sx1 += dc.origin.x, sy0 += dc.origin.y, sy1 += dc.origin.y;
  // Rounds outward so that partly covered pixels are included, then clips to the target. A span of
  // -2 to 5.5 on a target 100 wide gives ax = 0 and bx = 6, so six columns are copied.
  int ax = std::max(0, int(std::floor(std::min(sx0, sx1)))), ay = std::max(0, int(std::floor(std::min(sy0, sy1))));
  int bx = std::min(t.width, int(std::ceil(std::max(sx0, sx1)))), by = std::min(t.height, int(std::ceil(std::max(sy0, sy1))));
  s.x0 = ax;
  s.y0 = ay;
  // A rectangle entirely outside the target would give a negative size; it becomes an empty block,
  // from which every Get fails.
  s.width = std::max(0, bx - ax);
  s.height = std::max(0, by - ay);
  s.px.resize(size_t(s.width) * size_t(s.height));
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) s.px[size_t(y) * size_t(s.width) + size_t(x)] = t.Get(ax + x, ay + y);
  s.kind = t.bpp != 1 ? 0 : (t.monoDib ? 2 : 1);
  s.pal[0] = t.pal[0];
  s.pal[1] = t.pal[1];
  s.bk = dc.s.bkColor;
  s.alpha = t.bpp == 32;
  return true;
}

// Unpacks the supplied scans into a top-down block of the DIB's full size, so callers can work in
// top-down coordinates whatever the sign of biHeight. The header must already have passed
// DibSupported, as nothing is checked here.
bool SourceFromDib(const BITMAPINFO* bmi, const void* bits, int firstScan, int scans, Source& s) {
  const BITMAPINFOHEADER& h = bmi->bmiHeader;
  bool topDown = h.biHeight < 0;
  int H = topDown ? -h.biHeight : h.biHeight;
  size_t stride = DibStride(h);
  s.x0 = 0;
  s.y0 = 0;
  s.width = h.biWidth;
  s.height = H;
  s.px.assign(size_t(s.width) * size_t(H), 0);
  std::vector<bool> have(size_t(H), false);
  for (int i = 0; i < scans; ++i) {
    int scan = firstScan + i;  // counted from the first row in memory
    if (scan < 0 || scan >= H) continue;
    // Memory order of a bottom-up DIB starts with the lowest row: with H = 4, scan 0 lands in y =
    // 3 and scan 3 in y = 0.
    int y = topDown ? scan : H - 1 - scan;
    // The row address uses i, not scan, because bits points at the first supplied scan, not at
    // scan 0 of the whole image.
    const uint8_t* row = static_cast<const uint8_t*>(bits) + size_t(i) * stride;
    for (int x = 0; x < s.width; ++x) {
      uint32_t c;
      DibPixel(bmi, row, x, c);
      // Depths below 32 bits carry no alpha, so their pixels are made opaque.
      if (h.biBitCount != 32) c |= 0xFF000000u;
      s.px[size_t(y) * size_t(s.width) + size_t(x)] = c;
    }
  }
  s.kind = 0;
  s.alpha = h.biBitCount == 32;
  return true;
}

// src is the source value converted to the destination, raw the source's own value.
using Combine = std::function<bool(int dx, int dy, uint32_t src, uint32_t raw, uint32_t dst, uint32_t& out)>;

// Maps every destination pixel inside the logical rectangle (xd, yd, wd, hd) to the source rectangle
// (sx0, sy0)-(sx1, sy1) of source pixel space and combines. src is 0 when there is no source.
void Blit(DC& dst, double xd, double yd, double wd, double hd, const Source* src, double sx0, double sy0, double sx1,
          double sy1, int stretchMode, const Combine& combine) {
  Painter p(dst);
  // The zero test also protects the divisions by wd and hd in the pixel function.
  if (!p.Ok() || wd == 0 || hd == 0) return;
  // a negative extent mirrors: the pixels from x + w + 1 to x, as GDI counts them
  if (wd < 0) xd += 1;
  // For example, yd = 10 and hd = -3 become a span from 11 to 8, covering pixels 8, 9 and 10. Row
  // 10 then gets the first source row, which is the mirroring.
  if (hd < 0) yd += 1;
  Matrix m = LogicalToDevice(dst.s);
  Matrix inv = m.Inverse();
  // All four corners are transformed because a rotation or shear turns the rectangle into a
  // parallelogram; its bounding box is walked and the pixels outside the shape are sorted out
  // later.
  double cx[4], cy[4];
  m.Apply(xd, yd, cx[0], cy[0]);
  m.Apply(xd + wd, yd, cx[1], cy[1]);
  m.Apply(xd, yd + hd, cx[2], cy[2]);
  m.Apply(xd + wd, yd + hd, cx[3], cy[3]);
  double minX = *std::min_element(cx, cx + 4), maxX = *std::max_element(cx, cx + 4);
  double minY = *std::min_element(cy, cy + 4), maxY = *std::max_element(cy, cy + 4);
  RECT box{LONG(std::floor(minX + 0.5)), LONG(std::floor(minY + 0.5)), LONG(std::floor(maxX + 0.5)),
           LONG(std::floor(maxY + 0.5))};
  // The lower bound of one device pixel keeps the scale factors finite when the rectangle shrinks
  // to almost nothing.
  double devW = std::max(1.0, maxX - minX), devH = std::max(1.0, maxY - minY);
  double fx = std::fabs(sx1 - sx0) / devW, fy = std::fabs(sy1 - sy0) / devH;
  // fx and fy are source pixels per device pixel, so averaging applies only when shrinking in at
  // least one direction. Monochrome sources and destinations are excluded and take the nearest
  // pixel.
  bool box_filter = stretchMode == HALFTONE && src && src->kind == 0 && p.t.bpp != 1 && (fx > 1 || fy > 1);
  p.FillRect(box, [&](int x, int y, uint32_t d) {
    double lx, ly;
    // Sampling at the pixel centre keeps the mapping symmetric. Stretching 2 source pixels over 4
    // gives u = 0.125, 0.375, 0.625 and 0.875, which pick source pixels 0, 0, 1 and 1.
    inv.Apply(x + 0.5, y + 0.5, lx, ly);
    double u = (lx - xd) / wd, v = (ly - yd) / hd;
    // The half-open range gives a pixel on a shared edge to one of two adjoining blits, not to
    // both. Returning d leaves the destination as it was.
    if (u < 0 || u >= 1 || v < 0 || v >= 1) return d;
    uint32_t sv = 0, rawv = 0;
    if (src) {
      double sx = sx0 + u * (sx1 - sx0), sy = sy0 + v * (sy1 - sy0);
      if (box_filter) {
        // The averaging window is as wide as one device pixel measured in source pixels, but at
        // least one source pixel. Shrinking 8 columns to 2 gives fx = 4; the first pixel has sx =
        // 2 and so averages columns 0 to 3.
        double ax = sx - std::max(fx, 1.0) / 2, bx = sx + std::max(fx, 1.0) / 2;
        double ay = sy - std::max(fy, 1.0) / 2, by = sy + std::max(fy, 1.0) / 2;
        double acc[4] = {0, 0, 0, 0}, wsum = 0;
        for (int py = int(std::floor(ay)); py < int(std::ceil(by)); ++py) {
          double wy = std::min<double>(py + 1, by) - std::max<double>(py, ay);
          if (wy <= 0) continue;
          for (int px = int(std::floor(ax)); px < int(std::ceil(bx)); ++px) {
            double wx = std::min<double>(px + 1, bx) - std::max<double>(px, ax);
            uint32_t raw;
            // Pixels outside the copied block add neither colour nor weight, so edges are averaged
            // over what exists instead of darkening.
            if (wx <= 0 || !src->Get(px, py, raw)) continue;
            uint32_t c = Convert(*src, raw, p.t, dst.s);
            double w = wx * wy;
            for (int k = 0; k < 4; ++k) acc[k] += w * double((c >> (8 * k)) & 0xFF);
            wsum += w;
          }
        }
        if (wsum <= 0) return d;
        // An average has no single raw value, so the one at the window's centre stands in for it;
        // if that pixel is missing, rawv stays 0.
        src->Get(int(std::floor(sx)), int(std::floor(sy)), rawv);
        sv = 0;
        for (int k = 0; k < 4; ++k) sv |= uint32_t(std::min(255.0, std::floor(acc[k] / wsum + 0.5))) << (8 * k);
      } else {
        if (!src->Get(int(std::floor(sx)), int(std::floor(sy)), rawv)) return d;
        sv = Convert(*src, rawv, p.t, dst.s);
      }
    }
    uint32_t out;
    if (!combine(x, y, sv, rawv, d, out)) return d;
    return out;
  });
}

// A raster operation code is a truth table indexed by pattern (4), source (2) and destination (1).
// The source matters if the entries with its bit set differ from those without. For 0xCC the two
// sides are 0x33 and 0x00, so it is used; for 0xF0 both are 0x30, so it is not.
bool UsesSource(BYTE code) { return ((code >> 2) & 0x33) != (code & 0x33); }
// Same test on the pattern bit: 0xF0 compares 0x0F with 0x00 and needs the brush, while 0xCC
// compares 0x0C with 0x0C and does not.
bool UsesPattern(BYTE code) { return ((code >> 4) & 0x0F) != (code & 0x0F); }

// Builds the per-pixel function for one raster operation. The function holds only a plain pointer
// to the sampler, so the caller must keep bs alive until the blit has finished.
Combine RopCombine(DC& dst, const PixelTarget& t, DWORD rop, std::shared_ptr<BrushSampler>& bs) {
  BYTE code = BYTE(rop >> 16);
  bs = std::make_shared<BrushSampler>(dst, t, static_cast<HBRUSH>(dst.s.brush));
  BrushSampler* b = bs.get();
  bool usesP = UsesPattern(code);
  // Only a plain source copy to a 32-bit target passes the source alpha through. Other operations
  // on colour targets write alpha 255, since combining alpha bits logically would give meaningless
  // values.
  bool alphaCopy = code == 0xCC && t.bpp == 32;
  return [b, code, usesP, alphaCopy, bpp = t.bpp](int x, int y, uint32_t s, uint32_t, uint32_t d, uint32_t& out) {
    uint32_t pat = 0;
    // Where the brush yields nothing the destination pixel is left alone.
    if (usesP && !b->Sample(x, y, pat)) return false;
    uint32_t r = Rop3Apply(code, pat, s, d);
    if (bpp == 1)
      out = r & 0x00FFFFFF;
    else
      out = alphaCopy ? s : ((r & 0x00FFFFFF) | 0xFF000000u);
    return true;
  };
}

// Accepts only a pure translation by whole pixels, the one case in which copying rows gives the
// same pixels as mapping them singly. The offsets are set only on success.
bool IntegerShift(const Matrix& m, int& dx, int& dy) {
  if (m.m11 != 1 || m.m22 != 1 || m.m12 != 0 || m.m21 != 0) return false;
  if (m.dx != std::floor(m.dx) || m.dy != std::floor(m.dy)) return false;
  dx = int(m.dx);
  dy = int(m.dy);
  return true;
}

// SRCCOPY between targets of the same colour depth without scaling: rows are copied.
bool FastCopy(DC& dst, DC& src, int xDest, int yDest, int w, int h, int xSrc, int ySrc) {
  if (w <= 0 || h <= 0) return false;
  PixelTarget dt = dst.Target(), st = src.Target();
  if (!dt.Valid() || !st.Valid() || dt.bpp != st.bpp || dt.bpp < 24) return false;
  int ddx, ddy, sdx, sdy;
  if (!IntegerShift(LogicalToDevice(dst.s), ddx, ddy) || !IntegerShift(LogicalToDevice(src.s), sdx, sdy)) return false;
  // destination and source origins in target coordinates
  int dx0 = xDest + ddx + dst.origin.x, dy0 = yDest + ddy + dst.origin.y;
  int sx0 = xSrc + sdx + src.origin.x, sy0 = ySrc + sdy + src.origin.y;
  RECT want{dx0, dy0, dx0 + w, dy0 + h};
  // only where the source exists
  want.left = std::max<LONG>(want.left, dx0 - sx0);
  want.top = std::max<LONG>(want.top, dy0 - sy0);
  want.right = std::min<LONG>(want.right, dx0 - sx0 + st.width);
  want.bottom = std::min<LONG>(want.bottom, dy0 - sy0 + st.height);
  std::vector<RECT> parts = RgnCombine(dst.EffectiveClip(), {want}, RGN_AND);
  size_t bpp = size_t(dt.bpp / 8);
  // When source and destination share memory and the copy moves down, rows go bottom first, or
  // they would be overwritten before being read. Overlap within a row is left to memmove.
  bool overlapDown = dt.bits == st.bits && dy0 > sy0;
  for (const RECT& r : parts) {
    size_t bytes = size_t(r.right - r.left) * bpp;
    for (int k = 0; k < r.bottom - r.top; ++k) {
      int y = overlapDown ? r.bottom - 1 - k : r.top + k;
      uint8_t* d = dt.bits + dt.stride * y + ptrdiff_t(r.left) * ptrdiff_t(bpp);
      const uint8_t* sp = st.bits + st.stride * (y - dy0 + sy0) + ptrdiff_t(r.left - dx0 + sx0) * ptrdiff_t(bpp);
      std::memmove(d, sp, bytes);
      // An opaque 32-bit target must keep alpha at 255, so the alpha byte that came with the
      // source is overwritten.
      if (dt.opaque && bpp == 4)
        for (size_t i = 3; i < bytes; i += 4) d[i] = 0xFF;
    }
  }
  return true;
}

BOOL DoStretch(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
               int hSrc, DWORD rop, bool stretch) {
  DC* dst = LookupDC(hdcDest);
  if (!dst) return FALSE;
  BYTE code = BYTE(rop >> 16);
  // An operation without a source ignores hdcSrc, so it may be null there; for the others a handle
  // that does not resolve fails the call.
  DC* src = UsesSource(code) ? LookupDC(hdcSrc) : nullptr;
  if (UsesSource(code) && !src) return FALSE;
  if (Dispatch(dst, [&](GdiCall& c) { c.rect = RECT{xDest, yDest, xDest + wDest, yDest + hDest};
                 c.rect2 = RECT{xSrc, ySrc, xSrc + wSrc, ySrc + hSrc}; c.rop = rop; c.source = hdcSrc; },
               stretch ? GdiOp::StretchBlt : GdiOp::BitBlt))
    return TRUE;
  if (code == 0xCC && src && wSrc == wDest && hSrc == hDest &&
      FastCopy(*dst, *src, xDest, yDest, wDest, hDest, xSrc, ySrc))
    return TRUE;
  Painter probe(*dst);
  // A destination that cannot be painted counts as success with nothing drawn.
  if (!probe.Ok()) return TRUE;
  std::shared_ptr<BrushSampler> bs;
  Combine comb = RopCombine(*dst, probe.t, rop, bs);
  if (UsesPattern(code) && !bs->valid) return TRUE;
  if (!src) {
    Blit(*dst, xDest, yDest, wDest, hDest, nullptr, 0, 0, 0, 0, COLORONCOLOR, comb);
    return TRUE;
  }
  Source s;
  double sx0, sy0, sx1, sy1;
  if (!SourceFromDC(*src, xSrc, ySrc, wSrc, hSrc, s, sx0, sy0, sx1, sy1)) return FALSE;
  // The source was copied just before, so the two DCs may refer to the same bitmap. The stretch
  // mode comes from the destination DC.
  Blit(*dst, xDest, yDest, wDest, hDest, &s, sx0, sy0, sx1, sy1, dst->s.stretchMode, comb);
  return TRUE;
}

}  // namespace
}  // namespace detail

using namespace detail;

BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  return DoStretch(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop, false);
}

BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop) {
  return DoStretch(hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc, rop, true);
}

BOOL MaskBlt(HDC hdcDest, int xDest, int yDest, int width, int height, HDC hdcSrc, int xSrc, int ySrc,
             HBITMAP hbmMask, int xMask, int yMask, DWORD rop) {
  // Without a mask only the foreground operation applies, so the top byte holding the background
  // code is cleared.
  if (!hbmMask) return BitBlt(hdcDest, xDest, yDest, width, height, hdcSrc, xSrc, ySrc, rop & 0x00FFFFFF);
  DC* dst = LookupDC(hdcDest);
  Bitmap* mask = Lookup<Bitmap>(hbmMask, OBJ_BITMAP);
  if (!dst || !mask || mask->bpp != 1) return FALSE;
  // With 0xAACC0020 the foreground code is 0xCC, a source copy, and the background code 0xAA,
  // which keeps the destination colour.
  BYTE fore = BYTE(rop >> 16), back = BYTE(rop >> 24);
  DC* src = LookupDC(hdcSrc);
  if ((UsesSource(fore) || UsesSource(back)) && !src) return FALSE;
  if (Dispatch(dst, [&](GdiCall& c) { c.rect = RECT{xDest, yDest, xDest + width, yDest + height};
                 c.rect2 = RECT{xSrc, ySrc, xSrc + width, ySrc + height}; c.rop = rop; c.source = hdcSrc;
                 c.object = hbmMask; c.args[0] = xMask, c.args[1] = yMask; }, GdiOp::MaskBlt))
    return TRUE;
  Painter probe(*dst);
  if (!probe.Ok()) return TRUE;
  std::shared_ptr<BrushSampler> bs1, bs2;
  Combine cf = RopCombine(*dst, probe.t, DWORD(fore) << 16, bs1);
  Combine cb = RopCombine(*dst, probe.t, DWORD(back) << 16, bs2);
  // the destination device point of the logical origin, to find each pixel's mask bit
  Matrix inv = LogicalToDevice(dst->s).Inverse();
  // Works back from the device pixel to the logical position, so the mask follows the
  // destination's mapping. Positions outside the mask count as clear and get the background
  // operation.
  auto maskBit = [&](int x, int y) {
    double lx, ly;
    inv.Apply(x + 0.5, y + 0.5, lx, ly);
    int mx = xMask + int(std::floor(lx - xDest)), my = yMask + int(std::floor(ly - yDest));
    if (mx < 0 || my < 0 || mx >= mask->width || my >= mask->height) return false;
    // The leftmost pixel is the top bit of its byte: mx = 10 reads byte 1 with the bit 0x80 >> 2 =
    // 0x20.
    return (mask->Row(my)[mx >> 3] & (0x80 >> (mx & 7))) != 0;
  };
  Combine both = [&](int x, int y, uint32_t s, uint32_t raw, uint32_t d, uint32_t& out) {
    return maskBit(x, y) ? cf(x, y, s, raw, d, out) : cb(x, y, s, raw, d, out);
  };
  if (!src) {
    Blit(*dst, xDest, yDest, width, height, nullptr, 0, 0, 0, 0, COLORONCOLOR, both);
    return TRUE;
  }
  Source s;
  double sx0, sy0, sx1, sy1;
  if (!SourceFromDC(*src, xSrc, ySrc, width, height, s, sx0, sy0, sx1, sy1)) return FALSE;
  Blit(*dst, xDest, yDest, width, height, &s, sx0, sy0, sx1, sy1, COLORONCOLOR, both);
  return TRUE;
}

BOOL TransparentBlt(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc, int xoriginSrc,
                    int yoriginSrc, int wSrc, int hSrc, UINT crTransparent) {
  DC* dst = LookupDC(hdcDest);
  DC* src = LookupDC(hdcSrc);
  if (!dst || !src || wDest < 0 || hDest < 0 || wSrc < 0 || hSrc < 0) return FALSE;
  if (Dispatch(dst, [&](GdiCall& c) { c.rect = RECT{xoriginDest, yoriginDest, xoriginDest + wDest, yoriginDest + hDest};
                 c.rect2 = RECT{xoriginSrc, yoriginSrc, xoriginSrc + wSrc, yoriginSrc + hSrc};
                 c.args[0] = LONG(crTransparent); c.source = hdcSrc; }, GdiOp::TransparentBlt))
    return TRUE;
  Source s;
  double sx0, sy0, sx1, sy1;
  if (!SourceFromDC(*src, xoriginSrc, yoriginSrc, wSrc, hSrc, s, sx0, sy0, sx1, sy1)) return FALSE;
  PixelTarget st = src->Target();
  COLORREF key = ResolveColor(crTransparent) & 0xFFFFFF;
  Painter probe(*dst);
  if (!probe.Ok()) return TRUE;
  const int bpp = probe.t.bpp;
  // pixels of the key colour (in the source's own colours) are left out
  Combine keyed = [&](int, int, uint32_t sv, uint32_t raw, uint32_t, uint32_t& out) {
    // The test uses the raw source value because conversion, to monochrome above all, can merge
    // different colours. The blit below uses COLORONCOLOR for a related reason: averaging would
    // mix the key colour into its neighbours.
    if (st.ToColor(raw) == key) return false;
    out = bpp == 1 ? sv & 0xFFFFFF : (sv | 0xFF000000u);
    return true;
  };
  Blit(*dst, xoriginDest, yoriginDest, wDest, hDest, &s, sx0, sy0, sx1, sy1, COLORONCOLOR, keyed);
  return TRUE;
}
BOOL AlphaBlend(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc, int xoriginSrc,
                int yoriginSrc, int wSrc, int hSrc, BLENDFUNCTION ftn) {
  DC* dst = LookupDC(hdcDest);
  DC* src = LookupDC(hdcSrc);
  if (!dst || !src || ftn.BlendOp != AC_SRC_OVER || wDest < 0 || hDest < 0 || wSrc < 0 || hSrc < 0) return FALSE;
  // the source rectangle must lie inside the source
  PixelTarget st = src->Target();
  if (st.Valid()) {
    // The right and bottom corners are exclusive, so they may equal the size of the source. Taking
    // the minimum and maximum covers mappings that flip an axis.
    POINT a = ToDevicePoint(*src, xoriginSrc, yoriginSrc), b = ToDevicePoint(*src, xoriginSrc + wSrc, yoriginSrc + hSrc);
    a.x += src->origin.x, b.x += src->origin.x, a.y += src->origin.y, b.y += src->origin.y;
    if (std::min(a.x, b.x) < 0 || std::min(a.y, b.y) < 0 || std::max(a.x, b.x) > st.width ||
        std::max(a.y, b.y) > st.height)
      return FALSE;
  }
  if (Dispatch(dst, [&](GdiCall& c) { c.rect = RECT{xoriginDest, yoriginDest, xoriginDest + wDest, yoriginDest + hDest};
                 c.rect2 = RECT{xoriginSrc, yoriginSrc, xoriginSrc + wSrc, yoriginSrc + hSrc};
                 c.source = hdcSrc; c.args[0] = ftn.BlendOp, c.args[1] = ftn.BlendFlags, c.args[2] = ftn.SourceConstantAlpha,
                 c.args[3] = ftn.AlphaFormat; }, GdiOp::AlphaBlend))
    return TRUE;
  Source s;
  double sx0, sy0, sx1, sy1;
  if (!SourceFromDC(*src, xoriginSrc, yoriginSrc, wSrc, hSrc, s, sx0, sy0, sx1, sy1)) return FALSE;
  Painter probe(*dst);
  if (!probe.Ok()) return TRUE;
  const PixelTarget& dt = probe.t;
  uint32_t ca = ftn.SourceConstantAlpha;
  bool perPixel = (ftn.AlphaFormat & AC_SRC_ALPHA) != 0;
  Combine comb = [&](int, int, uint32_t sv, uint32_t, uint32_t d, uint32_t& out) {
    // colour values of both (monochrome destinations blend their palette colours)
    uint32_t dc = dt.bpp == 1 ? (0xFF000000u | dt.pal[d & 1]) : d;
    uint32_t sc = dt.bpp == 1 ? (0xFF000000u | dt.pal[sv & 1]) : sv;
    uint32_t sa = s.alpha ? (sc >> 24) : 255;
    uint32_t r = 0;
    for (int k = 0; k < 4; ++k) {
      uint32_t sch = (sc >> (8 * k)) & 0xFF, dch = (dc >> (8 * k)) & 0xFF;
      if (k == 3) sch = sa;
      uint32_t v;
      if (perPixel) {
        // The source colours are taken as already multiplied by their alpha, so only the constant
        // alpha scales them. A channel of 100 with alpha 128, constant 255 and destination 200
        // gives s2 = 100, a2 = 128 and v = 100 + 100 = 200.
        uint32_t s2 = (sch * ca + 127) / 255, a2 = (sa * ca + 127) / 255;
        v = s2 + (dch * (255 - a2) + 127) / 255;
      } else {
        // One weight for the whole image: source 200 over destination 100 with constant alpha 128
        // gives 38427 / 255 = 150.
        v = (sch * ca + dch * (255 - ca) + 127) / 255;
      }
      // A source colour larger than its alpha can push the sum past 255, which would otherwise
      // spill into the next channel.
      r |= std::min<uint32_t>(v, 255) << (8 * k);
    }
    out = dt.bpp == 1 ? dt.ToNative(RGB(BYTE(r >> 16), BYTE(r >> 8), BYTE(r))) : r;
    return true;
  };
  Blit(*dst, xoriginDest, yoriginDest, wDest, hDest, &s, sx0, sy0, sx1, sy1, COLORONCOLOR, comb);
  return TRUE;
}

static int DibBlit(DC* dst, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc, int hSrc,
                   const BITMAPINFO* bmi, const void* bits, int firstScan, int scans, DWORD rop) {
  Source s;
  SourceFromDib(bmi, bits, firstScan, scans, s);
  int H = s.height;
  bool topDown = bmi->bmiHeader.biHeight < 0;
  // bottom-up DIBs count the source y from the bottom
  double sy0 = topDown ? ySrc : H - ySrc - hSrc, sy1 = sy0 + hSrc;
  Painter probe(*dst);
  if (!probe.Ok()) return H;
  std::shared_ptr<BrushSampler> bs;
  Combine comb = RopCombine(*dst, probe.t, rop, bs);
  Blit(*dst, xDest, yDest, wDest, hDest, &s, xSrc, sy0, xSrc + wSrc, sy1, dst->s.stretchMode, comb);
  return scans;
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc, int SrcWidth,
                  int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi, UINT iUsage, DWORD rop) {
  DC* dst = LookupDC(hdc);
  if (!dst || !lpBits || !DibSupported(lpbmi) || iUsage != DIB_RGB_COLORS) return 0;
  int H = std::abs(lpbmi->bmiHeader.biHeight);
  if (Dispatch(dst, [&](GdiCall& c) { c.rect = RECT{xDest, yDest, xDest + DestWidth, yDest + DestHeight};
                 c.rect2 = RECT{xSrc, ySrc, xSrc + SrcWidth, ySrc + SrcHeight}; c.rop = rop; c.bmi = lpbmi; c.bits = lpBits; },
               GdiOp::StretchDIBits))
    return H;
  // The bits hold the complete image, so the scans run from 0 to the full height.
  return DibBlit(dst, xDest, yDest, DestWidth, DestHeight, xSrc, ySrc, SrcWidth, SrcHeight, lpbmi, lpBits, 0, H, rop);
}

int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT StartScan,
                      UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi, UINT ColorUse) {
  DC* dst = LookupDC(hdc);
  if (!dst || !lpvBits || !DibSupported(lpbmi) || ColorUse != DIB_RGB_COLORS) return 0;
  if (Dispatch(dst, [&](GdiCall& c) { c.rect = RECT{xDest, yDest, xDest + LONG(w), yDest + LONG(h)};
                 c.rect2 = RECT{xSrc, ySrc, xSrc + LONG(w), ySrc + LONG(h)}; c.args[0] = LONG(StartScan), c.args[1] = LONG(cLines);
                 c.bmi = lpbmi; c.bits = lpvBits; }, GdiOp::SetDIBitsToDevice))
    return int(cLines);
  // no scaling: device pixels, whatever the mapping
  int H = std::abs(lpbmi->bmiHeader.biHeight);
  bool topDown = lpbmi->bmiHeader.biHeight < 0;
  // The destination point must be converted before the mapping is replaced below, because
  // afterwards the DC no longer knows where it lay.
  POINT d = ToDevicePoint(*dst, xDest, yDest);
  // The whole state is saved and put back at the end. A return added in between would leave the
  // caller's DC with its mapping reset.
  DCState saved = dst->s;
  dst->s.mapMode = MM_TEXT;
  dst->s.graphicsMode = GM_COMPATIBLE;
  dst->s.windowOrg = dst->s.viewportOrg = POINT{0, 0};
  dst->s.windowExt = dst->s.viewportExt = SIZE{1, 1};
  // rows in memory: the scans StartScan .. StartScan+cLines counted from the first memory row of a
  // top-down DIB, or from the bottom of a bottom-up one
  Source s;
  SourceFromDib(lpbmi, lpvBits, int(StartScan), int(cLines), s);
  double sy0 = topDown ? ySrc : H - ySrc - int(h);
  Painter probe(*dst);
  if (probe.Ok()) {
    std::shared_ptr<BrushSampler> bs;
    Combine comb = RopCombine(*dst, probe.t, SRCCOPY, bs);
    Blit(*dst, d.x, d.y, w, h, &s, xSrc, sy0, xSrc + double(w), sy0 + h, COLORONCOLOR, comb);
  }
  dst->s = saved;
  return int(cLines);
}

BOOL GradientFill(HDC hdc, TRIVERTEX* pVertex, ULONG nVertex, LPVOID pMesh, ULONG nMesh, ULONG ulMode) {
  DC* dc = LookupDC(hdc);
  if (!dc || !pVertex || !pMesh || ulMode > GRADIENT_FILL_TRIANGLE) return FALSE;
  std::vector<ULONG> mesh;
  ULONG per = ulMode == GRADIENT_FILL_TRIANGLE ? 3 : 2;
  // Both mesh structures are plain runs of ULONG indices, three per triangle and two per
  // rectangle, so they are read as one flat array.
  mesh.assign(static_cast<const ULONG*>(pMesh), static_cast<const ULONG*>(pMesh) + nMesh * per);
  // Each index is checked before anything is drawn, so one bad index rejects the whole call
  // instead of leaving a partial fill.
  for (ULONG idx : mesh)
    if (idx >= nVertex) return FALSE;
  if (Dispatch(dc, [&](GdiCall& c) { c.vertices.assign(pVertex, pVertex + nVertex); c.mesh = mesh; c.flags = ulMode; },
               GdiOp::GradientFill))
    return TRUE;
  Painter p(*dc);
  if (!p.Ok()) return TRUE;
  // Vertex channels have 16 bits and the top eight are kept: 0xFF00 becomes 0xFF. A 32-bit target
  // receives the vertices' alpha, a 24-bit one gets 255.
  auto pack = [&](uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    uint32_t v = ((a >> 8) << 24) | ((r >> 8) << 16) | ((g >> 8) << 8) | (b >> 8);
    if (p.t.bpp == 1) return p.t.ToNative(RGB(BYTE(r >> 8), BYTE(g >> 8), BYTE(b >> 8)));
    return p.t.bpp == 24 ? (v | 0xFF000000u) : v;
  };
  for (ULONG i = 0; i < nMesh; ++i) {
    if (ulMode != GRADIENT_FILL_TRIANGLE) {
      const TRIVERTEX& a0 = pVertex[mesh[i * 2]];
      const TRIVERTEX& b0 = pVertex[mesh[i * 2 + 1]];
      POINT pa = ToDevicePoint(*dc, a0.x, a0.y), pb = ToDevicePoint(*dc, b0.x, b0.y);
      const TRIVERTEX* a = &a0;
      const TRIVERTEX* b = &b0;
      // the colours follow the vertices: the one with the smaller coordinate starts
      bool horiz = ulMode == GRADIENT_FILL_RECT_H;
      // The rectangle is normalised below, so the vertices are swapped to match; otherwise a
      // rectangle given right to left would show its colours reversed.
      if ((horiz && pb.x < pa.x) || (!horiz && pb.y < pa.y)) std::swap(a, b);
      RECT r{std::min(pa.x, pb.x), std::min(pa.y, pb.y), std::max(pa.x, pb.x), std::max(pa.y, pb.y)};
      int n = horiz ? r.right - r.left : r.bottom - r.top;
      if (n <= 0 || r.left >= r.right || r.top >= r.bottom) continue;
      p.FillRect(r, [&](int x, int y, uint32_t) {
        int64_t k = horiz ? x - r.left : y - r.top;
        // With n = 4, c0 = 0 and c1 = 0xFF00, k = 3 gives 48960, or 0xBF after packing. The end
        // colour itself is not reached, as the far edge is excluded. The 64-bit products matter
        // for extents above 32768, where 65535 * n exceeds a signed 32-bit integer.
        auto ch = [&](uint32_t c0, uint32_t c1) { return uint32_t((int64_t(c0) * (n - k) + int64_t(c1) * k) / n); };
        return pack(ch(a->Red, b->Red), ch(a->Green, b->Green), ch(a->Blue, b->Blue), ch(a->Alpha, b->Alpha));
      });
    } else {
      const TRIVERTEX* v[3] = {&pVertex[mesh[i * 3]], &pVertex[mesh[i * 3 + 1]], &pVertex[mesh[i * 3 + 2]]};
      double X[3], Y[3];
      for (int k = 0; k < 3; ++k) ToDevice(*dc, v[k]->x, v[k]->y, X[k], Y[k]);
      // Twice the signed area of the triangle. Zero means the corners lie on a line: there is
      // nothing to fill, and the weights would divide by zero.
      double det = (Y[1] - Y[2]) * (X[0] - X[2]) + (X[2] - X[1]) * (Y[0] - Y[2]);
      if (det == 0) continue;
      // integer pixel positions, the right and bottom ends left out (as for rectangles)
      RECT box{LONG(std::floor(std::min({X[0], X[1], X[2]}))), LONG(std::floor(std::min({Y[0], Y[1], Y[2]}))),
               LONG(std::ceil(std::max({X[0], X[1], X[2]}))), LONG(std::ceil(std::max({Y[0], Y[1], Y[2]})))};
      p.FillRect(box, [&](int x, int y, uint32_t d) {
        double px = x, py = y;
        // Each weight is 1 at its own vertex and 0 on the opposite side, and the three add up to
        // 1. Dividing by the signed area makes them positive inside for either winding order.
        double w0 = ((Y[1] - Y[2]) * (px - X[2]) + (X[2] - X[1]) * (py - Y[2])) / det;
        double w1 = ((Y[2] - Y[0]) * (px - X[2]) + (X[0] - X[2]) * (py - Y[2])) / det;
        double w2 = 1 - w0 - w1;
        // The small tolerance keeps pixels lying exactly on an edge from being lost to rounding,
        // which could leave gaps between adjoining triangles.
        const double eps = -1e-9;
        if (w0 < eps || w1 < eps || w2 < eps) return d;
        auto ch = [&](COLOR16 TRIVERTEX::*f) {
          double c = w0 * (v[0]->*f) + w1 * (v[1]->*f) + w2 * (v[2]->*f);
          // The tolerance admits slightly negative weights, so a channel may fall just below 0;
          // converting that to unsigned without the clamp would be undefined.
          return uint32_t(std::clamp(c, 0.0, 65535.0));
        };
        return pack(ch(&TRIVERTEX::Red), ch(&TRIVERTEX::Green), ch(&TRIVERTEX::Blue), ch(&TRIVERTEX::Alpha));
      });
    }
  }
  return TRUE;
}

}  // namespace win

// msimg32.dll is part of every system: its three exports are the blits above.
namespace win::detail {
namespace {
// The constant exists for the side effect of its initialiser, which registers the module during
// static initialisation. RegisterModule must therefore work before main and not rely on objects in
// other source files being initialised first.
const bool kMsimg32 = [] {
  RegisterModule("msimg32.dll", {{"AlphaBlend", reinterpret_cast<void*>(&AlphaBlend)},
                                 {"GradientFill", reinterpret_cast<void*>(&GradientFill)},
                                 {"TransparentBlt", reinterpret_cast<void*>(&TransparentBlt)}});
  return true;
}();
}  // namespace
}  // namespace win::detail
