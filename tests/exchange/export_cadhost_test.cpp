// cadhost export end to end: a sheet of every kind of primitive to DXF of each release and both
// units, checked by the engine, ezdxf and LibreCAD, and imported back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <host/sch_server.h>

#include "export_host.h"
#include "rt_client_api.h"

namespace {

namespace fs = std::filesystem;
using exporttest::Drawing;

// Indexed by the number given to ExportOptions.AcadVersion, so the order must follow that option:
// 5, 6 and 7 are Release 13, 14 and 2000, and release 7 must put AC1015 in the file.
const char* const kAcadVer[8] = {"AC1002", "AC1003", "AC1004", "AC1006", "AC1009", "AC1012", "AC1014", "AC1015"};
// Holds just the releases 0 to 4, for which DWG is refused. The names must match the refusal
// message letter for letter, because the failure test searches for the whole sentence.
const char* const kReleaseName[5] = {"Version 2.5", "Version 2.6", "Release 9", "Release 10", "Release 11 & 12"};

// Within single quotes the shell expands nothing, so a path with spaces, or a parameter string
// with | in it, arrives as one argument. A quote inside the text closes the string, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Merges stderr into the output so that error messages can be searched, and gives the child an
// empty stdin so that a prompt cannot hang the test. Output is appended to *out, so a caller that
// reuses a string must clear it first. Returns the exit code, or -1 when the pipe cannot be opened
// or the shell did not exit normally.
int Shell(const std::string& cmd, std::string* out) {
  FILE* p = popen((cmd + " 2>&1 </dev/null").c_str(), "r");
  if (!p) return -1;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
  // pclose waits for the child and returns a wait status, not an exit code, so it has to be
  // unpacked before it is compared with 0, 1 or 2.
  const int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Asks the same /usr/bin/python3 that later runs export_check.py; a module installed for another
// interpreter would not help that script.
bool HaveEzdxf() {
  std::string out;
  return Shell("/usr/bin/python3 -c 'import ezdxf'", &out) == 0;
}

bool HaveLibrecad() {
  std::string out;
  return Shell("command -v librecad", &out) == 0;
}

// Binary mode keeps line ends and DWG bytes as they are on disk, which the byte comparisons rely
// on. A file that cannot be opened gives an empty string, so the caller's comparison fails rather
// than this function.
std::string FileText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives each test a directory of its own with a copy of the sheet and a private settings folder.
// The program runs as a separate process, so tests judge it by its exit code, its output and the
// files it leaves here.
class CadhostExport : public ::testing::Test {
 protected:
  // GTEST_SKIP returns from here before dir_ is set. TearDown still runs after a skip and then
  // finds an empty path with nothing to remove.
  void SetUp() override {
    if (!fs::exists(fs::path(CB_BIN_DIR) / "CadBridge.so")) GTEST_SKIP() << "CadBridge.so is not built";
    // The process id and the test name keep tests that run at the same time out of each other's
    // files.
    dir_ = fs::temp_directory_path() / ("cb_cadhost_export_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A leftover directory from an earlier process with the same id would make copy_file throw,
    // since it does not overwrite by default.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "settings");
    fs::copy_file(fs::path(CB_TEST_DATA) / "export" / "kinds.SchDoc", Sheet());
    rt::BindClientApi();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // args is pasted into the command line as it is, so callers must Quote each path or parameter
  // that could hold special characters.
  int Cadhost(const std::string& args, std::string* out) {
    return Shell(Quote(std::string(CB_BIN_DIR) + "/cadhost") + " --quiet --settings " + Quote((dir_ / "settings").string()) +
                   " " + args,
               out);
  }
  // Exports the sheet; the drawing goes beside it.
  int Export(int release, int units, bool withTemplate, std::string* out) {
    // Format=1 selects DXF; without it the program writes DWG. These options are passed on every
    // call, so a test does not depend on what an earlier run used.
    return Cadhost("--set ExportOptions.Format=1 --set ExportOptions.AcadVersion=" + std::to_string(release) +
                       " --set ExportOptions.Units=" + std::to_string(units) +
                       " --set ExportOptions.ExportTemplate=" + (withTemplate ? "1" : "0") + " export " + Quote(Sheet()),
                   out);
  }
  // The drawing takes the sheet's name with a new extension, so this name also fixes Dxf() and the
  // kinds.dwg that the tests look for.
  std::string Sheet() const { return (dir_ / "kinds.SchDoc").string(); }
  fs::path Dxf() const { return dir_ / "kinds.dxf"; }

  fs::path dir_;
};

// Where the sheet's primitives must land, in host units.
void ExpectSheetGeometry(const Drawing& d, const std::string& what) {
  // Coordinates pass through drawing units and are multiplied back, so they cannot be compared
  // exactly. A host unit is 1e-7 inch, which makes this tolerance 2e-7 inch.
  auto near = [](double a, double b) { return std::fabs(a - b) < 2; };
  bool line = false, rect = false, polygon = false, text = false;
  for (const auto& p : d.polys) {
    if (p.v.size() == 2 && near(p.v[0].x, 5e6) && near(p.v[0].y, 5e6) && near(p.v[1].x, 15e6) && near(p.v[1].y, 5e6))
      line = true;
    // The first and third vertices are opposite corners, so checking these two fixes the position
    // and both side lengths: 10e6 wide and 7e6 high.
    if (p.v.size() == 5 && near(p.v[0].x, 35e6) && near(p.v[0].y, 12e6) && near(p.v[2].x, 45e6) && near(p.v[2].y, 5e6))
      rect = true;
    // The polygon is told from the rectangle by its closed flag and its four vertices; the third
    // one is the tip of the triangle.
    if (p.closed && p.v.size() == 4 && near(p.v[2].x, 25e6) && near(p.v[2].y, 12e6)) polygon = true;
  }
  for (const auto& t : d.texts) text = text || t.text == "Hello";
  EXPECT_TRUE(line) << what;
  EXPECT_TRUE(rect) << what;
  EXPECT_TRUE(polygon) << what;
  EXPECT_TRUE(text) << what;
  bool circle = false;
  for (const auto& c : d.circles) circle = circle || (near(c.x, 90e6) && near(c.y, 10e6) && near(c.r, 3e6));
  EXPECT_TRUE(circle) << what;
  // releases before 13 have no ellipses: the engine writes them as polylines
  if (!d.ellipses.empty()) {
    EXPECT_NEAR(d.ellipses[0].x, 70e6, 2) << what;
    EXPECT_NEAR(d.ellipses[0].majorX, 5e6, 2) << what;
    // The ratio is the minor radius over the major one: 3e6 / 5e6 = 0.6.
    EXPECT_NEAR(d.ellipses[0].ratio, 0.6, 1e-6) << what;
  }
  // the junction and the pin dot, the pin arrow
  size_t dots = 0;
  // A dot's first vertex lies half its radius left of the centre, because a stroke as wide as the
  // radius then fills the disc. The junction at 60e6 therefore starts at 59750000, and the pin dot
  // at 84.3e6 starts at 84150000.
  for (const auto* p : d.Dots())
    if ((near(p->v[0].x, 60e6 - 250000) && near(p->v[0].y, 50e6)) || (near(p->v[0].x, 84.3e6 - 150000) && near(p->v[0].y, 53e6)))
      ++dots;
  EXPECT_EQ(dots, 2u) << what;
  // Must be an ASSERT, since the next line indexes the vector. It leaves this function alone; the
  // calling test goes on.
  ASSERT_EQ(d.solids.size(), 1u) << what;
  EXPECT_NEAR(d.solids[0].x[1], 84e6 - 61700, 2) << what;
}

// Runs 16 exports, one for each pair of release and units. They all write the same kinds.dxf, so
// each pass must finish its checks, or copy the file, before the next one starts.
TEST_F(CadhostExport, EveryReleaseAndBothUnits) {
  const bool ezdxf = HaveEzdxf(), librecad = HaveLibrecad();
  for (int release = 0; release < 8; ++release) {
    for (int units : {0, 1}) {
      const std::string what = "release " + std::to_string(release) + " units " + std::to_string(units);
      std::string out;
      ASSERT_EQ(Export(release, units, true, &out), 0) << what << "\n" << out;
      ASSERT_TRUE(fs::exists(Dxf())) << what;
      // Matching the variable name, its group code 1 and the value together proves that the header
      // variable is right, not just that the tag occurs somewhere in the file.
      EXPECT_NE(FileText(Dxf()).find(std::string("$ACADVER\n  1\n") + kAcadVer[release]), std::string::npos) << what;
      const Drawing d = exporttest::ReadDrawing(Dxf().string());
      ASSERT_TRUE(d.loaded) << what;
      EXPECT_EQ(d.measurement, units) << what;
      // The extents stay in drawing units: 11 for inches, 11 * 25.4 = 279.4 for millimetres.
      EXPECT_NEAR(d.extMaxX, 11.0 * (units ? 25.4 : 1), 1e-9) << what;
      ExpectSheetGeometry(d, what);
      if (release < 4) continue;  // ezdxf and LibreCAD upgrade older files as they load them
      // A name for each release and unit also gives each PDF its own name, so the file check below
      // cannot be satisfied by the PDF of an earlier pass.
      const fs::path kept = dir_ / ("r" + std::to_string(release) + "_" + std::to_string(units) + ".dxf");
      fs::copy_file(Dxf(), kept, fs::copy_options::overwrite_existing);
      if (ezdxf) {
        std::string check;
        ASSERT_EQ(Shell("/usr/bin/python3 " CB_SOURCE_DIR "/tests/exchange/export_check.py " + Quote(kept.string()), &check), 0)
            << check;
        // Exit code 0 is not enough: the script must also have printed its OK line for the file.
        EXPECT_NE(check.find("\tOK "), std::string::npos) << what << ": " << check;
      }
      if (librecad) {
        const fs::path pdf = fs::path(kept).replace_extension(".pdf");
        std::string conv;
        // The offscreen platform lets Qt run without a display. The timeout turns a hang into a
        // nonzero exit code, which fails the check.
        EXPECT_EQ(Shell("QT_QPA_PLATFORM=offscreen timeout 60 librecad dxf2pdf -o " + Quote(pdf.string()) + " " +
                          Quote(kept.string()),
                      &conv),
                  0)
            << what << "\n" << conv;
        // The size limit catches a converter that reports success but leaves an empty or stub
        // file.
        EXPECT_TRUE(fs::exists(pdf) && fs::file_size(pdf) > 100) << what << "\n" << conv;
      }
    }
  }
  // The skip comes last so that the engine's checks have run for all releases; a missing tool then
  // shows as skipped and not as a full pass. It returns, so the LibreCAD message appears only when
  // ezdxf is there.
  if (!ezdxf) GTEST_SKIP() << "python3-ezdxf is not installed; the engine checked the files";
  if (!librecad) GTEST_SKIP() << "librecad is not installed; the engine and ezdxf checked the files";
}

// DWG is the options' default format: Release 13, 14 (the default release) and 2000 are written, each
// read back by the engine with what its DXF twin holds; GDAL sees every entity of the Release 2000 file.
TEST_F(CadhostExport, DwgOfEachReleaseHoldsWhatItsDxfHolds) {
  std::string probe;
  const bool gdal = Shell("command -v ogrinfo", &probe) == 0;
  const fs::path dwg = dir_ / "kinds.dwg";
  for (int release = 5; release < 8; ++release) {
    const std::string what = "release " + std::to_string(release);
    std::string out;
    // Release 6 is left unset to prove that it is the default. This also shows that the --set of
    // the pass before was not kept in the shared settings folder.
    const std::string set = release == 6 ? "" : "--set ExportOptions.AcadVersion=" + std::to_string(release) + " ";
    ASSERT_EQ(Cadhost(set + "export " + Quote(Sheet()), &out), 0) << what << "\n" << out;
    EXPECT_NE(out.find("Wrote '" + dwg.string() + "': "), std::string::npos) << out;
    // Holds on later passes only because the DXF twin is removed further down.
    EXPECT_FALSE(fs::exists(Dxf())) << what;
    ASSERT_EQ(FileText(dwg).substr(0, 6), kAcadVer[release]) << what;
    const Drawing d = exporttest::ReadDrawing(dwg.string());
    ASSERT_TRUE(d.loaded) << what;
    EXPECT_NEAR(d.extMaxX, 11.0, 1e-9) << what;
    ExpectSheetGeometry(d, what);
    // The twin is written in inches, the units in which the DWG came out, so both files can be
    // compared number by number.
    ASSERT_EQ(Export(release, 0, true, &out), 0) << what << "\n" << out;
    const Drawing x = exporttest::ReadDrawing(Dxf().string());
    ASSERT_TRUE(x.loaded) << what;
    // The sizes are asserted before the loops because d's count is used to index x as well; the
    // same goes for the vertices and texts below.
    ASSERT_EQ(d.polys.size(), x.polys.size()) << what;
    for (size_t i = 0; i < d.polys.size(); ++i) {
      ASSERT_EQ(d.polys[i].v.size(), x.polys[i].v.size()) << what << " polyline " << i;
      EXPECT_EQ(d.polys[i].closed, x.polys[i].closed) << what << " polyline " << i;
      EXPECT_NEAR(d.polys[i].width, x.polys[i].width, 1e-3) << what << " polyline " << i;
      for (size_t k = 0; k < d.polys[i].v.size(); ++k) {
        // Far tighter than the 2 units used against the sheet: here two drawings of the same
        // source are compared with each other, so an error they share cancels out.
        EXPECT_NEAR(d.polys[i].v[k].x, x.polys[i].v[k].x, 1e-3) << what << " polyline " << i;
        EXPECT_NEAR(d.polys[i].v[k].y, x.polys[i].v[k].y, 1e-3) << what << " polyline " << i;
        // A bulge is a pure ratio and is not scaled to host units, so it gets a tolerance of its
        // own.
        EXPECT_NEAR(d.polys[i].v[k].bulge, x.polys[i].v[k].bulge, 1e-9) << what << " polyline " << i;
      }
    }
    ASSERT_EQ(d.texts.size(), x.texts.size()) << what;
    for (size_t i = 0; i < d.texts.size(); ++i) {
      EXPECT_EQ(d.texts[i].text, x.texts[i].text) << what;
      EXPECT_NEAR(d.texts[i].x, x.texts[i].x, 1e-3) << what;
      EXPECT_NEAR(d.texts[i].height, x.texts[i].height, 1e-3) << what;
    }
    EXPECT_EQ(d.circles.size(), x.circles.size()) << what;
    EXPECT_EQ(d.ellipses.size(), x.ellipses.size()) << what;
    EXPECT_EQ(d.solids.size(), x.solids.size()) << what;
    // Clears the way for the next pass, which expects a DWG export to leave no DXF beside it.
    fs::remove(Dxf());
    if (release == 7 && gdal) {
      // every entity, by kind, in GDAL's full listing
      std::string info;
      ASSERT_EQ(Shell("ogrinfo -ro -al " + Quote(dwg.string()), &info), 0) << info;
      // Makes sure that the CAD driver opened the file, since the counts below rest on the field
      // names it prints.
      EXPECT_NE(info.find("using driver `CAD' successful"), std::string::npos) << info;
      auto count = [&](const std::string& kind) {
        size_t n = 0;
        // The newline at the end keeps a kind from also matching longer names that begin with it.
        const std::string key = "cadgeom_type (String) = " + kind + "\n";
        for (size_t at = info.find(key); at != std::string::npos; at = info.find(key, at + 1)) ++n;
        return n;
      };
      EXPECT_EQ(count("CADLWPolyline"), d.polys.size()) << info;
      EXPECT_EQ(count("CADText"), d.texts.size()) << info;
      EXPECT_EQ(count("CADCircle"), d.circles.size()) << info;
      EXPECT_EQ(count("CADEllipse"), d.ellipses.size()) << info;
      EXPECT_EQ(count("CADSolid"), d.solids.size()) << info;
      EXPECT_NE(info.find("text (String) = Hello\n"), std::string::npos) << info;
    }
    fs::remove(dwg);
  }
  if (!gdal) GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed; the engine read the files back";
}

// Takes the sheet through DXF and back, then looks for each shape among the imported objects. Some
// change their kind on the way: rectangles and wires return as polylines, and a circle as an
// ellipse.
TEST_F(CadhostExport, ImportingTheDrawingGivesTheSheetBack) {
  std::string out;
  // Release 2000 can hold ellipses. An older release without them would write a polyline, and the
  // search for the ellipse below would find nothing.
  ASSERT_EQ(Export(7, 0, false, &out), 0) << out;
  const std::string back = (dir_ / "back.SchDoc").string();
  ASSERT_EQ(Cadhost("import " + Quote(Dxf().string()) + " " + Quote(back), &out), 0) << out;
  host::SchFontManager fonts;
  host::SchPtr sheet = host::LoadSchFile(back, fonts);
  ASSERT_TRUE(sheet);
  auto near = [](int32_t a, double b) { return std::fabs(a - b) <= 2; };
  // Looks at the sheet's direct children only and succeeds on the first match, so extra or
  // repeated objects do not fail the test.
  auto find = [&](int32_t kind, auto pred) {
    for (auto& o : sheet->children)
      if (o->kind == kind && pred(*o)) return true;
    return false;
  };
  // Compares only the leading points, in order, and accepts a longer polyline. The rectangle can
  // thus be given by its four corners even if the outline returns to its start. The points are
  // captured by value so that the predicate does not depend on its argument.
  auto vertices = [&](const std::vector<std::pair<double, double>>& pts) {
    return [&, pts](const host::SchObject& o) {
      if (o.vertices.size() < pts.size()) return false;
      for (size_t i = 0; i < pts.size(); ++i)
        if (!near(o.vertices[i].X, pts[i].first) || !near(o.vertices[i].Y, pts[i].second)) return false;
      return true;
    };
  };
  EXPECT_TRUE(find(hostapi::ePolyline, vertices({{5e6, 5e6}, {15e6, 5e6}})));                        // the line
  EXPECT_TRUE(find(hostapi::ePolyline, vertices({{5e6, 10e6}, {10e6, 15e6}, {15e6, 10e6}})));         // the polyline
  EXPECT_TRUE(find(hostapi::ePolyline, vertices({{20e6, 5e6}, {30e6, 5e6}, {25e6, 12e6}, {20e6, 5e6}})));  // polygon
  EXPECT_TRUE(find(hostapi::ePolyline, vertices({{35e6, 12e6}, {45e6, 12e6}, {45e6, 5e6}, {35e6, 5e6}})));  // rectangle
  EXPECT_TRUE(find(hostapi::ePolyline, vertices({{50e6, 50e6}, {70e6, 50e6}})));                      // a wire
  EXPECT_TRUE(find(hostapi::eEllipse, [&](const host::SchObject& o) {
    return near(o.location.X, 70e6) && near(o.location.Y, 10e6) && near(o.radius(), 5e6) && near(o.radius2(), 3e6);
  }));
  // A circle comes back as an ellipse with two equal radii.
  EXPECT_TRUE(find(hostapi::eEllipse, [&](const host::SchObject& o) {
    return near(o.location.X, 90e6) && near(o.radius(), 3e6) && near(o.radius2(), 3e6);
  }));
  // Angles are in degrees and have their own small tolerance; centre and radius use the host unit
  // tolerance of near.
  auto arc = [&](double x, double y, double r, double a, double b) {
    return find(hostapi::eArc, [&](const host::SchObject& o) {
      return near(o.location.X, x) && near(o.location.Y, y) && near(o.radius(), r) && std::fabs(o.startAngle() - a) < 1e-4 &&
             std::fabs(o.endAngle() - b) < 1e-4;
    });
  };
  EXPECT_TRUE(arc(10e6, 30e6, 4e6, 0, 90));    // the arc
  EXPECT_TRUE(arc(45e6, 30e6, 4e6, 30, 120));  // the pie's arc
  // Centre (51e6, 11e6) with radius 1e6 from 90 to 180 degrees is the upper left corner, which
  // touches the left side at x = 50e6 and the top at y = 12e6.
  EXPECT_TRUE(arc(51e6, 11e6, 1e6, 90, 180));  // a corner of the rounded rectangle
  EXPECT_TRUE(find(hostapi::eLabel, [&](const host::SchObject& o) {
    return o.text() == u"Hello" && near(o.location.X, 10e6) && near(o.location.Y, 50e6);
  }));
}

// A project of three sheets (one closed folder sheet is opened by the walk) and a library.
class CadhostProjectExport : public CadhostExport {
 protected:
  void SetUp() override {
    CadhostExport::SetUp();
    // A skip in the base class returns only from the base SetUp. Going on with an empty dir_ would
    // create board in the current directory.
    if (IsSkipped()) return;
    fs::create_directories(dir_ / "board");
    for (const char* name : {"a.SchDoc", "b.SchDoc", "c.SchDoc"})
      fs::copy_file(fs::path(CB_TEST_DATA) / "export" / "kinds.SchDoc", dir_ / "board" / name);
    // The temporary stream is closed at the end of the statement, so the project file is complete
    // before the program reads it.
    std::ofstream(dir_ / "board" / "Board.PrjSch") << R"({"documents": ["a.SchDoc", "b.SchDoc", "c.SchDoc"]})";
  }
  // Counts files on disk whoever wrote them, so a test that exports twice must remove the first
  // set.
  int Drawings() const {
    int n = 0;
    for (const char* name : {"a.dxf", "b.dxf", "c.dxf"}) n += fs::exists(dir_ / "board" / name) ? 1 : 0;
    return n;
  }
  std::string Board(const std::string& name) const { return (dir_ / "board" / name).string(); }
};

TEST_F(CadhostProjectExport, TheCommandWalksTheProjectItWasGiven) {
  std::string out;
  // Only a.SchDoc is opened; b and c have to be found through the project. The --press option
  // answers the setup dialog, which has no user here.
  ASSERT_EQ(Cadhost("--set ExportOptions.Format=1 --project " + Quote(Board("Board.PrjSch")) + " --open " +
                        Quote(Board("a.SchDoc")) + " --press DlgExportSetup.butOK run ExportToDwg " +
                        Quote("FileName=" + Board("a.SchDoc") + "|Format=DXF|Scope=Project"),
                    &out),
            0)
      << out;
  EXPECT_EQ(Drawings(), 3) << out;
  EXPECT_NE(out.find("Exported 3 Schematic Document(s)"), std::string::npos) << out;
  // Reads c because the command line never names it: its content proves that the walk opened the
  // sheet and exported it properly.
  const Drawing d = exporttest::ReadDrawing(Board("c.dxf"));
  ASSERT_TRUE(d.loaded);
  ExpectSheetGeometry(d, "c.dxf");
}

TEST_F(CadhostProjectExport, ExportOfAProjectWritesOneDrawingPerSheet) {
  std::string out;
  ASSERT_EQ(Cadhost("--set ExportOptions.Format=1 export " + Quote(Board("Board.PrjSch")), &out), 0) << out;
  EXPECT_EQ(Drawings(), 3) << out;
  EXPECT_NE(out.find("3 drawings written"), std::string::npos) << out;

  // a folder is a project too; the dialog answered for this sheet alone writes one
  fs::remove(Board("a.dxf"));
  // Without these removals the count of one below would include the drawings of the first export.
  fs::remove(Board("b.dxf"));
  fs::remove(Board("c.dxf"));
  out.clear();
  ASSERT_EQ(Cadhost("--set ExportOptions.Format=1 --answer ChooseDocumentScopeForm.Group_Reset=0 export " +
                        Quote((dir_ / "board").string()),
                    &out),
            0)
      << out;
  EXPECT_EQ(Drawings(), 1) << out;
  EXPECT_TRUE(fs::exists(Board("a.dxf")));
  EXPECT_NE(out.find("1 drawing written"), std::string::npos) << out;

  out.clear();
  // Drawing a.dxf is still there from the export before, so a cancelled dialog is judged by the
  // exit code and the message, not by a count of files.
  EXPECT_EQ(Cadhost("--press ChooseDocumentScopeForm.Button_Cancel export " + Quote(Board("Board.PrjSch")), &out), 1);
  EXPECT_NE(out.find("no drawing was written"), std::string::npos) << out;
}

TEST_F(CadhostExport, FailuresExitWithAMessage) {
  std::string out;
  // DWG of Release 11 & 12 is not written: the command's save fails and tells the user (the command itself
  // ends normally)
  EXPECT_EQ(Cadhost("--set ExportOptions.AcadVersion=4 --open " + Quote(Sheet()) +
                        " --press ChooseDocumentScopeForm.Button_Ok --press DlgExportSetup.butOK run ExportToDwg " +
                        Quote("FileName=" + Sheet() + "|Format=DWG"),
                    &out),
            0);
  EXPECT_NE(out.find("Unable to save"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(dir_ / "kinds.dwg"));
  // cadhost export asks for DWG as the options do: a release without a DWG writer fails with the engine's
  // reason and leaves the drawing that was there as it was
  out.clear();
  // Writes a valid drawing first, so that the refused exports below have something they could
  // damage.
  ASSERT_EQ(Cadhost("--set ExportOptions.AcadVersion=7 export " + Quote(Sheet()), &out), 0) << out;
  const std::string good = FileText(dir_ / "kinds.dwg");
  ASSERT_EQ(good.substr(0, 6), "AC1015");
  for (int release = 0; release < 5; ++release) {
    out.clear();
    EXPECT_EQ(Cadhost("--set ExportOptions.AcadVersion=" + std::to_string(release) + " export " + Quote(Sheet()), &out), 1);
    // The message is matched from the path to the final newline, so the release's name and the
    // list of supported releases are both checked.
    EXPECT_NE(out.find("Unable to save '" + (dir_ / "kinds.dwg").string() +
                       "'. This DWG release is not supported: " + kReleaseName[release] +
                       "; DWG is written for Release 13, 14 and 2000 only.\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("cadhost: no drawing was written\n"), std::string::npos) << out;
    EXPECT_EQ(FileText(dir_ / "kinds.dwg"), good) << release;
    // No partly written file may stay beside the drawing after a refused save.
    EXPECT_FALSE(fs::exists(dir_ / "kinds.dwg.saving"));
    EXPECT_FALSE(fs::exists(Dxf()));
  }
  fs::remove(dir_ / "kinds.dwg");
  // a release the options file holds that no writer knows is refused before anything is written
  fs::create_directories(dir_ / "settings" / "Tarvex2004");
  // The value goes in through the options file and not through --set, so that the check on stored
  // options is what gets tested.
  std::ofstream(dir_ / "settings" / "Tarvex2004" / "CadBridgeK4LX.ini") << "[ExportOptions]\r\nAcadVersion=99\r\n";
  EXPECT_EQ(Cadhost("export " + Quote(Sheet()), &out), 1) << out;
  EXPECT_NE(out.find("The option ExportOptions.AcadVersion is 99; it must be a release from 0"), std::string::npos)
      << out;
  EXPECT_FALSE(fs::exists(Dxf()));
  out.clear();
  EXPECT_EQ(Cadhost("export " + Quote((dir_ / "none.SchDoc").string()), &out), 1);
  EXPECT_NE(out.find("does not exist"), std::string::npos) << out;
  out.clear();
  // A missing argument is a usage error with exit code 2, distinct from 1, which means that the
  // export ran but wrote nothing.
  EXPECT_EQ(Cadhost("export", &out), 2) << out;
}

}  // namespace
