// Schematic documents saved and opened again; damaged files refused.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

#include "host/sch_server.h"

using namespace host;
using win::ComPtr;
namespace fs = std::filesystem;

namespace {

// Checks the text form of schematic sheets and libraries: what is built through the interfaces is
// saved, opened again in a second server and compared, mostly as the text FormatSchDocument gives
// for both. Faulty texts have to end in SchFileError and leave the open documents, the font table
// and the file untouched. Other tests make a save fail or find a leftover temporary, and feed the
// same content through the different ways of reading and writing (compact or spaced, from memory
// or from a file, whole or in parts), which must agree down to the message. Tests on files work in
// a directory of their own, so they can also assert that nothing else is left in it.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces whatever the file held. Binary mode keeps line breaks as given, so a later ReadAll can
// be compared byte for byte with the text passed in.
void WriteAll(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// Creates an object by its kind number and hands it back through the interface I. The kind and the
// interface are named separately by the caller and have to belong together, as eArc with ISch_Arc.
template <class I>
ComPtr<I> Make(SchServer& s, int32_t kind) {
  ComPtr<ISch_BasicContainer> o;
  s.CreateSchObject(kind, 0, o.put());
  return o.As<I>();
}

// Gives a test an empty directory whose name joins the process id and the test name, so test runs
// side by side do not meet in the same files.
class SchFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("schfile-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process id can come round again after a run that was killed before TearDown. Leftover
    // files would upset the tests that list the directory, so it is cleared first.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

// A sheet with one object of each kind the import makes, and a few more.
SchPtr FillSheet(SchServer& s, const std::string& path) {
  // The document is bound to the path here, but nothing is written until the caller saves it.
  SchPtr sheet = s.NewDocument(eSheet, path);
  ISch_Document* d = sheet->As<ISch_Lib>();
  d->SetUseCustomSheet(true);
  d->SetCustomSheetWidth(123'000'000);
  d->SetCustomSheetHeight(77'000'000);
  d->SetTitleBlockOn(false);

  // The order in which objects are added is the order of the sheet's children, and the tests index
  // into it: rectangle 0, polyline 1, arc 2, label 3, component 4, junction 5. Add new objects at
  // the end or adjust those indexes.
  auto rect = Make<ISch_Rectangle>(s, eRectangle);
  rect->SetLocation({1000, 2000});
  rect->SetCorner({3000, 4000});
  rect->SetIsSolid(true);
  rect->SetLineWidth(eLarge);
  rect->SetColor(0x123456);
  rect->SetAreaColor(0x654321);
  d->AddSchObject(rect.get());

  auto poly = Make<ISch_Polyline>(s, ePolyline);
  // The count is set before the vertices are filled in, and vertices are numbered from 1, so 3 is
  // the last one here.
  poly->SetVerticesCount(3);
  poly->SetVertex(1, {0, 0});
  poly->SetVertex(2, {-5, 10});
  // Both coordinates lie close to the ends of the 32-bit range (about 2.147 billion either way),
  // so a detour through a narrower or less exact type would show when the vertex is read back.
  poly->SetVertex(3, {2'000'000'000, -2'000'000'000});
  poly->SetLineStyle(eLineStyleDashed);
  d->AddSchObject(poly.get());

  auto arc = Make<ISch_EllipticalArc>(s, eEllipticalArc);
  arc->SetLocation({500, 600});
  arc->SetRadius(70);
  arc->SetSecondaryRadius(30);
  arc->SetStartAngle(12.5);
  arc->SetEndAngle(300.25);
  d->AddSchObject(arc.get());

  ComPtr<ISch_FontManager> fm;
  s.GetFontManager(fm.put());
  auto label = Make<ISch_Label>(s, eLabel);
  label->SetLocation({7, 8});
  // Mixes characters that take two bytes in UTF-8 with one beyond U+FFFF, which takes four bytes
  // there and a surrogate pair in UTF-16. Both conversions are put to use on saving and opening.
  label->SetText(u"Gr\u00fc\u00dfe \u03a9 \U0001F600");
  // The font manager turns a description into an id, and the label stores just that id. The four
  // flags are underline, italic, bold and strikeout, in the order GetFontSpec returns them.
  label->SetFontId(fm->GetFontId(14, 90, true, false, true, false, u"Arial"));
  label->SetOrientation(1);
  d->AddSchObject(label.get());

  auto comp = Make<ISch_Component>(s, eSchComponent);
  comp->SetLibraryName(u"Block");
  comp->SetUniqueId(u"ABCDEFGH");
  comp->SetComponentOption(1);
  ComPtr<ISch_Designator> des;
  // The designator is asked for, not created: a component comes with one, and with a comment,
  // which is why it ends up with four children although two are added here.
  comp->GetDesignator(des.put());
  des->SetText(u"U1");
  auto pin = Make<ISch_Pin>(s, ePin);
  pin->SetOrientation(2);
  pin->SetOuterSymbol(ePinSymbolDot);
  pin->SetElectricalType(ePinOutput);
  comp->AddSchObject(pin.get());
  auto ell = Make<ISch_Ellipse>(s, eEllipse);
  ell->SetRadius(40);
  ell->SetSecondaryRadius(20);
  ell->SetOwnerPartId(1);
  comp->AddSchObject(ell.get());
  d->AddSchObject(comp.get());

  auto junction = Make<ISch_Junction>(s, eJunction);
  junction->SetSize(eMedium);
  d->AddSchObject(junction.get());
  return sheet;
}

}  // namespace

TEST_F(SchFile, SheetSavedAndOpenedAgainHasTheSameObjects) {
  const std::string path = (dir / "board.SchDoc").string();
  std::string saved;
  {
    // The inner scope destroys the first server before the file is opened, so the objects found
    // later can come from the file alone.
    SchServer s;
    SchPtr sheet = FillSheet(s, path);
    s.SaveDocument(*sheet);
    // A successful save clears the changed mark; FailedSaveKeepsTheOldFile checks the opposite
    // case.
    EXPECT_FALSE(sheet->more().changed);
    saved = FormatSchDocument(*sheet, s.Fonts());
  }
  SchServer other;  // a fresh server: font ids must be mapped, not copied
  // Taking an id for another font first shifts the numbering, so Arial need not get the id it had
  // in the first server. The texts compared next can be equal only if the ids written do not
  // depend on a server's own table.
  other.Fonts().GetFontId(8, 0, false, false, false, false, u"Courier New");
  SchPtr again = other.OpenDocument(path);
  EXPECT_EQ(FormatSchDocument(*again, other.Fonts()), saved);

  // Spot checks through the interfaces.
  ASSERT_EQ(again->children.size(), 6u);
  int32_t w = 0;
  again->As<ISch_Lib>()->GetSheetSizeX(w);
  EXPECT_EQ(w, 123'000'000);
  auto poly = SchPtr(again->children[1]).As<ISch_Polyline>();
  ASSERT_TRUE(poly);
  TLocation v;
  poly->GetVertex(3, v);
  EXPECT_EQ(v, (TLocation{2'000'000'000, -2'000'000'000}));
  auto label = SchPtr(again->children[3]).As<ISch_Label>();
  std::u16string text;
  label->GetText(text);
  EXPECT_EQ(text, u"Gr\u00fc\u00dfe \u03a9 \U0001F600");
  int32_t id = 0, size = 0, rot = 0;
  label->GetFontId(id);
  // The flags start as the opposite of what is expected, and size and rotation as 0, so an output
  // that the call leaves unset cannot pass by chance.
  bool u = false, i = true, b = false, so = true;
  std::u16string face;
  ASSERT_EQ(other.Fonts().GetFontSpec(id, size, rot, u, i, b, so, face), win::S_OK);
  EXPECT_EQ(std::tie(size, rot, u, i, b, so), std::make_tuple(14, 90, true, false, true, false));
  EXPECT_EQ(face, u"Arial");
  auto comp = SchPtr(again->children[4]).As<ISch_Component>();
  ComPtr<ISch_Designator> des;
  comp->GetDesignator(des.put());
  ASSERT_TRUE(des);
  des->GetText(text);
  EXPECT_EQ(text, u"U1");
  EXPECT_EQ(again->children[4]->children.size(), 4u);  // designator, comment, pin, ellipse
}

// Covers what a library adds to a sheet: its components by name, the lock state, and fetching one
// component straight from the file.
TEST_F(SchFile, LibrarySavedAndOpenedAgainKeepsItsComponents) {
  const std::string path = (dir / "parts.SchLib").string();
  {
    SchServer s;
    SchPtr lib = s.NewDocument(eSchLib, path);
    auto comp = Make<ISch_Component>(s, eSchComponent);
    comp->SetLibraryName(u"Resistor");
    auto rect = Make<ISch_Rectangle>(s, eRectangle);
    rect->SetCorner({100, 40});
    comp->AddSchObject(rect.get());
    lib->As<ISch_Lib>()->AddComponent(comp.get());
    lib->As<ISch_Lib>()->SetLockState(true);
    s.SaveDocument(*lib);
  }
  SchServer s;
  SchPtr lib = s.OpenDocument(path);
  EXPECT_EQ(lib->kind, eSchLib);
  EXPECT_TRUE(lib->more().locked);
  // One component was added but two come back, because a new library already starts with an empty
  // Component_1 in front.
  ASSERT_EQ(lib->children.size(), 2u);
  EXPECT_EQ(lib->children[0]->more().libraryName, u"Component_1");
  EXPECT_EQ(lib->children[1]->more().libraryName, u"Resistor");
  // A component comes from the file even when the library is not open.
  SchServer fresh;
  ComPtr<ISch_Component> c;
  // The name is given in lower case while the file has "Resistor", so the lookup has to ignore
  // case. Loading a component must not leave the library among the open documents either.
  fresh.LoadLibraryComponent(u"resistor", FromUtf8(path), c.put());
  ASSERT_TRUE(c);
  EXPECT_TRUE(fresh.Documents().empty());
}

// One good document is opened first and stays open while the faulty texts are tried on the same
// server, so any trace a refused file leaves in the document list or font table adds up and is
// noticed.
TEST_F(SchFile, DamagedFilesAreRefusedAndChangeNothing) {
  // Serves as the document that opens and as raw material for two faults: cut in half, and
  // followed by a second "{}".
  const std::string good =
      R"({"format":"cadhost-schematic","version":1,"kind":"Sheet","fonts":[{"id":3,"size":9,"name":"Arial"}],)"
      R"("objects":[{"kind":"Label","location":[1,2],"text":"x","fontId":3}]})";
  // Range faults are about the far end of an object, not just its location. A pin at x 2147483647
  // with length 1 would end at 2147483648, one past the range; an arc at y -2147483000 with radius
  // 1000 would reach -2147484000. A radius counts by its size, so the ellipse at y 2147483000 with
  // -1000 reaches 2147484000 and is refused as well.
  struct Case {
    const char* what;
    // The complete file content. Three cases list Arial in sizes 77, 78 and 79, which the good
    // document does not use: its size 9 is in the table already, so only a new size would raise
    // the font count if fonts were registered before the whole text has proved sound.
    std::string text;
  } cases[] = {
      {"truncated", good.substr(0, good.size() / 2)},
      {"empty", ""},
      {"not ours", R"({"format":"other","version":1,"kind":"Sheet"})"},
      {"future version", R"({"format":"cadhost-schematic","version":2,"kind":"Sheet"})"},
      {"unknown document kind", R"({"format":"cadhost-schematic","version":1,"kind":"Board"})"},
      {"unknown object kind",
       R"({"format":"cadhost-schematic","version":1,"kind":"Sheet","objects":[{"kind":"Teapot","location":[0,0]}]})"},
      {"location not a pair",
       R"({"format":"cadhost-schematic","version":1,"kind":"Sheet","objects":[{"kind":"Arc","location":[0]}]})"},
      {"coordinate too large",
       R"({"format":"cadhost-schematic","version":1,"kind":"Sheet","objects":[{"kind":"Arc","location":[0,3000000000]}]})"},
      {"pin end past the coordinate range",
       R"({"format":"cadhost-schematic","version":1,"kind":"Sheet","objects":[{"kind":"Pin","location":[2147483647,0],"length":1}]})"},
      {"pin end past the coordinate range, turned",
       R"({"format":"cadhost-schematic","version":1,"kind":"Sheet","objects":[{"kind":"Pin","location":[0,-2147483648],"length":1,"orientation":3}]})"},
      {"arc radius past the coordinate range",
       R"({"format":"cadhost-schematic","version":1,"kind":"Sheet","objects":[{"kind":"Arc","location":[0,-2147483000],"radius":1000}]})"},
      {"ellipse secondary radius past the coordinate range",
       R"({"format":"cadhost-schematic","version":1,"kind":"Sheet","objects":[{"kind":"Ellipse","location":[0,2147483000],"radius":5,"secondaryRadius":-1000}]})"},
      {"width class out of range",
       R"({"format":"cadhost-schematic","version":1,"kind":"Sheet","objects":[{"kind":"Arc","location":[0,0],"lineWidth":4}]})"},
      {"font id not listed",
       R"({"format":"cadhost-schematic","version":1,"kind":"Sheet","objects":[{"kind":"Label","location":[0,0],"fontId":9}]})"},
      {"children of a polyline",
       R"({"format":"cadhost-schematic","version":1,"kind":"Sheet","objects":[{"kind":"Polyline","location":[0,0],"children":[]}]})"},
      {"text not a string",
       R"({"format":"cadhost-schematic","version":1,"kind":"Sheet","objects":[{"kind":"Label","location":[0,0],"text":5}]})"},
      {"custom sheet without size",
       R"({"format":"cadhost-schematic","version":1,"kind":"Sheet","sheet":{"useCustomSheet":true}})"},
      {"text after the document", good + "{}"},
      {"text not closed", R"({"format":"cadhost-schematic","version":1,"kind":"Sheet","objects":[{"kind":"Label)"},
      {"bad escape", R"({"format":"cadhost-schematic","version":1,"kind":"Sheet","x":"\q"})"},
      {"control character in a text", "{\"format\":\"cadhost-schematic\",\"version\":1,\"kind\":\"Sheet\",\"x\":\"a\tb\"}"},
      {"damaged member nobody reads", R"({"format":"cadhost-schematic","version":1,"kind":"Sheet","x":[1,{"a":tru}]})"},
      {"real number for a whole one",
       R"({"format":"cadhost-schematic","version":1,"kind":"Sheet","objects":[{"kind":"Arc","location":[0,0],"radius":1.0}]})"},
      {"whole number past 64 bits",
       R"({"format":"cadhost-schematic","version":1,"kind":"Sheet","objects":[{"kind":"Arc","location":[0,0],"color":99999999999999999999}]})"},
      {"angle not finite",
       R"({"format":"cadhost-schematic","version":1,"kind":"Sheet","objects":[{"kind":"Arc","location":[0,0],"endAngle":1e999}]})"},
      {"bad number", R"({"format":"cadhost-schematic","version":1,"kind":"Sheet","objects":[{"kind":"Arc","location":[0,-]}]})"},
      {"a used font, then a faulty object",
       R"({"format":"cadhost-schematic","version":1,"kind":"Sheet","fonts":[{"id":3,"size":77,"name":"Arial"}],)"
       R"("objects":[{"kind":"Label","location":[1,2],"fontId":3},{"kind":"Arc","location":[0]}]})"},
      {"a used font, then a syntax fault",
       R"({"format":"cadhost-schematic","version":1,"kind":"Sheet","fonts":[{"id":3,"size":78,"name":"Arial"}],)"
       R"("objects":[{"kind":"Label","location":[1,2],"fontId":3},{"kind":"Arc","location":[0,]}]})"},
      {"good objects, then a faulty top level",
       R"({"format":"cadhost-schematic","fonts":[{"id":3,"size":79,"name":"Arial"}],)"
       R"("objects":[{"kind":"Label","location":[1,2],"fontId":3}],"version":1,"kind":"Board"})"},
      {"damaged font list after a good object",
       R"({"format":"cadhost-schematic","version":1,"kind":"Sheet","objects":[{"kind":"Label","location":[1,2],"fontId":3}],)"
       R"("fonts":[{"id":3,"size":9,"name":"Arial"},{"size":3}]})"},
  };
  // Deep nesting must not exhaust the stack.
  std::string deep = R"({"format":"cadhost-schematic","version":1,"kind":"Sheet","objects":[)";
  // 5000 components, one inside the other. The second loop closes them again and the last "]}"
  // ends the list and the document, so the brackets balance and the depth is what has to be
  // refused.
  for (int i = 0; i < 5000; ++i) deep += R"({"kind":"SchComponent","location":[0,0],"children":[)";
  for (int i = 0; i < 5000; ++i) deep += "]}";
  deep += "]}";

  SchServer s;
  const std::string okPath = (dir / "ok.SchDoc").string();
  WriteAll(okPath, good);
  // Has to come before the font count is taken: opening this file registers its font and makes it
  // the current document, and both are compared against afterwards.
  SchPtr ok = s.OpenDocument(okPath);
  ASSERT_EQ(ok->children.size(), 1u);
  const std::string okBefore = FormatSchDocument(*ok, s.Fonts());
  int32_t fontsBefore = 0;
  s.Fonts().GetFontCount(fontsBefore);

  // Writes the text to the same bad.SchDoc each time and expects SchFileError with the file name
  // in its message. Another type of exception is not caught here and fails the test.
  auto check = [&](const std::string& what, const std::string& text) {
    const std::string path = (dir / "bad.SchDoc").string();
    WriteAll(path, text);
    int32_t fontsNow = 0;
    try {
      s.OpenDocument(path);
      // Records the failure without leaving the function, so the checks on the server's state
      // below still run for this case.
      ADD_FAILURE() << what << ": opened";
    } catch (const SchFileError& e) {
      EXPECT_NE(std::string(e.what()).find("bad.SchDoc"), std::string::npos) << what << ": " << e.what();
    }
    // The one document is ok.SchDoc, opened before the cases.
    EXPECT_EQ(s.Documents().size(), 1u) << what;
    EXPECT_FALSE(s.FindDocument(path)) << what;
    EXPECT_EQ(ReadAll(path), text) << what;  // the file is left as it was
    s.Fonts().GetFontCount(fontsNow);
    EXPECT_EQ(fontsNow, fontsBefore) << what;  // and the font table too
  };
  for (const Case& c : cases) check(c.what, c.text);
  check("nested too deeply", deep);
  // The document that stayed open still formats to the same text, so no refused file altered its
  // objects or its fonts.
  EXPECT_EQ(FormatSchDocument(*ok, s.Fonts()), okBefore);
  ComPtr<ISch_Document> cur;
  s.GetCurrentDocument(cur.put());
  // The current document comes back as an interface pointer; From leads to the object behind it,
  // so identity is compared and not just content.
  EXPECT_EQ(SchObject::From(cur.get()), ok.get());

  // A file that does not exist is reported with the same exception type as a damaged one, so
  // callers need a single handler.
  EXPECT_THROW(s.OpenDocument((dir / "missing.SchDoc").string()), SchFileError);

  // a member given twice: the last counts, a faulty first one is not read
  const std::string twice = (dir / "twice.SchDoc").string();
  // The first list holds the unknown kind "Teapot", which is refused in the cases above. That this
  // file opens shows the first list was passed over, not read and then replaced.
  WriteAll(twice, R"({"format":"cadhost-schematic","version":1,"kind":"Sheet","fonts":[{"id":3,"size":9,"name":"Arial"}],)"
                  R"("objects":[{"kind":"Teapot","location":[0,0]}],"objects":[{"kind":"Label","location":[1,2],"fontId":3},)"
                  R"({"kind":"Arc","location":[5,6]}]})");
  SchPtr read = s.OpenDocument(twice);
  ASSERT_EQ(read->children.size(), 2u);
  EXPECT_EQ(read->children[1]->location.X, 5);
}

// A pin or arc that reaches the edge of the coordinate range keeps its exact extent.
TEST_F(SchFile, ExtentsUpToTheCoordinateRangeAreKeptExactly) {
  const std::string path = (dir / "edge.SchDoc").string();
  // Orientation 2 points left and 3 points down. The first pin runs from x 2147483600 to
  // 2147483500, the second from y -2147483600 to -2147483648, the very end of the range. The arc
  // reaches 2147483647 from the origin in all four directions. None of these may be rounded,
  // clipped or refused.
  WriteAll(path, R"({"format":"cadhost-schematic","version":1,"kind":"SchLib","objects":[{"kind":"SchComponent","location":[0,0],)"
                 R"("children":[{"kind":"Pin","location":[2147483600,0],"length":100,"orientation":2},)"
                 R"({"kind":"Pin","location":[0,-2147483600],"length":48,"orientation":3},)"
                 R"({"kind":"EllipticalArc","location":[0,0],"radius":2147483647,"secondaryRadius":2147483647}]}]})");
  SchServer s;
  SchPtr lib = s.OpenDocument(path);
  const SchObject& pin = *lib->children[0]->children[0];
  EXPECT_EQ(pin.more().pinLength, 100);
  int32_t l, b, r, t;
  ASSERT_TRUE(SchObjectBounds(*lib->children[0], l, b, r, t));
  // The left, right and top edges come from the arc. At the bottom the arc ends at -2147483647 and
  // the second pin goes one further.
  EXPECT_EQ(l, -2147483647);
  // Written as a subtraction because 2147483648 does not fit a 32-bit int, so putting a minus in
  // front of it would give an expression of a wider type.
  EXPECT_EQ(b, -2147483647 - 1);  // the second pin's end
  EXPECT_EQ(r, 2147483647);
  EXPECT_EQ(t, 2147483647);
  SchObject& comp = *lib->children[0];
  comp.children.pop_back();  // without the arc, the first pin's end is the left edge
  ASSERT_TRUE(SchObjectBounds(comp, l, b, r, t));
  // Zero is the x of the second pin, which stands upright at the origin's column. The right edge
  // is the first pin's own location.
  EXPECT_EQ(l, 0);
  EXPECT_EQ(r, 2147483600);
  // Removes the second pin, so the bounds now come from the first pin alone: 2147483600 less its
  // length of 100.
  comp.children.erase(comp.children.begin() + 1);
  ASSERT_TRUE(SchObjectBounds(comp, l, b, r, t));
  EXPECT_EQ(l, 2147483500);  // the pin points left from near the right edge
}

// Any layout, member order and escapes read the same; members the host does not know are skipped.
TEST_F(SchFile, AnyJsonLayoutOfADocumentReadsTheSame) {
  const std::string path = (dir / "layout.SchDoc").string();
  // Puts several freedoms of JSON into one text: fonts listed after the label that uses them,
  // "version" and "format" last, "kind" given twice, and an unknown "extra" whose nested string
  // contains a closing brace and an escaped quote. Skipping "extra" by counting brackets without
  // regard to strings would end too early.
  WriteAll(path, "\n{ \"objects\" : [ {\"extra\": {\"deep\": [[1, 2.5e3, -0.5], {\"a\": null}], \"b\": \"}\\\"\"},\n"
                 "  \"text\": \"\\u00e9\\ud83d\\ude00\\n\\\"q\\\\\", \"fontId\": 7, \"location\": [ -3 , 4 ],\n"
                 "  \"kind\": \"Label\", \"kind\": \"Label\"}, {\"kind\":\"Arc\",\"location\":[0,0],\"endAngle\":90}],\n"
                 "  \"fonts\": [ {\"name\": \"Arial\", \"id\": 7, \"bold\": true} ],\n"
                 "  \"kind\": \"Sheet\", \"version\": 1, \"format\": \"cadhost-schematic\" }\r\n");
  SchServer s;
  SchPtr sheet = s.OpenDocument(path);
  ASSERT_EQ(sheet->children.size(), 2u);
  const SchObject& label = *sheet->children[0];
  EXPECT_EQ(label.location, (TLocation{-3, 4}));
  EXPECT_EQ(label.text(), u"\u00e9\U0001F600\n\"q\\");
  // Font id 7 belongs to the file, so the label carries the id this server gave the font. Looking
  // up the bold flag through it shows that the mapping worked although the font list came later.
  EXPECT_TRUE(s.Fonts().Spec(label.fontId()).bold);
  // The file says 90 without a decimal point: a field for real numbers takes whole ones too, while
  // the reverse is refused in the damaged cases.
  EXPECT_DOUBLE_EQ(sheet->children[1]->endAngle(), 90);

  // What the host writes reads back to the same text.
  const std::string saved = FormatSchDocument(*sheet, s.Fonts());
  // Parses from memory; the second argument stands where a file's path would, as the name used in
  // messages.
  SchPtr again = ParseSchDocument(saved, "again", s.Fonts());
  EXPECT_EQ(FormatSchDocument(*again, s.Fonts()), saved);
}

// Saves once, changes the sheet, then makes the second save fail through a limit on file size. The
// first file, the changed mark and the directory must look as if the second save had not been
// tried.
TEST_F(SchFile, FailedSaveKeepsTheOldFile) {
  SchServer s;
  const std::string path = (dir / "keep.SchDoc").string();
  SchPtr sheet = FillSheet(s, path);
  s.SaveDocument(*sheet);
  const std::string before = ReadAll(path);
  // Makes the sheet differ from the file and marks it changed, so both the file comparison and the
  // changed check below mean something.
  sheet->As<ISch_Lib>()->AddSchObject(Make<ISch_Junction>(s, eJunction).get());
  {
    // Files may not grow past 100 bytes while saving: the write fails, also for root.
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Passing the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write returns EFBIG instead and the host can report it.
    auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Just the soft limit is lowered. The hard limit stays, so the old value can be put back
    // afterwards without special rights.
    small.rlim_cur = 100;
    ::setrlimit(RLIMIT_FSIZE, &small);
    try {
      s.SaveDocument(*sheet);
      ADD_FAILURE() << "the save did not fail";
    } catch (const SchFileError& e) {
      // The message has to carry the system's own text for the error, so the user learns why the
      // save failed.
      EXPECT_NE(std::string(e.what()).find(std::strerror(EFBIG)), std::string::npos) << e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);
  }
  EXPECT_EQ(ReadAll(path), before);
  // The mark has to stay set, since the new junction is not in the file yet.
  EXPECT_TRUE(sheet->more().changed);
  // Nothing but the old file may be left, which means the failed save also removed its temporary.
  for (const auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().filename(), "keep.SchDoc");
}

TEST_F(SchFile, ASaveReusesTheTemporaryAKilledSaveLeft) {
  SchServer s;
  const std::string path = (dir / "killed.SchDoc").string();
  SchPtr sheet = FillSheet(s, path);
  s.SaveDocument(*sheet);
  const std::string saved = ReadAll(path);
  // The name is the target path plus ".saving", the one the host itself uses. The 200000 bytes are
  // far more than the sheet needs, so old content that was not cut off would show up in the saved
  // file.
  WriteAll(path + ".saving", std::string(200000, 'x'));  // what a save killed half-way leaves
  // The first save meets the leftover temporary, the second one starts without it. Both must give
  // the same file.
  s.SaveDocument(*sheet);
  s.SaveDocument(*sheet);
  EXPECT_EQ(ReadAll(path), saved);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // Comparing the whole list shows that the temporary is gone and the document is there. Directory
  // order is unspecified, but with one expected entry it does not matter.
  EXPECT_EQ(names, std::vector<std::string>{"killed.SchDoc"});
}

TEST_F(SchFile, SaveReplacesTheFileWhole) {
  SchServer s;
  const std::string path = (dir / "replace.SchDoc").string();
  WriteAll(path, std::string(100000, 'x'));  // longer than what replaces it
  SchPtr sheet = s.NewDocument(eSheet, path);
  s.SaveDocument(*sheet);
  SchServer other;
  // Leftover x characters behind the new text would make this open fail, because text after the
  // document is refused.
  EXPECT_EQ(other.OpenDocument(path)->children.size(), 0u);
  for (const auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().filename(), "replace.SchDoc");
}

// Guards the format against changes that would shut out existing files: the samples are read as
// they lie in the test data and not written here. The expected counts, positions and values
// describe those samples, so the two have to be changed together.
TEST(SchFixtures, CheckedInFilesStayReadable) {
  SchServer s;
  SchPtr sheet = s.OpenDocument(CB_TEST_DATA "/sch/sample.SchDoc");
  ASSERT_EQ(sheet->kind, eSheet);
  std::map<int32_t, int> kinds;
  // Goes through all levels, so the parts inside the component are counted with the sheet's own
  // objects. Comparing whole maps also catches a kind that should not be there.
  for (const auto& o : CollectObjects(*sheet, eIterateAllLevels, 0)) ++kinds[o->kind];
  EXPECT_EQ(kinds, (std::map<int32_t, int>{{eRectangle, 1}, {eArc, 1}, {eEllipticalArc, 1}, {eJunction, 1},
                                           {eWire, 2}, {eLabel, 1}, {eDesignator, 1}, {eSchComponent, 1},
                                           {eParameter, 1}, {ePin, 2}}));
  auto arc = SchPtr(sheet->children[4]).As<ISch_Arc>();
  ASSERT_TRUE(arc);
  double start = 0;
  arc->GetStartAngle(start);
  EXPECT_DOUBLE_EQ(start, 45);
  EXPECT_EQ(sheet->children[6]->text(), u"Sample sheet \u00b5");
  EXPECT_TRUE(s.Fonts().Spec(sheet->children[6]->fontId()).bold);

  ComPtr<ISch_Component> diode;
  s.LoadLibraryComponent(u"Diode", FromUtf8(CB_TEST_DATA "/sch/sample.SchLib"), diode.put());
  ASSERT_TRUE(diode);
  std::map<int32_t, int> parts;
  // First level only: the diode's own parts are counted, not what might lie below them.
  for (const auto& o : CollectObjects(*SchObject::From(diode.get()), eIterateFirstLevel, 0)) ++parts[o->kind];
  EXPECT_EQ(parts, (std::map<int32_t, int>{{ePolygon, 1}, {eLine, 1}, {eDesignator, 1}, {eParameter, 1}}));
}

// Mixes both ends of the 32-bit range, zero, small and large numbers, round ones and both signs.
// The test below writes and compares with this one table, sized by std::size, so further pairs can
// simply be added.
const TLocation kNumberEdges[] = {{0, 0},          {INT32_MIN, INT32_MAX}, {-1, 1},        {10, -100},
                                  {1000000, -5},   {-2147483600, 2000000000}, {123456789, 99}, {-1000000000, 7}};

// Sets odd values that the setters take, such as negative radii and lengths. Whatever a setter
// lets through must lead to a file the reader accepts, otherwise a user could save a document and
// not open it again.
TEST_F(SchFile, WhateverTheInterfacesAcceptIsSavedAndOpenedAgain) {
  const std::string path = (dir / "edges.SchDoc").string();
  {
    SchServer s;
    SchPtr sheet = s.NewDocument(eSheet, path);
    ISch_Document* d = sheet->As<ISch_Lib>();
    auto arc = Make<ISch_Arc>(s, eArc);
    arc->SetRadius(-5);
    arc->SetStartAngle(-720.5);
    // JSON has no way to write NaN or infinity, so these are refused at the setter. The end angle
    // keeps its default, checked after opening.
    EXPECT_EQ(arc->SetEndAngle(std::numeric_limits<double>::quiet_NaN()), win::E_INVALIDARG);
    EXPECT_EQ(arc->SetEndAngle(std::numeric_limits<double>::infinity()), win::E_INVALIDARG);
    d->AddSchObject(arc.get());
    auto pin = Make<ISch_Pin>(s, ePin);
    pin->SetPinLength(-1'000'000);
    pin->SetElectricalType(-3);
    d->AddSchObject(pin.get());
    auto rr = Make<ISch_RoundRectangle>(s, eRoundRectangle);
    rr->SetCornerXRadius(-1);
    d->AddSchObject(rr.get());
    ComPtr<ISch_FontManager> fm;
    s.GetFontManager(fm.put());
    auto label = Make<ISch_Label>(s, eLabel);
    label->SetFontId(fm->GetFontId(0, -720, false, false, false, false, u""));
    // The length is given because the text has a zero character in the middle; built from the
    // pointer alone it would stop after "a".
    label->SetText(std::u16string(u"a\0b", 3));
    d->AddSchObject(label.get());
    auto unknownFont = Make<ISch_Label>(s, eLabel);
    // No call here returned 999 as a font id. A file that names an unlisted font is refused, so
    // the save has to write something for this label that can be read back.
    unknownFont->SetFontId(999);
    d->AddSchObject(unknownFont.get());
    // numbers of every length and sign, round ones and the ends of the range
    auto poly = Make<ISch_Polyline>(s, ePolyline);
    poly->SetVerticesCount(static_cast<int32_t>(std::size(kNumberEdges)));
    // The table counts from 0 and the interface from 1, hence i + 1.
    for (size_t i = 0; i < std::size(kNumberEdges); ++i) poly->SetVertex(static_cast<int32_t>(i + 1), kNumberEdges[i]);
    // The largest 32-bit colour, 4294967295, lies beyond the signed range, so it must be written
    // and read as an unsigned number.
    poly->SetColor(0xFFFFFFFF);
    d->AddSchObject(poly.get());
    s.SaveDocument(*sheet);
  }
  SchServer other;
  SchPtr again = other.OpenDocument(path);
  // In the order added: arc, pin, round rectangle, label, label with the unknown font, polyline.
  ASSERT_EQ(again->children.size(), 6u);
  EXPECT_EQ(again->children[5]->color, 0xFFFFFFFFu);
  ASSERT_EQ(again->children[5]->vertices.size(), std::size(kNumberEdges));
  for (size_t i = 0; i < std::size(kNumberEdges); ++i) {
    EXPECT_EQ(again->children[5]->vertices[i].X, kNumberEdges[i].X) << i;
    EXPECT_EQ(again->children[5]->vertices[i].Y, kNumberEdges[i].Y) << i;
  }
  EXPECT_EQ(again->children[0]->radius(), -5);
  EXPECT_DOUBLE_EQ(again->children[0]->endAngle(), 360);  // the refused values left the default
  EXPECT_EQ(again->children[1]->more().pinLength, -1'000'000);
  EXPECT_EQ(again->children[3]->text(), std::u16string(u"a\0b", 3));
  EXPECT_EQ(other.Fonts().Spec(again->children[3]->fontId()).rotation, -720);
}

namespace {

// The text with a space after every comma, colon and opening bracket outside of texts, and before
// every colon.
std::string Spaced(const std::string& text) {
  // Copies character by character while tracking whether it is inside a quoted text, since spaces
  // added there would change the content. For example, "a":[1,2] becomes "a" : [ 1, 2].
  std::string out;
  bool inText = false, escape = false;
  for (char c : text) {
    if (!inText && c == ':') out += ' ';
    out += c;
    if (inText) {
      // The character after a backslash is passed over, so \" does not end the text, while in \\"
      // the second backslash is used up and the quote does end it.
      if (escape) escape = false;
      else if (c == '\\') escape = true;
      else if (c == '"') inText = false;
    } else if (c == '"') {
      inText = true;
    } else if (c == ',' || c == ':' || c == '[') {
      out += ' ';
    }
  }
  return out;
}

// The document read, or the message it is refused with.
std::string Reading(const std::string& text, SchFontManager& fonts) {
  // Turns both outcomes into a string, so that two ways of reading can be compared in one line
  // whether the text is accepted or not. A written document begins with a brace, so the prefix
  // "refused: " tells the two apart.
  try {
    SchPtr d = ParseSchDocument(text, "t", fonts);
    return FormatSchDocument(*d, fonts);
  } catch (const SchFileError& e) {
    return std::string("refused: ") + e.what();
  }
}

}  // namespace

// The host's own compact form is read in one pass; the same text with spaces takes the general
// reader. Both give the same objects, or the same message for the same fault.
TEST(SchFileText, CompactAndSpacedTextsReadAlike) {
  // Ends inside the open object list; an object followed by "]}" completes the document.
  const std::string head =
      R"({"format":"cadhost-schematic","version":1,"kind":"Sheet","fonts":[{"id":3,"size":9,"name":"Arial"}],"objects":[)";
  std::string many = R"({"kind":"Polyline","location":[0,0],"vertices":[)";
  // Builds 65535 vertices [i,-i], starting [0,-0],[1,-1]. This is the largest count accepted;
  // tooMany adds one more and is refused.
  for (int i = 0; i < 65535; ++i) many += (i ? ",[" : "[") + std::to_string(i) + ",-" + std::to_string(i) + "]";
  // Has to be made before the next line closes the brackets of many.
  const std::string tooMany = many + ",[1,1]]}";
  many += "]}";
  // The loop below asks only that both forms agree, not what the result is, so an entry may be
  // added without working out whether it is accepted or which message it gets.
  const std::string objects[] = {
      R"({"kind":"Polyline","location":[-5,0],"color":255,"lineWidth":2,"lineStyle":1,"vertices":[[-5,0],[2147483647,-2147483648],[0,7]]})",
      R"({"kind":"Polygon","location":[1,2],"solid":true,"vertices":[]})",
      R"({"kind":"Rectangle","location":[-0,10],"corner":[123456789,1000000000],"solid":false})",
      R"({"kind":"Arc","location":[3000000,0],"radius":600000,"startAngle":14.32394487827058,"endAngle":-1.5e2})",
      R"({"kind":"Arc","location":[0,0],"startAngle":90,"endAngle":1e-400})",
      R"({"kind":"Label","location":[4,5],"text":"Label 3 \u00e9 \"q\"","fontId":3,"orientation":3})",
      R"({"kind":"Label","location":[4,5],"text":"é ü","fontId":3})",
      R"({"kind":"\u0041rc","location":[1,1]})",
      R"({"kind":"Pin","location":[0,0],"length":300,"name":"A","designator":"1","electricalType":2})",
      R"({"kind":"SchComponent","location":[0,0],"libraryName":"R","uniqueId":"X","children":[{"kind":"Line","location":[1,1],"corner":[2,2]}]})",
      R"({"kind":"Arc","location":[0],"location":[1,2]})",
      R"({"kind":"Arc","location":[1,2],"location":[0]})",
      R"({"kind":"Polyline","location":[0,0],"vertices":[[1,2]],"vertices":[[3,4],[5,6]]})",
      R"({"kind":"Arc","location":[1,2],"aVeryLongKeyThatNoFieldHasAtAll":5,"":6,"colorx":7,"colo":8,"Color":9})",
      R"({"kind":"Arc","location":[1,2],"\u0063olor":"not read","cornerYRadius":3,"ownerPartDisplayMode":4})",
      R"({"kind":"Arc","\u006cocation":[1,2]})",
      many,
      // faults
      R"({"kind":"Polyline","location":[0,0],"vertices":[[0,0],[1.5,2]]})",
      R"({"kind":"Polyline","location":[0,0],"vertices":[[0,0],[1,2,3]]})",
      R"({"kind":"Polyline","location":[0,0],"vertices":[[0,0],[1,2]],"vertices":7})",
      R"({"kind":"Polyline","location":[0,0],"vertices":[[0,0],[1,2]})",
      tooMany,
      R"({"kind":"Arc","location":[0,2147483648]})",
      R"({"kind":"Arc","location":[0,-2147483649]})",
      R"({"kind":"Arc","location":[0,0],"color":012})",
      R"({"kind":"Arc","location":[0,0],"color":-})",
      R"({"kind":"Arc","location":[0,0],"color":123456789012345})",
      R"({"kind":"Arc","location":[0,0],"color":1234567890123456})",
      R"({"kind":"Arc","location":[99999999,100000000],"radius":1234567890})",
      R"({"kind":"Arc","location":[0,0],"color":99999999999999999999999})",
      R"({"kind":"Arc","location":[0,0],"color":-1})",
      R"({"kind":"Arc","location":[0,0],"lineWidth":null})",
      R"({"kind":"Arc","location":[0,0],"lineWidth":1.0})",
      R"({"kind":"Arc","location":[0,0],"solid":tru})",
      R"({"kind":"Arc","location":[0,0],"startAngle":"x"})",
      R"({"kind":"Arc","location":[0,0],"startAngle":1e999})",
      R"({"kind":"Arc","location":[0,0],"startAngle":1.})",
      R"({"kind":5,"location":[0,0]})",
      R"({"kind":"Label","location":[0,0],"text":"a\qb"})",
      R"({"kind":"Label","location":[0,0],"text":7})",
      R"({"kind":"Arc","location":[0,0],"radius":5,"lineWidth":9,"color":"red"})",
  };
  SchServer s;
  for (const std::string& o : objects) {
    const std::string text = head + o + "]}";
    // Prints at most 200 characters of the object, since those with 65535 vertices would flood the
    // output.
    EXPECT_EQ(Reading(text, s.Fonts()), Reading(Spaced(text), s.Fonts())) << o.substr(0, 200);
  }
  // cut anywhere, near the end of the text included
  const std::string whole = head + objects[0] + "," + objects[3] + "]}";
  // Takes the last 60 prefixes, from 60 characters short to one. The text ends in the brace that
  // closes the document, so even the longest prefix is incomplete and has to be refused.
  for (size_t n = whole.size() - 60; n < whole.size(); ++n) {
    const std::string cut = whole.substr(0, n);
    const std::string r = Reading(cut, s.Fonts());
    // Searching with rfind from position 0 tests for a prefix.
    EXPECT_EQ(r.rfind("refused: ", 0), 0u) << n;
    EXPECT_EQ(r, Reading(Spaced(cut), s.Fonts())) << n;
  }
  // The comparison in the loop would also hold if both forms refused the text, so the limit is
  // checked here from both sides: 65535 vertices are read and 65536 are not.
  EXPECT_NE(Reading(head + many + "]}", s.Fonts()).rfind("refused", 0), 0u);
  EXPECT_NE(Reading(head + tooMany + "]}", s.Fonts()).find("has too many vertices"), std::string::npos);
}

