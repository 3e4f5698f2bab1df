// Drawing schematic documents: pixels where the objects are, pictures written whole.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "host/sch_draw.h"

using namespace host;
using win::ComPtr;
namespace fs = std::filesystem;

namespace {

// One inch in host units, which is also the width and height of the sheet in most tests here.
// Fractions multiply before they divide, so kInch * 3 / 4 is exactly 7,500,000.
constexpr int32_t kInch = 10'000'000;

// Reads in binary mode, so that pictures can be compared byte by byte. A file that cannot be
// opened gives an empty string.
std::string FileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A bitmap DC of w by h white pixels.
struct Canvas {
  Canvas(int w, int h) : width(w), height(h) {
    dc = win::CreateCompatibleDC(nullptr);
    win::BITMAPINFO bi;
    bi.bmiHeader.biWidth = w;
    // A negative height puts the first row at the top, so y counts downwards in the pixels while
    // it counts upwards on the sheet.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bmp = win::CreateDIBSection(dc, &bi, win::DIB_RGB_COLORS, &bits, nullptr, 0);
    // The former bitmap is kept because the destructor has to select it back: a bitmap should not
    // be deleted while a DC holds it.
    old = win::SelectObject(dc, bmp);
    win::SelectObject(dc, win::GetStockObject(win::NULL_PEN));
    win::SelectObject(dc, win::GetStockObject(win::WHITE_BRUSH));
    // Rectangle leaves out its right and bottom edges, and with no pen the filled area is one
    // pixel smaller again. Adding 1 to both sizes makes the white reach the last column and row.
    win::Rectangle(dc, 0, 0, w + 1, h + 1);
  }
  ~Canvas() {
    win::SelectObject(dc, old);
    win::DeleteObject(bmp);
    win::DeleteDC(dc);
  }
  // Drops the top byte, leaving 0xBBGGRR: 0x0000FF is red and 0xFF0000 is blue.
  win::COLORREF At(int x, int y) const { return win::GetPixel(dc, x, y) & 0xFFFFFF; }
  // Pixels of the colour inside [x0, x1) x [y0, y1).
  int Count(int x0, int y0, int x1, int y1, win::COLORREF c) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += At(x, y) == c;
    return n;
  }
  // Pixels that are not white.
  int Inked(int x0, int y0, int x1, int y1) const {
    return (x1 - x0) * (y1 - y0) - Count(x0, y0, x1, y1, 0xFFFFFF);
  }
  int width, height;
  win::HDC dc;
  win::HBITMAP bmp;
  win::HGDIOBJ old;
};

// The parent can be a sheet, a component or a library. The object becomes a child of it, and the
// returned pointer lets the test set it up afterwards.
template <class I>
ComPtr<I> Add(SchServer& s, SchObject& to, int32_t kind) {
  ComPtr<ISch_BasicContainer> o;
  s.CreateSchObject(kind, 0, o.put());
  to.AddSchObject(o.get());
  return o.As<I>();
}

// Works on a SchServer of its own, without the client or a module. The sheet is one inch square,
// and background and template are off, so that pixels which are not white come from the objects of
// the test.
class SchDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    sheet = server.NewDocument(eSheet, "/tmp/draw.SchDoc");
    ISch_Document* d = sheet->As<ISch_Lib>();
    d->SetUseCustomSheet(true);
    d->SetCustomSheetWidth(kInch);
    d->SetCustomSheetHeight(kInch);
    options.background = false;
    options.showTemplate = false;
  }
  // The sheet drawn on 201 by 201 pixels: 50 pixels to 0.25 inch, y up.
  void Draw(Canvas& c) {
    // With 200 pixels to the inch, the point a quarter inch from the left and three quarters up
    // lands at pixel (50, 50), since 200 - 150 = 50.
    DrawSchDocument(c.dc, *sheet, server.Fonts(), SchDrawMapping::Picture(0, 0, kInch, kInch, c.width, c.height),
                    options);
  }
  SchServer server;
  SchPtr sheet;
  SchDrawOptions options;
};

}  // namespace

