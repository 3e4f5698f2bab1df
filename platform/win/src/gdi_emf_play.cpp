// Playing an enhanced metafile into a DC: its frame goes onto the rectangle given. The playback
// scale and offset are folded into the DC's viewport, so the metafile's own mapping, world
// transform, pens, fonts and clipping all go through the DC as they would when drawn directly.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "gdi_emf_internal.h"
#include "win/gdi.h"

namespace win {
namespace detail {

namespace {

// Replays the records of a metafile as GDI calls on a target DC, fitting the metafile's frame to a
// given rectangle. PlayEnhMetaFile saves the DC, builds a Player from the header and hands it each
// record in turn. Player derives the scale and offset once; records that change the mapping update
// a Page, and ApplyPage merges it with that scale into the DC. Objects created by records live in
// a table owned by the Player, which frees them before the DC is restored.
struct Page {
  int mapMode = MM_TEXT;
  POINT windowOrg{0, 0}, viewportOrg{0, 0};
  SIZE windowExt{1, 1}, viewportExt{1, 1};
};

// Lives for one playback. Its constructor changes the DC's graphics mode and mapping, and its
// destructor puts back only the pen, brush and font; the rest is left to the RestoreDC in
// PlayEnhMetaFile.
class Player {
 public:
  Player(HDC dc, const ENHMETAHEADER& h, const RECT& target) : dc_(dc), header_(h) {
    // The frame (.01 mm) in reference-device pixels.
    const double pxX = h.szlMillimeters.cx > 0 ? double(h.szlDevice.cx) / (h.szlMillimeters.cx * 100.0) : 96 / 2540.0;
    const double pxY = h.szlMillimeters.cy > 0 ? double(h.szlDevice.cy) / (h.szlMillimeters.cy * 100.0) : 96 / 2540.0;
    // A device of 1920 pixels over 480 mm has 0.04 pixels per .01 mm, so a frame 10000 wide
    // becomes 400 pixels.
    double l = h.rclFrame.left * pxX, t = h.rclFrame.top * pxY;
    double r = (h.rclFrame.right) * pxX, b = (h.rclFrame.bottom) * pxY;
    // An empty or inverted frame falls back to the bounds, whose right and bottom edges are
    // inclusive, hence the 1 added.
    if (r <= l || b <= t) {
      l = h.rclBounds.left, t = h.rclBounds.top, r = h.rclBounds.right + 1.0, b = h.rclBounds.bottom + 1.0;
    }
    sx_ = r > l ? (target.right - target.left) / (r - l) : 1;
    sy_ = b > t ? (target.bottom - target.top) / (b - t) : 1;
    // Chosen so that the source edge lands on the target edge: a left of 100 scaled by 0.5 onto a
    // target left of 10 gives -40, and 100 * 0.5 - 40 = 10.
    tx_ = target.left - l * sx_;
    ty_ = target.top - t * sy_;
    // Slot 0 stands for the metafile itself and stays null here, so at least one slot exists.
    handles_.assign(std::max<size_t>(1, h.nHandles), nullptr);
    oldPen_ = GetCurrentObject(dc, OBJ_PEN);
    oldBrush_ = GetCurrentObject(dc, OBJ_BRUSH);
    oldFont_ = GetCurrentObject(dc, OBJ_FONT);
    // Playback starts in the compatible mode; the world transform records switch to the advanced
    // one when they need it.
    SetGraphicsMode(dc, GM_COMPATIBLE);
    ApplyPage();
  }

  ~Player() {
    // The DC must let go of the metafile's objects before they are deleted below.
    SelectObject(dc_, oldPen_);
    SelectObject(dc_, oldBrush_);
    SelectObject(dc_, oldFont_);
    for (HGDIOBJ o : handles_)
      if (o) DeleteObject(o);
  }

  void Play(const ENHMETARECORD* r);

