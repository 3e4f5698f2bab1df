// Regions as banded rectangle lists, and the clip of a DC.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "win/gdi.h"
#include "win/internal/gdi_dc.h"

namespace win {
namespace detail {

namespace {

using Spans = std::vector<std::pair<int, int>>;

// The x intervals of a rectangle list over the band [y0, y1), merged and sorted.
Spans BandSpans(const std::vector<RECT>& rs, int y0, int y1) {
  // Only rectangles that cover the whole band count. This loses nothing because RgnCombine cuts
  // bands at each top and bottom edge, so a rectangle either spans a band or misses it.
  Spans out;
  for (const RECT& r : rs)
    if (r.top <= y0 && r.bottom >= y1 && r.left < r.right) out.emplace_back(r.left, r.right);
  std::sort(out.begin(), out.end());
  Spans merged;
  for (auto& s : out) {
    // The test is <= and not <, so touching spans join too: [0,5) and [5,9) become [0,9). Sorting
    // by left edge first means that comparing with the last merged span is enough.
    if (!merged.empty() && s.first <= merged.back().second)
      merged.back().second = std::max(merged.back().second, s.second);
    else
      merged.push_back(s);
  }
  return merged;
}

// Cuts the x axis at each edge of both inputs and decides every piece by its left end, as coverage
// cannot change inside a piece. With a = [0,10), b = [4,6) and RGN_DIFF the cuts are 0, 4, 6, 10;
// [0,4) and [6,10) are kept and [4,6) is dropped.
Spans CombineSpans(const Spans& a, const Spans& b, int mode) {
  // walk all edges; in-a / in-b flags decide coverage
  std::vector<int> xs;
  for (auto& s : a) xs.push_back(s.first), xs.push_back(s.second);
  for (auto& s : b) xs.push_back(s.first), xs.push_back(s.second);
  std::sort(xs.begin(), xs.end());
  // Duplicate edges would produce zero-width pieces, so they are removed before the walk.
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  auto in = [](const Spans& sp, int x) {
    for (auto& s : sp)
      if (s.first <= x && x < s.second) return true;
    return false;
  };
  Spans out;
  for (size_t i = 0; i + 1 < xs.size(); ++i) {
    int x = xs[i];
    bool ia = in(a, x), ib = in(b, x), keep = false;
    switch (mode) {
      case RGN_AND: keep = ia && ib; break;
      case RGN_OR: keep = ia || ib; break;
      case RGN_XOR: keep = ia != ib; break;
      case RGN_DIFF: keep = ia && !ib; break;
      // Any other mode keeps the coverage of a and ignores b.
      default: keep = ia; break;
    }
    if (!keep) continue;
    // Joins a kept piece to its left neighbour, so an edge that lies inside the result does not
    // split it. Emit relies on this when it compares the spans of two bands.
    if (!out.empty() && out.back().second == x)
      out.back().second = xs[i + 1];
    else
      out.emplace_back(x, xs[i + 1]);
  }
  return out;
}

// Appends one band of rectangles, or stretches the previous band down when it has identical spans.
// Callers must pass bands from top to bottom with sorted, merged spans. lastBand holds indices
// into out, not pointers, because out may reallocate as it grows.
void Emit(std::vector<RECT>& out, std::vector<size_t>& lastBand, const Spans& sp, int y0, int y1) {
  // merge with the previous band when it has the same spans and touches
  if (!lastBand.empty() && out[lastBand[0]].bottom == y0 && lastBand.size() == sp.size()) {
    bool same = true;
    for (size_t i = 0; i < sp.size(); ++i)
      if (out[lastBand[i]].left != sp[i].first || out[lastBand[i]].right != sp[i].second) same = false;
    if (same) {
      // Rows 0..1 and 1..2 that both hold [3,8) end up as the single rectangle {3,0,8,2}.
      for (size_t i : lastBand) out[i].bottom = y1;
      return;
    }
  }
  lastBand.clear();
  for (auto& s : sp) {
    lastBand.push_back(out.size());
    out.push_back(RECT{s.first, y0, s.second, y1});
  }
}

}  // namespace

// Cuts the plane into horizontal bands at every top and bottom of both lists, combines the x spans
// within each band and lets Emit join equal neighbours. The result is ordered top to bottom, then
// left to right, without overlaps, even when the inputs overlap. Empty or inverted input
// rectangles add no cuts and no coverage; callers with unordered corners go through RgnNormalize
// first.
std::vector<RECT> RgnCombine(const std::vector<RECT>& a, const std::vector<RECT>& b, int mode) {
  std::vector<int> ys;
  for (const RECT& r : a)
    if (r.left < r.right && r.top < r.bottom) ys.push_back(r.top), ys.push_back(r.bottom);
  for (const RECT& r : b)
    if (r.left < r.right && r.top < r.bottom) ys.push_back(r.top), ys.push_back(r.bottom);
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<RECT> out;
  std::vector<size_t> last;
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    int y0 = ys[i], y1 = ys[i + 1];
    Spans sp = CombineSpans(BandSpans(a, y0, y1), BandSpans(b, y0, y1), mode);
    if (sp.empty()) {
      // A band without coverage ends the run, so the next band starts fresh rectangles instead of
      // stretching those above the gap.
      last.clear();
      continue;
    }
    Emit(out, last, sp, y0, y1);
  }
  return out;
}

// Puts corners in order, so {10,0,0,5} becomes {0,0,10,5}, then unites the list with nothing. That
// union drops empty rectangles, removes overlaps and gives the banded order.
std::vector<RECT> RgnNormalize(const std::vector<RECT>& rects) {
  std::vector<RECT> fixed;
  for (RECT r : rects) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    fixed.push_back(r);
  }
  return RgnCombine(fixed, {}, RGN_OR);
}

