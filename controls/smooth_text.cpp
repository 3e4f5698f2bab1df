/*
 * Draws antialiased text from its own glyph masks, which GDI renders enlarged and
 * RenderSmoothGlyph averages down to bytes from 0 (full ink) to 255 (background). The masks live
 * in symbol sets, one per font description, held in a static cache; measuring and drawing both get
 * their set from SmoothSetFor and pin it while they use it. SmoothDrawText lays the lines out
 * unrotated in a coverage bitmap, fetches the screen block turned into the same orientation,
 * blends the two and copies the result back. The cache and the work bitmaps are shared by all
 * calls and have no locking here.
 */
#include "smooth_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "common_graphics.h"
#include "win/gdi_user.h"
#include "win/winnls.h"
#include "xp_str_utils.h"

namespace ctl {

namespace {

// The description of a font without its handle: name, size or height, colour, pitch, PPI, style.
void CopyFont(vcl::TFont& dst, vcl::TFont* src) {
  // Goes first because a font size in points is converted to a height through PixelsPerInch.
  dst.PixelsPerInch = src->PixelsPerInch;
  dst.SetName(src->Name());
  if (src->Height() < 1)
    dst.SetSize(src->Size());
  else
    dst.SetHeight(src->Height());
  dst.SetColor(src->Color());
  dst.SetPitch(src->Pitch());
  dst.SetStyle(src->Style());
}

// Slots fill from 1 without gaps, and the scans stop at the first empty one, so a slot emptied by
// eviction has to be refilled at once, as AddSmoothSymbolSet does. lastReplaced is 0 until a set
// has been evicted.
struct TSmoothCache {
  std::array<std::unique_ptr<TSmoothSymbolSet>, kSmoothSlots + 1> slots;  // [0] unused
  int lastReplaced = 0;
};

TSmoothCache& Cache() {
  static TSmoothCache c;
  return c;
}

int UsedSlots() {
  int n = 0;
  while (n < kSmoothSlots && Cache().slots[size_t(n) + 1]) ++n;
  return n;
}

// A 32-bit top-down DIB of its own for one rendering.
struct TempDib {
  TempDib(int w, int h) : w(w), h(h) {
    win::BITMAPINFO bi{};
    bi.bmiHeader.biWidth = w;
    // The negative height makes the section top-down, so px starts at the top row and y needs no
    // flipping.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    dc = win::CreateCompatibleDC(nullptr);
    bmp = win::CreateDIBSection(dc, &bi, win::DIB_RGB_COLORS, reinterpret_cast<void**>(&px), nullptr, 0);
    old = win::SelectObject(dc, bmp);
  }
  ~TempDib() {
    // GDI can't delete a bitmap that is still selected into a DC, so the old one goes back first.
    win::SelectObject(dc, old);
    win::DeleteObject(bmp);
    win::DeleteDC(dc);
  }
  int w, h;
  win::HDC dc;
  win::HBITMAP bmp;
  win::HGDIOBJ old;
  uint32_t* px = nullptr;
};

// Distance from the pen position to the right edge of the ink. With A = 1, B = 9 and C = -2 the
// advance is 8 but the ink reaches 10, as in slanted letters; fonts without ABC widths use the
// overhang instead.
int InkWidth(win::HDC dc, char16_t ch, int extent) {
  win::TEXTMETRICW tm{};
  win::GetTextMetricsW(dc, &tm);
  win::ABC abc{};
  if ((tm.tmPitchAndFamily & win::TMPF_TRUETYPE) && win::GetCharABCWidthsW(dc, ch, ch, &abc))
    return abc.abcA + int(abc.abcB);
  return extent + tm.tmOverhang;
}

bool IsBlankOrControl(char16_t c) { return c <= 32; }

std::u16string TrimRight(const std::u16string& s) {
  size_t n = s.size();
  while (n > 0 && IsBlankOrControl(s[n - 1])) --n;
  return s.substr(0, n);
}

// Keeps a set from being replaced while a drawing uses it.
struct Pin {
  // A count, not a flag: SmoothDrawText holds its pin while the measuring functions it calls pin
  // the same set again.
  explicit Pin(TSmoothSymbolSet* s) : s(s) { ++s->Pinned; }
  ~Pin() { --s->Pinned; }
  TSmoothSymbolSet* s;
};

}  // namespace

// ---- glyphs ----

int SmoothSupersampleFactor(int Height) { return Height <= 50 ? 16 : Height <= 100 ? 8 : 4; }

// Takes the cell height from "X" at normal size, draws the character f times larger in black on
// white, and averages each f x f block into one mask byte. The font's colour plays no part, so a
// mask serves any text colour.
void RenderSmoothGlyph(vcl::TFont* Font, char16_t Ch, TSmoothGlyph& Glyph) {
  vcl::TFont font;
  CopyFont(font, Font);
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  win::HGDIOBJ oldFont = win::SelectObject(dc, font.Handle());
  win::SIZE sx{};
  win::GetTextExtentPoint32W(dc, u"X", 1, &sx);
  const int h = sx.cy;
  const int f = SmoothSupersampleFactor(h);
  vcl::TFont big;
  CopyFont(big, &font);
  big.SetColor(vcl::clBlack);
  // Scales by the same measure CopyFont used: points for a font given by size, pixels for one
  // given by a positive height.
  if (font.Size() > 0)
    big.SetSize(font.Size() * f);
  else
    big.SetHeight(font.Height() * f);
  win::SelectObject(dc, big.Handle());
  win::SIZE se{};
  win::GetTextExtentPoint32W(dc, &Ch, 1, &se);
  const int e = se.cx;
  const int ink = InkWidth(dc, Ch, e);
  // Adding 0.99 rounds up, since the fractions are multiples of 1/16, 1/8 or 1/4: 145 / 16 = 9.06
  // becomes 10. Width covers the wider of advance and ink, so overhanging strokes aren't cut off;
  // Advance below moves the pen only.
  const int c = int(double(std::max(e, ink)) / f + 0.99);
  Glyph.Height = h;
  Glyph.Width = std::max(c, 0);
  Glyph.Advance = int(double(e) / f + 0.99);
  Glyph.Mask.assign(size_t(Glyph.Width) * size_t(std::max(h, 0)), 255);
  if (Glyph.Width > 0 && h > 0) {
    TempDib large(f * c, f * h);
    std::fill(large.px, large.px + size_t(large.w) * size_t(large.h), 0x00FFFFFFu);
    win::HGDIOBJ oldBig = win::SelectObject(large.dc, big.Handle());
    win::SetBkMode(large.dc, win::TRANSPARENT);
    win::SetTextColor(large.dc, 0);
    // The cell can be wider than the character's own underline, through rounding or overhang; an
    // underlined blank laid across the right edge carries the line on to the end of the cell.
    if (big.Style().Contains(vcl::fsUnderline)) {
      win::SIZE sb{};
      win::GetTextExtentPoint32W(large.dc, u" ", 1, &sb);
      int blankInk = InkWidth(large.dc, u' ', sb.cx);
      win::TextOutW(large.dc, large.w - blankInk / 2, 0, u" ", 1);
    }
    win::TextOutW(large.dc, 0, 0, &Ch, 1);
    win::SelectObject(large.dc, oldBig);
    const int ff = f * f;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < c; ++x) {
        int r = 0, g = 0, b = 0;
        for (int yy = 0; yy < f; ++yy) {
          const uint32_t* row = large.px + size_t(y * f + yy) * size_t(large.w) + size_t(x * f);
          for (int xx = 0; xx < f; ++xx) {
            uint32_t v = row[xx];
            r += int((v >> 16) & 0xFF), g += int((v >> 8) & 0xFF), b += int(v & 0xFF);
          }
        }
        // With f = 16 there are 256 samples; if 64 are black and 192 white, the sum 48960 / 256
        // gives 191, a quarter of full ink.
        Glyph.Mask[size_t(y) * size_t(c) + size_t(x)] = uint8_t((r / ff + g / ff + b / ff) / 3);
      }
  }
  // Takes big out of the DC before both local fonts are destroyed on return.
  win::SelectObject(dc, oldFont);
  win::DeleteDC(dc);
}

