// Hot-key markers and the comparison that orders embedded numbers by value.
#include <gtest/gtest.h>

#include "xp_str_utils.h"

using namespace ctl;

namespace {

// The position counts from 1 in the stripped text, and 0 means no marker. "A&&&B" is a pair that
// leaves one "&", then a marker on B, the third character of "A&B". With two markers the last one
// counts, and a trailing "&" gives the length plus one.
TEST(StripHotkey, MarkersPairsAndTrailingAmpersand) {
  struct Case {
    const char* in;
    const char* out;
    int pos;
  } cases[] = {{"&File", "File", 1},      {"Save && Exit", "Save & Exit", 0}, {"A&&&B", "A&B", 3},
               {"Save&", "Save", 5},      {"", "", 0},                        {"&a&b", "ab", 2},
               {"&&", "&", 0},            {"x&&&&y", "x&&y", 0}};
  for (const Case& c : cases) {
    std::string s = c.in;
    EXPECT_EQ(StripHotkeyPos(s), c.pos) << c.in;
    EXPECT_EQ(s, c.out) << c.in;
    EXPECT_EQ(StripHotkey(c.in), c.out);
    // Widening char by char is enough because the cases are plain ASCII. The wide result is held
    // against the narrow one.
    std::u16string w(s.begin(), s.end()), win(c.in, c.in + std::char_traits<char>::length(c.in));
    EXPECT_EQ(StripHotkeyPosW(win), c.pos) << c.in;
    EXPECT_EQ(win, w);
  }
  EXPECT_EQ(StripHotkeyW(u"&Open"), u"Open");
}

// "v1.2" sorts after "v1.10" because 1.2 and 1.10 are read as decimals. "B" after "a" shows that
// case is ignored, since by character code B comes first.
TEST(AlphaNumericCompare, NumbersCompareByValue) {
  struct Case {
    const char* a;
    const char* b;
    int r;
  } cases[] = {{"item10", "item9", 1}, {"item 10", "item10", 0}, {"abc", "ABD", -1}, {"1.5", "01.50", 0},
               {"-2", "1", -1},        {"a2b", "a10b", -1},      {"x", "x", 0},       {"abc", "abc1", -1},
               {"v1.2", "v1.10", 1},  {"B", "a", 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(AlphaNumericCompare(c.a, c.b), c.r) << c.a << " / " << c.b;
    // Swapping the arguments must flip the sign, or a sort using this comparison would have no
    // consistent order.
    EXPECT_EQ(AlphaNumericCompare(c.b, c.a), -c.r) << c.b << " / " << c.a;
  }
}

TEST(TryStrToNumber, WholeTextMustConvert) {
  double v = -1;
  EXPECT_TRUE(TryStrToNumber("", v));
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(TryStrToNumber("1e3", v));
  EXPECT_EQ(v, 1000);
  EXPECT_TRUE(TryStrToNumber("+.5", v));
  EXPECT_EQ(v, 0.5);
  EXPECT_TRUE(TryStrToNumber("-2.5E-1", v));
  EXPECT_EQ(v, -0.25);
  // The 7 shows that a failed conversion leaves the output untouched.
  v = 7;
  for (const char* bad : {"e3", "12abc", "-", ".", "1e", "-inf", "1.2.3", " 1", "1 "}) {
    EXPECT_FALSE(TryStrToNumber(bad, v)) << bad;
    EXPECT_EQ(v, 7) << bad;
  }
}

// Each call takes its chunk off the front of t, and an empty chunk marks the end.
TEST(NextAlphaNumericChunk, SignOnlyOnTheFirstChunk) {
  std::string t = "-12ab3.4", c;
  NextAlphaNumericChunk(t, c, true);
  EXPECT_EQ(c, "-12");
  NextAlphaNumericChunk(t, c, false);
  EXPECT_EQ(c, "ab");
  NextAlphaNumericChunk(t, c, false);
  EXPECT_EQ(c, "3.4");
  NextAlphaNumericChunk(t, c, false);
  EXPECT_EQ(c, "");
  t = "-x";
  NextAlphaNumericChunk(t, c, false);
  EXPECT_EQ(c, "-x");
}

}  // namespace
