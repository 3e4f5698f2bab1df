// DCs, object selection, coordinate spaces, regions and clipping.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <vector>

#include "gdi_test_util.h"
#include "win/internal/gdi_dc.h"
#include "win/internal/surface.h"

using namespace win;
using gditest::Canvas;
using gditest::S;

namespace {

// Drives device contexts, regions, clipping and PNG output through their public calls, then checks
// the result by reading back pixels, region rectangles or file bytes. Drawing tests paint on a
// small Canvas or directly on a detail::Surface, so an expected pixel can be worked out by hand
// from the coordinates. Rectangles are half-open: left and top belong to them, right and bottom do
// not. COLORREF values describe colours at the API, while surface pixels are compared as 32-bit
// words with alpha in the top byte. Tests that select their own pens, brushes or bitmaps put the
// old object back before deleting them, because deletion and bitmap selection depend on what a DC
// still holds.
const COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0);

// Takes logical units, so the DC's origin, mapping mode, world transform and clip all act on the
// rectangle. The brush is passed to FillRect rather than selected, so it can be deleted at once
// and the DC's own brush stays as it was.
void Fill(HDC dc, RECT r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

TEST(GdiDC, SaveAndRestoreBringBackAttributesAndObjects) {
  Canvas cv(4, 4);
  HPEN red = CreatePen(PS_SOLID, 1, kRed);
  HGDIOBJ stockPen = SelectObject(cv.dc, red);
  SetBkColor(cv.dc, RGB(1, 2, 3));
  SetViewportOrgEx(cv.dc, 5, 6, nullptr);
  // The first saved state holds the red pen, background RGB(1, 2, 3) and viewport origin (5, 6).
  // Everything changed from here on must be undone by the restore.
  int level = SaveDC(cv.dc);
  EXPECT_EQ(level, 1);
  SelectObject(cv.dc, GetStockObject(NULL_PEN));
  SetBkColor(cv.dc, kBlack);
  SetViewportOrgEx(cv.dc, 0, 0, nullptr);
  SaveDC(cv.dc);
  SetMapMode(cv.dc, MM_ANISOTROPIC);
  // A negative level counts back from the top of the stack. With two states saved, -2 reaches the
  // first one and drops both, which also undoes the map mode set after the second save.
  EXPECT_TRUE(RestoreDC(cv.dc, -2));  // both levels at once
  EXPECT_EQ(GetCurrentObject(cv.dc, OBJ_PEN), red);
  EXPECT_EQ(GetBkColor(cv.dc), RGB(1, 2, 3));
  POINT org;
  GetViewportOrgEx(cv.dc, &org);
  EXPECT_EQ(org.x, 5);
  EXPECT_EQ(GetMapMode(cv.dc), MM_TEXT);
  EXPECT_FALSE(RestoreDC(cv.dc, 1));  // nothing saved any more
  // The restore selected the red pen again, so it has to leave the DC before it is deleted.
  SelectObject(cv.dc, stockPen);
  DeleteObject(red);
}

TEST(GdiDC, DeletingASelectedObjectWaitsUntilItIsDeselected) {
  Canvas cv(2, 2);
  HBRUSH b = CreateSolidBrush(kRed);
  HGDIOBJ old = SelectObject(cv.dc, b);
  // Deleting a selected brush reports success but only marks it: the handle keeps its type and
  // PatBlt still paints red with it.
  EXPECT_TRUE(DeleteObject(b));
  EXPECT_EQ(GetObjectType(b), OBJ_BRUSH);  // still usable by the DC
  PatBlt(cv.dc, 0, 0, 2, 2, PATCOPY);
  EXPECT_EQ(cv.At(1, 1), kRed);
  // Taking the brush out of the DC completes the pending delete, so the handle then has no type
  // and a second DeleteObject fails.
  SelectObject(cv.dc, old);
  EXPECT_EQ(GetObjectType(b), 0u);
  EXPECT_FALSE(DeleteObject(b));
}

TEST(GdiDC, BitmapsAndDeviceCaps) {
  HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
  EXPECT_GT(GetDeviceCaps(screen, HORZRES), 0);
  HDC mem = CreateCompatibleDC(screen);
  // compatible with the memory DC's default 1x1 bitmap: monochrome, as in Windows
  HBITMAP mono = CreateCompatibleBitmap(mem, 8, 8);
  HBITMAP color = CreateCompatibleBitmap(screen, 8, 8);
  BITMAP bm;
  // GetObjectA returns the number of bytes it wrote, so a full BITMAP proves that bm is filled
  // before its fields are read.
  ASSERT_EQ(GetObjectA(mono, sizeof bm, &bm), int(sizeof bm));
  EXPECT_EQ(bm.bmBitsPixel, 1);
  GetObjectA(color, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  EXPECT_EQ(bm.bmWidth, 8);
  HGDIOBJ old = SelectObject(mem, color);
  // a bitmap lives in one DC at a time
  HDC other = CreateCompatibleDC(screen);
  EXPECT_EQ(SelectObject(other, color), nullptr);
  // a saved state of the first DC does not hold it
  SaveDC(mem);
  // Swapping the old bitmap back in frees color for the other DC, even though the state just saved
  // still names it.
  SelectObject(mem, old);
  EXPECT_NE(SelectObject(other, color), nullptr);
  // Puts mem's current bitmap in place of color in the other DC. Color must be free at this point,
  // since RestoreDC is about to select it into mem again.
  SelectObject(other, GetCurrentObject(mem, OBJ_BITMAP));
  RestoreDC(mem, -1);
  EXPECT_EQ(GetCurrentObject(mem, OBJ_BITMAP), color);
  SelectObject(mem, old);
  DeleteDC(other);
  DeleteDC(mem);
  DeleteDC(screen);
  DeleteObject(mono);
  DeleteObject(color);
}

TEST(GdiDC, SurfaceDCDrawsAtItsOriginInsideItsClip) {
  auto surface = std::make_shared<detail::Surface>(20, 10, 0xFFFFFFFF);
  // Origin and clip are both in surface coordinates. DC point (0, 0) is surface pixel (5, 2), and
  // the clip starts at that same pixel.
  HDC dc = detail::CreateSurfaceDC(surface, POINT{5, 2}, {RECT{5, 2, 12, 10}});
  // The rectangle runs well past the clip and the surface, so the clip alone decides where the
  // black ends: columns 5 to 11 and rows 2 to 9.
  Fill(dc, RECT{0, 0, 100, 100}, kBlack);
  // Pixels are stored row by row, 20 to a row, so (5, 2) is index 45.
  auto px = [&](int x, int y) { return surface->pixels[size_t(y) * 20 + size_t(x)]; };
  EXPECT_EQ(px(5, 2), 0xFF000000u);
  EXPECT_EQ(px(11, 9), 0xFF000000u);
  EXPECT_EQ(px(12, 5), 0xFFFFFFFFu);  // outside the clip
  EXPECT_EQ(px(4, 5), 0xFFFFFFFFu);
  EXPECT_EQ(px(6, 1), 0xFFFFFFFFu);
  RECT box;
  // The box is the clip shifted by the origin: 12 - 5 = 7 wide and 10 - 2 = 8 high.
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(S(box), "(0,0,7,8)");  // device coordinates of the DC
  DeleteDC(dc);
}

// Pixels are filled at their first use; a surface resized after it was drawn on starts afresh.
TEST(GdiDC, ASurfaceResizedAfterDrawingTakesItsNewFill) {
  auto surface = std::make_shared<detail::Surface>(4, 3, 0xFF00FF00u);
  EXPECT_EQ(surface->pixels.size(), 12u);
  // An empty clip list does not shut drawing out: the fill below still reaches the surface.
  HDC dc = detail::CreateSurfaceDC(surface, POINT{0, 0}, {});
  Fill(dc, RECT{0, 0, 2, 1}, kBlack);
  EXPECT_EQ(surface->pixels[0], 0xFF000000u);
  // The black fill covers columns 0 and 1 of the first row, so pixel 2 still shows the colour
  // given at construction.
  EXPECT_EQ(surface->pixels[2], 0xFF00FF00u);
  DeleteDC(dc);
  surface->Resize(2, 2, 0xFFFFFFFFu);
  ASSERT_EQ(surface->pixels.size(), 4u);
  for (uint32_t v : surface->pixels) EXPECT_EQ(v, 0xFFFFFFFFu);
  // Copying a surface copies its pixels: the write to the original on the next line must not show
  // in the copy.
  detail::Surface copy = *surface;
  surface->pixels[1] = 0;
  EXPECT_EQ(copy.pixels[1], 0xFFFFFFFFu);
}

TEST(GdiDC, MappingModesAndTransforms) {
  Canvas cv(100, 100);
  SetMapMode(cv.dc, MM_ANISOTROPIC);
  SetWindowExtEx(cv.dc, 1000, 1000, nullptr);
  // Ten logical units make one device pixel, and the negative height turns the y axis upward. With
  // the origin at device y 100, logical (500, 250) maps to x = 500 * 100 / 1000 = 50 and y = 100 -
  // 250 * 100 / 1000 = 75.
  SetViewportExtEx(cv.dc, 100, -100, nullptr);
  SetViewportOrgEx(cv.dc, 0, 100, nullptr);
  POINT p[2] = {{0, 0}, {500, 250}};
  LPtoDP(cv.dc, p, 2);
  EXPECT_EQ(p[0].x, 0);
  EXPECT_EQ(p[0].y, 100);
  EXPECT_EQ(p[1].x, 50);
  EXPECT_EQ(p[1].y, 75);
  DPtoLP(cv.dc, p, 2);
  EXPECT_EQ(p[1].x, 500);
  EXPECT_EQ(p[1].y, 250);
  // a y-up page: FillRect in logical units lands flipped
  Fill(cv.dc, RECT{0, 0, 100, 100}, kBlack);
  // Logical 0 to 100 is ten pixels each way, counted up from the bottom edge: columns 0 to 9, rows
  // 90 to 99. The four probes sit on both sides of those limits.
  EXPECT_EQ(cv.At(0, 99), kBlack);
  EXPECT_EQ(cv.At(9, 90), kBlack);
  EXPECT_EQ(cv.At(10, 90), kWhite);
  EXPECT_EQ(cv.At(5, 89), kWhite);
}

TEST(GdiDC, WorldTransformNeedsAdvancedModeAndRotates) {
  Canvas cv(20, 20);
  // Maps (x, y) to (19 - y, x). The bar with x 0 to 10 and y 0 to 3 therefore lands on x 16 to 19
  // and y 0 to 10.
  XFORM rot{0, 1, -1, 0, 19, 0};  // 90 degrees clockwise on screen, then right
  // A new DC is in compatible mode, where setting a world transform is refused. The mode has to be
  // switched first.
  EXPECT_FALSE(SetWorldTransform(cv.dc, &rot));
  SetGraphicsMode(cv.dc, GM_ADVANCED);
  ASSERT_TRUE(SetWorldTransform(cv.dc, &rot));
  EXPECT_EQ(SetGraphicsMode(cv.dc, GM_COMPATIBLE), 0);  // not with a transform in place
  Fill(cv.dc, RECT{0, 0, 10, 3}, kBlack);  // a wide bar becomes a tall one
  EXPECT_EQ(S(cv.Ink()), "(16,0,19,10)");
  // Once the transform is the identity again, the switch back is allowed and returns the mode that
  // was in force. The same call failed with 0 above.
  ModifyWorldTransform(cv.dc, nullptr, MWT_IDENTITY);
  EXPECT_EQ(SetGraphicsMode(cv.dc, GM_COMPATIBLE), GM_ADVANCED);
}

// ---- regions ----------------------------------------------------------------------------------

std::vector<RECT> Rects(HRGN r) {
  // With a null buffer GetRegionData returns the size it needs, and the second call fills a buffer
  // of that size.
  DWORD n = GetRegionData(r, 0, nullptr);
  std::vector<char> buf(n);
  GetRegionData(r, n, reinterpret_cast<RGNDATA*>(buf.data()));
  RGNDATAHEADER h;
  std::memcpy(&h, buf.data(), sizeof h);
  std::vector<RECT> out(h.nCount);
  // The rectangles follow the header directly. Both are copied out with memcpy, so nothing is read
  // through a typed pointer into the char buffer.
  std::memcpy(out.data(), buf.data() + sizeof h, h.nCount * sizeof(RECT));
  return out;
}

TEST(GdiRegion, CombineModes) {
  // Each case lists points that must lie in the result and points that must not. The operands are
  // (0,0,10,10) and (5,5,15,15), so AND leaves the single rectangle (5,5,10,10), while the other
  // modes leave shapes that need several.
  struct Case {
    int mode;
    int complexity;
    std::vector<POINT> inside, outside;
  } cases[] = {
      {RGN_AND, SIMPLEREGION, {{5, 5}, {9, 9}}, {{0, 0}, {12, 12}, {10, 5}}},
      {RGN_OR, COMPLEXREGION, {{0, 0}, {12, 12}, {9, 9}}, {{14, 0}, {0, 14}}},
      {RGN_XOR, COMPLEXREGION, {{0, 0}, {12, 12}}, {{5, 5}, {9, 9}}},
      {RGN_DIFF, COMPLEXREGION, {{0, 0}, {4, 9}}, {{5, 5}, {12, 12}}},
  };
  for (const Case& c : cases) {
    // CombineRgn writes into a region that already exists, so d starts as an empty one. For
    // RGN_DIFF the order counts: the result is a without b.
    HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), d = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.complexity) << c.mode;
    for (POINT p : c.inside) EXPECT_TRUE(PtInRegion(d, p.x, p.y)) << c.mode << " " << p.x << "," << p.y;
    for (POINT p : c.outside) EXPECT_FALSE(PtInRegion(d, p.x, p.y)) << c.mode << " " << p.x << "," << p.y;
    DeleteObject(a);
    DeleteObject(b);
    DeleteObject(d);
  }
}

