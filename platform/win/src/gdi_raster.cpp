// Rasterising: brushes, pens, raster operations, lines, shapes and paths.
#include <algorithm>
#include <cmath>

#include "win/gdi.h"
#include "win/gdi_user.h"
#include "win/internal/gdi_dc.h"
#include "win/internal/gdi_raster.h"

namespace win {
namespace detail {

// Turns drawing calls on a device context into pixel writes. A call such as LineTo or Rectangle
// looks up the DC, offers itself to Dispatch and draws here just when Dispatch returns false.
// Logical points become device-space figures, which are recorded while a path is open and are
// otherwise filled first and stroked second, so the outline lies on top. A Painter holds the
// target and clip list for that work, and brush, pen and destination colours meet in the raster
// operations. The DC carries the shared state: BeginPath, the shapes, EndPath and then one of the
// path painters must come in that order, and the painter discards the path.
uint32_t Rop2Apply(int rop2, uint32_t p, uint32_t d) {
  // The code less one is a truth table with one bit for each combination of pen and destination
  // bits. R2_XORPEN is 7, so the table is 0110b, which gives (~p & d) | (p & ~d), the exclusive
  // or. The mask keeps a code outside 1 to 16 from selecting bits that do not exist.
  unsigned table = unsigned(rop2 - 1) & 15;
  uint32_t r = 0;
  if (table & 1) r |= ~p & ~d;
  if (table & 2) r |= ~p & d;
  if (table & 4) r |= p & ~d;
  if (table & 8) r |= p & d;
  return r;
}

uint32_t Rop3Apply(BYTE rop, uint32_t p, uint32_t s, uint32_t d) {
  // These codes need no bitwise work: the result is one operand or a constant. The loop below
  // would give the same values, just more slowly.
  switch (rop) {
    case 0xCC: return s;
    case 0xF0: return p;
    case 0xAA: return d;
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFFFF;
    default: break;
  }
  uint32_t r = 0;
  // Bit i of the code says whether the result is 1 where pattern, source and destination bits
  // spell i as PSD. For 0x5A bits 1, 3, 4 and 6 are set; the source drops out and p ^ d remains.
  for (int i = 0; i < 8; ++i) {
    if (!(rop & (1 << i))) continue;
    r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r;
}

// Indexed directly by the brush's hatch value, so the order of the rows has to follow the HS_
// constants. BrushSampler reads each byte with its high bit as the leftmost column.
static const uint8_t kHatch[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF},  // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0xFF},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};

Brush* BrushOf(HBRUSH h) {
  // system colour index + 1, as FillRect accepts
  uintptr_t v = reinterpret_cast<uintptr_t>(h);
  // Such a handle is a small number and no real object, so it must be caught before the lookup.
  // COLOR_WINDOW + 1 is 6, for instance, and yields the brush of system colour 5. Zero falls
  // through to the ordinary lookup.
  if (v > 0 && v <= 31) return Lookup<Brush>(GetSysColorBrush(int(v - 1)), OBJ_BRUSH);
  return Lookup<Brush>(h, OBJ_BRUSH);
}

// Resolves the brush once, in the target's native pixel format, into either one solid value or a
// tile, so that per-pixel sampling needs no colour conversion. Callers must test valid first: a
// missing brush or BS_NULL returns before it is set.
BrushSampler::BrushSampler(const DC& dc, const PixelTarget& t, HBRUSH h) {
  Brush* b = BrushOf(h);
  if (!b || b->style == BS_NULL) return;
  valid = true;
  org = dc.s.brushOrg;
  // Tested before the style, because this brush takes its colour from the DC at the time of
  // drawing and not from the brush object.
  if (b->dcBrush) {
    solid = true;
    color = t.ToNative(dc.s.dcBrushColor);
    return;
  }
  switch (b->style) {
    case BS_SOLID:
      solid = true;
      color = t.ToNative(b->color);
      return;
    case BS_HATCHED:
      w = h8 = 8;
      pattern.resize(64);
      mask.resize(64);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
          bool on = kHatch[b->hatch][y] & (0x80 >> x);
          pattern[size_t(y * 8 + x)] = on ? t.ToNative(b->color) : t.ToNative(dc.s.bkColor);
          // Gaps between hatch lines count as painted only in OPAQUE mode. The fill callbacks keep
          // the destination pixel wherever Sample returns false.
          mask[size_t(y * 8 + x)] = on || dc.s.bkMode == OPAQUE;
        }
      return;
    case BS_PATTERN:
      w = b->patWidth;
      h8 = b->patHeight;
      pattern.resize(b->pattern.size());
      // A monochrome pattern has no colours of its own: nonzero cells take the DC's background
      // colour and zero cells its text colour, as they stand when the sampler is built. Other
      // patterns are converted cell by cell.
      for (size_t i = 0; i < b->pattern.size(); ++i)
        pattern[i] = b->patMono ? t.ToNative(b->pattern[i] ? dc.s.bkColor : dc.s.textColor) : t.ToNative(b->pattern[i]);
      return;
    default:
      // A style not handled above takes back the flag set earlier, so callers treat the brush as
      // one that paints nothing.
      valid = false;
  }
}

// ---- painter -------------------------------------------------------------------------------------

// Clip lists' room, kept from painter to painter.
static std::vector<std::vector<RECT>>& SpareClips() {
  // One pool per thread, so painters on different threads never hand lists to each other and no
  // lock is needed.
  thread_local std::vector<std::vector<RECT>> spare;
  return spare;
}

// Takes a spare clip list if there is one and has EffectiveClip fill it for this target. A
// recycled list may still hold an earlier painter's rectangles, which is why it is cleared when
// the target is not valid; no loop over the clip then draws.
Painter::Painter(DC& d) : dc(d), t(d.Target()) {
  auto& spare = SpareClips();
  if (!spare.empty()) {
    clip = std::move(spare.back());
    spare.pop_back();
  }
  if (t.Valid())
    d.EffectiveClip(t, clip);
  else
    clip.clear();
}

Painter::~Painter() {
  auto& spare = SpareClips();
  // Bounds what the pool keeps: at most 16 lists, each with room for at most 256 rectangles. A
  // list beyond either limit is freed with the painter.
  if (spare.size() < 16 && clip.capacity() <= 256) spare.push_back(std::move(clip));
}

void Painter::FillRect(RECT r, const std::function<uint32_t(int, int, uint32_t)>& f) {
  // r in device coordinates
  r.left += dc.origin.x, r.right += dc.origin.x, r.top += dc.origin.y, r.bottom += dc.origin.y;
  // The clip is in target coordinates, hence the shift by the DC origin above; f gets device
  // coordinates back, together with the pixel's present value. The clip rectangles must not
  // overlap, because f would run twice on a shared pixel and an exclusive or would cancel itself.
  for (const RECT& c : clip) {
    int l = std::max(r.left, c.left), rr = std::min(r.right, c.right);
    int tp = std::max(r.top, c.top), b = std::min(r.bottom, c.bottom);
    // An empty intersection gives b <= tp or rr <= l, so the loops simply do not run.
    for (int y = tp; y < b; ++y)
      for (int x = l; x < rr; ++x) t.Set(x, y, f(x - dc.origin.x, y - dc.origin.y, t.Get(x, y)));
  }
}

// FillRect for a constant value: the destination is not read and no callback runs per pixel. It
// suits just those operations whose result does not depend on what is already there.
void Painter::FillRectValue(RECT r, uint32_t v) {
  r.left += dc.origin.x, r.right += dc.origin.x, r.top += dc.origin.y, r.bottom += dc.origin.y;
  // An opaque target has its top byte forced to 0xFF. Only the 32-bit branch below uses this
  // value; the other depths go through Set with v itself.
  const uint32_t v32 = t.opaque ? v | 0xFF000000u : v;
  for (const RECT& c : clip) {
    const int l = std::max(r.left, c.left), rr = std::min(r.right, c.right);
    const int tp = std::max(r.top, c.top), b = std::min(r.bottom, c.bottom);
    if (l >= rr) continue;
    for (int y = tp; y < b; ++y) {
      if (t.bpp == 32) {
        // The row pointer is found once and then stepped four bytes per pixel. memcpy writes the
        // value without assuming that the address is aligned for uint32_t.
        uint8_t* px = t.bits + t.stride * y + ptrdiff_t(l) * 4;
        for (int x = l; x < rr; ++x, px += 4) std::memcpy(px, &v32, 4);
      } else {
        for (int x = l; x < rr; ++x) t.Set(x, y, v);
      }
    }
  }
}

// One row from x0 up to but not including x1, so it inherits FillRect's clipping and coordinate
// rules.
void Painter::Span(int y, int x0, int x1, const std::function<uint32_t(int, int, uint32_t)>& f) {
  FillRect(RECT{x0, y, x1, y + 1}, f);
}

void Painter::Pixel(int x, int y, const std::function<uint32_t(int, int, uint32_t)>& f) { PixelWith(x, y, f); }

// Takes device coordinates and tests them against the clip after the origin shift. Right and
// bottom edges are outside, which matches the half-open loops of the fills.
bool Painter::Visible(int x, int y) const {
  int tx = x + dc.origin.x, ty = y + dc.origin.y;
  for (const RECT& c : clip)
    if (tx >= c.left && tx < c.right && ty >= c.top && ty < c.bottom) return true;
  return false;
}

// Raster operations work on all 32 bits, so an inversion would also flip the alpha byte. This puts
// it back: at 32 bits per pixel 0x00123456 becomes 0xFF123456, and at other depths the top byte is
// cleared.
static uint32_t WithAlpha(const PixelTarget& t, uint32_t v) { return t.bpp == 32 ? (v & 0x00FFFFFF) | 0xFF000000 : v & 0x00FFFFFF; }

// Fills a device rectangle under a ternary operation whose code sits in bits 16 to 23 of rop. A
// null brush stands for the DC's selected one. There is no source bitmap here, so the source
// operand is given as 0.
void FillDeviceRect(DC& dc, RECT r, HBRUSH brush, DWORD rop) {
  Painter p(dc);
  if (!p.Ok()) return;
  BYTE code = BYTE(rop >> 16);
  BrushSampler bs(dc, p.t, brush ? brush : static_cast<HBRUSH>(dc.s.brush));
  // The high four bits of the code are the results with the pattern bit set, the low four those
  // with it clear. Equal halves mean the pattern does not matter: DSTINVERT has code 0x55 and
  // needs no brush, while PATCOPY with 0xF0 does. Without this test an inversion would fail under
  // a null brush.
  bool usesP = ((code >> 4) & 0x0F) != (code & 0x0F);
  if (usesP && !bs.valid) return;
  if (code == 0xF0 && bs.solid) {
    // a solid fill: no per-pixel work
    p.FillRectValue(r, WithAlpha(p.t, bs.color));
    return;
  }
  p.FillRect(r, [&](int x, int y, uint32_t d) {
    uint32_t pat = 0;
    // Where the brush leaves a gap the destination pixel is handed back unchanged, without even
    // the alpha fix.
    if (usesP && !bs.Sample(x, y, pat)) return d;
    return WithAlpha(p.t, Rop3Apply(code, pat, 0, d));
  });
}

// Plain copy of the brush into many rectangles with one painter and one sampler. It ignores the
// DC's ROP2 and, unlike FillDeviceRect, does not replace a null brush with the selected one.
void FillDeviceRects(DC& dc, const std::vector<RECT>& rects, HBRUSH brush) {
  Painter p(dc);
  if (!p.Ok()) return;
  BrushSampler bs(dc, p.t, brush);
  if (!bs.valid) return;
  if (bs.solid) {
    for (const RECT& r : rects) p.FillRectValue(r, WithAlpha(p.t, bs.color));
    return;
  }
  for (const RECT& r : rects)
    p.FillRect(r, [&](int x, int y, uint32_t d) {
      uint32_t pat;
      if (!bs.Sample(x, y, pat)) return d;
      return WithAlpha(p.t, pat);
    });
}

// Fills spans (device rows) with the brush under the DC's ROP2.
static void FillRgnRop2(DC& dc, Painter& p, const std::vector<RECT>& rects, HBRUSH brush) {
  BrushSampler bs(dc, p.t, brush);
  if (!bs.valid) return;
  int rop2 = dc.s.rop2;
  // Copying a solid colour does not depend on the destination, so the per-pixel callback can be
  // skipped. Other ROP2 codes need the old pixel, and patterned brushes need sampling.
  if (bs.solid && rop2 == R2_COPYPEN) {
    for (const RECT& r : rects) p.FillRectValue(r, WithAlpha(p.t, bs.color));
    return;
  }
  for (const RECT& r : rects)
    p.FillRect(r, [&](int x, int y, uint32_t d) {
      uint32_t pat;
      if (!bs.Sample(x, y, pat)) return d;
      return WithAlpha(p.t, Rop2Apply(rop2, pat, d));
    });
}

// ---- pens -----------------------------------------------------------------------------------------

PenInfo PenOf(const DC& dc, const PixelTarget& t) {
  // The result stays not valid when no pen is found or its style is PS_NULL, and callers then draw
  // no outline. Colours are already in the target's native format.
  PenInfo pi;
  Pen* pen = Lookup<Pen>(dc.s.pen, OBJ_PEN);
  if (!pen || pen->style == PS_NULL) return pi;
  pi.valid = true;
  pi.color = t.ToNative(pen->dcPen ? dc.s.dcPenColor : pen->color);
  pi.style = pen->style;
  // An extended pen states its type; for a plain pen a width above 1 makes it geometric. A plain
  // pen of width 0 or 1 therefore stays one pixel wide whatever the mapping.
  bool geometric = pen->ext ? (pen->extStyle & PS_TYPE_MASK) == PS_GEOMETRIC : pen->width > 1;
  // The width is scaled by the mean of the two axis scales: width 3 with scales 2 and 4 gives 9
  // pixels, the same in all directions.
  pi.width = geometric ? std::max(1.0, pen->width * ((DeviceScaleX(dc) + DeviceScaleY(dc)) / 2)) : 1.0;
  if (geometric && pi.width <= 1.0 && pen->width <= 1) geometric = false;
  // A geometric pen that shrinks to one pixel takes the cosmetic route. Width 2 at scale 0.5 gives
  // 1.0 and is drawn by CosmeticLine.
  pi.geometric = geometric && pi.width > 1.0;
  pi.endCap = pen->ext ? int(pen->extStyle & PS_ENDCAP_MASK) : PS_ENDCAP_ROUND;
  pi.join = pen->ext ? int(pen->extStyle & PS_JOIN_MASK) : PS_JOIN_ROUND;
  pi.insideFrame = pen->style == PS_INSIDEFRAME;
  // The lengths are in pixels and alternate between drawn and gap, beginning with drawn. An empty
  // list means a solid line.
  switch (pen->style) {
    case PS_DASH: pi.dashes = {18, 6}; break;
    case PS_DOT: pi.dashes = {3, 3}; break;
    case PS_DASHDOT: pi.dashes = {9, 6, 3, 6}; break;
    case PS_DASHDOTDOT: pi.dashes = {9, 3, 3, 3, 3, 3}; break;
    case PS_ALTERNATE: pi.dashes = {1, 1}; break;
    case PS_USERSTYLE:
      // A zero length is raised to 1, so every entry covers at least one pixel and the sum used as
      // a divisor is not zero.
      for (DWORD d : pen->userStyle) pi.dashes.push_back(int(std::max<DWORD>(d, 1)));
      break;
    default: break;
  }
  if (pen->ext && (pen->extStyle & PS_STYLE_MASK) == PS_ALTERNATE) pi.dashes = {1, 1};
  // Wide strokes are built as solid polygons, which have no notion of dashes. Clearing the list
  // also keeps the shape code from choosing its dashed branch for them.
  if (pi.geometric) pi.dashes.clear();
  pi.bk = t.ToNative(dc.s.bkColor);
  pi.opaqueGaps = dc.s.bkMode == OPAQUE;
  return pi;
}

// One-pixel line from a to b, the last pixel left out; dash state carries over.
static void CosmeticLine(DC& dc, Painter& p, const PenInfo& pen, POINT a, POINT b, int& dashPos) {
  // Bresenham's algorithm. From (0,0) to (3,1) err starts at 2 and the pixels are (0,0), (1,0) and
  // (2,1); (3,1) is left to the next segment. Were the end painted too, a joint would be hit twice
  // and an exclusive or would erase it.
  int dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
  int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  int err = dx - dy;
  int x = a.x, y = a.y;
  int total = 0;
  for (int d : pen.dashes) total += d;
  int rop2 = dc.s.rop2;
  if (total == 0 && rop2 == R2_COPYPEN) {
    // a solid pen that covers what is there: the pen's pixel as it is
    const uint32_t v = WithAlpha(p.t, pen.color);
    while (x != b.x || y != b.y) {
      p.PixelWith(x, y, [v](int, int, uint32_t) { return v; });
      int e2 = 2 * err;
      if (e2 > -dy) err -= dy, x += sx;
      if (e2 < dx) err += dx, y += sy;
    }
    return;
  }
  while (x != b.x || y != b.y) {
    bool on = true;
    if (total > 0) {
      // Finds the dash entry that holds this position; even entries are drawn. With dashes {18, 6}
      // and position 20 the first entry ends at 18, so the pixel falls in the second one and is a
      // gap.
      int pos = dashPos % total, k = 0;
      for (size_t i = 0; i < pen.dashes.size(); ++i) {
        if (pos < k + pen.dashes[i]) {
          on = (i % 2) == 0;
          break;
        }
        k += pen.dashes[i];
      }
      // The position moves on for gaps and for pixels outside the clip as well, so clipping does
      // not shift the pattern.
      ++dashPos;
    }
    // In OPAQUE mode gap pixels are painted in the background colour under the same ROP2;
    // otherwise they are left alone.
    if (on || pen.opaqueGaps) {
      uint32_t c = on ? pen.color : pen.bk;
      p.PixelWith(x, y, [&](int, int, uint32_t d) { return WithAlpha(p.t, Rop2Apply(rop2, c, d)); });
    }
    int e2 = 2 * err;
    if (e2 > -dy) err -= dy, x += sx;
    if (e2 < dx) err += dx, y += sy;
  }
}

using Figure = std::vector<std::pair<double, double>>;

// The part of device space a stroke can reach pixels in (the clip's box with a margin): pieces of a
// wide stroke wholly outside it are not made.
struct StrokeBox {
  double l, t, r, b;
  // Strict comparisons: a piece that only touches the box still counts as reaching it.
  bool Misses(double x0, double y0, double x1, double y1) const { return x1 < l || x0 > r || y1 < t || y0 > b; }
};

static void AddCircle(std::vector<Figure>& out, double cx, double cy, double r, const StrokeBox& box) {
  if (box.Misses(cx - r, cy - r, cx + r, cy + r)) return;
  // a circle holding the whole box covers it as the box itself does
  auto in = [&](double x, double y) { return std::hypot(x - cx, y - cy) <= r; };
  // A disc is convex, so holding the four corners means holding the whole box. The rectangle put
  // in its place spares a huge pen its thousands of edges.
  if (in(box.l, box.t) && in(box.r, box.t) && in(box.l, box.b) && in(box.r, box.b)) {
    out.push_back({{box.l, box.t}, {box.r, box.t}, {box.r, box.b}, {box.l, box.b}});
    return;
  }
  // Enough points to stay within a quarter pixel of the circle, bounded for huge pens.
  const double step = r > 1 ? std::acos(1 - 0.25 / r) : M_PI / 6;
  // step is half the angle of a chord that strays 0.25 pixel from the arc, so a full turn needs pi
  // / step chords. For r = 10 step is about 0.224, which gives 15 points. Radii up to 1 use a
  // fixed step and end at the lower bound of 12.
  const int n = int(std::clamp(std::ceil(M_PI / step), 12.0, 4096.0));
  Figure f;
  for (int i = 0; i < n; ++i) {
    double a = 2 * M_PI * i / n;
    f.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
  }
  out.push_back(std::move(f));
}

// Outline polygons of a wide stroke, filled with the winding rule.
static std::vector<Figure> WideStroke(const Figure& pts, bool closed, const PenInfo& pen, const StrokeBox& box) {
  // Builds one quad per segment plus pieces for caps and joins. The pieces may overlap freely,
  // because StrokeFigures merges them into one region before painting. The figure must hold at
  // least one point, or n - 1 would wrap round; the caller deals with empty and one-point figures
  // itself.
  std::vector<Figure> polys;
  double hw = pen.width / 2;
  size_t n = pts.size();
  size_t segs = closed ? n : n - 1;
  for (size_t i = 0; i < segs; ++i) {
    auto a = pts[i], b = pts[(i + 1) % n];
    double vx = b.first - a.first, vy = b.second - a.second, len = std::hypot(vx, vy);
    // A segment without length has no direction, and dividing by len would produce NaN corners.
    if (len == 0) continue;
    // The normal scaled to half the pen's width. From (0,0) to (10,0) with width 4 it is (0,2), so
    // the quad spans y from -2 to 2.
    double nx = -vy / len * hw, ny = vx / len * hw;
    double ex = 0, ey = 0;
    bool first = i == 0 && !closed, last = i + 1 == segs && !closed;
    // A square cap lengthens the stroke by half its width, but only at the two free ends of an
    // open figure. Inner joints and closed figures get no extension.
    if (pen.endCap == PS_ENDCAP_SQUARE) ex = vx / len * hw, ey = vy / len * hw;
    double sx0 = first ? ex : 0, sy0 = first ? ey : 0, sx1 = last ? ex : 0, sy1 = last ? ey : 0;
    Figure quad{{a.first + nx - sx0, a.second + ny - sy0},
                {b.first + nx + sx1, b.second + ny + sy1},
                {b.first - nx + sx1, b.second - ny + sy1},
                {a.first - nx - sx0, a.second - ny - sy0}};
    double x0 = quad[0].first, x1 = x0, y0 = quad[0].second, y1 = y0;
    for (const auto& q : quad) x0 = std::min(x0, q.first), x1 = std::max(x1, q.first), y0 = std::min(y0, q.second), y1 = std::max(y1, q.second);
    if (!box.Misses(x0, y0, x1, y1)) polys.push_back(std::move(quad));
  }
  // joins
  for (size_t i = 0; i < n; ++i) {
    // The ends of an open figure take a cap instead of a join. A round cap is a disc; a square one
    // is already part of the quad, and a flat one needs nothing.
    bool end = !closed && (i == 0 || i + 1 == n);
    if (end) {
      if (pen.endCap == PS_ENDCAP_ROUND) AddCircle(polys, pts[i].first, pts[i].second, hw, box);
      continue;
    }
    // Any join that is not round, mitred ones included, is drawn as a bevel.
    if (pen.join == PS_JOIN_ROUND) {
      AddCircle(polys, pts[i].first, pts[i].second, hw, box);
    } else {
      // bevel: the triangle between the two segment ends
      if (box.Misses(pts[i].first - hw, pts[i].second - hw, pts[i].first + hw, pts[i].second + hw)) continue;
      auto prev = pts[(i + n - 1) % n], cur = pts[i], next = pts[(i + 1) % n];
      auto norm = [&](std::pair<double, double> a, std::pair<double, double> b) {
        double vx = b.first - a.first, vy = b.second - a.second, len = std::hypot(vx, vy);
        return len == 0 ? std::pair<double, double>{0, 0} : std::pair<double, double>{-vy / len * hw, vx / len * hw};
      };
      auto n1 = norm(prev, cur), n2 = norm(cur, next);
      // Both sides get a triangle, so there is no need to work out which way the corner turns. The
      // one on the inner side overlaps the quads, and the later merge absorbs it.
      polys.push_back({cur, {cur.first + n1.first, cur.second + n1.second}, {cur.first + n2.first, cur.second + n2.second}});
      polys.push_back({cur, {cur.first - n1.first, cur.second - n1.second}, {cur.first - n2.first, cur.second - n2.second}});
    }
  }
  return polys;
}

// One-pixel strokes walked only inside the clip's box (with a margin): a segment that leaves it is
// cut there, and the dash pattern moves on by the steps left out.
struct CosmeticStroke {
  // Keeps references to the DC, painter and pen, so all three must outlive it. The summed dash
  // lengths give the period, which stays 0 for a solid pen.
  CosmeticStroke(DC& d, Painter& pt, const PenInfo& pn, double l, double t, double r, double b)
      : dc(d), p(pt), pen(pn), boxL(l), boxT(t), boxR(r), boxB(b) {
    for (int x : pen.dashes) period += x;
  }
  bool Inside(const std::pair<double, double>& q) const {
    return q.first >= boxL && q.first <= boxR && q.second >= boxT && q.second <= boxB;
  }
  // floor(v + 0.5) of a point inside the box, without the library call
  static LONG Nearest(double v) {
    const double t = v + 0.5;
    // Converting a double beyond the range of int64_t is undefined, so those values take the
    // slower floor. The negated test also sends NaN this way.
    if (!(t > -4e18 && t < 4e18)) return LONG(std::floor(t));  // far out, or NaN
    const int64_t i = int64_t(t);
    // The conversion truncates toward zero, which is one too high for negative fractions. For v =
    // -1.2, t is -0.7 and i is 0, and as 0 > -0.7 the result becomes -1, the true floor.
    return LONG(double(i) > t ? i - 1 : i);
  }
  static POINT Round(const std::pair<double, double>& q) { return POINT{Nearest(q.first), Nearest(q.second)}; }
  void Skip(const std::pair<double, double>& from, const std::pair<double, double>& to, int& dash) const {
    if (period <= 0) return;
    // CosmeticLine takes one step per pixel along the longer axis, so the larger difference is the
    // number of pixels left out.
    const double steps = std::max(std::fabs(to.first - from.first), std::fabs(to.second - from.second));
    // The remainder is taken in floating point first, so a very long segment cannot overflow the
    // integer. With period 24, dash 20 and 100 steps, 100 leaves 4, and 24 % 24 puts the pattern
    // back at 0.
    dash = int((dash + int64_t(std::fmod(std::round(steps), double(period)))) % period);
  }
  // A segment with an end outside the box (both ends finite).
  void Cut(const std::pair<double, double>& a, const std::pair<double, double>& b, int& dash) const {
    // Liang-Barsky: the part of a-b within the box
    const double vx = b.first - a.first, vy = b.second - a.second;
    // t runs from 0 at a to 1 at b, and each box edge narrows the range t0 to t1 that is still
    // inside.
    double t0 = 0, t1 = 1;
    // A negative q means the line enters across this edge and raises t0; a positive q means it
    // leaves and lowers t1. With x from -10 to 10 and a box from 0 to 5, the left edge gives t0 =
    // 0.5 and the right edge t1 = 0.75, that is x = 0 to 5. When q is 0 the line runs parallel and
    // survives only on the inner side.
    auto edge = [&](double q, double r) {  // keeps t where q * t <= r
      if (q == 0) return r >= 0;
      const double t = r / q;
      if (q < 0) t0 = std::max(t0, t);
      else t1 = std::min(t1, t);
      return t0 <= t1;
    };
    if (!(edge(-vx, a.first - boxL) && edge(vx, boxR - a.first) && edge(-vy, a.second - boxT) &&
          edge(vy, boxB - a.second))) {
      // Even a segment that misses the box moves the pattern on, so later visible segments show
      // the dashes they would have had without clipping.
      Skip(a, b, dash);
      return;
    }
    // held to the box: with far-off ends the cut points lose their precision
    auto at = [&](double t) {
      return std::pair<double, double>{std::clamp(a.first + t * vx, boxL, boxR), std::clamp(a.second + t * vy, boxT, boxB)};
    };
    const std::pair<double, double> ca = at(t0), cb = at(t1);
    // The order matters, since dash is one running position: first the steps up to the entry
    // point, then the pixels drawn, then the steps after the exit.
    Skip(a, ca, dash);
    CosmeticLine(dc, p, pen, Round(ca), Round(cb), dash);
    Skip(cb, b, dash);
  }

