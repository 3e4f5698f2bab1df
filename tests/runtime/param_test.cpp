/*
 * Checks reading and writing of "Name=Value" parameters joined by bars in one text. Lookups run
 * from a table of cases and pass through a cache of the parsed text, which must notice when the
 * text changes. Writing works in place on a caller's buffer, whose stated size includes the
 * terminating zero.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cstring>

#include "rt_param.h"

using rt::GetParameterValue;
using rt::SetParameterValue;

namespace {

// One case: the text may be null, and value is what the output must hold afterwards, also when
// nothing is found.
struct Lookup {
  const char* text;
  const char* name;
  bool found;
  const char* value;
};

// Used when a case is printed. A null text needs its own wording, since streaming a null char
// pointer is undefined.
std::ostream& operator<<(std::ostream& os, const Lookup& c) {
  return os << (c.text ? c.text : "(null)") << " / " << c.name;
}

class ParameterLookup : public ::testing::TestWithParam<Lookup> {};

TEST_P(ParameterLookup, FindsValueByName) {
  const Lookup& c = GetParam();
  // Starts with old content to show that a failed lookup empties the output.
  std::string value = "stale";
  EXPECT_EQ(GetParameterValue(c.text, c.name, value), c.found) << c.text << " / " << c.name;
  EXPECT_EQ(value, c.value);
}

// The first of two equal names wins, and an entry without "=" is not found. Case is ignored for
// plain letters but not for bytes above 127: \xE4 does not find \xC4.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParameterLookup,
    ::testing::Values(Lookup{"FileName=C:\\a.dwg", "FileName", true, "C:\\a.dwg"},
                      Lookup{"FileName=C:\\a.dwg", "filename", true, "C:\\a.dwg"},
                      Lookup{"FileName=C:\\a.dwg", "FILENAME", true, "C:\\a.dwg"},
                      Lookup{"A=1=2", "A", true, "1=2"},
                      Lookup{"Flag|B=2", "B", true, "2"},
                      Lookup{"Flag|B=2", "Flag", false, ""},
                      Lookup{" A = x ", "A", true, "x"},
                      Lookup{" A = x ", "A ", false, ""},
                      Lookup{" A = x ", "A\t", true, "x"},
                      Lookup{"=x", "", false, ""},
                      Lookup{"A=", "A", true, ""},
                      Lookup{"A=1|A=2", "A", true, "1"},
                      Lookup{"\xC4=1", "\xC4", true, "1"},
                      Lookup{"\xC4=1", "\xE4", false, ""},
                      Lookup{"", "A", false, ""},
                      Lookup{nullptr, "A", false, ""}));

TEST(ParameterCache, ReparsesWhenTheTextChanges) {
  std::string v;
  ASSERT_TRUE(GetParameterValue("A=1|B=2", "B", v));
  EXPECT_EQ(v, "2");
  ASSERT_TRUE(GetParameterValue("A=1|B=3", "B", v));
  EXPECT_EQ(v, "3");
  // After the cache is freed the next lookup has to parse again, even though the text is the same
  // as before.
  rt::FreeParameterCache();
  ASSERT_TRUE(GetParameterValue("A=1|B=3", "a", v));
  EXPECT_EQ(v, "1");
}

TEST(ParameterShort, CutsTo255) {
  std::string text = "Name=" + std::string(300, 'x');
  std::string v;
  ASSERT_TRUE(rt::GetParameterValueShort(text.c_str(), "Name", v));
  EXPECT_EQ(v.size(), 255u);
}

TEST(SetParameter, RewritesTheBuffer) {
  char buf[64] = "";
  ASSERT_TRUE(SetParameterValue(buf, sizeof buf, "ClipBoardMode", "ClipBoardRing"));
  EXPECT_STREQ(buf, "ClipBoardMode=ClipBoardRing");

  std::strcpy(buf, "A=1|A=2|E=");
  // Only the first A changes, and " 9 " is stored trimmed. The empty E at the end is rewritten as
  // "E= " and still reads back as empty.
  ASSERT_TRUE(SetParameterValue(buf, sizeof buf, "a", " 9 "));
  EXPECT_STREQ(buf, "A=9|A=2|E= ");
  std::string v = "x";
  ASSERT_TRUE(GetParameterValue(buf, "E", v));
  EXPECT_EQ(v, "");
}

TEST(SetParameter, NeverWritesPastTheBuffer) {
  char buf[16];
  std::memset(buf, '#', sizeof buf);
  std::strcpy(buf, "A=1");
  // The size given is smaller than the real 16 bytes, so a write past it would show in the buffer.
  EXPECT_FALSE(SetParameterValue(buf, 12, "Longer", "value"));  // "A=1|Longer=value" needs 17
  EXPECT_STREQ(buf, "A=1");
  EXPECT_EQ(buf[15], '#');
  EXPECT_TRUE(SetParameterValue(buf, 8, "B", "2"));  // "A=1|B=2" needs exactly 8
  EXPECT_STREQ(buf, "A=1|B=2");
}

}  // namespace
