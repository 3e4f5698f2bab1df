/*
 * Paints shapes with smooth edges into an RGBA image and turns the result into bitmap bytes or a
 * PNG file. A Shape tells whether a point is inside and a Paint gives the colour at a point; the
 * functions at the end build both as closures that own copies of their arguments. Image::Fill
 * samples them and blends onto what is already there, so later calls lie on top. Colour channels
 * run from 0 to 255 and alpha from 0 to 1, with colour not multiplied by alpha, and they are
 * rounded to bytes only on export.
 */
#include "raster.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace skin {

Rgba Mix(const Rgba& x, const Rgba& y, double t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

void Image::Fill(const Shape& shape, const Paint& paint, int x0, int y0, int x1, int y1) {
  constexpr int n = 4;
  // The box is clipped to the image and leaves out x1 and y1. A shape reaching beyond the box is
  // cut off there.
  for (int y = std::max(0, y0); y < std::min(h_, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(w_, x1); ++x) {
      int hits = 0;
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
          if (shape(x + (i + 0.5) / n, y + (j + 0.5) / n)) ++hits;
      if (!hits) continue;
      // Coverage is the share of the 16 sample points inside, so 8 hits halve the paint's alpha.
      // The paint itself is sampled once, at the pixel's centre.
      double cover = double(hits) / (n * n);
      Rgba s = paint(x + 0.5, y + 0.5);
      double sa = s.a * cover;
      Rgba& d = At(x, y);
      // Half-covered opaque 200 over opaque 100 gives sa = 0.5, oa = 1 and a colour of 150. Over
      // an empty pixel the division by oa brings back the full 200 with alpha 0.5, so edges do not
      // darken.
      double oa = sa + d.a * (1 - sa);
      if (oa <= 0) continue;
      d.r = (s.r * sa + d.r * d.a * (1 - sa)) / oa;
      d.g = (s.g * sa + d.g * d.a * (1 - sa)) / oa;
      d.b = (s.b * sa + d.b * d.a * (1 - sa)) / oa;
      // Must come last, as the three colour lines still need the old alpha.
      d.a = oa;
    }
}

// Replaces pixels, alpha included, without blending; parts outside this image are dropped.
void Image::Put(const Image& src, int x, int y) {
  for (int j = 0; j < src.h_; ++j)
    for (int i = 0; i < src.w_; ++i)
      if (x + i >= 0 && x + i < w_ && y + j >= 0 && y + j < h_) At(x + i, y + j) = src.At(i, j);
}

namespace {
uint8_t Byte(double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
}  // namespace

std::vector<uint8_t> Image::AlphaFormat() const {
  std::vector<uint8_t> out;
  const uint32_t pixels = 4u * uint32_t(w_) * uint32_t(h_);
  // The leading size counts the header and pixels but not itself: a 2 x 3 image has 24 pixel
  // bytes, a prefix of 64 and 68 bytes in all.
  Put32(out, 40 + pixels);
  Put32(out, 40);
  Put32(out, uint32_t(w_));
  Put32(out, uint32_t(h_));
  Put16(out, 1);
  Put16(out, 32);
  Put32(out, 0);
  Put32(out, pixels);
  for (int i = 0; i < 4; ++i) Put32(out, 0);
  for (int y = h_ - 1; y >= 0; --y)
    for (int x = 0; x < w_; ++x) {
      const Rgba& p = At(x, y);
      // Alpha is rounded before the test below, so a faint 0.001 counts as fully transparent too.
      uint8_t a = Byte(p.a * 255);
      // fully transparent pixels carry no colour
      out.push_back(a ? Byte(p.b) : 0);
      out.push_back(a ? Byte(p.g) : 0);
      out.push_back(a ? Byte(p.r) : 0);
      out.push_back(a);
    }
  return out;
}

bool Image::SavePNG(const std::string& path, int scale) const {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, so this has to be set up before the writing calls.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  const int W = w_ * scale, H = h_ * scale;
  png_set_IHDR(png, info, png_uint_32(W), png_uint_32(H), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(size_t(W) * 4);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      // Integer division repeats each pixel scale times both ways, which enlarges without
      // smoothing.
      const Rgba& p = At(x / scale, y / scale);
      row[size_t(x) * 4] = Byte(p.r), row[size_t(x) * 4 + 1] = Byte(p.g), row[size_t(x) * 4 + 2] = Byte(p.b);
      row[size_t(x) * 4 + 3] = Byte(p.a * 255);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

Paint Solid(const Rgba& c) {
  return [c](double, double) { return c; };
}

Paint VGradient(double y0, double y1, std::vector<std::pair<double, Rgba>> stops) {
  return [=](double, double y) {
    // An empty or reversed range gives t = 0 and so the first stop's colour.
    double t = y1 > y0 ? std::clamp((y - y0) / (y1 - y0), 0.0, 1.0) : 0.0;
    if (t <= stops.front().first) return stops.front().second;
    // Expects at least one stop, sorted by position. With stops at 0, 0.5 and 1, t = 0.25 falls
    // halfway between the first two.
    for (size_t i = 1; i < stops.size(); ++i)
      if (t <= stops[i].first) {
        double span = stops[i].first - stops[i - 1].first;
        return Mix(stops[i - 1].second, stops[i].second, span > 0 ? (t - stops[i - 1].first) / span : 1);
      }
    return stops.back().second;
  };
}

Shape RoundRect(double x0, double y0, double x1, double y1, double r) {
  return [=](double x, double y) {
    if (x < x0 || x > x1 || y < y0 || y > y1) return false;
    // Finds the nearest point of the rectangle shrunk by r; only near corners does the distance
    // matter. The radius must not exceed half of either side, or the clamp limits cross.
    double cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
  };
}

Shape RoundRing(double x0, double y0, double x1, double y1, double r, double w) {
  // The inner radius shrinks with the width, 4 and 1 giving 3, which keeps the band equally thick
  // around corners.
  return Minus(RoundRect(x0, y0, x1, y1, r), RoundRect(x0 + w, y0 + w, x1 - w, y1 - w, std::max(0.0, r - w)));
}

Shape Rect(double x0, double y0, double x1, double y1) {
  // Right and bottom edges are left out, so rectangles that share an edge do not overlap.
  return [=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
}

Shape Circle(double cx, double cy, double r) {
  return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

Shape Ring(double cx, double cy, double r, double w) { return Minus(Circle(cx, cy, r), Circle(cx, cy, r - w)); }

Shape Stroke(std::vector<std::pair<double, double>> pts, double w) {
  return [=](double x, double y) {
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
      double ax = pts[i].first, ay = pts[i].second, bx = pts[i + 1].first, by = pts[i + 1].second;
      double dx = bx - ax, dy = by - ay, len = dx * dx + dy * dy;
      // Clamping to the segment's ends gives round caps and joints. Here len is the squared
      // length, and a zero-length segment becomes a dot.
      double t = len > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len, 0.0, 1.0) : 0;
      double px = ax + t * dx - x, py = ay + t * dy - y;
      if (px * px + py * py <= w * w / 4) return true;
    }
    return false;
  };
}

Shape Polygon(std::vector<std::pair<double, double>> pts) {
  return [=](double x, double y) {
    bool in = false;
    // Counts the edges crossed to the right of the point; an odd number means inside. Starting j
    // at the last point closes the outline.
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
      double xi = pts[i].first, yi = pts[i].second, xj = pts[j].first, yj = pts[j].second;
      // The first test skips horizontal edges, so yj - yi is never zero in the division.
      if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
  };
}

Shape Minus(Shape a, Shape b) {
  return [=](double x, double y) { return a(x, y) && !b(x, y); };
}

Shape Union(Shape a, Shape b) {
  return [=](double x, double y) { return a(x, y) || b(x, y); };
}

}  // namespace skin