TEST_F(SchDraw, LineIsDrawnWhereItLies) {
  auto line = Add<ISch_Polyline>(server, *sheet, ePolyline);
  line->SetVerticesCount(2);
  // Vertices are numbered from 1.
  line->SetVertex(1, {kInch / 4, kInch * 3 / 4});  // y up: near the top of the picture
  line->SetVertex(2, {kInch * 3 / 4, kInch * 3 / 4});
  line->SetLineWidth(eLarge);  // 0.05 inch: 10 pixels
  line->SetColor(0x0000FF);
  Canvas c(201, 201);
  Draw(c);
  EXPECT_EQ(c.At(100, 50), 0x0000FFu);
  // The line lies on row 50 from column 50 to column 150. At 10 pixels thick it reaches about 5
  // rows to either side, so rows 46 and 54 are inside it and row 40 is not.
  EXPECT_EQ(c.At(60, 46), 0x0000FFu);
  EXPECT_EQ(c.At(140, 54), 0x0000FFu);
  EXPECT_EQ(c.At(100, 150), 0xFFFFFFu);  // not mirrored to the bottom
  EXPECT_EQ(c.At(100, 40), 0xFFFFFFu);   // thicker than its class
  EXPECT_EQ(c.At(30, 50), 0xFFFFFFu);    // not longer than it is
  // Equal counts mean that no red pixel lies outside the box around the line.
  EXPECT_EQ(c.Count(0, 0, 201, 201, 0x0000FF), c.Count(40, 40, 161, 61, 0x0000FF));
}

TEST_F(SchDraw, FillsFollowTheSolidSetting) {
  auto solid = Add<ISch_Rectangle>(server, *sheet, eRectangle);
  // From 0.1 to 0.4 inch: columns 20 to 80 and, with y turned over, rows 120 to 180.
  solid->SetLocation({kInch / 10, kInch / 10});
  solid->SetCorner({kInch * 4 / 10, kInch * 4 / 10});
  solid->SetIsSolid(true);
  solid->SetAreaColor(0x00FF00);
  solid->SetColor(0x000000);
  // SetIsSolid is not called on this one, so the test also relies on a new ellipse being hollow.
  // It is centred on pixel (150, 50) with a radius of 20, which puts its right edge near column
  // 170.
  auto hollow = Add<ISch_Ellipse>(server, *sheet, eEllipse);
  hollow->SetLocation({kInch * 3 / 4, kInch * 3 / 4});
  hollow->SetRadius(kInch / 10);
  hollow->SetSecondaryRadius(kInch / 10);
  hollow->SetAreaColor(0x00FF00);
  hollow->SetColor(0xFF0000);
  Canvas c(201, 201);
  Draw(c);
  EXPECT_EQ(c.At(50, 150), 0x00FF00u);   // inside the solid rectangle (lower left)
  EXPECT_GT(c.Count(17, 140, 24, 160, 0x000000), 0);  // its left edge
  EXPECT_EQ(c.At(150, 50), 0xFFFFFFu);   // inside the hollow circle (upper right)
  EXPECT_GT(c.Count(166, 45, 173, 56, 0xFF0000), 0);  // its right edge
  // The green is found within the solid rectangle's box alone, so the area colour of the hollow
  // circle was not used.
  EXPECT_EQ(c.Count(0, 0, 201, 201, 0x00FF00), c.Count(20, 120, 81, 181, 0x00FF00));
}

