// The alpha image and compressed bitmap formats, the skins in the library's module and their
// recolouring with the system colours.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "alpha_image.h"
#include "tarvexzlib.h"
#include "test_dib.h"
#include "vcl/exceptions.h"
#include "xp_control_utils.h"
#include "xp_images.h"
#include "xp_skins.h"

using namespace ctl;
using ctltest::Dib;

namespace {

// Builds the uncompressed content of an alpha image: the word n, a 40-byte header laid out like
// BITMAPINFOHEADER, then the pixels. n counts the bytes after itself, so a correct 2 by 2 image
// has 40 + 2 * 2 * 4 = 56. The arguments are written unchecked, which lets the refusal tests state
// sizes that do not match the pixels; the image size field still takes the real pixel count.
std::vector<uint8_t> AlphaContent(uint32_t n, uint32_t size, int32_t w, int32_t h, uint16_t bits, uint32_t comp,
                                  const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> v;
  // Low byte first, whatever the byte order of the machine.
  auto p32 = [&](uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
  };
  p32(n), p32(size), p32(uint32_t(w)), p32(uint32_t(h));
  v.push_back(1), v.push_back(0), v.push_back(uint8_t(bits)), v.push_back(uint8_t(bits >> 8));
  p32(comp), p32(uint32_t(pixels.size()));
  for (int i = 0; i < 4; ++i) p32(0);
  v.insert(v.end(), pixels.begin(), pixels.end());
  return v;
}

// Level 9 matches the header bytes 78 DA that the writing tests expect. compressBound gives the
// worst case, and compress2 then lowers n to the real length, so the buffer is cut afterwards.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& raw) {
  uLongf n = compressBound(uLong(raw.size()));
  std::vector<uint8_t> out(n);
  EXPECT_EQ(compress2(out.data(), &n, raw.data(), uLong(raw.size()), 9), Z_OK);
  out.resize(n);
  return out;
}

// The caller owns the stream. Writing leaves the position at the end, so it goes back to 0 or a
// reader would find nothing.
vcl::TMemoryStream* StreamOf(const std::vector<uint8_t>& bytes) {
  auto* m = new vcl::TMemoryStream;
  m->WriteBuffer(bytes.data(), int32_t(bytes.size()));
  m->SetPosition(0);
  return m;
}

// Copies from the start of the memory for the full size, so the stream's current position does not
// matter.
std::vector<uint8_t> BytesOf(vcl::TMemoryStream& m) {
  return std::vector<uint8_t>(static_cast<const uint8_t*>(m.Memory()), static_cast<const uint8_t*>(m.Memory()) + m.Size());
}

TEST(AlphaFormat, WrittenByteForByte) {
  TAlphaBitmap b;
  b.SetSize(2, 2);
  // bottom-up memory: index 0 is the bottom-left pixel; premultiplied values
  b.Bits()[0] = 0x80643219;  // a 128: (r 0x64, g 0x32, b 0x19) -> straight 199, 99, 49
  b.Bits()[1] = 0x00000000;
  b.Bits()[2] = 0xFF102030;  // top row
  b.Bits()[3] = 0xFFFFFFFF;
  vcl::TMemoryStream m;
  b.SaveToStream(&m);
  std::vector<uint8_t> z = BytesOf(m);
  ASSERT_GE(z.size(), 2u);
  // The two bytes of a zlib header: deflate with a 32K window, then the flags for the highest
  // compression level.
  EXPECT_EQ(z[0], 0x78);
  EXPECT_EQ(z[1], 0xDA);
  std::vector<uint8_t> raw(200);
  // n goes in as the room available and comes out as the bytes produced. The content here is 4 +
  // 56 = 60 bytes, so 200 leaves space to notice a result that is too long.
  uLongf n = raw.size();
  ASSERT_EQ(uncompress(raw.data(), &n, z.data(), uLong(z.size())), Z_OK);
  raw.resize(n);
  // The file stores b, g, r, a with straight colours, rows in the same bottom-up order as memory.
  // The division by alpha is cut, not rounded: 50 * 255 / 128 is 99.6 and gives 99, and 25 gives
  // 49.8 and so 49.
  std::vector<uint8_t> want = AlphaContent(56, 40, 2, 2, 32, 0,
                                           {49, 99, 199, 128, 0, 0, 0, 0, 0x30, 0x20, 0x10, 255, 255, 255, 255, 255});
  EXPECT_EQ(raw, want);
}