// Turns per-row span lists into a banded region, where rows[i] is the one-pixel row at top + i.
// The spans may come unsorted, overlapping or empty, since each row is cleaned here before it
// reaches Emit.
std::vector<RECT> RgnFromSpans(const std::vector<std::vector<std::pair<int, int>>>& rows, int top) {
  std::vector<RECT> out;
  std::vector<size_t> last;
  for (size_t i = 0; i < rows.size(); ++i) {
    Spans sorted = rows[i];
    std::sort(sorted.begin(), sorted.end());
    Spans merged;
    for (auto& s : sorted) {
      if (s.first >= s.second) continue;
      if (!merged.empty() && s.first <= merged.back().second)
        merged.back().second = std::max(merged.back().second, s.second);
      else
        merged.push_back(s);
    }
    if (merged.empty()) {
      last.clear();
      continue;
    }
    Emit(out, last, merged, top + int(i), top + int(i) + 1);
  }
  return out;
}

// Pixels (x, y) whose point lies inside the polygons: rows at integer y, x in [left crossing, right crossing).
std::vector<RECT> RgnPolygon(const std::vector<std::vector<std::pair<double, double>>>& polys, int fillMode,
                             int rowMin, int rowMax) {
  double minY = 1e18, maxY = -1e18;
  for (auto& p : polys)
    for (auto& v : p) minY = std::min(minY, v.second), maxY = std::max(maxY, v.second);
  // Still true when there are no points, because the starting limits are inverted.
  if (minY > maxY) return {};
  // Clamping happens while the limits are still doubles, so huge coordinates are cut to the row
  // range before the conversion to int.
  minY = std::max(minY, double(rowMin));
  maxY = std::min(maxY, double(rowMax));
  if (minY >= maxY) return {};
  // Row y belongs to the shape when minY <= y < maxY. Limits of 0.5 and 3.0 give y0 = 1 and y1 =
  // 3, so rows 1 and 2.
  int y0 = int(std::ceil(minY)), y1 = int(std::ceil(maxY));
  if (y1 - y0 > 1 << 16) y1 = y0 + (1 << 16);
  std::vector<Spans> rows(size_t(std::max(0, y1 - y0)));
  // The edges that reach the rows, by their top; each row looks only at the edges it crosses.
  struct Edge {
    // x is the crossing at the top end and slope is the change of x per row, so the crossing at
    // row y is x + (y - top) * slope. dir is 1 for an edge drawn towards larger y and -1 for one
    // drawn upwards.
    double top, bottom, x, slope;
    int dir;
  };
  std::vector<Edge> edges;
  for (auto& p : polys) {
    size_t n = p.size();
    for (size_t i = 0; i < n; ++i) {
      auto a = p[i], b = p[(i + 1) % n];
      // A horizontal edge crosses no row and would divide by zero in the slope, so it is left out.
      // Its two neighbours still close the shape.
      if (!std::isfinite(a.first) || !std::isfinite(a.second) || !std::isfinite(b.first) || !std::isfinite(b.second) ||
          a.second == b.second)
        continue;
      int dir = a.second < b.second ? 1 : -1;
      if (dir < 0) std::swap(a, b);
      if (b.second <= y0 || a.second >= y1) continue;
      edges.push_back({a.second, b.second, a.first, (b.first - a.first) / (b.second - a.second), dir});
    }
  }
  // Sorted by top so that one forward pass with next can activate the edges as the rows advance.
  std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.top < r.top; });
  struct Cross {
    double x;
    int dir;
  };
  std::vector<Cross> xs;
  // These pointers stay valid because edges is not changed after the sort.
  std::vector<const Edge*> active;
  size_t next = 0;
  // Rounds a crossing up to the first pixel at or right of it. The clamp to 2^30 either way keeps
  // the cast to int in range, and the 1e-9 absorbs rounding noise: a crossing of 3.0000000001
  // gives column 3, not 4.
  auto column = [](double x) { return int(std::ceil(std::clamp(x, -1073741824.0, 1073741824.0) - 1e-9)); };
  for (int y = y0; y < y1; ++y) {
    while (next < edges.size() && edges[next].top <= y) active.push_back(&edges[next++]);
    // An edge counts for top <= y < bottom. A vertex where one edge ends and the next begins is
    // thus crossed once, which keeps the crossings paired.
    std::erase_if(active, [y](const Edge* e) { return e->bottom <= y; });
    xs.clear();
    for (const Edge* e : active)
      if (y >= e->top) xs.push_back({e->x + (y - e->top) * e->slope, e->dir});
    std::sort(xs.begin(), xs.end(), [](const Cross& l, const Cross& r) { return l.x < r.x; });
    Spans& row = rows[size_t(y - y0)];
    int wind = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      wind += xs[i].dir;
      // Between crossings i and i + 1, WINDING fills where the sum of directions is not zero,
      // while the other mode fills every second gap. Two nested squares drawn the same way give
      // sums 1, 2, 1, so WINDING fills all three gaps and the other mode leaves the middle one
      // open.
      bool inside = fillMode == WINDING ? wind != 0 : (i % 2) == 0;
      if (!inside) continue;
      int l = column(xs[i].x), r = column(xs[i + 1].x);
      if (l < r) row.emplace_back(l, r);
    }
  }
  return RgnFromSpans(rows, y0);
}

