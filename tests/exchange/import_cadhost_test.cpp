// cadhost import: the sheet and library it saves open again, list their objects and render.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <host/sch_server.h>

namespace {

namespace fs = std::filesystem;

// The output holds standard output and error together, in the order written. An exitCode of -1
// stands for a run that did not end by exiting, so it matches neither the 0 nor the 1 that tests
// expect.
struct CadhostRunResult {
  int exitCode;
  std::string output;
};

// Makes one shell word of any text. Inside single quotes the shell takes all characters literally
// except the quote itself, so that one closes the word, adds an escaped quote and opens it again:
// a'b becomes 'a'\''b'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Each test drives cadhost as a separate process, so what one run hands to the next passes through
// files in dir_: the sheets, the libraries and the settings folder that the runs share.
class CadhostImport : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests that run at the same time apart. A folder left
    // by an earlier process with the same id is removed first, so old sheets or settings cannot
    // affect the result.
    dir_ = fs::temp_directory_path() / ("cb_cadhost_import_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "settings");
    // A skip in SetUp keeps the test body from running, while TearDown still removes the folder.
    if (!fs::exists(fs::path(CB_BIN_DIR) / "CadBridge.so")) GTEST_SKIP() << "CadBridge.so is not built";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // `exe`: a cadhost of another folder (default: the built one), run in its folder
  CadhostRunResult Cadhost(const std::string& args, bool quiet = true, const std::string& exe = {}) {
    // args goes into the command as it stands, so callers have to Quote each path in it. With exe
    // given, the shell changes folder first, which means that paths in args must be absolute.
    // Input comes from /dev/null, so a run that asks for something meets the end of input instead
    // of waiting.
    std::string cmd = (exe.empty() ? std::string() : "cd " + Quote(fs::path(exe).parent_path().string()) + " && ") +
                      Quote(exe.empty() ? std::string(CB_BIN_DIR) + "/cadhost" : exe) + (quiet ? " --quiet" : "") + " --settings " +
                      Quote((dir_ / "settings").string()) + " " + args + " 2>&1 </dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    // Reads until the end of the pipe before pclose: a child with more output than the pipe holds
    // would otherwise block. Appending by length keeps zero bytes.
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // pclose gives a wait status, not the exit code, so the code has to be extracted, and that is
    // valid only after a normal exit.
    int status = pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  static std::string Fixture(const std::string& name) { return std::string(CB_TEST_DATA) + "/import/" + name; }

  fs::path dir_;
};

// Reads bytes unchanged, so "\r\n" stays visible to the tests. A file that cannot be opened gives
// an empty string, so a test that compares two files has to make sure first that one of them has
// content.
std::string ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The library's topic maps lie in the Help folder beside cadhost: the dialog's topic is found.
TEST_F(CadhostImport, TheSetupDialogPointsTheHostsDynamicHelpAtItsTopic) {
  // The log lists the calls the plug-in makes to the host, which is how the test sees a help
  // request that leaves no trace in the sheet.
  const std::string log = Path("calls.log");
  CadhostRunResult r =
      Cadhost("--log " + Quote(log) + " import " + Quote(Fixture("lines.dxf")) + " " + Quote(Path("Help.SchDoc")));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::string calls = ReadAll(log);
  const std::string asked = "IProcessLauncher.LaunchProcess(\"HelpAdvisor:ShowDynamicHelp\", \"Address=";
  const size_t at = calls.find(asked);
  ASSERT_NE(at, std::string::npos) << calls;
  // Cuts out the one log line, so the topic below has to belong to this call and not to a later
  // one. Without a final newline the length is oversized and substr stops at the end of the text.
  const std::string line = calls.substr(at, calls.find('\n', at) - at);
  // The closing quote is part of the search, so the address has to end with the topic; the folder
  // before Help is left open.
  EXPECT_NE(line.find("Help/CadBridge.chm::/Dlg_DlgImportSetup.htm\""), std::string::npos) << line;
}

TEST_F(CadhostImport, SheetAndLibraryAreSavedAndOpenAgain) {
  // The option is set for this run because the default explodes blocks, and then there would be no
  // library to check.
  CadhostRunResult r = Cadhost("--set ImportOptions.ExplodeBlocks=0 import " + Quote(Fixture("blocks.dxf")) + " " +
                  Quote(Path("Board.SchDoc")));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  ASSERT_TRUE(fs::exists(Path("Board.SchDoc")));
  ASSERT_TRUE(fs::exists(Path("Board.SchLib")));

  CadhostRunResult sheet = Cadhost("info " + Quote(Path("Board.SchDoc")));
  ASSERT_EQ(sheet.exitCode, 0) << sheet.output;
  // The newline belongs to the search: without it "SchComponent 4" would also match a count of 40.
  EXPECT_NE(sheet.output.find("SchComponent 4\n"), std::string::npos) << sheet.output;
  CadhostRunResult library = Cadhost("info " + Quote(Path("Board.SchLib")));
  ASSERT_EQ(library.exitCode, 0) << library.output;
  // Two blocks, PART and OUTER, against four inserts on the sheet.
  EXPECT_NE(library.output.find("SchComponent 2\n"), std::string::npos) << library.output;

  CadhostRunResult png = Cadhost("render " + Quote(Path("Board.SchDoc")) + " " + Quote(Path("Board.png")));
  ASSERT_EQ(png.exitCode, 0) << png.output;
  // A size limit instead of a comparison: it catches an empty or broken picture without fixing its
  // pixels.
  EXPECT_GT(fs::file_size(Path("Board.png")), 1000u);
}

// No option is set and the settings folder is new, so this also pins exploding as the default. The
// counts 5 and 4 come from PART placed four times and OUTER's own line.
TEST_F(CadhostImport, ExplodedDrawingListsItsPrimitives) {
  CadhostRunResult r = Cadhost("import " + Quote(Fixture("blocks.dxf")) + " " + Quote(Path("Flat.SchDoc")));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  CadhostRunResult info = Cadhost("info " + Quote(Path("Flat.SchDoc")));
  ASSERT_EQ(info.exitCode, 0) << info.output;
  EXPECT_NE(info.output.find("Polyline 5\n"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("Ellipse 4\n"), std::string::npos) << info.output;
  EXPECT_EQ(info.output.find("SchComponent"), std::string::npos) << info.output;
  EXPECT_FALSE(fs::exists(Path("Flat.SchLib")));
}

TEST_F(CadhostImport, EachDrawingThatFailsTheCheckSaysSoWithTheEnginesReason) {
  // The stream is a temporary, so it is flushed and closed before the path is returned and cadhost
  // can read the whole file.
  auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(Path(name), std::ios::binary) << bytes;
    return Path(name);
  };
  fs::create_directories(Path("folder.dxf"));
  // An empty reason means that no engine text may follow. The binary samples are built with an
  // explicit length, because a string made from the bare literal would end at its first zero byte:
  // "AC1015" plus six zeros needs the 12.
  const struct {
    std::string drawing, reason;
  } cases[] = {
      {Path("none.dxf"), ""},
      {Path("folder.dxf"), ""},
      {write("empty.dxf", ""), "Not a DXF file: the file is empty."},
      {write("r2000.dwg", std::string("AC1015\0\0\0\0\0\0", 12) + std::string(200, '\x55')),
       "Damaged or truncated drawing file."},
      {write("r2007.dwg", std::string("AC1021\0\0\0\0\0\0", 12) + std::string(2000, '\x55')),
       "Damaged or truncated drawing file."},
      {write("r12.dwg", std::string("AC1009\0\0\0\0\0\0", 12) + std::string(200, '\x55')),
       "This DWG release is not supported: release AC1009."},
      {write("noise.dxf", std::string("\x13\x97 noise \xfe\xff\x01", 11)), "Not a DXF file: no section found"},
      {write("picture.dxf", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)), "Not a DXF file: the file is a PNG image."},
      {write("cut.dxf", ReadAll(Fixture("lines.dxf")).substr(0, 300)),
       "Damaged or truncated drawing file: it ends at byte 300 inside a section (truncated)."},
  };
  // Runs without --quiet, since the message box is part of the output under test.
  for (const auto& c : cases) {
    CadhostRunResult r = Cadhost("import " + Quote(c.drawing) + " " + Quote(Path("Sheet.SchDoc")), false);
    EXPECT_EQ(r.exitCode, 1) << c.drawing;
    // the drawing check's message, with the engine's reason when it read the file
    const std::string said = "'" + c.drawing + "' does not exist or is not a valid AutoCAD file." +
                             (c.reason.empty() ? "\n" : " " + c.reason);
    EXPECT_NE(r.output.find(said), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("exception class"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Import Finished"), std::string::npos) << r.output;
    // Counting line ends catches extra output that the searches above would miss, such as a second
    // box or a reason broken over two lines.
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 2) << "the box and one cadhost line\n" << r.output;
  }
  // All cases aim at the same sheet, so one check after the loop covers them together.
  EXPECT_FALSE(fs::exists(Path("Sheet.SchDoc")));
}


// The output is compared as a whole, so a change to the summary's wording or to the example
// drawing has to be matched here. The kinds add up to the total: 6 + 6 + 24 = 36.
TEST_F(CadhostImport, TheReadmesExampleDrawingImportsWithItsSummary) {
  const std::string drawing = std::string(CB_SOURCE_DIR) + "/examples/lamp-circuit.dxf";
  CadhostRunResult r = Cadhost("import " + Quote(drawing) + " " + Quote(Path("lamp.SchDoc")));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.output, "Imported '" + drawing +
                          "': placed 36 (Ellipse 6, Label 6, Polyline 24); left out 0 (0 outside the sheet, 0 of kinds "
                          "not converted); 0 library components made.\n");
  // drawn in millimetres above the origin, it fits the new sheet
  CadhostRunResult info = Cadhost("info " + Quote(Path("lamp.SchDoc")));
  // Sizes are in ten-millionths of an inch, so this is 11 by 8.5 inches.
  EXPECT_NE(info.output.find("SIZE 110000000 85000000\n"), std::string::npos) << info.output;
}

TEST_F(CadhostImport, AFailedSaveSaysTheSystemsReasonAndKeepsTheOldFile) {
  // the library cannot replace a folder of its name
  fs::create_directories(Path("Parts.SchLib"));
  // Blocks are kept as components so that the run has a library to save; exploded, it would not
  // touch Parts.SchLib.
  CadhostRunResult r = Cadhost("--set ImportOptions.ExplodeBlocks=0 import " + Quote(Fixture("blocks.dxf")) + " " +
                               Quote(Path("Parts.SchDoc")));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.output.find("Cannot write '" + Path("Parts.SchLib") + "': Is a directory"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("exception class"), std::string::npos) << r.output;

  // the sheet's temporary cannot be made: the sheet keeps what it had
  r = Cadhost("import " + Quote(Fixture("lines.dxf")) + " " + Quote(Path("Sheet.SchDoc")));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // The sheet now holds lines.dxf. The next run brings a different drawing, so even a partly
  // written sheet would differ from these bytes.
  const std::string before = ReadAll(Path("Sheet.SchDoc"));
  // A sheet is first written under its name plus ".saving". A folder there makes that step fail
  // before the real sheet is touched.
  fs::create_directories(Path("Sheet.SchDoc.saving"));
  r = Cadhost("import " + Quote(Fixture("arcs.dxf")) + " " + Quote(Path("Sheet.SchDoc")));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.output.find("cadhost: cannot save " + Path("Sheet.SchDoc") + ": Cannot write '" + Path("Sheet.SchDoc") +
                          "': Is a directory"),
            std::string::npos)
      << r.output;
  // Compared byte for byte, because a sheet that still opens could nevertheless have been
  // rewritten.
  EXPECT_EQ(ReadAll(Path("Sheet.SchDoc")), before);
}

