// The editor's enhanced-metafile copy of a document turned into drawing entities. Every record
// is read only as far as its own size reaches.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include <vcl/clipbrd.h>
#include <vcl/metafile.h>
#include <vcl/sysutils.h>
#include <win/gdi_user.h>
#include <win/user32.h>
#include <win/winnls.h>

#include "cad_options.h"
#include "dwg_export.h"
#include "rt_progress.h"
#include "rt_strings.h"

namespace ex {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The export object whose metafile is being walked.
TExportObject* g_currentExporter = nullptr;

// NaN and values at or below the lower limit give INT32_MIN, values above the upper limit
// INT32_MAX; 1e10, for example, gives 2147483647.
int32_t Round32(double v) {
  v = std::nearbyint(v);
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (v > 2147483647.0) return INT32_MAX;
  return int32_t(v);
}

// Saturates where a plain cast would wrap, for sums and differences made in 64 bits.
int32_t Clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// A fixed-size part of a record, zero where the record is shorter.
template <class T>
bool Fixed(const win::ENHMETARECORD* r, T& out) {
  // When this returns false nothing has been written to the output, so callers read it only after
  // true. Copying the bytes avoids relying on the alignment of the record.
  if (r->nSize < sizeof(T)) return false;
  std::memcpy(static_cast<void*>(&out), r, sizeof(T));
  return true;
}

}  // namespace

// Fills points_, which Polyline reads next. A record too short for its head leaves the list empty,
// and Polyline then draws nothing.
void TExportObject::RecordPoints(const win::ENHMETARECORD* r, bool small) {
  std::vector<win::POINTL>& pts = points_;
  pts.clear();
  constexpr size_t head = 28;  // type, size, bounds, count
  if (r->nSize < head) return;
  const auto* base = reinterpret_cast<const uint8_t*>(r);
  uint32_t count;
  std::memcpy(&count, base + 24, 4);
  const size_t each = small ? 4 : 8;
  // The stated count is capped by what the record can hold. With a size of 60 and 8-byte points,
  // (60 - 28) / 8 gives 4, even if the count says 1000. The reservation below is bounded in the
  // same way.
  const size_t n = std::min<size_t>(count, (r->nSize - head) / each);
  pts.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* p = base + head + i * each;
    if (small) {
      // Signed, so that negative 16-bit coordinates keep their sign when widened.
      int16_t xy[2];
      std::memcpy(xy, p, 4);
      pts.push_back({xy[0], xy[1]});
    } else {
      int32_t xy[2];
      std::memcpy(xy, p, 8);
      pts.push_back({xy[0], xy[1]});
    }
  }
}

namespace {

// The enumeration takes a plain function, so the exporter is reached through the global pointer
// that ConvertMetafile sets. Returning 1 keeps the enumeration going; 0 would stop it.
int EnumConvertRecord(win::HDC, win::HANDLETABLE*, const win::ENHMETARECORD* record, int, win::LPARAM) {
  if (!g_currentExporter) return 1;
  rt::StepHostProgress();
  g_currentExporter->ConvertMetafileRecord(record);
  return 1;
}

// Zero, negative, infinite and NaN factors become 1. FontRecord stores 0 when a font has no usable
// height.
double ValidWidthFactor(double f) { return std::isfinite(f) && f > 0 ? f : 1.0; }

}  // namespace

// Vertical and horizontal vectors are answered first, which also keeps the division away from
// zero. The arctangent of the absolute slope then gives an angle within a quarter turn, and the
// signs choose the quadrant: (0,0) to (-1,1) gives 180 - 45 = 135, and (0,0) to (1,-1) gives 360 -
// 45 = 315. Two equal points give 270.
double VectorAngleDegrees(double x1, double y1, double x2, double y2) {
  if (x2 == x1) return y1 < y2 ? 90 : 270;
  if (y2 == y1) return x1 < x2 ? 0 : 180;
  const double a = std::atan(std::fabs(y2 - y1) / std::fabs(x2 - x1)) * 180.0 / kPi;
  if (y2 < y1) return x2 < x1 ? 180 + a : 360 - a;
  return x2 < x1 ? 180 - a : a;
}

