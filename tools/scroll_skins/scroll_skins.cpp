// Draws the scroll bar's skin bitmaps (arrows, arrow glyphs, shafts, thumbs, grippers) and writes
// them as a C++ source that registers them as RT_BITMAP resources: scroll_skins OUTPUT.cpp
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct RGB {
  int r, g, b;
};

// Blends each channel from a (t = 0) to b (t = 1). Adding 0.5 before the cut to int rounds to
// nearest: 225 and 180 at t = 0.5 give 202.5 + 0.5 = 203. This holds for results that are not
// negative, as colour channels are.
RGB Mix(RGB a, RGB b, double t) {
  auto m = [t](int x, int y) { return int(x + (y - x) * t + 0.5); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

struct Image {
  int w, h;
  std::vector<RGB> px;
  Image(int w_, int h_, RGB fill) : w(w_), h(h_), px(size_t(w_) * size_t(h_), fill) {}
  void set(int x, int y, RGB c) {
    // Pixels are stored row by row from the top. Points outside the image are dropped, so a caller
    // may draw over the border.
    if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y) * size_t(w) + size_t(x)] = c;
  }
};

const RGB kKey{255, 0, 255};  // the colour key of glyphs and grippers (their top-left pixel)

// The four states: normal, hot, pressed, disabled.
struct ButtonColours {
  // Top and bottom are the two ends of the gradient; when it runs sideways they are the left and
  // right colours.
  RGB border, top, bottom, light;
};
const ButtonColours kButton[4] = {
    {{0x97, 0xAE, 0xE8}, {0xE1, 0xEA, 0xFE}, {0xB4, 0xC8, 0xF6}, {0xFF, 0xFF, 0xFF}},
    {{0x8C, 0xA8, 0xEE}, {0xF0, 0xF5, 0xFF}, {0xC9, 0xDA, 0xFD}, {0xFF, 0xFF, 0xFF}},
    {{0x6E, 0x8E, 0xD8}, {0xA9, 0xC0, 0xF2}, {0x8E, 0xA9, 0xEC}, {0xC6, 0xD4, 0xF7}},
    {{0xE1, 0xE0, 0xD6}, {0xF4, 0xF3, 0xEE}, {0xE9, 0xE8, 0xE1}, {0xFB, 0xFB, 0xF8}},
};
// Indexed by the same state number as kButton, so the order of both tables must stay the same.
const RGB kGlyph[4] = {{0x4D, 0x61, 0x85}, {0x3B, 0x52, 0x7E}, {0x24, 0x36, 0x5C}, {0xC9, 0xC7, 0xBA}};
const RGB kShaftEdge{0xEE, 0xED, 0xE5};
// For each state, the colours at the start and the end of the gradient across the shaft.
const RGB kShaft[4][2] = {{{0xF3, 0xF1, 0xEC}, {0xFE, 0xFE, 0xFB}},
                          {{0xEC, 0xEE, 0xF6}, {0xFA, 0xFB, 0xFF}},
                          {{0xBE, 0xCB, 0xEE}, {0xD6, 0xDF, 0xF7}},
                          {{0xF6, 0xF5, 0xF0}, {0xFC, 0xFC, 0xFA}}};

// A rounded button face into a cell: one-pixel border, a light inner line, a gradient along `vertical`.
void Button(Image& im, int ox, int oy, int w, int h, int state, bool gradientDown, RGB corner) {
  const ButtonColours& c = kButton[state];
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      // The last row or column gets exactly t = 1: with h = 17, row 8 gives 0.5 and row 16 gives
      // 1. The max keeps a cell one pixel wide or high from dividing by zero.
      double t = gradientDown ? double(y) / std::max(1, h - 1) : double(x) / std::max(1, w - 1);
      RGB v = Mix(c.top, c.bottom, t);
      bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
      bool inner = x == 1 || y == 1 || x == w - 2 || y == h - 2;
      // The border is tested first because a pixel such as (1, 0) meets both conditions and must
      // stay border.
      if (edge) v = c.border;
      else if (inner) v = Mix(v, c.light, 0.6);
      bool cornerPx = (x == 0 || x == w - 1) && (y == 0 || y == h - 1);
      // Comes after the border colour so that it replaces it in the four corner pixels, which is
      // all the rounding there is.
      if (cornerPx) v = corner;
      im.set(ox + x, oy + y, v);
    }
}

