// The group reader's number and line scanning against the library's own parsing.
#include <gtest/gtest.h>

#include <charconv>
#include <random>
#include <string>

#include "groups.h"

using eng::fastDecimal;

namespace {

// What a plain decimal is worth by from_chars, or false when it is not one ("-", ".", "1.2.3", ...).
bool reference(const std::string& s, double& out) {
  size_t digits = 0, points = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9') ++digits;
    else if (s[i] == '.') ++points;
    else if (!(s[i] == '-' && i == 0)) return false;
  }
  if (digits == 0 || points > 1) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

// Every length from 0 to 24 with digits, points and signs anywhere, followed by digits that are no part
// of the text (the reader may look past the end but must not take them): a number read fast is the
// number from_chars reads, and every plain decimal of up to 15 digits is read fast.
TEST(EngineGroups, FastDecimalsAreTheLibrarysNumbers) {
  std::mt19937 rng(17);
  const char alphabet[] = "0123456789012345678901234567890123456789.-x";
  int fast = 0;
  for (int i = 0; i < 200000; ++i) {
    const size_t n = rng() % 25;
    std::string s;
    for (size_t k = 0; k < n; ++k) s += alphabet[rng() % (sizeof alphabet - 1)];
    if (rng() % 3 == 0 && n) s[rng() % n] = '.';
    const std::string buffer = s + "9876543210987654321";
    for (const char* limit : {buffer.data() + s.size(), buffer.data() + buffer.size()}) {
      double got = -1, want = -2;
      const bool ok = fastDecimal(buffer.data(), buffer.data() + s.size(), limit, got);
      const bool plain = reference(s, want);
      if (ok) {
        ASSERT_TRUE(plain) << '"' << s << '"';
        ASSERT_EQ(got, want) << '"' << s << '"';
        ASSERT_EQ(std::signbit(got), std::signbit(want)) << '"' << s << '"';
        ++fast;
      } else if (plain) {
        size_t digits = 0;
        for (char c : s) digits += c >= '0' && c <= '9';
        ASSERT_GT(digits, 15u) << '"' << s << "\" plain but not read fast";
      }
    }
  }
  EXPECT_GT(fast, 10000);
}

// Groups of every code form and value length, each line ended by LF or CR LF, read the same as the
// general reader reads them (the fast path ends 32 bytes before the data does).
TEST(EngineGroups, LinesOfEveryLengthGiveTheirGroups) {
  std::string data;
  std::vector<std::pair<int, std::string>> want;
  const char* codeForms[] = {"%d", "%3d", "  %d", "%6d"};
  for (int i = 0; i < 400; ++i) {
    const int code = (i * 37) % 1072;
    char c[16];
    std::snprintf(c, sizeof c, codeForms[i % 4], code);
    std::string value(static_cast<size_t>(i % 70), static_cast<char>('a' + i % 26));
    const char* eol = i % 3 ? "\n" : "\r\n";
    data += std::string(c) + eol + value + eol;
    want.emplace_back(code, value);
  }
  eng::GroupReader r(data.data(), data.size());
  eng::Group g;
  for (const auto& [code, value] : want) {
    ASSERT_TRUE(r.next(g));
    EXPECT_EQ(g.code, code);
    EXPECT_EQ(g.text, value);
  }
  EXPECT_FALSE(r.next(g));
  EXPECT_FALSE(r.failed());
}
