// GDI handle table, objects, DCs, DC attributes and coordinate spaces.
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>
#include <unordered_map>

#include "win/gdi.h"
#include "win/internal/gdi_dc.h"
#include "win/user32.h"
#include "win/winnls.h"

namespace win {
namespace detail {

namespace {

// The last handles found, by a few bits of their address: a drawing uses the same DC and a few
// objects call after call. An entry goes when its handle is freed.
template <class V>
class RecentHandles {
 public:
  // A hit needs the full address to match, since many handles share a slot. A miss says nothing
  // about the handle's validity; the caller then asks the map.
  V* Find(const void* key) const {
    const Entry& e = entries_[Slot(key)];
    return e.key == key ? e.value : nullptr;
  }
  // Replaces whatever the slot held. The loser is still in the map and is found there the next
  // time.
  void Put(const void* key, V* value) { entries_[Slot(key)] = {key, value}; }
  // Clears the slot only if it still belongs to this handle. It has to run before the object is
  // freed: the allocator may give the same address to a new object, and a stale entry would lead
  // to freed memory.
  void Drop(const void* key) {
    Entry& e = entries_[Slot(key)];
    if (e.key == key) e = {};
  }

 private:
  struct Entry {
    const void* key = nullptr;
    V* value = nullptr;
  };
  // Heap blocks are commonly aligned to 16 bytes, so the low four bits tell nothing apart. Address
  // 0x1230 gives 0x123, and its low six bits give slot 35.
  static size_t Slot(const void* key) { return (reinterpret_cast<uintptr_t>(key) >> 4) & 63; }
  Entry entries_[64];
};

// The handle table; the GDI is used from the user-interface thread, and from threads inside a
// ThreadGdiScope, each with a table of its own.
struct Table {
  // The table owns the objects. A handle is simply the object's address used as the key, so
  // looking it up proves it valid without touching the memory it points to.
  std::unordered_map<void*, std::unique_ptr<GdiObject>> objects;
  std::unordered_map<void*, std::unique_ptr<DC>> dcs;
  RecentHandles<GdiObject> recentObjects;
  RecentHandles<DC> recentDCs;
  // Indexed by the stock object numbers. Slot 9 holds the default bitmap, which GetStockObject
  // does not give out.
  HGDIOBJ stock[20] = {};
  bool stockMade = false;
};

// The table of this thread inside a ThreadGdiScope, else null.
__attribute__((tls_model("initial-exec"))) thread_local Table* tLocal = nullptr;

// Picks the table for the calling thread. Handles made inside a scope live in that scope's table
// and are not found from outside it.
inline Table& T() {
  static Table* t = new Table;  // never destroyed: handles may be freed during static destruction
  Table* local = tLocal;
  return local ? *local : *t;
}

// Widens an ASCII face name. It stops one short of the array, so the last element is left
// untouched for the terminator.
void FontName(LOGFONTW& lf, const char* name) {
  for (int i = 0; i < LF_FACESIZE - 1 && name[i]; ++i) lf.lfFaceName[i] = static_cast<char16_t>(name[i]);
}

// Registers an object flagged as stock, which DeleteObject leaves alone. The address is read
// before the move empties the pointer.
HGDIOBJ MakeStock(std::unique_ptr<GdiObject> o) {
  o->stock = true;
  void* key = o.get();
  T().objects.emplace(key, std::move(o));
  return key;
}

void MakeStockObjects();

// The stock objects are made on first use, once for each table, so every thread scope has its own
// set.
inline void EnsureStock() {
  if (!T().stockMade) [[unlikely]]
    MakeStockObjects();
}

void MakeStockObjects() {
  Table& t = T();
  // Set before the filling starts, so a lookup made meanwhile would not begin it again.
  t.stockMade = true;
  auto brush = [](UINT style, COLORREF c) {
    auto b = std::make_unique<Brush>();
    b->style = style;
    b->color = c;
    return MakeStock(std::move(b));
  };
  auto pen = [](int style, COLORREF c) {
    auto p = std::make_unique<Pen>();
    p->style = style;
    p->color = c;
    return MakeStock(std::move(p));
  };
  // Heights follow the LOGFONT rule: positive is the cell height, negative the character height.
  auto font = [](const char* face, LONG height, LONG weight, BYTE pitch) {
    auto f = std::make_unique<Font>();
    f->lf.lfHeight = height;
    f->lf.lfWeight = weight;
    f->lf.lfPitchAndFamily = pitch;
    FontName(f->lf, face);
    return MakeStock(std::move(f));
  };
  t.stock[WHITE_BRUSH] = brush(BS_SOLID, RGB(255, 255, 255));
  t.stock[LTGRAY_BRUSH] = brush(BS_SOLID, RGB(192, 192, 192));
  t.stock[GRAY_BRUSH] = brush(BS_SOLID, RGB(128, 128, 128));
  t.stock[DKGRAY_BRUSH] = brush(BS_SOLID, RGB(64, 64, 64));
  t.stock[BLACK_BRUSH] = brush(BS_SOLID, RGB(0, 0, 0));
  t.stock[NULL_BRUSH] = brush(BS_NULL, 0);
  t.stock[WHITE_PEN] = pen(PS_SOLID, RGB(255, 255, 255));
  t.stock[BLACK_PEN] = pen(PS_SOLID, RGB(0, 0, 0));
  t.stock[NULL_PEN] = pen(PS_NULL, 0);
  t.stock[OEM_FIXED_FONT] = font("Terminal", 12, FW_NORMAL, FIXED_PITCH | FF_MODERN);
  t.stock[ANSI_FIXED_FONT] = font("Courier", 13, FW_NORMAL, FIXED_PITCH | FF_MODERN);
  t.stock[ANSI_VAR_FONT] = font("MS Sans Serif", 13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
  t.stock[SYSTEM_FONT] = font("System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS);
  t.stock[DEVICE_DEFAULT_FONT] = font("System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS);
  t.stock[SYSTEM_FIXED_FONT] = font("Fixedsys", 15, FW_NORMAL, FIXED_PITCH | FF_MODERN);
  t.stock[DEFAULT_GUI_FONT] = font("MS Shell Dlg", -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
  {
    auto b = std::make_unique<Brush>();
    // Marked instead of coloured: SetDCBrushColor and SetDCPenColor keep those colours in the DC's
    // state, so one stock object serves all DCs.
    b->dcBrush = true;
    t.stock[DC_BRUSH] = MakeStock(std::move(b));
    auto p = std::make_unique<Pen>();
    p->dcPen = true;
    t.stock[DC_PEN] = MakeStock(std::move(p));
  }
  {
    auto bm = std::make_unique<Bitmap>();
    bm->width = bm->height = 1;
    bm->bpp = 1;
    bm->stride = 2;
    // One row of a 1x1 monochrome bitmap, padded to 2 bytes, with all bits set.
    bm->storage.assign(2, 0xFF);
    t.stock[15] = nullptr;  // DEFAULT_PALETTE: palettes are not kept
    t.stock[9] = MakeStock(std::move(bm));  // the default bitmap of memory DCs (slot 9 is unused by Windows)
  }
  // Tells each object its own slot, which lets the metafile recorder write a stock number instead
  // of a creation record. The palette slot is null and skipped.
  for (int i = 0; i < 20; ++i)
    if (t.stock[i]) static_cast<GdiObject*>(t.stock[i])->stockIndex = int8_t(i);
}

// The handle lookups, inline for this file's frequent calls (LookupDC and LookupObject for the rest).
inline DC* FindDC(HDC h) {
  if (!h) return nullptr;
  auto& t = T();
  // The recent entry answers without a hash lookup. DeleteDC drops it, so a hit is a live DC.
  if (DC* dc = t.recentDCs.Find(h)) return dc;
  auto it = t.dcs.find(h);
  if (it == t.dcs.end()) return nullptr;
  t.recentDCs.Put(h, it->second.get());
  return it->second.get();
}

inline GdiObject* FindObject(HGDIOBJ h) {
  if (!h) return nullptr;
  auto& t = T();
  if (GdiObject* o = t.recentObjects.Find(h)) return o;
  // Only needed after a miss, since a recent hit cannot come from an empty table. A stock handle
  // that was obtained exists by then anyway.
  EnsureStock();
  auto it = t.objects.find(h);
  if (it == t.objects.end()) return nullptr;
  t.recentObjects.Put(h, it->second.get());
  return it->second.get();
}

// The recent entry is dropped before the memory goes. The pointer, and the handle with it, is dead
// when this returns.
void FreeObject(GdiObject* o) {
  T().recentObjects.Drop(o);
  T().objects.erase(o);
}

// Takes back one selection. When the last one goes, an object that DeleteObject had marked is
// freed here, so callers must not use the handle afterwards without looking it up.
void Unselect(HGDIOBJ h) {
  GdiObject* o = FindObject(h);
  if (!o) return;
  if (o->selections > 0) --o->selections;
  if (o->selections == 0 && o->deletePending) FreeObject(o);
}

void Select(HGDIOBJ h) {
  if (GdiObject* o = FindObject(h)) ++o->selections;
}

// A saved state holds its objects as firmly as the current one. Each copy of a DCState needs one
// call of this, and one of UnselectState when the copy is dropped, or the counts drift.
void SelectState(const DCState& s) {
  Select(s.pen);
  Select(s.brush);
  Select(s.font);
  Select(s.bitmap);
}
void UnselectState(const DCState& s) {
  Unselect(s.pen);
  Unselect(s.brush);
  Unselect(s.font);
  Unselect(s.bitmap);
}

}  // namespace

bool ThreadScoped() { return tLocal != nullptr; }

DC* LookupDC(HDC h) { return FindDC(h); }

GdiObject* LookupObject(HGDIOBJ h) { return FindObject(h); }

// Gives the object to the current table and returns its address as the handle. It lives until
// DeleteObject, or until the thread scope that made it ends.
HGDIOBJ AddObject(std::unique_ptr<GdiObject> o) {
  void* key = o.get();
  T().objects.emplace(key, std::move(o));
  return key;
}

HDC AddDC(std::unique_ptr<DC> dc) {
  void* key = dc.get();
  T().dcs.emplace(key, std::move(dc));
  return static_cast<HDC>(key);
}

// Makes a DC with the usual defaults but does not register it. The caller sets it up and passes it
// to AddDC; until then it has no handle.
std::unique_ptr<DC> NewDC(DWORD type) {
  // Needed first, because the stock slots are read directly below and would still be null.
  EnsureStock();
  auto dc = std::make_unique<DC>();
  dc->type = type;
  dc->s.pen = T().stock[BLACK_PEN];
  dc->s.brush = T().stock[WHITE_BRUSH];
  dc->s.font = T().stock[SYSTEM_FONT];
  Select(dc->s.pen);
  Select(dc->s.brush);
  Select(dc->s.font);
  // Only memory DCs hold a bitmap. They start with the shared 1x1 one, so there is something to
  // draw on and to select back later.
  if (type == OBJ_MEMDC) {
    dc->s.bitmap = T().stock[9];
    Select(dc->s.bitmap);
  }
  // Shared by the tables of all threads, hence atomic. Counting starts at 1, and a serial is not
  // given twice even when a DC's address is reused.
  static std::atomic<uint64_t> serial{0};
  dc->serial = ++serial;
  return dc;
}

HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, POINT origin, const std::vector<RECT>& clip) {
  auto dc = NewDC(OBJ_DC);
  dc->surface = std::move(surface);
  dc->origin = origin;
  // An empty list means no system clip at all, not one that hides everything.
  if (!clip.empty()) dc->sysClip = RgnNormalize(clip);
  return AddDC(std::move(dc));
}

// Throws the old picture away and fills the new area. A negative size leaves no pixels, though
// width and height keep the given values.
void Surface::Resize(int w, int h, uint32_t fill) {
  width = w;
  height = h;
  pixels.assign(size_t(std::max(w, 0)) * size_t(std::max(h, 0)), fill);
}

// ---- pixel targets -------------------------------------------------------------------------------

static uint32_t Quad(const RGBQUAD& q) {
  return 0xFF000000u | (uint32_t(q.rgbRed) << 16) | (uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
}

// Finds the colour table entry with the smallest squared distance. Equal distances keep the lower
// index, an exact match ends the search, and an empty table gives 0. The starting value is above
// the largest distance, 3 * 255 * 255 = 195075.
static uint8_t Nearest(const RGBQUAD* colors, int n, uint32_t v) {
  int best = 0, bestD = 1 << 30;
  int r = int((v >> 16) & 0xFF), g = int((v >> 8) & 0xFF), b = int(v & 0xFF);
  for (int i = 0; i < n; ++i) {
    int dr = colors[i].rgbRed - r, dg = colors[i].rgbGreen - g, db = colors[i].rgbBlue - b;
    int d = dr * dr + dg * dg + db * db;
    if (d < bestD) bestD = d, best = i;
    if (d == 0) break;
  }
  return uint8_t(best);
}

// Reads a pixel in the form Set and ToNative use: 0xAARRGGBB for the colour depths, and all ones
// or zero for 1 bit. The coordinates are not checked here, so callers must stay within the target.
uint32_t PixelTarget::Get(int x, int y) const {
  // The stride is negative for bottom-up bitmaps, so y counts from the top row in both layouts.
  const uint8_t* row = bits + stride * y;
  switch (bpp) {
    case 8:
    case 4: {
      // Two pixels share a byte at 4 bits, the left one in the upper half: x = 5 reads the lower
      // half of byte 2.
      int i = bpp == 8 ? row[x] : (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
      // Pixels may hold an index past the end of a short colour table; those read as black.
      return i < ncolors ? Quad(colors[i]) : 0xFF000000u;
    }
    case 16: {
      uint32_t v = uint32_t(row[x * 2]) | (uint32_t(row[x * 2 + 1]) << 8);
      uint32_t r, g, b;
      if (rgb565) {
        r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
        // The top bits are repeated below to fill 8 bits, so full intensity stays full: 63 becomes
        // 252 + 3 = 255. A plain shift would stop at 252.
        g = (g << 2) | (g >> 4);
      } else {
        r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        g = (g << 3) | (g >> 2);
      }
      return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (g << 8) | ((b << 3) | (b >> 2));
    }
    case 32: {
      uint32_t v;
      // Copied rather than read through a cast pointer, which avoids alignment and aliasing
      // trouble. The top byte is returned as stored.
      std::memcpy(&v, row + x * 4, 4);
      return v;
    }
    case 24: {
      const uint8_t* p = row + x * 3;
      return 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    }
    default:
      // The leftmost pixel is the highest bit. The result says only set or clear; ToColor turns it
      // into a colour through the two palette entries.
      return (row[x >> 3] & (0x80 >> (x & 7))) ? 0x00FFFFFFu : 0u;
  }
}

// Stores a value in the target's own format. The palette depths search for the nearest entry on
// each write, 16 bits cuts the low bits off, and 1 bit looks at the lowest bit alone.
void PixelTarget::Set(int x, int y, uint32_t v) {
  uint8_t* row = bits + stride * y;
  switch (bpp) {
    case 8:
      row[x] = Nearest(colors, ncolors, v);
      break;
    case 4: {
      uint8_t i = Nearest(colors, ncolors, v);
      uint8_t& byte = row[x >> 1];
      // Replaces one half of the byte and keeps the neighbouring pixel's.
      byte = (x & 1) ? uint8_t((byte & 0xF0) | i) : uint8_t((byte & 0x0F) | (i << 4));
      break;
    }
    case 16: {
      uint32_t r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
      uint32_t p = rgb565 ? ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3) : ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
      row[x * 2] = uint8_t(p);
      row[x * 2 + 1] = uint8_t(p >> 8);
      break;
    }
    case 32:
      // A target marked opaque, such as a surface, gets full alpha whatever the drawing code
      // computed. Other 32-bit bitmaps keep the caller's top byte.
      if (opaque) v |= 0xFF000000u;
      std::memcpy(row + x * 4, &v, 4);
      break;
    case 24: {
      uint8_t* p = row + x * 3;
      p[0] = uint8_t(v);
      p[1] = uint8_t(v >> 8);
      p[2] = uint8_t(v >> 16);
      break;
    }
    default:
      if (v & 1)
        row[x >> 3] |= uint8_t(0x80 >> (x & 7));
      else
        row[x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
  }
}

// Turns a COLORREF, with red in the low byte, into the pixel form with red above blue. On 1-bit
// targets it picks the closer of the two palette colours, and a tie goes to the set bit.
uint32_t PixelTarget::ToNative(COLORREF c) const {
  c = ResolveColor(c);
  uint32_t rgb = (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
  if (bpp != 1) return 0xFF000000u | rgb;
  auto dist = [&](uint32_t p) {
    int dr = int((p >> 16) & 0xFF) - GetRValue(c), dg = int((p >> 8) & 0xFF) - GetGValue(c),
        db = int(p & 0xFF) - GetBValue(c);
    return dr * dr + dg * dg + db * db;
  };
  return dist(pal[1]) <= dist(pal[0]) ? 0x00FFFFFFu : 0u;
}

// The way back from ToNative. The alpha is lost, and for 1 bit only the lowest bit counts.
COLORREF PixelTarget::ToColor(uint32_t v) const {
  uint32_t rgb = bpp == 1 ? pal[(v & 1) ? 1 : 0] : v;
  return RGB(BYTE(rgb >> 16), BYTE(rgb >> 8), BYTE(rgb));
}

Bitmap* DC::SelectedBitmap() const { return Lookup<Bitmap>(s.bitmap, OBJ_BITMAP); }

// Describes where this DC's pixels are: the surface if it has one, else the selected bitmap.
// Without either, the default target is returned, which callers test with Valid. The view points
// into the owner's memory, so fetch it anew after a resize or another selection.
PixelTarget DC::Target() const {
  PixelTarget t;
  if (surface) {
    t.bits = reinterpret_cast<uint8_t*>(surface->pixels.data());
    t.width = surface->width;
    t.height = surface->height;
    t.stride = ptrdiff_t(surface->width) * 4;
    t.bpp = 32;
    t.opaque = true;
    // Width and height are separate from the pixel vector; if the vector is too small for them
    // there is nothing to draw on.
    if (surface->pixels.size() < size_t(std::max(0, t.width)) * size_t(std::max(0, t.height))) t.bits = nullptr;
    return t;
  }
  Bitmap* bm = SelectedBitmap();
  if (!bm || bm->storage.empty()) return t;
  return BitmapView(*bm);
}

PixelTarget BitmapView(Bitmap& bm) {
  PixelTarget t;
  t.width = bm.width;
  t.height = bm.height;
  t.bpp = bm.bpp;
  if (bm.topDown) {
    t.bits = bm.storage.data();
    t.stride = bm.stride;
  } else {
    // Bottom-up storage begins with the last row. With 3 rows of 8 bytes the top row starts at
    // byte 16, and the stride of -8 leads down to byte 0.
    t.bits = bm.storage.data() + size_t(bm.height - 1) * size_t(bm.stride);
    t.stride = -ptrdiff_t(bm.stride);
  }
  for (int i = 0; i < 2; ++i)
    t.pal[i] = (uint32_t(bm.palette[i].rgbRed) << 16) | (uint32_t(bm.palette[i].rgbGreen) << 8) | bm.palette[i].rgbBlue;
  t.monoDib = bm.dib && bm.bpp == 1;
  t.colors = bm.colors.data();
  t.ncolors = int(bm.colors.size());
  t.rgb565 = bm.rgb565;
  return t;
}

// The clip is asked for by call after call while rarely changing, so the last result is kept along
// with everything it was computed from. Any new input to the other overload has to be added to
// this comparison, or stale rectangles would be returned.
void DC::EffectiveClip(const PixelTarget& t, std::vector<RECT>& out) const {
  auto same = [](const std::optional<std::vector<RECT>>& a, const std::optional<std::vector<RECT>>& b) {
    if (a.has_value() != b.has_value()) return false;
    // RECT is four LONGs without padding, so comparing bytes compares values. The empty case is
    // tested first to keep null pointers out of memcmp.
    return !a || (a->size() == b->size() && (a->empty() || std::memcmp(a->data(), b->data(), a->size() * sizeof(RECT)) == 0));
  };
  ClipMemo& m = clipMemo_;
  if (!(m.valid && m.bits == t.bits && m.width == t.width && m.height == t.height && m.origin.x == origin.x &&
        m.origin.y == origin.y && same(m.sysClip, sysClip) && same(m.clip, s.clip))) {
    m.rects = EffectiveClip();
    m.bits = t.bits, m.width = t.width, m.height = t.height, m.origin = origin;
    m.sysClip = sysClip, m.clip = s.clip;
    m.valid = true;
  }
  // Assigning lets the caller's vector keep its capacity from one call to the next.
  out.assign(m.rects.begin(), m.rects.end());
}

// Intersects three areas: the target's size, the system clip and the application's clip. The first
// two are in target pixels; the last is relative to the DC's origin and is moved first. A missing
// clip means no limit, while an empty one hides everything.
std::vector<RECT> DC::EffectiveClip() const {
  PixelTarget t = Target();
  if (!t.Valid()) return {};
  std::vector<RECT> clip{RECT{0, 0, t.width, t.height}};
  if (sysClip) clip = RgnCombine(clip, *sysClip, RGN_AND);
  if (s.clip) {
    // A copy, as the shift must not reach the DC's own clip.
    std::vector<RECT> c = *s.clip;
    for (RECT& r : c) {
      r.left += origin.x;
      r.right += origin.x;
      r.top += origin.y;
      r.bottom += origin.y;
    }
    clip = RgnCombine(clip, c, RGN_AND);
  }
  return clip;
}

// ---- coordinates --------------------------------------------------------------------------------

Matrix Matrix::Inverse() const {
  double det = m11 * m22 - m12 * m21;
  Matrix r;
  if (det == 0) return r;
  r.m11 = m22 / det;
  r.m12 = -m12 / det;
  r.m21 = -m21 / det;
  r.m22 = m11 / det;
  r.dx = -(dx * r.m11 + dy * r.m21);
  r.dy = -(dx * r.m12 + dy * r.m22);
  return r;
}

// Points are row vectors, so the product applies a first and b second. Swapping the arguments
// changes the result as soon as an offset meets a scale.
Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix r;
  r.m11 = a.m11 * b.m11 + a.m12 * b.m21;
  r.m12 = a.m11 * b.m12 + a.m12 * b.m22;
  r.m21 = a.m21 * b.m11 + a.m22 * b.m21;
  r.m22 = a.m21 * b.m12 + a.m22 * b.m22;
  r.dx = a.dx * b.m11 + a.dy * b.m21 + b.dx;
  r.dy = a.dx * b.m12 + a.dy * b.m22 + b.dy;
  return r;
}

// Maps window to viewport. With a window extent of 254 and a viewport extent of 96, a logical 254
// becomes 96 pixels past the viewport origin. A zero extent would divide by zero and counts as
// scale 1.
Matrix PageMatrix(const DCState& s) {
  Matrix m;
  double sx = s.windowExt.cx ? double(s.viewportExt.cx) / s.windowExt.cx : 1;
  double sy = s.windowExt.cy ? double(s.viewportExt.cy) / s.windowExt.cy : 1;
  m.m11 = sx;
  m.m22 = sy;
  m.dx = s.viewportOrg.x - s.windowOrg.x * sx;
  m.dy = s.viewportOrg.y - s.windowOrg.y * sy;
  return m;
}

static Matrix FromXform(const XFORM& x) {
  return Matrix{x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy};
}

// The world transform acts first and the page mapping second. Outside the advanced mode the world
// transform is ignored.
Matrix LogicalToDevice(const DCState& s) {
  Matrix page = PageMatrix(s);
  if (s.graphicsMode != GM_ADVANCED) return page;
  return Multiply(FromXform(s.world), page);
}

void ToDevice(const DC& dc, double x, double y, double& ox, double& oy) { LogicalToDevice(dc.s).Apply(x, y, ox, oy); }

// Computes the matrix anew for each point. Code with many points uses DevicePoints, which computes
// it once.
POINT ToDevicePoint(const DC& dc, int x, int y) {
  double ox, oy;
  ToDevice(dc, x, y, ox, oy);
  return POINT{DeviceRound(ox), DeviceRound(oy)};
}

// Sorts the transform out in advance so that the common cases can take a shorter way. axes_ has to
// be set first, since identity_ builds on it.
DevicePoints::DevicePoints(const DC& dc) : m_(LogicalToDevice(dc.s)) {
  axes_ = m_.AxisAligned();
  identity_ = axes_ && m_.m11 == 1 && m_.m22 == 1 && m_.dx == 0 && m_.dy == 0;
}

// The mapping may flip an axis, as the metric modes do with y, so the corners are put in order
// again. Only two corners are mapped.
RECT ToDeviceRect(const DC& dc, const RECT& r) {
  POINT a = ToDevicePoint(dc, r.left, r.top), b = ToDevicePoint(dc, r.right, r.bottom);
  return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// The length of one logical unit along x after the transform, so rotation and mirroring do not
// affect it. With MM_LOMETRIC at 96 pixels per inch it is 96 / 254, about 0.38.
double DeviceScaleX(const DC& dc) {
  Matrix m = LogicalToDevice(dc.s);
  return std::hypot(m.m11, m.m12);
}
double DeviceScaleY(const DC& dc) {
  Matrix m = LogicalToDevice(dc.s);
  return std::hypot(m.m21, m.m22);
}

std::u16string AnsiToWide(const char* s, int n) {
  if (!s) return {};
  // A negative length means the text ends at its zero. Otherwise n counts bytes, and zeros among
  // them are converted like other characters.
  if (n < 0) n = int(std::strlen(s));
  if (n == 0) return {};
  std::u16string w(size_t(n) * 2 + 1, u'\0');
  int got = MultiByteToWideChar(CP_ACP, 0, s, n, w.data(), int(w.size()));
  // With an explicit length the count covers just the characters converted, with no terminator
  // added. A failed conversion gives an empty string.
  w.resize(got > 0 ? size_t(got) : 0);
  return w;
}

}  // namespace detail

using namespace detail;

// Gives this thread an empty table of its own and remembers the one in force, so scopes can be
// nested.
ThreadGdiScope::ThreadGdiScope() : outer_(tLocal) { tLocal = new Table; }

ThreadGdiScope::~ThreadGdiScope() {
  // Runs while the scope's table is still in force. Deleting the table then frees all its DCs and
  // objects, whatever their selection counts, and the outer table comes back last.
  EndThreadText();
  delete tLocal;
  tLocal = static_cast<Table*>(outer_);
}

// ---- objects ----------------------------------------------------------------------------------

HGDIOBJ GetStockObject(int i) {
  EnsureStock();
  // Slot 9 is refused because its bitmap is internal. The palette slot passes the test but holds
  // null.
  if (i < 0 || i >= 20 || i == 9) return nullptr;
  return T().stock[i];
}

// An object still selected in a DC or in a saved state is only marked, and Unselect frees it when
// the last use ends. Success is reported at once in that case too, and for stock objects, which
// stay.
BOOL DeleteObject(HGDIOBJ h) {
  GdiObject* o = FindObject(h);
  if (!o) return FALSE;
  if (o->stock) return TRUE;
  if (o->selections > 0) {
    o->deletePending = true;
    return TRUE;
  }
  FreeObject(o);
  return TRUE;
}

DWORD GetObjectType(HGDIOBJ h) {
  // DCs live in a map of their own, so both kinds of handle have to be tried.
  if (DC* dc = LookupDC(static_cast<HDC>(h))) return dc->type;
  GdiObject* o = LookupObject(h);
  if (!o) return 0;
  if (o->type == OBJ_PEN && static_cast<Pen*>(o)->ext) return OBJ_EXTPEN;
  return o->type;
}

// Shared by the A and W forms, which differ for fonts only. It builds the public struct from the
// internal object and passes it to give.
static int GetObjectImpl(HGDIOBJ h, int c, LPVOID pv, bool wide) {
  GdiObject* o = LookupObject(h);
  if (!o) return 0;
  // Follows the GetObject contract: a null buffer asks for the size, a short one gets the first c
  // bytes, and the return value is the number of bytes copied.
  auto give = [&](const void* data, int size) {
    if (!pv) return size;
    int n = std::min(c, size);
    if (n <= 0) return 0;
    std::memcpy(pv, data, size_t(n));
    return n;
  };
  switch (o->type) {
    case OBJ_PEN: {
      auto* p = static_cast<Pen*>(o);
      if (p->ext) {
        EXTLOGPEN e;
        e.elpPenStyle = p->extStyle;
        e.elpWidth = DWORD(p->width);
        e.elpBrushStyle = BS_SOLID;
        e.elpColor = p->color;
        return give(&e, sizeof e);
      }
      LOGPEN lp;
      lp.lopnStyle = UINT(p->style);
      lp.lopnWidth.x = p->width;
      lp.lopnColor = p->color;
      return give(&lp, sizeof lp);
    }
    case OBJ_BRUSH: {
      auto* b = static_cast<Brush*>(o);
      LOGBRUSH lb;
      lb.lbStyle = b->style;
      lb.lbColor = b->color;
      lb.lbHatch = ULONG_PTR(b->hatch);
      return give(&lb, sizeof lb);
    }
    case OBJ_FONT: {
      auto* f = static_cast<Font*>(o);
      if (wide) return give(&f->lf, sizeof(LOGFONTW));
      LOGFONTA a;
      const LOGFONTW& w = f->lf;
      a.lfHeight = w.lfHeight, a.lfWidth = w.lfWidth, a.lfEscapement = w.lfEscapement;
      a.lfOrientation = w.lfOrientation, a.lfWeight = w.lfWeight, a.lfItalic = w.lfItalic;
      a.lfUnderline = w.lfUnderline, a.lfStrikeOut = w.lfStrikeOut, a.lfCharSet = w.lfCharSet;
      a.lfOutPrecision = w.lfOutPrecision, a.lfClipPrecision = w.lfClipPrecision, a.lfQuality = w.lfQuality;
      a.lfPitchAndFamily = w.lfPitchAndFamily;
      // Counts the name without its terminator, so just those characters are converted.
      int n = 0;
      while (n < LF_FACESIZE - 1 && w.lfFaceName[n]) ++n;
      WideCharToMultiByte(CP_ACP, 0, w.lfFaceName, n, a.lfFaceName, LF_FACESIZE - 1, nullptr, nullptr);
      return give(&a, sizeof a);
    }
    case OBJ_BITMAP: {
      auto* bm = static_cast<Bitmap*>(o);
      DIBSECTION ds;
      ds.dsBm.bmWidth = bm->width;
      ds.dsBm.bmHeight = bm->height;
      ds.dsBm.bmWidthBytes = bm->dib ? ((bm->width * bm->bpp + 15) / 16) * 2 : bm->stride;
      ds.dsBm.bmPlanes = 1;
      ds.dsBm.bmBitsPixel = WORD(bm->bpp);
      // Only DIB sections show their bits to the application; for other bitmaps the field is null.
      ds.dsBm.bmBits = bm->dib ? bm->storage.data() : nullptr;
      if (bm->dib) {
        ds.dsBm.bmWidthBytes = bm->stride;
        ds.dsBmih.biWidth = bm->width;
        // A negative height is the DIB convention for rows stored from the top down.
        ds.dsBmih.biHeight = bm->topDown ? -bm->height : bm->height;
        ds.dsBmih.biBitCount = WORD(bm->bpp);
        ds.dsBmih.biSizeImage = DWORD(bm->stride * bm->height);
        // The larger struct is given only to a caller with room for all of it; others get the
        // BITMAP part. A size query with c = 0 therefore answers sizeof(BITMAP) for DIB sections
        // as well.
        if (c >= int(sizeof(DIBSECTION))) return give(&ds, sizeof ds);
      }
      return give(&ds.dsBm, sizeof(BITMAP));
    }
    case OBJ_REGION:
      return 0;
    default:
      return 0;
  }
}

int GetObjectA(HGDIOBJ h, int c, LPVOID pv) { return GetObjectImpl(h, c, pv, false); }
int GetObjectW(HGDIOBJ h, int c, LPVOID pv) { return GetObjectImpl(h, c, pv, true); }

BOOL UnrealizeObject(HGDIOBJ h) { return LookupObject(h) ? TRUE : FALSE; }

// Puts the object in the slot for its type and returns the previous one. Selection counts move
// with it, which is how DeleteObject knows what is in use. Regions are different: they become the
// clip and have no slot.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  DC* dc = FindDC(hdc);
  GdiObject* o = FindObject(h);
  if (!dc || !o) return nullptr;
  // a pure recording DC still tracks its selection
  if (dc->recorder) dc->recorder->RecordSelect(*dc, h);
  HGDIOBJ* slot = nullptr;
  switch (o->type) {
    case OBJ_PEN: slot = &dc->s.pen; break;
    case OBJ_BRUSH: slot = &dc->s.brush; break;
    case OBJ_FONT: slot = &dc->s.font; break;
    case OBJ_BITMAP: {
      if (dc->type != OBJ_MEMDC) return nullptr;
      // a bitmap is in one DC at a time (saved states of a DC do not count)
      if (!o->stock && dc->s.bitmap != h) {
        for (auto& [key, other] : T().dcs)
          if (other.get() != dc && other->s.bitmap == h) return nullptr;
      }
      slot = &dc->s.bitmap;
      break;
    }
    case OBJ_REGION: {
      auto* r = static_cast<Region*>(o);
      // The rectangles are copied, so the region can be deleted or changed afterwards without
      // affecting the DC. The result is the region's complexity instead of a previous handle.
      dc->s.clip = r->rects;
      return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(RgnComplexity(r->rects)));
    }
    default:
      return nullptr;
  }
  HGDIOBJ old = *slot;
  // Selecting the same object again must not count twice, as only one selection will be taken back
  // later.
  if (old == h) return old;
  // Counted only here, after all the refusals above, so a failed call leaves the counts alone.
  ++o->selections;
  *slot = h;
  // Comes after the slot has changed. This can free the old object if its deletion was waiting for
  // it.
  Unselect(old);
  if (o->type == OBJ_BITMAP) {
    // selecting a bitmap resets the clip region
    dc->s.clip.reset();
  }
  return old;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  DC* dc = LookupDC(hdc);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN:
    case OBJ_EXTPEN: return dc->s.pen;
    case OBJ_BRUSH: return dc->s.brush;
    case OBJ_FONT: return dc->s.font;
    case OBJ_BITMAP: return dc->s.bitmap;
    default: return nullptr;
  }
}

HPEN CreatePen(int iStyle, int cWidth, COLORREF color) {
  if (iStyle < PS_SOLID || iStyle > PS_INSIDEFRAME) iStyle = PS_SOLID;
  auto p = std::make_unique<Pen>();
  p->style = iStyle;
  // The magnitude of INT_MIN does not fit an int and abs would be undefined for it, so it becomes
  // the largest width.
  p->width = cWidth == INT_MIN ? INT_MAX : std::abs(cWidth);
  // wide pens are solid (as Windows draws them)
  if (p->width > 1 && iStyle >= PS_DASH && iStyle <= PS_DASHDOTDOT) p->style = PS_SOLID;
  p->color = color;
  return static_cast<HPEN>(AddObject(std::move(p)));
}

HPEN CreatePenIndirect(const LOGPEN* plpen) {
  if (!plpen) return nullptr;
  return CreatePen(int(plpen->lopnStyle), plpen->lopnWidth.x, plpen->lopnColor);
}

HPEN ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle, const DWORD* pstyle) {
  if (!plbrush) return nullptr;
  int style = int(iPenStyle & PS_STYLE_MASK);
  // A user-defined style needs its array of 1 to 16 lengths; it is copied into the pen below.
  if (style == PS_USERSTYLE && (!pstyle || cStyle == 0 || cStyle > 16)) return nullptr;
  auto p = std::make_unique<Pen>();
  p->ext = true;
  p->extStyle = iPenStyle;
  // Alternate pixels are drawn as dots. extStyle keeps the flags as given, and those are what
  // GetObject returns.
  p->style = style == PS_ALTERNATE ? PS_DOT : style;
  // Only geometric pens have a width of their own; cosmetic ones are one pixel wide.
  p->width = (iPenStyle & PS_TYPE_MASK) == PS_GEOMETRIC ? int(cWidth) : 1;
  p->color = plbrush->lbStyle == BS_NULL ? 0 : plbrush->lbColor;
  // An empty brush makes the pen invisible, whatever line style was asked for.
  if (plbrush->lbStyle == BS_NULL) p->style = PS_NULL;
  if (style == PS_USERSTYLE) p->userStyle.assign(pstyle, pstyle + cStyle);
  return static_cast<HPEN>(AddObject(std::move(p)));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto b = std::make_unique<Brush>();
  b->style = BS_SOLID;
  b->color = color;
  return static_cast<HBRUSH>(AddObject(std::move(b)));
}

HBRUSH CreateHatchBrush(int iHatch, COLORREF color) {
  if (iHatch < HS_HORIZONTAL || iHatch > HS_DIAGCROSS) return nullptr;
  auto b = std::make_unique<Brush>();
  b->style = BS_HATCHED;
  b->hatch = iHatch;
  b->color = color;
  return static_cast<HBRUSH>(AddObject(std::move(b)));
}

// Copies the bitmap's pixels, so the brush does not depend on the bitmap, which may be deleted at
// once.
HBRUSH CreatePatternBrush(HBITMAP hbm) {
  Bitmap* bm = Lookup<Bitmap>(hbm, OBJ_BITMAP);
  if (!bm || bm->width <= 0 || bm->height <= 0) return nullptr;
  auto b = std::make_unique<Brush>();
  b->style = BS_PATTERN;
  b->patWidth = bm->width;
  b->patHeight = bm->height;
  // A plain monochrome bitmap keeps its bits as 0 and 1, with no colours assigned to them yet. A
  // monochrome DIB has a colour table and is converted to colours like the rest.
  b->patMono = bm->bpp == 1 && !bm->dib;
  b->pattern.resize(size_t(bm->width) * size_t(bm->height));
  PixelTarget t = BitmapView(*bm);
  for (int y = 0; y < bm->height; ++y)
    for (int x = 0; x < bm->width; ++x) {
      uint32_t v = t.Get(x, y);
      b->pattern[size_t(y) * size_t(bm->width) + size_t(x)] = b->patMono ? (v & 1) : t.ToColor(v);
    }
  return static_cast<HBRUSH>(AddObject(std::move(b)));
}

// The meaning of lbHatch depends on the style: a hatch number for BS_HATCHED, a bitmap handle for
// BS_PATTERN, and unused for the others.
HBRUSH CreateBrushIndirect(const LOGBRUSH* plbrush) {
  if (!plbrush) return nullptr;
  switch (plbrush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(plbrush->lbColor);
    case BS_NULL: {
      auto b = std::make_unique<Brush>();
      b->style = BS_NULL;
      return static_cast<HBRUSH>(AddObject(std::move(b)));
    }
    case BS_HATCHED: return CreateHatchBrush(int(plbrush->lbHatch), plbrush->lbColor);
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(plbrush->lbHatch));
    default: return nullptr;
  }
}

// ---- DCs --------------------------------------------------------------------------------------

HDC CreateCompatibleDC(HDC hdc) {
  DC* ref = hdc ? LookupDC(hdc) : nullptr;
  // Null is a valid request for a DC like the screen, but a handle that is not null has to exist.
  if (hdc && !ref) return nullptr;
  auto dc = NewDC(OBJ_MEMDC);
  if (ref) dc->logPixels = ref->logPixels;
  return AddDC(std::move(dc));
}

namespace detail {
// The screen of display DCs, as large as the primary monitor.
std::shared_ptr<Surface>& DisplaySurface() {
  // One surface serves all display DCs. It is resized in place when the screen metrics change, so
  // DCs that already hold it follow, and its contents are filled anew. Metrics of zero or less
  // leave it alone.
  static auto s = std::make_shared<Surface>(1024, 768, 0xFF3A6EA5);
  int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  if (w > 0 && h > 0 && (w != s->width || h != s->height)) s->Resize(w, h, 0xFF3A6EA5);
  return s;
}
}  // namespace detail

HDC CreateDCA(LPCSTR pwszDriver, LPCSTR, LPCSTR, const void*) {
  if (!pwszDriver) return nullptr;
  std::string drv = pwszDriver;
  // The driver name is compared without regard to case. The cast is needed because toupper is
  // undefined for negative char values.
  for (char& ch : drv) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  if (drv != "DISPLAY") return nullptr;
  auto dc = NewDC(OBJ_DC);
  dc->surface = DisplaySurface();
  return AddDC(std::move(dc));
}

BOOL DeleteDC(HDC hdc) {
  DC* dc = LookupDC(hdc);
  if (!dc) return FALSE;
  // Each saved level holds its own selections, so all are released along with the current state;
  // otherwise objects marked for deletion would not be freed.
  for (const DCState& s : dc->saved) UnselectState(s);
  UnselectState(dc->s);
  // Goes before the erase, so that a new DC at the same address cannot be mistaken for this one.
  T().recentDCs.Drop(hdc);
  T().dcs.erase(hdc);
  return TRUE;
}

// Pushes a copy of the state and returns the new depth, so the first save gives 1. That number is
// what RestoreDC accepts as an absolute level.
int SaveDC(HDC hdc) {
  DC* dc = LookupDC(hdc);
  if (!dc) return 0;
  Dispatch(dc, [](GdiCall&) {}, GdiOp::SaveDC);
  dc->saved.push_back(dc->s);
  // The copy is a second holder of the same objects, so their counts go up.
  SelectState(dc->s);
  return int(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int nSavedDC) {
  DC* dc = LookupDC(hdc);
  if (!dc) return FALSE;
  int n = int(dc->saved.size());
  // Negative numbers count from the top: with three levels, -1 is level 3 and -3 is level 1. Zero
  // gives no valid level and is refused.
  int target = nSavedDC < 0 ? n + nSavedDC + 1 : nSavedDC;
  if (target < 1 || target > n) return FALSE;
  Dispatch(dc, [&](GdiCall& c) { c.args[0] = nSavedDC; }, GdiOp::RestoreDC);
  UnselectState(dc->s);
  // The saved copy becomes the current state and brings its selections along, so that level is not
  // unselected. The levels above it are dropped and give theirs back: going to level 1 of 3
  // releases levels 3 and 2 and leaves the stack empty.
  dc->s = dc->saved[size_t(target - 1)];
  for (int i = n - 1; i >= target; --i) UnselectState(dc->saved[size_t(i)]);
  dc->saved.resize(size_t(target - 1));
  return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
  DC* dc = LookupDC(hdc);
  if (!dc) return 0;
  PixelTarget t = dc->Target();
  int w = dc->surface ? dc->surface->width : t.width, h = dc->surface ? dc->surface->height : t.height;
  // A metafile DC has no pixels of its own, so it reports the size of the display.
  if (dc->type == OBJ_ENHMETADC && !t.Valid()) {
    w = DisplaySurface()->width;
    h = DisplaySurface()->height;
  }
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return dc->type == OBJ_ENHMETADC ? DT_METAFILE : DT_RASDISPLAY;
    // Derived from pixels and resolution, so the three stay consistent: 1024 pixels at 96 per inch
    // are 270.9, rounded to 271 millimetres.
    case HORZSIZE: return int(std::lround(w * 25.4 / dc->logPixels));
    case VERTSIZE: return int(std::lround(h * 25.4 / dc->logPixels));
    case HORZRES:
    case DESKTOPHORZRES: return w;
    case VERTRES:
    case DESKTOPVERTRES: return h;
    // Only a DC that draws on a bitmap reports that bitmap's depth; surfaces and DCs without
    // pixels count as 32 bits.
    case BITSPIXEL: return t.Valid() && !dc->surface ? t.bpp : 32;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS: return -1;
    case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case ASPECTX:
    case ASPECTY: return 36;
    case ASPECTXY: return 51;
    case LOGPIXELSX:
    case LOGPIXELSY: return dc->logPixels;
    case SIZEPALETTE:
    case NUMRESERVED: return 0;
    case COLORRES: return 24;
    case VREFRESH: return 60;
    case SHADEBLENDCAPS: return 0xFF;
    default: return 0;
  }
}

BOOL GdiFlush() { return TRUE; }

// ---- attributes -------------------------------------------------------------------------------

#define WIN_DC_OR(ret)       \
  DC* dc = LookupDC(hdc);    \
  if (!dc) return ret

// The pattern of the setters below: an unknown DC gives the call's error value, the call is
// dispatched while the DC still has its old state, and only then is the new value stored and the
// old one returned.
COLORREF SetBkColor(HDC hdc, COLORREF color) {
  WIN_DC_OR(CLR_INVALID);
  Dispatch(dc, [&](GdiCall& c) { c.args[0] = LONG(color); }, GdiOp::SetBkColor);
  return std::exchange(dc->s.bkColor, color);
}
COLORREF GetBkColor(HDC hdc) {
  WIN_DC_OR(CLR_INVALID);
  return dc->s.bkColor;
}
int SetBkMode(HDC hdc, int mode) {
  WIN_DC_OR(0);
  // Checked before the dispatch, so a refused value does not reach a recording.
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  Dispatch(dc, [&](GdiCall& c) { c.args[0] = mode; }, GdiOp::SetBkMode);
  return std::exchange(dc->s.bkMode, mode);
}
int GetBkMode(HDC hdc) {
  WIN_DC_OR(0);
  return dc->s.bkMode;
}
COLORREF SetTextColor(HDC hdc, COLORREF color) {
  WIN_DC_OR(CLR_INVALID);
  Dispatch(dc, [&](GdiCall& c) { c.args[0] = LONG(color); }, GdiOp::SetTextColor);
  return std::exchange(dc->s.textColor, color);
}
COLORREF GetTextColor(HDC hdc) {
  WIN_DC_OR(CLR_INVALID);
  return dc->s.textColor;
}
int SetROP2(HDC hdc, int rop2) {
  WIN_DC_OR(0);
  // The raster operations are consecutive numbers, so a range test covers them all.
  if (rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
  Dispatch(dc, [&](GdiCall& c) { c.args[0] = rop2; }, GdiOp::SetROP2);
  return std::exchange(dc->s.rop2, rop2);
}
int GetROP2(HDC hdc) {
  WIN_DC_OR(0);
  return dc->s.rop2;
}
int SetPolyFillMode(HDC hdc, int mode) {
  WIN_DC_OR(0);
  if (mode != ALTERNATE && mode != WINDING) return 0;
  Dispatch(dc, [&](GdiCall& c) { c.args[0] = mode; }, GdiOp::SetPolyFillMode);
  return std::exchange(dc->s.polyFillMode, mode);
}
int GetPolyFillMode(HDC hdc) {
  WIN_DC_OR(0);
  return dc->s.polyFillMode;
}
int SetStretchBltMode(HDC hdc, int mode) {
  WIN_DC_OR(0);
  if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
  Dispatch(dc, [&](GdiCall& c) { c.args[0] = mode; }, GdiOp::SetStretchBltMode);
  return std::exchange(dc->s.stretchMode, mode);
}
int GetStretchBltMode(HDC hdc) {
  WIN_DC_OR(0);
  return dc->s.stretchMode;
}
BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* lppt) {
  WIN_DC_OR(FALSE);
  Dispatch(dc, [&](GdiCall& c) { c.args[0] = x, c.args[1] = y; }, GdiOp::SetBrushOrgEx);
  // The old origin is handed out before it is overwritten.
  if (lppt) *lppt = dc->s.brushOrg;
  dc->s.brushOrg = POINT{x, y};
  return TRUE;
}
BOOL GetBrushOrgEx(HDC hdc, POINT* lppt) {
  WIN_DC_OR(FALSE);
  if (lppt) *lppt = dc->s.brushOrg;
  return TRUE;
}
int SetArcDirection(HDC hdc, int dir) {
  WIN_DC_OR(0);
  if (dir != AD_CLOCKWISE && dir != AD_COUNTERCLOCKWISE) return 0;
  Dispatch(dc, [&](GdiCall& c) { c.args[0] = dir; }, GdiOp::SetArcDirection);
  return std::exchange(dc->s.arcDirection, dir);
}
int GetArcDirection(HDC hdc) {
  WIN_DC_OR(0);
  return dc->s.arcDirection;
}
COLORREF SetDCBrushColor(HDC hdc, COLORREF color) {
  WIN_DC_OR(CLR_INVALID);
  Dispatch(dc, [&](GdiCall& c) { c.args[0] = LONG(color); }, GdiOp::SetDCBrushColor);
  return std::exchange(dc->s.dcBrushColor, color);
}
COLORREF SetDCPenColor(HDC hdc, COLORREF color) {
  WIN_DC_OR(CLR_INVALID);
  Dispatch(dc, [&](GdiCall& c) { c.args[0] = LONG(color); }, GdiOp::SetDCPenColor);
  return std::exchange(dc->s.dcPenColor, color);
}
UINT SetTextAlign(HDC hdc, UINT align) {
  // A value of 0 is a real alignment, so failure needs a separate code.
  WIN_DC_OR(GDI_ERROR_ALIGN);
  Dispatch(dc, [&](GdiCall& c) { c.args[0] = LONG(align); }, GdiOp::SetTextAlign);
  return std::exchange(dc->s.textAlign, align);
}
UINT GetTextAlign(HDC hdc) {
  WIN_DC_OR(GDI_ERROR_ALIGN);
  return dc->s.textAlign;
}
int SetTextCharacterExtra(HDC hdc, int extra) {
  // Failure is the most negative int, because 0 and small negative spacings are real values.
  WIN_DC_OR(int(0x80000000));
  Dispatch(dc, [&](GdiCall& c) { c.args[0] = extra; }, GdiOp::SetTextCharacterExtra);
  return std::exchange(dc->s.charExtra, extra);
}
int GetTextCharacterExtra(HDC hdc) {
  WIN_DC_OR(int(0x80000000));
  return dc->s.charExtra;
}

// ---- coordinate spaces --------------------------------------------------------------------------

static void FixIsotropic(DCState& s) {
  if (s.mapMode != MM_ISOTROPIC || !s.windowExt.cx || !s.windowExt.cy) return;
  double sx = double(s.viewportExt.cx) / s.windowExt.cx, sy = double(s.viewportExt.cy) / s.windowExt.cy;
  double ax = std::fabs(sx), ay = std::fabs(sy);
  if (ax > ay)
    s.viewportExt.cx = LONG(std::lround(s.windowExt.cx * ay * (sx < 0 ? -1 : 1)));
  else if (ay > ax)
    s.viewportExt.cy = LONG(std::lround(s.windowExt.cy * ax * (sy < 0 ? -1 : 1)));
}

// Each fixed mode sets its own extents; the origins are left as they are. Returns the previous
// mode.
int SetMapMode(HDC hdc, int iMode) {
  WIN_DC_OR(0);
  if (iMode < MM_TEXT || iMode > MM_ANISOTROPIC) return 0;
  Dispatch(dc, [&](GdiCall& c) { c.args[0] = iMode; }, GdiOp::SetMapMode);
  int old = dc->s.mapMode;
  dc->s.mapMode = iMode;
  int lp = dc->logPixels;
  // One inch of logical units maps to one inch of pixels. The minus makes y grow upwards, as in
  // all metric modes.
  auto metric = [&](int perInch) {
    dc->s.windowExt = SIZE{perInch, perInch};
    dc->s.viewportExt = SIZE{lp, -lp};
  };
  switch (iMode) {
    case MM_TEXT:
      dc->s.windowExt = SIZE{1, 1};
      dc->s.viewportExt = SIZE{1, 1};
      break;
    // The arguments are units per inch: 254 tenths of a millimetre, 2540 hundredths, 100 or 1000
    // parts of an inch, and 1440 twips.
    case MM_LOMETRIC: metric(254); break;
    case MM_HIMETRIC: metric(2540); break;
    case MM_LOENGLISH: metric(100); break;
    case MM_HIENGLISH: metric(1000); break;
    case MM_TWIPS: metric(1440); break;
    case MM_ISOTROPIC:
      // Coming from a fixed mode the extents start at tenths of a millimetre. Between the two free
      // modes they are kept and only made equal in scale.
      if (old != MM_ANISOTROPIC && old != MM_ISOTROPIC) metric(254);
      FixIsotropic(dc->s);
      break;
    default:
      break;  // MM_ANISOTROPIC keeps the extents
  }
  return old;
}
int GetMapMode(HDC hdc) {
  WIN_DC_OR(0);
  return dc->s.mapMode;
}

// Common to the origin setters. field is a reference into the DC's state, so the old value is
// handed out before the new one is stored.
static BOOL SetPoint(DC* dc, POINT& field, int x, int y, POINT* lppt, GdiOp op) {
  Dispatch(dc, [&](GdiCall& c) { c.args[0] = x, c.args[1] = y; }, op);
  if (lppt) *lppt = field;
  field = POINT{x, y};
  return TRUE;
}

BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* lppt) {
  WIN_DC_OR(FALSE);
  return SetPoint(dc, dc->s.viewportOrg, x, y, lppt, GdiOp::SetViewportOrgEx);
}
BOOL GetViewportOrgEx(HDC hdc, POINT* lppt) {
  WIN_DC_OR(FALSE);
  if (lppt) *lppt = dc->s.viewportOrg;
  return TRUE;
}
BOOL OffsetViewportOrgEx(HDC hdc, int x, int y, POINT* lppt) {
  WIN_DC_OR(FALSE);
  POINT p = dc->s.viewportOrg;
  // The offset is resolved here and dispatched as a plain set with the final position, so a
  // recorder needs no separate operation for it.
  return SetPoint(dc, dc->s.viewportOrg, p.x + x, p.y + y, lppt, GdiOp::SetViewportOrgEx);
}
BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* lppt) {
  WIN_DC_OR(FALSE);
  return SetPoint(dc, dc->s.windowOrg, x, y, lppt, GdiOp::SetWindowOrgEx);
}
BOOL GetWindowOrgEx(HDC hdc, POINT* lppt) {
  WIN_DC_OR(FALSE);
  if (lppt) *lppt = dc->s.windowOrg;
  return TRUE;
}
BOOL OffsetWindowOrgEx(HDC hdc, int x, int y, POINT* lppt) {
  WIN_DC_OR(FALSE);
  POINT p = dc->s.windowOrg;
  return SetPoint(dc, dc->s.windowOrg, p.x + x, p.y + y, lppt, GdiOp::SetWindowOrgEx);
}