 private:
  template <class T>
  bool Get(const ENHMETARECORD* r, T& out) const {
    // A record too short for its structure makes the handlers skip it, and nothing is read past
    // its end.
    if (r->nSize < sizeof(T)) return false;
    std::memcpy(static_cast<void*>(&out), r, sizeof(T));
    return true;
  }
  const uint8_t* Bytes(const ENHMETARECORD* r) const { return reinterpret_cast<const uint8_t*>(r); }

  // Points of a record from byte `at` on; the count is cut to what the record holds.
  std::vector<POINT> PointsAt(const ENHMETARECORD* r, size_t at, size_t count, bool small) const {
    std::vector<POINT> pts;
    const size_t each = small ? 4 : 8;
    // Tested before the subtraction below, which is unsigned and would wrap.
    if (r->nSize < at) return pts;
    // A record of 40 bytes with 16-bit points from byte 28 has room for (40 - 28) / 4 = 3 points,
    // whatever larger count it states.
    count = std::min(count, (r->nSize - at) / each);
    pts.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* p = Bytes(r) + at + i * each;
      if (small) {
        // Signed, so negative 16-bit coordinates stay negative when widened.
        int16_t v[2];
        std::memcpy(v, p, 4);
        pts.push_back({v[0], v[1]});
      } else {
        int32_t v[2];
        std::memcpy(v, p, 8);
        pts.push_back({v[0], v[1]});
      }
    }
    return pts;
  }

  // Works on a copy of page_, so the recorded extents stay unscaled and repeated calls do not pile
  // up rounding or scale.
  void ApplyPage() {
    // The metafile's window and viewport, then the playback scale and offset on the viewport.
    Page p = page_;
    // The fixed modes ignore the recorded extents and set their own; isotropic and anisotropic
    // keep what the records gave.
    switch (p.mapMode) {
      case MM_TEXT: p.windowExt = {1, 1}, p.viewportExt = {1, 1}; break;
      case MM_LOMETRIC: Metric(p, 10); break;
      case MM_HIMETRIC: Metric(p, 100); break;
      case MM_LOENGLISH: Metric(p, 100 / 25.4); break;
      case MM_HIENGLISH: Metric(p, 1000 / 25.4); break;
      case MM_TWIPS: Metric(p, 1440 / 25.4); break;
      default: break;
    }
    // The window extents are divisors below, and Metric can produce zero from a header without a
    // size in millimetres.
    if (p.windowExt.cx == 0) p.windowExt.cx = 1;
    if (p.windowExt.cy == 0) p.windowExt.cy = 1;
    if (p.mapMode == MM_ISOTROPIC) {
      const double kx = std::fabs(double(p.viewportExt.cx) / p.windowExt.cx);
      const double ky = std::fabs(double(p.viewportExt.cy) / p.windowExt.cy);
      // The smaller ratio serves both axes: a window of 100 x 100 on a viewport of 200 x 300 has
      // ratios 2 and 3, so the viewport becomes 200 x 200. Signs are kept, so flipped axes stay
      // flipped.
      const double k = std::min(kx, ky);
      p.viewportExt.cx = LONG(std::lround((p.viewportExt.cx < 0 ? -1 : 1) * k * std::labs(p.windowExt.cx)));
      p.viewportExt.cy = LONG(std::lround((p.viewportExt.cy < 0 ? -1 : 1) * k * std::labs(p.windowExt.cy)));
    }
    // Extents are integers: scale both sides up so the playback scale keeps its precision.
    const double big = double(std::max({std::labs(p.windowExt.cx), std::labs(p.windowExt.cy), std::labs(p.viewportExt.cx),
                                        std::labs(p.viewportExt.cy), 1L}));
    // With extents of 1 and a playback scale of 0.3, the viewport extent would round to 0. Here k
    // is 1048576, the viewport extent 314573, and the ratio stays close to 0.3.
    const double k = std::max(1.0, std::floor(double(1 << 20) / big));
    // Set before the extents, because GDI ignores extent calls in the fixed modes. It is used for
    // every recorded mode, since the two axes may be scaled differently.
    SetMapMode(dc_, MM_ANISOTROPIC);
    SetWindowOrgEx(dc_, p.windowOrg.x, p.windowOrg.y, nullptr);
    SetWindowExtEx(dc_, LONG(p.windowExt.cx * k), LONG(p.windowExt.cy * k), nullptr);
    SetViewportExtEx(dc_, LONG(std::lround(p.viewportExt.cx * k * sx_)), LONG(std::lround(p.viewportExt.cy * k * sy_)), nullptr);
    // The origin takes both scale and offset, while the extents above take the scale alone.
    SetViewportOrgEx(dc_, LONG(std::lround(p.viewportOrg.x * sx_ + tx_)), LONG(std::lround(p.viewportOrg.y * sy_ + ty_)),
                     nullptr);
  }