TEST(AlphaFormat, HandBuiltFileReadsBackPremultiplied) {
  // top row: (b 200, g 100, r 50, a 128) and transparent with colour; bottom row opaque
  std::vector<uint8_t> raw = AlphaContent(56, 40, 2, 2, 32, 0, {1, 2, 3, 255, 4, 5, 6, 255, 200, 100, 50, 128, 9, 9, 9, 0});
  // The process id keeps test runs going on at the same time from sharing a file.
  std::filesystem::path f = std::filesystem::temp_directory_path() / ("cb_alpha_" + std::to_string(getpid()) + ".img");
  {
    std::vector<uint8_t> z = Deflate(raw);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the picture opens the file.
    std::ofstream(f, std::ios::binary).write(reinterpret_cast<const char*>(z.data()), std::streamsize(z.size()));
  }
  vcl::TPicture pic;
  pic.LoadFromFile(f.string());
  auto* a = dynamic_cast<TAlphaBitmap*>(pic.Graphic());
  // The class is chosen by the picture while loading the .img file; the checks below need the
  // pointer, hence ASSERT.
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->Width(), 2);
  EXPECT_TRUE(a->HasAlpha());
  EXPECT_EQ(a->Bits()[0], 0xFF030201u);
  // Loading multiplies by alpha: 200 * 128 / 255 = 100, 100 gives 50 and 50 gives 25, so the word
  // is 80 19 32 64.
  EXPECT_EQ(a->Bits()[2], 0x80193264u);  // (100, 50, 25, 128)
  // The stored colour 9, 9, 9 is lost, because a premultiplied pixel with alpha 0 has no colour
  // left.
  EXPECT_EQ(a->Bits()[3], 0x00000000u);
  // saved and loaded again: opaque and transparent pixels exactly, partly transparent within rounding
  vcl::TMemoryStream m;
  a->SaveToStream(&m);
  m.SetPosition(0);
  TAlphaBitmap back;
  back.LoadFromStream(&m);
  EXPECT_EQ(back.Bits()[0], a->Bits()[0]);
  EXPECT_EQ(back.Bits()[3], a->Bits()[3]);
  // Dividing by alpha and multiplying again can lose one step: 100 becomes 199 in the file, and
  // 199 * 128 / 255 is 99.9. The alpha byte is compared by the same loop.
  for (int s : {0, 8, 16, 24}) EXPECT_NEAR(int((back.Bits()[2] >> s) & 0xFF), int((a->Bits()[2] >> s) & 0xFF), 1);
  std::filesystem::remove(f);
}

