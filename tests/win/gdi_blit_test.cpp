// Blits: ternary raster operations, stretching, masks, colour keys, alpha blending, gradients, DIBs.
#include <gtest/gtest.h>

#include <vector>

#include "gdi_test_util.h"

using namespace win;
using gditest::Canvas;
using gditest::S;

namespace {

const COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);

void Fill(HDC dc, RECT r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

// Every ternary raster operation against its truth table, on single pixels of chosen bit patterns.
TEST(GdiBlit, AllRop3CodesFollowTheirTruthTable) {
  const COLORREF P = RGB(0xF0, 0x0F, 0x33), Sv = RGB(0xCC, 0x55, 0x0F), D = RGB(0xAA, 0x33, 0xF0);
  Canvas src(1, 1), dst(1, 1);
  Fill(src.dc, RECT{0, 0, 1, 1}, Sv);
  HBRUSH pb = CreateSolidBrush(P);
  HGDIOBJ old = SelectObject(dst.dc, pb);
  for (int code = 0; code < 256; ++code) {
    Fill(dst.dc, RECT{0, 0, 1, 1}, D);
    BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, DWORD(code) << 16);
    uint32_t p = P, s = Sv, d = D, expect = 0;
    for (int bit = 0; bit < 24; ++bit) {
      int idx = (((p >> bit) & 1) << 2) | (((s >> bit) & 1) << 1) | ((d >> bit) & 1);
      if ((code >> idx) & 1) expect |= 1u << bit;
    }
    ASSERT_EQ(dst.At(0, 0), expect) << "rop " << code;
  }
  SelectObject(dst.dc, old);
  DeleteObject(pb);
}

TEST(GdiBlit, CopiesOverlappingAreasOfTheSameBitmap) {
  Canvas cv(6, 1);
  for (int x = 0; x < 6; ++x) SetPixel(cv.dc, x, 0, RGB(x * 10, 0, 0));
  BitBlt(cv.dc, 1, 0, 5, 1, cv.dc, 0, 0, SRCCOPY);
  for (int x = 1; x < 6; ++x) EXPECT_EQ(cv.At(x, 0), RGB((x - 1) * 10, 0, 0)) << x;
  // downwards, and through the general path (a raster operation other than a copy)
  for (DWORD rop : {SRCCOPY, NOTSRCCOPY}) {
    Canvas col(1, 6);
    for (int y = 0; y < 6; ++y) SetPixel(col.dc, 0, y, RGB(0, y * 10, 0));
    BitBlt(col.dc, 0, 1, 1, 5, col.dc, 0, 0, rop);
    for (int y = 1; y < 6; ++y) {
      COLORREF want = RGB(0, (y - 1) * 10, 0);
      EXPECT_EQ(col.At(0, y), rop == SRCCOPY ? want : (~want & 0xFFFFFF)) << y;
    }
  }
}