TFontMetrics GetFontMetrics(int32_t height, const std::string& faceName) {
  // 1000000 becomes 10. Negative heights pass unchanged; GDI reads those as character height, not
  // cell height.
  int32_t h = height > 99999 ? height / 100000 : height;
  TFontMetrics m;
  win::HDC dc = win::GetDC(nullptr);
  // All metrics stay 0 without a screen context; FontRecord replaces a zero cell height and
  // average width with defaults.
  if (!dc) return m;
  const std::u16string face = win::AnsiToWide(faceName);
  win::HFONT font = win::CreateFontW(h, 0, 0, 0, win::FW_NORMAL, 0, 0, 0, win::DEFAULT_CHARSET, 0, 0, 0, 0,
                                     face.c_str());
  win::HGDIOBJ old = win::SelectObject(dc, font);
  win::TEXTMETRICW tm;
  if (win::GetTextMetricsW(dc, &tm)) {
    m.Height = tm.tmHeight;
    m.Descent = tm.tmDescent;
    m.InternalLeading = tm.tmInternalLeading;
    m.AveCharWidth = tm.tmAveCharWidth;
  }
  // The earlier font is selected back before the deletion, as a font should not be deleted while
  // it is selected into a context.
  win::SelectObject(dc, old);
  win::DeleteObject(font);
  win::ReleaseDC(nullptr, dc);
  return m;
}

std::string DrawingTextFromWide(const std::u16string& text, size_t maxChars, bool unicodeEscapes) {
  std::string out;
  const size_t n = std::min(text.size(), maxChars);
  for (size_t i = 0; i < n; ++i) {
    const char16_t w = text[i];
    unsigned char c = 0;
    std::string piece;
    if (w != 0 && win::WideCharToAnsi(w, c)) {
      piece.assign(1, char(c));
    } else if (w == 0) {
      break;  // the text ends at a zero character
    } else if (!unicodeEscapes || (w >= 0xD800 && w <= 0xDFFF)) {
      piece = "?";
      // A high surrogate followed by its low half is one character, so the second half is skipped
      // and the pair gives a single question mark.
      if (w >= 0xD800 && w <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) ++i;
    } else {
      static const char hex[] = "0123456789ABCDEF";
      piece = "\\U+";
      // Takes the four hex digits from the top down: 0x03A9 yields 0, 3, A, 9 and so the piece
      // \U+03A9.
      for (int s = 12; s >= 0; s -= 4) piece.push_back(hex[(w >> s) & 0xF]);
    }
    // The drawing's text holds 255 bytes; an escape that does not fit whole is left out.
    if (out.size() + piece.size() > 255) break;
    out += piece;
  }
  return out;
}

// Gives the values that hold until the metafile's own records change them. An alignment of 8 is
// bottom alignment, for which ConvertMetafileText makes no cell-height shift. The font records are
// not touched.
void TExportObject::ResetMetafileState() {
  CellHeight = 1000000;
  AverageWidth = 500000;
  TextAlignment = 8;
  Rotation = 0;
  PenWidth = 0;
  WindowExtentCounter = 0;
  MultiplierX = 1;
  MultiplierY = 1;
  Mapped = false;
}

// Appends and does not replace an earlier record with the same index; FindFontInfo searches from
// the end and so meets the newest first.
void TExportObject::AddFontInfo(int32_t index, const std::string& faceName, int32_t descent, int32_t rotation,
                                double widthFactor, int32_t averageWidth, int32_t textHeight, int32_t cellHeight) {
  TFontInfo f;
  f.Index = index;
  f.FaceName = rt::ShortStr(faceName);
  f.Descent = descent;
  f.Rotation = rotation;
  f.WidthFactor = widthFactor;
  f.AverageWidth = averageWidth;
  f.TextHeight = textHeight;
  f.CellHeight = cellHeight;
  fonts_.push_back(std::move(f));
}

