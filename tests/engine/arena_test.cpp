// The record arena keeps its bytes when it grows by remapping, when copied and when moved, and what
// a resize adds is zero even where bytes were before.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "arena.h"

TEST(EngineArena, BytesSurviveGrowingCopyingAndMoving) {
  eng::Arena a;
  EXPECT_TRUE(a.empty());
  std::vector<uint8_t> expected;
  // past the first mapping many times over, in pieces of odd sizes
  for (uint32_t i = 0; expected.size() < (3u << 20); ++i) {
    uint8_t piece[37];
    for (size_t k = 0; k < sizeof piece; ++k) piece[k] = uint8_t(i * 31 + k);
    a.append(piece, sizeof piece);
    expected.insert(expected.end(), piece, piece + sizeof piece);
  }
  ASSERT_EQ(a.size(), expected.size());
  EXPECT_GE(a.capacity(), a.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), a.data()));

  eng::Arena copy(a);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), copy.data()));
  eng::Arena moved(std::move(copy));
  EXPECT_TRUE(copy.empty());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), moved.data()));
  copy = moved;
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), copy.data()));

  // cut short, then longer again: the new bytes are zero, not the old ones
  a.resize(100);
  a.resize(5000);
  ASSERT_EQ(a.size(), 5000u);
  EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + 100, a.data()));
  for (size_t k = 100; k < 5000; ++k) ASSERT_EQ(a.data()[k], 0) << k;

  // room asked for is kept only once committed
  uint8_t* r = a.room(8);
  r[0] = 7;
  EXPECT_EQ(a.size(), 5000u);
  a.commit(1);
  EXPECT_EQ(a.size(), 5001u);
  EXPECT_EQ(a.data()[5000], 7);
  a.clear();
  EXPECT_TRUE(a.empty());
}
