// Blocks become library components placed on the sheet, or are exploded into primitives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "import_host.h"

namespace importtest {
namespace {

using hostapi::eEllipse;
using hostapi::ePolyline;
using hostapi::eSchComponent;
using Points = std::vector<std::pair<int32_t, int32_t>>;

// Coordinates are whole numbers at ten million to the inch, so 5000000 is half an inch and points
// can be compared exactly. An int32_t ends at 2147483647, about 214 inches.
constexpr int32_t kInch = 10000000;

// Looks at the library's direct children and keeps their order; callers sort the result where the
// order is not what they check.
std::vector<std::u16string> ComponentNames(const host::SchObject* library) {
  std::vector<std::u16string> names;
  for (auto& c : library->children)
    if (c->kind == eSchComponent) names.push_back(c->more().libraryName);
  return names;
}

// Matches a polyline with exactly these vertices in this order, so the same line drawn from its
// other end does not count.
bool HasLine(const std::vector<host::SchObject*>& lines, const Points& points) {
  return std::any_of(lines.begin(), lines.end(), [&](host::SchObject* p) { return ImportHost::Vertices(p) == points; });
}

// Compares centres without tolerance and gives the first match, or nullptr, so a caller that reads
// the ellipse has to check it first.
host::SchObject* EllipseAt(const std::vector<host::SchObject*>& ellipses, int32_t x, int32_t y) {
  for (auto* e : ellipses)
    if (e->location == hostapi::TLocation{x, y}) return e;
  return nullptr;
}

class Blocks : public ImportHost {};

// The drawing holds four inserts: PART at (1, 2), PART at (4, 1) turned, OUTER at (2, 0) and PART
// at (1, 3) at scale 2. Kept as components they give one library entry per block and four placed
// copies.
TEST_F(Blocks, BecomeComponentsOfANewLibraryBesideTheSheet) {
  SetOption("ExplodeBlocks", "0");
  host::SchObject* sheet = OpenSheet();
  ASSERT_TRUE(Import(Fixture("blocks.dxf")));

  host::SchObject* library = Library();
  ASSERT_TRUE(library);
  auto names = ComponentNames(library);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::u16string>{u"OUTER", u"PART"})) << "the empty Component_1 goes";
  EXPECT_TRUE(std::filesystem::exists(SheetPath("Sheet.SchLib"))) << "the library is saved";

  host::SchObject* part = nullptr;
  host::SchObject* outer = nullptr;
  for (auto& c : library->children) {
    if (c->more().libraryName == u"PART") part = c.get();
    if (c->more().libraryName == u"OUTER") outer = c.get();
  }
  // Both pointers are read below, so the test has to stop here when a name was not found.
  ASSERT_TRUE(part && outer);
  EXPECT_TRUE(HasLine(Children(part, ePolyline), {{0, 0}, {kInch, 0}}));
  ASSERT_EQ(Children(part, eEllipse).size(), 1u);
  EXPECT_EQ(Children(part, eEllipse)[0]->location, (hostapi::TLocation{5000000, 5000000}));
  EXPECT_EQ(Children(outer, eSchComponent).size(), 0u) << "an insert inside a block is not placed in the component";
  EXPECT_EQ(Children(outer, ePolyline).size(), 1u);

  auto placed = Children(sheet, eSchComponent);
  // The list is indexed up to 3 below, and the designators are read in its order, so U1 to U4 fix
  // the order of placing as well as the numbering.
  ASSERT_EQ(placed.size(), 4u);
  std::vector<std::u16string> designators;
  for (auto* c : placed) designators.push_back(c->DesignatorChild()->text());
  EXPECT_EQ(designators, (std::vector<std::u16string>{u"U1", u"U2", u"U3", u"U4"}));
  EXPECT_EQ(placed[0]->more().libraryName, u"PART");
  EXPECT_EQ(placed[0]->location, (hostapi::TLocation{kInch, 2 * kInch}));
  EXPECT_EQ(placed[2]->more().libraryName, u"OUTER");
  EXPECT_EQ(placed[2]->location, (hostapi::TLocation{2 * kInch, 0}));
  // Placed turned by a quarter: the block's line now runs up from the insertion point.
  EXPECT_TRUE(HasLine(Children(placed[1], ePolyline), {{4 * kInch, kInch}, {4 * kInch, 2 * kInch}}));
  // Placed at scale 2: the circle's radius doubles.
  ASSERT_EQ(Children(placed[3], eEllipse).size(), 1u);
  // PART's circle has a radius of 2500000, a quarter inch; times 2 it is 5000000.
  EXPECT_EQ(Children(placed[3], eEllipse)[0]->radius(), 5000000);
}