// The pointer leads into the vector and may dangle after the next AddFontInfo, so copy what is
// needed before recording another font.
const TFontInfo* TExportObject::FindFontInfo(int32_t index) const {
  for (auto it = fonts_.rbegin(); it != fonts_.rend(); ++it)
    if (it->Index == index) return &*it;
  return nullptr;
}

// Three exact pen widths select the small, medium and large options; other widths, 0 included,
// take the smallest.
void TExportObject::MapPenWidth(const win::EMRCREATEPEN& pen) {
  const TOptions& o = Options();
  double option = o.WidthSmallest;
  switch (pen.lopn.lopnWidth.x) {
    case 100000: option = o.WidthSmall; break;
    case 300000: option = o.WidthMedium; break;
    case 500000: option = o.WidthLarge; break;
    default: break;
  }
  const double scale = Conv(10000000.0);  // drawing units per inch
  // Turns the option from drawing units into host units. With 25.4 drawing units per inch, an
  // option of 0.254 gives 10000000 * 0.254 / 25.4 = 100000. A scale of 0 gives width 0 and avoids
  // the division.
  PenWidth = scale != 0 ? Round32(10000000.0 * option / scale) : 0;
}

int32_t TExportObject::MeasureTextWidth(const std::string& text) const {
  win::HDC dc = win::GetDC(nullptr);
  if (!dc) return 0;
  const std::u16string face = win::AnsiToWide(FaceName);
  win::HFONT font = win::CreateFontW(CellHeight / 100000, 0, 0, 0, win::FW_NORMAL, 0, 0, 0, win::DEFAULT_CHARSET, 0, 0,
                                     0, 0, face.c_str());
  win::HGDIOBJ old = win::SelectObject(dc, font);
  win::SIZE size{};
  const std::u16string wide = win::AnsiToWide(text);
  win::GetTextExtentPoint32W(dc, wide.c_str(), int(wide.size()), &size);
  win::SelectObject(dc, old);
  win::DeleteObject(font);
  win::ReleaseDC(nullptr, dc);
  // The font was created at a hundred-thousandth of the cell height, so the measured width is
  // scaled back up: 42 pixels give 4200000. The product is made in double because it passes the
  // 32-bit limit from 21475 pixels on.
  return Round32(double(size.cx) * 100000.0);
}

// Uses the points that RecordPoints left behind. Outside a mapped section they go in unchanged
// with the current pen width. Inside one they are scaled by Divisor and moved to the viewport
// origin, the width is 1, and the shape is closed by repeating its first point, not by the closed
// flag.
void TExportObject::Polyline(bool polygon) {
  const std::vector<win::POINTL>& pts = points_;
  if (pts.empty()) return;
  TVertexList& list = vertices_;
  list.ClearPoints();
  double width = PenWidth;
  bool closed = false;
  bool repeatFirst = false;
  if (!Mapped) {
    for (const auto& p : pts) list.AddPoint(p.x, p.y);
    repeatFirst = closed = polygon;
  } else {
    width = 1;
    // A Divisor of 0, which WindowExtent sets when there is no viewport extent, counts as 1.
    const int64_t d = Divisor != 0 ? Divisor : 1;
    const bool flipped = WindowExtentY < 0;
    for (const auto& p : pts) {
      int64_t x, y;
      if (!polygon && flipped) {
        x = p.x / d + ViewportOrgX;
        y = p.y / d + ViewportOrgY;
      } else {
        x = (int64_t(p.x) - WindowOrgX) / d + ViewportOrgX;
        // The y axis is reversed for a polygon under a window extent that is not negative. With
        // WindowOrgY 1000, y 300, divisor 10 and ViewportOrgY 5, the result is (1000 - 300) / 10 +
        // 5 = 75. The arithmetic is 64-bit and the result is clamped afterwards.
        y = (polygon && !flipped ? int64_t(WindowOrgY) - p.y : int64_t(p.y) - WindowOrgY) / d + ViewportOrgY;
      }
      list.AddPoint(Clamp32(x), Clamp32(y));
    }
    repeatFirst = polygon || !flipped;
  }
  if (repeatFirst) {
    // Copied before AddPoint extends the list it comes from. The early return on an empty point
    // list ensures that there is a first entry.
    const auto first = list[0];
    list.AddPoint(first.first, first.second);
  }
  AddPolyline(list, kSheetLayer, width, 0, closed);
}

