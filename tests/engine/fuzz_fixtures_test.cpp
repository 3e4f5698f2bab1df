// Inputs the fuzzer kept (its corpus and any crashers) load or fail cleanly, and what loads saves again.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/vrx2.h"
#include "vrx2_loader.h"

namespace fs = std::filesystem;

// Each fixture under the tree takes one of two paths: a zero handle must come with an error code,
// while a loaded drawing is walked, then saved at three releases and reloaded from one scratch
// file.
TEST(EngineFuzzFixtures, EveryKeptInputIsHandled) {
  Vrx2& e = Vrx2::get();
  std::string root = std::string(CB_TEST_DATA) + "/dxf/fuzz";
  ASSERT_TRUE(fs::exists(root));
  int files = 0, loaded = 0;
  std::string out = tempPath("fuzz_resave.dxf");
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    std::string path = entry.path().string();
    uint32_t d = e.edaLoadFile(path.c_str(), 1, 0);
    if (!d) {
      EXPECT_NE(e.edaError(), EDA_OK) << path;
      continue;
    }
    ++loaded;
    Walked w = walk(d);
    for (const auto& list : w.ents) {
      // Even a block without entities must list its end-of-block record; this check comes first
      // because back() on an empty vector is undefined.
      ASSERT_FALSE(list.empty()) << path;
      EXPECT_EQ(list.back().h.EntType, dwg::EntEndOfBlock) << path;
    }
    for (int16_t rel : {EDA_R2_5, EDA_R12, EDA_R2000}) {
      EXPECT_EQ(e.edaSaveFile(d, out.c_str(), 1, rel, 0, 6, 1, 49), 1) << path;
      // Reload before the next release is saved, since every save reuses the same path.
      uint32_t back = e.edaLoadFile(out.c_str(), 1, 0);
      EXPECT_NE(back, 0u) << path << " saved as release " << rel;
      if (back) e.edaCloseFile(back);
    }
    e.edaCloseFile(d);
  }
  std::remove(out.c_str());
  EXPECT_GT(files, 0);
  // Without these counts, an empty tree or one where every input is rejected would pass.
  EXPECT_GT(loaded, 0);
}
