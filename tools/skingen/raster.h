// A small anti-aliased rasteriser for the skin artwork: straight-alpha RGBA images, shapes given as
// coverage functions sampled 4 x 4 per pixel, and "over" compositing.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace skin {

struct Rgba {
  double r = 0, g = 0, b = 0, a = 0;  // colour 0..255, alpha 0..1
};
inline Rgba C(int r, int g, int b, double a = 1) { return {double(r), double(g), double(b), a}; }
Rgba Mix(const Rgba& x, const Rgba& y, double t);

// Inside test of a point in pixel coordinates (pixel x covers x .. x + 1).
using Shape = std::function<bool(double x, double y)>;
// Colour at a point (gradients).
using Paint = std::function<Rgba(double x, double y)>;

class Image {
 public:
  Image(int w, int h) : w_(w), h_(h), px_(size_t(w) * size_t(h)) {}
  int Width() const { return w_; }
  int Height() const { return h_; }
  Rgba& At(int x, int y) { return px_[size_t(y) * size_t(w_) + size_t(x)]; }
  const Rgba& At(int x, int y) const { return px_[size_t(y) * size_t(w_) + size_t(x)]; }
  // Composites the paint over the image where the shape covers, within the box (x0, y0)-(x1, y1).
  void Fill(const Shape& shape, const Paint& paint, int x0, int y0, int x1, int y1);
  void Fill(const Shape& shape, const Paint& paint) { Fill(shape, paint, 0, 0, w_, h_); }
  // Copies another image in at (x, y), replacing the pixels.
  void Put(const Image& src, int x, int y);
  // The alpha image format: N, a 40-byte BITMAPINFOHEADER, BGRA rows bottom first, straight alpha.
  std::vector<uint8_t> AlphaFormat() const;
  bool SavePNG(const std::string& path, int scale) const;

 private:
  int w_, h_;
  std::vector<Rgba> px_;
};

Paint Solid(const Rgba& c);
// Vertical gradient through the stops (position 0..1 over y0..y1).
Paint VGradient(double y0, double y1, std::vector<std::pair<double, Rgba>> stops);

Shape RoundRect(double x0, double y0, double x1, double y1, double r);
// The ring between two rounded rectangles, width w inside the outer one.
Shape RoundRing(double x0, double y0, double x1, double y1, double r, double w);
Shape Rect(double x0, double y0, double x1, double y1);
Shape Circle(double cx, double cy, double r);
Shape Ring(double cx, double cy, double r, double w);
// A polyline of round-capped strokes of width w.
Shape Stroke(std::vector<std::pair<double, double>> points, double w);
Shape Polygon(std::vector<std::pair<double, double>> points);
Shape Minus(Shape a, Shape b);
Shape Union(Shape a, Shape b);

}  // namespace skin