// Starts at the current position, set by a move record or by the previous line, and leaves it at
// the new end, so that consecutive line records join up.
void TExportObject::Line(int32_t x, int32_t y) {
  TVertexList& list = vertices_;
  list.ClearPoints();
  list.AddPoint(CurrentX, CurrentY);
  list.AddPoint(x, y);
  AddPolyline(list, kSheetLayer, PenWidth, 0, false);
  CurrentX = x;
  CurrentY = y;
}

// Extent records are taken in pairs. The first is the base, and inside a mapped section it also
// sets Divisor from the viewport extent received before it. The second gives the enlargement: a
// base of 1000 followed by 3000 gives MultiplierX 3, followed by 500 it gives 1. The counter then
// returns to 0 and the next record starts a new pair.
void TExportObject::WindowExtent(int32_t cx, int32_t cy) {
  ++WindowExtentCounter;
  if (WindowExtentCounter == 1) {
    FirstWindowExtentX = cx;
    FirstWindowExtentY = cy;
    if (Mapped) Divisor = ViewportExtentX != 0 ? cx / ViewportExtentX : 0;
    return;
  }
  // A first extent of 0 gives no enlargement.
  if (cx < FirstWindowExtentX || FirstWindowExtentX == 0)
    MultiplierX = 1;
  else
    MultiplierX = Round32(double(cx) / FirstWindowExtentX);
  // Widened before taking the absolute value, because the most negative 32-bit number has no
  // positive counterpart in 32 bits.
  const int64_t ay = std::llabs(int64_t(cy));
  if (ay < FirstWindowExtentY || FirstWindowExtentY == 0)
    MultiplierY = 1;
  else
    MultiplierY = Round32(double(ay) / FirstWindowExtentY);
  // The sign is kept here; Polyline uses it to tell which way y runs.
  if (Mapped) WindowExtentY = cy;
  WindowExtentCounter = 0;
}

void TExportObject::FontRecord(const win::ENHMETARECORD* r) {
  // Must precede the copies below, which read at fixed offsets without a further check.
  if (r->nSize < win::kExtCreateFontMinSize) return;
  uint32_t index;
  win::LOGFONTW lf;
  std::memcpy(&index, reinterpret_cast<const uint8_t*>(r) + 8, 4);
  std::memcpy(static_cast<void*>(&lf), reinterpret_cast<const uint8_t*>(r) + 12, sizeof lf);
  std::u16string face;
  // Stops at the array's end as well as at a zero, in case the name fills the whole field.
  for (int i = 0; i < win::LF_FACESIZE && lf.lfFaceName[i]; ++i) face.push_back(lf.lfFaceName[i]);
  FaceName = rt::ShortStr(win::WideToAnsi(face));
  const TFontMetrics m = GetFontMetrics(lf.lfHeight, FaceName);
  // The height without descent and internal leading. With height 16, descent 3 and leading 3 this
  // is 10, so CellHeight is 1600000 and TextHeight 1000000; an average width of 7 gives a
  // WidthFactor of 0.7.
  const int32_t inner = m.Height - (m.Descent + m.InternalLeading);
  CellHeight = Round32(m.Height * 100000.0);
  TextHeight = Round32(inner * 100000.0);
  if (CellHeight == 0) CellHeight = 1000000;
  AverageWidth = Round32(m.AveCharWidth * 100000.0);
  if (AverageWidth == 0) AverageWidth = 500000;
  // The orientation is in tenths of a degree and the direction is reversed: 900 becomes 90 and
  // then 270.
  Rotation = lf.lfOrientation / 10;
  if (Rotation != 0) Rotation = 360 - Rotation;
  WidthFactor = inner != 0 ? double(m.AveCharWidth) / inner : 0;
  Descent = Round32(m.Descent * 100000.0);
  AddFontInfo(int32_t(index), FaceName, Descent, Rotation, WidthFactor, AverageWidth, TextHeight, CellHeight);
}

