// The stock icons are pictures of their own: each has its colours and its mark, drawn over what
// lies below with soft edges.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "gdi_test_util.h"
#include "win/user32.h"

namespace {

using namespace win;

int Red(COLORREF c) { return GetRValue(c); }
int Green(COLORREF c) { return GetGValue(c); }
int Blue(COLORREF c) { return GetBValue(c); }
bool IsWhite(COLORREF c) { return Red(c) > 240 && Green(c) > 240 && Blue(c) > 240; }
bool IsDark(COLORREF c) { return Red(c) < 60 && Green(c) < 60 && Blue(c) < 60; }

TEST(StockIcons, EachIconHasItsColoursAndItsMark) {
  gditest::Canvas canvas(4 * 40, 40);
  canvas.Clear(RGB(0, 128, 0));  // green: none of the icons uses it, so it shows where they are clear
  const LPCSTR icons[] = {IDI_ERROR, IDI_WARNING, IDI_INFORMATION, IDI_QUESTION};
  for (int i = 0; i < 4; ++i) {
    HICON icon = LoadIconA(nullptr, icons[i]);
    ASSERT_NE(icon, nullptr) << i;
    EXPECT_TRUE(DrawIconEx(canvas.dc, 4 + i * 40, 4, icon, 0, 0, 0, nullptr, DI_NORMAL));
  }
  if (const char* dir = std::getenv("CB_PICTURES")) {
    std::filesystem::create_directories(dir);
    SaveBitmapPNG(canvas.bmp, std::string(dir) + "/stock_icons.png");
  }
  auto at = [&](int icon, int x, int y) { return canvas.At(4 + icon * 40 + x, 4 + y); };
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(at(i, 0, 0), RGB(0, 128, 0)) << i << ": the corners stay clear";
    EXPECT_EQ(at(i, 31, 31), RGB(0, 128, 0)) << i;
  }
  // error: red, with a white cross through the middle
  EXPECT_GT(Red(at(0, 16, 5)), 180);
  EXPECT_LT(Green(at(0, 16, 5)), 80);
  EXPECT_TRUE(IsWhite(at(0, 16, 16)));
  EXPECT_TRUE(IsWhite(at(0, 11, 11)));
  // warning: yellow, with a dark exclamation mark
  EXPECT_GT(Red(at(1, 8, 26)), 230);
  EXPECT_GT(Green(at(1, 8, 26)), 180);
  EXPECT_LT(Blue(at(1, 8, 26)), 80);
  EXPECT_TRUE(IsDark(at(1, 16, 15)));
  EXPECT_TRUE(IsDark(at(1, 16, 24)));
  EXPECT_FALSE(IsDark(at(1, 16, 21))) << "the dot stands apart from the bar";
  // information: blue, with a white dot and stem
  EXPECT_GT(Blue(at(2, 6, 16)), 180);
  EXPECT_LT(Red(at(2, 6, 16)), 80);
  EXPECT_TRUE(IsWhite(at(2, 16, 9)));
  EXPECT_TRUE(IsWhite(at(2, 16, 20)));
  EXPECT_FALSE(IsWhite(at(2, 16, 12))) << "the dot stands apart from the stem";
  // question: blue, with a white hook above a white dot; the hook is open at its lower left
  EXPECT_GT(Blue(at(3, 6, 16)), 180);
  EXPECT_TRUE(IsWhite(at(3, 16, 7)));
  EXPECT_TRUE(IsWhite(at(3, 20, 13)));
  EXPECT_TRUE(IsWhite(at(3, 16, 24)));
  EXPECT_FALSE(IsWhite(at(3, 11, 16)));
  // the edges are soft: some pixel of the error's rim lies between the disc and the background
  bool between = false;
  std::string row;
  for (int x = 0; x < 10 && !between; ++x) {
    COLORREF c = at(0, x, x);  // along the diagonal, where the rim crosses pixels
    row += std::to_string(Red(c)) + "," + std::to_string(Green(c)) + " ";
    between = Red(c) > 20 && Red(c) < 130 && Green(c) > 20 && Green(c) < 120;
  }
  EXPECT_TRUE(between) << row;
}

}  // namespace
