// Drawing schematic documents through GDI.
#include "host/sch_draw.h"

#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <future>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace host {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr win::COLORREF kSelectionColor = 0xD77800;  // RGB(0, 120, 215)
constexpr win::COLORREF kTemplateColor = 0x000000;
constexpr win::COLORREF kWireColor = 0x800000;

int32_t Clamp32(double v) {
  if (!(v > -2147483648.0)) return std::numeric_limits<int32_t>::min();
  if (v > 2147483647.0) return std::numeric_limits<int32_t>::max();
  // Adding and taking away 1.5 * 2^52 rounds as nearbyint does (to nearest, ties to even) for
  // |v| < 2^51, without the library call.
  constexpr double kRound = 6755399441055744.0;
  return static_cast<int32_t>((v + kRound) - kRound);
}

TLocation At(double x, double y) { return {Clamp32(x), Clamp32(y)}; }

// Fonts made during one drawing. Each lives until the drawing ends, so a metafile never gives a
// deleted font's handle index to another font.
class FontCache {
 public:
  FontCache() = default;
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;
  ~FontCache() {
    for (auto& f : fonts_) win::DeleteObject(f.second);
  }
  win::HFONT Get(const win::LOGFONTW& lf) {
    std::string key(reinterpret_cast<const char*>(&lf), sizeof lf);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    win::HFONT f = win::CreateFontIndirectW(&lf);
    fonts_.emplace(std::move(key), f);
    return f;
  }

 private:
  std::map<std::string, win::HFONT> fonts_;
};

// Pens and brushes kept selected from shape to shape (raster targets, where the pixels are the same
// as with a pen and brush made for each shape; a metafile records each shape's own).
class ToolCache {
 public:
  struct PenKey {
    int style = 0, width = 0;
    win::COLORREF color = 0;
    bool operator==(const PenKey&) const = default;
  };
  struct BrushKey {
    bool fill = false;
    win::COLORREF color = 0;
    bool operator==(const BrushKey&) const = default;
  };
  explicit ToolCache(win::HDC dc) : dc_(dc) {}
  ToolCache(const ToolCache&) = delete;
  ToolCache& operator=(const ToolCache&) = delete;
  ~ToolCache() {
    if (havePen_) {
      win::SelectObject(dc_, oldPen_);
      win::DeleteObject(pen_);
    }
    if (haveBrush_) {
      win::SelectObject(dc_, oldBrush_);
      if (brush_) win::DeleteObject(brush_);
    }
  }
  void Use(const PenKey& k) {
    if (havePen_ && k == penKey_) return;
    win::HPEN pen = win::CreatePen(k.style, k.width, k.color);
    win::HGDIOBJ old = win::SelectObject(dc_, pen);
    if (havePen_)
      win::DeleteObject(pen_);
    else
      oldPen_ = old;
    pen_ = pen, penKey_ = k, havePen_ = true;
  }
  void Use(const BrushKey& k) {
    if (haveBrush_ && k == brushKey_) return;
    win::HBRUSH brush = k.fill ? win::CreateSolidBrush(k.color) : nullptr;
    win::HGDIOBJ old = win::SelectObject(dc_, brush ? static_cast<win::HGDIOBJ>(brush) : win::GetStockObject(win::NULL_BRUSH));
    if (!haveBrush_)
      oldBrush_ = old;
    else if (brush_)
      win::DeleteObject(brush_);
    brush_ = brush, brushKey_ = k, haveBrush_ = true;
  }
  PenKey Pen() const { return penKey_; }
  BrushKey Brush() const { return brushKey_; }
  int depth = 0;  // Tools alive on it

 private:
  win::HDC dc_;
  bool havePen_ = false, haveBrush_ = false;
  PenKey penKey_;
  BrushKey brushKey_;
  win::HPEN pen_ = nullptr;
  win::HBRUSH brush_ = nullptr;
  win::HGDIOBJ oldPen_ = nullptr, oldBrush_ = nullptr;
};

struct Ctx {
  win::HDC dc;
  const SchFontManager& fonts;
  const SchDrawMapping& map;
  const SchDrawOptions& opt;
  FontCache& fontCache;
  ToolCache* tools = nullptr;  // none: each shape makes its own
};

win::COLORREF LineColor(const Ctx& c, const SchObject& o, bool selected) {
  if (c.opt.highlightSelection && selected) return kSelectionColor;
  if (c.opt.monochrome) return 0;
  return o.color & 0xFFFFFF;
}

win::COLORREF FillColor(const Ctx& c, const SchObject& o, bool selected) {
  if (c.opt.highlightSelection && selected) return kSelectionColor;
  if (c.opt.monochrome) return 0;
  return o.areaColor & 0xFFFFFF;
}

// Selects a pen and a brush for the time of one shape.
class Tools {
 public:
  Tools(const Ctx& c, int32_t widthClass, win::COLORREF color, bool fill, win::COLORREF fillColor,
        int32_t style = eLineStyleSolid)
      : dc_(c.dc), cache_(c.tools) {
    int width = c.map.Length(LineWidthOfClass(widthClass));
    if (c.map.boxShrink < 0) width = std::max(width, 1);  // pictures: at least a pixel
    int penStyle = win::PS_SOLID;
    if (width <= 1 && style == eLineStyleDashed) penStyle = win::PS_DASH;
    if (width <= 1 && style == eLineStyleDotted) penStyle = win::PS_DOT;
    if (cache_) {
      // the tools of an enclosing shape come back when this one ends
      outerPen_ = cache_->Pen(), outerBrush_ = cache_->Brush();
      ++cache_->depth;
      cache_->Use(ToolCache::PenKey{penStyle, width, color});
      cache_->Use(ToolCache::BrushKey{fill, fill ? fillColor : 0});
      return;
    }
    pen_ = win::CreatePen(penStyle, width, color);
    brush_ = fill ? win::CreateSolidBrush(fillColor) : nullptr;
    oldPen_ = win::SelectObject(dc_, pen_);
    oldBrush_ = win::SelectObject(dc_, brush_ ? static_cast<win::HGDIOBJ>(brush_) : win::GetStockObject(win::NULL_BRUSH));
  }
  ~Tools() {
    if (cache_) {
      if (--cache_->depth > 0) {
        cache_->Use(outerPen_);
        cache_->Use(outerBrush_);
      }
      return;
    }
    win::SelectObject(dc_, oldPen_);
    win::SelectObject(dc_, oldBrush_);
    win::DeleteObject(pen_);
    if (brush_) win::DeleteObject(brush_);
  }
  Tools(const Tools&) = delete;
  Tools& operator=(const Tools&) = delete;

