// Rotation and translation of points and triangles (angles in degrees, y up).
#pragma once

namespace rt {

struct TFloatPoint {
  double X = 0;
  double Y = 0;
};
using TFloatTriangle = TFloatPoint[3];

void RotatePointDegrees(double& outX, double& outY, double angle, double x, double y);
void RotatePoint(const TFloatPoint& p, TFloatPoint& out, double angle);
void RotatePoints3(const TFloatTriangle& in, TFloatTriangle& out, double angle);
void TranslatePoints3(const TFloatTriangle& in, TFloatTriangle& out, double dx, double dy);

}  // namespace rt
