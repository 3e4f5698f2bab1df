// GDI internals: the objects behind the handles, device contexts and pixel targets.
// A DC is a target (a window surface or a bitmap) plus an origin, a clip and a state; every drawing
// call goes through Dispatch first, where a recording DC (an enhanced metafile) sees it.
#pragma once
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "win/gdi.h"
#include "win/internal/surface.h"

namespace win::detail {

struct GdiObject {
  explicit GdiObject(DWORD t) : type(t), serial(NextSerial()) {}
  virtual ~GdiObject() = default;
  DWORD type;
  uint64_t serial;  // unique for the process's life: a handle reused at a freed object's address is another object
  bool stock = false;
  int selections = 0;        // DCs that have it selected
  bool deletePending = false;  // DeleteObject while selected
  int8_t stockIndex = -1;      // the GetStockObject slot of a stock object

 private:
  static uint64_t NextSerial() {
    static std::atomic<uint64_t> next{0};
    return ++next;
  }
};

struct Pen : GdiObject {
  Pen() : GdiObject(OBJ_PEN) {}
  int style = PS_SOLID;  // PS_SOLID .. PS_INSIDEFRAME
  int width = 0;         // logical width; 0 and 1 draw one pixel
  COLORREF color = 0;
  DWORD extStyle = 0;    // full ExtCreatePen style (caps, joins, type); 0 for CreatePen
  bool ext = false;
  bool dcPen = false;    // DC_PEN: uses the DC's pen colour
  std::vector<DWORD> userStyle;
};

struct Bitmap;

struct Brush : GdiObject {
  Brush() : GdiObject(OBJ_BRUSH) {}
  UINT style = BS_SOLID;
  COLORREF color = 0;
  int hatch = 0;
  bool dcBrush = false;
  // Pattern brushes keep a copy of the bitmap's pixels as colours (0x00BBGGRR) or, for monochrome
  // bitmaps, as 0/1 indices drawn in the DC's text (0) and background (1) colours.
  int patWidth = 0, patHeight = 0;
  bool patMono = false;
  std::vector<uint32_t> pattern;
};

struct Font : GdiObject {
  Font() : GdiObject(OBJ_FONT) {}
  LOGFONTW lf;
};

struct Bitmap : GdiObject {
  Bitmap() : GdiObject(OBJ_BITMAP) {}
  int width = 0, height = 0, bpp = 32;
  int stride = 0;        // bytes per row, a multiple of 4 for DIBs, 2 for device bitmaps
  bool topDown = true;
  bool dib = false;      // a DIB section (colour table used for 1-bit sources)
  std::vector<uint8_t> storage;
  RGBQUAD palette[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  std::vector<RGBQUAD> colors;  // 4- and 8-bit DIBs
  bool rgb565 = false;          // 16-bit DIBs: 5-6-5 instead of 5-5-5
  uint8_t* Row(int y) { return storage.data() + size_t(topDown ? y : height - 1 - y) * size_t(stride); }
};

struct Region : GdiObject {
  Region() : GdiObject(OBJ_REGION) {}
  std::vector<RECT> rects;  // y-x banded, disjoint, sorted
};

// A view of the pixels a DC draws into. Values are "native": 0xAARRGGBB for 4- to 32-bit targets
// (alpha 0xFF below 32 bits; 4- and 8-bit pixels map to their colour table, the nearest entry when
// written), 0x00000000 or 0x00FFFFFF (index 0 or 1) for 1-bit targets.
struct PixelTarget {
  uint8_t* bits = nullptr;
  int width = 0, height = 0;
  ptrdiff_t stride = 0;  // may be negative (bottom-up)
  int bpp = 32;
  uint32_t pal[2] = {0x000000, 0xFFFFFF};  // 1-bit: the colours (0x00RRGGBB) of the indices
  bool monoDib = false;
  bool opaque = false;  // window surfaces: alpha always 0xFF
  const RGBQUAD* colors = nullptr;  // 4- and 8-bit
  int ncolors = 0;
  bool rgb565 = false;