// Common to the extent setters. The old size is handed out even when nothing changes.
static BOOL SetExt(DC* dc, SIZE& field, int x, int y, SIZE* lpsz, GdiOp op) {
  if (lpsz) *lpsz = field;
  // In the fixed modes the extents cannot be changed, yet the call succeeds; it is not dispatched
  // either.
  if (dc->s.mapMode != MM_ISOTROPIC && dc->s.mapMode != MM_ANISOTROPIC) return TRUE;
  // A zero extent would leave the mapping without a usable scale.
  if (x == 0 || y == 0) return FALSE;
  Dispatch(dc, [&](GdiCall& c) { c.args[0] = x, c.args[1] = y; }, op);
  field = SIZE{x, y};
  // In the isotropic mode either extent can upset the balance, so the viewport is corrected after
  // each change.
  FixIsotropic(dc->s);
  return TRUE;
}

BOOL SetViewportExtEx(HDC hdc, int x, int y, SIZE* lpsz) {
  WIN_DC_OR(FALSE);
  return SetExt(dc, dc->s.viewportExt, x, y, lpsz, GdiOp::SetViewportExtEx);
}
BOOL GetViewportExtEx(HDC hdc, SIZE* lpsz) {
  WIN_DC_OR(FALSE);
  if (lpsz) *lpsz = dc->s.viewportExt;
  return TRUE;
}
BOOL SetWindowExtEx(HDC hdc, int x, int y, SIZE* lpsz) {
  WIN_DC_OR(FALSE);
  return SetExt(dc, dc->s.windowExt, x, y, lpsz, GdiOp::SetWindowExtEx);
}
BOOL GetWindowExtEx(HDC hdc, SIZE* lpsz) {
  WIN_DC_OR(FALSE);
  if (lpsz) *lpsz = dc->s.windowExt;
  return TRUE;
}
BOOL ScaleViewportExtEx(HDC hdc, int xn, int xd, int yn, int yd, SIZE* lpsz) {
  WIN_DC_OR(FALSE);
  // Tested before the divisions below, which would otherwise trap on zero.
  if (!xd || !yd) return FALSE;
  SIZE e = dc->s.viewportExt;
  // Multiplies before dividing to lose less: 100 * 2 / 3 gives 66, whereas 2 / 3 first would give
  // 0. The fraction is cut off, and a result of 0 is refused by SetExt.
  return SetExt(dc, dc->s.viewportExt, e.cx * xn / xd, e.cy * yn / yd, lpsz, GdiOp::SetViewportExtEx);
}
BOOL ScaleWindowExtEx(HDC hdc, int xn, int xd, int yn, int yd, SIZE* lpsz) {
  WIN_DC_OR(FALSE);
  if (!xd || !yd) return FALSE;
  SIZE e = dc->s.windowExt;
  return SetExt(dc, dc->s.windowExt, e.cx * xn / xd, e.cy * yn / yd, lpsz, GdiOp::SetWindowExtEx);
}