namespace {

// The rows of the ellipse inscribed in [l, r) x [t, b), by pixel centres, within [rowMin, rowMax)
// (at most 2^16 of them).
class EllipseRows {
 public:
  EllipseRows(int l, int t, int r, int b, int rowMin, int rowMax) : l_(l), r_(r) {
    if (l_ > r_) std::swap(l_, r_);
    if (t > b) std::swap(t, b);
    // The differences are taken in 64 bits because r - l may not fit an int. On an empty box first
    // and last both stay 0, so loops over the rows do nothing.
    if (int64_t(r_) - l_ <= 0 || int64_t(b) - t <= 0) return;
    cx_ = (double(l_) + r_) / 2.0, cy_ = (double(t) + b) / 2.0, ax_ = (double(r_) - l_) / 2.0, ay_ = (double(b) - t) / 2.0;
    first = std::max(t, rowMin), last = std::min(b, rowMax);
    if (last - first > 1 << 16) last = first + (1 << 16);
  }
  // Row y's pixels [x0, x1); false when it has none.
  bool Span(int y, int& x0, int& x1) const {
    if (y < first || y >= last) return false;
    // Rows are tested at their centre, y + 0.5, scaled so that the ellipse reaches from -1 to 1.
    double dy = (y + 0.5 - cy_) / ay_;
    double q = 1 - dy * dy;
    // Past the top or bottom of the curve q is negative and has no root. The negated form also
    // rejects NaN.
    if (!(q >= 0)) return false;
    double half = ax_ * std::sqrt(q);
    // Keeps the pixels whose centre x + 0.5 lies within half of cx_. For a 4 by 4 box, row 0 has
    // dy = -0.75 and half of about 1.32, giving x0 = 1 and x1 = 3, while row 1 gives the full 0 to
    // 4.
    x0 = std::max(int(std::ceil(cx_ - half - 0.5)), l_);
    x1 = std::min(int(std::floor(cx_ + half - 0.5)) + 1, r_);
    return x0 < x1;
  }
  int first = 0, last = 0;  // rows

 private:
  int l_, r_;
  double cx_ = 0, cy_ = 0, ax_ = 0, ay_ = 0;
};

}  // namespace

// The ellipse inscribed in [l, r) x [t, b), by pixel centres.
std::vector<RECT> RgnEllipse(int l, int t, int r, int b, int rowMin, int rowMax) {
  const EllipseRows rows(l, t, r, b, rowMin, rowMax);
  std::vector<RECT> out;
  std::vector<size_t> last;
  Spans sp;
  for (int y = rows.first; y < rows.last; ++y) {
    int x0, x1;
    if (!rows.Span(y, x0, x1)) {
      last.clear();
      continue;
    }
    sp.assign(1, {x0, x1});
    Emit(out, last, sp, y, y + 1);
  }
  return out;
}

