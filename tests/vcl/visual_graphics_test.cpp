// Canvas, bitmaps, pictures and their formats, image lists, colours and the theme switch.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include <win/internal/surface.h>
#include <win/kernel32.h>

#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/imglist.h"
#include "vcl/themes.h"

using namespace vcl;

namespace {

// SaveToStream is called on a non-const object, so the cast lets callers pass a const bitmap. The
// result is the complete file as a byte string, zero bytes included, and its length therefore
// counts as the file size.
std::string BitmapFile(const TBitmap& b) {
  TStringStream s;
  const_cast<TBitmap&>(b).SaveToStream(&s);
  return s.DataString();
}

// Fills and lines leave out their end edge: the rectangle covers x and y from 0 to 9 and the line
// covers x from 10 to 19. The point (15, 2) lies beside both and still shows the initial colour.
TEST(VisualGraphics, CanvasDrawsIntoBitmapPixels) {
  TBitmap b;
  b.SetSize(20, 10);
  TCanvas* c = b.Canvas();
  c->Brush()->SetColor(clRed);
  c->FillRect(Rect(0, 0, 10, 10));
  c->Pen()->SetColor(clBlue);
  c->MoveTo(10, 5);
  c->LineTo(20, 5);
  EXPECT_EQ(c->Pixels(3, 3), clRed);
  EXPECT_EQ(c->Pixels(15, 5), clBlue);
  EXPECT_EQ(c->Pixels(15, 2), clWhite);  // a new bitmap is white
  // rows: ScanLine(0) is the top row, blue-green-red bytes
  auto* top = static_cast<uint8_t*>(b.ScanLine(0));
  // Pixel (0, 0) was filled red, so its blue byte at offset 0 is 0 and its red byte at offset 2 is
  // 255.
  EXPECT_EQ(top[0], 0);
  EXPECT_EQ(top[2], 255);
  // With a height of 10 the valid rows are 0 to 9, so 10 is the first index that has to be
  // refused.
  EXPECT_THROW(b.ScanLine(10), EInvalidGraphicOperation);
}

TEST(VisualGraphics, BitmapStreamsRoundTripAndResizeKeepsBottomLeft) {
  TBitmap b;
  b.SetSize(3, 2);
  b.Canvas()->SetPixels(0, 1, clLime);  // bottom-left
  b.Canvas()->SetPixels(2, 0, clNavy);
  TStringStream s(BitmapFile(b));
  TBitmap back;
  back.LoadFromStream(&s);
  ASSERT_EQ(back.Width(), 3);
  EXPECT_EQ(back.Canvas()->Pixels(0, 1), clLime);
  EXPECT_EQ(back.Canvas()->Pixels(2, 0), clNavy);
  // Rows are kept from the bottom, so an old row y becomes y + 2 when the height goes from 2 to 4.
  // The lime pixel moves from (0, 1) to (0, 3) and the navy one from (2, 0) to (2, 2).
  back.SetHeight(4);  // two new rows at the top
  EXPECT_EQ(back.Canvas()->Pixels(0, 3), clLime);
  EXPECT_EQ(back.Canvas()->Pixels(2, 2), clNavy);

  // the form-file data: a 32-bit size, then the file
  TMemoryStream data;
  b.WriteData(&data);
  int32_t size;
  // The size prefix is copied out of the untyped buffer byte by byte. It counts the file alone,
  // without its own four bytes.
  std::memcpy(&size, data.Memory(), 4);
  EXPECT_EQ(size, int32_t(BitmapFile(b).size()));
}

// The file is put together by hand so that its length and offsets are known exactly. The truncated
// copies further down depend on this layout: 14 bytes of file header, 40 of bitmap header, 8 of
// palette and 8 of pixels.
TEST(VisualGraphics, PalettedBitmapLoadsAndBrokenOnesAreRejected) {
  // 2 x 2, 8 bits, two palette entries: blue and white
  std::string f;
  auto put32 = [&](uint32_t v) { f.append(reinterpret_cast<const char*>(&v), 4); };
  auto put16 = [&](uint16_t v) { f.append(reinterpret_cast<const char*>(&v), 2); };
  f += "BM";
  // Total file size: 14 + 40 + 8 + 8 = 70 bytes.
  put32(14 + 40 + 8 + 8);
  put32(0);
  // Offset of the pixel data from the start of the file: 14 + 40 + 8 = 62.
  put32(14 + 40 + 8);
  put32(40);
  put32(2);
  // A positive height means the rows are stored bottom-up, which is why the first stored row is
  // read back at y = 1.
  put32(2);
  put16(1);
  put16(8);
  put32(0);
  put32(8);
  put32(0);
  put32(0);
  put32(2);
  put32(0);
  // The explicit length is needed because the literal contains zero bytes, which would otherwise
  // end the string early.
  f += std::string("\xFF\x00\x00\x00\xFF\xFF\xFF\x00", 8);
  // Two one-byte indices fill half a row, since rows are padded to a multiple of 4 bytes. Two rows
  // make the 8 bytes declared in the header.
  f += std::string("\x00\x01\x00\x00\x01\x00\x00\x00", 8);  // bottom row: blue white; top: white blue
  {
    TStringStream s(f);
    TBitmap b;
    b.LoadFromStream(&s);
    EXPECT_EQ(b.Canvas()->Pixels(0, 1), clBlue);
    EXPECT_EQ(b.Canvas()->Pixels(1, 1), clWhite);
    EXPECT_EQ(b.Canvas()->Pixels(0, 0), clWhite);
  }
  // The cuts end in three different places: 10 is inside the file header, 30 inside the bitmap
  // header, and 70 - 3 = 67 leaves 5 of the 8 pixel bytes.
  for (size_t cut : {size_t(10), size_t(30), f.size() - 3}) {
    TBitmap b;
    // The bitmap starts with a known size that differs from the file's 2 x 2, so a half-finished
    // load would show in the width.
    b.SetSize(1, 1);
    TStringStream s(f.substr(0, cut));
    EXPECT_THROW(b.LoadFromStream(&s), EInvalidGraphic) << cut;
    EXPECT_EQ(b.Width(), 1);  // the old image stays
  }
}

// A minimal format for the picture test: one byte serves as both width and height, so a file
// holding 5 loads as a 5 x 5 image. An empty stream makes ReadBuffer fail before the size is
// touched.
class TTestGraphic : public TBitmap {
  VCL_CLASS(TTestGraphic, TBitmap)
 public:
  void LoadFromStream(TStream* Stream) override {
    char c = 0;
    Stream->ReadBuffer(&c, 1);
    SetSize(c, c);
  }
};

// The extension picks the graphic class. The file is named in upper case while the format is
// registered as "tgx", so the lookup has to ignore case.
TEST(VisualGraphics, PictureChoosesClassByExtension) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / "vcl_visual_picture";
  fs::create_directories(dir);
  std::string tgx = (dir / "a.TGX").string();
  {
    // The stream lives in its own block so that the file is closed before the picture opens it.
    TFileStream s(tgx, fmCreate);
    char c = 5;
    s.WriteBuffer(&c, 1);
  }
  TPicture p;
  EXPECT_THROW(p.LoadFromFile(tgx), EInvalidGraphic);
  TPicture::RegisterFileFormat<TTestGraphic>("tgx", "Test pictures");
  p.LoadFromFile(tgx);
  ASSERT_NE(p.Graphic(), nullptr);
  EXPECT_EQ(p.Graphic()->ClassName(), "TTestGraphic");
  EXPECT_EQ(p.Width(), 5);
  EXPECT_NE(TPicture::GraphicFilter(nullptr).find("Test pictures (*.tgx)|*.tgx"), std::string::npos);
  // The lookup also accepts an extension with its leading dot, although formats are registered
  // without one.
  EXPECT_EQ(TPicture::GraphicClassForExtension(".bmp"), TBitmap::StaticClass());
  // Registration belongs to the TPicture class and not to p, so it would outlast this test if it
  // were not removed.
  TPicture::UnregisterGraphicClass(TTestGraphic::StaticClass());
  EXPECT_THROW(p.LoadFromFile(tgx), EInvalidGraphic);
  EXPECT_EQ(p.Width(), 5);  // a failed load keeps the picture
  fs::remove_all(dir);
}

