// Texts arrive in Windows-1252 whatever the file's encoding.
#include <gtest/gtest.h>

#include "vrx2_loader.h"

using namespace dwg;

TEST(EngineText, CodePagesAndUtf8BecomeWindows1252) {
  Vrx2& e = Vrx2::get();
  struct Case {
    const char* file;
    const char* text;
  } cases[] = {
      {"codepage_1250.dxf", "?\xE9"},       // A-ogonek has no place in 1252; e-acute keeps its byte
      {"utf8_r2007.dxf", "Caf\xE9 \x80"},  // R2007 and later are UTF-8; the euro sign is 0x80
  };
  for (const Case& c : cases) {
    uint32_t d = e.edaLoadFile(fixture(c.file).c_str(), 1, 0);
    ASSERT_NE(d, 0u) << c.file;
    Walked w = walk(d);
    ASSERT_FALSE(w.ents.empty());
    ASSERT_GE(w.ents[0].size(), 2u) << c.file;
    ASSERT_EQ(w.ents[0][0].h.EntType, EntText);
    EXPECT_STREQ(w.ents[0][0].as<TextRecord>().Text, c.text) << c.file;
    e.edaCloseFile(d);
  }
}