// Contrast with a new library, where the empty Component_1 is dropped: here it was in the file
// before the import, so it stays although it is just as empty.
TEST_F(Blocks, AnExistingLibraryKeepsEveryComponentItHad) {
  SetOption("ExplodeBlocks", "0");
  {
    host::SchServer& server = host::SchServer::Instance();
    // Uses the library name that the import derives for the sheet, so the import meets this file
    // and has to add to it.
    host::SchPtr library = server.NewDocument(hostapi::eSchLib, SheetPath("Sheet.SchLib"));
    auto keep = host::SchObject::Create(eSchComponent);
    keep->more().libraryName = u"Keep";
    library->Add(keep.get());
    // A new library already contains Component_1 before anything is added; the expected list at
    // the end rests on that.
    ASSERT_EQ(ComponentNames(library.get()), (std::vector<std::u16string>{u"Component_1", u"Keep"}));
    // Saved and closed before the sheet is opened, so the import finds the library on disk.
    server.SaveDocument(*library);
    server.CloseDocument(*library);
  }
  OpenSheet();
  ASSERT_TRUE(Import(Fixture("blocks.dxf")));
  auto names = ComponentNames(Library());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Component_1", u"Keep", u"OUTER", u"PART"}));
}

// Names are limited to 255 characters. Plain cutting would make both of these the same, so the
// import has to change one of them within the limit.
TEST_F(Blocks, NamesAlikeInTheirFirst255CharactersStillGetTwoComponents) {
  SetOption("ExplodeBlocks", "0");
  OpenSheet();
  ASSERT_TRUE(Import(Fixture("long_block_names.dxf")));
  host::SchObject* library = Library();
  ASSERT_TRUE(library);
  auto names = ComponentNames(library);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_NE(names[0], names[1]);
  for (const auto& name : names) {
    EXPECT_LE(name.size(), 255u);
    // The first 200 characters must survive, which leaves the last 55 for whatever tells the two
    // names apart.
    EXPECT_EQ(name.substr(0, 200), std::u16string(200, u'N'));
  }
}

// The new library's own empty component and the block's component share one name here, so removal
// by name alone could take the wrong one.
TEST_F(Blocks, ABlockNamedLikeTheEmptyComponentSurvivesIt) {
  SetOption("ExplodeBlocks", "0");
  host::SchObject* sheet = OpenSheet();
  ASSERT_TRUE(Import(Fixture("component1.dxf")));
  host::SchObject* library = Library();
  ASSERT_TRUE(library);
  ASSERT_EQ(ComponentNames(library), (std::vector<std::u16string>{u"Component_1"}));
  auto components = Children(library, eSchComponent);
  // The name cannot tell which of the two was kept; the polyline can, since the empty component
  // has none.
  EXPECT_EQ(Children(components[0], ePolyline).size(), 1u) << "the block's component stays, the empty one goes";
  auto placed = Children(sheet, eSchComponent);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(Children(placed[0], ePolyline).size(), 1u);
}

// Same drawing as in the component test, but each insert is resolved to primitives in sheet
// coordinates. PART is reached four times, once through OUTER, which gives 4 circles and 4 lines;
// OUTER's own line is the fifth.
TEST_F(Blocks, ExplodedInsertsLandWhereTheDrawingPutsThem) {
  SetOption("ExplodeBlocks", "1");
  host::SchObject* sheet = OpenSheet();
  ASSERT_TRUE(Import(Fixture("blocks.dxf")));
  EXPECT_FALSE(Library()) << "no library when blocks are exploded";
  EXPECT_TRUE(Children(sheet, eSchComponent).empty());

  auto lines = Children(sheet, ePolyline);
  auto ellipses = Children(sheet, eEllipse);
  EXPECT_EQ(lines.size(), 5u);
  EXPECT_EQ(ellipses.size(), 4u);
  // At (1, 2).
  EXPECT_TRUE(HasLine(lines, {{kInch, 2 * kInch}, {2 * kInch, 2 * kInch}}));
  EXPECT_TRUE(EllipseAt(ellipses, 15000000, 25000000));
  // At (4, 1) turned by 90 degrees.
  EXPECT_TRUE(HasLine(lines, {{4 * kInch, kInch}, {4 * kInch, 2 * kInch}}));
  // PART's centre (0.5, 0.5) turned by 90 degrees becomes (-0.5, 0.5); added to (4, 1) that is
  // (3.5, 1.5).
  EXPECT_TRUE(EllipseAt(ellipses, 35000000, 15000000));
  // OUTER at (2, 0) holds PART at (1, 0): PART's origin lands at (3, 0); OUTER's own line follows (2, 0).
  EXPECT_TRUE(HasLine(lines, {{3 * kInch, 0}, {4 * kInch, 0}}));
  EXPECT_TRUE(EllipseAt(ellipses, 35000000, 5000000));
  EXPECT_TRUE(HasLine(lines, {{2 * kInch, 5000000}, {25000000, 5000000}}));
  // At (1, 3) at scale 2.
  EXPECT_TRUE(HasLine(lines, {{kInch, 3 * kInch}, {3 * kInch, 3 * kInch}}));
  // Scale applies before the shift: (0.5, 0.5) times 2 is (1, 1), and added to (1, 3) it gives (2,
  // 4).
  host::SchObject* scaled = EllipseAt(ellipses, 2 * kInch, 4 * kInch);
  ASSERT_TRUE(scaled);
  EXPECT_EQ(scaled->radius(), 5000000);
  EXPECT_TRUE(messages_.empty());
}