// Subtracts the inner ellipse from the outer one row by row, so a row yields zero, one or two
// spans. Outer [0,10) with inner [3,7) gives [0,3) and [7,10).
std::vector<RECT> RgnEllipseRing(const RECT& outer, const RECT& inner, int rowMin, int rowMax) {
  const EllipseRows a(outer.left, outer.top, outer.right, outer.bottom, rowMin, rowMax);
  const EllipseRows b(inner.left, inner.top, inner.right, inner.bottom, rowMin, rowMax);
  std::vector<RECT> out;
  std::vector<size_t> last;
  Spans sp;
  for (int y = a.first; y < a.last; ++y) {
    int x0, x1, i0, i1;
    sp.clear();
    if (a.Span(y, x0, x1)) {
      // An inner row that is absent or lies fully to one side removes nothing. Without this check
      // the cuts below would produce spans outside the outer ellipse.
      if (!b.Span(y, i0, i1) || i1 <= x0 || i0 >= x1) {
        sp.emplace_back(x0, x1);
      } else {
        if (x0 < i0) sp.emplace_back(x0, i0);
        if (i1 < x1) sp.emplace_back(i1, x1);
      }
    }
    if (sp.empty()) {
      last.clear();
      continue;
    }
    Emit(out, last, sp, y, y + 1);
  }
  return out;
}

// Builds the shape from one w by h ellipse: its upper rows shape the top corners, its lower rows
// the bottom corners, and the rows between are full width. w and h are the full size of the corner
// ellipse, taken without sign and limited to the sides of the rectangle.
std::vector<RECT> RgnRoundRect(int l, int t, int r, int b, int w, int h, int rowMin, int rowMax) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  // sides and distances in 64 bits: a rectangle may span more than an int
  w = int(std::min<int64_t>(std::llabs(w), int64_t(r) - l));
  h = int(std::min<int64_t>(std::llabs(h), int64_t(b) - t));
  int first = std::max(t, rowMin), last = std::min(b, rowMax);
  if (last - first > 1 << 16) last = first + (1 << 16);
  if (first >= last) return {};
  // A corner ellipse under two pixels in either direction cannot round anything, so the result is
  // the plain rectangle, cut to the row range.
  if (w < 2 || h < 2) return RgnNormalize({RECT{l, first, r, last}});
  std::vector<RECT> corners = RgnEllipse(0, 0, w, h);
  std::vector<Spans> rows;
  int hh = h / 2;
  for (int y = first; y < last; ++y) {
    const int64_t fromTop = int64_t(y) - t, fromBottom = int64_t(b) - 1 - y;
    // Picks the ellipse row for y, or -1 for a straight row. With t = 0, b = 10 and h = 4, row 1
    // uses ellipse row 1, row 9 uses row 3 and row 5 is straight. Distances are measured from t
    // and b, not from first and last, so cutting the row range does not move the corners.
    int ey = fromTop < hh ? int(fromTop) : (fromBottom < hh ? int(h - 1 - fromBottom) : -1);
    Spans sp;
    if (ey < 0) {
      sp.emplace_back(l, r);
    } else {
      // width of the ellipse row ey
      int x0 = w, x1 = 0;
      for (const RECT& c : corners)
        if (c.top <= ey && ey < c.bottom) x0 = std::min<int>(x0, c.left), x1 = std::max<int>(x1, c.right);
      // The limits start inverted, so an ellipse row without pixels fails this test and leaves the
      // row empty.
      if (x0 < x1) {
        // The left inset is x0 and the right inset is w - x1. With w = 4 and an ellipse row of
        // [1,3), one pixel is taken off each side.
        int left = l + x0, right = r - (w - x1);
        if (left < right) sp.emplace_back(left, right);
      }
    }
    rows.push_back(sp);
  }
  return RgnFromSpans(rows, first);
}

