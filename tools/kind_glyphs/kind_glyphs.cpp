// Draws the glyphs of the bit buttons' standard kinds (OK, Cancel, Help, ...) and writes them as a
// C++ source of bitmap resources: each a 24-bit bottom-up DIB of two cells side by side, the
// normal glyph and its disabled (embossed grey) form, on a magenta key colour.
//
//   kind_glyphs OUTPUT.cpp [PICTURE-FOLDER]
//
// With a picture folder, each glyph is also written there as NAME.ppm, four times enlarged on a
// button face, for people to look at.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Rgb {
  uint8_t r, g, b;
};
constexpr Rgb kKey{255, 0, 255};

// A cell being drawn: coverage-tested shapes painted one after another, 4 x 4 samples a pixel.
class Cell {
 public:
  Cell(int w, int h) : w_(w), h_(h), px_(size_t(w * h), kKey) {}
  int w() const { return w_; }
  int h() const { return h_; }
  Rgb at(int x, int y) const { return px_[size_t(y * w_ + x)]; }
  void set(int x, int y, Rgb c) { px_[size_t(y * w_ + x)] = c; }

  // Paints every pixel whose centre region is at least half inside the shape.
  void Fill(const std::function<bool(double, double)>& inside, Rgb c) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        int n = 0;
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx) n += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
        if (n >= 8) set(x, y, c);
      }
  }
  // A stroke of the given width through the points.
  void Stroke(std::vector<std::pair<double, double>> pts, double width, Rgb c) {
    Fill([&](double x, double y) {
      for (size_t i = 0; i + 1 < pts.size(); ++i)
        if (SegDist(x, y, pts[i], pts[i + 1]) <= width / 2) return true;
      return false;
    }, c);
  }
  void Disc(double cx, double cy, double r, Rgb c) {
    Fill([=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }, c);
  }
  void Ring(double cx, double cy, double r, double width, Rgb c) {
    Fill([=](double x, double y) { return std::fabs(std::hypot(x - cx, y - cy) - r) <= width / 2; }, c);
  }
  void Box(double l, double t, double r, double b, Rgb c) {
    Fill([=](double x, double y) { return x >= l && x <= r && y >= t && y <= b; }, c);
  }

 private:
  static double SegDist(double x, double y, std::pair<double, double> a, std::pair<double, double> b) {
    double dx = b.first - a.first, dy = b.second - a.second;
    double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? std::clamp(((x - a.first) * dx + (y - a.second) * dy) / len2, 0.0, 1.0) : 0;
    return std::hypot(x - (a.first + t * dx), y - (a.second + t * dy));
  }
  int w_, h_;
  std::vector<Rgb> px_;
};

constexpr Rgb kGreen{0, 128, 0}, kGreenLight{60, 170, 60}, kRed{192, 0, 0}, kRedLight{230, 70, 60};
constexpr Rgb kBlue{0, 70, 170}, kBlueLight{70, 130, 220}, kWhite{255, 255, 255}, kDark{64, 64, 64};
constexpr Rgb kYellow{230, 180, 0}, kGrey{128, 128, 128};

void Tick(Cell& c, double dx, double dy, double scale, Rgb edge, Rgb face) {
  auto p = [&](double x, double y) { return std::make_pair(dx + x * scale, dy + y * scale); };
  std::vector<std::pair<double, double>> pts{p(3, 9), p(7, 13), p(15, 4)};
  c.Stroke(pts, 3.4 * scale, edge);
  c.Stroke(pts, 1.6 * scale, face);
}

void DrawOK(Cell& c) { Tick(c, 0, 0, 1, kGreen, kGreenLight); }

void DrawCancel(Cell& c) {
  c.Stroke({{4, 4}, {14, 14}}, 3.4, kRed);
  c.Stroke({{14, 4}, {4, 14}}, 3.4, kRed);
  c.Stroke({{4.6, 4.6}, {13.4, 13.4}}, 1.4, kRedLight);
  c.Stroke({{13.4, 4.6}, {4.6, 13.4}}, 1.4, kRedLight);
}