TEST(GdiRegion, RectangleListsAreBandedAndComparable) {
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), u = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(u, a, b, RGN_OR);
  std::vector<RECT> rs = Rects(u);
  // The union is cut into bands wherever its horizontal extent changes, at y 5 and y 10. In the
  // middle band the two squares overlap and merge into one rectangle from 0 to 15.
  ASSERT_EQ(rs.size(), 3u);
  EXPECT_EQ(S(rs[0]), "(0,0,10,5)");
  EXPECT_EQ(S(rs[1]), "(0,5,15,10)");
  EXPECT_EQ(S(rs[2]), "(5,10,15,15)");
  RECT box;
  GetRgnBox(u, &box);
  EXPECT_EQ(S(box), "(0,0,15,15)");
  // the same area built another way is equal
  HRGN v = CreateRectRgn(5, 5, 15, 15), w = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(w, v, a, RGN_OR);
  EXPECT_TRUE(EqualRgn(u, w));
  OffsetRgn(w, 1, 0);
  EXPECT_FALSE(EqualRgn(u, w));
  // Probe shares pixel (14, 14) with the region, and one shared pixel is enough. Away starts at x
  // 15, the excluded right edge, so it shares none.
  RECT probe{14, 14, 20, 20}, away{15, 0, 20, 4};
  EXPECT_TRUE(RectInRegion(u, &probe));
  EXPECT_FALSE(RectInRegion(u, &away));
  for (HRGN r : {a, b, u, v, w}) DeleteObject(r);
}

