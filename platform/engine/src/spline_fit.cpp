#include "spline_fit.h"

#include <cmath>

namespace eng {

namespace {

// The four cubic basis functions that are not zero in knot span s (knots[s] <= u < knots[s + 1]).
void basis(const std::vector<double>& knots, size_t s, double u, double n[4]) {
  double left[4], right[4];
  n[0] = 1.0;
  for (int j = 1; j <= 3; ++j) {
    left[j] = u - knots[s + 1 - j];
    right[j] = knots[s + j] - u;
    double saved = 0.0;
    for (int r = 0; r < j; ++r) {
      double den = right[r + 1] + left[j - r];
      double t = den != 0.0 ? n[r] / den : 0.0;
      n[r] = saved + right[r + 1] * t;
      saved = left[j - r] * t;
    }
    n[j] = saved;
  }
}

}  // namespace

bool cubicThroughPoints(const std::vector<double>& fit, const double d0[3], const double d1[3], KnotSpacing spacing,
                        std::vector<double>& knots, std::vector<double>& ctrl) {
  const size_t n = fit.size() / 3;
  if (n < 2) return false;
  for (int a = 0; a < 3; ++a)
    if (!std::isfinite(d0[a]) || !std::isfinite(d1[a])) return false;
  std::vector<double> u(n, 0.0);
  for (size_t k = 1; k < n; ++k) {
    double l = std::hypot(fit[3 * k] - fit[3 * k - 3], fit[3 * k + 1] - fit[3 * k - 2], fit[3 * k + 2] - fit[3 * k - 1]);
    double step = spacing == KnotSpacing::Uniform ? 1.0 : spacing == KnotSpacing::SqrtChord ? std::sqrt(l) : l;
    if (!(step > 0.0) || !std::isfinite(step)) return false;
    u[k] = u[k - 1] + step;
  }
  if (!std::isfinite(u[n - 1])) return false;
  // the ends four times, each inner point once
  knots.assign(4, u[0]);
  for (size_t k = 1; k + 1 < n; ++k) knots.push_back(u[k]);
  knots.insert(knots.end(), 4, u[n - 1]);
  // n + 2 control points: the ends and their neighbours along the end derivatives are known
  const size_t m = n + 2;
  ctrl.assign(3 * m, 0.0);
  for (int a = 0; a < 3; ++a) {
    ctrl[a] = fit[a];
    ctrl[3 + a] = fit[a] + (u[1] - u[0]) / 3.0 * d0[a];
    ctrl[3 * (m - 2) + a] = fit[3 * (n - 1) + a] - (u[n - 1] - u[n - 2]) / 3.0 * d1[a];
    ctrl[3 * (m - 1) + a] = fit[3 * (n - 1) + a];
  }
  if (n == 2) return true;
  // inner point k lies on the curve at u[k]: a P[k] + b P[k+1] + c P[k+2] = Q[k], one row each, the
  // unknowns P[2] .. P[n-1]; solved as a tridiagonal system
  const size_t rows = n - 2;
  std::vector<double> sub(rows), diag(rows), sup(rows), rhs(3 * rows);
  for (size_t r = 0; r < rows; ++r) {
    size_t k = r + 1;
    double nb[4];
    basis(knots, 3 + k, u[k], nb);
    sub[r] = nb[0], diag[r] = nb[1], sup[r] = nb[2];
    for (int a = 0; a < 3; ++a) rhs[3 * r + a] = fit[3 * k + a];
  }
  for (int a = 0; a < 3; ++a) {
    rhs[a] -= sub[0] * ctrl[3 + a];
    rhs[3 * (rows - 1) + a] -= sup[rows - 1] * ctrl[3 * (m - 2) + a];
  }
  for (size_t r = 1; r < rows; ++r) {
    if (diag[r - 1] == 0.0) return false;
    double f = sub[r] / diag[r - 1];
    diag[r] -= f * sup[r - 1];
    for (int a = 0; a < 3; ++a) rhs[3 * r + a] -= f * rhs[3 * (r - 1) + a];
  }
  for (size_t r = rows; r-- > 0;) {
    if (diag[r] == 0.0) return false;
    for (int a = 0; a < 3; ++a) {
      double v = rhs[3 * r + a];
      if (r + 1 < rows) v -= sup[r] * ctrl[3 * (r + 3) + a];
      ctrl[3 * (r + 2) + a] = v / diag[r];
    }
  }
  for (double v : ctrl)
    if (!std::isfinite(v)) return false;
  return true;
}

void cubicPoint(const std::vector<double>& knots, const std::vector<double>& ctrl, double u, double out[3]) {
  size_t s = 3;
  while (s + 1 < knots.size() - 4 && u >= knots[s + 1]) ++s;
  double nb[4];
  basis(knots, s, u, nb);
  for (int a = 0; a < 3; ++a) {
    out[a] = 0.0;
    for (int j = 0; j < 4; ++j) out[a] += nb[j] * ctrl[3 * (s - 3 + j) + a];
  }
}

}  // namespace eng