  DC& dc;
  Painter& p;
  const PenInfo& pen;
  double boxL, boxT, boxR, boxB;
  int64_t period = 0;
};

// Strokes device-space figures with the DC's pen.
void StrokeFigures(DC& dc, const std::vector<Figure>& figs, const std::vector<bool>& closed) {
  Painter p(dc);
  if (!p.Ok()) return;
  PenInfo pen = PenOf(dc, p.t);
  if (!pen.valid) return;
  // The clip is in target coordinates and the figures are in device ones, so the origin is taken
  // off. The margin of two pixels puts the places where lines are cut outside the clip, where the
  // missing last pixel of a cut piece cannot show.
  const RECT clipBox = RgnBox(p.clip);
  const double boxL = double(clipBox.left) - dc.origin.x - 2, boxR = double(clipBox.right) - dc.origin.x + 2;
  const double boxT = double(clipBox.top) - dc.origin.y - 2, boxB = double(clipBox.bottom) - dc.origin.y + 2;
  if (pen.geometric) {
    const StrokeBox box{boxL, boxT, boxR, boxB};
    std::vector<Figure> all;
    for (size_t i = 0; i < figs.size(); ++i) {
      if (figs[i].empty()) continue;
      Figure f = figs[i];
      // sample at pixel centres of the integer lattice
      if (f.size() == 1) {
        AddCircle(all, f[0].first, f[0].second, pen.width / 2, box);
        continue;
      }
      auto polys = WideStroke(f, closed[i], pen, box);
      all.insert(all.end(), std::make_move_iterator(polys.begin()), std::make_move_iterator(polys.end()));
    }
    // all pieces turned the same way round: the winding rule then gives their union
    for (auto& poly : all) {
      double area = 0;
      for (size_t k = 0; k < poly.size(); ++k) {
        auto a = poly[k], b = poly[(k + 1) % poly.size()];
        area += a.first * b.second - b.first * a.second;
      }
      if (area < 0) std::reverse(poly.begin(), poly.end());
    }
    // One region is made from all the pieces of all the figures, so a pixel where strokes cross is
    // painted once and ROP2 codes such as R2_XORPEN do not cancel there. The row limits keep the
    // work to rows the painter can reach.
    std::vector<RECT> rgn = RgnPolygon(all, WINDING, p.RowMin(), p.RowMax());
    int rop2 = dc.s.rop2;
    if (rop2 == R2_COPYPEN) {
      for (const RECT& r : rgn) p.FillRectValue(r, WithAlpha(p.t, pen.color));
      return;
    }
    for (const RECT& r : rgn)
      p.FillRect(r, [&](int, int, uint32_t d) { return WithAlpha(p.t, Rop2Apply(rop2, pen.color, d)); });
    return;
  }
  CosmeticStroke stroke(dc, p, pen, boxL, boxT, boxR, boxB);
  for (size_t i = 0; i < figs.size(); ++i) {
    const Figure& f = figs[i];
    // With a one-pixel pen a lone point paints nothing, since a line leaves out its last pixel.
    if (f.size() < 2) continue;
    // The dash pattern starts afresh with each figure but runs on through its segments.
    int dash = 0;
    size_t segs = closed[i] ? f.size() : f.size() - 1;
    // A segment's end is the next one's start: what was found about it is kept.
    bool knowA = false, aInside = false;
    POINT aPixel{};
    for (size_t k = 0; k < segs; ++k) {
      auto a = f[k], b = f[(k + 1) % f.size()];
      const bool known = knowA;
      // Cleared before any early exit, so a skipped or cut segment cannot leave a stale start
      // pixel for the next one. Only the fully inside case sets it again.
      knowA = false;
      // An infinite or NaN end cannot be clipped or rounded meaningfully, so both segments that
      // share it are dropped and the rest of the figure is still drawn.
      if (!std::isfinite(a.first) || !std::isfinite(a.second) || !std::isfinite(b.first) || !std::isfinite(b.second))
        continue;
      const bool inA = known ? aInside : stroke.Inside(a);
      const bool inB = stroke.Inside(b);
      if (inA && inB) {
        const POINT pa = known ? aPixel : stroke.Round(a), pb = stroke.Round(b);
        // a segment within one pixel paints nothing (its last pixel is left out)
        if (pa.x != pb.x || pa.y != pb.y) CosmeticLine(dc, p, pen, pa, pb, dash);
        knowA = true, aInside = true, aPixel = pb;
        continue;
      }
      stroke.Cut(a, b, dash);
    }
  }
}

// StrokeFigures of one figure whose device points are whole numbers: the given points moved by
// (dx, dy).
static void StrokeDevicePoints(DC& dc, const POINT* pts, int n, bool closed, int64_t dx, int64_t dy) {
  // Does the cosmetic work in integers, with no rounding of coordinates. A wide pen still needs
  // polygons, so it is handed to StrokeFigures as doubles.
  if (n < 2) return;
  Painter p(dc);
  if (!p.Ok()) return;
  PenInfo pen = PenOf(dc, p.t);
  if (!pen.valid) return;
  if (pen.geometric) {
    std::vector<Figure> figs(1);
    figs[0].reserve(size_t(n));
    for (int i = 0; i < n; ++i) figs[0].emplace_back(double(pts[i].x + dx), double(pts[i].y + dy));
    StrokeFigures(dc, figs, {closed});
    return;
  }
  const RECT clipBox = RgnBox(p.clip);
  // The sums are made in 64 bits because a point plus its offset may not fit in 32. Narrowing to
  // LONG happens below only for points found inside the box.
  const int64_t boxL = int64_t(clipBox.left) - dc.origin.x - 2, boxR = int64_t(clipBox.right) - dc.origin.x + 2;
  const int64_t boxT = int64_t(clipBox.top) - dc.origin.y - 2, boxB = int64_t(clipBox.bottom) - dc.origin.y + 2;
  CosmeticStroke stroke(dc, p, pen, double(boxL), double(boxT), double(boxR), double(boxB));
  auto inside = [&](int64_t x, int64_t y) { return x >= boxL && x <= boxR && y >= boxT && y <= boxB; };
  int dash = 0;
  const int segs = closed ? n : n - 1;
  int64_t ax = pts[0].x + dx, ay = pts[0].y + dy;
  bool inA = inside(ax, ay);
  for (int k = 0; k < segs; ++k) {
    // After the last point a closed figure wraps to the first one. In an open figure segs stops
    // the loop before that.
    const POINT& q = pts[k + 1 < n ? k + 1 : 0];
    const int64_t bx = q.x + dx, by = q.y + dy;
    const bool inB = inside(bx, by);
    if (inA && inB) {
      // a segment within one pixel paints nothing (its last pixel is left out)
      if (ax != bx || ay != by) CosmeticLine(dc, p, pen, POINT{LONG(ax), LONG(ay)}, POINT{LONG(bx), LONG(by)}, dash);
    } else {
      stroke.Cut({double(ax), double(ay)}, {double(bx), double(by)}, dash);
    }
    ax = bx, ay = by, inA = inB;
  }
}

void FillFigures(DC& dc, const std::vector<Figure>& figs, HBRUSH brush) {
  Painter p(dc);
  if (!p.Ok()) return;
  std::vector<Figure> polys;
  // Figures with fewer than three points enclose no area and are left out.
  for (const Figure& f : figs)
    if (f.size() >= 3) polys.push_back(f);
  FillRgnRop2(dc, p, RgnPolygon(polys, dc.s.polyFillMode, p.RowMin(), p.RowMax()), brush);
}

// Keeps fractions, so the region and stroke code does the rounding in one place instead of on
// already rounded points.
static Figure ToDeviceFigure(const DC& dc, const std::vector<std::pair<double, double>>& logical) {
  Matrix m = LogicalToDevice(dc.s);
  Figure f;
  for (auto& v : logical) {
    double x, y;
    m.Apply(v.first, v.second, x, y);
    f.emplace_back(x, y);
  }
  return f;
}

// One figure of logical points, added to the open path or stroked (and filled).
static void EmitDeviceFigure(DC& dc, std::vector<Figure>& dev, bool closed, bool fill);

static void EmitPoints(DC& dc, const POINT* pts, int n, bool closed, bool fill) {
  const Matrix m = LogicalToDevice(dc.s);
  // a move by whole pixels (the usual mapping) keeps the points whole: they are stroked as they are
  constexpr double kWhole = 1 << 30;
  // The shortcut needs an unscaled, unrotated mapping with whole offsets, small enough to convert
  // exactly. An open path rules it out, because there the points must be recorded and not drawn.
  const bool whole = !dc.path.open && m.m11 == 1 && m.m22 == 1 && m.m12 == 0 && m.m21 == 0 &&
                     m.dx == std::floor(m.dx) && m.dy == std::floor(m.dy) && std::fabs(m.dx) < kWhole &&
                     std::fabs(m.dy) < kWhole;
  // With nothing to fill, the points are stroked straight from the caller's array and no figure is
  // built.
  if (whole && !fill) {
    StrokeDevicePoints(dc, pts, n, closed, int64_t(m.dx), int64_t(m.dy));
    return;
  }
  // One figure's room, kept from call to call (the stroke does not come back here).
  thread_local std::vector<Figure> dev(1);
  Figure& f = dev[0];
  f.clear();
  f.reserve(size_t(n));
  for (int i = 0; i < n; ++i) {
    double x, y;
    m.Apply(double(pts[i].x), double(pts[i].y), x, y);
    f.emplace_back(x, y);
  }
  if (whole) {
    // Only the fill needs the figure of doubles; the outline is still drawn from the integer
    // points afterwards, on top of the fill.
    FillFigures(dc, dev, static_cast<HBRUSH>(dc.s.brush));
    StrokeDevicePoints(dc, pts, n, closed, int64_t(m.dx), int64_t(m.dy));
  } else {
    EmitDeviceFigure(dc, dev, closed, fill);
  }
  if (f.capacity() > 65536) Figure().swap(f);  // a very long figure's room is not kept
}

// One figure of logical points made by the caller, turned to device space where it is.
static void EmitFigure(DC& dc, Figure&& logical, bool closed, bool fill) {
  const Matrix m = LogicalToDevice(dc.s);
  for (auto& v : logical) m.Apply(v.first, v.second, v.first, v.second);
  std::vector<Figure> dev(1);
  dev[0] = std::move(logical);
  EmitDeviceFigure(dc, dev, closed, fill);
}

// dev holds one figure in device space.
static void EmitDeviceFigure(DC& dc, std::vector<Figure>& dev, bool closed, bool fill) {
  Figure& f = dev[0];
  // While a path is open nothing is painted. The points are stored in device space, so later
  // changes of the mapping do not move them, and the two lists must grow together.
  if (dc.path.open) {
    dc.path.figures.push_back(f);
    dc.path.figureClosed.push_back(closed);
    return;
  }
  // Built once, so a stroke of a single figure need not allocate its flag list.
  static const std::vector<bool> kOpen{false}, kClosed{true};
  if (fill) FillFigures(dc, dev, static_cast<HBRUSH>(dc.s.brush));
  StrokeFigures(dc, dev, closed ? kClosed : kOpen);
  if (f.capacity() > 65536) Figure().swap(f);  // a very long figure's room is not kept
}

// Adds figures to the open path, or strokes (and fills) them.
static void Emit(DC& dc, const std::vector<Figure>& logicalFigs, const std::vector<bool>& closed, bool fill) {
  std::vector<Figure> dev;
  for (auto& f : logicalFigs) dev.push_back(ToDeviceFigure(dc, f));
  if (dc.path.open) {
    for (size_t i = 0; i < dev.size(); ++i) {
      dc.path.figures.push_back(dev[i]);
      dc.path.figureClosed.push_back(closed[i]);
    }
    return;
  }
  // All the figures go into one fill, so the DC's polygon fill mode decides about overlaps between
  // them, such as a hole cut by an inner outline.
  if (fill) FillFigures(dc, dev, static_cast<HBRUSH>(dc.s.brush));
  StrokeFigures(dc, dev, closed);
}

// Points of an elliptic arc in logical space, from angle a0 over sweep (radians, counterclockwise
// on screen when positive).
static Figure ArcPoints(double cx, double cy, double rx, double ry, double a0, double sweep) {
  // About one chord for every two units of arc length, between 8 and 4096. A full circle of radius
  // 100 is 628.3 long and gets 315 chords. The test is written as !(est > 8) so that NaN also ends
  // at 8.
  const double est = std::ceil(std::fabs(sweep) * std::max(rx, ry) / 2);  // may be huge or NaN
  const int n = !(est > 8) ? 8 : est > 4096 ? 4096 : int(est);
  Figure f;
  f.reserve(size_t(n) + 2);  // room for a pie's centre too
  for (int i = 0; i <= n; ++i) {
    double a = a0 + sweep * i / n;
    // Both ends are included, so n chords give n + 1 points and a full turn repeats its first
    // point at the end. The sine is subtracted because y grows downward.
    f.emplace_back(cx + rx * std::cos(a), cy - ry * std::sin(a));
  }
  return f;
}

static std::vector<std::pair<double, double>> BezierPoints(std::pair<double, double> p0, std::pair<double, double> p1,
                                                           std::pair<double, double> p2, std::pair<double, double> p3) {
  double len = std::hypot(p1.first - p0.first, p1.second - p0.second) +
               std::hypot(p2.first - p1.first, p2.second - p1.second) +
               std::hypot(p3.first - p2.first, p3.second - p2.second);
  // Three units of the control polygon per chord, between 4 and 256: a length of 300 gives 100
  // points.
  int n = std::clamp(int(len / 3), 4, 256);
  std::vector<std::pair<double, double>> out;
  // Starts at 1 because the caller already has p0, so joined curves do not repeat the point. At t
  // = 1 the weights are 0, 0, 0 and 1, so the curve ends exactly on p3.
  for (int i = 1; i <= n; ++i) {
    double t = double(i) / n, u = 1 - t;
    double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    out.emplace_back(a * p0.first + b * p1.first + c * p2.first + d * p3.first,
                     a * p0.second + b * p1.second + c * p2.second + d * p3.second);
  }
  return out;
}

}  // namespace detail

using namespace detail;

namespace {

DC* D(HDC h) { return LookupDC(h); }

std::pair<double, double> P(POINT p) { return {double(p.x), double(p.y)}; }

// Orders the corners so that left <= right and top <= bottom; callers may pass them in any order.
// The result is constant and the callers here ignore it.
bool ShapeBox(int& l, int& t, int& r, int& b) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  return true;
}

// Fills a device-space region as a shape's interior (ROP2, current brush).
void FillShapeRgn(DC& dc, const std::vector<RECT>& rgn) {
  Painter p(dc);
  if (!p.Ok()) return;
  FillRgnRop2(dc, p, rgn, static_cast<HBRUSH>(dc.s.brush));
}

// Paints a border that is already worked out as a region, using just the pen's colour. Callers
// pass solid borders this way; dashed ones are traced with StrokeFigures.
void PenRgn(DC& dc, const std::vector<RECT>& rgn) {
  Painter p(dc);
  if (!p.Ok()) return;
  PenInfo pen = PenOf(dc, p.t);
  if (!pen.valid) return;
  int rop2 = dc.s.rop2;
  if (rop2 == R2_COPYPEN) {
    for (const RECT& r : rgn) p.FillRectValue(r, WithAlpha(p.t, pen.color));
    return;
  }
  for (const RECT& r : rgn)
    p.FillRect(r, [&](int, int, uint32_t d) { return WithAlpha(p.t, Rop2Apply(rop2, pen.color, d)); });
}

}  // namespace

