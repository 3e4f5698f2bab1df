// Constant tables of the host's schematic vocabulary.
#pragma once
#include <array>
#include <cstdint>

namespace rt {

// Junction radius in host units by junction size 0..3 ("Smallest" .. "Large").
inline constexpr std::array<int32_t, 4> JunctionRadiusBySize = {200000, 300000, 500000, 1000000};
// Line width in host units by line-width class 0..3.
inline constexpr std::array<int32_t, 4> LineWidthByClass = {0, 100000, 300000, 500000};

namespace detail {
constexpr uint64_t KindRange(int from, int to) {
  uint64_t bits = 0;
  for (int k = from; k <= to; ++k) bits |= uint64_t(1) << k;
  return bits;
}
}  // namespace detail

// Object kinds 0..63 that can be placed: bit n for kind n.
inline constexpr uint64_t PlaceableObjectKinds = detail::KindRange(2, 5) | detail::KindRange(7, 26) |
                                                  detail::KindRange(28, 30) | detail::KindRange(32, 39) |
                                                  detail::KindRange(41, 41) | detail::KindRange(46, 57) |
                                                  detail::KindRange(59, 59);

constexpr bool IsPlaceableObjectKind(int kind) {
  return kind >= 0 && kind < 64 && ((PlaceableObjectKinds >> kind) & 1) != 0;
}

// The host's object kinds by number (for reference; the numbers are what the host takes).
extern const std::array<const char*, 61> SchObjectKindNames;

}  // namespace rt