TEST_F(SchDraw, SelectedOnlyDrawsTheSelectionAndComponentParts) {
  auto comp = Add<ISch_Component>(server, *sheet, eSchComponent);
  // From gives the object behind the interface pointer, which Add needs as the parent.
  auto inComp = Add<ISch_Rectangle>(server, *SchObject::From(comp.get()), eRectangle);
  inComp->SetLocation({kInch / 10, kInch / 10});
  inComp->SetCorner({kInch * 3 / 10, kInch * 3 / 10});
  inComp->SetColor(0x0000FF);
  auto other = Add<ISch_Rectangle>(server, *sheet, eRectangle);
  other->SetLocation({kInch * 6 / 10, kInch * 6 / 10});
  other->SetCorner({kInch * 8 / 10, kInch * 8 / 10});
  other->SetColor(0xFF0000);
  // The selection is set on the component and not on the rectangle inside it; the rectangle has to
  // be drawn because its owner is selected.
  comp->SetSelection(true);
  options.selectedOnly = true;
  Canvas c(201, 201);
  Draw(c);
  EXPECT_GT(c.Count(0, 0, 201, 201, 0x0000FF), 0);
  EXPECT_EQ(c.Count(0, 0, 201, 201, 0xFF0000), 0);
}

TEST_F(SchDraw, TextStandsOnItsLocation) {
  ComPtr<ISch_FontManager> fm;
  server.GetFontManager(fm.put());
  auto label = Add<ISch_Label>(server, *sheet, eLabel);
  label->SetLocation({kInch / 2, kInch / 2});
  label->SetText(u"HHHH");
  label->SetFontId(fm->GetFontId(20, 0, false, false, false, false, u"Arial"));  // 0.2 inch: 40 pixels
  label->SetColor(0x000000);
  Canvas c(201, 201);
  Draw(c);
  // Above and to the right of the location, none below or to the left of it.
  EXPECT_GT(c.Inked(100, 60, 201, 101), 200);
  // The location is pixel (100, 100). Counting starts at row 102 and stops at column 99, which
  // leaves a little room for rounding at the edges.
  EXPECT_EQ(c.Inked(0, 102, 201, 201), 0);
  EXPECT_EQ(c.Inked(0, 0, 99, 201), 0);
  // Text 40 pixels high that stands on row 100 reaches up to row 60, so the rows above 55 must
  // stay white.
  EXPECT_EQ(c.Inked(0, 0, 201, 55), 0);  // no taller than its font
}