  bool Valid() const { return bits && width > 0 && height > 0; }
  uint32_t Get(int x, int y) const;
  void Set(int x, int y, uint32_t v);
  uint32_t ToNative(COLORREF c) const;
  COLORREF ToColor(uint32_t v) const;
};

enum class GdiOp {
  SaveDC, RestoreDC, SelectObject, DeleteObject, SetBkColor, SetBkMode, SetTextColor, SetROP2, SetPolyFillMode,
  SetStretchBltMode, SetBrushOrgEx, SetArcDirection, SetTextAlign, SetTextCharacterExtra, SetMapMode,
  SetViewportOrgEx, SetWindowOrgEx, SetViewportExtEx, SetWindowExtEx, SetGraphicsMode, SetWorldTransform,
  ModifyWorldTransform, SelectClipRgn, ExtSelectClipRgn, IntersectClipRect, ExcludeClipRect, OffsetClipRgn,
  MoveToEx, LineTo, Polyline, PolylineTo, PolyPolyline, Polygon, PolyPolygon, PolyBezier, PolyBezierTo,
  Rectangle, RoundRect, Ellipse, Arc, ArcTo, Pie, Chord, AngleArc, SetPixel, FillRect, FrameRect, InvertRect,
  FillRgn, FrameRgn, PaintRgn, InvertRgn, PatBlt, BitBlt, StretchBlt, MaskBlt, TransparentBlt, AlphaBlend,
  GradientFill, StretchDIBits, SetDIBitsToDevice, ExtTextOut, BeginPath, EndPath, AbortPath, CloseFigure,
  FillPath, StrokePath, StrokeAndFillPath, SetDCBrushColor, SetDCPenColor,
};

// The arguments of one call, as the recorder needs them (logical coordinates as given).
struct GdiCall {
  GdiOp op = GdiOp::SaveDC;
  std::vector<POINT> points;
  // The caller's points, for calls that pass their array on unchanged (Points() reads either).
  const POINT* pointData = nullptr;
  size_t pointCount = 0;
  std::vector<INT> counts;
  RECT rect{};
  RECT rect2{};
  std::array<LONG, 12> args{};
  float fargs[2] = {0, 0};
  XFORM xform;
  DWORD rop = 0;
  UINT flags = 0;
  HGDIOBJ object = nullptr;
  HDC source = nullptr;
  std::u16string text;
  std::vector<INT> dx;
  std::vector<TRIVERTEX> vertices;
  std::vector<ULONG> mesh;
  const BITMAPINFO* bmi = nullptr;  // StretchDIBits / SetDIBitsToDevice
  const void* bits = nullptr;

