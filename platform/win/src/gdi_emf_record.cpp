// The recording DC: every GDI call made on it becomes an enhanced-metafile record.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <functional>
#include <optional>
#include <unordered_map>
#include <memory>
#include <span>
#include <vector>

#include "gdi_emf_internal.h"
#include "win/internal/gdi_dc.h"
#include "win/kernel32.h"
#include "win/gdi_user.h"
#include "win/user32.h"
#include "win/winnls.h"

namespace win {
namespace detail {

namespace {

// Rounds to the nearest LONG and saturates, so 3e9 gives 2147483647. The limits are tested before
// lround, whose result is unspecified when the value does not fit. The first test is negated so
// that a NaN also takes this exit and gives the minimum.
LONG Clamp32(double v) {
  if (!(v > -2147483648.0)) return std::numeric_limits<LONG>::min();
  if (v > 2147483647.0) return std::numeric_limits<LONG>::max();
  return LONG(std::lround(v));
}

// Tells whether a point list can use the compact 16-bit record form. One coordinate of 32768 puts
// the whole list in the 32-bit form; an empty list counts as fitting.
bool Fits16(std::span<const POINT> pts) {
  for (const POINT& p : pts)
    if (p.x < -32768 || p.x > 32767 || p.y < -32768 || p.y > 32767) return false;
  return true;
}

// Builds the metafile in one growing byte buffer. The front is reserved for the header, Record and
// RecordSelect append records behind it, and Close adds the end record and fills in the header
// last, when the counts, bounds and size are known. Bounds are collected in device units as the
// calls come in, and GDI objects get small indexes that are reused after a deletion.
class EmfRecorder final : public DCRecorder {
 public:
  std::vector<uint8_t> data;  // zero-filled room beyond `used` while recording
  // The end of the written bytes, and the place of the next record. It starts behind the header
  // space, and SetDescription moves it further.
  size_t used = sizeof(ENHMETAHEADER);
  // Counts the calls of Append, the end record among them. The header is not appended, so Close
  // adds one for it.
  DWORD records = 0;
  // Device units with both edges included, hence right < left for "nothing drawn". The values mean
  // something only once anyBounds is set.
  RECTL bounds{0, 0, -1, -1};
  bool anyBounds = false;
  std::string fileName;
  std::u16string description;
  // The caller's picture frame. Without it Close derives one from the bounds.
  std::optional<RECT> frame;
  // Starting values; CreateEnhMetaFileW replaces them with those of the reference DC.
  SIZEL deviceSize{1024, 768}, deviceMm{271, 203};

  EmfRecorder() { data.resize(sizeof(ENHMETAHEADER)); }

  // The description's bytes (with a zero character, up to a multiple of 4), kept behind the header.
  size_t DescriptionRoom() const { return description.empty() ? 0 : ((description.size() + 1) * 2 + 3) / 4 * 4; }
  // Sets the description before any record.
  void SetDescription(std::u16string text) {
    description = std::move(text);
    // Puts the first record behind header and text. It resets the write position, so records made
    // earlier would be overwritten. Six characters need (6 + 1) * 2 = 14 bytes, rounded up to 16.
    used = sizeof(ENHMETAHEADER) + DescriptionRoom();
    data.resize(used);
  }

  // SelectObject calls this before it changes the DC's own state. The DC is not needed, because
  // the object's handle alone decides what is written.
  bool RecordSelect(DC&, HGDIOBJ object) override {
    Select(object);
    return true;
  }