TEST(GdiRegion, PolygonFillModesAndEllipses) {
  // two overlapping squares drawn the same way round: WINDING fills the overlap, ALTERNATE not
  POINT pts[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}, {15, 5}, {15, 15}, {5, 15}};
  // Splits the eight points into two polygons of four, each closed by itself.
  INT counts[] = {4, 4};
  HRGN alt = CreatePolyPolygonRgn(pts, counts, 2, ALTERNATE);
  HRGN wind = CreatePolyPolygonRgn(pts, counts, 2, WINDING);
  EXPECT_FALSE(PtInRegion(alt, 7, 7));
  EXPECT_TRUE(PtInRegion(wind, 7, 7));
  EXPECT_TRUE(PtInRegion(alt, 2, 2));
  EXPECT_FALSE(PtInRegion(alt, 10, 2));  // right edge excluded
  HRGN e = CreateEllipticRgn(0, 0, 20, 10);
  RECT box;
  GetRgnBox(e, &box);
  EXPECT_EQ(S(box), "(0,0,20,10)");
  EXPECT_TRUE(PtInRegion(e, 10, 5));
  // The bounding box is the full (0,0,20,10), yet its corner pixels lie outside the curve.
  EXPECT_FALSE(PtInRegion(e, 0, 0));
  EXPECT_FALSE(PtInRegion(e, 19, 9));
  // symmetric left to right and top to bottom
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(PtInRegion(e, x, y), PtInRegion(e, 19 - x, 9 - y)) << x << "," << y;
  for (HRGN r : {alt, wind, e}) DeleteObject(r);
}