// An import that places nothing counts as a failure, with exit code 1, even though the drawing
// itself was read.
TEST_F(CadhostImport, ASheetThatReceivesNothingIsLeftByteForByte) {
  CadhostRunResult r = Cadhost("import " + Quote(Fixture("lines.dxf")) + " " + Quote(Path("Sheet.SchDoc")));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("placed 2 (Polyline 2); left out 0"), std::string::npos) << r.output;
  // Taken after a successful import, so the comparison below is against a sheet with real content.
  const std::string before = ReadAll(Path("Sheet.SchDoc"));

  // every object of this drawing lies below the origin
  r = Cadhost("import " + Quote(Fixture("below_origin.dxf")) + " " + Quote(Path("Sheet.SchDoc")));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.output.find("placed nothing; left out 2 (2 outside the sheet, 0 of kinds not converted)"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("nothing was placed on"), std::string::npos) << r.output;
  EXPECT_EQ(ReadAll(Path("Sheet.SchDoc")), before);

  // nor is a sheet made for nothing
  r = Cadhost("import " + Quote(Fixture("below_origin.dxf")) + " " + Quote(Path("New.SchDoc")));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_FALSE(fs::exists(Path("New.SchDoc")));
}

TEST_F(CadhostImport, TheSheetGrowsOnlyAsFarAsThePlacedObjects) {
  // extents of two million inches; one line reaching 20 by 2 inches is placed, one starts left of
  // the origin and a dimension is not converted
  CadhostRunResult r = Cadhost("--dialog-png " + Quote(Path("pictures")) + " import " + Quote(Fixture("far_extents.dxf")) +
                               " " + Quote(Path("Sheet.SchDoc")));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // two information boxes (the sheet grew, objects were left out): both pictures are kept
  ASSERT_TRUE(fs::exists(Path("pictures/MessageForm.png")));
  ASSERT_TRUE(fs::exists(Path("pictures/MessageForm-2.png")));
  // The second box of the same form gets "-2" in its name instead of replacing the first.
  // Different contents show that these are two boxes and not one saved twice.
  EXPECT_NE(ReadAll(Path("pictures/MessageForm.png")), ReadAll(Path("pictures/MessageForm-2.png")));
  EXPECT_NE(r.output.find("placed 1 (Polyline 1); left out 2 (1 outside the sheet, 1 of kinds not converted); 0 "
                          "library components made."),
            std::string::npos)
      << r.output;
  CadhostRunResult info = Cadhost("info " + Quote(Path("Sheet.SchDoc")));
  // The width grows to 20 inches, 200000000. The line's height of 2 inches fits the existing 8.5,
  // so 85000000 stays. Two million inches would not even fit a 32-bit coordinate.
  EXPECT_NE(info.output.find("SIZE 200000000 85000000\n"), std::string::npos) << info.output;
}