TSmoothSymbolSet::TSmoothSymbolSet(vcl::TFont* Font) { CopyFont(FFont, Font); }

// Renders a character on first use and keeps it. FArea grows here, but the area limit is tested
// only when a set is added, so an existing set can grow past it.
const TSmoothGlyph& TSmoothSymbolSet::Glyph(char16_t Ch) {
  auto it = FGlyphs.find(Ch);
  if (it != FGlyphs.end()) return it->second;
  TSmoothGlyph g;
  RenderSmoothGlyph(&FFont, Ch, g);
  FArea += int64_t(g.Width) * g.Height;
  return FGlyphs.emplace(Ch, std::move(g)).first->second;
}

// Looks up without rendering; nullptr means the character has not been needed yet.
const TSmoothGlyph* TSmoothSymbolSet::Cached(char16_t Ch) const {
  auto it = FGlyphs.find(Ch);
  return it == FGlyphs.end() ? nullptr : &it->second;
}

// ---- the cache ----

bool SameSmoothFont(vcl::TFont* A, vcl::TFont* B) {
  // Colour is not compared because masks hold only coverage. Style is, so the underlined hotkey
  // letter gets a set of its own.
  if (A->Height() > 0 ? A->Height() != B->Height() : A->Size() != B->Size()) return false;
  return A->Name() == B->Name() && A->Pitch() == B->Pitch() && A->PixelsPerInch == B->PixelsPerInch &&
         A->Style() == B->Style();
}