// Returns the smallest rectangle around the list, or an all-zero one when the list is empty.
RECT RgnBox(const std::vector<RECT>& rects) {
  if (rects.empty()) return RECT{0, 0, 0, 0};
  RECT b = rects[0];
  for (const RECT& r : rects) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

// Judges by the number of rectangles alone, so the list must already be merged: one rectangle
// stored as two pieces would count as complex.
int RgnComplexity(const std::vector<RECT>& rects) {
  return rects.empty() ? NULLREGION : rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace detail

using namespace detail;

namespace {

HRGN NewRegion(std::vector<RECT> rects) {
  auto r = std::make_unique<Region>();
  r->rects = std::move(rects);
  return static_cast<HRGN>(AddObject(std::move(r)));
}

// Resolves a handle to its region. Callers treat a null result as a bad handle.
Region* R(HRGN h) { return Lookup<Region>(h, OBJ_REGION); }

// Works on its own copy, so the caller's list stays as it was. Shifting all rectangles alike
// preserves their band order.
std::vector<RECT> Offset(std::vector<RECT> rs, int dx, int dy) {
  for (RECT& r : rs) r.left += dx, r.right += dx, r.top += dy, r.bottom += dy;
  return rs;
}

}  // namespace

HRGN CreateRectRgn(int x1, int y1, int x2, int y2) { return NewRegion(RgnNormalize({RECT{x1, y1, x2, y2}})); }
HRGN CreateRectRgnIndirect(const RECT* r) { return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : nullptr; }
HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h) {
  return NewRegion(RgnRoundRect(x1, y1, x2, y2, w, h));
}
HRGN CreateEllipticRgn(int x1, int y1, int x2, int y2) { return NewRegion(RgnEllipse(x1, y1, x2, y2)); }
HRGN CreateEllipticRgnIndirect(const RECT* r) {
  return r ? CreateEllipticRgn(r->left, r->top, r->right, r->bottom) : nullptr;
}

// The points of all polygons lie one after another in pptl, and pc[i] says how many belong to
// polygon i. Any fill mode other than WINDING is taken as ALTERNATE.
HRGN CreatePolyPolygonRgn(const POINT* pptl, const INT* pc, int cPoly, int iMode) {
  if (!pptl || !pc || cPoly <= 0) return nullptr;
  std::vector<std::vector<std::pair<double, double>>> polys;
  const POINT* p = pptl;
  for (int i = 0; i < cPoly; ++i) {
    if (pc[i] < 0) return nullptr;
    std::vector<std::pair<double, double>> poly;
    for (int k = 0; k < pc[i]; ++k) poly.emplace_back(p[k].x, p[k].y);
    // Advances even when the polygon is dropped below for having fewer than three points, as the
    // next one starts after it.
    p += pc[i];
    if (poly.size() >= 3) polys.push_back(std::move(poly));
  }
  return NewRegion(RgnPolygon(polys, iMode == WINDING ? WINDING : ALTERNATE));
}

// Fewer than three points yields a valid handle to an empty region, not null; only a null pointer
// or a negative count fails.
HRGN CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode) {
  if (!pptl || cPoint < 0) return nullptr;
  INT n = cPoint;
  return CreatePolyPolygonRgn(pptl, &n, 1, iMode);
}

HRGN ExtCreateRegion(const XFORM* lpx, DWORD nCount, const RGNDATA* lpData) {
  if (!lpData || nCount < sizeof(RGNDATAHEADER)) return nullptr;
  const RGNDATAHEADER& h = lpData->rdh;
  if (h.iType != RDH_RECTANGLES || h.dwSize < sizeof(RGNDATAHEADER)) return nullptr;
  // The sum is done in 64 bits because the product can exceed a DWORD: 0x10000000 rectangles of 16
  // bytes would wrap to 0 in 32 bits and pass the test.
  if (uint64_t(h.dwSize) + uint64_t(h.nCount) * sizeof(RECT) > nCount) return nullptr;
  std::vector<RECT> rs(h.nCount);
  // The rectangles start at dwSize, which may be larger than the header structure.
  if (h.nCount) std::memcpy(rs.data(), reinterpret_cast<const char*>(lpData) + h.dwSize, h.nCount * sizeof(RECT));
  if (lpx) {
    Matrix m{lpx->eM11, lpx->eM12, lpx->eM21, lpx->eM22, lpx->eDx, lpx->eDy};
    for (RECT& r : rs) {
      double ax, ay, bx, by;
      m.Apply(r.left, r.top, ax, ay);
      m.Apply(r.right, r.bottom, bx, by);
      // A mirroring transform swaps the corners, so min and max restore the order: edges 2 and 5
      // scaled by -1 become -5 and -2.
      r = RECT{LONG(std::lround(std::min(ax, bx))), LONG(std::lround(std::min(ay, by))),
               LONG(std::lround(std::max(ax, bx))), LONG(std::lround(std::max(ay, by)))};
    }
  }
  return NewRegion(RgnNormalize(rs));
}

BOOL SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom) {
  Region* r = R(hrgn);
  if (!r) return FALSE;
  r->rects = RgnNormalize({RECT{left, top, right, bottom}});
  return TRUE;
}

// The destination must already be a region, and it may also be one of the sources, because the
// combined list is complete before it is assigned. RGN_COPY returns before the second source is
// looked up, so that handle may be null.
int CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode) {
  Region* d = R(hrgnDst);
  Region* a = R(hrgnSrc1);
  if (!d || !a) return ERROR;
  if (iMode == RGN_COPY) {
    d->rects = a->rects;
    return RgnComplexity(d->rects);
  }
  Region* b = R(hrgnSrc2);
  if (!b || iMode < RGN_AND || iMode > RGN_DIFF) return ERROR;
  d->rects = RgnCombine(a->rects, b->rects, iMode);
  return RgnComplexity(d->rects);
}

int OffsetRgn(HRGN hrgn, int x, int y) {
  Region* r = R(hrgn);
  if (!r) return ERROR;
  r->rects = Offset(r->rects, x, y);
  return RgnComplexity(r->rects);
}