TEST(AlphaFormat, MalformedImagesAreRefused) {
  // Exactly the pixel data of a 2 by 2 image, so the cases that use it with that size fail for
  // their header fields and not for missing data.
  const std::vector<uint8_t> px4(16, 7);
  // The size cases aim at different checks. N = 55 is one byte short of 40 + 16. For 0x10000 by
  // 0x10000 the product 4WH is 2^34, which is 0 in 32 bits and would look small. 8000 by 8000
  // needs 256,000,000 bytes, which its N allows, so the data running out has to refuse it.
  struct Case {
    const char* what;
    std::vector<uint8_t> raw;
  } cases[] = {
      {"N below 40", AlphaContent(39, 40, 2, 2, 32, 0, px4)},
      {"header not 40", AlphaContent(56, 41, 2, 2, 32, 0, px4)},
      {"24 bits", AlphaContent(56, 40, 2, 2, 24, 0, px4)},
      {"compressed", AlphaContent(56, 40, 2, 2, 32, 3, px4)},
      {"zero width", AlphaContent(56, 40, 0, 2, 32, 0, px4)},
      {"negative height", AlphaContent(56, 40, 2, -2, 32, 0, px4)},
      {"N too small", AlphaContent(55, 40, 2, 2, 32, 0, px4)},
      {"4WH overflows", AlphaContent(56, 40, 0x10000, 0x10000, 32, 0, px4)},
      {"huge, no data", AlphaContent(0xFFFFFFF0u, 40, 8000, 8000, 32, 0, px4)},
      {"pixels cut short", AlphaContent(56, 40, 2, 2, 32, 0, std::vector<uint8_t>(15, 7))},
      {"header cut short", std::vector<uint8_t>(30, 0)},
  };
  for (const Case& c : cases) {
    // straight, through the picture data of a form, and as a damaged zlib stream
    std::unique_ptr<vcl::TMemoryStream> s(StreamOf(Deflate(c.raw)));
    TAlphaBitmap b;
    EXPECT_THROW(b.LoadFromStream(s.get()), vcl::EInvalidGraphic) << c.what;
    // Besides throwing, a refused load must not leave a half-read picture behind.
    EXPECT_TRUE(b.Empty()) << c.what;
    // Picture data in a form starts with the class name as a length byte and its characters;
    // "TAlphaBitmap" has 12.
    std::vector<uint8_t> data = {12};
    for (char ch : std::string("TAlphaBitmap")) data.push_back(uint8_t(ch));
    std::vector<uint8_t> z = Deflate(c.raw);
    data.insert(data.end(), z.begin(), z.end());
    std::unique_ptr<vcl::TMemoryStream> form(StreamOf(data));
    vcl::TPicture pic;
    EXPECT_THROW(pic.ReadData(form.get()), vcl::EInvalidGraphic) << c.what;
  }
  std::vector<uint8_t> z = Deflate(AlphaContent(56, 40, 2, 2, 32, 0, px4));
  // The content is valid here and the zlib stream itself ends halfway, so the failure comes from
  // decompression and must turn into the same exception.
  z.resize(z.size() / 2);
  std::unique_ptr<vcl::TMemoryStream> s(StreamOf(z));
  TAlphaBitmap b;
  EXPECT_THROW(b.LoadFromStream(s.get()), vcl::EInvalidGraphic);
  // through a picture file, and a damaged compressed bitmap through a form's picture data
  std::filesystem::path f = std::filesystem::temp_directory_path() / ("cb_bad_" + std::to_string(getpid()) + ".img");
  std::vector<uint8_t> bad = Deflate(AlphaContent(56, 40, 0x10000, 0x10000, 32, 0, px4));
  std::ofstream(f, std::ios::binary).write(reinterpret_cast<const char*>(bad.data()), std::streamsize(bad.size()));
  vcl::TPicture pic;
  EXPECT_THROW(pic.LoadFromFile(f.string()), vcl::EInvalidGraphic);
  std::filesystem::remove(f);
  // The length of "TCompressedBitmap" is 17. The data after the name is the halved stream z from
  // above.
  std::vector<uint8_t> data = {17};
  for (char ch : std::string("TCompressedBitmap")) data.push_back(uint8_t(ch));
  data.insert(data.end(), z.begin(), z.end());
  std::unique_ptr<vcl::TMemoryStream> form(StreamOf(data));
  EXPECT_THROW(pic.ReadData(form.get()), vcl::EInvalidGraphic);
}