void TExportObject::SelectFont(uint32_t index) {
  const TFontInfo* f = FindFontInfo(int32_t(index));
  // Select records also name pens, brushes and stock objects. An index with no font recorded
  // leaves the current font as it is.
  if (!f) return;
  FaceName = f->FaceName;
  CellHeight = f->CellHeight;
  TextHeight = f->TextHeight;
  AverageWidth = f->AverageWidth;
  WidthFactor = f->WidthFactor;
  Rotation = f->Rotation;
  Descent = f->Descent;
}

// Moves the reference point from where the metafile's alignment puts it to the start of the
// baseline, then adds the text there. The steps are the shift along the text, the shift across it
// by cell height, and the descent. Each has its own signs for the quarter turns.
void TExportObject::ConvertMetafileText(const win::ENHMETARECORD* r) {
  win::EMREXTTEXTOUTW t;
  if (!Fixed(r, t)) return;
  int64_t x = t.emrtext.ptlReference.x, y = t.emrtext.ptlReference.y;
  // Characters outside the record are not read.
  std::u16string wide;
  const size_t n = std::min<size_t>(t.emrtext.nChars, 255);
  const auto* base = reinterpret_cast<const uint8_t*>(r);
  for (size_t i = 0; i < n; ++i) {
    // Computed in 64 bits, so a large offset cannot wrap around and pass the size test below.
    const uint64_t at = uint64_t(t.emrtext.offString) + i * 2;
    if (at + 2 > r->nSize) break;
    char16_t c;
    std::memcpy(&c, base + at, 2);
    wide.push_back(c);
  }
  // From release value 5 on, characters outside the code page are written as escapes; for lower
  // values they become question marks.
  const std::string text = DrawingTextFromWide(wide, 255, Options().AcadVersion >= 5);
  // Counts source characters, since an escape adds several bytes to the text but stands for one
  // character.
  const int32_t count = int32_t(wide.size());
  // Angles other than the quarter turns are shifted as if unrotated, while AddText still receives
  // the real Rotation.
  const int rot = Rotation == 90 || Rotation == 180 || Rotation == 270 ? Rotation : 0;
  const uint16_t flags = TextAlignment;
  int64_t shift = 0;
  bool half = false;
  // Centre alignment is 6 and contains the bit for right alignment, 2, so it is tested first.
  // Centred text is estimated from the average width: 5 characters of 500000 give 2500000, of
  // which half is used. Right-aligned text is measured.
  if ((flags & 6) == 6) {
    shift = Round32(double(count) * AverageWidth);
    half = true;
  } else if ((flags & 2) == 2) {
    shift = MeasureTextWidth(text);
  }
  if (half) shift /= 2;
  if (shift) {
    switch (rot) {
      case 90: y -= shift; break;
      case 180: x += shift; break;
      case 270: y += shift; break;
      default: x -= shift; break;
    }
  }
  const int64_t c = CellHeight;
  // Baseline alignment is 24 and contains the bottom bit, 8, so it has to be tested before that
  // bit alone.
  if ((flags & 24) == 24) {
    switch (rot) {
      case 90: x -= c / 4; break;
      case 180: y += c / 4; break;
      case 270: x += c / 4; break;
      default: y -= c / 4; break;
    }
  } else if ((flags & 8) != 8) {
    // Top alignment: the point moves by a full cell to the bottom edge, and the descent added
    // later lifts it to the baseline. For unrotated text at y 5000000 with cell height 1600000 and
    // descent 300000, that is 5000000 - 1600000 + 300000 = 3700000.
    switch (rot) {
      case 90: x += c; break;
      case 180: y += c; break;
      case 270: x -= c; break;
      default: y -= c; break;
    }
  }
  double factor = WidthFactor;
  if (count < 8) factor *= 1.3;
  // Applied after the widening of short texts, so a missing factor of 0 ends as exactly 1 and not
  // 1.3.
  factor = ValidWidthFactor(factor);
  switch (rot) {
    case 90: x -= Descent; break;
    case 180: y -= Descent; break;
    case 270: x += Descent; break;
    default: y += Descent; break;
  }
  AddText(double(x), double(y), factor, TextHeight, Rotation, text, kSheetLayer);
}