// A chevron pointing up (dir 0), down (1), left (2) or right (3), centred in a 9 x 9 cell.
void Chevron(Image& im, int oy, int dir, RGB c) {
  // Both strokes start at the tip and move one pixel out and down per step, while t makes them two
  // pixels high. Pointing up, the tip covers (4, 2) and (4, 3), and the left stroke ends at (1, 5)
  // and (1, 6).
  for (int i = 0; i < 4; i++)
    for (int t = 0; t < 2; t++) {
      // the two strokes of an up-pointing chevron, then turned
      int ax = 4 - i, ay = 2 + i + t, bx = 4 + i, by = 2 + i + t;
      auto put = [&](int x, int y) {
        int X = x, Y = y;
        // Turns within the cell's own 0 to 8 coordinates. The tip (4, 2) becomes (4, 6) pointing
        // down, (2, 4) pointing left and (6, 4) pointing right.
        switch (dir) {
          case 1: Y = 8 - y; break;
          case 2: X = y; Y = x; break;
          case 3: X = 8 - y; Y = x; break;
          default: break;
        }
        // The cell's offset is added only after the turn; otherwise the swap of x and y would move
        // the glyph out of its cell.
        im.set(X, oy + Y, c);
      };
      put(ax, ay);
      put(bx, by);
    }
}

Image Arrows() {
  // Four 17 x 17 cells stacked from the top, one per state in the order of kButton.
  Image im(17, 68, kShaftEdge);
  for (int s = 0; s < 4; s++) Button(im, 0, s * 17, 17, 17, s, true, kShaftEdge);
  return im;
}

Image Glyphs() {
  // Sixteen 9 x 9 cells in one column, grouped by direction and then by state. The hot left arrow
  // is cell 2 * 4 + 1 = 9 and starts at row 81.
  Image im(9, 144, kKey);
  for (int dir = 0; dir < 4; dir++)
    for (int s = 0; s < 4; s++) Chevron(im, (dir * 4 + s) * 9, dir, kGlyph[s]);
  return im;
}

Image Shaft(bool vertical) {
  Image im(17, 68, kShaftEdge);
  for (int s = 0; s < 4; s++)
    for (int y = 0; y < 17; y++)
      for (int x = 0; x < 17; x++) {
        // The gradient runs across the bar, never along it, so every slice along its length looks
        // the same.
        int across = vertical ? x : y;
        RGB v = across == 0 || across == 16 ? kShaftEdge : Mix(kShaft[s][0], kShaft[s][1], double(across) / 16.0);
        im.set(x, s * 17 + y, v);
      }
  return im;
}

Image Thumb(bool vertical) {
  // The size is that of one state's cell; the four cells are stacked, so a vertical thumb gives an
  // image 15 wide and 88 high.
  int w = vertical ? 15 : 22, h = vertical ? 22 : 15;
  Image im(w, 4 * h, kShaftEdge);
  // A vertical thumb is shaded from left to right and a horizontal one from top to bottom, in both
  // cases across the bar.
  for (int s = 0; s < 4; s++) Button(im, 0, s * h, w, h, s, !vertical, kShaftEdge);
  return im;
}

// Four short ridges across the thumb: light and dark lines in turn.
Image Gripper(bool vertical) {
  Image im(8, 32, kKey);
  for (int s = 0; s < 4; s++) {
    // Enabled states darken the border colour by 30 percent of the glyph colour: normal red goes
    // from 151 towards 77 and ends at 129.
    RGB dark = s == 3 ? RGB{0xD8, 0xD7, 0xCE} : Mix(kButton[s].border, kGlyph[s], 0.3);
    RGB light{0xFF, 0xFF, 0xFF};
    for (int k = 0; k < 4; k++)
      for (int t = 1; t < 7; t++) {
        // Each ridge takes two lines, a light one and a dark one shifted by one pixel both ways,
        // so four ridges fill the 8 pixels. Since t starts at 1, the top-left pixel is never
        // painted and keeps the key colour.
        int a = k * 2, b = t;
        if (vertical) {
          im.set(b, s * 8 + a, light);
          im.set(b + 1, s * 8 + a + 1, dark);
        } else {
          im.set(a, s * 8 + b, light);
          im.set(a + 1, s * 8 + b + 1, dark);
        }
      }
  }
  return im;
}