BOOL MoveToEx(HDC hdc, int x, int y, POINT* lppt) {
  DC* dc = D(hdc);
  if (!dc) return FALSE;
  // The result is ignored on purpose of state: the current position and the open path must be kept
  // up here whichever way drawing goes.
  Dispatch(dc, [&](GdiCall& c) { c.args[0] = x, c.args[1] = y; }, GdiOp::MoveToEx);
  if (lppt) *lppt = dc->s.curPos;
  dc->s.curPos = POINT{x, y};
  if (dc->path.open) {
    double dx, dy;
    ToDevice(*dc, x, y, dx, dy);
    // Starts a new one-point figure that PathAppend then extends, so moving inside a path begins a
    // separate subpath.
    dc->path.figures.push_back({{dx, dy}});
    dc->path.figureClosed.push_back(false);
  }
  return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, POINT* lppt) {
  DC* dc = D(hdc);
  if (!dc || !lppt) return FALSE;
  *lppt = dc->s.curPos;
  return TRUE;
}

// Appends device points to the current path figure (starting one at the current position).
static void PathAppend(DC& dc, const std::vector<std::pair<double, double>>& logical) {
  // After CloseFigure, or with no figure yet, a new one is needed, and it begins where the pen
  // stands. Otherwise the last figure already ends there.
  if (dc.path.figures.empty() || dc.path.figureClosed.back()) {
    double x, y;
    ToDevice(dc, dc.s.curPos.x, dc.s.curPos.y, x, y);
    dc.path.figures.push_back({{x, y}});
    dc.path.figureClosed.push_back(false);
  }
  for (auto& v : logical) {
    double x, y;
    ToDevice(dc, v.first, v.second, x, y);
    dc.path.figures.back().emplace_back(x, y);
  }
}