int FindSmoothSymbolSet(vcl::TFont* Font) {
  for (int i = 1; i <= kSmoothSlots && Cache().slots[size_t(i)]; ++i)
    if (SameSmoothFont(Font, Cache().slots[size_t(i)]->Font())) return i;
  return 0;
}

// Slots count from 1; slot 0, the "not found" answer, gives nullptr.
TSmoothSymbolSet* SmoothSymbolSet(int Slot) {
  return Slot >= 1 && Slot <= kSmoothSlots ? Cache().slots[size_t(Slot)].get() : nullptr;
}

int64_t SmoothCachedArea() {
  int64_t area = 0;
  for (int i = 1; i <= kSmoothSlots && Cache().slots[size_t(i)]; ++i) area += Cache().slots[size_t(i)]->MaskArea();
  return area;
}

int SmoothLastReplaced() { return Cache().lastReplaced; }

// Goes round the slots in turn. When every set is pinned nothing is freed and lastReplaced stays,
// which AddSmoothSymbolSet uses to tell success from failure.
void EvictSmoothSymbolSet() {
  TSmoothCache& c = Cache();
  const int used = UsedSlots();
  if (!used) return;
  // the next used slot after the one replaced last; sets in use by a drawing are passed over
  int slot = c.lastReplaced;
  for (int tries = 0; tries < used; ++tries) {
    // With 4 slots used and slot 4 replaced last, slot 1 is tried first, then 2 if 1 is pinned.
    slot = slot >= used ? 1 : slot + 1;
    if (!c.slots[size_t(slot)]->Pinned) {
      c.slots[size_t(slot)].reset();
      c.lastReplaced = slot;
      return;
    }
  }
}

int AddSmoothSymbolSet(vcl::TFont* Font) {
  TSmoothCache& c = Cache();
  const int used = UsedSlots();
  // a slot is replaced when all are used or the masks pass the area limit (the scan over the used
  // slots always reaches the slot replaced last, which is one of them)
  int slot = 0;
  if (used == kSmoothSlots || (used > 0 && SmoothCachedArea() > kSmoothAreaLimit)) {
    EvictSmoothSymbolSet();
    // An empty slot here means the eviction worked; if all sets were pinned it is still filled,
    // and a new slot is tried below.
    if (c.lastReplaced && !c.slots[size_t(c.lastReplaced)]) slot = c.lastReplaced;
  }
  if (!slot) {
    slot = UsedSlots() + 1;
    if (slot > kSmoothSlots) return 0;  // every set is in use by a drawing in progress
  }
  c.slots[size_t(slot)] = std::make_unique<TSmoothSymbolSet>(Font);
  return slot;
}