TEST(VisualGraphics, ImageFromFormDataIsPainted) {
  TBitmap green;
  green.SetSize(8, 8);
  green.Canvas()->Brush()->SetColor(clGreen);
  green.Canvas()->FillRect(Rect(0, 0, 8, 8));
  TMemoryStream data;
  TPicture carrier;
  carrier.SetGraphic(&green);
  carrier.WriteData(&data);
  std::string bytes(static_cast<const char*>(data.Memory()), size_t(data.Size()));
  // The data begins with the class name as a length byte and its characters: 7, then the seven
  // letters of TBitmap.
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x07TBitmap", 8));

  // No Width or Height is given, so the width of 8 checked later has to come from the picture
  // through AutoSize.
  TComponentDesc image{"TImage",
                       "Logo",
                       {{"Left", TPropValue::Integer(4)},
                        {"Top", TPropValue::Integer(4)},
                        {"AutoSize", TPropValue::Boolean(true)},
                        {"Picture.Data", TPropValue::Binary(bytes)}},
                       {}};
  struct TLogoForm : TForm {
    using TForm::TForm;
    TComponentDesc d;
    const TComponentDesc* FormDescription() const override { return &d; }
  };
  auto* f = new TLogoForm(nullptr);
  // The description must be in place before Create, which builds the Logo component from it.
  // Without a border the client area starts at the window's corner, so surface coordinates equal
  // form coordinates.
  f->d = TComponentDesc{"TLogoForm", "LogoForm", {{"BorderStyle", TPropValue::Ident("bsNone")}}, {image}};
  f->Create(nullptr);
  std::unique_ptr<TForm> owner(f);
  auto* logo = static_cast<TImage*>(f->FindComponent("Logo"));
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->Width(), 8);
  f->Show();
  // The image covers 4 to 11 in both directions. Surface point (6, 6) is therefore inside it and
  // (20, 20) outside; the index is row times width plus column, and the mask drops the alpha byte.
  auto surface = win::GetWindowSurface(f->Handle());
  ASSERT_TRUE(surface);
  // the surface holds 0xAARRGGBB
  EXPECT_EQ(surface->pixels[size_t(6) * size_t(surface->width) + 6] & 0xFFFFFF, 0x008000u);
  EXPECT_NE(surface->pixels[size_t(20) * size_t(surface->width) + 20] & 0xFFFFFF, 0x008000u);
  f->Hide();
}