// Whole numbers of every length are written as their decimal digits.
TEST(SchFileText, NumbersOfEveryLengthAreWrittenExactly) {
  SchServer s;
  SchPtr sheet = s.NewDocument(eSheet, "");
  // Created and filled directly, without the interfaces, so the test depends on nothing but the
  // writer.
  SchPtr line = SchObject::Create(ePolyline);
  std::vector<int64_t> values = {INT32_MIN, INT32_MAX, -1, 0};
  // Adds the numbers around each power of ten, where the digit count changes: for 1000 these are
  // 999, 1000, 1001, -1000 and 2333. At one billion, 7 * p / 3 is 2333333333 and is capped to the
  // 32-bit maximum; the sum is done in 64 bits because 7 * p would overflow.
  for (int64_t p = 1; p <= 1'000'000'000; p *= 10) values.insert(values.end(), {p - 1, p, p + 1, -p, std::min<int64_t>(7 * p / 3, INT32_MAX)});
  std::string expected;
  // Takes the values in pairs as X and Y. There are 4 + 10 * 5 = 54, so none is left over; keep
  // the count even when adding some, or the last one goes untested.
  for (size_t i = 0; i + 1 < values.size(); i += 2) {
    line->vertices.push_back({static_cast<int32_t>(values[i]), static_cast<int32_t>(values[i + 1])});
    expected += (i ? ",[" : "[") + std::to_string(values[i]) + "," + std::to_string(values[i + 1]) + "]";
  }
  line->color = 4294967295u;
  sheet->Add(line.get());
  const std::string text = FormatSchDocument(*sheet, s.Fonts());
  // The search text includes the opening and closing brackets of the list, so a missing or extra
  // vertex is noticed too.
  EXPECT_NE(text.find("\"vertices\":[" + expected + "]"), std::string::npos) << text;
  // The comma after the number makes sure no further digit follows.
  EXPECT_NE(text.find("\"color\":4294967295,"), std::string::npos);
}

// A file of many megabytes is read as it is mapped, and what was read is let go of on the way; a
// fault near its end still gets the message the text alone gets, with its line.
TEST_F(SchFile, LargeFilesReadLikeTheirText) {
  std::string text =
      R"({"format":"cadhost-schematic","version":1,"kind":"Sheet","fonts":[{"id":1,"size":9,"name":"Arial"}],"objects":[)";
  // Puts an object on each line, so the line number in a message says something about where the
  // fault lies.
  for (int i = 0; i < 60'000; ++i)
    text += (i ? ",\n" : "\n") + std::string(R"({"kind":"Polyline","location":[)") + std::to_string(i) +
            R"(,0],"lineWidth":1,"vertices":[[)" + std::to_string(i) + ",0],[1000000," + std::to_string(i) + "]]}";
  // 9 << 19 is 4.5 MiB. Should the objects above get shorter, this stops the test instead of
  // letting it pass without reaching the case it is for.
  ASSERT_GT(text.size(), size_t(9) << 19);  // past the step at which pages are let go of
  SchServer s;
  // Does for a file what Reading does for a text. The path in the message is replaced by "t", the
  // name Reading uses, so the two results can be compared directly.
  auto fromFile = [&](const std::string& t) {
    const fs::path path = dir / "large.SchDoc";
    WriteAll(path, t);
    try {
      SchPtr d = LoadSchFile(path.string(), s.Fonts());
      return FormatSchDocument(*d, s.Fonts());
    } catch (const SchFileError& e) {
      std::string m = e.what();
      return "refused: " + m.replace(m.find(path.string()), path.string().size(), "t");
    }
  };
  const std::string good = text + "]}";
  EXPECT_EQ(fromFile(good), Reading(good, s.Fonts()));
  // Appended behind 60,000 good objects. The second text has a field fault followed by a syntax
  // fault, so both ways must also agree on which one is reported. The third gives "version" again
  // as 2, and the last one counts.
  const std::string faults[] = {
      text + R"(,{"kind":"Arc","location":[0,0],"lineWidth":9}]})",                   // a field
      text + R"(,{"kind":"Arc","location":[0,0],"lineWidth":9},{"kind":"Arc","location":[0,]}]})",  // then syntax
      text + R"(,{"kind":"Arc","location":[0,0]}],"version":2})",                        // the top level
  };
  for (const std::string& t : faults) {
    const std::string r = fromFile(t);
    // Without this, two readers that both accepted the faulty text would pass the comparison.
    EXPECT_EQ(r.rfind("refused: ", 0), 0u) << r;
    EXPECT_EQ(r, Reading(t, s.Fonts()));
  }
}

// A large document is written in parts side by side: the same text as one pass, whatever the size
// of the parts (one object, parts that end inside the run of fonts' first uses, the last part
// short), and the same file from SaveDocument (which has the disk written while it writes).
TEST_F(SchFile, LargeDocumentsWrittenInPartsLikeInOnePass) {
  SchServer s;
  const std::string path = (dir / "many.SchDoc").string();
  SchPtr sheet = s.NewDocument(eSheet, path);
  ISch_Document* d = sheet->As<ISch_Lib>();
  ComPtr<ISch_FontManager> fm;
  s.GetFontManager(fm.put());
  // Leaves a remainder for the part sizes tried below: 5003 objects in parts of 1024 make four
  // full parts and one of 907, and parts of 7 leave 5 for the last.
  constexpr int kCount = 5003;
  for (int i = 0; i < kCount; ++i) {
    switch (i % 4) {
      case 0: {
        auto poly = Make<ISch_Polyline>(s, ePolyline);
        // Where i is a multiple of 8 the polyline has 602 vertices, otherwise between 2 and 62.
        // The 626 long ones supply most of the text and make parts of equal object count very
        // unequal in length.
        const int n = 2 + (i % 8 == 0 ? 600 : i % 61);  // some long ones: a file of megabytes
        poly->SetVerticesCount(n);
        for (int v = 1; v <= n; ++v) poly->SetVertex(v, {i * 100 + v * v, -i - 7 * v});
        d->AddSchObject(poly.get());
        break;
      }
      case 1: {
        auto label = Make<ISch_Label>(s, eLabel);
        label->SetLocation({i, 2 * i});
        // The quote has to be escaped in the file, and the é, repeated up to eight times, takes
        // more than one byte in UTF-8.
        label->SetText(u"L\"" + std::u16string(static_cast<size_t>(i % 9), u'\u00e9'));
        // Sizes 6 to 28, with and without underline, make 46 fonts, which appear within the first
        // 69 labels, so up to object 273. Small parts therefore end while new fonts are still
        // turning up, and the numbering must come out as in one pass.
        label->SetFontId(fm->GetFontId(6 + (i / 4) % 23, 0, i % 3 == 0, false, false, false, u"Arial"));
        d->AddSchObject(label.get());
        break;
      }
      case 2: {
        auto arc = Make<ISch_Arc>(s, eArc);
        arc->SetLocation({i, -i});
        arc->SetRadius(i + 1);
        arc->SetStartAngle(i * 0.37);
        arc->SetEndAngle(359.5);
        d->AddSchObject(arc.get());
        break;
      }
      default: {
        auto comp = Make<ISch_Component>(s, eSchComponent);
        comp->SetLibraryName(u"Block" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)));
        // The nested pin shows that a component's children are written along with it in the same
        // part.
        auto pin = Make<ISch_Pin>(s, ePin);
        pin->SetLocation({i, i});
        comp->AddSchObject(pin.get());
        d->AddSchObject(comp.get());
      }
    }
  }
  const std::string whole = FormatSchDocument(*sheet, s.Fonts());
  // Makes sure the text is over 6 MiB.
  ASSERT_GT(whole.size(), size_t(6) << 20);
  // The sizes run from one object per part to one part for everything; kCount - 1 leaves a last
  // part with a single object.
  for (size_t perPart : {size_t(1), size_t(7), size_t(1024), size_t(kCount - 1), size_t(kCount)})
    EXPECT_EQ(FormatSchDocument(*sheet, s.Fonts(), perPart), whole) << perPart;
  s.SaveDocument(*sheet);
  EXPECT_EQ(ReadAll(path), whole);
}

