// The cubic through fit points: it passes through each point with the end derivatives asked for.
#include <gtest/gtest.h>

#include <cmath>

#include "spline_fit.h"

using namespace eng;

namespace {

// Derivative of the curve at u by central difference (inside the range) or one-sided (at its ends).
void derivative(const std::vector<double>& knots, const std::vector<double>& ctrl, double u, double sign,
                double out[3]) {
  const double h = 1e-6;
  double a[3], b[3];
  cubicPoint(knots, ctrl, u, a);
  cubicPoint(knots, ctrl, u + sign * h, b);
  for (int k = 0; k < 3; ++k) out[k] = (b[k] - a[k]) / (sign * h);
}

}  // namespace

TEST(EngineSplineFit, CubicPassesThroughItsPointsWithItsEndDerivatives) {
  const struct {
    std::vector<double> fit;
    double d0[3], d1[3];
    KnotSpacing spacing;
  } cases[] = {
      // one span: a Bezier whose inner control points lie a third of the derivative in from the ends
      {{250.4587907832241, 17.42602418484477, 0, 259.2245511100041, 27.28750455247221, 0},
       {12.7649, 32.4869, 0},
       {-0.490239, 29.3531, 0},
       KnotSpacing::Uniform},
      {{0, 0, 0, 1, 2, 0, 3, 1, 0, 4, -1, 2, 6, 0, 1}, {1, 1, 0}, {0, -1, 1}, KnotSpacing::Chord},
      {{0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0}, {5, -5, 0}, {-5, -5, 0}, KnotSpacing::SqrtChord},
      {{-3, 1, 0, -1, 4, 0, 2, 2, 0}, {0, 3, 0}, {3, 0, 0}, KnotSpacing::Uniform},
  };
  for (const auto& c : cases) {
    std::vector<double> knots, ctrl;
    ASSERT_TRUE(cubicThroughPoints(c.fit, c.d0, c.d1, c.spacing, knots, ctrl));
    const size_t n = c.fit.size() / 3;
    ASSERT_EQ(knots.size(), n + 6);
    ASSERT_EQ(ctrl.size(), 3 * (n + 2));
    // the knots at the fit points, ends clamped
    for (size_t k = 0; k < n; ++k) {
      double at[3];
      cubicPoint(knots, ctrl, knots[3 + k], at);
      for (int a = 0; a < 3; ++a) EXPECT_NEAR(at[a], c.fit[3 * k + a], 1e-9) << "point " << k;
    }
    double e0[3], e1[3];
    derivative(knots, ctrl, knots.front(), 1, e0);
    derivative(knots, ctrl, knots.back(), -1, e1);
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR(e0[a], c.d0[a], 1e-4 * (1 + std::fabs(c.d0[a])));
      EXPECT_NEAR(e1[a], c.d1[a], 1e-4 * (1 + std::fabs(c.d1[a])));
    }
  }
  // the twin's control points of the one-span case
  std::vector<double> knots, ctrl;
  const auto& one = cases[0];
  ASSERT_TRUE(cubicThroughPoints(one.fit, one.d0, one.d1, one.spacing, knots, ctrl));
  EXPECT_EQ(knots, (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
  EXPECT_NEAR(ctrl[3], 254.7137711095261, 1e-4);
  EXPECT_NEAR(ctrl[4], 28.25498136499163, 1e-4);
}

TEST(EngineSplineFit, PointsThatGiveNoCurveAreRefused) {
  std::vector<double> knots, ctrl;
  const double d[3] = {1, 0, 0}, bad[3] = {NAN, 0, 0};
  EXPECT_FALSE(cubicThroughPoints({1, 2, 3}, d, d, KnotSpacing::Chord, knots, ctrl));
  EXPECT_FALSE(cubicThroughPoints({1, 2, 3, 1, 2, 3}, d, d, KnotSpacing::Chord, knots, ctrl));
  EXPECT_FALSE(cubicThroughPoints({0, 0, 0, 1, 0, 0}, bad, d, KnotSpacing::Uniform, knots, ctrl));
  EXPECT_FALSE(cubicThroughPoints({0, 0, 0, 1e308, 0, 0, -1e308, 0, 0}, d, d, KnotSpacing::Chord, knots, ctrl));
}
