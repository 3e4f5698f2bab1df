// The export of one schematic document: sheet, junctions, pin symbols, the editor's copy around
// its display settings, and the export command.
#include <gtest/gtest.h>

#include <vcl/forms.h>

#include <algorithm>
#include <filesystem>

#include <host/record.h>
#include <vcl/clipbrd.h>
#include <vcl/metafile.h>
#include <win/emf.h>
#include <win/user32.h>

#include "cad_bridge_main.h"
#include "dwg_export.h"
#include "export_host.h"
#include "import_host.h"

namespace {

namespace fs = std::filesystem;
using exporttest::Drawing;

// Checks what the export of a schematic sheet writes and what it leaves behind in the editor.
// SetUp saves the global options, gives them known values and opens a sheet of known size; the
// tests fill it with Place and Wire, and Export runs the export and reads back the DXF beside the
// sheet, so results are compared as drawing entities, not as file text. Options and display
// preferences are shared state, so TearDown puts the options back, and the later tests check that
// an export which finishes, fails or is cancelled leaves settings and document name as they were.
class ExportObject : public importtest::ImportHost {
 protected:
  // The base class has to be set up first, since OpenSheet needs its host. The options are copied
  // before the first change so that TearDown can put back exactly what was there.
  void SetUp() override {
    ImportHost::SetUp();
    saved_ = ex::Options();
    ex::Options().Format = 1;
    ex::Options().AcadVersion = 7;
    ex::Options().Units = 0;
    ex::Options().ExportTemplate = false;
    sheet_ = OpenSheet();
    // A fatal failure here keeps the test body from running, so the tests may use sheet_ without
    // checking it.
    ASSERT_NE(sheet_, nullptr);
    // The extents test and the template border test both count on this size of 11,000,000 by
    // 8,500,000.
    sheet_->more().useCustomSheet = true;
    sheet_->more().customWidth = 11000000;
    sheet_->more().customHeight = 8500000;
  }
  void TearDown() override {
    ex::Options() = saved_;
    ImportHost::TearDown();
  }

  host::SchObject* Place(int32_t kind, hostapi::TLocation at, host::SchObject* into = nullptr) {
    host::SchPtr o = host::SchObject::Create(kind);
    o->location = at;
    (into ? into : sheet_)->Add(o.get());
    // The local smart pointer ends here; the raw pointer stays usable because the parent holds the
    // object since Add.
    return o.get();
  }
  host::SchObject* Wire(std::vector<hostapi::TLocation> pts, int32_t kind = hostapi::eWire) {
    host::SchPtr o = host::SchObject::Create(kind);
    o->vertices = std::move(pts);
    sheet_->Add(o.get());
    return o.get();
  }

  win::ComPtr<hostapi::IServerDocument> Document() {
    win::ComPtr<hostapi::IServerDocument> d;
    host::TheClient().GetDocumentByPath(host::Utf8ToWide(SheetPath()), d.put());
    return d;
  }
  // The drawing is expected in the sheet's own folder under the same name, with only the extension
  // replaced.
  std::string DrawingPath(const char* ext = ".dxf") const {
    return fs::path(SheetPath()).replace_extension(ext).string();
  }

  // Exports the sheet and reads the drawing back.
  Drawing Export() {
    // The temporary pointer from Document() lives until the end of the full expression, so it
    // holds the document for the whole export.
    EXPECT_TRUE(ex::ExportOneDocument(Document().get()));
    return exporttest::ReadDrawing(DrawingPath());
  }

  // A dot is drawn as a wide polyline: the line is half the diameter wide and its first two
  // vertices lie a quarter of the diameter either side of the centre. For a diameter of 600,000
  // the width is 300,000 and the vertices are at x - 150,000 and x + 150,000, so the stroke
  // reaches from the centre out to 300,000. The truncations follow integer arithmetic, and half a
  // unit is allowed for the way through drawing units and back.
  static bool HasDot(const Drawing& d, double x, double y, double diameter) {
    for (const auto* p : d.Dots()) {
      const double w = p->width, h = (diameter - std::trunc(diameter / 2)) / 2;
      if (std::fabs(w - std::trunc(diameter / 2)) < 0.5 && std::fabs(p->v[0].x - (x - std::trunc(h))) < 0.5 &&
          std::fabs(p->v[1].x - (x + std::trunc(h))) < 0.5 && std::fabs(p->v[0].y - y) < 0.5)
        return true;
    }
    return false;
  }