static BOOL LinesFromCurrent(DC* dc, const std::vector<std::pair<double, double>>& pts) {
  if (pts.empty()) return TRUE;
  if (dc->path.open) {
    PathAppend(*dc, pts);
  } else {
    // The line begins at the current position, which is not among the points passed in.
    std::vector<std::pair<double, double>> f{P(dc->s.curPos)};
    f.insert(f.end(), pts.begin(), pts.end());
    Emit(*dc, {f}, {false}, false);
  }
  // Curves and arcs end on fractions, so the position is rounded to the nearest whole logical
  // point.
  dc->s.curPos = POINT{LONG(std::lround(pts.back().first)), LONG(std::lround(pts.back().second))};
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  DC* dc = D(hdc);
  if (!dc) return FALSE;
  if (Dispatch(dc, [&](GdiCall& c) { c.args[0] = x, c.args[1] = y; }, GdiOp::LineTo)) {
    // LinesFromCurrent is not reached on this route, so the position has to be moved here.
    dc->s.curPos = POINT{x, y};
    return TRUE;
  }
  return LinesFromCurrent(dc, {{double(x), double(y)}});
}

BOOL Polyline(HDC hdc, const POINT* apt, int cpt) {
  DC* dc = D(hdc);
  // Fewer than two points make no line and fail. The current position is neither used nor changed.
  if (!dc || !apt || cpt < 2) return FALSE;
  if (Dispatch(dc, [&](GdiCall& c) { c.pointData = apt, c.pointCount = size_t(cpt); }, GdiOp::Polyline)) return TRUE;
  EmitPoints(*dc, apt, cpt, false, false);
  return TRUE;
}