  // Turns one call into its records. Calls that draw also widen the bounds, using the DC's
  // transform as it is at this moment, so the call has to arrive before later state changes.
  bool Record(DC& dc, const GdiCall& c) override {
    switch (c.op) {
      case GdiOp::SaveDC: Simple(EMR_SAVEDC); break;
      // The number is written as the caller gave it, relative (negative) or absolute, since the
      // reader keeps a stack of saved states of its own.
      case GdiOp::RestoreDC: Value(EMR_RESTOREDC, DWORD(c.args[0])); break;
      case GdiOp::SelectObject: Select(c.object); break;
      case GdiOp::SetBkColor: Value(EMR_SETBKCOLOR, DWORD(c.args[0])); break;
      case GdiOp::SetBkMode: Value(EMR_SETBKMODE, DWORD(c.args[0])); break;
      case GdiOp::SetTextColor: Value(EMR_SETTEXTCOLOR, DWORD(c.args[0])); break;
      case GdiOp::SetROP2: Value(EMR_SETROP2, DWORD(c.args[0])); break;
      case GdiOp::SetPolyFillMode: Value(EMR_SETPOLYFILLMODE, DWORD(c.args[0])); break;
      case GdiOp::SetStretchBltMode: Value(EMR_SETSTRETCHBLTMODE, DWORD(c.args[0])); break;
      case GdiOp::SetArcDirection: Value(EMR_SETARCDIRECTION, DWORD(c.args[0])); break;
      case GdiOp::SetTextAlign: Value(EMR_SETTEXTALIGN, DWORD(c.args[0])); break;
      case GdiOp::SetMapMode: Value(EMR_SETMAPMODE, DWORD(c.args[0])); break;
      case GdiOp::SetBrushOrgEx: Pair(EMR_SETBRUSHORGEX, c.args[0], c.args[1]); break;
      case GdiOp::SetViewportOrgEx: Pair(EMR_SETVIEWPORTORGEX, c.args[0], c.args[1]); break;
      case GdiOp::SetWindowOrgEx: Pair(EMR_SETWINDOWORGEX, c.args[0], c.args[1]); break;
      case GdiOp::SetViewportExtEx: Pair(EMR_SETVIEWPORTEXTEX, c.args[0], c.args[1]); break;
      case GdiOp::SetWindowExtEx: Pair(EMR_SETWINDOWEXTEX, c.args[0], c.args[1]); break;
      case GdiOp::OffsetClipRgn: Pair(EMR_OFFSETCLIPRGN, c.args[0], c.args[1]); break;
      case GdiOp::MoveToEx: Pair(EMR_MOVETOEX, c.args[0], c.args[1]); break;
      case GdiOp::LineTo:
        // The segment begins at the current position, which no other record may have added to the
        // bounds, so both ends are counted.
        Grow(dc, dc.s.curPos.x, dc.s.curPos.y);
        Grow(dc, c.args[0], c.args[1]);
        Pair(EMR_LINETO, c.args[0], c.args[1]);
        break;
      case GdiOp::SetWorldTransform: {
        EMRSETWORLDTRANSFORM r{{EMR_SETWORLDTRANSFORM, sizeof(EMRSETWORLDTRANSFORM)}, c.xform};
        Put(r);
        break;
      }
      case GdiOp::ModifyWorldTransform: {
        // Keeps the factor and the mode rather than the product, so the reader repeats the
        // multiplication on its own world transform.
        EMRMODIFYWORLDTRANSFORM r{{EMR_MODIFYWORLDTRANSFORM, sizeof(EMRMODIFYWORLDTRANSFORM)}, c.xform,
                                  DWORD(c.args[0])};
        Put(r);
        break;
      }
      case GdiOp::IntersectClipRect: Box(EMR_INTERSECTCLIPRECT, c.rect); break;
      case GdiOp::ExcludeClipRect: Box(EMR_EXCLUDECLIPRECT, c.rect); break;
      case GdiOp::Polyline: Points(dc, EMR_POLYLINE, EMR_POLYLINE16, c.Points()); break;
      case GdiOp::PolylineTo: Points(dc, EMR_POLYLINETO, EMR_POLYLINETO16, c.Points()); break;
      case GdiOp::Polygon: Points(dc, EMR_POLYGON, EMR_POLYGON16, c.Points()); break;
      case GdiOp::PolyBezier: Points(dc, EMR_POLYBEZIER, EMR_POLYBEZIER16, c.Points()); break;
      case GdiOp::PolyBezierTo: Points(dc, EMR_POLYBEZIERTO, EMR_POLYBEZIERTO16, c.Points()); break;
      case GdiOp::PolyPolyline: PolyPoints(dc, EMR_POLYPOLYLINE, EMR_POLYPOLYLINE16, c); break;
      case GdiOp::PolyPolygon: PolyPoints(dc, EMR_POLYPOLYGON, EMR_POLYPOLYGON16, c); break;
      case GdiOp::Rectangle: GrowRect(dc, c.rect); Box(EMR_RECTANGLE, c.rect); break;
      case GdiOp::Ellipse: GrowRect(dc, c.rect); Box(EMR_ELLIPSE, c.rect); break;
      case GdiOp::RoundRect: {
        GrowRect(dc, c.rect);
        EMRROUNDRECT r{{EMR_ROUNDRECT, sizeof(EMRROUNDRECT)}, Rl(c.rect), {c.args[0], c.args[1]}};
        Put(r);
        break;
      }
      case GdiOp::Arc: ArcRecord(dc, EMR_ARC, c); break;
      case GdiOp::ArcTo: ArcRecord(dc, EMR_ARCTO, c); break;
      case GdiOp::Pie: ArcRecord(dc, EMR_PIE, c); break;
      case GdiOp::Chord: ArcRecord(dc, EMR_CHORD, c); break;
      case GdiOp::AngleArc: {
        EMRANGLEARC r{{EMR_ANGLEARC, sizeof(EMRANGLEARC)}, {c.args[0], c.args[1]}, DWORD(c.args[2]), c.fargs[0],
                      c.fargs[1]};
        // The bounds take the square around the full circle, whatever the sweep: centre 100 and
        // radius 20 give 80 to 120. The angles would only narrow it.
        Grow(dc, c.args[0] - c.args[2], c.args[1] - c.args[2]);
        Grow(dc, c.args[0] + c.args[2], c.args[1] + c.args[2]);
        Put(r);
        break;
      }
      case GdiOp::SetPixel: {
        Grow(dc, c.args[0], c.args[1]);
        EMRSETPIXELV r{{EMR_SETPIXELV, sizeof(EMRSETPIXELV)}, {c.args[0], c.args[1]}, COLORREF(c.args[2])};
        Put(r);
        break;
      }
      case GdiOp::BeginPath: Simple(EMR_BEGINPATH); break;
      case GdiOp::EndPath: Simple(EMR_ENDPATH); break;
      case GdiOp::AbortPath: Simple(EMR_ABORTPATH); break;
      case GdiOp::CloseFigure: Simple(EMR_CLOSEFIGURE); break;
      case GdiOp::FillPath: PathUse(EMR_FILLPATH); break;
      case GdiOp::StrokePath: PathUse(EMR_STROKEPATH); break;
      case GdiOp::StrokeAndFillPath: PathUse(EMR_STROKEANDFILLPATH); break;
      case GdiOp::ExtTextOut: Text(dc, c); break;
      case GdiOp::PatBlt: Blt(dc, c.rect, c.rop); break;
      case GdiOp::FillRect:
        // A metafile fill uses the selected brush, so FillRect becomes a selection, a pattern blit
        // and the selection of the DC's own brush.
        WithBrush(dc, c.object, [&] { Blt(dc, c.rect, PATCOPY); });
        break;
      case GdiOp::FrameRect:
        // Draws the frame as four strips one unit wide. The side strips leave out the top and
        // bottom rows, so corners are not painted twice: for 0,0,10,5 the rows are 0 and 4, and
        // the sides cover rows 1 to 3. With a height of 2 the sides are empty and Blt skips them.
        WithBrush(dc, c.object, [&] {
          const RECT& r = c.rect;
          if (r.right <= r.left || r.bottom <= r.top) return;
          Blt(dc, RECT{r.left, r.top, r.right, r.top + 1}, PATCOPY);
          Blt(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, PATCOPY);
          Blt(dc, RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, PATCOPY);
          Blt(dc, RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, PATCOPY);
        });
        break;
      default: break;  // blits of bitmaps, region painting and gradients are not recorded
    }
    return true;  // nothing is drawn on a metafile DC
  }