// An ellipse's outline (the ellipse less the one inside it), made row by row, is the difference
// of the two ellipses' regions: boxes of any order and size, thin, empty, far apart, and rows cut.
TEST(GdiRegion, EllipseRingIsTheDifferenceOfItsEllipses) {
  // The fixed seed makes each run produce the same boxes, so the round number printed by a failed
  // check is enough to find the case again.
  std::mt19937 rng(5);
  auto any = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int rings = 0;
  for (int i = 0; i < 2000; ++i) {
    // Rounds take turns between tiny, medium and large coordinates.
    const int reach = i % 3 == 0 ? 6 : i % 3 == 1 ? 60 : 400;
    // The four sides are drawn independently, so left may exceed right and top may exceed bottom.
    const RECT outer{any(-reach, reach), any(-reach, reach), any(-reach, reach), any(-reach, reach)};
    const int w = any(0, reach / 2 + 1);
    // Every seventh round takes an unrelated inner box, which may lie outside the outer one. The
    // others inset each side by w: (0,0,10,6) with w 2 gives (2,2,8,4). With w 0 both ellipses are
    // equal and the ring is empty, and a large w turns the inner box inside out.
    const RECT inner = i % 7 == 0 ? RECT{any(-reach, reach), any(-reach, reach), any(-reach, reach), any(-reach, reach)}
                                  : RECT{outer.left + w, outer.top + w, outer.right - w, outer.bottom - w};
    // Every fifth round cuts the rows at random limits, which may be the wrong way round.
    // Otherwise the limits of 2^27 either way lie far beyond any box made here.
    const int rowMin = i % 5 == 0 ? any(-reach, reach) : -(1 << 27), rowMax = i % 5 == 0 ? any(-reach, reach) : 1 << 27;
    const std::vector<RECT> ring = detail::RgnEllipseRing(outer, inner, rowMin, rowMax);
    // Builds the same shape the long way, as two full ellipse regions and their difference. The
    // ring must match it rectangle by rectangle, in the same order and with the same banding.
    const std::vector<RECT> want =
        detail::RgnCombine(detail::RgnEllipse(outer.left, outer.top, outer.right, outer.bottom, rowMin, rowMax),
                           detail::RgnEllipse(inner.left, inner.top, inner.right, inner.bottom, rowMin, rowMax), RGN_DIFF);
    ASSERT_EQ(ring.size(), want.size()) << i;
    for (size_t k = 0; k < ring.size(); ++k)
      ASSERT_TRUE(ring[k].left == want[k].left && ring[k].top == want[k].top && ring[k].right == want[k].right &&
                  ring[k].bottom == want[k].bottom)
          << i << " " << k;
    rings += !ring.empty();
  }
  // Guards the comparison itself: if most rounds gave empty rings, equal results would prove
  // little.
  EXPECT_GT(rings, 1000);
  // an ellipse taller than the rows made: the same rows of both
  const RECT tall{0, -100000, 40, 100000}, in{1, -99999, 39, 99999};
  // No row limits are passed here, so the defaults apply to both sides. The rectangle counts are
  // compared, not the rectangles.
  EXPECT_EQ(detail::RgnEllipseRing(tall, in).size(),
            detail::RgnCombine(detail::RgnEllipse(0, -100000, 40, 100000), detail::RgnEllipse(1, -99999, 39, 99999), RGN_DIFF).size());
}

