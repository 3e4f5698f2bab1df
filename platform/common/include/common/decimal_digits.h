#pragma once
// Whole numbers written as decimal digits: eight at a time in a word, else two at a time from a table.
#include <bit>
#include <cstdint>
#include <cstring>

namespace cb {

inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the digits of u so that they end at `end`; answers where they start (room for 20 bytes).
template <class U>
char* DigitsBefore(char* end, U u) {
  const char* const kPairs = kDigitPairs;
  while (u >= 100) {
    end -= 2;
    std::memcpy(end, kPairs + (u % 100) * 2, 2);
    u /= 100;
  }
  if (u >= 10) {
    end -= 2;
    std::memcpy(end, kPairs + u * 2, 2);
  } else {
    *--end = static_cast<char>('0' + u);
  }
  return end;
}

// The count of decimal digits of u (1 for 0).
__attribute__((always_inline)) inline unsigned DigitCount(uint64_t u) {
  static const uint64_t kPow10[] = {1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull,
                                    10000000ull, 100000000ull, 1000000000ull, 10000000000ull,
                                    100000000000ull, 1000000000000ull, 10000000000000ull,
                                    100000000000000ull, 1000000000000000ull, 10000000000000000ull,
                                    100000000000000000ull, 1000000000000000000ull, 10000000000000000000ull};
  const uint64_t x = u | 1;
  const unsigned t = (static_cast<unsigned>(64 - __builtin_clzll(x)) * 1233) >> 12;  // about log10
  return t + 1 - (x < kPow10[t]);
}

// The eight decimal digits of v < 100,000,000 as ASCII, the first digit in the lowest byte: the
// halves, quarters and digits of all parts at once.
__attribute__((always_inline)) inline uint64_t EightDigits(uint32_t v) {
  static_assert(std::endian::native == std::endian::little);
  const uint64_t hi = v / 10000, lo = v % 10000;
  uint64_t x = hi | (lo << 32);
  const uint64_t h = ((x * 10486) >> 20) & 0x0000007F0000007Full;  // each half / 100
  x = h | ((x - h * 100) << 16);
  const uint64_t t = ((x * 103) >> 10) & 0x000F000F000F000Full;  // each quarter / 10
  x = t | ((x - t * 10) << 8);
  return x | 0x3030303030303030ull;
}

// Writes the digits of u at w (room for 24 bytes) and answers their end.
__attribute__((always_inline)) inline char* WriteDigits(char* w, uint64_t u) {
  if (u < 10) {
    *w = static_cast<char>('0' + u);
    return w + 1;
  }
  if (u < 100) {
    std::memcpy(w, kDigitPairs + 2 * u, 2);
    return w + 2;
  }
  if (u < 100'000'000) {
    const unsigned n = DigitCount(u);
    const uint64_t digits = EightDigits(static_cast<uint32_t>(u)) >> (8 * (8 - n));
    std::memcpy(w, &digits, 8);
    return w + n;
  }
  if (u < 10'000'000'000'000'000ull) {
    const uint64_t hi = u / 100'000'000;
    const unsigned n = DigitCount(hi);
    const uint64_t high = EightDigits(static_cast<uint32_t>(hi)) >> (8 * (8 - n));
    const uint64_t low = EightDigits(static_cast<uint32_t>(u - hi * 100'000'000));
    std::memcpy(w, &high, 8);
    std::memcpy(w + n, &low, 8);
    return w + n + 8;
  }
  char* const end = w + DigitCount(u);
  DigitsBefore(end, u);
  return end;
}

}  // namespace cb