TEST(AlphaBitmap, DisabledGrey) {
  // The expected values fit 128 + lum / 2: black gives 128, red with 76 gives 166 and white stays
  // 255. The result is then multiplied by alpha, so black at alpha 0x40 becomes 128 * 64 / 255 =
  // 32, or 0x20.
  EXPECT_EQ(AlphaDisabledPixel(0xFF000000), 0xFF808080u);
  EXPECT_EQ(AlphaDisabledPixel(0xFFFFFFFF), 0xFFFFFFFFu);
  EXPECT_EQ(AlphaDisabledPixel(0xFFFF0000), 0xFFA6A6A6u);  // red: lum 76 -> 166
  EXPECT_EQ(AlphaDisabledPixel(0x00123456), 0x00123456u);  // transparent: untouched
  EXPECT_EQ(AlphaDisabledPixel(0x40000000), 0x40202020u);  // alpha kept: 128 premultiplied by 64
  EXPECT_EQ(AlphaDisabledPixel(0x40404040), 0x40404040u);  // partly transparent white stays white
  TAlphaBitmap b;
  // New pixels start as opaque black, which the check on b further down relies on.
  b.SetSize(1, 1);
  TAlphaBitmap copy;
  copy.Assign(&b);
  copy.SetDisabled(true);
  EXPECT_TRUE(copy.Disabled());
  EXPECT_EQ(copy.Bits()[0], 0xFF808080u);
  EXPECT_EQ(b.Bits()[0], 0xFF000000u);  // copies share nothing
  // Greying rewrites the pixels, so switching it off does not bring the old colours back.
  copy.SetDisabled(false);
  EXPECT_EQ(copy.Bits()[0], 0xFF808080u);
}

TEST(AlphaBitmap, PlainBitmapDrawsThroughTheColourKey) {
  vcl::TBitmap bmp;
  bmp.SetSize(3, 2);
  // Magenta covers the whole bitmap except one pixel and acts as the colour key, so a drawing over
  // green should change that one pixel alone.
  bmp.Canvas()->Brush()->SetColor(0xFF00FF);
  bmp.Canvas()->FillRect(vcl::TRect(0, 0, 3, 2));
  // Colours here are 0x00BBGGRR, so this is red.
  bmp.Canvas()->SetPixels(1, 0, 0x0000FF);
  TAlphaBitmap a;
  a.Assign(&bmp);
  EXPECT_FALSE(a.HasAlpha());
  EXPECT_TRUE(a.Transparent());
  Dib d(3, 2);
  d.Fill(0x00FF00);
  vcl::TCanvas c;
  c.SetHandle(d.dc);
  a.Draw(&c, 0, 0);
  // Lets go of the device context, which came from d and not from the canvas.
  c.SetHandle(nullptr);
  EXPECT_EQ(d.At(1, 0), 0x0000FFu);
  EXPECT_EQ(d.At(0, 0), 0x00FF00u);
  EXPECT_EQ(d.At(2, 1), 0x00FF00u);
  EXPECT_EQ(a.Bits()[0] >> 24, 0u);  // the key colour's alpha
  uint16_t fmt = 0;
  win::HANDLE data = nullptr;
  win::HPALETTE pal = nullptr;
  // The three variables are just there to be passed; the call is refused with an exception.
  EXPECT_THROW(a.SaveToClipboardFormat(fmt, data, pal), vcl::EInvalidGraphicOperation);
}

// Rows lie bottom-up in memory, so the old row keeps index 0 and 1 and the added rows follow it.
// At 2 by 11 there are 22 pixels, and those from index 2 on must be opaque black.
TEST(AlphaBitmap, GrowingKeepsThePictureAtTheBottom) {
  TAlphaBitmap b;
  b.SetSize(2, 1);
  b.Bits()[0] = 0xFF112233;
  b.SetHeight(11);
  ASSERT_EQ(b.Height(), 11);
  EXPECT_EQ(b.Bits()[0], 0xFF112233u);
  for (int i = 2; i < 22; ++i) EXPECT_EQ(b.Bits()[i], 0xFF000000u);
}