TEST(GdiRegion, PaintingRegionsFollowsTheirPixels) {
  Canvas cv(16, 12);
  HRGN round = CreateRoundRectRgn(1, 1, 15, 11, 6, 6);
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  // FillRgn and PtInRegion have to agree on every pixel of the canvas, inside the shape and
  // outside it.
  ASSERT_TRUE(FillRgn(cv.dc, round, black));
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(cv.At(x, y) == kBlack, bool(PtInRegion(round, x, y))) << x << "," << y;
  EXPECT_FALSE(PtInRegion(round, 1, 1));  // rounded corner
  EXPECT_TRUE(PtInRegion(round, 8, 1));
  // a one-pixel frame of a rectangle region is its outline
  cv.Clear(kWhite);
  HRGN box = CreateRectRgn(2, 2, 8, 6);
  FrameRgn(cv.dc, box, black, 1, 1);
  // The region is 6 by 4, so its outline is two rows of 6 plus two more pixels on each of the 2
  // rows between: 12 + 4 = 16.
  EXPECT_EQ(cv.Count(kBlack), 16);
  EXPECT_EQ(cv.At(4, 4), kWhite);
  EXPECT_EQ(S(cv.Ink()), "(2,2,8,6)");
  // Inverting swaps frame and interior, so the white middle turns black.
  InvertRgn(cv.dc, box);
  EXPECT_EQ(cv.At(4, 4), kBlack);
  DeleteObject(round);
  DeleteObject(box);
}