 private:
  win::HDC dc_;
  ToolCache* cache_;
  ToolCache::PenKey outerPen_;
  ToolCache::BrushKey outerBrush_;
  win::HPEN pen_ = nullptr;
  win::HBRUSH brush_ = nullptr;
  win::HGDIOBJ oldPen_ = nullptr, oldBrush_ = nullptr;
};

// A box of host units as the DC's left, top, right, bottom, short by the mapping's shrink.
win::RECT Box(const Ctx& c, int64_t l, int64_t b, int64_t r, int64_t t, bool shrink = true) {
  win::POINT p1 = c.map.Map(At(double(std::min(l, r)), double(std::max(b, t))));
  win::POINT p2 = c.map.Map(At(double(std::max(l, r)), double(std::min(b, t))));
  const int32_t s = shrink ? c.map.boxShrink : std::min(c.map.boxShrink, 0);
  win::RECT box;
  box.left = p1.x;
  box.top = p1.y;
  auto clamp = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  box.right = clamp(int64_t(p2.x) - s);
  box.bottom = clamp(c.map.flipY ? int64_t(p2.y) - s : int64_t(p2.y) + s);
  return box;
}

void Text(const Ctx& c, TLocation at, const std::u16string& text, const SchFontSpec& spec, int32_t quarterTurns,
          win::COLORREF color) {
  if (text.empty()) return;
  const int rot = (((spec.rotation + 90 * quarterTurns) % 360) + 360) % 360;
  win::LOGFONTW lf;
  lf.lfHeight = std::max(1, c.map.Length(double(spec.size) * 100'000.0));
  // With y up an anticlockwise turn is a clockwise one in the DC's own terms.
  lf.lfEscapement = c.map.flipY || rot == 0 ? rot * 10 : (360 - rot) * 10;
  lf.lfOrientation = lf.lfEscapement;
  lf.lfWeight = spec.bold ? win::FW_BOLD : 400;
  lf.lfItalic = spec.italic;
  lf.lfUnderline = spec.underline;
  lf.lfStrikeOut = spec.strikeOut;
  const size_t n = std::min<size_t>(spec.name.size(), win::LF_FACESIZE - 1);
  std::copy_n(spec.name.begin(), n, lf.lfFaceName);
  win::HFONT font = c.fontCache.Get(lf);
  win::HGDIOBJ old = win::SelectObject(c.dc, font);
  win::SetTextColor(c.dc, color);
  win::SetBkMode(c.dc, win::TRANSPARENT);
  win::SetTextAlign(c.dc, win::TA_LEFT | win::TA_BOTTOM);
  const win::POINT p = c.map.Map(at);
  win::ExtTextOutW(c.dc, p.x, p.y, 0, nullptr, text.data(), static_cast<win::UINT>(text.size()), nullptr);
  win::SelectObject(c.dc, old);
}

// SchDrawMapping::Map, where the drawing's loops can inline it.
inline win::POINT MapPoint(const SchDrawMapping& m, TLocation p) {
  if (m.scale == 1.0 && m.originX == 0 && m.originY == 0 && !m.flipY) return win::POINT{p.X, p.Y};  // the copy
  win::POINT d;
  d.x = Clamp32((double(p.X) - m.originX) * m.scale);
  const double y = (double(p.Y) - m.originY) * m.scale;
  d.y = Clamp32(m.flipY ? m.deviceHeight - y : y);
  return d;
}

// The points in device terms, on the stack when there are few. For a line on a raster target, a
// point where the one before it is drawn is left out (the pixels are the same; a line all at one
// point keeps two); a metafile gets every point.
class DevicePointList {
 public:
  DevicePointList(const Ctx& c, const TLocation* pts, size_t n, bool line = false) : n_(n) {
    if (n > kLocal) heap_.resize(n);
    win::POINT* out = data();
    if (!line) {
      const SchDrawMapping m = c.map;
      for (size_t i = 0; i < n; ++i) out[i] = MapPoint(m, pts[i]);
      return;
    }
    const SchDrawMapping& m = c.map;
    const bool copy = m.scale == 1.0 && m.originX == 0 && m.originY == 0 && !m.flipY;
    const double scale = m.scale, ox = m.originX, oy = m.originY, height = m.deviceHeight;
    const bool flip = m.flipY;
    // MapPoint's Clamp32 for the finite values whole numbers give, without branches
    auto clamp = [](double v) {
      constexpr double kRound = 6755399441055744.0;
      v = v < -2147483648.0 ? -2147483648.0 : v;
      v = v > 2147483647.0 ? 2147483647.0 : v;
      return static_cast<int32_t>((v + kRound) - kRound);
    };
    size_t k = 0;
#if defined(__SSE2__)
    if (!copy) {
      // Both coordinates of a point at once, by the same operations as below: x, then y turned
      // (height + -1 * y is height - y), held within int32 and rounded.
      constexpr double kRound = 6755399441055744.0;
      const __m128d origin = _mm_set_pd(oy, ox), k2 = _mm_set1_pd(scale);
      const __m128d base = _mm_set_pd(flip ? height : 0.0, 0.0), sign = _mm_set_pd(flip ? -1.0 : 1.0, 1.0);
      const __m128d low = _mm_set1_pd(-2147483648.0), high = _mm_set1_pd(2147483647.0), round = _mm_set1_pd(kRound);
      for (size_t i = 0; i < n; ++i) {
        __m128d v = _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pts + i)));
        v = _mm_add_pd(base, _mm_mul_pd(_mm_mul_pd(_mm_sub_pd(v, origin), k2), sign));
        v = _mm_min_pd(_mm_max_pd(v, low), high);
        v = _mm_sub_pd(_mm_add_pd(v, round), round);
        win::POINT p;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&p), _mm_cvttpd_epi32(v));
        if (k == 0 || p.x != out[k - 1].x || p.y != out[k - 1].y) out[k++] = p;
      }
      if (k == 1 && n > 1) out[k++] = out[0];
      n_ = k;
      return;
    }