void DrawHelp(Cell& c) {
  c.Disc(9, 9, 8, kBlue);
  c.Disc(9, 9, 6.8, kBlueLight);
  // the question mark: an arc, a stem and a dot
  c.Fill([](double x, double y) {
    double d = std::hypot(x - 9, y - 7);
    bool arc = std::fabs(d - 2.6) <= 0.9 && !(x < 9 && y > 7);
    return arc;
  }, kWhite);
  c.Box(8.1, 9.2, 9.9, 11.4, kWhite);
  c.Box(8.1, 12.6, 9.9, 14.4, kWhite);
}

void DrawYes(Cell& c) {
  c.Disc(9, 9, 8, kGreen);
  c.Disc(9, 9, 6.8, kGreenLight);
  c.Stroke({{5, 9.5}, {8, 12.5}, {13, 6}}, 2.0, kWhite);
}

void DrawNo(Cell& c) {
  c.Ring(9, 9, 6.6, 2.6, kRed);
  c.Stroke({{4.6, 13.4}, {13.4, 4.6}}, 2.6, kRed);
}

void DrawClose(Cell& c) {
  // a door ajar with an arrow leaving it
  c.Box(2, 2, 10, 16, kDark);
  c.Box(3, 3, 9, 15, kYellow);
  c.Disc(7.5, 9.5, 0.9, kDark);
  c.Stroke({{9, 9}, {16, 9}}, 2.0, kBlue);
  c.Stroke({{13, 6}, {16, 9}, {13, 12}}, 2.0, kBlue);
}

void DrawAbort(Cell& c) {
  c.Fill([](double x, double y) {
    // an octagon around the centre
    double ax = std::fabs(x - 9), ay = std::fabs(y - 9);
    return ax <= 7.6 && ay <= 7.6 && ax + ay <= 10.8;
  }, kRed);
  c.Box(4.5, 8, 13.5, 10, kWhite);
}

void DrawRetry(Cell& c) {
  // an arc of three quarters with an arrow head at its end
  c.Fill([](double x, double y) {
    double d = std::hypot(x - 9, y - 9.5);
    bool ring = std::fabs(d - 5.5) <= 1.2;
    bool gap = x > 9 && y < 9.5;
    return ring && !gap;
  }, kBlue);
  c.Fill([](double x, double y) {
    // a triangle pointing right at the arc's upper end (9, 4)
    return x >= 9 && x <= 14 && std::fabs(y - 4) <= (14 - x) * 0.7;
  }, kBlue);
}

void DrawIgnore(Cell& c) {
  // an arrow jumping over a bar
  c.Box(8, 10, 10, 16, kGrey);
  c.Fill([](double x, double y) {
    double d = std::hypot(x - 9, y - 11);
    return std::fabs(d - 6) <= 1.0 && y < 11;
  }, kBlue);
  c.Fill([](double x, double y) { return y >= 9 && y <= 13 && std::fabs(x - 15) <= (13 - y) * 0.8; }, kBlue);
}

void DrawAll(Cell& c) {
  Tick(c, -1.5, -1, 0.8, kGreen, kGreenLight);
  Tick(c, 3, 4, 0.8, kGreen, kGreenLight);
}

// The disabled form: the shape in white one pixel right and down, then in grey.
Cell Disabled(const Cell& n) {
  Cell d(n.w(), n.h());
  auto ink = [&](int x, int y) {
    Rgb p = n.at(x, y);
    return !(p.r == kKey.r && p.g == kKey.g && p.b == kKey.b);
  };
  for (int y = 0; y < n.h(); ++y)
    for (int x = 0; x < n.w(); ++x)
      if (ink(x, y) && x + 1 < n.w() && y + 1 < n.h()) d.set(x + 1, y + 1, kWhite);
  for (int y = 0; y < n.h(); ++y)
    for (int x = 0; x < n.w(); ++x) {
      if (!ink(x, y)) continue;
      Rgb p = n.at(x, y);
      int lum = (77 * p.r + 151 * p.g + 28 * p.b) >> 8;
      d.set(x, y, lum > 200 ? Rgb{192, 192, 192} : kGrey);
    }
  return d;
}