// A list of objects of many megabytes is read in parts side by side, each part from a line that
// begins with an object. The same text with a space at the start of each line has no such line and
// is read in one pass: both give the same objects, or the same message, wherever the parts meet
// (inside a component whose parts are on lines of their own, inside a text) and whatever is wrong.
TEST_F(SchFile, LargeListsReadInPartsLikeInOnePass) {
  // Enough objects to pass the 4 MiB asserted for every case below.
  const int n = 45'000;
  // the list with line starts `lead`, object i as `object(i)`
  auto list = [&](const std::string& lead, const std::function<std::string(int)>& object) {
    std::string t =
        R"({"format":"cadhost-schematic","version":1,"kind":"Sheet","fonts":[{"id":1,"size":9,"name":"Arial"}],"objects":[)";
    t.reserve(size_t(n) * 160);
    // With an empty lead a line begins with the object's brace; with a space in front it does not.
    // Apart from that space the two texts are the same, with equal line breaks, so line numbers in
    // messages match as well.
    for (int i = 0; i < n; ++i) t += (i ? ",\n" : "\n") + lead + object(i);
    return t + "]}";
  };
  // One label to two polylines, told apart by coordinates derived from i, so objects joined in the
  // wrong order or lost between parts would change the result.
  auto usual = [](int i) {
    const std::string x = std::to_string(i * 1000);
    if (i % 3 == 0) return R"({"kind":"Label","location":[)" + x + R"(,5],"text":"Label )" + x + R"(","fontId":1})";
    return R"({"kind":"Polyline","location":[)" + x + R"(,0],"lineWidth":1,"vertices":[[)" + x + ",0],[1000000," + x +
           "],[7," + x + "]]}";
  };
  // Takes the lead as well, because the children also stand on lines of their own and must get the
  // same space as the outer objects. The lead is captured by value, so the function returned does
  // not hang on the parameter.
  auto component = [&](const std::string& lead) {
    return [&, lead](int i) {
      // Odd positions become components with three children. In the text without spaces, the
      // children's lines then look like the start of a list object, so a part boundary must not be
      // taken from the look of a line alone.
      if (i % 2 == 0) return usual(i);
      std::string c = R"({"kind":"SchComponent","location":[0,0],"libraryName":"C","children":[)";
      for (int k = 0; k < 3; ++k) c += (k ? ",\n" : "\n") + lead + usual(i + k);
      return c + "]}";
    };
  };
  // Puts one faulty object at the given position and leaves the rest as usual; where it stands
  // decides which part comes upon it.
  auto at = [&](int where, std::string bad) {
    return [=](int i) { return i == where ? bad : usual(i); };
  };
  struct Case {
    const char* what;
    // Builds the text for a given lead, so both variants come from the same recipe.
    std::function<std::string(const std::string&)> text;
  };
  const Case cases[] = {
      {"good", [&](const std::string& lead) { return list(lead, usual); }},
      {"components over lines", [&](const std::string& lead) { return list(lead, component(lead)); }},
      {"a line break in a text before an object",
       [&](const std::string& lead) {
         // The label's text holds a raw line break followed by a brace, so a line seems to begin
         // with an object while it is still inside a text. An unescaped line break is not allowed
         // there, so the document is refused, and reading in parts has to give the same message.
         return list(lead, [&](int i) { return i % 4000 == 1 ? R"({"kind":"Label","location":[0,0],"text":"a)" "\n" R"({"})" : usual(i); });
       }},
      {"unknown kind late", [&](const std::string& lead) { return list(lead, at(n * 3 / 4, R"({"kind":"Nothing","location":[0,0]})")); }},
      {"bad field early", [&](const std::string& lead) { return list(lead, at(n / 9, R"({"kind":"Arc","location":[0,0],"lineWidth":9})")); }},
      {"syntax in the middle", [&](const std::string& lead) { return list(lead, at(n / 2, R"({"kind":"Arc","location":[0,]})")); }},
      {"unknown font id", [&](const std::string& lead) { return list(lead, at(n - 2, R"({"kind":"Label","location":[0,0],"fontId":2})")); }},
      {"cut short", [&](const std::string& lead) { std::string t = list(lead, usual); return t.substr(0, t.size() - 2); }},
  };
  SchServer s;
  const fs::path path = dir / "parts.SchDoc";
  for (const Case& c : cases) {
    const std::string parts = c.text(""), whole = c.text(" ");
    ASSERT_GT(parts.size(), size_t(4) << 20) << c.what;  // four parts, where there are the cores
    // The spaced text, read in one pass, sets the standard for the other two readings.
    const std::string expected = Reading(whole, s.Fonts());
    // Names the cases that must be accepted; the rest must be refused, so agreement on the wrong
    // outcome does not pass. The names are compared as strings, not as pointers.
    const bool good = c.what == std::string("good") || c.what == std::string("components over lines");
    EXPECT_EQ(expected.rfind("refused: ", 0) != 0, good) << c.what << ": " << expected.substr(0, 200);
    EXPECT_EQ(Reading(parts, s.Fonts()), expected) << c.what;
    // Going through a file is tried with one accepted and one refused text, which covers both
    // outcomes without writing megabytes for each case.
    if (c.what != std::string("good") && c.what != std::string("unknown kind late")) continue;
    WriteAll(path, parts);  // as mapped, the parts giving back the pages they read
    std::string mapped;
    try {
      SchPtr d = LoadSchFile(path.string(), s.Fonts());
      mapped = FormatSchDocument(*d, s.Fonts());
    } catch (const SchFileError& e) {
      mapped = e.what();
      // As in LargeFilesReadLikeTheirText, the path gives way to "t" so that the message can equal
      // the one from memory.
      mapped = "refused: " + mapped.replace(mapped.find(path.string()), path.string().size(), "t");
    }
    EXPECT_EQ(mapped, expected) << c.what;
  }
}