// Covers spaces, several scripts, a character beyond 16 bits and a leading dash. The commands run
// inside each folder with relative names, so "-dash.SchDoc" really reaches cadhost as an argument
// that begins like an option.
TEST_F(CadhostImport, AnyFileNameWorksForImportExportRenderAndInfo) {
  const std::string cadhost = Quote(std::string(CB_BIN_DIR) + "/cadhost");
  const std::vector<std::string> names = {"with space", "Latin-1 \u00e9\u00c4\u00df", "\u041a\u0438\u0440\u0438\u043b\u043b\u0438\u0446\u0430",
                                          "\u4e2d\u6587", "emoji \U0001F600", "-dash"};
  // one folder per name, all at once; in each: import, info of sheet and library, export, render
  std::string all;
  for (const auto& name : names) {
    const fs::path folder = dir_ / name;
    fs::create_directories(folder);
    fs::copy_file(Fixture("blocks.dxf"), folder / (name + " drawing.dxf"));
    // Each run gets the settings folder of its own name, so the runs that go on at the same time
    // do not share options.
    const std::string base = "cd " + Quote(folder.string()) + " && " + cadhost + " --quiet --settings " +
                             Quote((folder / "settings").string()) + " ";
    const std::string sheet = Quote(name + ".SchDoc");
    // The parentheses give each name a subshell, so its cd does not affect the others, and the '&'
    // starts them side by side. Commands are joined with ';', so a failed import does not hide the
    // later results. Exit codes are appended to the output files as their last line.
    all += "(" + base + "--set ImportOptions.ExplodeBlocks=0 import " + Quote(name + " drawing.dxf") + " " + sheet +
           " >import.out 2>&1; echo $? >>import.out; " + base + "info " + sheet + " >info.out 2>&1; " + base + "info " +
           Quote(name + ".SchLib") + " >library.out 2>&1; " + base + "export " + sheet + " >export.out 2>&1; echo $? >>export.out; " +
           base + "render " + sheet + " " + Quote(name + ".png") + " >render.out 2>&1; echo $? >>render.out) & ";
  }
  // A plain wait returns 0 whatever the background jobs returned, so this proves only that the
  // shell ran them. Success or failure of each run is read from its .out file.
  ASSERT_EQ(std::system((all + "wait").c_str()), 0);
  for (const auto& name : names) {
    const fs::path folder = dir_ / name;
    const std::string import = ReadAll((folder / "import.out").string());
    EXPECT_NE(import.find("placed 4 (SchComponent 4)"), std::string::npos) << name << ": " << import;
    // The drawing was given by a relative name, but the summary shows its full path.
    EXPECT_NE(import.find("Imported '" + (folder / (name + " drawing.dxf")).string() + "'"), std::string::npos) << import;
    EXPECT_EQ(import.substr(import.size() - 2), "0\n") << name << ": " << import;
    EXPECT_NE(ReadAll((folder / "info.out").string()).find("SchComponent 4\n"), std::string::npos) << name;
    EXPECT_NE(ReadAll((folder / "library.out").string()).find("SchComponent 2\n"), std::string::npos) << name;
    const std::string exported = ReadAll((folder / "export.out").string());
    // Export was given no target, so the drawing goes beside the sheet under the sheet's name with
    // .dwg.
    EXPECT_NE(exported.find("Wrote '" + (folder / (name + ".dwg")).string() + "': "), std::string::npos)
        << name << ": " << exported;
    EXPECT_EQ(exported.substr(exported.size() - 2), "0\n") << name << ": " << exported;
    EXPECT_GT(fs::file_size(folder / (name + ".dwg")), 1000u) << name;
    // The file holds nothing but the exit code, so render must also have printed no warning.
    EXPECT_EQ(ReadAll((folder / "render.out").string()), "0\n") << name;
    EXPECT_GT(fs::file_size(folder / (name + ".png")), 1000u) << name;
  }
}