// The pointer lasts only until the set is evicted, so callers pin it before anything that might
// add another set. It is nullptr when all slots are full and pinned.
TSmoothSymbolSet* SmoothSetFor(vcl::TFont* Font) {
  int slot = FindSmoothSymbolSet(Font);
  if (!slot) slot = AddSmoothSymbolSet(Font);
  return SmoothSymbolSet(slot);
}

// Ignores pins, so it must not run while a drawing or measuring call holds a set.
void ClearSmoothCache() {
  for (auto& s : Cache().slots) s.reset();
  Cache().lastReplaced = 0;
}

// ---- the work bitmaps ----

TFastBMP::TFastBMP(int Width, int Height) : FWidth(std::max(Width, 1)), FHeight(std::max(Height, 1)) {
  win::BITMAPINFO bi{};
  bi.bmiHeader.biWidth = FWidth;
  bi.bmiHeader.biHeight = -FHeight;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  FDC = win::CreateCompatibleDC(nullptr);
  uint8_t* bits = nullptr;
  FBitmap = win::CreateDIBSection(FDC, &bi, win::DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
  FOld = win::SelectObject(FDC, FBitmap);
  // DIB rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, so the stride is 16.
  const size_t stride = (size_t(FWidth) * 3 + 3) & ~size_t(3);
  FRows.resize(size_t(FHeight));
  for (int y = 0; y < FHeight; ++y) FRows[size_t(y)] = bits + stride * size_t(y);
}

TFastBMP::~TFastBMP() {
  win::SelectObject(FDC, FOld);
  win::DeleteObject(FBitmap);
  win::DeleteDC(FDC);
}

namespace {

// Both bitmaps keep the same size and never shrink. They hold leftovers from earlier drawings, so
// users must fill the part they need.
struct TWorkBitmaps {
  std::unique_ptr<TFastBMP> coverage, background;
  void Need(int w, int h) {
    if (!coverage || coverage->Width() < w || coverage->Height() < h) {
      // Each dimension grows separately: 100 x 20 followed by a need for 60 x 40 gives 100 x 40.
      int nw = std::max(w, coverage ? coverage->Width() : 0), nh = std::max(h, coverage ? coverage->Height() : 0);
      coverage = std::make_unique<TFastBMP>(nw, nh);
      background = std::make_unique<TFastBMP>(nw, nh);
    }
  }
};

TWorkBitmaps& Work() {
  static TWorkBitmaps w;
  return w;
}

}  // namespace

// ---- words and lines ----

std::u16string SplitSmoothWords(const std::u16string& Text, size_t& Pos) {
  // The empty result marks the end of the text; FitSmoothLines relies on it to stop.
  if (Pos >= Text.size()) return {};
  if (Text[Pos] == u'\r' && Pos + 1 < Text.size() && Text[Pos + 1] == u'\n') {
    Pos += 2;
    return u"\r\n";
  }
  // Letters, digits and underscores stick together and any other character stands alone: "foo_1,
  // bar" splits into "foo_1", ",", " " and "bar".
  auto wordChar = [&](char16_t c) {
    if (c == u'_') return true;
    win::WORD t = 0;
    win::GetStringTypeW(win::CT_CTYPE1, &c, 1, &t);
    return (t & (win::C1_ALPHA | win::C1_DIGIT)) != 0;
  };
  size_t start = Pos;
  if (wordChar(Text[Pos])) {
    while (Pos < Text.size() && wordChar(Text[Pos])) ++Pos;
  } else {
    ++Pos;
  }
  return Text.substr(start, Pos - start);
}

void FitSmoothLines(vcl::TCanvas* Canvas, const win::RECT& R, std::u16string& Text, std::u16string& Line,
                    bool& HardBreak) {
  Line.clear();
  HardBreak = false;
  if (Text.empty()) return;
  // No width means no wrapping: lines end only at CR LF pairs, which SmoothTabTextWidth makes use
  // of.
  if (R.right - R.left <= 0) {
    size_t k = Text.find(u"\r\n");
    if (k == std::u16string::npos) {
      Line = Text;
      Text.clear();
    } else {
      Line = Text.substr(0, k);
      Text.erase(0, k + 2);
      HardBreak = true;
    }
    return;
  }
  const win::RECT none{0, 0, 0, 0};
  size_t pos = 0;
  for (;;) {
    size_t before = pos;
    std::u16string word = SplitSmoothWords(Text, pos);
    // All the remaining text fits on this line.
    if (word.empty()) {
      Line = Text;
      Text.clear();
      return;
    }
    // The pair is dropped from both Line and Text; HardBreak lets SmoothDrawText count its two
    // characters again.
    if (word == u"\r\n") {
      Line = Text.substr(0, before);
      Text.erase(0, pos);
      HardBreak = true;
      return;
    }
    // The first word stays even if it is too wide, so each call shortens Text and SplitLines comes
    // to an end. Trailing blanks don't count towards the width and stay with the line. The flags
    // leave out 0x04, otherwise measuring would split lines again and recurse.
    if (before > 0 && SmoothTextWidth(Canvas, TrimRight(Text.substr(0, pos)), none, 0x08) > R.right - R.left) {
      Line = Text.substr(0, before);
      Text.erase(0, before);
      return;
    }
  }
}

// ---- measuring ----

namespace {

int LineWidth(TSmoothSymbolSet* set, const std::u16string& line) {
  int w = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    const TSmoothGlyph& g = set->Glyph(line[i]);
    // The last character counts with its full cell, since no next one follows to share its
    // overhang: advances 7 and 7 with a last width of 9 give 16.
    w += i + 1 == line.size() ? g.Width : g.Advance;
  }
  return w;
}

// Takes text by value because FitSmoothLines consumes it. A CR LF at the very end adds no empty
// line.
std::vector<std::u16string> SplitLines(vcl::TCanvas* Canvas, const win::RECT& R, std::u16string text,
                                       std::vector<bool>* hard = nullptr) {
  std::vector<std::u16string> lines;
  while (!text.empty()) {
    std::u16string line;
    bool h = false;
    FitSmoothLines(Canvas, R, text, line, h);
    lines.push_back(line);
    if (hard) hard->push_back(h);
  }
  return lines;
}

win::RECT Swapped(const win::RECT& R) { return {R.left, R.top, R.left + (R.bottom - R.top), R.top + (R.right - R.left)}; }

}  // namespace

