// The import run: engine, messages, sheet size, progress, failures and what they release.
#include <vcl/forms.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "cad_bridge_main.h"
#include "import_host.h"
#include "rt_progress.h"

namespace importtest {
namespace {

class Driver : public ImportHost {
 protected:
  // The size goes into the custom fields, so the custom flag is set with it. Values are host
  // units, 10000000 to the inch.
  void SmallSheet(host::SchObject* sheet, int32_t width, int32_t height) {
    sheet->more().useCustomSheet = true;
    sheet->more().customWidth = width;
    sheet->more().customHeight = height;
  }
  int CountOf(int32_t code) const { return host::TheClient().GUI().StatusCount(code); }
  bool Launched(const std::string& name) const {
    for (auto& p : host::TheClient().LaunchedProcesses())
      if (p.name == name) return true;
    return false;
  }
  // Binary mode keeps line ends and NUL bytes as given. The stream is a temporary that closes at
  // the end of its statement, so the file is complete when the path is returned.
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

// The placed lines reach 40000000 by 20000000, well inside 60000000 by 40000000, so no growth is
// due. The two zoom processes are expected all the same.
TEST_F(Driver, ADrawingThatFitsLeavesTheSheetButZoomsIt) {
  host::SchObject* sheet = OpenSheet();
  SmallSheet(sheet, 60000000, 40000000);
  ASSERT_TRUE(Import(Fixture("lines.dxf")));
  EXPECT_EQ(sheet->SheetWidth(), 60000000);
  EXPECT_EQ(sheet->SheetHeight(), 40000000);
  EXPECT_FALSE(Said("Sheet size was increased to fit all objects."));
  EXPECT_TRUE(Launched("SCH:ZoomDocument"));
  EXPECT_TRUE(Launched("Sch:Zoom"));
}

TEST_F(Driver, ASmallSheetGrowsButNeverShrinks) {
  struct Case {
    const char* fixture;
    int32_t width, height, grownWidth, grownHeight;
  };
  // The first row needs a width of 40000000 and has 30000000, so both sides rise to the minimum,
  // although the height was already enough. In the second row 40000000 is exactly enough and
  // nothing changes. The last row lacks only height: 40000000 is needed, 20000000 is there, and
  // the wider width stays.
  const Case cases[] = {
      // Lines reaching 4 by 2 inches (in extents of 5 by 3) on a sheet 3 inches wide: the minimum
      // custom sheet. The sheet grows for what is placed, not for the recorded extents.
      {"lines.dxf", 30000000, 30000000, 95000000, 75000000},
      {"lines.dxf", 40000000, 30000000, 40000000, 30000000},
      // A tall sheet keeps its height.
      {"lines.dxf", 30000000, 200000000, 95000000, 200000000},
      // 6 by 4 inches on a sheet 2 inches high and wide enough.
      {"blocks.dxf", 120000000, 20000000, 120000000, 75000000},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each row gets its own document, Grow0 to Grow3, so a sheet grown by one row is not the
    // starting point of the next.
    host::SchObject* sheet = OpenSheet("Grow" + std::to_string(n++) + ".SchDoc");
    SmallSheet(sheet, c.width, c.height);
    messages_.clear();
    ASSERT_TRUE(Import(Fixture(c.fixture)));
    EXPECT_EQ(sheet->SheetWidth(), c.grownWidth) << c.fixture << " " << c.width;
    EXPECT_EQ(sheet->SheetHeight(), c.grownHeight) << c.fixture << " " << c.height;
    // Growth on one side is enough. Title block and border are expected off exactly when the sheet
    // grew, and the message has to agree with that in both directions.
    const bool grown = c.grownWidth != c.width || c.grownHeight != c.height;
    EXPECT_EQ(sheet->more().titleBlockOn, !grown);
    EXPECT_EQ(sheet->more().borderOn, !grown);
    EXPECT_EQ(Said("Sheet size was increased to fit all objects."), grown);
  }
}

TEST_F(Driver, ProgressStepsThroughModelSpaceAndEndsWithImportFinished) {
  OpenSheet();
  std::vector<std::pair<int32_t, std::u16string>> seen;
  // The listener holds a reference to the local vector, so it is taken off again before the vector
  // goes out of scope.
  host::TheClient().GUI().SetListener([&](int32_t code, const std::u16string& text) { seen.emplace_back(code, text); });
  ASSERT_TRUE(Import(Fixture("lwpoly_pieces.dxf")));
  host::TheClient().GUI().SetListener(nullptr);

  auto caption = std::find(seen.begin(), seen.end(),
                           std::pair<int32_t, std::u16string>{rt::StatusCode::ProgressCaption,
                                                              u"Processing Model Space Entities"});
  ASSERT_NE(caption, seen.end());
  int steps = 0;
  auto it = caption;
  // Counting starts at the model space caption and stops at the first ProgressEnd, which keeps
  // steps of other progress phases out of the sum. Four entities at 25 steps each give 100.
  for (; it != seen.end() && it->first != rt::StatusCode::ProgressEnd; ++it)
    if (it->first == rt::StatusCode::ProgressStep) ++steps;
  EXPECT_EQ(steps, 100) << "four entities, a quarter each";
  EXPECT_EQ(host::TheClient().GUI().CurrentProgress().active, false);
  EXPECT_EQ(host::TheClient().GUI().StatusText(rt::StatusCode::ProgressCaption), u"Import Finished");
  EXPECT_FALSE(rt::HostProgressActive());
}

TEST_F(Driver, ADrawingThatDoesNotLoadIsReported) {
  OpenSheet();
  const std::string missing = (dir_ / "missing.dxf").string();
  // The length is passed because the third byte is a NUL, where a plain C string would end. The 18
  // bytes include the literal's own closing NUL, and the expected message names that same length.
  const std::string garbage = Write("garbage.dxf", std::string("\x7f\x01\x00 no drawing \xff\xfe", 18));
  const std::string longName = (dir_ / (std::string(300, 'x') + ".dxf")).string();
  for (auto [path, reason] : {std::pair{missing, "Cannot open file: No such file or directory."},
                               std::pair{garbage, "Not a DXF file: no section found before byte 18."}}) {
    messages_.clear();
    std::vector<int32_t> progress;
    host::TheClient().GUI().SetListener([&](int32_t code, const std::u16string&) { progress.push_back(code); });
    EXPECT_FALSE(Import(path));
    host::TheClient().GUI().SetListener(nullptr);
    // This has to be fatal, since the next lines read the first message.
    ASSERT_EQ(messages_.size(), 1u) << path;
    EXPECT_EQ(messages_[0].text, "Unable to load '" + path + "'. " + reason);
    EXPECT_EQ(messages_[0].caption, "Error");
    // the progress stops with the failure: no "Import Finished" after it
    EXPECT_EQ(std::count(progress.begin(), progress.end(), rt::StatusCode::ProgressCaption), 0) << path;
  }
  messages_.clear();
  EXPECT_FALSE(Import(longName));
  ASSERT_EQ(messages_.size(), 1u);
  // The message carries only the first 255 characters of the whole path, folder included, so the
  // end of the long name is missing from it.
  EXPECT_EQ(messages_[0].text, "Unable to load '" + longName.substr(0, 255) + "'. Cannot open file: No such file or directory.");

  // Nothing stays behind: the next import runs.
  EXPECT_EQ(ex::ImportObject(), nullptr);
  EXPECT_EQ(ex::CurrentDrawing(), 0u);
  EXPECT_TRUE(Import(Fixture("lines.dxf")));
}

// What the engine had to change to keep the drawing is told before the import goes on with it.
TEST_F(Driver, WhatTheEngineChangedWhileReadingIsTold) {
  host::SchObject* sheet = OpenSheet();
  // The text has 1200 letters, 260 more than the 940 that are kept, and carries handle 2A for the
  // message to name. The line after it shows that reading goes on past the shortened text.
  const std::string drawing =
      Write("long_text.dxf", "0\nSECTION\n2\nENTITIES\n0\nTEXT\n5\n2A\n10\n1\n20\n1\n40\n0.2\n1\n" +
                                 std::string(1200, 'w') + "\n0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n0\nENDSEC\n0\nEOF\n");
  ASSERT_TRUE(Import(drawing));
  const std::string told = "1 text is longer than an entity keeps (940 characters); only the first 940 characters "
                           "were kept (TEXT, handle 2A).";
  EXPECT_EQ(std::count_if(messages_.begin(), messages_.end(),
                          [&](const Message& m) { return m.text == told && m.caption == "Warning"; }),
            1);
  EXPECT_EQ(Children(sheet, hostapi::ePolyline).size(), 1u) << "the drawing is imported all the same";
}

TEST_F(Driver, NoFileNameOrNoSheetDoesNothing) {
  // This call has to come before OpenSheet, as it covers the case without a sheet. Both calls
  // return true: having nothing to import is not a failure and gives no message.
  EXPECT_TRUE(ex::ImportFromDwgFile("FileName=whatever.dxf")) << "no current sheet";
  OpenSheet();
  EXPECT_TRUE(ex::ImportFromDwgFile("Other=1"));
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(host::TheClient().GUI().StatusText(rt::StatusCode::ProgressCaption), u"Import Finished");
}

TEST_F(Driver, AFailedLibrarySaveFailsTheImportAndReleasesEverything) {
  // With blocks kept whole the import writes a library next to the sheet, which is the save that
  // has to fail here.
  SetOption("ExplodeBlocks", "0");
  host::SchObject* sheet = OpenSheet();
  // A folder where the library file would go cannot be written over.
  std::filesystem::create_directories(SheetPath("Sheet.SchLib"));
  // Unlike a drawing that does not load, where Import returns false, a failed save leaves by
  // exception. The checks below therefore show that the import's global state is cleared while the
  // exception passes through.
  EXPECT_THROW(Import(Fixture("blocks.dxf")), vcl::EAbort);
  EXPECT_TRUE(Said("Unable to save '" + SheetPath("Sheet.SchLib") + "'."));
  EXPECT_EQ(ex::ImportObject(), nullptr);
  EXPECT_EQ(ex::CurrentDrawing(), 0u);
  EXPECT_EQ(ex::SchObjects(), nullptr);
  EXPECT_FALSE(rt::HostProgressActive());
  EXPECT_TRUE(Children(sheet, hostapi::eSchComponent).empty());

  // The engine was shut down: it starts again for the next import (into the sheet, made current
  // again after the library was shown).
  SetOption("ExplodeBlocks", "1");
  // The same document has to come back, because the polylines are counted on the pointer taken
  // before the failure.
  ASSERT_EQ(OpenSheet(), sheet);
  EXPECT_TRUE(Import(Fixture("lines.dxf")));
  EXPECT_EQ(Children(sheet, hostapi::ePolyline).size(), 2u);
}

TEST_F(Driver, AScaleThatIsNotAPositiveNumberEndsTheImportNamingTheKey) {
  host::SchObject* sheet = OpenSheet();
  // Besides plain text, a negative number and zero, the list has spellings that C number parsing
  // accepts: "inf" and "nan" are not finite, and 1e400 is beyond the largest double, about
  // 1.8e308.
  for (const char* scale : {"two", "-1", "0", "inf", "nan", "1e400"}) {
    SetOption("Scale", scale);
    // The exception is caught by hand because its message is compared. Without a throw,
    // ADD_FAILURE reports the value that got through.
    try {
      Import(Fixture("lines.dxf"));
      ADD_FAILURE() << scale << " was taken";
    } catch (const vcl::EAbort& e) {
      EXPECT_EQ(e.Message, std::string("The option ImportOptions.Scale is '") + scale +
                               "'; it must be a positive number, written with '.' as decimal separator.");
    }
    EXPECT_EQ(ex::ImportObject(), nullptr);
    // One sheet serves the whole loop, so an object placed by an earlier value would show up here
    // too.
    EXPECT_TRUE(sheet->children.empty()) << scale;
  }
}

TEST_F(Driver, TheCommandImportsTheDrawingItIsGiven) {
  host::SchObject* sheet = OpenSheet();
  // The command reads the path under DXFFileName, whereas ImportFromDwgFile is called with
  // FileName.
  std::string parameters = "DXFFileName=" + Fixture("lines.dxf");
  vcl::dialog_answers::Clear();
  // The answer is queued before the command runs, because the call does not return until the
  // dialog is done. Clearing before and after keeps answers from leaking between tests.
  vcl::dialog_answers::Press("DlgImportSetup.Button3");
  ex::RunImportFromDwg(nullptr, parameters.c_str());
  vcl::dialog_answers::Clear();
  EXPECT_EQ(Children(sheet, hostapi::ePolyline).size(), 2u);
  EXPECT_TRUE(host::TheClient().FindDocument(host::Utf8ToWide(SheetPath()))->Changed());

  std::string missing = "DXFFileName=" + (dir_ / "none.dxf").string();
  // the drawing check refuses it before any import
  ex::RunImportFromDwg(nullptr, missing.c_str());
  EXPECT_TRUE(Said("'" + (dir_ / "none.dxf").string() + "' does not exist or is not a valid AutoCAD file."));
  // Still two polylines: the refused command added nothing to those of the first run.
  EXPECT_EQ(Children(sheet, hostapi::ePolyline).size(), 2u);
}

}  // namespace
}  // namespace importtest
