#pragma once
// Whole numbers written as decimal digits, two at a time from a table.
#include <cstring>

namespace cb {

// Writes the digits of u so that they end at `end`; answers where they start (room for 20 bytes).
template <class U>
char* DigitsBefore(char* end, U u) {
  static const char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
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

}  // namespace cb