  ex::TOptions saved_;
  host::SchObject* sheet_ = nullptr;
};

TEST_F(ExportObject, SheetExtentsInBothUnits) {
  for (int units : {0, 1}) {
    ex::Options().Units = units;
    Drawing d = Export();
    ASSERT_TRUE(d.loaded);
    EXPECT_EQ(d.measurement, units);
    // One drawing inch is 10,000,000 sheet units, so the width of 11,000,000 gives 1.1 in imperial
    // and 1.1 * 25.4 = 27.94 in metric.
    const double f = units ? 25.4 : 1.0;
    EXPECT_NEAR(d.extMinX, 0, 1e-12);
    EXPECT_NEAR(d.extMinY, 0, 1e-12);
    EXPECT_NEAR(d.extMaxX, 1.1 * f, 1e-9);
    EXPECT_NEAR(d.extMaxY, 0.85 * f, 1e-9);
  }
}

TEST_F(ExportObject, ManualAndAutomaticJunctions) {
  auto& prefs = host::SchServer::Instance().Preferences();
  prefs.junctionSizeA = 3;  // wires: radius 1,000,000
  prefs.junctionSizeB = 1;  // buses: radius 300,000
  // Sizes 0, 1, 2 and 3 stand for radii of 200,000, 300,000, 500,000 and 1,000,000. HasDot takes
  // diameters, so size 2 is looked for below as 1,000,000.
  Place(hostapi::eJunction, {1000000, 2000000})->more().junctionSize = 2;
  // a T of wires: one passes through (2 arms), one ends there (1)
  Wire({{0, 5000000}, {4000000, 5000000}});
  Wire({{2000000, 5000000}, {2000000, 7000000}});
  // two wire ends meeting: 2 arms, no dot
  Wire({{6000000, 1000000}, {7000000, 1000000}});
  Wire({{7000000, 1000000}, {8000000, 1000000}});
  // a T under a placed junction: only the placed one
  Wire({{6000000, 6000000}, {9000000, 6000000}});
  Wire({{7500000, 6000000}, {7500000, 8000000}});
  Place(hostapi::eJunction, {7500000, 6000000})->more().junctionSize = 0;
  // a T of buses
  Wire({{0, 3000000}, {4000000, 3000000}}, hostapi::eBus);
  Wire({{1000000, 3000000}, {1000000, 1000000}}, hostapi::eBus);
  Drawing d = Export();
  EXPECT_TRUE(HasDot(d, 1000000, 2000000, 1000000));
  EXPECT_TRUE(HasDot(d, 2000000, 5000000, 2000000));
  EXPECT_TRUE(HasDot(d, 7500000, 6000000, 400000));
  EXPECT_TRUE(HasDot(d, 1000000, 3000000, 600000));
  // The exact count proves the absences: no dot where two wire ends meet at (7000000, 1000000),
  // and no automatic dot of 2,000,000 beside the placed one at (7500000, 6000000).
  EXPECT_EQ(d.Dots().size(), 4u);
  // the placed junctions were written from the document, not copied as well
  EXPECT_TRUE(d.circles.empty());
  EXPECT_TRUE(d.ellipses.empty());
}

TEST_F(ExportObject, PinSymbols) {
  host::SchObject* part = Place(hostapi::eSchComponent, {0, 0});
  auto pin = [&](hostapi::TLocation at, int32_t orientation, int32_t outer, int32_t inner) {
    host::SchObject* p = Place(hostapi::ePin, at, part);
    p->orientation = orientation;
    p->more().outerSymbol = outer;
    p->more().innerSymbol = inner;
    p->more().pinLength = 1000000;
    return p;
  };
  pin({0, 0}, 0, 1, 0);                        // dot
  pin({0, 1000000}, 0, 0, 2);                  // input arrow
  pin({0, 2000000}, 1, 0, 2);                  // the same, a quarter turn
  pin({0, 3000000}, 0, 0, 33);                 // output arrow
  pin({5000000, 0}, 0, 1, 34);                 // both, behind a dot
  Drawing d = Export();
  // The dot's centre lies one radius out from the pin's location, so it touches the location and
  // ends at 600,000, where the symbols behind it begin.
  EXPECT_TRUE(HasDot(d, 300000, 0, 600000));
  EXPECT_TRUE(HasDot(d, 5300000, 0, 600000));
  auto hasSolid = [&](std::vector<std::pair<double, double>> c) {
    for (const auto& s : d.solids) {
      bool same = true;
      // Corners are compared in order, base, tip, base, so an arrow pointing the wrong way does
      // not match. The solid's fourth corner is not looked at.
      for (int i = 0; i < 3; ++i) same = same && std::fabs(s.x[i] - c[i].first) < 0.5 && std::fabs(s.y[i] - c[i].second) < 0.5;
      if (same) return true;
    }
    return false;
  };
  EXPECT_TRUE(hasSolid({{619500, 1227100}, {-61700, 1000000}, {619500, 772900}}));
  // A quarter turn takes an offset (x, y) to (-y, x): the tip at (-61700, 0) becomes (0, -61700),
  // which from the pin at y 2,000,000 is 1,938,300.
  EXPECT_TRUE(hasSolid({{-227100, 2619500}, {0, 1938300}, {227100, 2619500}}));
  EXPECT_TRUE(hasSolid({{-19500, 2772900}, {661700, 3000000}, {-19500, 3227100}}));
  // behind the dot the arrows start 600,000 out
  EXPECT_TRUE(hasSolid({{5000000 + 600000 + 619500, 227100}, {5000000 + 600000 - 61700, 0}, {5000000 + 600000 + 619500, -227100}}));
  // With both arrows the output arrow stands 700,000 beyond the input arrow's origin: its base at
  // -19,500 moves to 680,500 and its tip at 661,700 to 1,361,700, on top of the 600,000 for the
  // dot.
  EXPECT_TRUE(hasSolid({{5000000 + 600000 + 680500, -227100}, {5000000 + 600000 + 1361700, 0}, {5000000 + 600000 + 680500, 227100}}));
  EXPECT_EQ(d.solids.size(), 5u);
  EXPECT_EQ(d.Dots().size(), 2u);
}

TEST_F(ExportObject, PinTypeArrowsLeaveThePinAsItWas) {
  // With this preference the arrow comes from the pin's electrical type, although neither pin has
  // a symbol of its own. The input pin gets the arrow of inner symbol 2, with its tip at -61,700,
  // and the passive pin gets none. Both inner symbols must still be 0 after the export.
  host::SchServer::Instance().Preferences().pinTypeArrows = true;
  host::SchObject* part = Place(hostapi::eSchComponent, {0, 0});
  host::SchObject* in = Place(hostapi::ePin, {0, 0}, part);
  in->more().electricalType = hostapi::ePinInput;
  host::SchObject* passive = Place(hostapi::ePin, {0, 5000000}, part);
  passive->more().electricalType = hostapi::ePinPassive;
  Drawing d = Export();
  ASSERT_EQ(d.solids.size(), 1u);
  EXPECT_NEAR(d.solids[0].x[1], -61700, 0.5);
  EXPECT_NEAR(d.solids[0].y[1], 0, 0.5);
  EXPECT_EQ(in->more().innerSymbol, 0);
  EXPECT_EQ(passive->more().innerSymbol, 0);
}

TEST_F(ExportObject, DisplaySettingsAreRestoredAndTheTemplateFollowsTheOption) {
  auto& prefs = host::SchServer::Instance().Preferences();
  prefs.monochrome = false;
  prefs.highlightSelection = true;
  // The template is hidden in the editor for both rounds, so a border in the drawing can only come
  // from the export option.
  prefs.showTemplate = false;
  sheet_->more().gridOn = true;
  host::SchObject* r = Place(hostapi::eRectangle, {1000000, 1000000});
  r->more().corner = {3000000, 2000000};
  for (bool withTemplate : {true, false}) {
    ex::Options().ExportTemplate = withTemplate;
    Drawing d = Export();
    EXPECT_FALSE(prefs.monochrome);
    EXPECT_TRUE(prefs.highlightSelection);
    EXPECT_FALSE(prefs.showTemplate);
    EXPECT_TRUE(sheet_->more().gridOn);
    EXPECT_FALSE(r->selected);
    // the sheet's border is the template's
    bool border = false;
    for (const auto& p : d.polys)
      border = border || (p.v.size() == 5 && std::fabs(p.v[1].x - 11000000) < 0.5 && std::fabs(p.v[2].y - 8500000) < 0.5);
    EXPECT_EQ(border, withTemplate);
    // the rectangle, its edges where the sheet has them
    bool rect = false;
    for (const auto& p : d.polys)
      rect = rect || (p.v.size() == 5 && std::fabs(p.v[0].x - 1000000) < 0.5 && std::fabs(p.v[0].y - 2000000) < 0.5 &&
                      std::fabs(p.v[2].x - 3000000) < 0.5 && std::fabs(p.v[2].y - 1000000) < 0.5);
    EXPECT_TRUE(rect);
  }
}

TEST_F(ExportObject, SettingsAreRestoredWhenTheCopyFails) {
  auto& prefs = host::SchServer::Instance().Preferences();
  prefs.monochrome = false;
  prefs.highlightSelection = true;
  // The copy goes through the editor's command launcher, so failing that call breaks the export
  // after it has begun. EXPECT_THROW does not end the test, so the failure is cleared even if the
  // expectation is not met.
  host::FailOn("ICommandLauncher.LaunchCommand", win::E_FAIL);
  EXPECT_THROW(ex::ExportOneDocument(Document().get()), vcl::Exception);
  host::ClearFailures();
  EXPECT_FALSE(prefs.monochrome);
  EXPECT_TRUE(prefs.highlightSelection);
  EXPECT_FALSE(fs::exists(DrawingPath()));
}

TEST_F(ExportObject, AMetafileLeftByOthersIsNotThisDocument) {
  // Someone else's picture on the clipboard; the editor then has no view to copy from.
  win::HDC dc = win::CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  win::Rectangle(dc, 0, 0, 5000000, 5000000);
  {
    vcl::TMetafile m;
    m.SetHandle(win::CloseEnhMetaFile(dc));
    vcl::Clipboard()->Assign(&m);
  }
  host::TheClient().SetCurrentView(nullptr);
  // The exception is caught by hand because its message is checked too: it has to say that the
  // editor did not copy, not just that the picture was invalid.
  try {
    ex::ExportOneDocument(Document().get());
    ADD_FAILURE() << "the export took the old metafile";
  } catch (const vcl::EInvalidGraphic& e) {
    EXPECT_NE(std::string(e.what()).find("did not copy"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists(DrawingPath()));
}

TEST_F(ExportObject, TheCommandCountsWhatWasWritten) {
  host::SchObject* r = Place(hostapi::eRectangle, {1000000, 1000000});
  r->more().corner = {3000000, 2000000};
  // the document-scope dialog answered: this document
  vcl::dialog_answers::Press("ChooseDocumentScopeForm.Button_Ok");
  // Answers are found by dialog and button name, so their order here need not be the order in
  // which the dialogs appear. They stay in force until Clear and serve the two DWG runs below as
  // well.
  vcl::dialog_answers::Press("DlgExportSetup.butOK");
  const std::string params = "FileName=" + SheetPath();
  ex::RunExportToDwg(nullptr, params.c_str());
  EXPECT_TRUE(Said("Exported 1 Schematic Document(s)"));
  EXPECT_TRUE(fs::exists(DrawingPath()));
  std::u16string name;
  // The document must carry the schematic's path again after the command, not that of the drawing.
  Document()->GetFileName(name);
  EXPECT_EQ(host::WideToUtf8(name), SheetPath());

  // DWG of Release 2000 is written and counted
  messages_.clear();
  const std::string dwg = params + "|Format=dwg";
  ex::RunExportToDwg(nullptr, dwg.c_str());
  EXPECT_TRUE(Said("Exported 1 Schematic Document(s)"));
  EXPECT_TRUE(fs::exists(DrawingPath(".dwg")));
  // Removed so that the check after the refused export cannot find the file of this run.
  fs::remove(DrawingPath(".dwg"));

  // DWG of an older release cannot be written: nothing is counted and the failure is said.
  messages_.clear();
  ex::Options().AcadVersion = 4;
  ex::RunExportToDwg(nullptr, dwg.c_str());
  ex::Options().AcadVersion = 7;
  EXPECT_FALSE(Said("Exported 1 Schematic Document(s)"));
  // with the engine's reason after the message
  EXPECT_TRUE(SaidStartingWith("Unable to save '" + DrawingPath(".dwg") + "'. "))
      << (messages_.empty() ? "" : messages_[0].text);
  EXPECT_FALSE(fs::exists(DrawingPath(".dwg")));
  Document()->GetFileName(name);
  EXPECT_EQ(host::WideToUtf8(name), SheetPath());

  // Cancel in the document-scope dialog: nothing, and the name is back
  messages_.clear();
  vcl::dialog_answers::Clear();
  vcl::dialog_answers::Press("DlgExportSetup.butOK");
  vcl::dialog_answers::Press("ChooseDocumentScopeForm.Button_Cancel");
  ex::RunExportToDwg(nullptr, params.c_str());
  EXPECT_TRUE(messages_.empty());
  Document()->GetFileName(name);
  EXPECT_EQ(host::WideToUtf8(name), SheetPath());

  // Cancel in the setup dialog: nothing, the name is back and so is the format the command preselected
  fs::remove(DrawingPath());
  vcl::dialog_answers::Clear();
  vcl::dialog_answers::Press("DlgExportSetup.butCancel");
  ex::Options().Format = 0;
  ex::RunExportToDwg(nullptr, params.c_str());
  EXPECT_EQ(ex::Options().Format, 0) << "the DXF preselection was not kept";
  EXPECT_TRUE(messages_.empty());
  EXPECT_FALSE(fs::exists(DrawingPath()));
  // The setup dialog comes first, and cancelling it ends the command before the scope dialog is
  // shown.
  EXPECT_EQ(vcl::dialog_answers::Shown(), std::vector<std::string>{"DlgExportSetup"});
  Document()->GetFileName(name);
  EXPECT_EQ(host::WideToUtf8(name), SheetPath());
  vcl::dialog_answers::Clear();

  // no such document: nothing at all
  messages_.clear();
  ex::RunExportToDwg(nullptr, "FileName=/no/such.SchDoc");
  ex::RunExportToDwg(nullptr, "Format=DXF");
  EXPECT_TRUE(messages_.empty());
}

}  // namespace