// A 24-bit bottom-up device-independent bitmap: the header, then the rows padded to 4 bytes.
std::vector<unsigned char> Dib(const Image& im) {
  std::vector<unsigned char> out;
  auto u16 = [&](unsigned v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  // Rounds the row up to whole 32-bit units: a glyph row of 9 pixels has 27 bytes and gets a
  // stride of 28.
  int stride = ((im.w * 24 + 31) / 32) * 4;
  u32(40);
  u32(uint32_t(im.w));
  u32(uint32_t(im.h));
  u16(1);
  u16(24);
  u32(0);
  u32(uint32_t(stride * im.h));
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  // The positive height in the header means that the bottom row comes first. Each pixel is stored
  // as blue, green, red.
  for (int y = im.h - 1; y >= 0; y--) {
    int n = 0;
    for (int x = 0; x < im.w; x++) {
      const RGB& c = im.px[size_t(y) * size_t(im.w) + size_t(x)];
      out.push_back(uint8_t(c.b));
      out.push_back(uint8_t(c.g));
      out.push_back(uint8_t(c.r));
      n += 3;
    }
    for (; n < stride; n++) out.push_back(0);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: scroll_skins OUTPUT.cpp\n");
    return 2;
  }
  struct Named {
    const char* name;
    Image image;
  };
  // Built once and walked twice below, first for the arrays and then for their registrations, so
  // both use the same names.
  const Named images[] = {
      {"SCROLLARROWS", Arrows()},
      {"SCROLLARROWGLYPHS", Glyphs()},
      {"SCROLLSHAFTHORIZONTAL", Shaft(false)},
      {"SCROLLSHAFTVERTICAL", Shaft(true)},
      {"SCROLLTHUMBHORIZONTAL", Thumb(false)},
      {"SCROLLTHUMBVERTICAL", Thumb(true)},
      {"SCROLLTHUMBGRIPPERHORIZONTAL", Gripper(false)},
      {"SCROLLTHUMBGRIPPERVERTICAL", Gripper(true)},
  };
  // The text goes to a temporary file next to the output and is renamed at the end, so a run that
  // stops early does not leave a half-written source under the final name.
  std::string tmp = std::string(argv[1]) + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "w");
  if (!f) {
    std::fprintf(stderr, "scroll_skins: cannot write %s\n", tmp.c_str());
    return 1;
  }
  std::fprintf(f, "// Generated by tools/scroll_skins/scroll_skins.cpp.\n#include \"xp_skin_bitmaps.h\"\n\nnamespace ctl {\n\nnamespace {\n");
  for (const Named& n : images) {
    std::vector<unsigned char> dib = Dib(n.image);
    std::fprintf(f, "const unsigned char k%s[] = {", n.name);
    // Starts a new line after every 24 bytes.
    for (size_t i = 0; i < dib.size(); i++) std::fprintf(f, "%s%u,", i % 24 ? "" : "\n ", dib[i]);
    std::fprintf(f, "\n};\n");
  }
  std::fprintf(f, "}  // namespace\n\nvoid RegisterScrollSkins(win::HMODULE Module) {\n");
  for (const Named& n : images)
    std::fprintf(f, "  win::RegisterResource(Module, win::RT_BITMAP, \"%s\", k%s, sizeof k%s);\n", n.name, n.name, n.name);
  std::fprintf(f, "}\n\n}  // namespace ctl\n");
  // Buffered text may fail to reach the disk only at fclose, so its result is checked before the
  // rename.
  bool ok = std::fclose(f) == 0;
  if (!ok || std::rename(tmp.c_str(), argv[1]) != 0) {
    std::fprintf(stderr, "scroll_skins: cannot write %s\n", argv[1]);
    std::remove(tmp.c_str());
    return 1;
  }
  return 0;
}