TEST(VisualGraphics, ImageListDrawsMaskedImages) {
  TBitmap strip;
  strip.SetSize(8, 4);  // two images of 4 x 4: red with a fuchsia corner, then blue
  strip.Canvas()->Brush()->SetColor(clRed);
  strip.Canvas()->FillRect(Rect(0, 0, 4, 4));
  strip.Canvas()->Brush()->SetColor(clBlue);
  strip.Canvas()->FillRect(Rect(4, 0, 8, 4));
  strip.Canvas()->SetPixels(0, 0, clFuchsia);
  TImageList list(nullptr, 4, 4);
  // AddMasked cuts the strip by the list's image width, 8 / 4 = 2 images, and returns the index of
  // the first one added. Pixels of the mask colour become transparent.
  EXPECT_EQ(list.AddMasked(&strip, clFuchsia), 0);
  EXPECT_EQ(list.Count(), 2);
  TBitmap target;
  target.SetSize(8, 4);
  target.Canvas()->Brush()->SetColor(clYellow);
  target.Canvas()->FillRect(Rect(0, 0, 8, 4));
  list.Draw(target.Canvas(), 0, 0, 0);
  list.Draw(target.Canvas(), 4, 0, 1);
  EXPECT_EQ(target.Canvas()->Pixels(0, 0), clYellow);  // the masked corner
  EXPECT_EQ(target.Canvas()->Pixels(1, 1), clRed);
  EXPECT_EQ(target.Canvas()->Pixels(5, 1), clBlue);
  // Two images have the indices 0 and 1, so 2 is just past the end.
  EXPECT_THROW(list.Delete(2), EInvalidOperation);
}