  // Completes the buffer. The order matters: the end record goes in first so that it is counted,
  // then the spare room is cut off, then the header is built from the final numbers. The DC must
  // still exist, since its resolution is read here.
  void Close(HDC hdc) {
    EMREOF eof;
    eof.emr = {EMR_EOF, sizeof(EMREOF)};
    Put(eof);
    // Drops the zero-filled room beyond the last record; otherwise nBytes and the saved file would
    // include it.
    data.resize(used);
    ENHMETAHEADER h;
    h.nSize = sizeof(ENHMETAHEADER);
    h.rclBounds = anyBounds ? bounds : RECTL{0, 0, -1, -1};
    const DC* dc = LookupDC(hdc);
    const double px = dc ? dc->logPixels : 96;
    if (frame) {
      h.rclFrame = {frame->left, frame->top, frame->right, frame->bottom};
    } else if (anyBounds) {
      // The frame is in hundredths of a millimetre, 2540 to the inch. At 96 pixels per inch a
      // bound of 96 becomes 2540.
      const double k = 2540.0 / px;
      h.rclFrame = {Clamp32(bounds.left * k), Clamp32(bounds.top * k), Clamp32(bounds.right * k),
                    Clamp32(bounds.bottom * k)};
    }
    h.nRecords = records + 1;
    // Index 0 is reserved in a metafile and counts as a handle, so the next unused index is also
    // the number of handles: three objects leave nextIndex at 4. The field has 16 bits, hence the
    // cap.
    h.nHandles = WORD(std::min<DWORD>(nextIndex, 0xFFFF));
    h.szlDevice = deviceSize;
    h.szlMillimeters = deviceMm;
    h.szlMicrometers = {deviceMm.cx * 1000, deviceMm.cy * 1000};
    if (!description.empty()) {
      // The description sits behind the header, inside the header record, in the room kept for it.
      uint8_t* desc = data.data() + sizeof(ENHMETAHEADER);
      std::memset(desc, 0, DescriptionRoom());
      for (size_t i = 0; i < description.size(); ++i) {
        // Low byte first, the byte order of UTF-16 in a metafile.
        desc[2 * i] = uint8_t(description[i] & 0xFF);
        desc[2 * i + 1] = uint8_t(description[i] >> 8);
      }
      // The text already holds the first of its two closing zeros (see CreateEnhMetaFileW); the
      // one added here counts the second, which the cleared room supplies.
      h.nDescription = DWORD(description.size() + 1);
      h.offDescription = sizeof(ENHMETAHEADER);
      // The header record's size includes the description, because a reader steps over nSize bytes
      // to reach the first real record.
      h.nSize = DWORD(sizeof(ENHMETAHEADER) + DescriptionRoom());
    }
    h.nBytes = DWORD(data.size());
    std::memcpy(data.data(), &h, sizeof(h));
  }

