// The cubic spline through fit points with given end derivatives, as control points and knots.
#pragma once
#include <vector>

namespace eng {

// Knot spacing of the fit points: by chord length, by its square root, or even.
enum class KnotSpacing { Chord, SqrtChord, Uniform };

// fit holds x, y, z of each point; d0 and d1 are the curve's derivatives at its ends with respect to
// the knot parameter. Gives the clamped cubic's knots and control points (x, y, z each); false when
// the points give no curve (fewer than two, repeated points, values that are not finite).
bool cubicThroughPoints(const std::vector<double>& fit, const double d0[3], const double d1[3], KnotSpacing spacing,
                        std::vector<double>& knots, std::vector<double>& ctrl);

// Point of the clamped cubic with these knots and control points at parameter u (for checks).
void cubicPoint(const std::vector<double>& knots, const std::vector<double>& ctrl, double u, double out[3]);

}  // namespace eng