BOOL PolylineTo(HDC hdc, const POINT* apt, DWORD cpt) {
  DC* dc = D(hdc);
  if (!dc || !apt) return FALSE;
  if (Dispatch(dc, [&](GdiCall& c) { c.pointData = apt, c.pointCount = size_t(cpt); }, GdiOp::PolylineTo)) {
    // With no points there is no last one to read, and the position stays where it was.
    if (cpt) dc->s.curPos = apt[cpt - 1];
    return TRUE;
  }
  std::vector<std::pair<double, double>> f;
  for (DWORD i = 0; i < cpt; ++i) f.push_back(P(apt[i]));
  return LinesFromCurrent(dc, f);
}

BOOL PolyPolyline(HDC hdc, const POINT* apt, const DWORD* asz, DWORD csz) {
  DC* dc = D(hdc);
  if (!dc || !apt || !asz) return FALSE;
  // Every count is checked before anything is dispatched or drawn, so a bad one leaves no partial
  // result.
  for (DWORD i = 0; i < csz; ++i)
    if (asz[i] < 2) return FALSE;
  // Passes the figures as a flat point array plus a list of counts; n adds up those counts to find
  // where the caller's array ends.
  if (Dispatch(dc, [&](GdiCall& c) { size_t n = 0; for (DWORD i = 0; i < csz; ++i) c.counts.push_back(INT(asz[i])), n += asz[i];
                 c.points.assign(apt, apt + n); }, GdiOp::PolyPolyline))
    return TRUE;
  std::vector<Figure> figs;
  const POINT* p = apt;
  for (DWORD i = 0; i < csz; ++i) {
    Figure f;
    for (DWORD k = 0; k < asz[i]; ++k) f.push_back(P(p[k]));
    p += asz[i];
    figs.push_back(std::move(f));
  }
  Emit(*dc, figs, std::vector<bool>(figs.size(), false), false);
  return TRUE;
}