TEST(CompressedBitmap, BmpFilesAndCompressedData) {
  vcl::TBitmap plain;
  plain.SetSize(4, 3);
  plain.Canvas()->SetPixels(2, 1, 0x123456);
  vcl::TMemoryStream bm;
  plain.SaveToStream(&bm);
  // a .bmp file is an ordinary BMP read by the compressed class
  std::filesystem::path f = std::filesystem::temp_directory_path() / ("cb_cbmp_" + std::to_string(getpid()) + ".bmp");
  plain.SaveToFile(f.string());
  vcl::TPicture pic;
  pic.LoadFromFile(f.string());
  ASSERT_NE(dynamic_cast<TCompressedBitmap*>(pic.Graphic()), nullptr);
  EXPECT_EQ(pic.Width(), 4);
  std::filesystem::remove(f);
  // its streamed data is a zlib stream of the class library's bitmap data
  TCompressedBitmap cb;
  cb.Assign(&plain);
  vcl::TMemoryStream data;
  // WriteData and ReadData are the form's way in and out, unlike SaveToStream, which wrote the
  // plain BMP into bm above.
  cb.WriteData(&data);
  std::vector<uint8_t> z = BytesOf(data);
  EXPECT_EQ(z[0], 0x78);
  EXPECT_EQ(z[1], 0xDA);
  data.SetPosition(0);
  TCompressedBitmap back;
  back.ReadData(&data);
  EXPECT_EQ(back.Canvas()->Pixels(2, 1), 0x123456u);
  // "BM" streams and streams with a size before "BM" load as plain bitmaps into an alpha bitmap
  for (bool sized : {false, true}) {
    vcl::TMemoryStream s;
    if (sized) {
      // The size is a 32-bit number directly in front of "BM"; the reader has to tell the two
      // layouts apart from the first bytes.
      int32_t n = int32_t(bm.Size());
      s.WriteBuffer(&n, 4);
    }
    s.WriteBuffer(bm.Memory(), int32_t(bm.Size()));
    s.SetPosition(0);
    TAlphaBitmap a;
    a.LoadFromStream(&s);
    EXPECT_EQ(a.Width(), 4) << sized;
  }
  // damaged: refused as an invalid graphic
  std::vector<uint8_t> bad = z;
  bad.resize(bad.size() / 2);
  std::unique_ptr<vcl::TMemoryStream> s(StreamOf(bad));
  TCompressedBitmap broken;
  EXPECT_THROW(broken.ReadData(s.get()), vcl::EInvalidGraphic);
  // This zlib stream is whole, but its content announces 9 bytes and holds 5, so the error is
  // found after decompression succeeded.
  std::unique_ptr<vcl::TMemoryStream> junk(StreamOf(Deflate({9, 0, 0, 0, 'B', 'M', 1, 2, 3})));
  EXPECT_THROW(broken.ReadData(junk.get()), vcl::EInvalidGraphic);
}