int SmoothTextWidth(vcl::TCanvas* Canvas, const std::u16string& Text, const win::RECT& R, uint8_t Flags) {
  TSmoothSymbolSet* set = SmoothSetFor(Canvas->Font());
  if (!set) return 0;
  Pin pin(set);
  // Rotated text runs along the height of R, so lines must wrap at that length.
  win::RECT r = (Flags & 0x20) ? Swapped(R) : R;
  int widest = 0;
  if (Flags & 0x04) {
    for (const std::u16string& l : SplitLines(Canvas, r, Text)) widest = std::max(widest, LineWidth(set, l));
  } else {
    widest = LineWidth(set, Text);
  }
  return widest;
}

int SmoothTextHeight(vcl::TCanvas* Canvas, const std::u16string& Text, const win::RECT& R, uint8_t Flags) {
  TSmoothSymbolSet* set = SmoothSetFor(Canvas->Font());
  if (!set) return 0;
  Pin pin(set);
  // Empty text is one "X" high, but with 0x04 it has no lines and the result is 0.
  std::u16string t = Text.empty() ? u"X" : Text;
  int64_t sum = 0;
  for (char16_t c : t) sum += set->Glyph(c).Height;
  int avg = int(std::nearbyint(double(sum) / double(t.size())));
  int lines = 1;
  if (Flags & 0x04) lines = int(SplitLines(Canvas, (Flags & 0x20) ? Swapped(R) : R, Text).size());
  return avg * lines;
}