BOOL PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz) {
  DC* dc = D(hdc);
  if (!dc || !apt || !asz || csz <= 0) return FALSE;
  for (int i = 0; i < csz; ++i)
    if (asz[i] < 2) return FALSE;
  if (Dispatch(dc, [&](GdiCall& c) { size_t n = 0; for (int i = 0; i < csz; ++i) c.counts.push_back(asz[i]), n += size_t(asz[i]);
                 c.points.assign(apt, apt + n); }, GdiOp::PolyPolygon))
    return TRUE;
  std::vector<Figure> figs;
  const POINT* p = apt;
  for (int i = 0; i < csz; ++i) {
    Figure f;
    for (int k = 0; k < asz[i]; ++k) f.push_back(P(p[k]));
    p += asz[i];
    figs.push_back(std::move(f));
  }
  // One Emit for all the polygons, each closed, so that the fill mode sees them together.
  Emit(*dc, figs, std::vector<bool>(figs.size(), true), true);
  return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* apt, int cpt) {
  DC* dc = D(hdc);
  if (!dc || !apt || cpt < 2) return FALSE;
  if (Dispatch(dc, [&](GdiCall& c) { c.pointData = apt, c.pointCount = size_t(cpt); }, GdiOp::Polygon)) return TRUE;
  EmitPoints(*dc, apt, cpt, true, true);
  return TRUE;
}

BOOL PolyBezier(HDC hdc, const POINT* apt, DWORD cpt) {
  DC* dc = D(hdc);
  // One start point plus three per curve: 1, 4, 7 and so on. Testing cpt < 1 first keeps the
  // unsigned subtraction from wrapping.
  if (!dc || !apt || cpt < 1 || (cpt - 1) % 3) return FALSE;
  if (Dispatch(dc, [&](GdiCall& c) { c.pointData = apt, c.pointCount = size_t(cpt); }, GdiOp::PolyBezier)) return TRUE;
  Figure f{P(apt[0])};
  for (DWORD i = 1; i + 2 < cpt; i += 3) {
    // f.back() is the end of the curve before, so consecutive curves share that point. For seven
    // points i takes the values 1 and 4.
    auto seg = BezierPoints(f.back(), P(apt[i]), P(apt[i + 1]), P(apt[i + 2]));
    f.insert(f.end(), seg.begin(), seg.end());
  }
  Emit(*dc, {f}, {false}, false);
  return TRUE;
}

BOOL PolyBezierTo(HDC hdc, const POINT* apt, DWORD cpt) {
  DC* dc = D(hdc);
  // Three points per curve, because the first start is the current position. Zero points pass and
  // change nothing.
  if (!dc || !apt || cpt % 3) return FALSE;
  if (Dispatch(dc, [&](GdiCall& c) { c.pointData = apt, c.pointCount = size_t(cpt); }, GdiOp::PolyBezierTo)) {
    if (cpt) dc->s.curPos = apt[cpt - 1];
    return TRUE;
  }
  std::vector<std::pair<double, double>> pts;
  std::pair<double, double> cur = P(dc->s.curPos);
  for (DWORD i = 0; i + 2 < cpt; i += 3) {
    auto seg = BezierPoints(cur, P(apt[i]), P(apt[i + 1]), P(apt[i + 2]));
    pts.insert(pts.end(), seg.begin(), seg.end());
    cur = P(apt[i + 2]);
  }
  LinesFromCurrent(dc, pts);
  // Sets the position from the caller's own integers, whatever the conversion through doubles
  // gave.
  if (cpt) dc->s.curPos = apt[cpt - 1];
  return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  DC* dc = D(hdc);
  if (!dc) return FALSE;
  if (Dispatch(dc, [&](GdiCall& c) { c.rect = RECT{left, top, right, bottom}; }, GdiOp::Rectangle)) return TRUE;
  ShapeBox(left, top, right, bottom);
  Matrix m = LogicalToDevice(dc->s);
  // A path needs points and not pixels, and a rotated or sheared box is no longer a device
  // rectangle, so both cases go through a four-point figure.
  if (dc->path.open || !m.AxisAligned()) {
    // The right and bottom edges are exclusive, so the outline runs one unit inside them. Going to
    // double first avoids overflow at the smallest int.
    const double r1 = double(right) - 1, b1 = double(bottom) - 1;
    Figure f{{left, top}, {r1, top}, {r1, b1}, {left, b1}};
    Emit(*dc, {f}, {true}, true);
    return TRUE;
  }
  RECT d = ToDeviceRect(*dc, RECT{left, top, right, bottom});
  Painter probe(*dc);
  if (!probe.Ok()) return TRUE;
  PenInfo pen = PenOf(*dc, probe.t);
  if (!pen.valid) {
    // Without a pen the fill still stops one pixel short at the right and bottom: a box from 0 to
    // 10 fills pixels 0 to 8.
    FillShapeRgn(*dc, {RECT{d.left, d.top, d.right - 1, d.bottom - 1}});
    return TRUE;
  }
  // The cap of 2^29 keeps the insets below within the range of int, however far the pen is scaled.
  int w = pen.geometric ? int(std::lround(std::min(pen.width, 536870912.0))) : 1;
  if (pen.insideFrame || !pen.geometric) {
    // border inside the box, w pixels wide
    RECT inner{d.left + w, d.top + w, d.right - w, d.bottom - w};
    std::vector<RECT> outer{d};
    std::vector<RECT> in;
    // If the border is thicker than the box there is no interior. The empty list then makes the
    // difference below the whole outer box, all of it in the pen's colour.
    if (inner.left < inner.right && inner.top < inner.bottom) in.push_back(inner);
    FillShapeRgn(*dc, in);
    // Border and interior share no pixel, so each pixel meets ROP2 once. A dashed pen cannot be
    // drawn as a region and is traced along the centre of the edge pixels.
    if (pen.geometric || pen.dashes.empty()) {
      PenRgn(*dc, RgnCombine(outer, in, RGN_DIFF));
    } else {
      Figure f{{d.left, d.top}, {d.right - 1, d.top}, {d.right - 1, d.bottom - 1}, {d.left, d.bottom - 1}};
      StrokeFigures(*dc, {f}, {true});
    }
    return TRUE;
  }
  // wide pen centred on the outline
  int h1 = w / 2, h2 = w - h1;
  RECT outer{d.left - h1, d.top - h1, d.right - 1 + h2, d.bottom - 1 + h2};
  RECT inner{d.left + h2, d.top + h2, d.right - 1 - h1, d.bottom - 1 - h1};
  std::vector<RECT> in;
  if (inner.left < inner.right && inner.top < inner.bottom) in.push_back(inner);
  FillShapeRgn(*dc, in);
  PenRgn(*dc, RgnCombine({outer}, in, RGN_DIFF));
  return TRUE;
}

