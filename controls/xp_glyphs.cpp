// The small glyph bitmaps of the edits' buttons and of the classic spin arrows, drawn from the
// patterns below, and the face of the edit's button, registered as bitmap resources of the
// library's module. Each glyph has an enabled and a disabled form; the transparent colour is magenta.
#include "xp_glyphs.h"

#include <cstdint>
#include <vector>

#include "win/kernel32.h"
#include "xp_utils.h"

namespace ctl {

namespace {

// '.' transparent (magenta), 'x' ink, 'w' the disabled form's highlight.
struct TGlyphPattern {
  const char* name;
  int cellWidth, cellHeight;
  std::vector<const char*> rows;  // one cell; drawn enabled, then disabled
};

const std::vector<TGlyphPattern>& Patterns() {
  static const std::vector<TGlyphPattern> p = {
      {"XPCOMBO", 10, 7, {"..........", ".xxxxxxx..", "..xxxxx...", "...xxx....", "....x.....", "..........", ".........."}},
      {"STDCOMBO", 9, 5, {"xxxxxxx..", ".xxxxx...", "..xxx....", "...x.....", "........."}},
      {"XPELLIPSIS", 10, 4, {"..........", ".xx.xx.xx.", ".xx.xx.xx.", ".........."}},
      {"XPDIR",
       12,
       11,
       {"............", ".xxxx.......", "x....x......", "x.....xxxxx.", "x.........x.", "x.........x.", "x.........x.",
        "x.........x.", "x.........x.", "xxxxxxxxxxx.", "............"}},
      {"XPFILENAME",
       12,
       11,
       {"....xxx.....", "...x...x....", ".......x.x..", "........xx..", ".......xxx..", ".xxx........", "x...xxxxx...",
        "x.......x...", "x.......x...", "xxxxxxxxx...", "............"}},
  };
  return p;
}

// The classic arrows: 8 x 8 cells, rows down, up, right, left.
const char* const kArrowCells[4][8] = {
    {"........", "........", ".xxxxxxx", "..xxxxx.", "...xxx..", "....x...", "........", "........"},
    {"........", "........", "....x...", "...xxx..", "..xxxxx.", ".xxxxxxx", "........", "........"},
    {"........", "..x.....", "..xx....", "..xxx...", "..xxxx..", "..xxx...", "..xx....", "..x....."},
    {"........", ".....x..", "....xx..", "...xxx..", "..xxxx..", "...xxx..", "....xx..", ".....x.."},
};

constexpr uint32_t kKey = 0xFF00FF, kInk = 0x000000, kGrey = 0x999999, kWhite = 0xFFFFFF;

// A 24-bit bottom-up DIB as a bitmap resource holds it: info header, then the rows.
std::vector<uint8_t> PackDib(int w, int h, const std::vector<uint32_t>& rgb) {
  int stride = (w * 3 + 3) & ~3;
  std::vector<uint8_t> out(40 + size_t(stride) * size_t(h), 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, uint32_t(w));
  put32(8, uint32_t(h));
  out[12] = 1;
  out[14] = 24;
  put32(20, uint32_t(stride * h));
  for (int y = 0; y < h; ++y) {
    uint8_t* row = out.data() + 40 + size_t(h - 1 - y) * size_t(stride);
    for (int x = 0; x < w; ++x) {
      uint32_t c = rgb[size_t(y) * size_t(w) + size_t(x)];
      row[x * 3] = uint8_t(c);
      row[x * 3 + 1] = uint8_t(c >> 8);
      row[x * 3 + 2] = uint8_t(c >> 16);
    }
  }
  return out;
}

// Draws one cell at (ox, oy): enabled in ink; disabled grey with a white copy one pixel right and down.
void DrawCell(std::vector<uint32_t>& px, int w, int ox, int oy, int cw, int ch, const char* const* rows, bool disabled) {
  for (int y = 0; y < ch; ++y)
    for (int x = 0; x < cw; ++x) {
      if (rows[y][x] != 'x') continue;
      if (!disabled) {
        px[size_t(oy + y) * size_t(w) + size_t(ox + x)] = kInk;
        continue;
      }
      if (x + 1 < cw && y + 1 < ch && rows[y + 1][x + 1] != 'x')
        px[size_t(oy + y + 1) * size_t(w) + size_t(ox + x + 1)] = kWhite;
      px[size_t(oy + y) * size_t(w) + size_t(ox + x)] = kGrey;
    }
}

uint32_t Mix(uint32_t a, uint32_t b, int num, int den) {
  auto ch = [&](int shift) {
    int x = int((a >> shift) & 0xFF), y = int((b >> shift) & 0xFF);
    return uint32_t(x + (y - x) * num / den) << shift;
  };
  return ch(16) | ch(8) | ch(0);
}

// The face of the edit's button in its four states (normal, hot, pressed, disabled), 15 x 16 each:
// a rounded border and a vertical gradient, lighter at the top.
void DrawComboButton(std::vector<uint32_t>& px) {
  struct Face {
    uint32_t border, top, bottom;
  };
  const Face faces[4] = {{0x7B9EBD, 0xE6EEFC, 0xB4C8F5},
                         {0x5D86C9, 0xF2F7FF, 0xC6D8FD},
                         {0x4970B0, 0x9FB8EA, 0xD0DEFA},
                         {0xC9CFD6, 0xF4F4F4, 0xE8E8E8}};
  for (int cell = 0; cell < 4; ++cell)
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 15; ++x) {
        const Face& f = faces[cell];
        bool edge = x == 0 || y == 0 || x == 14 || y == 15;
        bool corner = (x == 0 || x == 14) && (y == 0 || y == 15);
        uint32_t c = corner ? Mix(f.border, 0xFFFFFF, 1, 2) : edge ? f.border : Mix(f.top, f.bottom, y, 15);
        px[size_t(cell * 16 + y) * 15 + size_t(x)] = c;
      }
}

}  // namespace

void RegisterXPGlyphs(win::HMODULE Module) {
  {
    std::vector<uint32_t> face(15 * 64, 0);
    DrawComboButton(face);
    std::vector<uint8_t> dib = PackDib(15, 64, face);
    win::RegisterResource(Module, win::RT_BITMAP, "XPCOMBOBUTTON", dib.data(), win::DWORD(dib.size()));
  }
  for (const TGlyphPattern& g : Patterns()) {
    int w = 2 * g.cellWidth, h = g.cellHeight;
    std::vector<uint32_t> px(size_t(w) * size_t(h), kKey);
    DrawCell(px, w, 0, 0, g.cellWidth, h, g.rows.data(), false);
    DrawCell(px, w, g.cellWidth, 0, g.cellWidth, h, g.rows.data(), true);
    std::vector<uint8_t> dib = PackDib(w, h, px);
    win::RegisterResource(Module, win::RT_BITMAP, g.name, dib.data(), win::DWORD(dib.size()));
  }
  std::vector<uint32_t> px(16 * 32, kKey);
  for (int row = 0; row < 4; ++row) {
    DrawCell(px, 16, 0, row * 8, 8, 8, kArrowCells[row], false);
    DrawCell(px, 16, 8, row * 8, 8, 8, kArrowCells[row], true);
  }
  std::vector<uint8_t> dib = PackDib(16, 32, px);
  win::RegisterResource(Module, win::RT_BITMAP, "STDARROWS", dib.data(), win::DWORD(dib.size()));
}

void EnsureXPGlyphs() {
  win::HMODULE m = XPLibraryModule();
  if (!win::FindResourceA(m, "STDARROWS", win::RT_BITMAP)) RegisterXPGlyphs(m);
}

}  // namespace ctl