 private:
  // What the recording knows of a handle: its index, the serial of the object it named, and that
  // object's creation record with the index left 0, for comparison.
  struct ObjectIndex {
    DWORD index;
    uint64_t serial;
    std::vector<uint8_t> content;
  };
  // Entries outlive the deletion of their objects, since the recorder is not told of it. Select
  // notices a reused handle by the serial and the content.
  std::unordered_map<HGDIOBJ, ObjectIndex> objects_;
  std::vector<DWORD> free_;  // a heap, the smallest index on top
  // Starts at 1, as index 0 stands for the metafile itself.
  DWORD nextIndex = 1;

  // Appends a fixed-size record struct as it stands. The caller has already set its type and size.
  template <class R>
  void Put(const R& r) {
    PutBytes(&r, sizeof(R));
  }
  // Records start on 4-byte boundaries: the record's bytes, then zeros up to the next.
  void PutBytes(const void* p, size_t n) { std::memcpy(Append((n + 3) / 4 * 4), p, n); }
  // The helpers from here to PathUse borrow one struct for each record shape, as many record types
  // differ only in the type number: 8 bytes have no data, 12 one value, 16 a pair and 24 a
  // rectangle.
  void Simple(DWORD type) { Put(EMR{type, 8}); }
  void Value(DWORD type, DWORD v) { Put(EMRSETMAPMODE{{type, 12}, v}); }
  void Pair(DWORD type, LONG a, LONG b) { Put(EMRLINETO{{type, 16}, {a, b}}); }
  static RECTL Rl(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
  void Box(DWORD type, const RECT& r) { Put(EMRELLIPSE{{type, 24}, Rl(r)}); }
  // The record wants bounds of the path; the bounds of everything recorded so far stand in for
  // them.
  void PathUse(DWORD type) { Put(EMRFILLPATH{{type, 24}, anyBounds ? bounds : RECTL{0, 0, -1, -1}}); }

  void Grow(const DC& dc, LONG x, LONG y) { GrowDevice(ToDevicePoint(dc, x, y)); }
  void GrowDevice(POINT p) {
    // The first point sets all four edges. Starting from a zero rectangle would pull the origin
    // into every picture: a lone point 50,60 has to give 50,60,50,60.
    if (!anyBounds) {
      bounds = {p.x, p.y, p.x, p.y};
      anyBounds = true;
      return;
    }
    bounds.left = std::min(bounds.left, p.x);
    bounds.top = std::min(bounds.top, p.y);
    bounds.right = std::max(bounds.right, p.x);
    bounds.bottom = std::max(bounds.bottom, p.y);
  }
  void GrowRect(const DC& dc, const RECT& r) {
    Grow(dc, r.left, r.top);
    Grow(dc, r.right, r.bottom);
  }
  // The device bounds of the points, which also grow the metafile's bounds.
  RECTL BoundsOf(const DC& dc, std::span<const POINT> pts) {
    // No points, no bounds: the empty rectangle is returned and the metafile's bounds stay as they
    // are.
    if (pts.empty()) return {0, 0, -1, -1};
    // Works out the transform once for the whole list, where Grow does so for each point.
    const DevicePoints device(dc);
    const POINT a = device(pts[0].x, pts[0].y);
    RECTL b{a.x, a.y, a.x, a.y};
    for (size_t i = 1; i < pts.size(); ++i) {
      const POINT p = device(pts[i].x, pts[i].y);
      b.left = std::min(b.left, p.x), b.top = std::min(b.top, p.y);
      b.right = std::max(b.right, p.x), b.bottom = std::max(b.bottom, p.y);
    }
    // The two extreme corners widen the metafile's bounds as much as all the points would.
    GrowDevice(POINT{b.left, b.top});
    GrowDevice(POINT{b.right, b.bottom});
    return b;
  }

  // Room for a record of n bytes (a multiple of 4) at the end of the data, zero-filled: the data
  // grows by a step at a time, not by each record.
  uint8_t* Append(size_t n) {
    // Growing by at least 256 KiB keeps small records from causing a reallocation each. A
    // reallocation moves the bytes, so the returned pointer holds only until the next Append.
    // Callers count on fresh room being zero, for padding.
    if (data.size() - used < n) [[unlikely]]
      data.resize(used + std::max<size_t>(n, 256 << 10));
    const size_t at = used;
    used += n;
    ++records;
    return data.data() + at;
  }

  // Writes the points back to back, 4 or 8 bytes each. The small form is only for lists that
  // passed Fits16, as the cast would cut larger coordinates.
  static void PutPoints(uint8_t* out, std::span<const POINT> pts, bool small) {
    for (const POINT& p : pts) {
      if (small) {
        const POINTS s{SHORT(p.x), SHORT(p.y)};
        std::memcpy(out, &s, 4), out += 4;
      } else {
        const POINTL l{p.x, p.y};
        std::memcpy(out, &l, 8), out += 8;
      }
    }
  }

  void Points(const DC& dc, DWORD type32, DWORD type16, std::span<const POINT> pts) {
    const RECTL b = BoundsOf(dc, pts);
    const bool small = Fits16(pts);
    // The fixed part is 28 bytes: type and size 8, bounds 16, count 4. Three points make 40 bytes
    // in the 16-bit form and 52 in the other.
    const size_t size = 28 + pts.size() * (small ? 4 : 8);
    EMRPOLYLINE head{};
    head.emr = {small ? type16 : type32, DWORD(size)};
    head.rclBounds = b;
    head.cptl = DWORD(pts.size());
    uint8_t* out = Append(size);
    // Copies just the fixed fields; the struct's own point array is left out, because the points
    // follow in the chosen width.
    std::memcpy(out, &head, 28);
    PutPoints(out + 28, pts, small);
  }

  void PolyPoints(const DC& dc, DWORD type32, DWORD type16, const GdiCall& c) {
    const RECTL b = BoundsOf(dc, c.Points());
    const bool small = Fits16(c.Points());
    // The points come after the table of counts, one DWORD for each figure. Two figures of 3 and 4
    // points give a head of 32 + 8 = 40 bytes, and 68 in all with 16-bit points.
    const size_t head = 32 + c.counts.size() * 4;
    std::vector<uint8_t> r(head + c.points.size() * (small ? 4 : 8));
    auto* h = reinterpret_cast<EMRPOLYPOLYLINE*>(r.data());
    h->emr = {small ? type16 : type32, DWORD((r.size() + 3) / 4 * 4)};
    h->rclBounds = b;
    h->nPolys = DWORD(c.counts.size());
    h->cptl = DWORD(c.points.size());
    for (size_t i = 0; i < c.counts.size(); ++i) {
      const DWORD n = DWORD(c.counts[i]);
      std::memcpy(r.data() + 32 + i * 4, &n, 4);
    }
    PutPoints(r.data() + head, c.points, small);
    PutBytes(r.data(), r.size());
  }

  // A pattern fill of the rectangle with the selected brush.
  void Blt(const DC& dc, const RECT& r, DWORD rop) {
    if (r.right == r.left || r.bottom == r.top) return;
    GrowRect(dc, r);
    EMRBITBLT b{};
    b.emr = {EMR_BITBLT, sizeof(EMRBITBLT)};
    // Record bounds include their last row and column, hence the - 1. The corners may come
    // swapped: left 10 and right 4 give bounds 4 to 9, while cxDest stays -6.
    b.rclBounds = {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right) - 1,
                   std::max(r.top, r.bottom) - 1};
    b.xDest = r.left, b.yDest = r.top, b.cxDest = r.right - r.left, b.cyDest = r.bottom - r.top;
    b.dwRop = rop;
    b.xformSrc = XFORM{};
    Put(b);
  }
  // Runs body with the brush (a system colour index + 1 names its brush) selected in the
  // recording, then selects the DC's own brush again.
  template <class Body>
  void WithBrush(const DC& dc, HGDIOBJ brush, Body body) {
    const uintptr_t v = reinterpret_cast<uintptr_t>(brush);
    // Values 1 to 31 are colour indexes plus one, not handles: 6 asks for system colour 5.
    if (v > 0 && v <= 31) brush = GetSysColorBrush(int(v - 1));
    // Only the recording's selection changes. The DC keeps its brush, which is why dc.s.brush is
    // the right one to select after the body.
    Select(brush);
    body();
    Select(dc.s.brush);
  }

