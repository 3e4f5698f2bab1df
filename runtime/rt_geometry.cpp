/*
 * Rotates about the origin, not a triangle's own centre, and shifts by an offset.
 */
#include "rt_geometry.h"

#include <cmath>

namespace rt {

// Positive angles turn counter-clockwise: (1, 0) by 90 gives about (0, 1). Coordinates arrive by
// value, so the outputs may be the caller's own x and y.
void RotatePointDegrees(double& outX, double& outY, double angle, double x, double y) {
  const double theta = angle * 0.017453292519943295;
  const long double lt = theta;
  const double c = static_cast<double>(std::cos(lt));
  const double s = static_cast<double>(std::sin(lt));
  outX = x * c - y * s;
  outY = y * c + x * s;
}

void RotatePoint(const TFloatPoint& p, TFloatPoint& out, double angle) {
  double x, y;
  RotatePointDegrees(x, y, angle, p.X, p.Y);
  out.X = x;
  out.Y = y;
}

void RotatePoints3(const TFloatTriangle& in, TFloatTriangle& out, double angle) {
  for (int i = 0; i < 3; ++i) RotatePoint(in[i], out[i], angle);
}

void TranslatePoints3(const TFloatTriangle& in, TFloatTriangle& out, double dx, double dy) {
  for (int i = 0; i < 3; ++i) {
    out[i].X = in[i].X + dx;
    out[i].Y = in[i].Y + dy;
  }
}

}  // namespace rt