void TExportObject::Ellipse(const win::RECTL& b) {
  const double l = b.left, t = b.top;
  // The right and bottom edges are moved out by 100000 times the enlargement; bottom is lowered
  // because y grows upwards. A box from 0 to 900000 with multiplier 1 becomes 1000000 wide, with
  // its centre and radius at 500000.
  const double r = double(b.right) + MultiplierX * 100000.0, bb = double(b.bottom) - MultiplierY * 100000.0;
  const int32_t rx = Round32(std::fabs(l - r) / 2), ry = Round32(std::fabs(t - bb) / 2);
  const int32_t cx = Round32((l + r) / 2), cy = Round32((t + bb) / 2);
  // The radii are compared after rounding, so a difference lost in rounding still gives a true
  // circle.
  if (rx == ry)
    AddCircle(cx, cy, rx, kSheetLayer);
  else
    AddEllipse(cx, cy, rx, ry, kSheetLayer);
}

void TExportObject::Rectangle(const win::RECTL& b) {
  const int32_t l = b.left, t = b.top;
  // Summed in 64 bits and clamped, so an edge near the integer limit does not wrap to the other
  // side.
  const int32_t r = Clamp32(int64_t(b.right) + int64_t(MultiplierX) * 100000);
  const int32_t bb = Clamp32(int64_t(b.bottom) - int64_t(MultiplierY) * 100000);
  TVertexList list;
  list.AddPoint(l, t);
  list.AddPoint(r, t);
  list.AddPoint(r, bb);
  list.AddPoint(l, bb);
  // The first corner is repeated because the polyline is added as not closed.
  list.AddPoint(l, t);
  AddPolyline(list, kSheetLayer, PenWidth, 0, false);
}

void TExportObject::RoundRect(const win::RECTL& b, const win::SIZEL& corner) {
  const double l = b.left, t = b.top, r = b.right, bb = b.bottom;
  // A polyline bulge is the tangent of a quarter of the arc's angle, so a 90-degree corner needs
  // tan(22.5 degrees), about 0.414.
  const double hx = corner.cx / 2, hy = corner.cy / 2, k = std::tan(kPi / 8);
  const double w = PenWidth;
  BeginPolyline(kSheetLayer, true, w);
  // Runs counter-clockwise from the right end of the top edge. The third value belongs to the
  // segment that starts at the vertex: 0 for a straight side, k for a corner. The ninth vertex
  // repeats the first and ends the last side.
  const double v[9][3] = {{r - hx, t, 0},  {l + hx, t, k},  {l, t - hy, 0},  {l, bb + hy, k},  {l + hx, bb, 0},
                          {r - hx, bb, k}, {r, bb + hy, 0}, {r, t - hy, k},  {r - hx, t, 0}};
  for (const auto& p : v) AddVertex(kSheetLayer, p[0], p[1], w, p[2]);
  EndPolyline();
}