  // Shared by the four arc shapes, which differ in the type alone. args holds the start and end
  // points, and the bounds take the whole ellipse's rectangle.
  void ArcRecord(const DC& dc, DWORD type, const GdiCall& c) {
    GrowRect(dc, c.rect);
    EMRARC r{{type, sizeof(EMRARC)}, Rl(c.rect), {c.args[0], c.args[1]}, {c.args[2], c.args[3]}};
    Put(r);
  }

  void Select(HGDIOBJ h) {
    GdiObject* o = LookupObject(h);
    if (!o) return;
    // A stock object needs no creation record: readers know it by its number with the stock bit
    // set. Asking GetStockObject again leaves out the default bitmap, whose slot is not handed
    // out.
    if (o->stock && o->stockIndex >= 0 && GetStockObject(o->stockIndex) == h) {
      Value(EMR_SELECTOBJECT, ENHMETA_STOCK_OBJECT | DWORD(o->stockIndex));
      return;
    }
    // The object's record, its index left 0, built where it costs no allocation.
    alignas(8) uint8_t record[sizeof(EMREXTCREATEFONTINDIRECTW)];
    size_t size = 0;
    if (o->type == OBJ_PEN) {
      const auto* p = static_cast<const Pen*>(o);
      EMRCREATEPEN r{};
      r.emr = {EMR_CREATEPEN, sizeof(EMRCREATEPEN)};
      r.lopn.lopnStyle = UINT(p->ext ? p->extStyle : DWORD(p->style));
      r.lopn.lopnWidth = {p->width, 0};
      r.lopn.lopnColor = p->color;
      size = sizeof r;
      std::memcpy(record, &r, size);
    } else if (o->type == OBJ_BRUSH) {
      const auto* b = static_cast<const Brush*>(o);
      EMRCREATEBRUSHINDIRECT r{};
      r.emr = {EMR_CREATEBRUSHINDIRECT, sizeof(EMRCREATEBRUSHINDIRECT)};
      // Only hatched and empty brushes keep their style. The others, patterns included, are
      // recorded as solid in the brush's colour.
      r.lb.lbStyle = b->style == BS_HATCHED || b->style == BS_NULL ? b->style : BS_SOLID;
      r.lb.lbColor = b->color;
      r.lb.lbHatch = ULONG(b->hatch);
      size = sizeof r;
      std::memcpy(record, &r, size);
    } else if (o->type == OBJ_FONT) {
      EMREXTCREATEFONTINDIRECTW r{};
      r.emr = {EMR_EXTCREATEFONTINDIRECTW, sizeof(EMREXTCREATEFONTINDIRECTW)};
      r.elfw.elfLogFont = static_cast<const Font*>(o)->lf;
      size = sizeof r;
      std::memcpy(record, &r, size);
    } else {
      return;  // bitmaps and regions have no object records here
    }
    // The object seen before keeps its index. Another object under a known handle means the old
    // one was deleted and its handle reused (whatever its content): the old index is deleted in the
    // recording too, and free for the next object, so a reader sees every object made.
    auto [it, made] = objects_.try_emplace(h);
    ObjectIndex& entry = it->second;
    // The serial tells a new object at a reused address from the old one even when both look
    // alike; the content check catches an object whose record would now differ.
    const bool same = !made && entry.serial == o->serial && entry.content.size() == size &&
                      std::memcmp(entry.content.data(), record, size) == 0;
    if (!same) {
      if (!made) {
        Value(EMR_DELETEOBJECT, entry.index);
        free_.push_back(entry.index);
        std::push_heap(free_.begin(), free_.end(), std::greater<>());
      }
      DWORD index;
      // The smallest free index is taken first, so with 2 and 5 free the next object gets 2, and
      // the handle table a reader needs stays short.
      if (!free_.empty()) {
        std::pop_heap(free_.begin(), free_.end(), std::greater<>());
        index = free_.back();
        free_.pop_back();
      } else {
        index = nextIndex++;
      }
      entry.index = index;
      entry.serial = o->serial;
      // Kept before the index is filled in, so the next Select compares like with like.
      entry.content.assign(record, record + size);
      uint8_t* out = Append(size);
      std::memcpy(out, record, size);
      // The index field follows type and size, at offset 8 in each of the three creation records.
      std::memcpy(out + 8, &index, 4);
    }
    Value(EMR_SELECTOBJECT, entry.index);
  }