// A 24-bit bottom-up DIB (BITMAPINFOHEADER and rows) of the two cells side by side.
std::vector<uint8_t> Dib(const Cell& a, const Cell& b) {
  int w = a.w() * 2, h = a.h();
  int stride = (w * 3 + 3) & ~3;
  std::vector<uint8_t> out;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  };
  u32(40);
  u32(uint32_t(w));
  u32(uint32_t(h));
  u16(1);
  u16(24);
  u32(0);
  u32(uint32_t(stride * h));
  u32(0);
  u32(0);
  u32(0);
  u32(0);
  for (int y = h - 1; y >= 0; --y) {
    size_t start = out.size();
    for (int x = 0; x < w; ++x) {
      Rgb p = x < a.w() ? a.at(x, y) : b.at(x - a.w(), y);
      out.push_back(p.b);
      out.push_back(p.g);
      out.push_back(p.r);
    }
    while (out.size() - start < size_t(stride)) out.push_back(0);
  }
  return out;
}

bool WritePpm(const std::string& path, const Cell& a, const Cell& b) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  int scale = 4, w = a.w() * 2 * scale, h = a.h() * scale;
  std::fprintf(f, "P6\n%d %d\n255\n", w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int cx = x / scale, cy = y / scale;
      Rgb p = cx < a.w() ? a.at(cx, cy) : b.at(cx - a.w(), cy);
      if (p.r == kKey.r && p.g == kKey.g && p.b == kKey.b) p = {236, 233, 216};
      std::fputc(p.r, f);
      std::fputc(p.g, f);
      std::fputc(p.b, f);
    }
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kind_glyphs OUTPUT.cpp [PICTURE-FOLDER]\n");
    return 2;
  }
  struct Kind {
    const char* name;
    int height;
    void (*draw)(Cell&);
  } kinds[] = {{"BBOK", 18, DrawOK},         {"BBCANCEL", 18, DrawCancel}, {"BBHELP", 18, DrawHelp},
               {"BBYES", 18, DrawYes},       {"BBNO", 18, DrawNo},         {"BBCLOSE", 18, DrawClose},
               {"BBABORT", 18, DrawAbort},   {"BBRETRY", 18, DrawRetry},   {"BBIGNORE", 18, DrawIgnore},
               {"BBALL", 19, DrawAll}};
  std::string src =
      "// Generated by tools/kind_glyphs: the bit buttons' kind glyphs as bitmap resources.\n"
      "#include \"kind_glyph_data.h\"\n\nnamespace ctl {\n\n";
  std::string table = "const TKindGlyphData KindGlyphData[] = {\n";
  for (const Kind& k : kinds) {
    Cell normal(18, k.height);
    k.draw(normal);
    Cell disabled = Disabled(normal);
    std::vector<uint8_t> dib = Dib(normal, disabled);
    src += "static const unsigned char " + std::string(k.name) + "[] = {";
    for (size_t i = 0; i < dib.size(); ++i) {
      if (i % 24 == 0) src += "\n ";
      src += " " + std::to_string(dib[i]) + ",";
    }
    src += "\n};\n";
    table += "    {\"" + std::string(k.name) + "\", " + k.name + ", sizeof " + k.name + "},\n";
    if (argc > 2 && !WritePpm(std::string(argv[2]) + "/" + k.name + ".ppm", normal, disabled)) {
      std::fprintf(stderr, "kind_glyphs: cannot write a picture into %s\n", argv[2]);
      return 1;
    }
  }
  table += "};\nconst int KindGlyphCount = sizeof KindGlyphData / sizeof KindGlyphData[0];\n";
  src += "\n" + table + "\n}  // namespace ctl\n";
  FILE* f = std::fopen(argv[1], "wb");
  if (!f || std::fwrite(src.data(), 1, src.size(), f) != src.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "kind_glyphs: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
