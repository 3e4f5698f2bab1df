/*
 * Checks the rotation of points and triangles by degrees, the moving of triangles, and which
 * schematic object kinds count as placeable. Rotated coordinates are mostly compared with a
 * tolerance because sines and cosines of such angles are not exact in floating point.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "rt_geometry.h"
#include "rt_schematic_tables.h"

namespace {

TEST(Geometry, RotatesByDegrees) {
  double x, y;
  rt::RotatePointDegrees(x, y, 90, 1, 0);
  // The computed cosine of 90 degrees is about 6e-17 instead of 0, just inside this tolerance.
  EXPECT_NEAR(x, 0, 1e-16);
  EXPECT_DOUBLE_EQ(y, 1);
  rt::RotatePointDegrees(x, y, 180, 1, 0);
  EXPECT_DOUBLE_EQ(x, -1);
  EXPECT_NEAR(y, 0, 1e-15);
  rt::RotatePointDegrees(x, y, 360, 3, -2);
  EXPECT_NEAR(x, 3, 1e-14);
  EXPECT_NEAR(y, -2, 1e-14);
  rt::RotatePointDegrees(x, y, 30, 2, 1);
  EXPECT_NEAR(x, 2 * std::cos(M_PI / 6) - std::sin(M_PI / 6), 1e-15);
  EXPECT_NEAR(y, 1 * std::cos(M_PI / 6) + 2 * std::sin(M_PI / 6), 1e-15);
}

TEST(Geometry, TrianglesRotateAndMove) {
  rt::TFloatTriangle t = {{0, 0}, {1, 0}, {0, 2}};
  rt::TFloatTriangle r;
  rt::RotatePoints3(t, r, 90);
  EXPECT_NEAR(r[1].X, 0, 1e-15);
  EXPECT_NEAR(r[1].Y, 1, 1e-15);
  // The point (0, 2) goes to (-2, 0); the sign fixes the direction of rotation as
  // counter-clockwise with y pointing up.
  EXPECT_NEAR(r[2].X, -2, 1e-15);
  rt::TranslatePoints3(t, r, 0, 600000);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r[i].X, t[i].X);
    EXPECT_EQ(r[i].Y, t[i].Y + 600000);
  }
}

TEST(SchematicTables, PlaceableKinds) {
  // Kind 60 is the end marker LastObjectId. It, the larger values and -1 must be answered with
  // false.
  for (int k : {0, 1, 6, 27, 31, 40, 42, 43, 44, 45, 58, 60, 61, 62, 63, 64, -1})
    EXPECT_FALSE(rt::IsPlaceableObjectKind(k)) << k;
  for (int k : {2, 5, 7, 17, 24, 26, 28, 30, 32, 39, 41, 46, 57, 59}) EXPECT_TRUE(rt::IsPlaceableObjectKind(k)) << k;
  EXPECT_STREQ(rt::SchObjectKindNames[24], "SchComponent");
  EXPECT_STREQ(rt::SchObjectKindNames[60], "LastObjectId");
}

}  // namespace