// Right and bottom edges are exclusive: a region of {0,0,10,10} contains x = 9 but not x = 10.
BOOL PtInRegion(HRGN hrgn, int x, int y) {
  Region* r = R(hrgn);
  if (!r) return FALSE;
  for (const RECT& q : r->rects)
    if (x >= q.left && x < q.right && y >= q.top && y < q.bottom) return TRUE;
  return FALSE;
}

BOOL RectInRegion(HRGN hrgn, const RECT* lprect) {
  Region* r = R(hrgn);
  if (!r || !lprect) return FALSE;
  // Corners are ordered in a local copy because the caller's rectangle is const. The strict
  // comparisons below mean that merely touching an edge is not an overlap.
  RECT a = *lprect;
  if (a.left > a.right) std::swap(a.left, a.right);
  if (a.top > a.bottom) std::swap(a.top, a.bottom);
  for (const RECT& q : r->rects)
    if (a.left < q.right && a.right > q.left && a.top < q.bottom && a.bottom > q.top) return TRUE;
  return FALSE;
}

int GetRgnBox(HRGN hrgn, RECT* lprc) {
  Region* r = R(hrgn);
  if (!r || !lprc) return ERROR;
  *lprc = RgnBox(r->rects);
  return RgnComplexity(r->rects);
}

BOOL EqualRgn(HRGN hrgn1, HRGN hrgn2) {
  Region* a = R(hrgn1);
  Region* b = R(hrgn2);
  if (!a || !b) return ERROR;
  // Compares covered area instead of the lists, so the same shape cut into different rectangles
  // still matches.
  return RgnCombine(a->rects, b->rects, RGN_XOR).empty() ? TRUE : FALSE;
}

// A null buffer asks for the size, so callers can call once to allocate and again to fetch. A
// buffer that is too small returns 0 and is left untouched. The rectangles follow directly after
// the header.
DWORD GetRegionData(HRGN hrgn, DWORD nCount, RGNDATA* lpRgnData) {
  Region* r = R(hrgn);
  if (!r) return 0;
  DWORD need = DWORD(sizeof(RGNDATAHEADER) + r->rects.size() * sizeof(RECT));
  if (!lpRgnData) return need;
  if (nCount < need) return 0;
  RGNDATAHEADER h;
  h.nCount = DWORD(r->rects.size());
  h.nRgnSize = DWORD(r->rects.size() * sizeof(RECT));
  h.rcBound = RgnBox(r->rects);
  std::memcpy(static_cast<void*>(lpRgnData), &h, sizeof h);
  if (!r->rects.empty())
    std::memcpy(reinterpret_cast<char*>(lpRgnData) + sizeof h, r->rects.data(), r->rects.size() * sizeof(RECT));
  return need;
}

// Region painting: logical coordinates, offset by the page transform's translation (as GDI does).
static std::vector<RECT> RegionToDevice(DC& dc, const std::vector<RECT>& rs) {
  std::vector<RECT> out;
  for (const RECT& r : rs) out.push_back(ToDeviceRect(dc, r));
  // Mapping can make rectangles overlap, flip or collapse through rounding, so the list is rebuilt
  // into merged bands before it is painted.
  return RgnNormalize(out);
}

// A true result from Dispatch ends the call as a success without painting here; otherwise the
// region is mapped to device rectangles and filled. PaintRgn, InvertRgn and FrameRgn follow the
// same pattern.
BOOL FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr) {
  DC* dc = LookupDC(hdc);
  Region* r = R(hrgn);
  if (!dc || !r || !LookupObject(hbr)) return FALSE;
  // Each rectangle is passed as two consecutive points, top left and then bottom right, so the
  // number of points is twice the number of rectangles.
  if (Dispatch(dc, [&](GdiCall& c) { c.object = hbr, c.points = {}, c.rect = RgnBox(r->rects); c.counts = {};
                 for (const RECT& q : r->rects) c.points.push_back({q.left, q.top}), c.points.push_back({q.right, q.bottom}); },
               GdiOp::FillRgn))
    return TRUE;
  FillDeviceRects(*dc, RegionToDevice(*dc, r->rects), hbr);
  return TRUE;
}

BOOL PaintRgn(HDC hdc, HRGN hrgn) {
  DC* dc = LookupDC(hdc);
  Region* r = R(hrgn);
  if (!dc || !r) return FALSE;
  if (Dispatch(dc, [&](GdiCall& c) { for (const RECT& q : r->rects) c.points.push_back({q.left, q.top}), c.points.push_back({q.right, q.bottom}); },
               GdiOp::PaintRgn))
    return TRUE;
  // Takes the brush currently selected in the DC, where FillRgn takes one from its caller.
  FillDeviceRects(*dc, RegionToDevice(*dc, r->rects), static_cast<HBRUSH>(dc->s.brush));
  return TRUE;
}