TEST(GdiRegion, ExtCreateRegionRejectsShortData) {
  HRGN r = CreateRectRgn(1, 2, 3, 4);
  DWORD n = GetRegionData(r, 0, nullptr);
  std::vector<char> buf(n);
  ASSERT_EQ(GetRegionData(r, n, reinterpret_cast<RGNDATA*>(buf.data())), n);
  HRGN copy = ExtCreateRegion(nullptr, n, reinterpret_cast<RGNDATA*>(buf.data()));
  EXPECT_TRUE(EqualRgn(r, copy));
  // The header still announces one rectangle, but the length given is a byte too short to hold it,
  // so no region is made.
  EXPECT_EQ(ExtCreateRegion(nullptr, n - 1, reinterpret_cast<RGNDATA*>(buf.data())), nullptr);
  DeleteObject(r);
  DeleteObject(copy);
}

TEST(GdiClip, IntersectExcludeAndSelect) {
  Canvas cv(20, 20);
  // GetClipRgn copies the clip into an existing region. It returns 0 when the DC has no clip and 1
  // when it has one.
  HRGN probe = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(cv.dc, probe), 0);  // none yet
  IntersectClipRect(cv.dc, 2, 2, 18, 18);
  // Cutting a hole out of the rectangle leaves a shape that one rectangle cannot describe, hence
  // COMPLEXREGION. The clip box further down is still the outer (2,2,18,18), hole included.
  EXPECT_EQ(ExcludeClipRect(cv.dc, 5, 5, 10, 10), COMPLEXREGION);
  Fill(cv.dc, RECT{0, 0, 20, 20}, kBlack);
  EXPECT_EQ(cv.At(1, 1), kWhite);
  EXPECT_EQ(cv.At(2, 2), kBlack);
  EXPECT_EQ(cv.At(7, 7), kWhite);
  EXPECT_EQ(cv.At(17, 17), kBlack);
  EXPECT_EQ(cv.At(18, 18), kWhite);
  EXPECT_EQ(GetClipRgn(cv.dc, probe), 1);
  EXPECT_TRUE(PtInRegion(probe, 2, 2));
  EXPECT_FALSE(PtInRegion(probe, 7, 7));
  RECT box;
  GetClipBox(cv.dc, &box);
  EXPECT_EQ(S(box), "(2,2,18,18)");
  // SaveDC keeps the clip; clearing it with a null region
  SaveDC(cv.dc);
  SelectClipRgn(cv.dc, nullptr);
  EXPECT_EQ(GetClipRgn(cv.dc, probe), 0);
  RestoreDC(cv.dc, -1);
  EXPECT_EQ(GetClipRgn(cv.dc, probe), 1);
  // the clip is in device units: a viewport origin does not move it
  SetViewportOrgEx(cv.dc, 3, 0, nullptr);
  cv.Clear(kWhite);
  // The restore brought the old clip back. Without removing it, the next call would intersect with
  // (2,2,18,18) and its hole instead of starting fresh.
  SelectClipRgn(cv.dc, nullptr);
  IntersectClipRect(cv.dc, 0, 0, 2, 2);  // logical: device 3..5
  // With the origin at 3, logical -3 to 17 is device 0 to 20, the full width. The white pixels at
  // 2 and 5 are therefore the work of the clip.
  Fill(cv.dc, RECT{-3, 0, 17, 20}, kRed);
  EXPECT_EQ(cv.At(2, 0), kWhite);
  EXPECT_EQ(cv.At(3, 0), kRed);
  EXPECT_EQ(cv.At(5, 0), kWhite);
  DeleteObject(probe);
}