// Objects of a kind at any depth of a saved document.
int CountKind(const std::string& file, const std::string& kind) {
  // Declared before the document, so it is destroyed after it.
  host::SchFontManager fonts;
  host::SchPtr document = host::LoadSchFile(file, fonts);
  // Objects inside placed components are counted too, so the polylines of a component on the sheet
  // show up in the sheet's count.
  const auto all = host::CollectObjects(*document, host::eIterateAllLevels, 0);
  return static_cast<int>(std::count_if(all.begin(), all.end(), [&](const host::SchPtr& o) {
    return host::SchKindName(o->kind) == kind;
  }));
}

// The two runs have to take turns on the sheet, the library and the options file. If one overwrote
// the other's result, its objects would be lost and the counts would fall below those of two runs
// in sequence.
TEST_F(CadhostImport, TwoImportsIntoOneSheetAtOnceKeepBothAndLeaveTheOptionsFile) {
  const std::string cadhost = Quote(std::string(CB_BIN_DIR) + "/cadhost");
  // Builds the command without running it, so the same text serves the sequence and the parallel
  // trials. The set value differs between the two runs, so an option written back by either would
  // show.
  auto import = [&](const fs::path& trial, const std::string& drawing, const std::string& set) {
    return cadhost + " --quiet --settings " + Quote((trial / "settings").string()) +
           " --set ImportOptions.ExplodeBlocks=0 --set " + set + " import " + Quote(Fixture(drawing)) + " " +
           Quote((trial / "Sheet.SchDoc").string()) + " >/dev/null 2>&1 </dev/null";
  };
  // one after the other: what every order of the two runs gives
  const fs::path first = dir_ / "sequential";
  // Here '&&' makes the result meaningful: 0 means that both imports succeeded, so the baseline
  // below can be relied on.
  ASSERT_EQ(std::system((import(first, "blocks.dxf", "ImportOptions.ImportSmallest=5") + " && " +
                         import(first, "component1.dxf", "ImportOptions.ImportSmallest=7"))
                            .c_str()),
            0);
  const std::string ini = "settings/Tarvex2004/CadBridgeK4LX.ini";
  std::ifstream saved(first / ini, std::ios::binary);
  const std::string options((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  // The saved file has the other import options but not the 5 given with --set, so such a value
  // applies to its run and is not stored.
  ASSERT_NE(options.find("ImportMedium=30"), std::string::npos) << options;
  ASSERT_EQ(options.find("ImportSmallest=5"), std::string::npos) << options;
  // Counts are compared rather than bytes, because which run finishes last is left to chance and
  // may change the order of the objects.
  const int sheetComponents = CountKind((first / "Sheet.SchDoc").string(), "SchComponent");
  const int sheetPolylines = CountKind((first / "Sheet.SchDoc").string(), "Polyline");
  const int libraryComponents = CountKind((first / "Sheet.SchLib").string(), "SchComponent");
  // Without this, a baseline of 0 would match trials that lost everything.
  ASSERT_GT(libraryComponents, 0);

  // twenty trials, each two runs started together on one sheet and one settings folder
  const int trials = 20;
  // Twenty trials because a collision depends on timing and a single pair could miss it. They also
  // run at once, forty processes in all, which adds load and shifts the timing.
  std::string all;
  for (int t = 0; t < trials; ++t) {
    const fs::path trial = dir_ / ("trial" + std::to_string(t));
    fs::create_directories(trial / "settings" / "Tarvex2004");
    // Each trial starts with the finished options file, so any change found afterwards was made by
    // one of its two runs.
    std::ofstream(trial / ini, std::ios::binary) << options;
    all += "(" + import(trial, "blocks.dxf", "ImportOptions.ImportSmallest=5") + " & " +
           import(trial, "component1.dxf", "ImportOptions.ImportSmallest=7") + " & wait) & ";
  }
  // As with the file names above, the final wait gives 0 whatever the imports returned; the checks
  // on the saved files decide.
  ASSERT_EQ(std::system((all + "wait").c_str()), 0);
  for (int t = 0; t < trials; ++t) {
    const fs::path trial = dir_ / ("trial" + std::to_string(t));
    EXPECT_EQ(CountKind((trial / "Sheet.SchDoc").string(), "SchComponent"), sheetComponents) << t;
    EXPECT_EQ(CountKind((trial / "Sheet.SchDoc").string(), "Polyline"), sheetPolylines) << t;
    EXPECT_EQ(CountKind((trial / "Sheet.SchLib").string(), "SchComponent"), libraryComponents) << t;
    std::ifstream after(trial / ini, std::ios::binary);
    // A byte comparison also catches a file that was cut short or written by both runs at once.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), options) << t;
  }
}

// A DWG drawing gives the sheet its DXF twin gives (both saved by a CAD program from one drawing).
TEST_F(CadhostImport, DwgGivesTheSheetOfItsDxfTwin) {
  // The corpus lies outside the source tree and may be absent, so the test is then skipped instead
  // of failing.
  const std::string corpus = CB_SOURCE_DIR "/../shared/corpus/dwg/acadsharp/";
  if (!fs::exists(corpus)) GTEST_SKIP() << "no DWG corpus at " << corpus;
  // the R2007 drawing has no twin of its own: the R2004 twin of the same drawing serves
  for (auto [release, twin] : {std::pair{"AC1015", "AC1015"}, {"AC1018", "AC1018"}, {"AC1021", "AC1018"},
                               {"AC1032", "AC1032"}}) {
    // The passes share the same checks, so the trace tells which release a failure belongs to.
    SCOPED_TRACE(release);
    std::string info[2];
    for (int i = 0; i < 2; ++i) {
      // Index 0 is the DWG and index 1 the DXF. The sheet is named after the release, not the
      // twin, so the AC1018 twin, used twice, gets a sheet of its own each time.
      std::string sheet = Path(std::string(release) + (i ? "_dxf" : "_dwg") + ".SchDoc");
      std::string drawing = corpus + "sample_" + (i ? std::string(twin) + "_ascii.dxf" : std::string(release) + ".dwg");
      CadhostRunResult r = Cadhost("import " + Quote(drawing) + " " + Quote(sheet));
      ASSERT_EQ(r.exitCode, 0) << r.output;
      r = Cadhost("info " + Quote(sheet));
      ASSERT_EQ(r.exitCode, 0) << r.output;
      info[i] = r.output;
    }
    // Two listings without objects would be equal as well, so the first has to show some geometry.
    EXPECT_NE(info[0].find("Polyline"), std::string::npos) << info[0];
    EXPECT_EQ(info[0], info[1]);
  }
}

}  // namespace

namespace {

// The import setup dialog answered from the command line: an accepted answer reaches the options file,
// a refused one ends the run with its message, changes nothing and imports nothing.
TEST_F(CadhostImport, TheSetupDialogsAnswersAreTakenOrRefused) {
  // Searches the settings tree, so the test does not depend on the folder the host chooses. If no
  // file has been written yet the result is empty, which also fits a refused answer.
  auto ini = [&] {
    for (const auto& e : fs::recursive_directory_iterator(dir_ / "settings"))
      if (e.path().filename() == "CadBridgeK4LX.ini") return ReadAll(e.path().string());
    return std::string();
  };
  // Not quiet, because the refusal is shown in a message box and its text is checked.
  CadhostRunResult r = Cadhost("--answer DlgImportSetup.ebScale=abc import " + Quote(Fixture("lines.dxf")) + " " +
                                   Quote(Path("Bad.SchDoc")),
                               false);
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_NE(r.output.find("The scale 'abc' is not valid: it must be a number greater than 0."), std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find("Scale=abc"), std::string::npos);
  EXPECT_EQ(ini().find("Scale=abc"), std::string::npos) << ini();
  EXPECT_FALSE(fs::exists(Path("Bad.SchDoc")));

  // The first answer fills the scale field, the second picks the choice that keeps blocks as
  // components.
  r = Cadhost("--answer DlgImportSetup.ebScale=2 --answer DlgImportSetup.RGBlocks=0 import " +
              Quote(Fixture("blocks.dxf")) + " " + Quote(Path("Good.SchDoc")));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // Both keys are searched as one piece, which also fixes their order and the "\r\n" line ends.
  EXPECT_NE(ini().find("Scale=2\r\nExplodeBlocks=0\r\n"), std::string::npos) << ini();
  // The library shows that the answer steered this import too and was not just stored for the next
  // one.
  EXPECT_TRUE(fs::exists(Path("Good.SchLib")));

  // the '|' that separates parameters is refused before the plug-in runs
  r = Cadhost("import " + Quote(Path("a|b.dxf")) + " " + Quote(Path("Pipe.SchDoc")), false);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.output.find("contains '|'"), std::string::npos) << r.output;
}

}  // namespace