int SmoothTabTextWidth(vcl::TCanvas* Canvas, const std::u16string& Text) {
  return SmoothTextWidth(Canvas, Text, win::RECT{0, 0, 0, 0}, 0x04);
}

// ---- drawing ----

namespace {

// Screen block (a x b) <-> text-oriented bitmap (W x H) for the three orientations.
// 0 unrotated, 1 bottom to top, 2 top to bottom; (sx, sy) the screen pixel of text pixel (x, y).
void ScreenOf(int orient, int W, int H, int x, int y, int& sx, int& sy) {
  // With W = 30 and H = 10, text pixel (0, 0) lands at (0, 29), bottom left, for orientation 1 and
  // at (9, 0), top right, for 2.
  switch (orient) {
    case 1: sx = y, sy = W - 1 - x; break;
    case 2: sx = H - 1 - y, sy = x; break;
    default: sx = x, sy = y; break;
  }
}

}  // namespace

std::u16string SmoothEllipsisText(vcl::TCanvas* Canvas, const std::u16string& Text, const win::RECT& R, int Ellipsis,
                                  uint8_t Flags, int& Width) {
  std::u16string text = Text;
  Width = SmoothTextWidth(Canvas, text, R, Flags);
  const int avail = (Flags & 0x20) ? R.bottom - R.top : R.right - R.left;
  if (Width <= avail || Ellipsis < 1 || Ellipsis > 3) return text;
  // shortened one character at a time, at most down to the shortest form
  size_t slash = Ellipsis == 1 ? text.rfind(u'\\') : std::u16string::npos;
  if (slash != std::u16string::npos) {
    // Keeps the part from the last backslash: "C:\dir\file.txt" becomes "C:\di...\file.txt" and in
    // the end "...\file.txt".
    const std::u16string tail = Text.substr(slash), head = Text.substr(0, slash);
    for (size_t n = head.size(); n-- > 0 && Width > avail;) {
      text = head.substr(0, n) + u"..." + tail;
      Width = SmoothTextWidth(Canvas, text, R, Flags);
    }
  } else {
    // Stops with one character left before the dots; a text of a single character is returned
    // unchanged.
    for (size_t n = Text.size(); n-- > 1 && Width > avail;) {
      text = Text.substr(0, n) + u"...";
      Width = SmoothTextWidth(Canvas, text, R, Flags);
    }
  }
  return text;
}