// Primitives of a placed component are read in sheet coordinates, so one set of expected numbers
// serves both modes.
TEST_F(Blocks, TheBasePointGoesToTheInsertionPointAndComponentsKeepTheirLeftSide) {
  for (const char* explode : {"1", "0"}) {
    SetOption("ExplodeBlocks", explode);
    // Each pass has a sheet name of its own, so the second pass does not find the first one's
    // objects.
    host::SchObject* sheet = OpenSheet(std::string("Base") + explode + ".SchDoc");
    ASSERT_TRUE(Import(Fixture("basepoint.dxf"))) << explode;
    std::vector<host::SchObject*> lines, ellipses;
    if (explode[0] == '1') {
      lines = Children(sheet, ePolyline);
      ellipses = Children(sheet, eEllipse);
    } else {
      auto placed = Children(sheet, eSchComponent);
      ASSERT_EQ(placed.size(), 1u);
      lines = Children(placed[0], ePolyline);
      ellipses = Children(placed[0], eEllipse);
    }
    ASSERT_EQ(lines.size(), 1u) << explode;
    EXPECT_EQ(Vertices(lines[0]), (Points{{2 * kInch, 2 * kInch}, {3 * kInch, 2 * kInch}})) << explode;
    // Left of the block's base point: kept in the component as on the sheet.
    ASSERT_EQ(ellipses.size(), 1u) << explode;
    EXPECT_EQ(ellipses[0]->location, (hostapi::TLocation{12500000, 2 * kInch})) << explode;
  }
}

TEST_F(Blocks, ExplodedArcsAndTextsTurnWithTheInsert) {
  SetOption("ExplodeBlocks", "1");
  host::SchObject* sheet = OpenSheet();
  ASSERT_TRUE(Import(Fixture("turned.dxf")));
  auto arcs = Children(sheet, hostapi::eArc);
  ASSERT_EQ(arcs.size(), 1u);
  EXPECT_EQ(arcs[0]->location, (hostapi::TLocation{2 * kInch, 3 * kInch}));
  EXPECT_EQ(arcs[0]->radius(), 5000000);
  // Angles are floating-point values after the turn, hence a tolerance, while the whole-number
  // coordinates above are compared exactly.
  EXPECT_NEAR(arcs[0]->startAngle(), 90.0, 1e-9);
  EXPECT_NEAR(arcs[0]->endAngle(), 180.0, 1e-9);

  auto labels = Children(sheet, hostapi::eLabel);
  ASSERT_EQ(labels.size(), 2u);
  // The model-space text shows the descent: the turned one is shifted by it along +x.
  const int32_t descent = 10000000 - labels[1]->location.Y;
  EXPECT_EQ(labels[1]->location, (hostapi::TLocation{3 * kInch, kInch - descent}));
  EXPECT_GT(descent, 0);
  EXPECT_EQ(labels[0]->text(), u"T");
  EXPECT_EQ(labels[0]->orientation, 1);
  EXPECT_EQ(labels[0]->location, (hostapi::TLocation{2 * kInch + descent, 2 * kInch}));
}