void TExportObject::ArcRecord(const win::RECTL& b, const win::POINTL& start, const win::POINTL& end, bool pie) {
  const double l = b.left, t = b.top;
  const double r = double(b.right) + MultiplierX * 100000.0, bb = double(b.bottom) - MultiplierY * 100000.0;
  const int32_t cx = Round32((l + r) / 2), cy = Round32((t + bb) / 2);
  const double rx = std::fabs(l - r) / 2, ry = std::fabs(t - bb) / 2;
  // Just the direction from the centre counts, so the start and end points need not lie on the
  // curve itself.
  const double a = VectorAngleDegrees(cx, cy, start.x, start.y);
  const double e = VectorAngleDegrees(cx, cy, end.x, end.y);
  if (rx == ry)
    AddArc(cx, cy, Round32(rx), a, e, PenWidth, kSheetLayer);
  else
    AddArcSegments(cx, cy, Round32(rx), Round32(ry), a, e, PenWidth, kSheetLayer);
  // A pie also gets its two straight sides, drawn as one line from the start through the centre to
  // the end.
  if (pie) {
    TVertexList list;
    list.AddPoint(start.x, start.y);
    list.AddPoint(cx, cy);
    list.AddPoint(end.x, end.y);
    AddPolyline(list, kSheetLayer, PenWidth, 0, false);
  }
}

// The 8 bytes tested first hold the type and size that the switch depends on; the cases then check
// their own length. Records of types not listed are skipped. Several cases read through the
// structure of another record with the same layout, such as the ellipse's for a rectangle.
void TExportObject::ConvertMetafileRecord(const win::ENHMETARECORD* r) {
  if (!r || r->nSize < 8) return;
  switch (r->iType) {
    case win::EMR_POLYGON:
    case win::EMR_POLYLINE:
    case win::EMR_POLYGON16:
    case win::EMR_POLYLINE16: {
      const bool small = r->iType == win::EMR_POLYGON16 || r->iType == win::EMR_POLYLINE16;
      RecordPoints(r, small);
      Polyline(r->iType == win::EMR_POLYGON || r->iType == win::EMR_POLYGON16);
      break;
    }
    case win::EMR_SETWINDOWEXTEX: {
      win::EMRSETWINDOWEXTEX e;
      if (Fixed(r, e)) WindowExtent(e.szlExtent.cx, e.szlExtent.cy);
      break;
    }
    case win::EMR_SETWINDOWORGEX: {
      win::EMRSETWINDOWORGEX e;
      if (Fixed(r, e)) WindowOrgX = e.ptlOrigin.x, WindowOrgY = e.ptlOrigin.y;
      break;
    }
    case win::EMR_SETVIEWPORTEXTEX: {
      win::EMRSETWINDOWEXTEX e;
      // Viewport records count only inside a mapped section, which a clip rectangle opens and a
      // restore of the device context closes.
      if (Mapped && Fixed(r, e)) ViewportExtentX = e.szlExtent.cx, ViewportExtentY = e.szlExtent.cy;
      break;
    }
    case win::EMR_SETVIEWPORTORGEX: {
      win::EMRSETWINDOWORGEX e;
      if (Mapped && Fixed(r, e)) ViewportOrgX = e.ptlOrigin.x, ViewportOrgY = e.ptlOrigin.y;
      break;
    }
    case win::EMR_SETTEXTALIGN: {
      win::EMRSETMAPMODE e;
      if (Fixed(r, e)) TextAlignment = uint16_t(e.iMode & 0xFFFF);
      break;
    }
    case win::EMR_MOVETOEX: {
      win::EMRLINETO e;
      if (Fixed(r, e)) CurrentX = e.ptl.x, CurrentY = e.ptl.y;
      break;
    }
    case win::EMR_LINETO: {
      win::EMRLINETO e;
      if (Fixed(r, e)) Line(e.ptl.x, e.ptl.y);
      break;
    }
    case win::EMR_INTERSECTCLIPRECT: Mapped = true; break;
    case win::EMR_SAVEDC: break;
    case win::EMR_RESTOREDC: Mapped = false; break;
    case win::EMR_SELECTOBJECT: {
      win::EMRSELECTOBJECT e;
      if (Fixed(r, e)) SelectFont(e.ihObject);
      break;
    }
    case win::EMR_CREATEPEN: {
      win::EMRCREATEPEN e;
      if (Fixed(r, e)) MapPenWidth(e);
      break;
    }
    case win::EMR_EXTCREATEFONTINDIRECTW: FontRecord(r); break;
    case win::EMR_EXTTEXTOUTW: ConvertMetafileText(r); break;
    case win::EMR_ELLIPSE: {
      win::EMRELLIPSE e;
      if (Fixed(r, e)) Ellipse(e.rclBox);
      break;
    }
    case win::EMR_RECTANGLE: {
      win::EMRELLIPSE e;
      if (Fixed(r, e)) Rectangle(e.rclBox);
      break;
    }
    case win::EMR_ROUNDRECT: {
      win::EMRROUNDRECT e;
      if (Fixed(r, e)) RoundRect(e.rclBox, e.szlCorner);
      break;
    }
    case win::EMR_ARC:
    case win::EMR_PIE: {
      win::EMRARC e;
      if (Fixed(r, e)) ArcRecord(e.rclBox, e.ptlStart, e.ptlEnd, r->iType == win::EMR_PIE);
      break;
    }
    default: break;
  }
}

