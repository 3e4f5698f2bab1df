// The editor's "Copy": what the metafile on the clipboard holds after Select, Copy, DeSelect.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include "host/client.h"
#include "host/sch_draw.h"
#include "host/sch_module.h"
#include "win/emf.h"
#include "win/user32.h"

using namespace host;
using win::ComPtr;
namespace fs = std::filesystem;

namespace {

// One metafile record, copied whole with its header, so that the bytes can be viewed as the struct
// of its type.
struct Rec {
  win::DWORD type;
  std::vector<uint8_t> bytes;
  template <class T>
  const T& As() const {
    // The cast checks nothing: compare type first. The reference points into bytes and is good for
    // as long as the Rec is.
    return *reinterpret_cast<const T*>(bytes.data());
  }
};

// Called by EnumEnhMetaFile for each record, with the vector passed through the last argument.
// nSize covers the whole record, so points and characters that follow the fixed struct are copied
// too. Returning 0 would stop the enumeration.
int Collect(win::HDC, win::HANDLETABLE*, const win::ENHMETARECORD* r, int, win::LPARAM data) {
  auto* out = reinterpret_cast<std::vector<Rec>*>(data);
  const auto* p = reinterpret_cast<const uint8_t*>(r);
  out->push_back({r->iType, std::vector<uint8_t>(p, p + r->nSize)});
  return 1;
}

// The clipboard keeps ownership of the metafile, so the handle is not deleted here, and the
// records are copied before the clipboard is closed. The result is empty if the clipboard cannot
// be opened or holds no metafile.
std::vector<Rec> ClipboardRecords() {
  std::vector<Rec> recs;
  if (!win::OpenClipboard(nullptr)) return recs;
  auto emf = static_cast<win::HENHMETAFILE>(win::GetClipboardData(win::CF_ENHMETAFILE));
  if (emf) win::EnumEnhMetaFile(nullptr, emf, Collect, &recs, nullptr);
  win::CloseClipboard();
  return recs;
}

// The pointers lead into recs, in the order of the metafile. The vector must outlive them and stay
// unchanged, so the tests hold it in a named constant.
std::vector<const Rec*> OfType(const std::vector<Rec>& recs, win::DWORD type) {
  std::vector<const Rec*> out;
  for (const Rec& r : recs)
    if (r.type == type) out.push_back(&r);
  return out;
}

// Opens a schematic document through the built-in servers and drives it with the launcher's
// commands, as a plug-in would. Objects are added straight to the sheet.
class SchCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHost();
    StartBuiltInServers();
    path = (fs::temp_directory_path() / ("schcopy-" + std::to_string(::getpid()) + ".SchDoc")).string();
    std::string error;
    doc = TheClient().OpenDocumentFile(FromUtf8(path), u"", &error);
    ASSERT_TRUE(doc) << error;
    // The commands are launched on the current view, so the document has to be shown first.
    TheClient().Show(doc.get());
    // A plain pointer into doc, usable until TearDown lets the document go.
    sheet = &static_cast<SchDocument*>(doc.get())->Sch();
    ComPtr<hostapi::IServerModule> m;
    TheClient().GetServerModuleByName(u"SCH", m.put());
    m->GetCommandLauncher(launcher.put());
    // The same module supplies both the command launcher and the schematic interface.
    sch = m.As<ISch_ServerInterface>();
  }
  void TearDown() override {
    doc = nullptr;
    ResetHost();
  }
  // Creates an object of the kind, gives it to the sheet and returns it as I. The kind and the
  // interface must fit together.
  template <class I>
  ComPtr<I> Add(int32_t kind) {
    ComPtr<ISch_BasicContainer> o;
    sch->CreateSchObject(kind, 0, o.put());
    sheet->As<ISch_Lib>()->AddSchObject(o.get());
    return o.As<I>();
  }
  // The export's sequence: select all, deselect the junctions, copy, deselect.
  void SelectCopyDeselect() {
    // LaunchCommand takes a writable buffer together with its size, so the parameters cannot be
    // passed as a string literal.
    char buffer[4096] = "Action=All";
    ASSERT_EQ(launcher->LaunchCommand("Select", buffer, 4096, TheClient().CurrentView()), win::S_OK);
    for (auto& c : sheet->children)
      if (c->kind == eJunction) c->As<ISch_Junction>()->SetSelection(false);
    std::strcpy(buffer, "ClipBoardMode=ClipBoardRing");
    ASSERT_EQ(launcher->LaunchCommand("Copy", buffer, 4096, TheClient().CurrentView()), win::S_OK);
    ASSERT_EQ(launcher->LaunchCommand("DeSelect", buffer, 4096, TheClient().CurrentView()), win::S_OK);
  }

  std::string path;
  ComPtr<Document> doc;
  SchObject* sheet = nullptr;
  ComPtr<hostapi::ICommandLauncher> launcher;
  ComPtr<ISch_ServerInterface> sch;
};

}  // namespace