static BOOL RoundShape(DC* dc, int left, int top, int right, int bottom, int cw, int ch, bool ellipse) {
  ShapeBox(left, top, right, bottom);
  Matrix m = LogicalToDevice(dc->s);
  if (dc->path.open || !m.AxisAligned()) {
    const double l = left, t = top, r = right, b = bottom;
    double cx = (l + r - 1) / 2.0, cy = (t + b - 1) / 2.0;
    Figure f;
    if (ellipse) {
      f = ArcPoints(cx, cy, (r - l - 1) / 2.0, (b - t - 1) / 2.0, 0, 2 * M_PI);
      // A full turn ends on its starting point; since the figure is closed, the duplicate would
      // add a segment without length.
      f.pop_back();
    } else {
      // Corner sizes are diameters. They are held to the box, so opposite corner arcs cannot
      // overlap.
      double rx = std::min(double(cw), r - l) / 2.0, ry = std::min(double(ch), b - t) / 2.0;
      auto add = [&](double ccx, double ccy, double a0) {
        Figure q = ArcPoints(ccx, ccy, rx, ry, a0, M_PI / 2);
        f.insert(f.end(), q.begin(), q.end());
      };
      // The corners go counterclockwise from the top right, each arc starting where its
      // neighbour's straight edge arrives. The edges themselves come from joining one arc's end to
      // the next one's start.
      add(r - 1 - rx, t + ry, 0);
      add(l + rx, t + ry, M_PI / 2);
      add(l + rx, b - 1 - ry, M_PI);
      add(r - 1 - rx, b - 1 - ry, 3 * M_PI / 2);
    }
    Emit(*dc, {f}, {true}, true);
    return TRUE;
  }
  RECT d = ToDeviceRect(*dc, RECT{left, top, right, bottom});
  // corner and pen sizes within 2^29, so that the insets below cannot overflow
  auto bounded = [](double v) { return int(std::lround(std::clamp(v, -536870912.0, 536870912.0))); };
  int dcw = bounded(cw * DeviceScaleX(*dc)), dch = bounded(ch * DeviceScaleY(*dc));
  Painter probe(*dc);
  if (!probe.Ok()) return TRUE;
  int rowMin = probe.RowMin(), rowMax = probe.RowMax();
  // inset is how far the given box lies inside the original. Corner diameters shrink by twice
  // that, which keeps inner and outer curves parallel; a negative inset enlarges them.
  auto shape = [&](int l, int t, int r, int b, int inset) {
    if (ellipse) return RgnEllipse(l, t, r, b, rowMin, rowMax);
    return RgnRoundRect(l, t, r, b, dcw - 2 * inset, dch - 2 * inset, rowMin, rowMax);
  };
  PenInfo pen = PenOf(*dc, probe.t);
  if (!pen.valid) {
    FillShapeRgn(*dc, shape(d.left, d.top, d.right - 1, d.bottom - 1, 0));
    return TRUE;
  }
  int w = pen.geometric ? bounded(pen.width) : 1;
  // A one-pixel or inside-frame border stays within the box. Any other wide pen reaches out by
  // half its width: w = 4 puts the outer edge 2 pixels out and the inner edge 2 pixels in.
  int grow = pen.insideFrame || !pen.geometric ? 0 : w / 2;
  const RECT outerBox{d.left - grow, d.top - grow, d.right + grow, d.bottom + grow};
  const RECT innerBox{d.left - grow + w, d.top - grow + w, d.right + grow - w, d.bottom + grow - w};
  const std::vector<RECT> inner = shape(innerBox.left, innerBox.top, innerBox.right, innerBox.bottom, w - grow);
  FillShapeRgn(*dc, inner);
  if (!pen.geometric && !pen.dashes.empty()) {
    double cx = (d.left + d.right - 1) / 2.0, cy = (d.top + d.bottom - 1) / 2.0;
    Figure f = ArcPoints(cx, cy, (d.right - d.left - 1) / 2.0, (d.bottom - d.top - 1) / 2.0, 0, 2 * M_PI);
    StrokeFigures(*dc, {f}, {false});
    return TRUE;
  }
  if (ellipse) {
    PenRgn(*dc, RgnEllipseRing(outerBox, innerBox, rowMin, rowMax));
    return TRUE;
  }
  // The outer box is bigger by grow, so its corners are enlarged to match, and taking away the
  // filled interior leaves just the border.
  PenRgn(*dc, RgnCombine(shape(outerBox.left, outerBox.top, outerBox.right, outerBox.bottom, -grow), inner, RGN_DIFF));
  return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  DC* dc = D(hdc);
  if (!dc) return FALSE;
  if (Dispatch(dc, [&](GdiCall& c) { c.rect = RECT{left, top, right, bottom}; }, GdiOp::Ellipse)) return TRUE;
  return RoundShape(dc, left, top, right, bottom, 0, 0, true);
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
  DC* dc = D(hdc);
  if (!dc) return FALSE;
  if (Dispatch(dc, [&](GdiCall& c) { c.rect = RECT{left, top, right, bottom}; c.args[0] = width, c.args[1] = height; },
               GdiOp::RoundRect))
    return TRUE;
  return RoundShape(dc, left, top, right, bottom, width, height, false);
}

enum class ArcKind { Arc, ArcTo, Pie, Chord };

// Shared by the four arc calls. The box gives the ellipse, and the two further points matter only
// by their direction from its centre; they need not lie on the curve.
static BOOL ArcShape(DC* dc, int l, int t, int r, int b, int x1, int y1, int x2, int y2, ArcKind kind) {
  ShapeBox(l, t, r, b);
  double cx = (double(l) + r - 1) / 2.0, cy = (double(t) + b - 1) / 2.0, rx = (double(r) - l - 1) / 2.0,
         ry = (double(b) - t - 1) / 2.0;
  // The edges are exclusive, so an empty box has a radius of -0.5 and fails. A box one unit across
  // has radius 0 and is accepted.
  if (rx < 0 || ry < 0) return FALSE;
  // Multiplying each offset by the other radius turns the ray's direction into the ellipse's
  // parameter angle. With rx = 20, ry = 10 and an offset of 20 right and 10 up, both arguments are
  // 200 and the angle is 45 degrees. A zero radius is replaced by 1 so that it does not wipe out
  // an argument.
  double a0 = std::atan2(-(y1 - cy) * (rx ? rx : 1), (x1 - cx) * (ry ? ry : 1));
  double a1 = std::atan2(-(y2 - cy) * (rx ? rx : 1), (x2 - cx) * (ry ? ry : 1));
  // the logical y axis points down; "counterclockwise" is on the page as drawn in MM_TEXT
  bool ccw = dc->s.arcDirection == AD_COUNTERCLOCKWISE;
  Matrix m = LogicalToDevice(dc->s);
  // A negative determinant means the mapping mirrors the page, which would reverse the visible
  // direction, so the sweep is turned round to make up for it.
  if (m.m11 * m.m22 - m.m12 * m.m21 < 0) ccw = !ccw;
  double sweep = a1 - a0;
  // Brings the sweep to the sign of the chosen direction. Equal angles fail the strict side of the
  // test and become a full turn, so two points on the same ray draw the whole ellipse.
  if (ccw) {
    while (sweep <= 0) sweep += 2 * M_PI;
  } else {
    while (sweep >= 0) sweep -= 2 * M_PI;
  }
  Figure f = ArcPoints(cx, cy, rx, ry, a0, sweep);
  switch (kind) {
    case ArcKind::Arc:
      EmitFigure(*dc, std::move(f), false, false);
      break;
    case ArcKind::ArcTo: {
      // Joins the current position to the start of the arc with a line, then leaves the position
      // at the arc's end.
      std::vector<std::pair<double, double>> pts(f.begin(), f.end());
      LinesFromCurrent(dc, pts);
      break;
    }
    case ArcKind::Pie:
      // The centre goes first, so closing the figure draws both radii. ArcPoints reserved room for
      // this point.
      f.insert(f.begin(), {cx, cy});
      EmitFigure(*dc, std::move(f), true, true);
      break;
    case ArcKind::Chord:
      // Closing the figure supplies the straight line between the arc's ends.
      EmitFigure(*dc, std::move(f), true, true);
      break;
  }
  return TRUE;
}

BOOL Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  DC* dc = D(hdc);
  if (!dc) return FALSE;
  if (Dispatch(dc, [&](GdiCall& c) { c.rect = RECT{x1, y1, x2, y2}; c.args[0] = x3, c.args[1] = y3, c.args[2] = x4, c.args[3] = y4; },
               GdiOp::Arc))
    return TRUE;
  return ArcShape(dc, x1, y1, x2, y2, x3, y3, x4, y4, ArcKind::Arc);
}
BOOL ArcTo(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  DC* dc = D(hdc);
  if (!dc) return FALSE;
  if (Dispatch(dc, [&](GdiCall& c) { c.rect = RECT{x1, y1, x2, y2}; c.args[0] = x3, c.args[1] = y3, c.args[2] = x4, c.args[3] = y4; },
               GdiOp::ArcTo))
    return TRUE;
  return ArcShape(dc, x1, y1, x2, y2, x3, y3, x4, y4, ArcKind::ArcTo);
}
BOOL Pie(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  DC* dc = D(hdc);
  if (!dc) return FALSE;
  if (Dispatch(dc, [&](GdiCall& c) { c.rect = RECT{x1, y1, x2, y2}; c.args[0] = x3, c.args[1] = y3, c.args[2] = x4, c.args[3] = y4; },
               GdiOp::Pie))
    return TRUE;
  return ArcShape(dc, x1, y1, x2, y2, x3, y3, x4, y4, ArcKind::Pie);
}
BOOL Chord(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  DC* dc = D(hdc);
  if (!dc) return FALSE;
  if (Dispatch(dc, [&](GdiCall& c) { c.rect = RECT{x1, y1, x2, y2}; c.args[0] = x3, c.args[1] = y3, c.args[2] = x4, c.args[3] = y4; },
               GdiOp::Chord))
    return TRUE;
  return ArcShape(dc, x1, y1, x2, y2, x3, y3, x4, y4, ArcKind::Chord);
}