  std::span<const POINT> Points() const {
    return pointData ? std::span<const POINT>(pointData, pointCount) : std::span<const POINT>(points);
  }
};

struct DC;

// Receives every call made on a recording DC. Record returns true when the call is fully handled
// (nothing is drawn); a recorder over a reference surface returns false to draw too.
class DCRecorder {
 public:
  virtual ~DCRecorder() = default;
  virtual bool Record(DC& dc, const GdiCall& call) = 0;
  // SelectObject, the most frequent call, without building a GdiCall.
  virtual bool RecordSelect(DC& dc, HGDIOBJ object) {
    GdiCall call;
    call.op = GdiOp::SelectObject;
    call.object = object;
    return Record(dc, call);
  }
};

struct PathData {
  bool open = false;      // between BeginPath and EndPath
  bool closed = false;    // EndPath done, path available
  std::vector<std::vector<std::pair<double, double>>> figures;  // device coordinates
  std::vector<bool> figureClosed;
};

// The pixels of a bitmap as a target.
PixelTarget BitmapView(Bitmap& bm);

struct DCState {
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  COLORREF textColor = RGB(0, 0, 0);
  int rop2 = R2_COPYPEN;
  int polyFillMode = ALTERNATE;
  int stretchMode = BLACKONWHITE;
  POINT brushOrg{0, 0};
  int arcDirection = AD_COUNTERCLOCKWISE;
  UINT textAlign = 0;
  int charExtra = 0;
  int mapMode = MM_TEXT;
  POINT windowOrg{0, 0};
  SIZE windowExt{1, 1};
  POINT viewportOrg{0, 0};
  SIZE viewportExt{1, 1};
  int graphicsMode = GM_COMPATIBLE;
  XFORM world;
  HGDIOBJ pen = nullptr, brush = nullptr, font = nullptr, bitmap = nullptr;
  std::optional<std::vector<RECT>> clip;  // device coordinates; none = no clip region
  POINT curPos{0, 0};
  COLORREF dcBrushColor = RGB(255, 255, 255);
  COLORREF dcPenColor = RGB(0, 0, 0);
};

struct DC {
  DWORD type = OBJ_DC;  // OBJ_DC, OBJ_MEMDC or OBJ_ENHMETADC
  DCState s;
  std::vector<DCState> saved;
  std::shared_ptr<Surface> surface;  // window and display DCs
  POINT origin{0, 0};                // device (0,0) in target coordinates
  std::optional<std::vector<RECT>> sysClip;  // target coordinates
  std::shared_ptr<DCRecorder> recorder;
  PathData path;
  int logPixels = 96;
  uint64_t serial = 0;

  Bitmap* SelectedBitmap() const;
  PixelTarget Target() const;
  // The clip in target coordinates (surface bounds, system clip and clip region), y-x banded.
  std::vector<RECT> EffectiveClip() const;
  // The same for the target t (Target()) into out, from the last answer while nothing it was made
  // of has changed.
  void EffectiveClip(const PixelTarget& t, std::vector<RECT>& out) const;

 private:
  struct ClipMemo {
    bool valid = false;
    const uint8_t* bits = nullptr;
    int width = 0, height = 0;
    POINT origin{0, 0};
    std::optional<std::vector<RECT>> sysClip, clip;
    std::vector<RECT> rects;
  };
  mutable ClipMemo clipMemo_;
};

// Handle table (the thread's own inside a ThreadGdiScope).
bool ThreadScoped();  // inside a ThreadGdiScope
void EndThreadText();  // the text state of a scope's thread is given back for the next scope
DC* LookupDC(HDC h);
GdiObject* LookupObject(HGDIOBJ h);
template <class T>
T* Lookup(HGDIOBJ h, DWORD type) {
  GdiObject* o = LookupObject(h);
  return o && o->type == type ? static_cast<T*>(o) : nullptr;
}
HGDIOBJ AddObject(std::unique_ptr<GdiObject> o);
// A DC of the given type with the default objects selected (a memory DC gets the 1x1 bitmap);
// AddDC turns it into a handle. A recording DC sets its recorder (and a surface, to draw too).
std::unique_ptr<DC> NewDC(DWORD type);
HDC AddDC(std::unique_ptr<DC> dc);

// Runs the recorder of a recording DC; true when the caller must not draw.
template <class Fill>
inline bool Dispatch(DC* dc, const Fill& fill, GdiOp op) {
  if (!dc->recorder) return false;
  GdiCall call;
  call.op = op;
  fill(call);
  return dc->recorder->Record(*dc, call);
}

// Coordinates.
struct Matrix {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
  void Apply(double x, double y, double& ox, double& oy) const {
    ox = x * m11 + y * m21 + dx;
    oy = x * m12 + y * m22 + dy;
  }
  bool AxisAligned() const { return m12 == 0 && m21 == 0; }
  Matrix Inverse() const;
};
Matrix Multiply(const Matrix& a, const Matrix& b);  // a then b
Matrix PageMatrix(const DCState& s);  // window -> viewport
Matrix LogicalToDevice(const DCState& s);  // world, then page
void ToDevice(const DC& dc, double x, double y, double& ox, double& oy);
POINT ToDevicePoint(const DC& dc, int x, int y);
// Device coordinates of a point; within +/- (2^30 - 1), so that sums and differences of two cannot overflow.
inline LONG DeviceRound(double v) {
  constexpr double kLimit = 1073741823.0;
  if (!(v > -kLimit)) return LONG(-kLimit);  // NaN too
  if (v > kLimit) return LONG(kLimit);
  return LONG(std::floor(v + 0.5));
}
// ToDevicePoint for many points under one state: the transform is made once, and a mapping
// without turns or scales (the usual one) adds nothing.
class DevicePoints {
 public:
  explicit DevicePoints(const DC& dc);
  POINT operator()(int x, int y) const {
    if (identity_) return POINT{Clamp(x), Clamp(y)};
    if (axes_) return POINT{DeviceRound(x * m_.m11 + m_.dx), DeviceRound(y * m_.m22 + m_.dy)};
    double ox, oy;
    m_.Apply(x, y, ox, oy);
    return POINT{DeviceRound(ox), DeviceRound(oy)};
  }