#endif
    for (size_t i = 0; i < n; ++i) {
      win::POINT p{pts[i].X, pts[i].Y};
      if (!copy) {
        const double y = (double(p.y) - oy) * scale;
        p.x = clamp((double(p.x) - ox) * scale);
        p.y = clamp(flip ? height - y : y);
      }
      if (k == 0 || p.x != out[k - 1].x || p.y != out[k - 1].y) out[k++] = p;
    }
    if (k == 1 && n > 1) out[k++] = out[0];
    n_ = k;
  }
  win::POINT* data() { return heap_.empty() ? local_ : heap_.data(); }
  int size() const { return static_cast<int>(n_); }

 private:
  static constexpr size_t kLocal = 32;
  size_t n_;
  win::POINT local_[kLocal];
  std::vector<win::POINT> heap_;
};

void Polyline(const Ctx& c, const TLocation* pts, size_t n) {
  if (n < 2) return;
  DevicePointList dp(c, pts, n, c.tools != nullptr);
  win::Polyline(c.dc, dp.data(), dp.size());
}
void Polyline(const Ctx& c, const SchVertices& pts) { Polyline(c, pts.data(), pts.size()); }
void Polyline(const Ctx& c, std::initializer_list<TLocation> pts) { Polyline(c, pts.begin(), pts.size()); }

void Dot(const Ctx& c, TLocation centre, int32_t radius, win::COLORREF color) {
  Tools t(c, eSmallest, color, true, color);
  win::RECT b = Box(c, int64_t(centre.X) - radius, int64_t(centre.Y) - radius, int64_t(centre.X) + radius,
                    int64_t(centre.Y) + radius);
  win::Ellipse(c.dc, b.left, b.top, b.right, b.bottom);
}

// A radial point of an arc, far enough out that rounding does not move its angle.
TLocation Radial(TLocation centre, double degrees, double length) {
  const double a = degrees * kPi / 180.0;
  return At(centre.X + length * std::cos(a), centre.Y + length * std::sin(a));
}

void ArcShape(const Ctx& c, const SchObject& o, win::COLORREF color, bool pie, bool fill, win::COLORREF fillColor) {
  const int32_t rx = o.radius();
  const int32_t ry = o.kind == eEllipticalArc ? o.radius2() : o.radius();
  if (rx <= 0 || ry <= 0) return;
  Tools t(c, o.lineWidth, color, fill, fillColor);
  win::RECT b = Box(c, int64_t(o.location.X) - rx, int64_t(o.location.Y) - ry, int64_t(o.location.X) + rx,
                    int64_t(o.location.Y) + ry);
  const double len = std::max({double(rx), double(ry), 1'000'000.0});
  win::POINT s = c.map.Map(Radial(o.location, o.startAngle(), len));
  win::POINT e = c.map.Map(Radial(o.location, o.endAngle(), len));
  if (pie)
    win::Pie(c.dc, b.left, b.top, b.right, b.bottom, s.x, s.y, e.x, e.y);
  else
    win::Arc(c.dc, b.left, b.top, b.right, b.bottom, s.x, s.y, e.x, e.y);
}

TLocation Along(TLocation from, int32_t orientation, double distance) {
  static const int dx[4] = {1, 0, -1, 0}, dy[4] = {0, 1, 0, -1};
  const int q = ((orientation % 4) + 4) % 4;
  return At(from.X + dx[q] * distance, from.Y + dy[q] * distance);
}