  void Metric(Page& p, double unitsPerMm) const {
    // Maps the reference device's full size in logical units onto its full size in pixels. The
    // height is negative because y grows upwards in the metric and English modes.
    p.windowExt = {LONG(std::lround(header_.szlMillimeters.cx * unitsPerMm)),
                   LONG(std::lround(header_.szlMillimeters.cy * unitsPerMm))};
    p.viewportExt = {header_.szlDevice.cx, -header_.szlDevice.cy};
  }

  HGDIOBJ Object(DWORD index) const {
    // The top bit marks a stock object, and the remaining bits are its GetStockObject number.
    if (index & ENHMETA_STOCK_OBJECT) return GetStockObject(int(index & 0x7FFFFFFF));
    return index < handles_.size() ? handles_[index] : nullptr;
  }
  // Takes ownership of o. An index of 0 or beyond the table has no slot, so the object is deleted
  // at once and does not leak.
  void Keep(DWORD index, HGDIOBJ o) {
    if (index == 0 || index >= handles_.size()) {
      if (o) DeleteObject(o);
      return;
    }
    // A record may reuse a slot without deleting it first; the earlier object is freed here.
    if (handles_[index]) DeleteObject(handles_[index]);
    handles_[index] = o;
  }

  HDC dc_;
  ENHMETAHEADER header_;
  double sx_ = 1, sy_ = 1, tx_ = 0, ty_ = 0;
  // The mapping as the records state it, without the playback scale.
  Page page_;
  // Grows and shrinks in step with the DC's own save stack, counting only saves made by records.
  std::vector<Page> saved_;
  std::vector<HGDIOBJ> handles_;
  HGDIOBJ oldPen_, oldBrush_, oldFont_;
};

// Carries out one record; its nSize must already lie within the data. Unknown types and malformed
// records are left out without stopping playback.
void Player::Play(const ENHMETARECORD* r) {
  switch (r->iType) {
    case EMR_SETMAPMODE: {
      EMRSETMAPMODE e;
      if (Get(r, e)) page_.mapMode = int(e.iMode), ApplyPage();
      break;
    }
    case EMR_SETWINDOWORGEX:
    case EMR_SETVIEWPORTORGEX: {
      // The window and viewport records have the same layout, so one structure reads both.
      EMRSETWINDOWORGEX e;
      if (!Get(r, e)) break;
      (r->iType == EMR_SETWINDOWORGEX ? page_.windowOrg : page_.viewportOrg) = {e.ptlOrigin.x, e.ptlOrigin.y};
      ApplyPage();
      break;
    }
    case EMR_SETWINDOWEXTEX:
    case EMR_SETVIEWPORTEXTEX: {
      EMRSETWINDOWEXTEX e;
      // Extents count only in the two modes that let them be set; in others the record has no
      // effect.
      if (!Get(r, e) || (page_.mapMode != MM_ANISOTROPIC && page_.mapMode != MM_ISOTROPIC)) break;
      if (e.szlExtent.cx == 0 || e.szlExtent.cy == 0) break;
      (r->iType == EMR_SETWINDOWEXTEX ? page_.windowExt : page_.viewportExt) = {e.szlExtent.cx, e.szlExtent.cy};
      ApplyPage();
      break;
    }
    case EMR_SAVEDC:
      SaveDC(dc_);
      saved_.push_back(page_);
      break;
    case EMR_RESTOREDC: {
      EMRRESTOREDC e;
      // Only relative restores no deeper than the record's own saves are accepted, so a metafile
      // cannot pop the state PlayEnhMetaFile or its caller saved. Widening to 64 bits lets the
      // lowest 32-bit value be negated.
      if (!Get(r, e) || e.iRelative >= 0 || size_t(-int64_t(e.iRelative)) > saved_.size()) break;
      RestoreDC(dc_, e.iRelative);
      // With three saved pages and -2, page 1 comes back and one entry remains. ApplyPage is not
      // needed, as RestoreDC brings the mapping back with the DC.
      page_ = saved_[saved_.size() - size_t(-int64_t(e.iRelative))];
      saved_.resize(saved_.size() - size_t(-int64_t(e.iRelative)));
      break;
    }
    case EMR_SETWORLDTRANSFORM: {
      EMRSETWORLDTRANSFORM e;
      if (!Get(r, e)) break;
      // GDI accepts world transforms only in the advanced mode. The playback scale sits in the
      // viewport, so the recorded matrix can be used unchanged.
      SetGraphicsMode(dc_, GM_ADVANCED);
      SetWorldTransform(dc_, &e.xform);
      break;
    }
    case EMR_MODIFYWORLDTRANSFORM: {
      EMRMODIFYWORLDTRANSFORM e;
      if (!Get(r, e)) break;
      SetGraphicsMode(dc_, GM_ADVANCED);
      ModifyWorldTransform(dc_, &e.xform, e.iMode);
      break;
    }
    case EMR_CREATEPEN: {
      EMRCREATEPEN e;
      if (Get(r, e)) Keep(e.ihPen, CreatePen(int(e.lopn.lopnStyle & PS_STYLE_MASK), e.lopn.lopnWidth.x, e.lopn.lopnColor));
      break;
    }
    case EMR_EXTCREATEPEN: {
      // index, offsets and sizes of a bitmap, then the pen: style, width, brush style, colour, hatch
      if (r->nSize < 48) break;
      DWORD v[5], index, style, width, color;
      std::memcpy(v, Bytes(r) + 8, 20);
      index = v[0];
      std::memcpy(&style, Bytes(r) + 28, 4);
      std::memcpy(&width, Bytes(r) + 32, 4);
      std::memcpy(&color, Bytes(r) + 40, 4);
      // Becomes a plain pen from style, width and colour; brush pattern and hatch are not carried
      // over. The cap keeps the width positive as an int.
      Keep(index, CreatePen(int(style & PS_STYLE_MASK), int(std::min<DWORD>(width, 1u << 30)), color));
      break;
    }
    case EMR_CREATEBRUSHINDIRECT: {
      EMRCREATEBRUSHINDIRECT e;
      if (!Get(r, e)) break;
      LOGBRUSH lb;
      // Hollow and hatched brushes keep their style; any other becomes a solid brush of the
      // recorded colour.
      lb.lbStyle = e.lb.lbStyle == BS_NULL || e.lb.lbStyle == BS_HATCHED ? e.lb.lbStyle : BS_SOLID;
      lb.lbColor = e.lb.lbColor;
      lb.lbHatch = e.lb.lbHatch;
      Keep(e.ihBrush, CreateBrushIndirect(&lb));
      break;
    }
    case EMR_EXTCREATEFONTINDIRECTW: {
      if (r->nSize < kExtCreateFontMinSize) break;
      DWORD index;
      LOGFONTW lf;
      std::memcpy(&index, Bytes(r) + 8, 4);
      std::memcpy(static_cast<void*>(&lf), Bytes(r) + 12, sizeof lf);
      // The name comes straight from the record and may lack a terminator.
      lf.lfFaceName[LF_FACESIZE - 1] = 0;
      Keep(index, CreateFontIndirectW(&lf));
      break;
    }
    case EMR_SELECTOBJECT: {
      // An index that names no object leaves the present selection as it is.
      EMRSELECTOBJECT e;
      if (Get(r, e))
        if (HGDIOBJ o = Object(e.ihObject)) SelectObject(dc_, o);
      break;
    }
    case EMR_DELETEOBJECT: {
      EMRSELECTOBJECT e;
      if (Get(r, e) && !(e.ihObject & ENHMETA_STOCK_OBJECT) && e.ihObject < handles_.size() && handles_[e.ihObject]) {
        DeleteObject(handles_[e.ihObject]);  // deferred by GDI while selected
        // Cleared so that neither Keep nor the destructor deletes the object a second time.
        handles_[e.ihObject] = nullptr;
      }
      break;
    }
    case EMR_SETBKMODE:
    case EMR_SETPOLYFILLMODE:
    case EMR_SETROP2:
    case EMR_SETTEXTALIGN:
    case EMR_SETSTRETCHBLTMODE:
    case EMR_SETARCDIRECTION: {
      // All six records carry a single 32-bit mode after the record header, so one structure
      // serves them.
      EMRSETMAPMODE e;
      if (!Get(r, e)) break;
      const int m = int(e.iMode);
      if (r->iType == EMR_SETBKMODE) SetBkMode(dc_, m);
      if (r->iType == EMR_SETPOLYFILLMODE) SetPolyFillMode(dc_, m);
      if (r->iType == EMR_SETROP2) SetROP2(dc_, m);
      if (r->iType == EMR_SETTEXTALIGN) SetTextAlign(dc_, UINT(m));
      if (r->iType == EMR_SETSTRETCHBLTMODE) SetStretchBltMode(dc_, m);
      if (r->iType == EMR_SETARCDIRECTION) SetArcDirection(dc_, m);
      break;
    }
    case EMR_SETTEXTCOLOR:
    case EMR_SETBKCOLOR: {
      EMRSETTEXTCOLOR e;
      if (!Get(r, e)) break;
      if (r->iType == EMR_SETTEXTCOLOR)
        SetTextColor(dc_, e.crColor);
      else
        SetBkColor(dc_, e.crColor);
      break;
    }
    case EMR_INTERSECTCLIPRECT:
    case EMR_EXCLUDECLIPRECT: {
      EMRINTERSECTCLIPRECT e;
      if (!Get(r, e)) break;
      if (r->iType == EMR_INTERSECTCLIPRECT)
        IntersectClipRect(dc_, e.rclClip.left, e.rclClip.top, e.rclClip.right, e.rclClip.bottom);
      else
        ExcludeClipRect(dc_, e.rclClip.left, e.rclClip.top, e.rclClip.right, e.rclClip.bottom);
      break;
    }
    case EMR_MOVETOEX:
    case EMR_LINETO: {
      EMRLINETO e;
      if (!Get(r, e)) break;
      if (r->iType == EMR_MOVETOEX)
        MoveToEx(dc_, e.ptl.x, e.ptl.y, nullptr);
      else
        LineTo(dc_, e.ptl.x, e.ptl.y);
      break;
    }
    case EMR_POLYLINE:
    case EMR_POLYGON:
    case EMR_POLYBEZIER:
    case EMR_POLYLINETO:
    case EMR_POLYBEZIERTO:
    case EMR_POLYLINE16:
    case EMR_POLYGON16:
    case EMR_POLYBEZIER16:
    case EMR_POLYLINETO16:
    case EMR_POLYBEZIERTO16: {
      // 28 bytes are the type and size (8), the bounds (16) and the point count (4); the points
      // follow.
      if (r->nSize < 28) break;
      DWORD count;
      std::memcpy(&count, Bytes(r) + 24, 4);
      const bool small = r->iType >= EMR_POLYBEZIER16;
      const std::vector<POINT> p = PointsAt(r, 28, count, small);
      const int n = int(p.size());
      // The 16-bit types run in the same order as the 32-bit ones, so a fixed distance maps them:
      // EMR_POLYGON16 is 86, and 86 - 83 = 3 is EMR_POLYGON.
      switch (small ? r->iType - (EMR_POLYBEZIER16 - EMR_POLYBEZIER) : r->iType) {
        case EMR_POLYLINE: Polyline(dc_, p.data(), n); break;
        case EMR_POLYGON: Polygon(dc_, p.data(), n); break;
        case EMR_POLYBEZIER: PolyBezier(dc_, p.data(), DWORD(n)); break;
        case EMR_POLYLINETO: PolylineTo(dc_, p.data(), DWORD(n)); break;
        case EMR_POLYBEZIERTO: PolyBezierTo(dc_, p.data(), DWORD(n)); break;
        default: break;
      }
      break;
    }
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON16: {
      if (r->nSize < 32) break;
      DWORD polys, total;
      std::memcpy(&polys, Bytes(r) + 24, 4);
      std::memcpy(&total, Bytes(r) + 28, 4);
      // Limits the count to what the record can hold before memory is reserved for it.
      if (polys == 0 || polys > (r->nSize - 32) / 4) break;
      std::vector<DWORD> counts(polys);
      std::memcpy(counts.data(), Bytes(r) + 32, polys * 4);
      const bool small = r->iType == EMR_POLYPOLYLINE16 || r->iType == EMR_POLYPOLYGON16;
      const std::vector<POINT> p = PointsAt(r, 32 + size_t(polys) * 4, total, small);
      // Figures that reach past the points are left out.
      size_t used = 0, keep = 0;
      while (keep < counts.size() && counts[keep] <= p.size() - used) used += counts[keep++];
      // Counts of 4, 3 and 10 with 9 points keep the first two figures: 7 points are used, and 10
      // exceeds the 2 left.
      counts.resize(keep);
      if (counts.empty()) break;
      if (r->iType == EMR_POLYPOLYLINE || r->iType == EMR_POLYPOLYLINE16) {
        PolyPolyline(dc_, p.data(), counts.data(), DWORD(counts.size()));
      } else {
        // PolyPolygon takes signed counts where PolyPolyline takes unsigned ones.
        std::vector<INT> c(counts.begin(), counts.end());
        PolyPolygon(dc_, p.data(), c.data(), int(c.size()));
      }
      break;
    }
    case EMR_RECTANGLE:
    case EMR_ELLIPSE: {
      EMRELLIPSE e;
      if (!Get(r, e)) break;
      const RECTL& b = e.rclBox;
      if (r->iType == EMR_RECTANGLE)
        Rectangle(dc_, b.left, b.top, b.right, b.bottom);
      else
        Ellipse(dc_, b.left, b.top, b.right, b.bottom);
      break;
    }
    case EMR_ROUNDRECT: {
      EMRROUNDRECT e;
      if (Get(r, e))
        RoundRect(dc_, e.rclBox.left, e.rclBox.top, e.rclBox.right, e.rclBox.bottom, e.szlCorner.cx, e.szlCorner.cy);
      break;
    }
    case EMR_ARC:
    case EMR_PIE:
    case EMR_CHORD:
    case EMR_ARCTO: {
      EMRARC e;
      if (!Get(r, e)) break;
      const RECTL& b = e.rclBox;
      // The four functions share one signature, so the record type only picks the pointer.
      auto* fn = r->iType == EMR_ARC ? &Arc : r->iType == EMR_PIE ? &Pie : r->iType == EMR_CHORD ? &Chord : &ArcTo;
      fn(dc_, b.left, b.top, b.right, b.bottom, e.ptlStart.x, e.ptlStart.y, e.ptlEnd.x, e.ptlEnd.y);
      break;
    }
    case EMR_SETPIXELV: {
      EMRSETPIXELV e;
      if (Get(r, e)) SetPixelV(dc_, e.ptlPixel.x, e.ptlPixel.y, e.crColor);
      break;
    }
    case EMR_EXTTEXTOUTW: {
      EMREXTTEXTOUTW e;
      if (!Get(r, e)) break;
      const EMRTEXT& t = e.emrtext;
      // Characters and advances only as far as the record holds them.
      const uint64_t n = t.nChars;
      // Sums are made in 64 bits so that large offsets cannot wrap. In a record of 100 bytes with
      // its text at 76, 12 characters just fit and 13 do not.
      if (n == 0 || n > r->nSize || uint64_t(t.offString) + n * 2 > r->nSize) break;
      std::u16string s(size_t(n), u'\0');
      std::memcpy(s.data(), Bytes(r) + t.offString, size_t(n) * 2);
      std::vector<INT> dx;
      // Advances that are absent or run past the record are dropped, and the text is still drawn
      // with the font's own widths.
      if (t.offDx != 0 && uint64_t(t.offDx) + n * 4 <= r->nSize) {
        dx.resize(size_t(n));
        std::memcpy(dx.data(), Bytes(r) + t.offDx, size_t(n) * 4);
      }
      const RECT clip{t.rcl.left, t.rcl.top, t.rcl.right, t.rcl.bottom};
      const bool hasRect = (t.fOptions & (ETO_OPAQUE | ETO_CLIPPED)) && clip.right > clip.left;
      // Text keeps the graphics mode it was drawn in (upright under a flipped mapping in the
      // compatible mode).
      const int mode = GetGraphicsMode(dc_);
      if (e.iGraphicsMode == GM_COMPATIBLE || e.iGraphicsMode == GM_ADVANCED) SetGraphicsMode(dc_, int(e.iGraphicsMode));
      // ETO_PDY is removed because dx holds one advance per character, not pairs.
      ExtTextOutW(dc_, t.ptlReference.x, t.ptlReference.y, t.fOptions & ~ETO_PDY, hasRect ? &clip : nullptr, s.data(),
                  UINT(n), dx.empty() ? nullptr : dx.data());
      SetGraphicsMode(dc_, mode);
      break;
    }
    case EMR_BITBLT: {
      EMRBITBLT e;
      // Only blits without a source bitmap are played, as pattern fills.
      if (Get(r, e) && e.cbBmiSrc == 0) PatBlt(dc_, e.xDest, e.yDest, e.cxDest, e.cyDest, e.dwRop);
      break;
    }
    case EMR_BEGINPATH: BeginPath(dc_); break;
    case EMR_ENDPATH: EndPath(dc_); break;
    case EMR_CLOSEFIGURE: CloseFigure(dc_); break;
    case EMR_ABORTPATH: AbortPath(dc_); break;
    case EMR_FILLPATH: FillPath(dc_); break;
    case EMR_STROKEPATH: StrokePath(dc_); break;
    case EMR_STROKEANDFILLPATH: StrokeAndFillPath(dc_); break;
    default: break;  // bitmaps, regions, palettes, comments
  }
}

}  // namespace

}  // namespace detail

using namespace detail;

BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE hmf, const RECT* lprect) {
  auto bytes = MetafileBytes(hmf);
  // GetObjectType gives 0 for a handle that is not a GDI object, so such a DC is refused before
  // anything is changed.
  if (!bytes || !hdc || !lprect || GetObjectType(hdc) == 0) return FALSE;
  ENHMETAHEADER header;
  if (!GetEnhMetaFileHeader(hmf, sizeof header, &header)) return FALSE;
  const int saved = SaveDC(hdc);
  {
    // The inner scope ends the Player before RestoreDC, so its objects are deselected and freed
    // first.
    Player player(hdc, header, *lprect);
    // Records are played where they lie (aligned: see EnumEnhMetaFile).
    const uint8_t* data = bytes->data();
    const size_t size = bytes->size();
    for (size_t pos = 0; pos + 8 <= size;) {
      DWORD n;
      std::memcpy(&n, data + pos + 4, 4);
      if (n < 8 || n > size - pos) break;
      player.Play(reinterpret_cast<const ENHMETARECORD*>(data + pos));
      pos += n;
    }
  }
  // Returns to the level saved above, which also drops any saves the metafile made and never
  // restored.
  RestoreDC(hdc, saved);
  return TRUE;
}

}  // namespace win