 private:
  static LONG Clamp(int v) { return v < -1073741823 ? -1073741823 : v > 1073741823 ? 1073741823 : v; }
  Matrix m_;
  bool identity_ = false, axes_ = false;
};
// A logical rectangle in device coordinates (normalised) when the transform keeps axes.
RECT ToDeviceRect(const DC& dc, const RECT& r);
double DeviceScaleX(const DC& dc);
double DeviceScaleY(const DC& dc);

// Rectangle lists.
std::vector<RECT> RgnNormalize(const std::vector<RECT>& rects);
std::vector<RECT> RgnCombine(const std::vector<RECT>& a, const std::vector<RECT>& b, int mode);
std::vector<RECT> RgnFromSpans(const std::vector<std::vector<std::pair<int, int>>>& rows, int top);
// Shapes as rectangle lists; only the rows in [rowMin, rowMax) are made (drawing passes its clip).
std::vector<RECT> RgnPolygon(const std::vector<std::vector<std::pair<double, double>>>& polys, int fillMode,
                             int rowMin = -(1 << 27), int rowMax = 1 << 27);
std::vector<RECT> RgnEllipse(int l, int t, int r, int b, int rowMin = -(1 << 27), int rowMax = 1 << 27);
// RgnCombine(RgnEllipse(outer...), RgnEllipse(inner...), RGN_DIFF), made row by row.
std::vector<RECT> RgnEllipseRing(const RECT& outer, const RECT& inner, int rowMin = -(1 << 27), int rowMax = 1 << 27);
std::vector<RECT> RgnRoundRect(int l, int t, int r, int b, int w, int h, int rowMin = -(1 << 27),
                               int rowMax = 1 << 27);
RECT RgnBox(const std::vector<RECT>& rects);
int RgnComplexity(const std::vector<RECT>& rects);

// Raster helpers (gdi_raster.cpp).
struct Painter;  // a DC's target, clip and raster operation, ready for spans
uint32_t Rop2Apply(int rop2, uint32_t pen, uint32_t dst);
uint32_t Rop3Apply(BYTE rop, uint32_t p, uint32_t s, uint32_t d);
COLORREF ResolveColor(COLORREF c);  // system colours (0x80000000 + index, 0xFF000000 + index) to RGB

// Fills a rectangle given in device coordinates with a brush under a ROP3 (PatBlt semantics).
void FillDeviceRect(DC& dc, RECT r, HBRUSH brush, DWORD rop);
// Fills rectangles in device coordinates with the brush (rop2 copy); used by FillRgn and FillRect.
void FillDeviceRects(DC& dc, const std::vector<RECT>& rects, HBRUSH brush);

// Text (gdi_text.cpp): the DC's current font.
Font* CurrentFont(DC& dc);

std::u16string AnsiToWide(const char* s, int n);

}  // namespace win::detail