TEST(Skins, EveryImageOfTheTableLoadsFromTheLibrarysModule) {
  struct Case {
    // Names with the expected size of the whole image. Where a skin has several states, they are
    // stacked vertically: XPRADIOBUTTON is 13 by 104, eight cells of 13.
    const char* name;
    int w, h;
  } cases[] = {{"XPPUSHBUTTON", 20, 115},      {"XPCHECKBOX", 13, 156},       {"XPRADIOBUTTON", 13, 104},
               {"XPSPINBTNUP", 15, 64},        {"XPSPINBTNDOWN", 15, 64},     {"XPSPINBTNLEFT", 15, 64},
               {"XPSPINBTNRIGHT", 15, 64},     {"XPSPINGLYPHUP", 7, 24},      {"XPSPINGLYPHDOWN", 7, 24},
               {"XPSPINGLYPHLEFT", 6, 28},     {"XPSPINGLYPHRIGHT", 6, 28},   {"XPSPEEDBTN", 20, 138},
               {"XPSPEEDSPLIT", 24, 138},      {"XPSPEEDDROPDOWN", 11, 138},  {"STDSCROLLPATTERN", 8, 8},
               {"TABPANEEDGE", 48, 48},        {"TABITEMTOP", 18, 90},        {"TABITEMTOPBOTH", 18, 90},
               {"TABITEMTOPLEFT", 18, 90},     {"TABITEMTOPRIGHT", 18, 90},   {"FRAMECAPTION", 66, 58},
               {"FRAMELEFT", 5, 62},           {"FRAMERIGHT", 5, 62},         {"FRAMEBOTTOM", 49, 10},
               {"CAPTIONBUTTON", 21, 168},     {"CLOSEBUTTON", 21, 168},      {"CLOSEBUTTONGLYPH", 13, 104},
               {"HELPBUTTONGLYPH", 13, 104},   {"MAXBUTTONGLYPH", 13, 104},   {"MINBUTTONGLYPH", 13, 104},
               {"RESTOREBUTTONGLYPH", 13, 104}, {"TABBACKGROUND", 10, 600}};
  for (const Case& c : cases) {
    TAlphaImage im(c.name);
    EXPECT_EQ(im.Width(), c.w) << c.name;
    EXPECT_EQ(im.Height(), c.h) << c.name;
  }
  // Ties this table to the library's own count, so adding a skin there fails here until it gets a
  // row.
  EXPECT_EQ(kSkinResourceCount, int(std::size(cases)));
  EXPECT_NE(FindResourceModule("XPPUSHBUTTON", win::RT_RCDATA), nullptr);
  // Looking up an unknown name gives null, while constructing an image from it throws.
  EXPECT_EQ(FindResourceModule("NOSUCHSKIN", win::RT_RCDATA), nullptr);
  EXPECT_THROW(TAlphaImage("NOSUCHSKIN"), vcl::EResNotFound);
  // pieces drawn without alpha are opaque; a push-button corner is transparent
  TAlphaImage caption("FRAMECAPTION"), push("XPPUSHBUTTON");
  // Walks one column down the full height of 58, so a single translucent row is caught and named.
  for (int y = 0; y < 58; ++y) ASSERT_EQ(caption.Pixel(30, y) >> 24, 255u) << y;
  EXPECT_LT(push.Pixel(0, 0) >> 24, 128u);
  EXPECT_EQ(push.Pixel(10, 11) >> 24, 255u);
}

TEST(Skins, SystemColourChangeRecoloursCachedImages) {
  TAlphaImage* cached = nullptr;
  // Creates the image through the cache, which is what makes it follow system colour changes. The
  // one made directly in the next line stays outside it.
  CreateXPAlphaImage(cached, "STDSCROLLPATTERN");
  TAlphaImage own("STDSCROLLPATTERN");
  // Turns a 0x00BBGGRR colour into an opaque 0xAARRGGBB pixel by swapping red and blue. ColorToRGB
  // comes first because names such as clBtnFace stand for system colours.
  auto bgr = [](vcl::TColor c) {
    c = vcl::ColorToRGB(c);
    return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  };
  EXPECT_EQ(cached->Pixel(0, 0), bgr(vcl::clBtnHighlight));
  EXPECT_EQ(cached->Pixel(1, 0), bgr(vcl::clBtnFace));
  int index = win::COLOR_BTNFACE;
  win::COLORREF before = win::GetSysColor(index), face = 0x345678;
  win::SetSysColors(1, &index, &face);
  // 0x345678 has red 0x78, green 0x56 and blue 0x34. The image is already recoloured when
  // SetSysColors returns, as no messages are pumped in between.
  EXPECT_EQ(cached->Pixel(1, 0), 0xFF785634u);  // the new face colour
  EXPECT_EQ(own.Pixel(1, 0), 0xFFC0C0C0u);      // not cached: the resource's colours
  // The system colours are shared with the tests that follow, so the old one is put back.
  win::SetSysColors(1, &index, &before);
  EXPECT_EQ(cached->Pixel(1, 0), bgr(vcl::clBtnFace));
  // FreeXPAlphaImage sets the pointer to null, so the address is kept for searching the cache. It
  // is compared, not dereferenced.
  TAlphaImage* was = cached;
  FreeXPAlphaImage(cached);
  EXPECT_EQ(std::count(XPAlphaImageCache().begin(), XPAlphaImageCache().end(), was), 0);
  EXPECT_EQ(cached, nullptr);
}

}  // namespace