// Walks the metafile synchronously, with the callback passing records to ConvertMetafileRecord.
// The global exporter pointer allows one conversion at a time; its guard clears it even when the
// walk throws.
void TExportObject::ConvertMetafile(win::HENHMETAFILE metafile) {
  ResetMetafileState();
  g_currentExporter = this;
  struct Clear {
    ~Clear() { g_currentExporter = nullptr; }
  } clear;
  win::ENHMETAHEADER header;
  // Set beforehand so that a failed header call leaves a count of 0, which means an empty progress
  // total and no queued writing.
  header.nRecords = 0;
  win::GetEnhMetaFileHeader(metafile, sizeof header, &header);
  rt::StartHostProgress(vcl::Format("Exporting '%s' to '%s'...", rt::PathToAnsi(vcl::ExtractFileName(DocumentPath())),
                                    rt::PathToAnsi(vcl::ExtractFileName(ExportPath()))),
                        int32_t(std::min<win::DWORD>(header.nRecords, INT32_MAX)));
  // A large metafile is walked here while a thread of its own adds the entities.
  const uint32_t queueFrom = QueuedWritesMinRecords();
  // BeginQueuedWrites stands last so that the queue is started only when the other conditions
  // hold. A threshold of 0 turns queuing off; with 5000, a metafile of 4999 records is written
  // directly.
  const bool queued = queueFrom != 0 && header.nRecords >= queueFrom && std::thread::hardware_concurrency() > 1 &&
                      BeginQueuedWrites();
  struct Drain {
    TDXFInterface& writer;
    bool on;
    // On an exception the queue is still ended before the error leaves. A second error from that
    // is swallowed, as throwing during unwinding would end the program.
    ~Drain() {
      if (!on) return;
      try {
        writer.EndQueuedWrites();
      } catch (...) {
      }
    }
  } drain{*this, queued};
  // No device context is needed because the callback reads the records and does not play them.
  win::EnumEnhMetaFile(nullptr, metafile, EnumConvertRecord, nullptr, nullptr);
  // Disarmed first, so the queue is ended once and an error from the regular end reaches the
  // caller.
  drain.on = false;
  if (queued) EndQueuedWrites();
  rt::EndHostProgress();
}

void TExportObject::ConvertClipboardMetafile() {
  if (!SchDocument()) return;
  // The local object keeps the metafile alive until the walk is over. Export has checked
  // beforehand that the clipboard offers one.
  vcl::TMetafile metafile;
  metafile.Assign(vcl::Clipboard());
  ConvertMetafile(metafile.Handle());
}

}  // namespace ex