void SmoothDrawText(vcl::TCanvas* Canvas, const win::RECT& R, const std::u16string& Text, int Ellipsis, uint8_t Flags,
                    int VAlign, int HAlign, vcl::TColor Color, vcl::TFont* Font) {
  if (Text.empty()) return;
  win::HDC dc = Canvas->Handle();
  win::HRGN savedClip = nullptr;
  win::RECT clip = R;
  // The extra pixel leaves room for the focus rectangle, which may lie one pixel outside R.
  win::InflateRect(&clip, 1, 1);
  BeginClipRect(dc, clip, savedClip, false);
  struct ClipGuard {
    win::HDC dc;
    win::HRGN& saved;
    ~ClipGuard() { EndClipRect(dc, saved); }
  } clipGuard{dc, savedClip};
  if (Font) Canvas->SetFont(Font);
  TSmoothSymbolSet* set = SmoothSetFor(Canvas->Font());
  if (!set) return;
  Pin pin(set);

  std::u16string text = Text;
  int hotPos = 0;
  // The position is compared with a count that starts at 1, so 0 matches no character.
  if (!(Flags & 0x08)) hotPos = StripHotkeyPosW(text);

  const bool rotated = Flags & 0x20;
  const bool topDown = rotated && (Flags & 0x40);
  const int orient = !rotated ? 0 : topDown ? 2 : 1;
  int v = VAlign, h = HAlign;
  // Alignments are given for the text and turned into screen ones. Text running upwards starts at
  // the bottom, so left becomes v = 2 and top becomes h = 0; running downwards, left becomes top
  // and top becomes right. Mind that 1 is right in h but centre in v.
  if (orient == 1) {
    v = HAlign == 0 ? 2 : HAlign == 1 ? 0 : 1;
    h = VAlign == 0 ? 0 : VAlign == 1 ? 2 : 1;
  } else if (orient == 2) {
    v = HAlign == 0 ? 0 : HAlign == 1 ? 2 : 1;
    h = VAlign == 0 ? 1 : VAlign == 1 ? 2 : 0;
  }

  int H = text.empty() ? 0 : SmoothTextHeight(Canvas, text, R, Flags);
  int W = 0;
  text = SmoothEllipsisText(Canvas, text, R, Ellipsis, Flags, W);
  if (W <= 0 || H <= 0) return;
  TWorkBitmaps& work = Work();
  work.Need(W, H);
  TFastBMP& cov = *work.coverage;
  TFastBMP& bg = *work.background;
  // Only the W x H part in use is reset to "no ink"; the bitmap may be larger.
  for (int y = 0; y < H; ++y) std::memset(cov.Row(y), 0xFF, size_t(W) * 3);

  // lines into the coverage bitmap
  std::vector<std::u16string> lines;
  std::vector<bool> hard;
  if (Flags & 0x04) {
    lines = SplitLines(Canvas, rotated ? Swapped(R) : R, text, &hard);
  } else {
    lines.push_back(text);
    hard.push_back(false);
  }
  const int lineH = set->Glyph(u'X').Height;
  TSmoothSymbolSet* hotSet = nullptr;
  std::unique_ptr<Pin> hotPin;
  int running = 0;
  for (size_t li = 0; li < lines.size(); ++li) {
    const std::u16string& line = lines[li];
    int x = 0;
    if (HAlign == 1 || HAlign == 2) {
      // Trimmed, so that the blank left where a line wrapped doesn't push right-aligned or centred
      // text aside.
      int lw = LineWidth(set, TrimRight(line));
      x = HAlign == 1 ? W - lw : (W - lw) / 2;
    }
    const int y0 = int(li) * lineH;
    for (char16_t ch : line) {
      ++running;
      TSmoothSymbolSet* use = set;
      if (running == hotPos) {
        if (!hotSet) {
          // Adding the underlined set may evict another one; the pin on set protects it, and
          // hotPin then protects this one. Without a free slot the letter is drawn plain.
          vcl::TFont u;
          CopyFont(u, set->Font());
          vcl::TFontStyles st = u.Style();
          st.Include(vcl::fsUnderline);
          u.SetStyle(st);
          hotSet = SmoothSetFor(&u);
          if (hotSet) hotPin = std::make_unique<Pin>(hotSet);
        }
        if (hotSet) use = hotSet;
      }
      const TSmoothGlyph& g = use->Glyph(ch);
      for (int gy = 0; gy < g.Height; ++gy) {
        int ty = y0 + gy;
        if (ty < 0 || ty >= H) continue;
        uint8_t* row = cov.Row(ty);
        for (int gx = 0; gx < g.Width; ++gx) {
          int tx = x + gx;
          if (tx < 0 || tx >= W) continue;
          uint8_t m = g.Mask[size_t(gy) * size_t(g.Width) + size_t(gx)];
          // Blank mask pixels are skipped so that a cell doesn't wipe out the overhang of the
          // character before it.
          if (m == 255) continue;
          row[tx * 3] = row[tx * 3 + 1] = row[tx * 3 + 2] = m;
        }
      }
      x += g.Advance;
    }
    // Makes up for the CR LF that splitting removed, keeping the count in step with hotPos.
    if (hard[li]) running += 2;
  }

  // the block on the canvas
  const int a = rotated ? H : W, b = rotated ? W : H;
  const int ox = h == 0 ? R.left : h == 1 ? R.right - a : (R.left + R.right - a) / 2;
  const int oy = v == 0 ? R.top : v == 1 ? (R.top + R.bottom - b) / 2 : R.bottom - b;
  TFastBMP screen(a, b);
  // The text is blended with what the canvas already shows, so that has to be read first.
  win::BitBlt(screen.DC(), 0, 0, a, b, dc, ox, oy, win::SRCCOPY);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      int sx, sy;
      ScreenOf(orient, W, H, x, y, sx, sy);
      std::memcpy(bg.Row(y) + x * 3, screen.Row(sy) + sx * 3, 3);
    }
  const vcl::TColor rgb = vcl::ColorToRGB(Color);
  // A TColor has red in its low byte, while the bitmap stores blue, green, red.
  const int cr = int(rgb & 0xFF), cg = int((rgb >> 8) & 0xFF), cb = int((rgb >> 16) & 0xFF);
  for (int y = 0; y < H; ++y) {
    uint8_t* p = bg.Row(y);
    const uint8_t* c = cov.Row(y);
    for (int x = 0; x < W; ++x, p += 3) {
      int d = c[x * 3];
      if (d == 255) continue;
      // Full ink is copied because the shift by 8 falls short of a division by 255: 255 * 255 >> 8
      // is 254, not 255. In between, d = 191 with black on white gives 255 * 191 >> 8 = 190.
      if (d == 0) {
        p[0] = uint8_t(cb), p[1] = uint8_t(cg), p[2] = uint8_t(cr);
        continue;
      }
      p[0] = uint8_t((p[0] * d + cb * (255 - d)) >> 8);
      p[1] = uint8_t((p[1] * d + cg * (255 - d)) >> 8);
      p[2] = uint8_t((p[2] * d + cr * (255 - d)) >> 8);
    }
  }
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      int sx, sy;
      ScreenOf(orient, W, H, x, y, sx, sy);
      std::memcpy(screen.Row(sy) + sx * 3, bg.Row(y) + x * 3, 3);
    }
  win::BitBlt(dc, ox, oy, a, b, screen.DC(), 0, 0, win::SRCCOPY);

  if (Flags & 0x01) {
    win::RECT block{ox, oy, ox + a, oy + b}, focus;
    win::IntersectRect(&focus, &block, &R);
    win::InflateRect(&focus, 1, 1);
    // DrawFocusRect takes its pattern from the DC's text and background colours, so both are set
    // for it and put back.
    win::COLORREF oldText = win::SetTextColor(dc, vcl::ColorToRGB(vcl::clWindowFrame));
    win::COLORREF oldBk = win::SetBkColor(dc, vcl::ColorToRGB(vcl::clBtnFace));
    win::DrawFocusRect(dc, &focus);
    win::SetTextColor(dc, oldText);
    win::SetBkColor(dc, oldBk);
  }
}

void SmoothDrawTextEx(vcl::TCanvas* Canvas, const win::RECT& R, const std::u16string& Text, int Ellipsis,
                      uint8_t Flags, int VAlign, int HAlign, vcl::TColor Color, vcl::TFont* Font) {
  if (Flags & 0x02) {
    // The shifted highlight is drawn first and the shadow copy over it; Color is not used in this
    // case.
    win::RECT moved = R;
    win::OffsetRect(&moved, 1, 1);
    // the focus rectangle once, with the second copy (it is drawn by inverting)
    SmoothDrawText(Canvas, moved, Text, Ellipsis, uint8_t(Flags & ~0x01), VAlign, HAlign, vcl::clBtnHighlight, Font);
    SmoothDrawText(Canvas, R, Text, Ellipsis, Flags, VAlign, HAlign, vcl::clBtnShadow, Font);
    return;
  }
  SmoothDrawText(Canvas, R, Text, Ellipsis, Flags, VAlign, HAlign, Color, Font);
}

}  // namespace ctl