TEST_F(SchCopy, ShapesAreInHostUnitsWithShortBoxes) {
  SchServer::Instance().Preferences().showTemplate = false;
  auto rect = Add<ISch_Rectangle>(eRectangle);
  rect->SetLocation({1'000'000, 2'000'000});
  rect->SetCorner({3'000'000, 5'000'000});
  rect->SetLineWidth(eMedium);
  auto ell = Add<ISch_Ellipse>(eEllipse);
  ell->SetLocation({5'000'000, 5'000'000});
  ell->SetRadius(1'000'000);
  ell->SetSecondaryRadius(500'000);
  auto arc = Add<ISch_Arc>(eArc);
  arc->SetLocation({8'000'000, 2'000'000});
  arc->SetRadius(1'000'000);
  arc->SetStartAngle(90);
  arc->SetEndAngle(180);
  auto poly = Add<ISch_Polyline>(ePolyline);
  poly->SetVerticesCount(3);
  poly->SetVertex(1, {0, 0});
  poly->SetVertex(2, {4'000'000, 0});
  poly->SetVertex(3, {4'000'000, 9'000'000});
  poly->SetLineWidth(eLarge);
  auto j = Add<ISch_Junction>(eJunction);  // deselected: not in the copy
  j->SetLocation({4'000'000, 0});
  SelectCopyDeselect();

  const auto recs = ClipboardRecords();
  ASSERT_FALSE(recs.empty());
  auto rects = OfType(recs, win::EMR_RECTANGLE);
  ASSERT_EQ(rects.size(), 1u);
  // A rectangle record has the same layout as an ellipse record, a header followed by the box, so
  // one struct reads both.
  const win::RECTL& rb = rects[0]->As<win::EMRELLIPSE>().rclBox;
  // The box is 100,000 units short on the right and at the bottom: 3,000,000 becomes 2,900,000,
  // and 2,000,000 becomes 2,100,000. With y up, top is the larger number.
  EXPECT_EQ(std::vector<int>({rb.left, rb.top, rb.right, rb.bottom}),
            std::vector<int>({1'000'000, 5'000'000, 2'900'000, 2'100'000}));
  auto ellipses = OfType(recs, win::EMR_ELLIPSE);
  ASSERT_EQ(ellipses.size(), 1u);  // the junction's dot is not there
  const win::RECTL& eb = ellipses[0]->As<win::EMRELLIPSE>().rclBox;
  // The centre is at 5,000,000 both ways with radii of 1,000,000 and 500,000, so the full box runs
  // from 4,000,000 to 6,000,000 across and from 4,500,000 to 5,500,000 up. The same 100,000 then
  // comes off the right and the bottom.
  EXPECT_EQ(std::vector<int>({eb.left, eb.top, eb.right, eb.bottom}),
            std::vector<int>({4'000'000, 5'500'000, 5'900'000, 4'600'000}));
  auto arcs = OfType(recs, win::EMR_ARC);
  ASSERT_EQ(arcs.size(), 1u);
  // The two points of an arc record give directions from the centre and need not lie on the curve,
  // so the checks ask for the side and not for the distance.
  const auto& a = arcs[0]->As<win::EMRARC>();
  EXPECT_EQ(a.ptlStart.x, 8'000'000);  // straight up from the centre
  EXPECT_GT(a.ptlStart.y, 2'000'000);
  EXPECT_LT(a.ptlEnd.x, 8'000'000);  // straight left
  EXPECT_EQ(a.ptlEnd.y, 2'000'000);
  auto lines = OfType(recs, win::EMR_POLYLINE);
  ASSERT_EQ(lines.size(), 1u);
  const auto& pl = lines[0]->As<win::EMRPOLYLINE>();
  ASSERT_EQ(pl.cptl, 3u);
  EXPECT_EQ(pl.aptl[2].x, 4'000'000);
  EXPECT_EQ(pl.aptl[2].y, 9'000'000);  // y up, as the host has it
  std::vector<int> widths;
  for (const Rec* r : OfType(recs, win::EMR_CREATEPEN)) widths.push_back(r->As<win::EMRCREATEPEN>().lopn.lopnWidth.x);
  // A medium line is 300,000 units wide and a large one 500,000. The widths are searched for,
  // since the metafile may create other pens as well.
  EXPECT_NE(std::find(widths.begin(), widths.end(), 300'000), widths.end());
  EXPECT_NE(std::find(widths.begin(), widths.end(), 500'000), widths.end());
  EXPECT_TRUE(OfType(recs, win::EMR_INTERSECTCLIPRECT).empty());  // no template
  for (auto& c : sheet->children) EXPECT_FALSE(c->selected);
}

TEST_F(SchCopy, TextCarriesItsFontInHostUnits) {
  SchServer::Instance().Preferences().showTemplate = false;
  ComPtr<ISch_FontManager> fm;
  sch->GetFontManager(fm.put());
  auto label = Add<ISch_Label>(eLabel);
  label->SetLocation({2'000'000, 7'000'000});
  label->SetText(u"R12");
  label->SetFontId(fm->GetFontId(12, 0, false, false, false, false, u"Arial"));
  label->SetOrientation(1);
  SelectCopyDeselect();
  const auto recs = ClipboardRecords();
  auto fonts = OfType(recs, win::EMR_EXTCREATEFONTINDIRECTW);
  ASSERT_EQ(fonts.size(), 1u);
  const auto& lf = fonts[0]->As<win::EMREXTCREATEFONTINDIRECTW>().elfw.elfLogFont;
  // One point of font size is 100,000 units, so size 12 gives 1,200,000.
  EXPECT_EQ(lf.lfHeight, 1'200'000);
  // Orientation 1 is a quarter turn, 900 tenths of a degree. Seen with y up the turn runs the
  // other way: 3600 - 900 = 2700.
  EXPECT_EQ(lf.lfOrientation, 2700);  // a quarter turn up, seen through y up
  auto texts = OfType(recs, win::EMR_EXTTEXTOUTW);
  ASSERT_EQ(texts.size(), 1u);
  const auto& t = texts[0]->As<win::EMREXTTEXTOUTW>();
  EXPECT_EQ(t.emrtext.ptlReference.x, 2'000'000);
  EXPECT_EQ(t.emrtext.ptlReference.y, 7'000'000);
  EXPECT_EQ(t.emrtext.nChars, 3u);
  auto aligns = OfType(recs, win::EMR_SETTEXTALIGN);
  ASSERT_FALSE(aligns.empty());
  // The alignment record holds a single mode after its header, as the map mode record does, so
  // that struct reads it. The last one set before the end is the one checked.
  EXPECT_EQ(aligns.back()->As<win::EMRSETMAPMODE>().iMode, win::TA_BOTTOM | win::TA_LEFT);
}

TEST_F(SchCopy, TemplateLiesInAClippedSectionOfItsOwn) {
  SchServer::Instance().Preferences().showTemplate = true;
  ISch_Document* d = sheet->As<ISch_Lib>();
  d->SetUseCustomSheet(true);
  d->SetCustomSheetWidth(40'000'000);
  d->SetCustomSheetHeight(30'000'000);
  Add<ISch_Rectangle>(eRectangle);
  SelectCopyDeselect();
  const auto recs = ClipboardRecords();
  // Zero can stand for "not found" because record 0 of a metafile is its header.
  size_t save = 0, restore = 0, clip = 0;
  for (size_t i = 0; i < recs.size(); ++i) {
    if (recs[i].type == win::EMR_SAVEDC && !save) save = i;
    if (recs[i].type == win::EMR_INTERSECTCLIPRECT && !clip) clip = i;
    // Keeps the last restore, while save and clip keep the first record of their type.
    if (recs[i].type == win::EMR_RESTOREDC) restore = i;
  }
  ASSERT_TRUE(save && clip && restore);
  EXPECT_LT(save, clip);
  EXPECT_LT(clip, restore);
  std::vector<std::pair<int, int>> extents;  // window extents inside the section
  int viewportX = 0, polylines = 0;
  for (size_t i = clip; i < restore; ++i) {
    if (recs[i].type == win::EMR_SETWINDOWEXTEX) {
      const auto& e = recs[i].As<win::EMRSETWINDOWEXTEX>().szlExtent;
      extents.emplace_back(e.cx, e.cy);
    }
    // Takes the viewport extent that comes before the first window extent; later ones are passed
    // over. Both records hold one size after the header, so the same struct serves.
    if (recs[i].type == win::EMR_SETVIEWPORTEXTEX && extents.empty())
      viewportX = recs[i].As<win::EMRSETWINDOWEXTEX>().szlExtent.cx;
    if (recs[i].type == win::EMR_POLYLINE) ++polylines;
    EXPECT_NE(recs[i].type, win::EMR_RECTANGLE);  // the sheet's objects come after the section
  }
  // One template unit is one host unit (the viewport extent comes first); the second window
  // extent turns y up.
  EXPECT_EQ(viewportX, 40'000'000);
  EXPECT_EQ(extents, (std::vector<std::pair<int, int>>{{40'000'000, 30'000'000}, {40'000'000, -30'000'000}}));
  EXPECT_GT(polylines, 3);
  const auto& c = recs[clip].As<win::EMRINTERSECTCLIPRECT>().rclClip;
  EXPECT_EQ(std::vector<int>({c.left, c.top, c.right, c.bottom}), std::vector<int>({0, 0, 40'000'000, 30'000'000}));
  bool rectAfter = false;
  for (size_t i = restore; i < recs.size(); ++i) rectAfter |= recs[i].type == win::EMR_RECTANGLE;
  EXPECT_TRUE(rectAfter);
}

TEST_F(SchCopy, EachTextFindsItsOwnFontByHandleIndex) {
  SchServer::Instance().Preferences().showTemplate = false;
  ComPtr<ISch_FontManager> fm;
  sch->GetFontManager(fm.put());
  // Size 10 comes back after 24, so the third label shows whether its text returns to the right
  // font and does not keep the one before.
  const int32_t sizes[] = {10, 24, 10, 16};
  for (int i = 0; i < 4; ++i) {
    auto label = Add<ISch_Label>(eLabel);
    label->SetLocation({1'000'000 * (i + 1), 1'000'000});
    label->SetText(u"T");
    label->SetFontId(fm->GetFontId(sizes[i], 0, false, false, false, false, u"Arial"));
  }
  SelectCopyDeselect();
  // A reader keeps the first font recorded under each handle index and takes it back when the
  // index is selected.
  std::map<win::DWORD, int32_t> firstByIndex;
  int32_t current = 0;
  std::vector<int32_t> used;
  for (const Rec& r : ClipboardRecords()) {
    if (r.type == win::EMR_EXTCREATEFONTINDIRECTW) {
      const auto& f = r.As<win::EMREXTCREATEFONTINDIRECTW>();
      // emplace leaves an existing entry alone. If the copy used an index again for another font,
      // selecting it would bring back the old height and the final check would fail.
      firstByIndex.emplace(f.ihFont, f.elfw.elfLogFont.lfHeight);
      current = f.elfw.elfLogFont.lfHeight;
    }
    if (r.type == win::EMR_SELECTOBJECT) {
      auto it = firstByIndex.find(r.As<win::EMRSELECTOBJECT>().ihObject);
      // An index that is not in the map belongs to a pen, a brush or another object, and leaves
      // the font as it was.
      if (it != firstByIndex.end()) current = it->second;
    }
    if (r.type == win::EMR_EXTTEXTOUTW) used.push_back(current);
  }
  EXPECT_EQ(used, (std::vector<int32_t>{1'000'000, 2'400'000, 1'000'000, 1'600'000}));
}