// The block's own line is placed once and its insert of itself is dropped. The exploding pass runs
// first, so the message count there cannot include anything from the component pass.
TEST_F(Blocks, ABlockThatInsertsItselfIsReportedAndCutOff) {
  for (const char* explode : {"1", "0"}) {
    SetOption("ExplodeBlocks", explode);
    host::SchObject* sheet = OpenSheet(std::string("Loop") + explode + ".SchDoc");
    ASSERT_TRUE(Import(Fixture("recursive.dxf"))) << explode;
    if (explode[0] == '1') {
      auto lines = Children(sheet, ePolyline);
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(Vertices(lines[0]), (Points{{kInch, kInch}, {15000000, kInch}}));
      ASSERT_EQ(messages_.size(), 1u);
      EXPECT_NE(messages_[0].text.find("LOOP"), std::string::npos);
    } else {
      EXPECT_EQ(Children(sheet, eSchComponent).size(), 1u);
    }
  }
}

TEST_F(Blocks, AChainDeeperThanTheLimitIsReportedAsDepthNotAsALoop) {
  SetOption("ExplodeBlocks", "1");
  host::SchObject* sheet = OpenSheet();
  ASSERT_TRUE(Import(Fixture("deep_chain.dxf")));
  // The model-space line; the chain's one line lies below the 64th level.
  EXPECT_EQ(Children(sheet, ePolyline).size(), 1u);
  ASSERT_EQ(messages_.size(), 1u);
  // The whole text is compared, because a report that merely names a block could also be the one
  // for a loop.
  EXPECT_EQ(messages_[0].text, "Inserts are nested deeper than 64 levels at block 'D5'; the inserts below that level "
                               "have not been imported.");
}

// Nesting here stays well under the depth limit; it is the number of entities that explodes, so a
// separate limit has to stop it.
TEST_F(Blocks, InsertsThatMultiplyAreCutOffAtTheLimit) {
  SetOption("ExplodeBlocks", "1");
  const int64_t limit = ex::ExplodedEntityLimit();
  ex::SetExplodedEntityLimit(1000);
  host::SchObject* sheet = OpenSheet();
  bool ok = Import(Fixture("doubling.dxf"));
  // The limit is shared by the whole process. It is restored before the ASSERT, which would leave
  // the test early and let later tests run with 1000.
  ex::SetExplodedEntityLimit(limit);
  ASSERT_TRUE(ok);
  // Twenty levels of two inserts each would make 2^20 lines.
  size_t lines = Children(sheet, ePolyline).size();
  // The lower bound shows that what fits is kept rather than the whole drawing being dropped; the
  // exact count is left open.
  EXPECT_GT(lines, 100u);
  EXPECT_LE(lines, 1000u);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text, "The drawing's inserts hold too many entities; the remaining inserts have not been imported.");
}

}  // namespace
}  // namespace importtest

namespace importtest {
namespace {

TEST(BlockNames, HandleCompletesFlaggedNamesAndSpacesAreReserved) {
  dwg::BlockHeaderRecord header{};
  std::strcpy(header.Name, "*U");
  // The first four bytes are read with the lowest first: 3C 01 00 00 is 0x0000013C. The last four
  // are nonzero so that they would show if they slipped into the name.
  const uint8_t handle[8] = {0x3C, 0x01, 0x00, 0x00, 0xAA, 0xBB, 0xCC, 0xDD};
  std::memcpy(header.Handle.Bytes, handle, 8);
  EXPECT_EQ(ex::TDWGImportObject::BlockName(header), "*U");
  // The same name and handle as before; the flag alone decides whether the eight hex digits are
  // appended.
  header.Flags = 1;
  EXPECT_EQ(ex::TDWGImportObject::BlockName(header), "*U0000013C");
  // A name filling the whole field, without a terminator, is cut to 255 characters.
  std::memset(header.Name, 'N', sizeof header.Name);
  // The flag is still set, yet no handle digits show: the cut at 255 leaves no room after the
  // name.
  EXPECT_EQ(ex::TDWGImportObject::BlockName(header), std::string(255, 'N'));

  // Reserved names need a leading '*' or '$' and are matched without regard to case.
  for (const char* name : {"*MODEL_SPACE", "$model_space", "*paper_space", "$PAPER_SPACE"})
    EXPECT_TRUE(ex::IsReservedBlockName(name)) << name;
  // The match covers the whole name, so a missing prefix or an added digit makes it an ordinary
  // block.
  for (const char* name : {"MODEL_SPACE", "*PAPER_SPACE0", ""}) EXPECT_FALSE(ex::IsReservedBlockName(name)) << name;
}

}  // namespace
}  // namespace importtest