int SetGraphicsMode(HDC hdc, int iMode) {
  WIN_DC_OR(0);
  if (iMode != GM_COMPATIBLE && iMode != GM_ADVANCED) return 0;
  // leaving the advanced mode needs the identity transform
  if (iMode == GM_COMPATIBLE && dc->s.graphicsMode == GM_ADVANCED) {
    const XFORM& x = dc->s.world;
    // The world transform has no effect in the compatible mode, so a leftover one would silently
    // change the mapping; the caller must reset it first.
    if (x.eM11 != 1 || x.eM12 != 0 || x.eM21 != 0 || x.eM22 != 1 || x.eDx != 0 || x.eDy != 0) return 0;
  }
  Dispatch(dc, [&](GdiCall& c) { c.args[0] = iMode; }, GdiOp::SetGraphicsMode);
  return std::exchange(dc->s.graphicsMode, iMode);
}
int GetGraphicsMode(HDC hdc) {
  WIN_DC_OR(0);
  return dc->s.graphicsMode;
}
BOOL SetWorldTransform(HDC hdc, const XFORM* lpxf) {
  WIN_DC_OR(FALSE);
  if (!lpxf || dc->s.graphicsMode != GM_ADVANCED) return FALSE;
  // A transform that flattens the plane has no inverse, and DPtoLP could not map points back.
  if (lpxf->eM11 * lpxf->eM22 - lpxf->eM12 * lpxf->eM21 == 0) return FALSE;
  Dispatch(dc, [&](GdiCall& c) { c.xform = *lpxf; }, GdiOp::SetWorldTransform);
  dc->s.world = *lpxf;
  return TRUE;
}
BOOL GetWorldTransform(HDC hdc, XFORM* lpxf) {
  WIN_DC_OR(FALSE);
  if (!lpxf) return FALSE;
  *lpxf = dc->s.world;
  return TRUE;
}
BOOL CombineTransform(XFORM* lpxfOut, const XFORM* a, const XFORM* b) {
  if (!lpxfOut || !a || !b) return FALSE;
  // The product is finished before the output is written, so lpxfOut may be one of the inputs.
  Matrix m = Multiply(FromXform(*a), FromXform(*b));
  *lpxfOut = XFORM{float(m.m11), float(m.m12), float(m.m21), float(m.m22), float(m.dx), float(m.dy)};
  return TRUE;
}
BOOL ModifyWorldTransform(HDC hdc, const XFORM* lpxf, DWORD mode) {
  WIN_DC_OR(FALSE);
  if (dc->s.graphicsMode != GM_ADVANCED) return FALSE;
  // Starts as the identity, which is already the answer for MWT_IDENTITY. That mode is also the
  // only one that accepts a null lpxf.
  XFORM r;
  switch (mode) {
    case MWT_IDENTITY: break;
    case MWT_LEFTMULTIPLY:
      if (!lpxf) return FALSE;
      // Left means the new transform acts before the current one, right that it acts after it.
      CombineTransform(&r, lpxf, &dc->s.world);
      break;
    case MWT_RIGHTMULTIPLY:
      if (!lpxf) return FALSE;
      CombineTransform(&r, &dc->s.world, lpxf);
      break;
    default: return FALSE;
  }
  // Passes on the caller's factor and mode, not the product in r, and does so before the world
  // transform is replaced.
  Dispatch(dc, [&](GdiCall& c) { c.xform = lpxf ? *lpxf : XFORM{}; c.args[0] = LONG(mode); },
           GdiOp::ModifyWorldTransform);
  dc->s.world = r;
  return TRUE;
}