namespace {

// Each dialog of the main road as a picture in each look (kept in CB_DIALOG_PNG when it is set).
TEST_F(CadhostImport, TheDialogsArePicturedInEveryLook) {
  // Pictures go outside the test's folder when the variable is set, since TearDown deletes
  // everything in dir_.
  const char* env = std::getenv("CB_DIALOG_PNG");
  for (int look = 0; look < 3; ++look) {
    const std::string dir = env ? std::string(env) + "/look" + std::to_string(look) : Path("png" + std::to_string(look));
    const std::string sheet = Path("lamp" + std::to_string(look) + ".SchDoc");
    const std::string common = "--look " + std::to_string(look) + " --dialog-png " + Quote(dir) + " ";
    // The import has to come first: the export below reads the sheet it saves. Both runs put their
    // pictures in the same folder, where the loop then looks for all three dialogs.
    ASSERT_EQ(Cadhost(common + "import " + Quote(std::string(CB_SOURCE_DIR) + "/examples/lamp-circuit.dxf") + " " +
                      Quote(sheet))
                  .exitCode,
              0);
    ASSERT_EQ(Cadhost(common + "export " + Quote(sheet)).exitCode, 0);
    for (const char* name : {"DlgImportSetup", "DlgExportSetup", "ChooseDocumentScopeForm"}) {
      const fs::path png = fs::path(dir) / (std::string(name) + ".png");
      ASSERT_TRUE(fs::exists(png)) << png;
      // A PNG file starts with the byte 0x89 followed by the letters, hence the offset of 1.
      EXPECT_EQ(ReadAll(png.string()).substr(1, 3), "PNG");
    }
  }
}

}  // namespace