namespace {

// What the readers' fuzzer kept (its seeds and any crashers) loads or is refused as a graphic error.
TEST(AlphaFormat, FuzzFixturesLoadOrFailCleanly) {
  int files = 0, loaded = 0;
  for (const char* dir : {"corpus", "crashers"}) {
    std::filesystem::path root = std::filesystem::path(CB_TEST_DATA) / "images" / "fuzz" / dir;
    // A missing folder is skipped; the minimum of files checked at the end keeps the test from
    // passing without input.
    if (!std::filesystem::exists(root)) continue;
    for (const auto& e : std::filesystem::directory_iterator(root)) {
      std::ifstream in(e.path(), std::ios::binary);
      // The extra parentheses round the first argument are needed: without them the line would
      // declare a function.
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      ++files;
      // EInvalidGraphic is the one accepted failure. Another exception leaves the test body and
      // fails it.
      try {
        std::unique_ptr<vcl::TMemoryStream> s(StreamOf(bytes));
        TAlphaBitmap a;
        a.LoadFromStream(s.get());
        ++loaded;
      } catch (const vcl::EInvalidGraphic&) {
      }
      // The second reader gets the same bytes in a stream and try block of its own, so it runs
      // even when the first reader refused them.
      try {
        std::unique_ptr<vcl::TMemoryStream> s(StreamOf(bytes));
        TCompressedBitmap b;
        b.ReadData(s.get());
      } catch (const vcl::EInvalidGraphic&) {
      }
    }
  }
  EXPECT_GE(files, 5);
  EXPECT_GE(loaded, 4);  // the seeds are good pictures
}

}  // namespace

namespace {

// The disabled grey over the dialog face, enlarged, to look at the anti-aliased edges.
TEST(AlphaBitmap, DisabledPicture) {
  TAlphaImage radio("XPRADIOBUTTON");
  TAlphaBitmap b;
  b.SetSize(radio.Width(), radio.Height());
  // Both classes keep 4 bytes a pixel in one block, so with equal sizes the pixels can be copied
  // in one go.
  std::memcpy(b.Bits(), radio.Bits(), size_t(radio.Width()) * size_t(radio.Height()) * 4);
  b.SetDisabled(true);
  const int scale = 6;
  // Two enlarged cells of 13 * 6 = 78 pixels with a gap of 10 make 166 across, which is where the
  // second one ends.
  Dib d(radio.Width() * scale * 2 + 10, 26 * scale);
  d.Fill(win::RGB(236, 233, 216));
  vcl::TCanvas c;
  c.SetHandle(d.dc);
  // checked normal (cell 4) as it is and greyed
  b.DrawRect(&c, vcl::TRect(0, 52, 13, 65), vcl::TRect(0, 0, 13 * scale, 13 * scale));
  // Filled from the radio image again, since b already holds the greyed pixels.
  TAlphaBitmap plain;
  plain.SetSize(radio.Width(), radio.Height());
  std::memcpy(plain.Bits(), radio.Bits(), size_t(radio.Width()) * size_t(radio.Height()) * 4);
  plain.DrawRect(&c, vcl::TRect(0, 52, 13, 65), vcl::TRect(13 * scale + 10, 0, 26 * scale + 10, 13 * scale));
  c.SetHandle(nullptr);
  std::filesystem::create_directories(std::filesystem::path(CB_BIN_DIR) / "pictures");
  // The test can check that the file was written; how the edges look is for a person to judge.
  EXPECT_TRUE(win::SaveDCPNG(d.dc, (std::filesystem::path(CB_BIN_DIR) / "pictures" / "disabled_grey.png").string()));
}

}  // namespace