BOOL InvertRgn(HDC hdc, HRGN hrgn) {
  DC* dc = LookupDC(hdc);
  Region* r = R(hrgn);
  if (!dc || !r) return FALSE;
  if (Dispatch(dc, [&](GdiCall& c) { for (const RECT& q : r->rects) c.points.push_back({q.left, q.top}), c.points.push_back({q.right, q.bottom}); },
               GdiOp::InvertRgn))
    return TRUE;
  // This depends on RegionToDevice removing overlaps: a pixel covered by two rectangles would be
  // inverted twice and look unchanged.
  for (const RECT& q : RegionToDevice(*dc, r->rects)) FillDeviceRect(*dc, q, nullptr, DSTINVERT);
  return TRUE;
}

BOOL FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h) {
  DC* dc = LookupDC(hdc);
  Region* r = R(hrgn);
  if (!dc || !r || !LookupObject(hbr)) return FALSE;
  if (Dispatch(dc, [&](GdiCall& c) { c.object = hbr; c.args[0] = w, c.args[1] = h;
                 for (const RECT& q : r->rects) c.points.push_back({q.left, q.top}), c.points.push_back({q.right, q.bottom}); },
               GdiOp::FrameRgn))
    return TRUE;
  // the frame is the region minus the region eroded by w and h
  std::vector<RECT> eroded = r->rects;
  // Intersecting the region with its shifted copies keeps only pixels whose neighbours up to w
  // away on both sides are inside. For [0,10) and w = 2 this leaves [2,8), so the frame is [0,2)
  // and [8,10). All steps between -w and w are needed, since the outermost shifts alone could jump
  // over a narrow gap.
  for (int dx = -w; dx <= w; ++dx) eroded = RgnCombine(eroded, Offset(r->rects, dx, 0), RGN_AND);
  for (int dy = -h; dy <= h; ++dy) eroded = RgnCombine(eroded, Offset(r->rects, 0, dy), RGN_AND);
  // The frame is computed in logical units and mapped afterwards, so its thickness scales with the
  // DC's transform.
  FillDeviceRects(*dc, RegionToDevice(*dc, RgnCombine(r->rects, eroded, RGN_DIFF)), hbr);
  return TRUE;
}

// ---- clipping ----------------------------------------------------------------------------------

int ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode) {
  DC* dc = LookupDC(hdc);
  if (!dc) return ERROR;
  Region* r = hrgn ? R(hrgn) : nullptr;
  if (hrgn && !r) return ERROR;
  if (!r && mode != RGN_COPY) return ERROR;
  // The result of Dispatch is ignored, unlike in the painting calls, because the clip kept in the
  // DC has to be updated either way.
  Dispatch(dc, [&](GdiCall& c) { c.args[0] = mode;
             if (r) for (const RECT& q : r->rects) c.points.push_back({q.left, q.top}), c.points.push_back({q.right, q.bottom});
             c.object = hrgn; }, GdiOp::ExtSelectClipRgn);
  if (!r) {
    dc->s.clip.reset();
  } else if (mode == RGN_COPY) {
    // Copies the rectangles, so later changes to the region do not affect the DC.
    dc->s.clip = r->rects;
  } else {
    if (mode < RGN_AND || mode > RGN_DIFF) return ERROR;
    // without a clip region the whole device counts as the current clip
    std::vector<RECT> cur;
    if (dc->s.clip) {
      cur = *dc->s.clip;
    } else {
      PixelTarget t = dc->Target();
      // The stored clip is relative to the DC's origin, so the target's bounds are shifted back by
      // it: a width of 100 with origin 10 runs from -10 to 90.
      cur = {RECT{-dc->origin.x, -dc->origin.y, t.width - dc->origin.x, t.height - dc->origin.y}};
      // With no valid target there are no bounds to start from, so a square reaching 2^27 each way
      // is used.
      if (!t.Valid()) cur = {RECT{-(1 << 27), -(1 << 27), 1 << 27, 1 << 27}};
    }
    dc->s.clip = RgnCombine(cur, r->rects, mode);
  }
  // The returned complexity describes the effective clip, which can differ from the list just
  // stored.
  std::vector<RECT> eff = dc->EffectiveClip();
  return RgnComplexity(eff);
}

int SelectClipRgn(HDC hdc, HRGN hrgn) { return ExtSelectClipRgn(hdc, hrgn, RGN_COPY); }