TEST(VisualGraphics, ColorsAndFonts) {
  EXPECT_EQ(ColorToString(clBtnFace), "clBtnFace");
  EXPECT_EQ(ColorToString(0x123456), "$00123456");
  EXPECT_EQ(StringToColor("clRed"), clRed);
  // Colour numbers hold blue, green and red from the high byte down, so FF in the middle byte is
  // pure green.
  EXPECT_EQ(StringToColor("$0000FF00"), clLime);
  EXPECT_EQ(ColorToRGB(clBtnFace), win::GetSysColor(win::COLOR_BTNFACE));
  TFont f;
  f.SetSize(8);
  // A negative height is the character height in pixels. At 96 pixels per inch, 8 points are 8 *
  // 96 / 72 = 10.67, rounded to 11; the other way, 16 * 72 / 96 gives 12 points.
  EXPECT_EQ(f.Height(), -11);
  f.SetHeight(-16);
  EXPECT_EQ(f.Size(), 12);
  int changes = 0;
  // The handler is attached after the size and height changes, so the count covers the style calls
  // alone.
  f.OnChange = [&](TObject*) { ++changes; };
  f.SetStyle({fsBold});
  f.SetStyle({fsBold});  // unchanged: no notification
  EXPECT_EQ(changes, 1);
  win::LOGFONTA lf{};
  ASSERT_TRUE(win::GetObjectA(f.Handle(), sizeof(lf), &lf));
  EXPECT_EQ(lf.lfWeight, 700);
}

TEST(VisualGraphics, ThemeServicesOffUntilSetAndRecorded) {
  TThemeServices* t = ThemeServices();
  // The theme object is shared, so calls recorded earlier are dropped before the exact list is
  // compared at the end.
  t->ClearCalls();
  EXPECT_FALSE(t->ThemesEnabled());
  int changes = 0;
  t->OnThemeChange = [&](TObject*) { ++changes; };
  t->SetThemesEnabled(true);
  EXPECT_TRUE(t->ThemesEnabled());
  TBitmap b;
  b.SetSize(10, 10);
  t->DrawElement(b.Canvas()->Handle(), t->GetElementDetails(teButton, 1, 2), Rect(0, 0, 10, 10));
  t->SetThemesEnabled(false);
  // The handler holds a reference to the local counter and must be detached before the test
  // returns. It goes after the second switch so that both switches are counted.
  t->OnThemeChange = nullptr;
  EXPECT_EQ(changes, 2);
  // Switching on and switching off each record the call and then the change message. The drawing
  // entry holds the element as a number, then the part 1 and state 2 passed above.
  EXPECT_EQ(t->Calls(), (std::vector<std::string>{"SetThemesEnabled 1", "ApplyThemeChange", "DrawElement 0 1 2",
                                                  "SetThemesEnabled 0", "ApplyThemeChange"}));
}

}  // namespace

namespace {

TEST(VisualGraphics, BitmapFromAResourceWithoutFileHeader) {
  // a 2 x 1 24-bit DIB: blue then red, the row padded to 8 bytes
  const unsigned char dib[] = {40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 8, 0, 0, 0,
                               0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 255, 0, 0, 0, 0, 255, 0, 0};
  win::RegisterResource(nullptr, win::RT_BITMAP, "VCLTESTBITMAP", dib, sizeof dib);
  TBitmap b;
  // The resource starts directly at the bitmap header, so the loader has to work out where the
  // pixels begin: here right after the 40 header bytes, as there is no palette.
  b.LoadFromResourceName(nullptr, "VCLTESTBITMAP");
  ASSERT_EQ(b.Width(), 2);
  ASSERT_EQ(b.Height(), 1);
  // win::RGB takes red first, whereas the stored pixel bytes run blue, green, red.
  EXPECT_EQ(win::GetPixel(b.Canvas()->Handle(), 0, 0), win::RGB(0, 0, 255));
  EXPECT_EQ(win::GetPixel(b.Canvas()->Handle(), 1, 0), win::RGB(255, 0, 0));
  EXPECT_THROW(b.LoadFromResourceName(nullptr, "VCLNOSUCHBITMAP"), EResNotFound);
}

}  // namespace