BOOL AngleArc(HDC hdc, int x, int y, DWORD r, float StartAngle, float SweepAngle) {
  DC* dc = D(hdc);
  // The radius is passed on as a signed LONG below, so larger values are refused.
  if (!dc || r > 0x7FFFFFFF) return FALSE;
  if (Dispatch(dc, [&](GdiCall& c) { c.args[0] = x, c.args[1] = y, c.args[2] = LONG(r); c.fargs[0] = StartAngle, c.fargs[1] = SweepAngle; },
               GdiOp::AngleArc)) {
    // The arc's end is worked out here because LinesFromCurrent, which would otherwise move the
    // position, is not reached.
    double e = (StartAngle + SweepAngle) * M_PI / 180;
    dc->s.curPos = POINT{LONG(std::lround(x + r * std::cos(e))), LONG(std::lround(y - r * std::sin(e)))};
    return TRUE;
  }
  // Angles come in degrees, and the sign of the sweep alone sets the direction; the DC's arc
  // direction is not consulted.
  Figure f = ArcPoints(x, y, r, r, StartAngle * M_PI / 180, SweepAngle * M_PI / 180);
  std::vector<std::pair<double, double>> pts(f.begin(), f.end());
  return LinesFromCurrent(dc, pts);
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  DC* dc = D(hdc);
  if (!dc) return CLR_INVALID;
  if (Dispatch(dc, [&](GdiCall& c) { c.args[0] = x, c.args[1] = y, c.args[2] = LONG(color); }, GdiOp::SetPixel))
    return color;
  Painter p(*dc);
  if (!p.Ok()) return CLR_INVALID;
  POINT d = ToDevicePoint(*dc, x, y);
  // A pixel outside the clip counts as a failure, which SetPixelV turns into FALSE.
  if (!p.Visible(d.x, d.y)) return CLR_INVALID;
  uint32_t v = p.t.ToNative(color);
  // Pixel adds the DC origin itself, whereas reading through the target below needs it added by
  // hand.
  p.Pixel(d.x, d.y, [&](int, int, uint32_t) { return WithAlpha(p.t, v); });
  // the colour the pixel got (the nearest one a palette has)
  return p.t.ToColor(p.t.Get(d.x + dc->origin.x, d.y + dc->origin.y));
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color) { return SetPixel(hdc, x, y, color) != CLR_INVALID; }

COLORREF GetPixel(HDC hdc, int x, int y) {
  DC* dc = D(hdc);
  if (!dc) return CLR_INVALID;
  // Reads straight from the target and sends nothing to Dispatch. The painter serves only for the
  // target and the visibility test.
  Painter p(*dc);
  if (!p.Ok()) return CLR_INVALID;
  POINT d = ToDevicePoint(*dc, x, y);
  if (!p.Visible(d.x, d.y)) return CLR_INVALID;
  return p.t.ToColor(p.t.Get(d.x + dc->origin.x, d.y + dc->origin.y));
}

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  DC* dc = D(hdc);
  if (!dc) return FALSE;
  if (Dispatch(dc, [&](GdiCall& c) { c.rect = RECT{x, y, x + w, y + h}; c.rop = rop; }, GdiOp::PatBlt)) return TRUE;
  RECT d = ToDeviceRect(*dc, RECT{x, y, x + w, y + h});
  // The null brush selects the DC's own one.
  FillDeviceRect(*dc, d, nullptr, rop);
  return TRUE;
}

// ---- user32 rectangles -----------------------------------------------------------------------------

int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  DC* dc = D(hDC);
  if (!dc || !lprc) return FALSE;
  Brush* b = BrushOf(hbr);
  // An unknown brush fails before anything is dispatched, while an empty or inverted rectangle
  // further down succeeds without drawing.
  if (!b) return FALSE;
  if (Dispatch(dc, [&](GdiCall& c) { c.rect = *lprc; c.object = hbr; }, GdiOp::FillRect)) return TRUE;
  RECT r = *lprc;
  if (r.left >= r.right || r.top >= r.bottom) return TRUE;
  FillDeviceRect(*dc, ToDeviceRect(*dc, r), hbr, PATCOPY);
  return TRUE;
}

int FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  DC* dc = D(hDC);
  if (!dc || !lprc) return FALSE;
  if (!BrushOf(hbr)) return FALSE;
  if (Dispatch(dc, [&](GdiCall& c) { c.rect = *lprc; c.object = hbr; }, GdiOp::FrameRect)) return TRUE;
  RECT r = *lprc;
  if (r.left >= r.right || r.top >= r.bottom) return TRUE;
  RECT d = ToDeviceRect(*dc, r);
  // The frame is one device pixel thick whatever the mapping, since the edges are cut after
  // conversion. The side strips leave out the top and bottom rows already painted.
  FillDeviceRect(*dc, RECT{d.left, d.top, d.right, d.top + 1}, hbr, PATCOPY);
  FillDeviceRect(*dc, RECT{d.left, d.bottom - 1, d.right, d.bottom}, hbr, PATCOPY);
  FillDeviceRect(*dc, RECT{d.left, d.top + 1, d.left + 1, d.bottom - 1}, hbr, PATCOPY);
  FillDeviceRect(*dc, RECT{d.right - 1, d.top + 1, d.right, d.bottom - 1}, hbr, PATCOPY);
  return TRUE;
}

BOOL InvertRect(HDC hDC, const RECT* lprc) {
  DC* dc = D(hDC);
  if (!dc || !lprc) return FALSE;
  if (Dispatch(dc, [&](GdiCall& c) { c.rect = *lprc; }, GdiOp::InvertRect)) return TRUE;
  // The null brush does no harm: DSTINVERT does not depend on the pattern, so FillDeviceRect goes
  // ahead even if the selected brush is not valid.
  FillDeviceRect(*dc, ToDeviceRect(*dc, *lprc), nullptr, DSTINVERT);
  return TRUE;
}

// ---- paths --------------------------------------------------------------------------------------

BOOL BeginPath(HDC hdc) {
  DC* dc = D(hdc);
  if (!dc) return FALSE;
  Dispatch(dc, [](GdiCall&) {}, GdiOp::BeginPath);
  // Starting again throws away whatever path was there, finished or not.
  dc->path = PathData{};
  dc->path.open = true;
  return TRUE;
}
BOOL EndPath(HDC hdc) {
  DC* dc = D(hdc);
  if (!dc || !dc->path.open) return FALSE;
  Dispatch(dc, [](GdiCall&) {}, GdiOp::EndPath);
  dc->path.open = false;
  // This flag means the path is complete and ready for use. It says nothing of whether its figures
  // are closed, which figureClosed records.
  dc->path.closed = true;
  return TRUE;
}
BOOL AbortPath(HDC hdc) {
  DC* dc = D(hdc);
  if (!dc) return FALSE;
  Dispatch(dc, [](GdiCall&) {}, GdiOp::AbortPath);
  dc->path = PathData{};
  return TRUE;
}
BOOL CloseFigure(HDC hdc) {
  DC* dc = D(hdc);
  if (!dc || !dc->path.open) return FALSE;
  Dispatch(dc, [](GdiCall&) {}, GdiOp::CloseFigure);
  // Only the last figure is marked. The next line then starts a new figure, because PathAppend
  // does not extend a closed one.
  if (!dc->path.figureClosed.empty()) dc->path.figureClosed.back() = true;
  return TRUE;
}

static BOOL UsePath(HDC hdc, bool fill, bool stroke, GdiOp op) {
  DC* dc = D(hdc);
  // A path still open, or none at all, is refused: EndPath has to come first.
  if (!dc || !dc->path.closed) return FALSE;
  if (!Dispatch(dc, [](GdiCall&) {}, op)) {
    // The figures are already in device space, so the mapping in force now does not move them.
    // Filling comes first and takes no notice of the closed flags, which only the stroke needs.
    if (fill) FillFigures(*dc, dc->path.figures, static_cast<HBRUSH>(dc->s.brush));
    if (stroke) StrokeFigures(*dc, dc->path.figures, dc->path.figureClosed);
  }
  // The path is used up whether Dispatch or the code above painted it, so a second call fails
  // until a new path is made.
  dc->path = PathData{};
  return TRUE;
}
BOOL FillPath(HDC hdc) { return UsePath(hdc, true, false, GdiOp::FillPath); }
BOOL StrokePath(HDC hdc) { return UsePath(hdc, false, true, GdiOp::StrokePath); }
BOOL StrokeAndFillPath(HDC hdc) { return UsePath(hdc, true, true, GdiOp::StrokeAndFillPath); }

}  // namespace win
