// The DXF writer's numbers: the shortest text that reads back as the value, exactly as
// std::to_chars writes it, over the kinds of values drawings hold and the edges of the fast paths.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "common/decimal_digits.h"
#include "reader.h"

namespace {

struct Random {
  uint64_t state = 0x9E3779B97F4A7C15ull;
  uint64_t next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state ^ (state >> 29);
  }
  int64_t below(int64_t n) { return int64_t(next() % uint64_t(n)); }
};

std::string toChars(double v) {
  char b[40];
  auto r = std::to_chars(b, b + sizeof b, v);
  return std::string(b, r.ptr);
}

std::string written(double v) {
  char b[40];
  return std::string(b, eng::shortestDecimal(v, b));
}

TEST(EngineDecimal, ShortestDecimalIsWhatToCharsWrites) {
  std::vector<double> values = {0.001, 0.0009999999999999998, 0.0010000000000000002, 1e15, 999999999999999.9,
                                1e15 - 1, 1e15 + 2, 0.1, 0.2, 0.3, 0.1 + 0.2, 1e7, 1e6, 1e5, 123456789012345.6,
                                9999999.999999998, 4503599627370495.5, 4503599627370496.0, 0.5, 2.5e-3, -7.25,
                                1e-7, 5e-324, 1.7976931348623157e308, 1e21, 1e22, 123456.0000001};
  Random r;
  for (int i = 0; i < 100000; ++i) {
    // host units (10,000,000 an inch) in inches and millimetres, at every scale the export offers
    const int64_t host = r.below(40000000000ll) - 20000000000ll;
    const double scales[] = {1.0, 25.4, 0.1, 2.54, 10};
    values.push_back(double(host) / 10000000.0 * scales[i % 5]);
    // decimals of up to 17 digits with the point anywhere
    const int digits = 1 + int(r.below(17)), point = int(r.below(20));
    values.push_back(double(r.below(int64_t(std::pow(10.0, digits)))) / std::pow(10.0, point));
    // any bits with an exponent from 1e-5 to 1e17, either sign
    const double mant = 1.0 + double(r.next() >> 11) / 9007199254740992.0;
    values.push_back((i % 2 ? -1 : 1) * std::ldexp(mant, int(r.below(74)) - 17));
    // whole numbers up to 1e17, some ending in zeros
    const double whole = double(r.below(100000000000000000ll));
    values.push_back(i % 3 ? whole : std::round(whole / 1e6) * 1e6);
    // the neighbours of powers of ten and of 2^52
    const double p = std::pow(10.0, int(r.below(20)) - 4);
    values.push_back(std::nextafter(p, i % 2 ? 0.0 : INFINITY));
    values.push_back(std::nextafter(4503599627370496.0, double(r.below(2)) * 1e16));
  }
  int wrong = 0;
  for (double v : values) {
    const std::string expected = v == 0 ? "0" : toChars(v);
    if (written(v) != expected && ++wrong <= 10) ADD_FAILURE() << expected << " written as " << written(v);
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(written(-0.0), "0");
  EXPECT_EQ(written(0.0), "0");
}

// Whole numbers, which the writers of DXF and of sheets share: every digit count and its edges.
TEST(EngineDecimal, WholeNumbersAreTheirDigits) {
  std::vector<uint64_t> values = {0, UINT64_MAX, UINT64_MAX / 10};
  for (uint64_t p = 1; p <= 10000000000000000000ull; p *= 10) {
    for (uint64_t d : {p - 1, p, p + 1, 2 * p - 1, 5 * p + 3}) values.push_back(d);
    if (p > UINT64_MAX / 10) break;
  }
  Random r;
  for (int i = 0; i < 10000; ++i) values.push_back(r.next() >> (i % 64));
  for (uint64_t u : values) {
    char want[24], got[32];
    auto w = std::to_chars(want, want + sizeof want, u);
    const char* end = cb::WriteDigits(got, u);
    ASSERT_EQ(std::string(got, size_t(end - got)), std::string(want, w.ptr));
  }
}

}  // namespace