// The arrow of a pin's inner symbol, in the pin's frame, turned and moved to p.
void PinArrow(const Ctx& c, TLocation p, int32_t orientation, bool reversed, double shift, win::COLORREF color) {
  const double tri[3][2] = {{619'500, 227'100}, {-61'700, 0}, {619'500, -227'100}};
  win::POINT pts[3];
  for (int i = 0; i < 3; ++i) {
    double x = tri[i][0], y = tri[i][1];
    if (reversed) x = -x + 600'000 + shift, y = -y;
    TLocation r = RotateQuarterTurns(At(x, y), {0, 0}, orientation);
    pts[i] = c.map.Map(At(double(p.X) + r.X, double(p.Y) + r.Y));
  }
  Tools t(c, eSmallest, color, true, color);
  win::Polygon(c.dc, pts, 3);
}

void DrawPin(const Ctx& c, const SchObject& o, win::COLORREF color) {
  const TLocation far = Along(o.location, o.orientation, o.more().pinLength);
  const bool dot = o.more().outerSymbol == ePinSymbolDot;
  if (c.opt.connectivitySymbols && dot) {
    Tools t(c, eSmallest, color, false, 0);
    const TLocation centre = Along(o.location, o.orientation, 300'000);
    win::RECT b = Box(c, int64_t(centre.X) - 300'000, int64_t(centre.Y) - 300'000, int64_t(centre.X) + 300'000,
                      int64_t(centre.Y) + 300'000);
    win::Ellipse(c.dc, b.left, b.top, b.right, b.bottom);
  }
  {
    Tools t(c, eSmall, color, false, 0);
    Polyline(c, {dot && c.opt.connectivitySymbols ? Along(o.location, o.orientation, 600'000) : o.location, far});
  }
  if (c.opt.connectivitySymbols) {
    int32_t s = o.more().innerSymbol;
    if (c.opt.pinTypeArrows && s == 0) {
      if (o.more().electricalType == ePinInput) s = ePinSymbolInputFlow;
      if (o.more().electricalType == ePinInputOutput) s = ePinSymbolBidirectionalFlow;
      if (o.more().electricalType == ePinOutput) s = ePinSymbolOutputFlow;
    }
    if (s == ePinSymbolInputFlow || s == ePinSymbolOutputFlow || s == ePinSymbolBidirectionalFlow) {
      const TLocation p = dot ? Along(o.location, o.orientation, 600'000) : o.location;
      if (s != ePinSymbolOutputFlow) PinArrow(c, p, o.orientation, false, 0, color);
      if (s != ePinSymbolInputFlow) PinArrow(c, p, o.orientation, true, s == ePinSymbolBidirectionalFlow ? 700'000 : 0, color);
    }
  }
  SchFontSpec spec = c.fonts.Spec(1);
  if (!o.more().name.empty()) {
    // The name sits inside the body, the designator above the pin.
    const int q = ((o.orientation % 4) + 4) % 4;
    TLocation at = Along(o.location, o.orientation + 2, 500'000);
    Text(c, at, o.more().name, spec, q % 2, color);
  }
  if (!o.more().pinDesignator.empty()) {
    TLocation mid = At((double(o.location.X) + far.X) / 2, (double(o.location.Y) + far.Y) / 2);
    Text(c, Along(mid, o.orientation + 1, 100'000), o.more().pinDesignator, spec, (((o.orientation % 4) + 4) % 4) % 2, color);
  }
}

void DrawObject(const Ctx& c, const SchObject& o, bool selectedAbove, int32_t partId, uint8_t displayMode);

void DrawChildren(const Ctx& c, const SchObject& o, bool selected, int32_t partId, uint8_t mode) {
  for (const auto& child : o.children) DrawObject(c, *child, selected, partId, mode);
}

void DrawObject(const Ctx& c, const SchObject& o, bool selectedAbove, int32_t partId, uint8_t displayMode) {
  const bool selected = selectedAbove || o.selected;
  if (o.kind == eSchComponent) {
    if (c.opt.selectedOnly && !selected) {
      // Parts of an unselected component may be selected on their own.
      DrawChildren(c, o, false, o.more().currentPartId, o.more().displayMode);
      return;
    }
    DrawChildren(c, o, selected, o.more().currentPartId, o.more().displayMode);
    return;
  }
  if (partId >= 0 && o.ownerPartId != 0 && o.ownerPartId != partId) return;
  if (partId >= 0 && o.more().ownerPartDisplayMode != displayMode) return;
  if (c.opt.selectedOnly && !selected) return;
  const win::COLORREF color = LineColor(c, o, selected);
  const win::COLORREF fill = FillColor(c, o, selected);
  switch (o.kind) {
    case eRectangle: {
      Tools t(c, o.lineWidth, color, o.solid, fill);
      win::RECT b = Box(c, o.location.X, o.location.Y, o.more().corner.X, o.more().corner.Y);
      win::Rectangle(c.dc, b.left, b.top, b.right, b.bottom);
      break;
    }
    case eRoundRectangle: {
      Tools t(c, o.lineWidth, color, o.solid, fill);
      win::RECT b = Box(c, o.location.X, o.location.Y, o.more().corner.X, o.more().corner.Y, false);
      win::RoundRect(c.dc, b.left, b.top, b.right, b.bottom, c.map.Length(2.0 * o.more().cornerXRadius),
                     c.map.Length(2.0 * o.more().cornerYRadius));
      break;
    }
    case eLine: {
      Tools t(c, o.lineWidth, color, false, 0, o.lineStyle);
      Polyline(c, {o.location, o.more().corner});
      break;
    }
    case eEllipse: {
      if (o.radius() <= 0 && o.radius2() <= 0) break;
      Tools t(c, o.lineWidth, color, o.solid, fill);
      win::RECT b = Box(c, int64_t(o.location.X) - o.radius(), int64_t(o.location.Y) - o.radius2(),
                        int64_t(o.location.X) + o.radius(), int64_t(o.location.Y) + o.radius2());
      win::Ellipse(c.dc, b.left, b.top, b.right, b.bottom);
      break;
    }
    case eArc:
    case eEllipticalArc:
      ArcShape(c, o, color, false, false, 0);
      break;
    case ePie:
      ArcShape(c, o, color, true, o.solid, fill);
      break;
    case ePolyline:
    case eWire:
    case eBus: {
      Tools t(c, o.lineWidth, color, false, 0, o.lineStyle);
      Polyline(c, o.vertices);
      break;
    }
    case ePolygon: {
      if (o.vertices.size() < 2) break;
      Tools t(c, o.lineWidth, color, o.solid, fill);
      DevicePointList dp(c, o.vertices.data(), o.vertices.size());
      win::Polygon(c.dc, dp.data(), dp.size());
      break;
    }
    case eLabel:
    case eNetLabel:
      Text(c, o.location, o.text(), c.fonts.Spec(o.fontId()), o.orientation, color);
      break;
    case eDesignator:
    case eParameter:
      if (!o.more().parameterOption) Text(c, o.location, o.text(), c.fonts.Spec(o.fontId()), o.orientation, color);
      break;
    case eJunction:
      Dot(c, o.location, JunctionRadiusOfSize(o.more().junctionSize), color);
      break;
    case ePin:
      DrawPin(c, o, color);
      break;
    default:
      break;
  }
}

// Border, reference zones and title block of a sheet, in host units.
void DrawTemplate(const Ctx& c, const SchObject& doc) {
  const int32_t w = doc.SheetWidth(), h = doc.SheetHeight();
  if (w <= 0 || h <= 0) return;
  const bool copy = !c.map.flipY;
  const win::RECT clip = Box(c, 0, 0, w, h, false);
  win::SaveDC(c.dc);
  win::IntersectClipRect(c.dc, std::min(clip.left, clip.right), std::min(clip.top, clip.bottom),
                         std::max(clip.left, clip.right), std::max(clip.top, clip.bottom));
  if (copy) {
    // The template's own mapping: one template unit to one host unit, y up.
    win::SetMapMode(c.dc, win::MM_ANISOTROPIC);
    win::SetWindowOrgEx(c.dc, 0, 0, nullptr);
    win::SetViewportOrgEx(c.dc, 0, 0, nullptr);
    win::SetViewportExtEx(c.dc, w, h, nullptr);
    win::SetWindowExtEx(c.dc, w, h, nullptr);
    win::SetWindowExtEx(c.dc, w, -h, nullptr);
  }
  const win::COLORREF color = kTemplateColor;
  const int32_t m = std::min({2'000'000, w / 20, h / 20});
  SchFontSpec font;
  font.size = 8;
  font.name = u"Times New Roman";
  auto rect = [&](int32_t l, int32_t b, int32_t r, int32_t t) { Polyline(c, {{l, b}, {r, b}, {r, t}, {l, t}, {l, b}}); };
  Tools tools(c, eSmallest, color, false, 0);
  if (doc.more().borderOn) {
    rect(0, 0, w, h);
    rect(m, m, w - m, h - m);
  }
  if (doc.more().referenceZonesOn && m > 0) {
    const int nx = std::max(1, int(std::lround(w / 40'000'000.0))), ny = std::max(1, int(std::lround(h / 40'000'000.0)));
    for (int i = 0; i < nx; ++i) {
      const int32_t x0 = int32_t(int64_t(w) * i / nx), x1 = int32_t(int64_t(w) * (i + 1) / nx);
      if (i > 0) {
        Polyline(c, {{x0, 0}, {x0, m}});
        Polyline(c, {{x0, h - m}, {x0, h}});
      }
      const std::u16string label = FromUtf8(std::to_string(i + 1));
      const int32_t mid = int32_t((int64_t(x0) + x1) / 2);
      Text(c, {mid, m / 4}, label, font, 0, color);
      Text(c, {mid, h - m + m / 4}, label, font, 0, color);
    }
    for (int i = 0; i < ny; ++i) {
      const int32_t y0 = int32_t(int64_t(h) * i / ny), y1 = int32_t(int64_t(h) * (i + 1) / ny);
      if (i > 0) {
        Polyline(c, {{0, y0}, {m, y0}});
        Polyline(c, {{w - m, y0}, {w, y0}});
      }
      const std::u16string label(1, char16_t(u'A' + (ny - 1 - i) % 26));
      const int32_t mid = int32_t((int64_t(y0) + y1) / 2);
      Text(c, {m / 3, mid}, label, font, 0, color);
      Text(c, {w - m + m / 3, mid}, label, font, 0, color);
    }
  }
  if (doc.more().titleBlockOn) {
    const int32_t bw = std::min(35'000'000, w - 2 * m), bh = std::min(8'000'000, h - 2 * m);
    if (bw > 0 && bh > 0) {
      const int32_t r = w - m, l = r - bw, b = m, t = b + bh;
      rect(l, b, r, t);
      Polyline(c, {{l, b + bh / 2}, {r, b + bh / 2}});
      Polyline(c, {{l, b + bh / 4}, {r, b + bh / 4}});
      const int32_t pad = std::max(1, bh / 16);
      std::u16string file = doc.more().path;
      if (auto slash = file.find_last_of(u'/'); slash != std::u16string::npos) file = file.substr(slash + 1);
      Text(c, {l + pad, b + bh / 2 + pad}, u"Title", font, 0, color);
      Text(c, {l + pad, b + bh / 4 + pad}, u"Size", font, 0, color);
      Text(c, {l + bw / 4, b + bh / 4 + pad}, u"Number", font, 0, color);
      Text(c, {l + bw * 3 / 4, b + bh / 4 + pad}, u"Revision", font, 0, color);
      Text(c, {l + pad, b + pad}, u"File: " + file, font, 0, color);
      Text(c, {l + bw * 3 / 4, b + pad}, u"Sheet of", font, 0, color);
    }
  }
  win::RestoreDC(c.dc, -1);
}

}  // namespace

SchPtr SchLibraryLayout(const SchObject& lib) {
  SchPtr out = SchObject::Create(eSchLib);
  std::vector<const SchObject*> comps;
  int64_t cell = 2'000'000;
  for (const auto& c : lib.children) {
    if (c->kind != eSchComponent) continue;
    comps.push_back(c.get());
    int32_t l, b, r, t;
    if (SchObjectBounds(*c, l, b, r, t)) cell = std::max({cell, int64_t(r) - l, int64_t(t) - b});
  }
  if (comps.empty()) return nullptr;
  cell = std::min<int64_t>(cell + cell / 2, 200'000'000);
  const int cols = std::max(1, int(std::ceil(std::sqrt(double(comps.size())))));
  for (size_t i = 0; i < comps.size(); ++i) {
    SchPtr c = comps[i]->Clone();
    const int64_t cx = int64_t(i % cols) * cell, cy = -int64_t(i / cols) * cell;
    int32_t l = 0, b = 0, r = 0, t = 0;
    SchObjectBounds(*c, l, b, r, t);
    const TLocation shift{Clamp32(double(cx - (int64_t(l) + r) / 2)), Clamp32(double(cy - (int64_t(b) + t) / 2))};
    c->Shift(shift);
    out->Add(c.get());
    SchPtr name = SchObject::Create(eLabel);
    name->text() = c->more().libraryName;
    name->location = {Clamp32(double(cx - cell / 3)), Clamp32(double(cy - cell * 9 / 20))};
    out->Add(name.get());
  }
  return out;
}

// ---- mapping ----------------------------------------------------------------------------------

win::POINT SchDrawMapping::Map(TLocation p) const { return MapPoint(*this, p); }

int32_t SchDrawMapping::Length(double hostUnits) const { return Clamp32(hostUnits * scale); }

SchDrawMapping SchDrawMapping::Copy() {
  SchDrawMapping m;
  m.boxShrink = 100'000;
  return m;
}

SchDrawMapping SchDrawMapping::Picture(int32_t left, int32_t bottom, int32_t right, int32_t top, int width,
                                       int height) {
  SchDrawMapping m;
  const double w = std::max(1.0, double(right) - left), h = std::max(1.0, double(top) - bottom);
  m.scale = std::min((width - 1) / w, (height - 1) / h);
  m.originX = left;
  m.originY = bottom;
  m.flipY = true;
  m.deviceHeight = height - 1;
  m.boxShrink = -1;
  return m;
}

SchDrawOptions PictureOptions(const SchObject& document, const SchPreferences& p) {
  SchDrawOptions o;
  o.monochrome = p.monochrome;
  o.highlightSelection = p.highlightSelection;
  o.showTemplate = p.showTemplate;
  o.grid = document.more().gridOn;
  o.pinTypeArrows = p.pinTypeArrows;
  o.junctionSizeA = p.junctionSizeA;
  o.junctionSizeB = p.junctionSizeB;
  return o;
}

// ---- drawing ----------------------------------------------------------------------------------

namespace {

using Points = std::vector<SchConnectionPoint>;
using Junctions = std::pair<Points, Points>;  // of wires, of buses

Junctions FindJunctions(const SchObject& document) {
  // both only read the objects
  return {ComputeConnections(const_cast<SchObject&>(document), false),
          ComputeConnections(const_cast<SchObject&>(document), true)};
}

// Device columns from left to right (both drawn).
struct Columns {
  int64_t left, right;
  bool Meets(int64_t l, int64_t r) const { return r >= left && l <= right; }
};

// The device columns an object's pixels can reach, with room to spare; false when that is not
// known (it is drawn everywhere then).
bool ColumnsOf(const SchDrawMapping& map, const SchFontManager& fonts, const SchObject& o, int64_t& left,
               int64_t& right) {
  auto x = [&](int64_t hostX) { return int64_t(MapPoint(map, At(double(hostX), 0)).x); };
  const int64_t pen = std::max(1, map.Length(LineWidthOfClass(o.lineWidth)));
  auto span = [&](int64_t l, int64_t r, int64_t margin) {
    left = x(std::min(l, r)) - margin, right = x(std::max(l, r)) + margin;
    return true;
  };
  switch (o.kind) {
    case eSchComponent: {
      bool any = false;
      for (const auto& child : o.children) {
        int64_t l, r;
        if (!ColumnsOf(map, fonts, *child, l, r)) return false;
        left = any ? std::min(left, l) : l, right = any ? std::max(right, r) : r, any = true;
      }
      if (!any) left = right = 0;
      return true;
    }
    case eRectangle:
    case eRoundRectangle:
    case eLine:
      return span(o.location.X, o.more().corner.X, pen + 4);
    case eEllipse:
    case eArc:
    case eEllipticalArc:
    case ePie: {
      const int64_t rx = std::max({int64_t(o.radius()), int64_t(o.radius2()), int64_t(0)});
      return span(int64_t(o.location.X) - rx, int64_t(o.location.X) + rx, pen + 4);
    }
    case ePolyline:
    case eWire:
    case eBus:
    case ePolygon: {
      if (o.vertices.empty()) return span(0, 0, 0);
      int32_t l = INT32_MAX, r = INT32_MIN;
      for (const TLocation& v : o.vertices) l = std::min(l, v.X), r = std::max(r, v.X);
      return span(l, r, pen + 4);
    }
    case eLabel:
    case eNetLabel:
    case eDesignator:
    case eParameter: {
      // Turned any way, a text stays within two cell heights and a pixel an ASCII character (three
      // cell heights for others) of its anchor; a character past the common scripts may be wider.
      const std::u16string& text = o.text();
      int64_t cells = 4;
      for (char16_t ch : text) {
        if (ch >= 0x2000) return false;
        cells += ch < 0x80 ? 2 : 3;
      }
      const int64_t cell = std::max(1, map.Length(double(fonts.Spec(o.fontId()).size) * 100'000.0));
      return span(o.location.X, o.location.X, cells * cell + int64_t(text.size()) + 8);
    }
    case eJunction: {
      const int64_t radius = JunctionRadiusOfSize(o.more().junctionSize);
      return span(int64_t(o.location.X) - radius, int64_t(o.location.X) + radius, 4);
    }
    default:
      return false;
  }
}

// Packed point lists are unpacked for good on their first read: done before threads read them.
void UnpackPoints(const SchObject& o) {
  if (o.vertices.packed()) (void)o.vertices.data();
  for (const auto& child : o.children) UnpackPoints(*child);
}

// The columns each of the document's objects can reach (ColumnsOf, or all), for objects [from,
// to), whose point lists are unpacked on the way.
void ReachOf(const SchObject& document, const SchDrawMapping& mapping, const SchFontManager& fonts, size_t from,
             size_t to, Columns* reach) {
  for (size_t i = from; i < to; ++i) {
    const SchObject& o = *document.children[i];
    UnpackPoints(o);
    if (!ColumnsOf(mapping, fonts, o, reach[i].left, reach[i].right)) reach[i] = Columns{INT64_MIN, INT64_MAX};
  }
}

// What DrawSchDocument draws; with a band, only the objects whose pixels can reach its columns
// (reach: by ReachOf; the pixels in the band are then those of the whole drawing). junctions()
// gives the automatic junctions when they are drawn.
template <class GetJunctions>
void DrawPart(win::HDC dc, const SchObject& document, const SchFontManager& fonts, const SchDrawMapping& mapping,
              const SchDrawOptions& options, const Columns* band, const Columns* reach, GetJunctions&& junctions) {
  FontCache cache;  // after the last text, once the DC holds its own font again
  std::optional<ToolCache> tools;
  if (win::GetObjectType(dc) != win::OBJ_ENHMETADC) tools.emplace(dc);
  const Ctx plain{dc, fonts, mapping, options, cache};
  Ctx c = plain;
  if (tools) c.tools = &*tools;
  const int32_t w = document.SheetWidth(), h = document.SheetHeight();
  if (document.kind == eSheet && options.background) {
    Tools t(plain, eSmallest, document.areaColor & 0xFFFFFF, true, document.areaColor & 0xFFFFFF);
    win::SelectObject(dc, win::GetStockObject(win::NULL_PEN));
    win::RECT b = Box(c, 0, 0, w, h);
    win::Rectangle(dc, b.left, b.top, b.right + 1, b.bottom + 1);
  }
  if (document.kind == eSheet && options.grid && mapping.flipY) {
    // Grid lines every 100 mil, or every inch when those would crowd.
    int32_t step = 1'000'000;
    if (mapping.Length(step) < 8) step = 10'000'000;
    if (mapping.Length(step) >= 4) {
      Tools t(c, eSmallest, 0xE0E0E0, false, 0);
      for (int64_t x = step; x < w; x += step) Polyline(c, {{int32_t(x), 0}, {int32_t(x), h}});
      for (int64_t y = step; y < h; y += step) Polyline(c, {{0, int32_t(y)}, {w, int32_t(y)}});
    }
  }
  if (document.kind == eSheet && options.showTemplate && document.more().templateGraphicsOn &&
      (document.more().borderOn || document.more().referenceZonesOn || document.more().titleBlockOn))
    DrawTemplate(plain, document);  // its own pens, inside a saved state
  for (size_t i = 0; i < document.children.size(); ++i)
    if (!band || band->Meets(reach[i].left, reach[i].right)) DrawObject(c, *document.children[i], false, -1, 0);
  if (document.kind == eSheet && options.connectivitySymbols) {
    const Junctions& points = junctions();
    for (bool buses : {false, true}) {
      const int32_t size = buses ? options.junctionSizeB : options.junctionSizeA;
      const int32_t radius = JunctionRadiusOfSize(size);
      for (const SchConnectionPoint& p : buses ? points.second : points.first) {
        if (p.manual || p.objectCount <= 2) continue;
        if (band) {
          const int64_t x = MapPoint(mapping, p.location).x, reach = std::max(1, mapping.Length(radius)) + 4;
          if (!band->Meets(x - reach, x + reach)) continue;
        }
        Dot(c, p.location, radius, options.monochrome ? 0 : kWireColor);
      }
    }
  }
}

}  // namespace

void DrawSchDocument(win::HDC dc, const SchObject& document, const SchFontManager& fonts,
                     const SchDrawMapping& mapping, const SchDrawOptions& options) {
  // The junctions are found beside the drawing and drawn after it.
  std::future<Junctions> found;
  if (document.kind == eSheet && options.connectivitySymbols) {
    UnpackPoints(document);
    try {
      found = std::async(std::launch::async, [&document] { return FindJunctions(document); });
    } catch (const std::system_error&) {
      // no thread: found when needed
    }
  }
  std::optional<Junctions> points;
  DrawPart(dc, document, fonts, mapping, options, nullptr, nullptr, [&]() -> const Junctions& {
    if (!points) points = found.valid() ? found.get() : FindJunctions(document);
    return *points;
  });
}

namespace {

// A memory DC holding a white top-down 32-bit picture.
struct Picture {
  win::HDC dc = nullptr;
  win::HBITMAP bitmap = nullptr;
  win::HGDIOBJ old = nullptr;
  uint32_t* bits = nullptr;
  int width = 0, height = 0;

  // "" or what could not be made
  std::string Make(int w, int h) {
    width = w, height = h;
    dc = win::CreateCompatibleDC(nullptr);
    if (!dc) return "no drawing surface";
    win::BITMAPINFO bi;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biBitCount = 32;
    void* p = nullptr;
    bitmap = win::CreateDIBSection(dc, &bi, win::DIB_RGB_COLORS, &p, nullptr, 0);
    if (!bitmap) {
      win::DeleteDC(dc);
      dc = nullptr;
      return "no bitmap of " + std::to_string(width) + " by " + std::to_string(height);
    }
    bits = static_cast<uint32_t*>(p);
    old = win::SelectObject(dc, bitmap);
    Clear();
    return {};
  }
  void Clear() {
    win::HGDIOBJ oldPen = win::SelectObject(dc, win::GetStockObject(win::NULL_PEN));
    win::HGDIOBJ oldBrush = win::SelectObject(dc, win::GetStockObject(win::WHITE_BRUSH));
    win::Rectangle(dc, 0, 0, width + 1, height + 1);
    win::SelectObject(dc, oldPen);
    win::SelectObject(dc, oldBrush);
  }
  // The DC goes; the bitmap stays.
  void EndDrawing() {
    if (!dc) return;
    win::SelectObject(dc, old);
    win::DeleteDC(dc);
    dc = nullptr;
  }
};

// Bands a picture is drawn in side by side: a large drawing on a machine with cores to spare,
// where the pictures the bands draw into take little memory.
int BandsFor(const SchObject& document, int width, int height) {
  if (document.children.size() < 20'000) return 1;
  const int64_t picture = int64_t(width) * height * 4;
  constexpr int64_t kRoom = int64_t(64) << 20;  // for the bands' own pictures
  const int64_t byRoom = 1 + kRoom / std::max<int64_t>(picture, 1);
  const int64_t n = std::min<int64_t>({int64_t(std::thread::hardware_concurrency()), 8, byRoom, width / 64});
  return int(std::max<int64_t>(n, 1));
}

// Runs work(k) for k in [0, n) on threads of their own (k = 0 on this one); false when a thread
// could not be had (what ran was waited for) or work threw.
template <class Work>
bool OnThreads(int n, Work&& work) {
  std::atomic<bool> failed{false};
  auto run = [&](int k) {
    try {
      work(k);
    } catch (...) {
      failed = true;
    }
  };
  std::vector<std::thread> threads;
  try {
    for (int k = 1; k < n; ++k) threads.emplace_back(run, k);
  } catch (const std::system_error&) {
    failed = true;
  }
  if (!failed) run(0);
  for (auto& t : threads) t.join();
  return !failed;
}

// Draws the document into the picture in bands of columns, all but the first on threads of their
// own, each into a picture of its own whose band is copied in at the end. False (with the picture
// to be cleared and drawn again) when a thread could not be had or a band failed.
bool DrawInBands(Picture& picture, const SchObject& document, const SchFontManager& fonts,
                 const SchDrawMapping& mapping, const SchDrawOptions& options, int bands) {
  const int width = picture.width, height = picture.height;
  const size_t count = document.children.size();
  const std::unique_ptr<Columns[]> reach(new Columns[count]);  // each written once, by the thread of its part
  if (!OnThreads(bands, [&](int k) {
        ReachOf(document, mapping, fonts, count * size_t(k) / size_t(bands), count * size_t(k + 1) / size_t(bands),
                reach.get());
      }))
    return false;
  std::shared_future<Junctions> junctions;
  if (document.kind == eSheet && options.connectivitySymbols) {
    try {
      junctions = std::async(std::launch::async, [&document] { return FindJunctions(document); }).share();
    } catch (const std::system_error&) {
      return false;
    }
  }
  auto columns = [&](int k) { return Columns{int64_t(width) * k / bands, int64_t(width) * (k + 1) / bands - 1}; };
  std::vector<std::vector<uint32_t>> drawn(static_cast<size_t>(bands));  // each thread's band, row by row
  const bool done = OnThreads(bands, [&](int k) {
    const Columns band = columns(k);
    std::shared_future<Junctions> own = junctions;  // one a thread
    auto points = [&]() -> const Junctions& { return own.get(); };
    if (k == 0) {
      DrawPart(picture.dc, document, fonts, mapping, options, &band, reach.get(), points);
      return;
    }
    win::ThreadGdiScope scope;  // the thread's handles are its own
    Picture part;
    if (std::string why = part.Make(width, height); !why.empty()) throw std::runtime_error(why);
    DrawPart(part.dc, document, fonts, mapping, options, &band, reach.get(), points);
    const size_t w = size_t(band.right - band.left + 1);
    std::vector<uint32_t>& out = drawn[size_t(k)];
    out.resize(w * size_t(height));
    for (int y = 0; y < height; ++y)
      std::copy_n(part.bits + size_t(y) * size_t(width) + size_t(band.left), w, out.data() + size_t(y) * w);
    part.EndDrawing();
  });
  if (!done) return false;
  for (int k = 1; k < bands; ++k) {
    const Columns band = columns(k);
    const size_t w = size_t(band.right - band.left + 1);
    for (int y = 0; y < height; ++y)
      std::copy_n(drawn[size_t(k)].data() + size_t(y) * w, w, picture.bits + size_t(y) * size_t(width) + size_t(band.left));
  }
  return true;
}

}  // namespace

bool RenderSchDocumentPNG(const SchObject& document, const SchFontManager& fonts, const SchDrawOptions& options,
                          const std::string& path, int maxSize, std::string* error, int bands) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (maxSize < 16 || maxSize > 16384) return fail("picture size out of range");
  // A library shows its components side by side.
  SchPtr layout = document.kind == eSchLib ? SchLibraryLayout(document) : nullptr;
  const SchObject& shown = layout ? *layout : document;
  int32_t l, b, r, t;
  SchPictureArea(shown, l, b, r, t);
  const double aw = std::max(1.0, double(r) - l), ah = std::max(1.0, double(t) - b);
  const double k = maxSize / std::max(aw, ah);
  const int width = std::max(16, int(std::lround(aw * k))), height = std::max(16, int(std::lround(ah * k)));

  Picture picture;
  if (std::string why = picture.Make(width, height); !why.empty()) return fail(why);
  const SchDrawMapping mapping = SchDrawMapping::Picture(l, b, r, t, width, height);
  if (bands <= 0) bands = BandsFor(shown, width, height);
  bands = std::clamp(bands, 1, width);
  if (bands == 1 || !DrawInBands(picture, shown, fonts, mapping, options, bands)) {
    if (bands > 1) picture.Clear();
    DrawSchDocument(picture.dc, shown, fonts, mapping, options);
  }
  picture.EndDrawing();

  // a failed write leaves the old picture
  const bool saved = win::SaveBitmapPNG(picture.bitmap, path);
  win::DeleteObject(picture.bitmap);
  if (!saved) return fail("Cannot write '" + path + "'");
  return true;
}

}  // namespace host