BOOL LPtoDP(HDC hdc, POINT* lppt, int c) {
  WIN_DC_OR(FALSE);
  // Null is accepted only when there is nothing to convert.
  if (!lppt && c > 0) return FALSE;
  for (int i = 0; i < c; ++i) lppt[i] = ToDevicePoint(*dc, lppt[i].x, lppt[i].y);
  return TRUE;
}
BOOL DPtoLP(HDC hdc, POINT* lppt, int c) {
  WIN_DC_OR(FALSE);
  if (!lppt && c > 0) return FALSE;
  // Inverted once for all points. If the mapping has no inverse, Inverse returns its default
  // matrix and the call still succeeds.
  Matrix inv = LogicalToDevice(dc->s).Inverse();
  for (int i = 0; i < c; ++i) {
    double x, y;
    inv.Apply(lppt[i].x, lppt[i].y, x, y);
    // Halves go up on both sides of zero, 2.5 to 3 and -2.5 to -2, so the rounding is the same
    // across the origin.
    lppt[i] = POINT{LONG(std::floor(x + 0.5)), LONG(std::floor(y + 0.5))};
  }
  return TRUE;
}
BOOL GetDCOrgEx(HDC hdc, POINT* lppt) {
  WIN_DC_OR(FALSE);
  if (lppt) *lppt = dc->origin;
  return TRUE;
}

#undef WIN_DC_OR

}  // namespace win