// Shared body of IntersectClipRect and ExcludeClipRect. The rectangle arrives in logical units and
// is mapped to device units before it is combined with the current clip, or with the whole target
// when no clip is set.
static int ClipRect(HDC hdc, int left, int top, int right, int bottom, int mode, GdiOp op) {
  DC* dc = LookupDC(hdc);
  if (!dc) return ERROR;
  Dispatch(dc, [&](GdiCall& c) { c.rect = RECT{left, top, right, bottom}; }, op);
  RECT d = ToDeviceRect(*dc, RECT{left, top, right, bottom});
  std::vector<RECT> cur;
  if (dc->s.clip) {
    cur = *dc->s.clip;
  } else {
    PixelTarget t = dc->Target();
    cur = {t.Valid() ? RECT{-dc->origin.x, -dc->origin.y, t.width - dc->origin.x, t.height - dc->origin.y}
                     : RECT{-(1 << 27), -(1 << 27), 1 << 27, 1 << 27}};
  }
  // An empty result is still stored as a clip, so GetClipRgn then returns 1 with an empty region,
  // not 0.
  dc->s.clip = RgnCombine(cur, {d}, mode);
  return RgnComplexity(dc->EffectiveClip());
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return ClipRect(hdc, left, top, right, bottom, RGN_AND, GdiOp::IntersectClipRect);
}
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return ClipRect(hdc, left, top, right, bottom, RGN_DIFF, GdiOp::ExcludeClipRect);
}

int OffsetClipRgn(HDC hdc, int x, int y) {
  DC* dc = LookupDC(hdc);
  if (!dc) return ERROR;
  Dispatch(dc, [&](GdiCall& c) { c.args[0] = x, c.args[1] = y; }, GdiOp::OffsetClipRgn);
  if (dc->s.clip) {
    // The offset is a distance, so only the scale applies and not the translation. With a scale of
    // 1.5, x = 3 becomes 4.5 and rounds to 5. Without a clip there is nothing to move.
    double sx = DeviceScaleX(*dc), sy = DeviceScaleY(*dc);
    dc->s.clip = Offset(*dc->s.clip, int(std::lround(x * sx)), int(std::lround(y * sy)));
  }
  return RgnComplexity(dc->EffectiveClip());
}

int GetClipBox(HDC hdc, RECT* lprect) {
  DC* dc = LookupDC(hdc);
  if (!dc || !lprect) return ERROR;
  std::vector<RECT> eff = dc->EffectiveClip();
  // Without a target the stored clip is reported instead. It is already relative to the origin,
  // which is why the next step subtracts the origin only for a valid target.
  if (!dc->Target().Valid() && dc->s.clip) eff = *dc->s.clip;
  RECT b = RgnBox(eff);
  if (dc->Target().Valid()) b.left -= dc->origin.x, b.right -= dc->origin.x, b.top -= dc->origin.y, b.bottom -= dc->origin.y;
  // DPtoLP may mirror an axis, so the two converted corners are put back in order when the result
  // is written.
  POINT pts[2] = {{b.left, b.top}, {b.right, b.bottom}};
  DPtoLP(hdc, pts, 2);
  *lprect = RECT{std::min(pts[0].x, pts[1].x), std::min(pts[0].y, pts[1].y), std::max(pts[0].x, pts[1].x),
                 std::max(pts[0].y, pts[1].y)};
  return RgnComplexity(eff);
}

// Returns -1 for a bad handle, 0 when no clip is set, leaving hrgn unchanged, and 1 after copying
// the clip. The copy holds the stored device coordinates, not logical ones.
int GetClipRgn(HDC hdc, HRGN hrgn) {
  DC* dc = LookupDC(hdc);
  Region* r = R(hrgn);
  if (!dc || !r) return -1;
  if (!dc->s.clip) return 0;
  r->rects = *dc->s.clip;
  return 1;
}

BOOL PtVisible(HDC hdc, int x, int y) {
  DC* dc = LookupDC(hdc);
  if (!dc) return FALSE;
  POINT p = ToDevicePoint(*dc, x, y);
  // The effective clip counts from the target's corner, so the DC's origin is added to the device
  // point before the test.
  p.x += dc->origin.x;
  p.y += dc->origin.y;
  for (const RECT& q : dc->EffectiveClip())
    if (p.x >= q.left && p.x < q.right && p.y >= q.top && p.y < q.bottom) return TRUE;
  return FALSE;
}

BOOL RectVisible(HDC hdc, const RECT* lprect) {
  DC* dc = LookupDC(hdc);
  if (!dc || !lprect) return FALSE;
  RECT d = ToDeviceRect(*dc, *lprect);
  // Moves the rectangle into the target's coordinates, as PtVisible does with its point. One
  // overlapping clip rectangle is enough, so partly visible counts as visible.
  d.left += dc->origin.x, d.right += dc->origin.x, d.top += dc->origin.y, d.bottom += dc->origin.y;
  for (const RECT& q : dc->EffectiveClip())
    if (d.left < q.right && d.right > q.left && d.top < q.bottom && d.bottom > q.top) return TRUE;
  return FALSE;
}

}  // namespace win