TEST(GdiBlit, CopiesUnderAWorldTransform) {
  Canvas src(3, 1), dst(4, 4);
  SetPixel(src.dc, 0, 0, kRed);
  SetPixel(src.dc, 2, 0, kBlue);
  SetGraphicsMode(dst.dc, GM_ADVANCED);
  XFORM quarter{0, 1, -1, 0, 1, 0};  // x down the screen, y to the left
  SetWorldTransform(dst.dc, &quarter);
  BitBlt(dst.dc, 0, 0, 3, 1, src.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(dst.At(0, 0), kRed);
  EXPECT_EQ(dst.At(0, 1), kWhite);
  EXPECT_EQ(dst.At(0, 2), kBlue);
  EXPECT_EQ(S(dst.Ink()), "(0,0,1,3)");
}

TEST(GdiBlit, StretchNearestAndHalftone) {
  Canvas src(2, 1), dst(4, 2);
  SetPixel(src.dc, 0, 0, kRed);
  SetPixel(src.dc, 1, 0, kBlue);
  StretchBlt(dst.dc, 0, 0, 4, 2, src.dc, 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(dst.At(0, 0), kRed);
  EXPECT_EQ(dst.At(1, 1), kRed);
  EXPECT_EQ(dst.At(2, 0), kBlue);
  EXPECT_EQ(dst.At(3, 1), kBlue);
  // mirrored by a negative width
  StretchBlt(dst.dc, 3, 0, -4, 1, src.dc, 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(dst.At(0, 0), kBlue);
  EXPECT_EQ(dst.At(3, 0), kRed);
  // halving with HALFTONE averages each pair
  Canvas wide(4, 1), one(2, 1);
  SetPixel(wide.dc, 0, 0, RGB(0, 0, 0));
  SetPixel(wide.dc, 1, 0, RGB(200, 100, 50));
  SetPixel(wide.dc, 2, 0, kWhite);
  SetPixel(wide.dc, 3, 0, kWhite);
  SetStretchBltMode(one.dc, HALFTONE);
  StretchBlt(one.dc, 0, 0, 2, 1, wide.dc, 0, 0, 4, 1, SRCCOPY);
  EXPECT_EQ(one.At(0, 0), RGB(100, 50, 25));
  EXPECT_EQ(one.At(1, 0), kWhite);
  // COLORONCOLOR keeps one pixel of each pair, never a mix
  SetStretchBltMode(one.dc, COLORONCOLOR);
  StretchBlt(one.dc, 0, 0, 2, 1, wide.dc, 0, 0, 4, 1, SRCCOPY);
  EXPECT_TRUE(one.At(0, 0) == kBlack || one.At(0, 0) == RGB(200, 100, 50));
}

TEST(GdiBlit, MonochromeConversionsUseTheDCColours) {
  Canvas color(4, 1), mono(4, 1, 1);
  HDC ddb = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateBitmap(4, 1, 1, 1, nullptr);
  HGDIOBJ old = SelectObject(ddb, bm);
  SetPixel(color.dc, 0, 0, kRed);
  SetPixel(color.dc, 1, 0, kBlue);
  // colour to monochrome: the source's background colour becomes 1 (white), the rest 0
  SetBkColor(color.dc, kRed);
  BitBlt(ddb, 0, 0, 4, 1, color.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(ddb, 0, 0), kWhite);
  EXPECT_EQ(GetPixel(ddb, 1, 0), kBlack);
  EXPECT_EQ(GetPixel(ddb, 2, 0), kBlack);
  // monochrome device bitmap to colour: 0 in the text colour, 1 in the background colour
  SetTextColor(color.dc, RGB(0, 128, 0));
  SetBkColor(color.dc, RGB(9, 9, 9));
  BitBlt(color.dc, 0, 0, 4, 1, ddb, 0, 0, SRCCOPY);
  EXPECT_EQ(color.At(0, 0), RGB(9, 9, 9));
  EXPECT_EQ(color.At(1, 0), RGB(0, 128, 0));
  // a monochrome DIB section uses its colour table
  SetPixel(mono.dc, 0, 0, kBlack);
  BitBlt(color.dc, 0, 0, 4, 1, mono.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(color.At(0, 0), kBlack);
  EXPECT_EQ(color.At(1, 0), kWhite);
  SelectObject(ddb, old);
  DeleteObject(bm);
  DeleteDC(ddb);
}

TEST(GdiBlit, MaskBltChoosesTheOperationPerMaskBit) {
  Canvas src(4, 1), dst(4, 1);
  Fill(src.dc, RECT{0, 0, 4, 1}, kRed);
  Fill(dst.dc, RECT{0, 0, 4, 1}, kBlue);
  unsigned char bits[2] = {0xA0, 0};  // 1 0 1 0
  HBITMAP mask = CreateBitmap(4, 1, 1, 1, bits);
  // copy where the mask is 0, keep the destination where it is 1
  MaskBlt(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, mask, 0, 0, 0xCCAA0029);
  EXPECT_EQ(dst.At(0, 0), kBlue);
  EXPECT_EQ(dst.At(1, 0), kRed);
  EXPECT_EQ(dst.At(2, 0), kBlue);
  EXPECT_EQ(dst.At(3, 0), kRed);
  DeleteObject(mask);
}

TEST(GdiBlit, TransparentBltSkipsTheKeyColour) {
  Canvas src(3, 1), dst(6, 2);
  SetPixel(src.dc, 0, 0, kRed);
  SetPixel(src.dc, 1, 0, RGB(255, 0, 255));
  SetPixel(src.dc, 2, 0, kBlue);
  Fill(dst.dc, RECT{0, 0, 6, 2}, kBlack);
  TransparentBlt(dst.dc, 0, 0, 6, 2, src.dc, 0, 0, 3, 1, RGB(255, 0, 255));
  EXPECT_EQ(dst.At(1, 1), kRed);
  EXPECT_EQ(dst.At(2, 0), kBlack);
  EXPECT_EQ(dst.At(3, 1), kBlack);
  EXPECT_EQ(dst.At(5, 0), kBlue);
}

TEST(GdiBlit, AlphaBlendRounding) {
  Canvas src(1, 1), dst(1, 1);
  // premultiplied source: colour 100 at alpha 128 over 200
  src.SetRaw(0, 0, (128u << 24) | (100u << 16) | (50u << 8) | 0u);
  dst.SetRaw(0, 0, 0xFF000000u | (200u << 16) | (200u << 8) | 200u);
  BLENDFUNCTION perPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ASSERT_TRUE(AlphaBlend(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 1, 1, perPixel));
  // 100 + 200*127/255 = 100 + 99.6 -> 200; 50 + 99.6 -> 150; 0 + 99.6 -> 100; alpha 128 + 255*127/255 = 255
  EXPECT_EQ(dst.Raw(0, 0), 0xFF000000u | (200u << 16) | (150u << 8) | 100u);
  // constant alpha only: (src*a + dst*(255-a) + 127) / 255
  src.SetRaw(0, 0, 0xFF000000u | (255u << 16));
  dst.SetRaw(0, 0, 0xFF000000u);
  BLENDFUNCTION constant{AC_SRC_OVER, 0, 64, 0};
  AlphaBlend(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 1, 1, constant);
  EXPECT_EQ(dst.At(0, 0), RGB(64, 0, 0));
  // both: source scaled by 64 first
  src.SetRaw(0, 0, (255u << 24) | (255u << 16));
  dst.SetRaw(0, 0, 0xFF000000u | 255u);
  BLENDFUNCTION both{AC_SRC_OVER, 0, 64, AC_SRC_ALPHA};
  AlphaBlend(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 1, 1, both);
  EXPECT_EQ(dst.At(0, 0), RGB(64, 0, 191));
  // a source rectangle outside the source fails and draws nothing
  EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 2, 1, perPixel));
}

TEST(GdiBlit, GradientRectanglesInterpolateSixteenBitChannels) {
  Canvas cv(5, 3);
  TRIVERTEX v[2] = {{0, 0, 0x0000, 0x0000, 0xFF00, 0}, {5, 3, 0xFF00, 0x8000, 0x0000, 0}};
  GRADIENT_RECT g{0, 1};
  ASSERT_TRUE(GradientFill(cv.dc, v, 2, &g, 1, GRADIENT_FILL_RECT_H));
  // offset i of 5: (c0*(5-i) + c1*i) / 5, high byte
  for (int i = 0; i < 5; ++i) {
    uint32_t r = (0xFF00u * unsigned(i)) / 5 >> 8, gg = (0x8000u * unsigned(i)) / 5 >> 8,
             b = (0xFF00u * unsigned(5 - i)) / 5 >> 8;
    EXPECT_EQ(cv.At(i, 2), RGB(BYTE(r), BYTE(gg), BYTE(b))) << i;
  }
  EXPECT_EQ(cv.At(0, 0), RGB(0, 0, 255));
  // vertical: rows share a colour
  ASSERT_TRUE(GradientFill(cv.dc, v, 2, &g, 1, GRADIENT_FILL_RECT_V));
  EXPECT_EQ(cv.At(0, 1), cv.At(4, 1));
  EXPECT_EQ(cv.At(0, 1), RGB(0x55, 0x2A, 0xAA));
  // a bad vertex index fails
  GRADIENT_RECT bad{0, 2};
  EXPECT_FALSE(GradientFill(cv.dc, v, 2, &bad, 1, GRADIENT_FILL_RECT_H));
}

TEST(GdiBlit, GradientTrianglesCoverTheirHalfAndHitVertexColours) {
  Canvas cv(8, 8);
  TRIVERTEX v[3] = {{0, 0, 0xFF00, 0, 0, 0}, {8, 0, 0xFF00, 0, 0, 0}, {0, 8, 0xFF00, 0, 0, 0}};
  GRADIENT_TRIANGLE t{0, 1, 2};
  GradientFill(cv.dc, v, 3, &t, 1, GRADIENT_FILL_TRIANGLE);
  EXPECT_EQ(cv.At(1, 1), kRed);
  EXPECT_EQ(cv.At(6, 6), kWhite);
  EXPECT_EQ(cv.Count(kRed), 43);  // x + y <= 8, without column 8 and row 8
  // colours interpolate from the vertices: the vertex pixel has the vertex colour
  TRIVERTEX c[3] = {{0, 0, 0xFF00, 0, 0, 0}, {8, 0, 0, 0xFF00, 0, 0}, {0, 8, 0, 0, 0xFF00, 0}};
  GradientFill(cv.dc, c, 3, &t, 1, GRADIENT_FILL_TRIANGLE);
  EXPECT_EQ(cv.At(0, 0), kRed);
  EXPECT_EQ(cv.At(4, 0), RGB(0x7F, 0x7F, 0));  // halfway along the top edge
  EXPECT_EQ(cv.At(0, 4), RGB(0x7F, 0, 0x7F));
}

TEST(GdiBlit, DibTransfersKeepOrientation) {
  // a 2x2 bottom-up 24-bit DIB: memory row 0 is the bottom row
  unsigned char bits[2 * 8] = {0, 0, 255, 255, 0, 0, 0, 0,        // bottom: red, blue
                               0, 255, 0, 255, 255, 255, 0, 0};   // top: green, white
  BITMAPINFO bi{};
  bi.bmiHeader.biWidth = 2;
  bi.bmiHeader.biHeight = 2;
  bi.bmiHeader.biBitCount = 24;
  Canvas cv(4, 4);
  EXPECT_EQ(StretchDIBits(cv.dc, 0, 0, 4, 4, 0, 0, 2, 2, bits, &bi, DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(cv.At(0, 0), RGB(0, 255, 0));
  EXPECT_EQ(cv.At(3, 0), kWhite);
  EXPECT_EQ(cv.At(1, 3), kRed);
  EXPECT_EQ(cv.At(3, 3), kBlue);
  // one source pixel: the bottom-left one of a bottom-up DIB is at (0, 0)
  StretchDIBits(cv.dc, 0, 0, 1, 1, 0, 0, 1, 1, bits, &bi, DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(cv.At(0, 0), kRed);
  // GetDIBits into a bottom-up 32-bit buffer, SetDIBits back
  BITMAPINFO q{};
  q.bmiHeader.biWidth = 4;
  q.bmiHeader.biHeight = 4;
  q.bmiHeader.biBitCount = 32;
  std::vector<uint32_t> px(16);
  ASSERT_EQ(GetDIBits(cv.dc, cv.bmp, 0, 4, px.data(), &q, DIB_RGB_COLORS), 4);
  EXPECT_EQ(px[0] & 0xFFFFFF, 0xFF0000u);   // bottom-left red
  EXPECT_EQ(px[12] & 0xFFFFFF, 0xFF0000u);  // top-left red (the 1x1 copy)
  px[15] = 0x00123456;                       // top-right
  ASSERT_EQ(SetDIBits(cv.dc, cv.bmp, 0, 4, px.data(), &q, DIB_RGB_COLORS), 4);
  EXPECT_EQ(cv.At(3, 0), RGB(0x12, 0x34, 0x56));
  // asking for the header only
  BITMAPINFO info{};
  info.bmiHeader.biBitCount = 0;
  EXPECT_EQ(GetDIBits(cv.dc, cv.bmp, 0, 0, nullptr, &info, DIB_RGB_COLORS), 4);
  EXPECT_EQ(info.bmiHeader.biBitCount, 32);
  EXPECT_EQ(info.bmiHeader.biSizeImage, 64u);
}

TEST(GdiBlit, PalettedAndSixteenBitSections) {
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD pal[256];
  } info{};
  info.h.biWidth = 4;
  info.h.biHeight = -1;
  info.h.biBitCount = 8;
  info.h.biClrUsed = 3;
  info.pal[0] = RGBQUAD{0, 0, 0, 0};
  info.pal[1] = RGBQUAD{0, 0, 255, 0};  // red
  info.pal[2] = RGBQUAD{255, 0, 0, 0};  // blue
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bm, nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  EXPECT_EQ(SetPixel(dc, 0, 0, RGB(200, 30, 30)), kRed);  // the nearest entry
  EXPECT_EQ(static_cast<unsigned char*>(bits)[0], 1);
  static_cast<unsigned char*>(bits)[1] = 2;
  Canvas out(4, 1);
  BitBlt(out.dc, 0, 0, 4, 1, dc, 0, 0, SRCCOPY);
  EXPECT_EQ(out.At(0, 0), kRed);
  EXPECT_EQ(out.At(1, 0), kBlue);
  EXPECT_EQ(out.At(2, 0), kBlack);
  SelectObject(dc, old);
  DeleteObject(bm);
  // 16 bits, 5-6-5 by its bit fields
  struct {
    BITMAPINFOHEADER h;
    DWORD masks[3];
  } f16{};
  f16.h.biWidth = 2;
  f16.h.biHeight = 1;
  f16.h.biBitCount = 16;
  f16.h.biCompression = BI_BITFIELDS;
  f16.masks[0] = 0xF800;
  f16.masks[1] = 0x07E0;
  f16.masks[2] = 0x001F;
  bm = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&f16), DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bm, nullptr);
  old = SelectObject(dc, bm);
  SetPixel(dc, 1, 0, RGB(255, 255, 0));
  EXPECT_EQ(static_cast<uint16_t*>(bits)[1], 0xFFE0);
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(255, 255, 0));
  SelectObject(dc, old);
  DeleteObject(bm);
  DeleteDC(dc);
}

TEST(GdiBlit, PatBltAndBadArguments) {
  Canvas cv(4, 4);
  HBRUSH red = CreateSolidBrush(kRed);
  HGDIOBJ old = SelectObject(cv.dc, red);
  PatBlt(cv.dc, 1, 1, 2, 2, PATCOPY);
  EXPECT_EQ(S(cv.Ink()), "(1,1,3,3)");
  PatBlt(cv.dc, 0, 0, 4, 4, PATINVERT);
  EXPECT_EQ(cv.At(1, 1), kBlack);
  EXPECT_EQ(cv.At(0, 0), RGB(0, 255, 255));
  PatBlt(cv.dc, 0, 0, 4, 4, BLACKNESS);
  EXPECT_EQ(cv.Count(kBlack), 16);
  EXPECT_FALSE(BitBlt(cv.dc, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
  EXPECT_TRUE(BitBlt(cv.dc, 0, 0, 1, 1, nullptr, 0, 0, WHITENESS));  // no source needed
  EXPECT_EQ(cv.At(0, 0), kWhite);
  SelectObject(cv.dc, old);
  DeleteObject(red);
}

}  // namespace
