/*
 * Exercises text helpers, natural ordering, code patching, monitor lookup, saved form bounds and a
 * window message object, each through its public functions. The tests are independent of each
 * other, but some touch state of the whole process: the hook test rewrites a function's machine
 * code and puts it back, and the bounds test resets the registry before and after.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <win/advapi32.h>
#include <win/user32.h>

#include <cstring>

#include "rt_utils.h"

namespace {

TEST(TextUtils, BackslashesAndSplitting) {
  EXPECT_EQ(rt::AddTrailingBackslash(""), "");
  EXPECT_EQ(rt::AddTrailingBackslash("C:\\"), "C:\\");
  EXPECT_EQ(rt::AddTrailingBackslash("C:\\a"), "C:\\a\\");
  EXPECT_EQ(rt::RemoveTrailingBackslash("C:\\a\\"), "C:\\a");
  std::string text = "a=b=c", head;
  // The text is both input and remainder: the part before the first separator moves to the head,
  // and later separators stay in the rest.
  rt::SplitAtSeparator(text, "=", head);
  EXPECT_EQ(head, "a");
  EXPECT_EQ(text, "b=c");
  text = "abc";
  // With no separator the whole text becomes the head and the remainder is emptied.
  rt::SplitAtSeparator2(text, "=", head);
  EXPECT_EQ(head, "abc");
  EXPECT_EQ(text, "");
  std::u16string w = u"x|y", wh;
  rt::SplitAtSeparatorW(w, u"|", wh);
  EXPECT_EQ(wh, u"x");
  EXPECT_EQ(w, u"y");
  rt::TCharSet set;
  set.set(0xE9);
  // This character is negative where char is signed, so it must be made unsigned before it indexes
  // the set.
  EXPECT_TRUE(rt::CharInSetA('\xE9', set));
  EXPECT_FALSE(rt::CharInSetA('e', set));
  EXPECT_EQ(rt::WideToAnsiThreadCP(u"caf\u00E9"), "caf\xE9");
}

struct NaturalCase {
  const char* a;
  const char* b;
  bool caseSensitive;
  // Compared exactly, so the function must return -1, 0 or 1 and not just any value of the right
  // sign.
  int expected;
};

std::ostream& operator<<(std::ostream& os, const NaturalCase& c) {
  return os << c.a << " vs " << c.b << (c.caseSensitive ? " (case)" : "");
}

class Natural : public ::testing::TestWithParam<NaturalCase> {};

TEST_P(Natural, Orders) {
  const NaturalCase& c = GetParam();
  EXPECT_EQ(rt::CompareNatural(c.a, c.b, c.caseSensitive), c.expected) << c.a << " vs " << c.b;
  // Swapping the arguments must negate the result, as sorting needs a consistent order.
  EXPECT_EQ(rt::CompareNatural(c.b, c.a, c.caseSensitive), -c.expected) << c.b << " vs " << c.a;
}

// Digit runs compare by value, so item2 precedes item10 although '2' is greater than '1'. At equal
// value the run with more leading zeros comes first, as in x007 before x7. A text that is the
// start of another precedes it, and an empty one precedes both.
INSTANTIATE_TEST_SUITE_P(Cases, Natural,
                         ::testing::Values(NaturalCase{"item2", "item10", false, -1},
                                           NaturalCase{"Item2", "item2", false, 0},
                                           NaturalCase{"Item2", "item2", true, -1},
                                           NaturalCase{"x007", "x7", false, -1},
                                           NaturalCase{"a 1", "a1", false, -1},
                                           NaturalCase{"abc", "abd", false, -1},
                                           NaturalCase{"a", "ab", false, -1},
                                           NaturalCase{"file9.txt", "file10.txt", true, -1},
                                           NaturalCase{"", "a", false, -1}));

// A function of the test program to patch: it answers 1 until patched.
__attribute__((noinline, noipa)) int Patched() {
  // Volatile forces a real read at each call, so the result can't be folded into a constant.
  static volatile int v = 1;
  return v;
}
// The attributes keep the calls real; an inlined or precomputed result would bypass the patched
// entry.
__attribute__((noinline, noipa)) int Replacement() { return 2; }

TEST(CodeHook, PatchesAndRestoresExactly) {
  auto* code = reinterpret_cast<uint8_t*>(&Patched);
  // The patch takes five bytes: the x86 jump opcode E9 and a four-byte offset.
  uint8_t before[5];
  std::memcpy(before, code, 5);
  ASSERT_EQ(Patched(), 1);
  rt::TCodeHook hook;
  ASSERT_TRUE(rt::InstallCodeHook(code, reinterpret_cast<void*>(&Replacement), hook));
  EXPECT_EQ(code[0], 0xE9);
  EXPECT_EQ(Patched(), 2);
  // Installing again keeps the first saved bytes, so removing restores the original.
  ASSERT_TRUE(rt::InstallCodeHook(code, reinterpret_cast<void*>(&Replacement), hook));
  rt::RemoveCodeHook(hook);
  EXPECT_EQ(std::memcmp(code, before, 5), 0);
  EXPECT_EQ(Patched(), 1);
  EXPECT_EQ(hook.Address, code);  // the hook keeps its address
  // The offset counts from the end of the five-byte jump: 205 - (100 + 5) = 100.
  EXPECT_EQ(rt::RelativeJumpOffset(reinterpret_cast<void*>(100), reinterpret_cast<void*>(205)), 100);
}

TEST(CodeHook, AFailedWriteLeavesNothing) {
  rt::TCodeHook hook;
  EXPECT_FALSE(rt::InstallCodeHook(nullptr, reinterpret_cast<void*>(&Replacement), hook));
  EXPECT_EQ(hook.Address, nullptr);
  uint8_t bytes[5] = {1, 2, 3, 4, 5};
  // Address 16 is not writable memory, and the write must report that by its result instead of
  // crashing.
  EXPECT_FALSE(rt::WriteOwnCode(reinterpret_cast<void*>(16), bytes, 5));
}

TEST(Monitors, NearestMonitorAnswersFarPoints) {
  win::MONITORINFO info;
  // The point is far off any screen, so the nearest monitor answers. The size of 40 is 4 + 16 + 16
  // + 4 bytes.
  rt::GetMonitorInfoForPoint({100000, 100000}, info);
  EXPECT_EQ(info.cbSize, 40u);
  EXPECT_GT(info.rcMonitor.right, info.rcMonitor.left);
}

TEST(FormBounds, SavedAndRestoredUnderTheFormsKey) {
  win::registry::Reset();
  rt::ClearFormsRegistryKey();
  rt::TFormBounds current{10, 20, 300, 200};
  // Nothing is saved yet, so the current bounds come back.
  rt::TFormBounds b = rt::RestoreFormBounds("TDlgTest", current, true, true);
  EXPECT_EQ(b.Width, 300);
  // The flags save the size but not the position, so 400 by 250 is stored while 50 and 60 are
  // dropped.
  rt::SaveFormBounds("TDlgTest", {50, 60, 400, 250}, true, false);
  b = rt::RestoreFormBounds("TDlgTest", current, true, true);
  EXPECT_EQ(b.Width, 400);
  EXPECT_EQ(b.Height, 250);
  EXPECT_EQ(b.Left, 10);  // the position was not saved
  EXPECT_EQ(rt::GetFormsRegistryKey(), "Software\\Tarvex2004\\Ormvale\\Forms");
  win::registry::Reset();
}

TEST(WndProcObject, HandlerOrDefaultProcedure) {
  rt::TCustomWndProcObject obj;
  ASSERT_NE(obj.Handle(), nullptr);
  int seen = 0;
  // Leaving handled false passes the message to the default procedure, which answers 0 for the
  // second message.
  obj.SetHandler([&](win::MSG& m, win::LRESULT& result, bool& handled) {
    if (m.message == win::WM_USER + 1) {
      ++seen;
      result = 42;
      handled = true;
    }
  });
  EXPECT_EQ(win::SendMessageA(obj.Handle(), win::WM_USER + 1, 0, 0), 42);
  EXPECT_EQ(win::SendMessageA(obj.Handle(), win::WM_USER + 2, 0, 0), 0);
  EXPECT_EQ(seen, 1);
}

}  // namespace
