// Drawings written by other programs: each imports or is refused with its message, and whatever
// lands on the sheet lies on the sheet.
#include <gtest/gtest.h>

#include <algorithm>

#include "import_host.h"

namespace importtest {
namespace {

class Corpus : public ImportHost {};

// Polylines and polygons are tested at each vertex, the other kinds only at their location, so a
// circle whose rim crosses the edge still passes. Components are passed over. The edge counts as
// on the sheet: a vertex at X equal to the width is accepted.
void ExpectOnSheet(const host::SchObject& object, int32_t width, int32_t height, const std::string& file) {
  auto inside = [&](hostapi::TLocation p) { return p.X >= 0 && p.Y >= 0 && p.X <= width && p.Y <= height; };
  if (object.kind == hostapi::ePolyline || object.kind == hostapi::ePolygon) {
    for (auto& v : object.vertices) EXPECT_TRUE(inside(v)) << file << " " << v.X << "," << v.Y;
  } else if (object.kind != hostapi::eSchComponent) {
    EXPECT_TRUE(inside(object.location)) << file << " kind " << object.kind;
  }
}

TEST_F(Corpus, EveryDrawingImportsOrIsRefusedAndStaysOnTheSheet) {
  const fs::path corpus = fs::path(CB_SOURCE_DIR) / ".." / "shared" / "corpus" / "dxf";
  if (!fs::exists(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  std::vector<fs::path> files;
  for (auto& entry : fs::recursive_directory_iterator(corpus)) {
    std::string ext = entry.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    if (entry.is_regular_file() && ext == ".dxf") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  int imported = 0;
  for (const fs::path& file : files) {
    for (const char* explode : {"1", "0"}) {
      host::SchServer::Instance().CloseAll();
      host::ResetHost();
      host::StartBuiltInServers();
      // Both files are deleted so that the second pass cannot open what the first one left on
      // disk.
      fs::remove(SheetPath());
      fs::remove(SheetPath("Sheet.SchLib"));
      SetOption("ExplodeBlocks", explode);
      messages_.clear();
      host::SchObject* sheet = OpenSheet();
      ASSERT_TRUE(sheet);
      bool ok = false;
      // If the import throws, ok stays false and the run is also checked for the refusal message.
      EXPECT_NO_THROW(ok = Import(file.string())) << file;
      if (!ok) {
        EXPECT_TRUE(SaidStartingWith("Unable to load '" + file.string() + "'. ")) << file;
        continue;
      }
      ++imported;
      for (auto& child : sheet->children) ExpectOnSheet(*child, sheet->SheetWidth(), sheet->SheetHeight(), file.string());
    }
  }
  // A file adds at most two, one per ExplodeBlocks value. With 10 files at least 11 imports are
  // needed, so at least one file has to import both ways.
  EXPECT_GT(imported, static_cast<int>(files.size()));
}

}  // namespace
}  // namespace importtest