TEST(GdiDC, BadHandlesAndArgumentsFailCleanly) {
  // Made-up numbers that no create call here returned. Each function must report failure in its
  // own way: FALSE, a null handle or 0.
  HDC bad = reinterpret_cast<HDC>(static_cast<intptr_t>(0x1234));
  HGDIOBJ junk = reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(0x5678));
  RECT r{0, 0, 4, 4};
  POINT pts[2] = {{0, 0}, {1, 1}};
  EXPECT_FALSE(LineTo(bad, 1, 1));
  EXPECT_FALSE(Rectangle(nullptr, 0, 0, 1, 1));
  EXPECT_FALSE(FillRect(bad, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
  EXPECT_FALSE(BitBlt(bad, 0, 0, 1, 1, bad, 0, 0, SRCCOPY));
  EXPECT_FALSE(TextOutA(bad, 0, 0, "x", 1));
  EXPECT_EQ(DrawTextA(bad, "x", 1, &r, 0), 0);
  EXPECT_EQ(SelectObject(bad, GetStockObject(BLACK_PEN)), nullptr);
  EXPECT_FALSE(DeleteObject(junk));
  EXPECT_EQ(GetObjectType(junk), 0u);
  EXPECT_EQ(GetObjectA(junk, 0, nullptr), 0);
  EXPECT_FALSE(DeleteDC(bad));
  Canvas cv(4, 4);
  EXPECT_EQ(SelectObject(cv.dc, junk), nullptr);
  EXPECT_FALSE(FillRect(cv.dc, &r, static_cast<HBRUSH>(junk)));
  // One point makes no line, so the call fails just as it does with a null array.
  EXPECT_FALSE(Polyline(cv.dc, pts, 1));
  EXPECT_FALSE(Polyline(cv.dc, nullptr, 2));
  EXPECT_FALSE(PolyBezier(cv.dc, pts, 2));  // 1 + 3n points
  EXPECT_FALSE(TextOutA(cv.dc, 0, 0, nullptr, 3));
  EXPECT_EQ(CreatePatternBrush(nullptr), nullptr);
  EXPECT_EQ(CreateHatchBrush(99, 0), nullptr);
  BITMAPINFO bi{};
  // At 4 bytes a pixel this asks for 40,000,000,000 bytes, more than 32-bit size arithmetic can
  // hold.
  bi.bmiHeader.biWidth = 100000;
  bi.bmiHeader.biHeight = 100000;
  bi.bmiHeader.biBitCount = 32;
  // Starts out non-null so that the check after the call can tell that a failed creation sets the
  // pointer to null.
  void* bits = reinterpret_cast<void*>(1);
  EXPECT_EQ(CreateDIBSection(cv.dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);  // too large
  EXPECT_EQ(bits, nullptr);
  bi.bmiHeader.biWidth = 2;
  bi.bmiHeader.biHeight = 2;
  // The size is now harmless, so the failure comes from the bit count, which no DIB format uses.
  bi.bmiHeader.biBitCount = 7;
  EXPECT_EQ(CreateDIBSection(cv.dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  // All 4 x 4 pixels are still white, so none of the rejected calls on this canvas left a partial
  // drawing.
  EXPECT_EQ(cv.Count(RGB(255, 255, 255)), 16);  // nothing was drawn
}

TEST(GdiPng, SavesBitmapsAndSurfaces) {
  Canvas cv(7, 3);
  Fill(cv.dc, RECT{0, 0, 3, 3}, kRed);
  std::string path = ::testing::TempDir() + "gdi_png_test.png";
  ASSERT_TRUE(SaveBitmapPNG(cv.bmp, path));
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
  // The 8-byte signature and the 25-byte header chunk make 33 bytes, which also keeps the fixed
  // offsets below within the vector.
  ASSERT_GT(bytes.size(), 33u);
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 1, bytes.begin() + 4), (std::vector<unsigned char>{'P', 'N', 'G'}));
  // PNG stores numbers with the high byte first, so a small width or height shows in the last of
  // its four bytes: 19 for bytes 16 to 19, and 23 for bytes 20 to 23.
  EXPECT_EQ(bytes[19], 7);   // width
  EXPECT_EQ(bytes[23], 3);   // height
  EXPECT_EQ(bytes[25], 2);   // colour type: RGB, the picture is opaque
  EXPECT_TRUE(SaveDCPNG(cv.dc, path));
  EXPECT_FALSE(SaveBitmapPNG(cv.bmp, "/nonexistent-dir/x.png"));
  // A default-constructed surface has no picture to write, so saving it must fail even though the
  // path is writable.
  detail::Surface empty;
  EXPECT_FALSE(detail::SaveSurfacePNG(empty, path));
  std::remove(path.c_str());
}

// The pixels of a PNG file as 8-bit RGBA, or empty when it cannot be read.
std::vector<uint8_t> PngPixels(const std::string& path, unsigned& width, unsigned& height) {
  png_image image{};
  // libpng checks the version field, so it has to be set before reading begins.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  // Set between the two read steps, this makes libpng convert to four channels. An RGB file then
  // gets alpha 255 and can be compared with the same code as an RGBA one. PNG_IMAGE_SIZE depends
  // on it too, so the buffer is sized afterwards.
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> px(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, px.data(), 0, nullptr)) return {};
  // Reached after a successful read. On failure the caller's width and height keep their old
  // values.
  width = image.width, height = image.height;
  return px;
}

// A large picture is compressed in parts on threads: the pixels read back are those of the
// picture compressed in one piece, opaque (RGB) or not (RGBA), in any number of parts.
TEST(GdiPng, PicturesCompressedInPartsReadBackTheSame) {
  const std::string one = ::testing::TempDir() + "gdi_png_one.png", parted = ::testing::TempDir() + "gdi_png_parts.png";
  for (bool alpha : {false, true}) {
    detail::Surface s(701, 403, 0);
    uint32_t seed = 1;
    for (size_t i = 0; i < s.pixels.size(); ++i) {
      // Unsigned arithmetic wraps at 2^32, so the sequence is well defined and the same on each
      // run.
      seed = seed * 1103515245u + 12345u;
      // runs of one colour, gradients and noise, so that parts hold long and short matches
      const uint32_t rgb = (i / 997) % 3 == 0 ? 0x336699u : (i / 997) % 3 == 1 ? uint32_t(i * 2654435761u) >> 8 : seed >> 8;
      // The pattern changes every 997 pixels while a row has 701, so the changes fall at different
      // columns from row to row. Alpha takes the noisy top byte of seed, or 0xFF for the opaque
      // picture.
      s.pixels[i] = (alpha ? (seed >> 24) : 0xFFu) << 24 | (rgb & 0xFFFFFF);
    }
    // The picture written as one part is the reference for the others.
    ASSERT_TRUE(detail::SaveSurfacePNG(s, one, 1));
    unsigned w1 = 0, h1 = 0;
    const std::vector<uint8_t> want = PngPixels(one, w1, h1);
    ASSERT_EQ(want.size(), size_t(701) * 403 * 4);
    EXPECT_EQ(w1, 701u);
    EXPECT_EQ(h1, 403u);
    // The first pixel's alpha must come through unchanged, or as 255 when the picture is opaque.
    EXPECT_EQ(want[3], alpha ? uint8_t(s.pixels[0] >> 24) : 0xFF);
    // 1000 asks for more parts than the picture has rows (403), and 0 must work as a count as
    // well.
    for (int parts : {0, 7, 1000}) {
      ASSERT_TRUE(detail::SaveSurfacePNG(s, parted, parts)) << parts;
      // Reset for each file, so that a failed read also shows up in the size checks.
      unsigned w = 0, h = 0;
      EXPECT_TRUE(PngPixels(parted, w, h) == want) << parts << " parts, alpha " << alpha;
      EXPECT_EQ(w, 701u);
      EXPECT_EQ(h, 403u);
    }
  }
  std::remove(one.c_str());
  std::remove(parted.c_str());
}

}  // namespace