  void Text(DC& dc, const GdiCall& c) {
    const std::u16string& s = c.text;
    std::vector<INT> dx = c.dx;
    if (dx.size() < s.size()) {
      // Advances from the font, as the reader needs them to space the characters.
      HDC h = reinterpret_cast<HDC>(&dc);
      // One measuring pass: the extents of every prefix, then their differences.
      dx.assign(s.size(), 0);
      // Used when the caller gave no advances or too few; then all of them are measured anew.
      GetTextExtentExPointW(h, s.data(), int(s.size()), -1, nullptr, dx.data(), nullptr);
      // Runs from the end so that each step still finds the previous total untouched: 5, 12, 20
      // becomes 5, 7, 8.
      for (size_t i = s.size(); i-- > 1;) dx[i] -= dx[i - 1];
    }
    // The text is padded to 4 bytes so that the advances behind it are aligned: 3 characters take
    // 6 bytes and occupy 8.
    const size_t strBytes = (s.size() * 2 + 3) / 4 * 4;
    const size_t off = sizeof(EMREXTTEXTOUTW);
    std::vector<uint8_t> r(off + strBytes + dx.size() * 4, 0);
    auto* t = reinterpret_cast<EMREXTTEXTOUTW*>(r.data());
    t->emr = {EMR_EXTTEXTOUTW, DWORD(r.size())};
    // Only the reference point widens the bounds; the extent of the text is not added.
    Grow(dc, c.args[0], c.args[1]);
    t->rclBounds = {0, 0, -1, -1};
    t->iGraphicsMode = DWORD(dc.s.graphicsMode);
    t->exScale = t->eyScale = 0;
    t->emrtext.ptlReference = {c.args[0], c.args[1]};
    t->emrtext.nChars = DWORD(s.size());
    t->emrtext.offString = DWORD(off);
    t->emrtext.fOptions = c.flags;
    // args[2] says whether the caller passed a rectangle; without one the empty rectangle is
    // written.
    t->emrtext.rcl = c.args[2] ? Rl(c.rect) : RECTL{0, 0, -1, -1};
    t->emrtext.offDx = DWORD(off + strBytes);
    std::memcpy(r.data() + off, s.data(), s.size() * 2);
    if (!dx.empty()) std::memcpy(r.data() + off + strBytes, dx.data(), dx.size() * 4);
    PutBytes(r.data(), r.size());
  }
};

}  // namespace

}  // namespace detail

using namespace detail;

// Creates the recorder, copies size and resolution from the reference DC (the screen's if null),
// and hands it to a new metafile DC. A null file name keeps the result in memory.
HDC CreateEnhMetaFileW(HDC hdcRef, LPCWSTR lpFilename, const RECT* lprc, LPCWSTR lpDescription) {
  auto rec = std::make_shared<EmfRecorder>();
  if (lpFilename) rec->fileName = Utf8FromWide(lpFilename);
  if (lpDescription) {
    // "application\0picture\0\0": up to the double zero.
    const char16_t* p = lpDescription;
    while (*p || p[1]) ++p;
    // p stops at the first zero of the closing pair and the range includes it: "a\0b\0\0" is kept
    // as a, 0, b, 0. Close supplies the second zero.
    rec->SetDescription(std::u16string(lpDescription, p + 1));
  }
  if (lprc) rec->frame = *lprc;
  HDC ref = hdcRef ? hdcRef : GetDC(nullptr);
  rec->deviceSize = {GetDeviceCaps(ref, HORZRES), GetDeviceCaps(ref, VERTRES)};
  rec->deviceMm = {GetDeviceCaps(ref, HORZSIZE), GetDeviceCaps(ref, VERTSIZE)};
  const int logPixels = GetDeviceCaps(ref, LOGPIXELSX);
  // Only the DC fetched here is released; the caller's stays with the caller.
  if (!hdcRef) ReleaseDC(nullptr, ref);
  auto dc = NewDC(OBJ_ENHMETADC);
  dc->recorder = rec;
  if (logPixels > 0) dc->logPixels = logPixels;
  return AddDC(std::move(dc));
}

HDC CreateEnhMetaFileA(HDC hdcRef, LPCSTR lpFilename, const RECT* lprc, LPCSTR lpDescription) {
  std::u16string file = lpFilename ? WideFromUtf8(lpFilename) : std::u16string();
  std::u16string desc;
  if (lpDescription) {
    const char* p = lpDescription;
    while (*p || p[1]) ++p;
    desc = AnsiToWide(std::string(lpDescription, p + 1));
    // The converted text ends with one zero of the pair. The second is put back, because the wide
    // function searches for two in a row.
    desc.push_back(0);
  }
  return CreateEnhMetaFileW(hdcRef, lpFilename ? file.c_str() : nullptr, lprc, lpDescription ? desc.c_str() : nullptr);
}

// Ends the recording and turns it into a metafile handle. The DC is gone afterwards even when
// writing the file fails and null is returned.
HENHMETAFILE CloseEnhMetaFile(HDC hdc) {
  DC* dc = LookupDC(hdc);
  if (!dc || dc->type != OBJ_ENHMETADC) return nullptr;
  // This shared pointer keeps the recorder alive past DeleteDC, which destroys the DC and its
  // reference.
  auto rec = std::dynamic_pointer_cast<EmfRecorder>(dc->recorder);
  if (!rec) return nullptr;
  // Must come before DeleteDC: Close looks the DC up for its resolution.
  rec->Close(hdc);
  DeleteDC(hdc);
  if (!rec->fileName.empty() && !WriteBytesFile(rec->fileName, rec->data)) {
    SetLastError(82);  // ERROR_CANNOT_MAKE
    return nullptr;
  }
  return AddMetafile(std::move(rec->data));
}

}  // namespace win