namespace {

// Without the engine beside the host, the drawing check says a component is missing, not that the
// drawing is no drawing.
TEST_F(CadhostImport, AMissingEngineIsSaidToBeMissing) {
  fs::create_directories(Path("bare"));
  // Copies just the host and the plug-in, so the engine cannot be found beside them. The drawing
  // is a good one, which means the failure has to come from the engine.
  for (const char* file : {"cadhost", "CadBridge.so"})
    fs::copy_file(fs::path(CB_BIN_DIR) / file, fs::path(Path("bare")) / file);
  const CadhostRunResult r = Cadhost("import " + Quote(Fixture("lines.dxf")) + " " + Quote(Path("Sheet.SchDoc")), true,
                                     Path("bare/cadhost"));
  const std::string& out = r.output;
  EXPECT_EQ(r.exitCode, 1) << out;
  EXPECT_NE(out.find("A component which is needed to run this server cannot be found."), std::string::npos) << out;
  // The import must not blame the drawing, which is what it says for a damaged file.
  EXPECT_EQ(out.find("not a valid AutoCAD file"), std::string::npos) << out;
}

}  // namespace

namespace importtest_language {
using CadhostLanguage = CadhostImport;

// The host's language for the plug-in's dialogs: German in every look; a bad translation file is
// one line and the dialogs as designed.
TEST_F(CadhostLanguage, TheSetupDialogIsShownInTheChosenLanguage) {
  const std::string drawing = Quote(std::string(CB_SOURCE_DIR) + "/examples/lamp-circuit.dxf");
  // Each call writes its pictures to a folder of its own, while the sheet is reused, since only
  // the dialog matters here. The result is returned for the call whose output is checked.
  auto run = [&](const std::string& options, const std::string& folder) {
    CadhostRunResult r = Cadhost(options + " --dialog-png " + Quote(Path(folder)) + " import " + drawing + " " +
                                 Quote(Path("Sheet.SchDoc")));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return r;
  };
  // The reference for all comparisons below. They are valid at look 0 only, as another look
  // changes the picture by itself.
  run("--look 0", "english");
  const std::string english = ReadAll(Path("english/DlgImportSetup.png"));
  // A missing picture would be read as an empty string, and two missing pictures would then pass
  // as equal.
  ASSERT_FALSE(english.empty());
  for (int look = 0; look < 3; ++look) {
    const std::string folder = "deutsch" + std::to_string(look);
    run("--look " + std::to_string(look) + " --language Deutsch", folder);
    EXPECT_GT(fs::file_size(Path(folder + "/DlgImportSetup.png")), 1000u);
    if (look == 0) {
      // The comparison is inside EXPECT_TRUE so that a failure does not print two pictures' bytes.
      EXPECT_TRUE(ReadAll(Path(folder + "/DlgImportSetup.png")) != english);
    }
  }
  std::ofstream(Path("bad.lng")) << "Caption.'OK' = Gut\n";
  CadhostRunResult bad = run("--look 0 --language " + Quote(Path("bad.lng")), "bad");
  EXPECT_NE(bad.output.find("cadhost: language: " + Path("bad.lng") +
                            ":1: an entry comes before the first [CONTEXT]; the dialogs keep their own texts"),
            std::string::npos)
      << bad.output;
  EXPECT_TRUE(ReadAll(Path("bad/DlgImportSetup.png")) == english);

  // in the form designer's process the plug-in patches nothing, so nothing is translated (the
  // language's font would still be the host's: this file names none)
  {
    // The lines that begin with DialogFont are left out, because a changed font would alter the
    // picture even without a translation. The braces close the output file before cadhost reads
    // it.
    std::ifstream in(std::string(CB_SOURCE_DIR) + "/platform/host/languages/Deutsch.lng");
    std::ofstream out(Path("nofont.lng"));
    for (std::string line; std::getline(in, line);)
      if (line.rfind("DialogFont", 0) != 0) out << line << "\n";
  }
  // The host's copy is renamed because the plug-in goes by the name of the process it runs in. The
  // other files keep their names, since they are looked up beside it.
  fs::create_directories(Path("designer"));
  for (const char* file : {"cadhost", "CadBridge.so", "VRX2.DLL", "VRXINIT.DAT"})
    fs::copy_file(fs::path(CB_BIN_DIR) / file, fs::path(Path("designer")) / (file == std::string("cadhost") ? "FormDesigner" : file));
  CadhostRunResult designer =
      Cadhost("--look 0 --language " + Quote(Path("nofont.lng")) +
                  " --dialog-png " + Quote(Path("inside")) + " import " + drawing + " " + Quote(Path("Sheet.SchDoc")),
              true, Path("designer/FormDesigner"));
  EXPECT_EQ(designer.exitCode, 0) << designer.output;
  // Identical bytes mean that not one text was replaced, although a valid German file was given.
  EXPECT_TRUE(ReadAll(Path("inside/DlgImportSetup.png")) == english);
}
}  // namespace importtest_language