TEST_F(SchDraw, PictureFileIsWrittenWhole) {
  const fs::path dir = fs::temp_directory_path() / ("schdraw-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto line = Add<ISch_Polyline>(server, *sheet, ePolyline);
  line->SetVerticesCount(2);
  line->SetVertex(2, {kInch, kInch / 2});
  std::string error;
  ASSERT_TRUE(RenderSchDocumentPNG(*sheet, server.Fonts(), options, (dir / "a.png").string(), 300, &error)) << error;
  std::ifstream in(dir / "a.png", std::ios::binary);
  // These 24 bytes of a PNG hold the 8-byte signature, the length and type of the first chunk,
  // then the width at 16 and the height at 20.
  std::string head(24, '\0');
  in.read(head.data(), 24);
  EXPECT_EQ(head.substr(1, 3), "PNG");
  // Reads four bytes with the highest first: 0, 0, 1, 44 give 256 + 44 = 300. The cast to uint8_t
  // keeps a byte above 127 from turning negative and spoiling the other bits.
  auto be32 = [&](int at) {
    return (uint32_t(uint8_t(head[at])) << 24) | (uint32_t(uint8_t(head[at + 1])) << 16) |
           (uint32_t(uint8_t(head[at + 2])) << 8) | uint8_t(head[at + 3]);
  };
  EXPECT_EQ(be32(16), 300u);  // a square sheet: 300 by 300
  EXPECT_EQ(be32(20), 300u);

  // The folder "no" does not exist, so the picture cannot be written, and the error has to name
  // the file.
  EXPECT_FALSE(RenderSchDocumentPNG(*sheet, server.Fonts(), options, (dir / "no" / "b.png").string(), 300, &error));
  EXPECT_NE(error.find("b.png"), std::string::npos) << error;
  // Neither the good run nor the failed one may leave a partial or temporary file beside the
  // picture.
  for (const auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().filename(), "a.png");
  fs::remove_all(dir);
}

// Sheets the fuzzer found overflowing the drawing (caught by the sanitizer build) or slow to draw (a
// tiny custom sheet whose wide pens reach millions of pixels off the picture): they render.
TEST_F(SchDraw, FuzzFindingsRender) {
  const fs::path folder = fs::path(CB_SOURCE_DIR) / "tests" / "data" / "sch" / "fuzz";
  const fs::path dir = fs::temp_directory_path() / ("schfuzz-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  int rendered = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;  // the corpus below
    SchPtr doc = LoadSchFile(entry.path().string(), server.Fonts());
    ASSERT_TRUE(doc) << entry.path();
    std::string error;
    // The options are taken from the document and the server's preferences, not from the bare ones
    // that the fixture sets up.
    EXPECT_TRUE(RenderSchDocumentPNG(*doc, server.Fonts(), PictureOptions(*doc, server.Preferences()),
                                     (dir / "f.png").string(), 200, &error))
        << entry.path() << ": " << error;
    ++rendered;
  }
  // The exact count also catches missing test data. It has to be changed when a file is added to
  // the folder.
  EXPECT_EQ(rendered, 2);
  fs::remove_all(dir);
}

// The fuzzer's kept corpus (any bytes): each is refused as a damaged file, or opens and draws (the
// same in bands on threads, for a tenth of them).
TEST_F(SchDraw, FuzzCorpusOpensOrIsRefused) {
  const fs::path folder = fs::path(CB_SOURCE_DIR) / "tests" / "data" / "sch" / "fuzz" / "corpus";
  const fs::path dir = fs::temp_directory_path() / ("schcorpus-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  int files = 0, drawn = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    ++files;
    SchPtr doc;
    // A refusal must come as SchFileError with the expected words. An exception of another type is
    // not caught here and fails the test.
    try {
      doc = LoadSchFile(entry.path().string(), server.Fonts());
    } catch (const SchFileError& e) {
      EXPECT_NE(std::string(e.what()).find("is not a valid schematic file"), std::string::npos) << e.what();
      continue;
    }
    ASSERT_TRUE(doc) << entry.path();
    std::string error;
    EXPECT_TRUE(RenderSchDocumentPNG(*doc, server.Fonts(), PictureOptions(*doc, server.Preferences()),
                                     (dir / "c.png").string(), 96, &error, 1))
        << entry.path() << ": " << error;
    // The count is tested before it is raised, so the 1st, 11th and 21st drawn files are the ones
    // compared. The last argument of the call is the number of bands: 1 above, 3 here.
    if (drawn++ % 10 == 0) {
      // drawn in bands on threads: the same picture
      EXPECT_TRUE(RenderSchDocumentPNG(*doc, server.Fonts(), PictureOptions(*doc, server.Preferences()),
                                       (dir / "b.png").string(), 96, &error, 3))
          << entry.path() << ": " << error;
      // Compared inside EXPECT_TRUE so that a difference does not print two pictures' worth of
      // bytes.
      EXPECT_TRUE(FileBytes(dir / "b.png") == FileBytes(dir / "c.png")) << entry.path();
    }
  }
  // Guards against an empty corpus, and the next check against one in which every file was
  // refused.
  EXPECT_GT(files, 10);
  EXPECT_GT(drawn, 0);
  fs::remove_all(dir);
}

TEST_F(SchDraw, CadhostRendersADocument) {
  const fs::path dir = fs::temp_directory_path() / ("schrender-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  server.SaveDocument(*sheet, (dir / "r.SchDoc").string());
  // Runs the built program through the shell and returns its exit code, or -1 if it did not end by
  // itself. The settings folder lies inside the test's own folder, so the user's settings stay out
  // of it.
  auto run = [&](const std::string& args) {
    const std::string cmd = std::string(CB_BIN_DIR) + "/cadhost --quiet --settings '" + (dir / "s").string() + "' " +
                            args + " </dev/null >/dev/null 2>'" + (dir / "err").string() + "'";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(run("render '" + (dir / "r.SchDoc").string() + "' '" + (dir / "r.png").string() + "'"), 0);
  EXPECT_GT(fs::file_size(dir / "r.png"), 100u);
  // A document that does not exist gives 1 and leaves no picture, while a command line without the
  // output path gives 2.
  EXPECT_EQ(run("render '" + (dir / "none.SchDoc").string() + "' '" + (dir / "n.png").string() + "'"), 1);
  EXPECT_FALSE(fs::exists(dir / "n.png"));
  EXPECT_EQ(run("render '" + (dir / "r.SchDoc").string() + "'"), 2);
  fs::remove_all(dir);
}

TEST_F(SchDraw, LibraryPictureShowsComponentsApart) {
  SchPtr lib = server.NewDocument(eSchLib, "/tmp/draw.SchLib");
  for (const char16_t* name : {u"A", u"B", u"C"}) {
    auto comp = Add<ISch_Component>(server, *lib, eSchComponent);
    comp->SetLibraryName(name);
    auto rect = Add<ISch_Rectangle>(server, *SchObject::From(comp.get()), eRectangle);
    rect->SetLocation({-kInch / 2, -kInch / 4});  // every one at the origin
    rect->SetCorner({kInch / 2, kInch / 4});
  }
  // The components share the origin and would cover one another in a picture. The layout is a
  // separate document in which they are set apart and labelled with their names.
  SchPtr layout = SchLibraryLayout(*lib);
  ASSERT_TRUE(layout);
  std::vector<std::array<int32_t, 4>> boxes;
  std::vector<std::u16string> names;
  for (const auto& o : layout->children) {
    if (o->kind == eLabel) names.push_back(o->text());
    if (o->kind != eSchComponent) continue;
    std::array<int32_t, 4> b{};
    ASSERT_TRUE(SchObjectBounds(*o, b[0], b[1], b[2], b[3]));
    boxes.push_back(b);
  }
  // A new library already holds Component_1, so three added components give four names and four
  // boxes.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Component_1", u"A", u"B", u"C"}));
  ASSERT_EQ(boxes.size(), 4u);
  for (size_t i = 0; i < boxes.size(); ++i)
    for (size_t j = i + 1; j < boxes.size(); ++j) {
      // The bounds are left, bottom, right, top. Two boxes are apart when one ends before the
      // other begins in x or in y; boxes that share an edge count as overlapping.
      const bool apart = boxes[i][2] < boxes[j][0] || boxes[j][2] < boxes[i][0] || boxes[i][3] < boxes[j][1] ||
                         boxes[j][3] < boxes[i][1];
      EXPECT_TRUE(apart) << i << " and " << j << " overlap";
    }
  // The library itself is left as it was.
  int32_t l, b, r, t;
  // Child 0 is Component_1, so child 1 is "A". Its left edge must still be where the test put it,
  // which shows that the layout moved copies.
  SchObjectBounds(*lib->children[1], l, b, r, t);
  EXPECT_EQ(l, -kInch / 2);
}

// Where three wire ends meet a junction dot is drawn in the wire colour; where two meet, none.
TEST_F(SchDraw, JunctionsAreDrawnWhereThreeWiresMeet) {
  auto wire = [&](TLocation a, TLocation b) {
    auto w = Add<ISch_Polyline>(server, *sheet, eWire);
    w->SetVerticesCount(2);
    w->SetVertex(1, a);
    w->SetVertex(2, b);
    w->SetColor(0x0000FF);
  };
  // In pixels, three ends meet at (100, 100) and two at (50, 150). The squares counted below are
  // centred on these points.
  const TLocation three{kInch / 2, kInch / 2}, two{kInch / 4, kInch / 4};
  wire({kInch / 10, kInch / 2}, three);
  wire({kInch * 9 / 10, kInch / 2}, three);
  wire({kInch / 2, kInch * 9 / 10}, three);
  wire({kInch / 10, kInch / 4}, two);
  wire({kInch / 4, kInch / 10}, two);
  for (bool symbols : {true, false}) {
    options.connectivitySymbols = symbols;
    Canvas c(201, 201);
    Draw(c);
    // The dot is looked for in 0x800000, which differs from the 0x0000FF given to the wires, so
    // the wires themselves cannot be counted as a dot. With the symbols switched off, none may
    // appear even where three meet.
    EXPECT_EQ(c.Count(90, 90, 111, 111, 0x800000) > 0, symbols);  // y up: the middle
    EXPECT_EQ(c.Count(40, 140, 61, 161, 0x800000), 0);
    EXPECT_GT(c.Count(40, 140, 61, 161, 0x0000FF), 0);
  }
}

// A large drawing is drawn in bands on threads: the picture is the one a single thread draws, with
// objects of every kind across the bands' edges, wide pens, turned and long texts, texts past the
// common scripts, components, pins and junctions.
TEST_F(SchDraw, BandsDrawTheSamePicturesAsOneThread) {
  ISch_Document* d = sheet->As<ISch_Lib>();
  d->SetCustomSheetWidth(10 * kInch);
  d->SetCustomSheetHeight(2 * kInch);
  ComPtr<ISch_FontManager> fm;
  server.GetFontManager(fm.put());
  // The seed is fixed, so a failing drawing can be made again. The standard does not lay down the
  // exact numbers of uniform_int_distribution, so another library may give another drawing.
  std::mt19937 rng(17);
  auto any = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  auto at = [&] { return TLocation{any(0, 10 * kInch), any(0, 2 * kInch)}; };
  // Gives the new object a random place, colours and line width, whatever its kind; the caller
  // sets what is particular to it. The parent keeps the object alive after the local pointer is
  // released, so the result is a plain pointer.
  auto add = [&](SchObject& to, int32_t kind) {
    ComPtr<ISch_BasicContainer> o;
    server.CreateSchObject(kind, 0, o.put());
    to.AddSchObject(o.get());
    SchObject* obj = SchObject::From(o.get());
    obj->SetLocation(at());
    obj->SetColor(win::COLORREF(any(0, 0xFFFFFF)));
    obj->SetAreaColor(win::COLORREF(any(0, 0xFFFFFF)));
    obj->SetLineWidth(any(eSmallest, eLarge));
    return obj;
  };
  const std::u16string texts[] = {u"R1", u"A much longer label than most", u"Wide WWWWMMMM@@%%", u"\u0416\u0436 \u00c4\u00df",
                                  u"\u4e2d\u6587\u2014\u2211", u""};
  auto text = [&](SchObject& o) {
    // The upper bound must follow the array: six texts, the last of them empty, so that labels and
    // pins without text are drawn too.
    o.SetText(texts[any(0, 5)]);
    o.SetOrientation(any(0, 3));
    const int32_t sizes[] = {4, 10, 40};
    o.SetFontId(fm->GetFontId(sizes[any(0, 2)], any(0, 3) * 90, any(0, 1), any(0, 1), any(0, 1), false,
                              any(0, 1) ? u"Arial" : u"Times New Roman"));
  };
  for (int i = 0; i < 800; ++i) {
    const int32_t kinds[] = {eLine, ePolyline, eWire, eBus, ePolygon, eRectangle, eRoundRectangle, eEllipse, eArc,
                             eEllipticalArc, ePie, eLabel, eNetLabel, eJunction, ePin, eSchComponent};
    // Sixteen kinds, so indices 0 to 15. A kind added to the list needs a higher bound here and,
    // if it has a shape of its own, a case below.
    const int32_t kind = kinds[any(0, 15)];
    SchObject* o = add(*sheet, kind);
    switch (kind) {
      case eLine:
      case eRectangle:
      case eRoundRectangle:
        // The three kinds share these setters, though a plain line has no rounded corners to show.
        o->SetCorner(at());
        o->SetCornerXRadius(any(0, kInch / 4));
        o->SetCornerYRadius(any(0, kInch / 4));
        o->SetIsSolid(any(0, 1));
        o->SetLineStyle(any(0, 2));
        break;
      case ePolyline:
      case eWire:
      case eBus:
      case ePolygon: {
        // Starts at 1, so shapes with a single vertex are drawn as well.
        const int n = any(1, 12);
        o->SetVerticesCount(n);
        TLocation p = at();
        for (int k = 1; k <= n; ++k) {
          o->SetVertex(k, p);
          // A walk of up to 2 inches across and half an inch up or down per step, which can leave
          // the sheet. Twelve steps from the far edge reach 340,000,000 at most, well inside
          // int32_t.
          p = {p.X + any(-2 * kInch, 2 * kInch), p.Y + any(-kInch / 2, kInch / 2)};
        }
        o->SetIsSolid(any(0, 1));
        o->SetLineStyle(any(0, 2));
        break;
      }
      case eEllipse:
      case eArc:
      case eEllipticalArc:
      case ePie:
        o->SetRadius(any(1, kInch));
        o->SetSecondaryRadius(any(1, kInch / 2));
        // The two angles are drawn independently, so an arc may end before it starts or have both
        // angles equal.
        o->SetStartAngle(any(0, 359));
        o->SetEndAngle(any(0, 359));
        o->SetIsSolid(any(0, 1));
        break;
      case eLabel:
      case eNetLabel:
        text(*o);
        break;
      case eJunction:
        o->SetSize(any(eSmallest, eLarge));
        break;
      case ePin:
        o->SetPinLength(any(kInch / 10, kInch));
        o->SetOrientation(any(0, 3));
        o->SetName(texts[any(0, 5)]);
        o->SetDesignator(u"12");
        o->SetOuterSymbol(any(0, 1));
        o->SetElectricalType(any(0, 2));
        break;
      case eSchComponent:
        // The parts are children of the component and not of the sheet, so the bands also have to
        // cope with nested objects. Their places are random, so one component can spread over
        // several bands.
        for (int32_t part : {eRectangle, eLabel, ePin}) {
          SchObject* c = add(*o, part);
          c->SetCorner(at());
          if (part == eLabel) text(*c);
          if (part == ePin) c->SetPinLength(kInch / 2);
        }
        break;
    }
  }
  // wires meeting three at a point, on and near the bands' edges
  for (int32_t x : {0, 2 * kInch, 3 * kInch + 1, 5 * kInch, 10 * kInch / 7, 10 * kInch}) {
    // One wire comes from the left, one from the right and one from below, and they end together
    // at (x, kInch), which makes a junction there.
    for (TLocation from : {TLocation{x - kInch, kInch}, TLocation{x + kInch, kInch}, TLocation{x, 0}}) {
      SchObject* w = add(*sheet, eWire);
      w->SetVerticesCount(2);
      w->SetVertex(1, from);
      w->SetVertex(2, {x, kInch});
    }
  }
  const fs::path dir = fs::temp_directory_path() / ("schbands-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string error;
  for (bool grid : {false, true}) {
    // Background, template and grid are switched together, so the bands are compared once with the
    // bare objects and once with everything behind them.
    options.background = options.showTemplate = options.grid = grid;
    // The final 1 draws in a single band. This picture is the reference for the banded ones below.
    ASSERT_TRUE(RenderSchDocumentPNG(*sheet, server.Fonts(), options, (dir / "one.png").string(), 700, &error, 1))
        << error;
    const std::string one = FileBytes(dir / "one.png");
    // An empty or tiny reference could match by accident, so its size is checked before the
    // comparisons.
    ASSERT_GT(one.size(), 1000u);
    for (int bands : {2, 7}) {
      ASSERT_TRUE(
          RenderSchDocumentPNG(*sheet, server.Fonts(), options, (dir / "bands.png").string(), 700, &error, bands))
          << error;
      EXPECT_TRUE(FileBytes(dir / "bands.png") == one) << bands << " bands, grid " << grid;
    }
  }
  fs::remove_all(dir);
}
