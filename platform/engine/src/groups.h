// DXF group reader over a file image in memory: ASCII or binary, no allocation per group.
#pragma once
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace eng {

enum class ValueType { String, Double, Int16, Int32, Int64, Bool, Binary };

ValueType groupValueType(int code);
// The value types of codes 0 to kTypedCodes - 1, as groupValueType gives them.
constexpr int kTypedCodes = 1072;
extern const uint8_t* const kGroupValueTypes;

// Code of the group returned past the end of the data.
constexpr int kEndCode = -100;

// Eight ASCII digits (the first in the low byte) as their number.
inline uint64_t digits8(uint64_t v) {
  v -= 0x3030303030303030ull;
  v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFull;
  v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFull;
  return (v * 10000 + (v >> 32)) & 0xFFFFFFFFull;
}

// Plain decimals ("-12.5", "0.25", "3") whose digits make an integer of at most 2^53 are exact as
// that integer over a power of ten (exact up to 10^22), and one division rounds them correctly;
// anything else is false (and goes to from_chars). The bytes up to `limit` (at or past the text's
// end) may be read, eight at a time.
inline bool fastDecimal(const char* p, const char* const e, const char* limit, double& out) {
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  static constexpr uint64_t kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
  const bool neg = p < e && *p == '-';
  if (limit - p >= 8 && e - p <= 8) {
    // all of it in one word: the point taken out, the digits checked and read at once
    uint64_t w;
    std::memcpy(&w, p, 8);
    size_t n = static_cast<size_t>(e - p);
    if (neg) w >>= 8, --n;
    const uint64_t inText = n == 8 ? ~0ull : (1ull << (8 * n)) - 1;
    const uint64_t x = w ^ 0x2E2E2E2E2E2E2E2Eull;
    const uint64_t points = (x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull & inText;  // the lowest is exact
    size_t whole = n, digits = n;
    if (points) {
      whole = static_cast<size_t>(__builtin_ctzll(points)) >> 3;
      const uint64_t before = (1ull << (8 * whole)) - 1;
      w = (w & before) | ((w >> 8) & ~before);
      --digits;
    }
    if (digits == 0) return false;
    const uint64_t inDigits = digits == 8 ? ~0ull : (1ull << (8 * digits)) - 1;
    if (((w + 0x4646464646464646ull) | (w - 0x3030303030303030ull)) & 0x8080808080808080ull & inDigits) return false;
    const uint64_t m = digits8(digits == 8 ? w : w << (64 - 8 * digits) | 0x3030303030303030ull >> (8 * digits));
    double v = static_cast<double>(m);
    if (digits > whole) v /= kPow10[digits - whole];
    out = neg ? -v : v;
    return true;
  }
  p += neg;
  uint64_t m = 0;
  // the digits of a run into m (which wraps past 19 digits: such numbers are refused below)
  auto run = [&]() {
    const char* const start = p;
    while (limit - p >= 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      // the high bit of each byte that is no digit; the lowest one is exact
      const uint64_t other = ((w + 0x4646464646464646ull) | (w - 0x3030303030303030ull)) & 0x8080808080808080ull;
      size_t n = other ? static_cast<size_t>(__builtin_ctzll(other)) >> 3 : 8;
      if (n > static_cast<size_t>(e - p)) n = static_cast<size_t>(e - p);
      if (n == 8) {
        m = m * 100000000 + digits8(w);
        p += 8;
        continue;
      }
      if (n) m = m * kScale[n] + digits8(w << (64 - 8 * n) | 0x3030303030303030ull >> (8 * n));
      p += n;
      return static_cast<size_t>(p - start);
    }
    unsigned digit;
    while (p < e && (digit = static_cast<unsigned char>(*p) - '0') <= 9) m = m * 10 + digit, ++p;
    return static_cast<size_t>(p - start);
  };
  const size_t whole = run();
  size_t frac = 0;
  if (p < e && *p == '.') {
    ++p;
    frac = run();
  }
  if (p != e || whole + frac == 0 || whole + frac > 19 || frac > 22 || m > (uint64_t(1) << 53)) return false;
  double v = static_cast<double>(m);
  if (frac) v /= kPow10[frac];
  out = neg ? -v : v;
  return true;
}
inline bool fastDecimal(std::string_view s, double& out) {
  return fastDecimal(s.data(), s.data() + s.size(), s.data() + s.size(), out);
}

struct Group {
  int code = 0;
  std::string_view text;  // string value (ASCII: every value as written)
  const char* limit = nullptr;  // the bytes from the text up to here may be read (at least its end)
  double num = 0;         // binary numeric value
  int64_t inum = 0;
  bool binary = false;
  bool numeric = false;   // binary value was a number

  double toDouble(bool* ok = nullptr) const {
    double d;
    if (binary) {
      if (numeric) {
        if (ok) *ok = true;
        return num;  // the reader keeps only finite numbers
      }
      return toDoubleSlow(ok);
    }
    const char* const e = text.data() + text.size();
    if (fastDecimal(text.data(), e, limit > e ? limit : e, d)) {
      if (ok) *ok = true;
      return d;
    }
    return toDoubleSlow(ok);
  }
  int64_t toInt(bool* ok = nullptr) const;
  // Handle value written as hexadecimal text; 0 when empty or bad.
  uint64_t toHandle() const;
  bool is(int c, std::string_view s) const { return code == c && trimmed() == s; }
  std::string_view trimmed() const {
    // most values have nothing to trim
    if (!text.empty() && text.front() != ' ' && text.front() != '\t' && text.back() != ' ' && text.back() != '\t' &&
        text.back() != '\r')
      return text;
    return trimSlow();
  }

 private:
  std::string_view trimSlow() const;
  double toDoubleSlow(bool* ok) const;
};

class GroupReader {
  // where the reader is, and what it reads
  struct State {
    const char* data;
    size_t size;
    size_t pos = 0;
    size_t prevPos = 0;
    size_t dropAt = SIZE_MAX;  // the offset where drop() next has work (none unless dropping behind)
    bool binary = false;
    bool shortCodes = false;
    bool failed = false;
    bool lastOk = false;
  };

 public:
  GroupReader(const char* data, size_t size);
  // Next group; false at the end or on a malformed group (see failed()).
  __attribute__((always_inline)) bool next(Group& g) { return nextIn(s_, g); }
  // The reader's state in a loop's own local while it reads groups: there it stays in registers, where
  // stores through byte pointers (records being filled) would otherwise have it read again for every
  // group. Nothing else may use the reader meanwhile; it is up to date again when the local ends.
  class Local {
   public:
    explicit Local(GroupReader& r) : r_(r), s_(r.s_) {}
    ~Local() { r_.s_ = s_; }
    Local(const Local&) = delete;
    Local& operator=(const Local&) = delete;
    __attribute__((always_inline)) bool next(Group& g) { return r_.nextIn(s_, g); }

   private:
    GroupReader& r_;
    State s_;
  };
  // Puts the last group back so the next call returns it again; nothing once the data has ended.
  void unget() {
    if (s_.lastOk) s_.pos = s_.prevPos, s_.lastOk = false;
  }
  bool failed() const { return s_.failed; }
  // The data is a read-only file mapping: pages well behind the reader are given back as it goes,
  // so a large file does not stay in memory whole.
  void dropBehind() { s_.dropAt = 0; }
  bool isBinary() const { return s_.binary; }
  bool shortCodes() const { return s_.shortCodes; }
  size_t offset() const { return s_.pos; }
  // Where the last group returned starts.
  size_t groupStart() const { return s_.prevPos; }
  // Reads on from the start of a group (also after a malformed one).
  void seek(size_t at) {
    s_.pos = at < s_.size ? at : s_.size;
    s_.lastOk = false;
    s_.failed = false;
  }
  // Moves on to the start of a group, giving back the pages behind as next() does.
  void passTo(size_t at) {
    seek(at);
    if (s_.pos >= s_.dropAt) drop();
  }

 private:
  // `s` is s_ or a Local's copy, handed to what works on s_ and taken back
  __attribute__((always_inline)) bool nextIn(State& s, Group& g) {
    if (s.pos >= s.dropAt) [[unlikely]] {
      s_ = s;
      drop();
      s = s_;
    }
    s.prevPos = s.pos;
    if (!s.failed) {
      if (!s.binary) {
        if (plainAscii(s, g)) return s.lastOk = true;
      } else {
        return finishBinary(s, g, nextBinary(s, g));
      }
    }
    s_ = s;
    const bool ok = nextSlow(g);
    s = s_;
    return ok;
  }
  bool nextSlow(Group& g);
  static bool finishBinary(State& s, Group& g, bool ok) {
    s.lastOk = ok;
    if (!ok) {
      // past the end: a group that no loop takes for a real one
      g = Group();
      g.code = kEndCode;
    }
    return ok;
  }
  bool nextAscii(Group& g);
  // The common ASCII group: a code line of digits (spaces before them) and its value line, well
  // before the end of the data; false leaves everything as it was.
  __attribute__((always_inline)) bool plainAscii(State& s, Group& g) {
    const char* const data = s.data;
    const char* const p = data + s.pos;
    const char* const e = data + s.size;
    if (e - p < 32) return false;
    // the newlines among the next 32 bytes: the code line's end, mostly the value's too
    uint32_t nls = newlines32(p);
    if (!nls) return false;
    const unsigned n1 = static_cast<unsigned>(__builtin_ctz(nls));
    int code;
    // a code line of up to three places, as seen before
    uint32_t head;
    std::memcpy(&head, p, 4);
    CodeSlot& slot = codeSlots_[(head * 0x9E3779B1u) >> (32 - kCodeSlotBits)];
    if (slot.head == head) {
      code = slot.code;
    } else if (!codeLine(p, n1, code)) {
      return false;
    } else if (n1 <= 3) {
      slot = {head, code};  // the four bytes hold the whole line and its newline: they say the code
    }
    const char* const v = p + n1 + 1;
    nls &= nls - 1;
    const char* nl = nls ? p + __builtin_ctz(nls) : findNewline(p + 32, e);
    const char* end = nl ? nl : e;
    s.pos = static_cast<size_t>((nl ? nl + 1 : e) - data);
    if (end > v && end[-1] == '\r') --end;
    g.code = code;
    g.text = {v, static_cast<size_t>(end - v)};
    g.limit = e;
    g.binary = false;
    g.numeric = false;
    return true;
  }
  // The code of a code line [p, p + n) of spaces, one to four digits and maybe a carriage return.
  static bool codeLine(const char* p, unsigned n, int& code) {
    const char* c = p;
    const char* ce = p + n;
    if (ce > c && ce[-1] == '\r') --ce;
    while (c < ce && *c == ' ') ++c;
    if (c == ce || ce - c > 4) return false;
    code = 0;
    for (; c < ce; ++c) {
      const unsigned digit = static_cast<unsigned char>(*c) - '0';
      if (digit > 9) return false;
      code = code * 10 + static_cast<int>(digit);
    }
    return code <= 1071;
  }
  // Bit i set where p[i] is a newline (a zero byte), for i < 32.
  __attribute__((always_inline)) static uint32_t newlines32(const char* p) { return bytes32(p, '\n'); }
  __attribute__((always_inline)) static uint32_t zeros32(const char* p) { return bytes32(p, 0); }
  __attribute__((always_inline)) static uint32_t bytes32(const char* p, char c) {
#ifdef __SSE2__
    const __m128i nl = _mm_set1_epi8(c);
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, nl))) |
           static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, nl))) << 16;
#else
    uint32_t m = 0;
    for (int i = 0; i < 32; ++i) m |= uint32_t(p[i] == c) << i;
    return m;
#endif
  }
  // The first newline in [p, e), eight bytes at a time; null when there is none.
  __attribute__((always_inline)) static const char* findNewline(const char* p, const char* e) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    for (int i = 0; i < 4 && e - p >= 8; ++i, p += 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      const uint64_t x = w ^ (kOnes * '\n');
      const uint64_t t = (x - kOnes) & ~x & kHigh;
      if (t) return p + (__builtin_ctzll(t) >> 3);  // little-endian: the lowest byte comes first
    }
    return static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(e - p)));
  }
  __attribute__((always_inline)) static bool nextBinary(State& s, Group& g) {
    auto need = [&](size_t n) { return s.pos + n <= s.size; };
    int code;
    if (s.shortCodes) {
      if (!need(1)) return false;
      code = (uint8_t)s.data[s.pos++];
      if (code == 255) {
        if (!need(2)) return s.failed = true, false;
        code = (uint8_t)s.data[s.pos] | ((uint8_t)s.data[s.pos + 1] << 8);
        s.pos += 2;
      }
    } else {
      if (!need(2)) return false;
      code = (int16_t)((uint8_t)s.data[s.pos] | ((uint8_t)s.data[s.pos + 1] << 8));
      s.pos += 2;
    }
    g.code = code;
    g.binary = true;
    g.numeric = true;
    g.text = {};
    const ValueType type =
        code >= 0 && code < kTypedCodes ? static_cast<ValueType>(kGroupValueTypes[code]) : groupValueType(code);
    // the two common kinds of value by branches, which predict better than one jump through a table
    if (type == ValueType::Double) {
      if (!need(8)) return s.failed = true, false;
      std::memcpy(&g.num, s.data + s.pos, 8);
      s.pos += 8;
      if (!std::isfinite(g.num)) g.num = 0;
      g.inum = std::fabs(g.num) < 9.2e18 ? (int64_t)g.num : 0;
      return true;
    }
    if (type == ValueType::String && s.size - s.pos >= 32) {
      if (const uint32_t nuls = zeros32(s.data + s.pos)) {
        const size_t n = static_cast<size_t>(__builtin_ctz(nuls));
        g.text = {s.data + s.pos, n};
        s.pos += n + 1;
        g.numeric = false;
        return true;
      }
    }
    switch (type) {
      case ValueType::Int16: {
        if (!need(2)) return s.failed = true, false;
        int16_t v;
        std::memcpy(&v, s.data + s.pos, 2);
        s.pos += 2;
        g.inum = v;
        g.num = v;
        return true;
      }
      case ValueType::Int32: {
        if (!need(4)) return s.failed = true, false;
        int32_t v;
        std::memcpy(&v, s.data + s.pos, 4);
        s.pos += 4;
        g.inum = v;
        g.num = v;
        return true;
      }
      case ValueType::Int64: {
        if (!need(8)) return s.failed = true, false;
        int64_t v;
        std::memcpy(&v, s.data + s.pos, 8);
        s.pos += 8;
        g.inum = v;
        g.num = (double)v;
        return true;
      }
      case ValueType::Bool: {
        if (!need(1)) return s.failed = true, false;
        g.inum = (uint8_t)s.data[s.pos++];
        g.num = (double)g.inum;
        return true;
      }
      case ValueType::Binary: {
        if (!need(1)) return s.failed = true, false;
        size_t n = (uint8_t)s.data[s.pos++];
        if (!need(n)) return s.failed = true, false;
        g.text = {s.data + s.pos, n};
        s.pos += n;
        g.numeric = false;
        return true;
      }
      case ValueType::String:
      default: {
        const void* z = std::memchr(s.data + s.pos, 0, s.size - s.pos);
        if (!z) return s.failed = true, false;
        const size_t n = static_cast<size_t>(static_cast<const char*>(z) - (s.data + s.pos));
        g.text = {s.data + s.pos, n};
        s.pos += n + 1;
        g.numeric = false;
        return true;
      }
    }
  }
  bool line(std::string_view& out);

  // Codes of up to three places met before, by the four bytes from their line's start (a zero head
  // matches no line).
  static constexpr int kCodeSlotBits = 10;
  struct CodeSlot {
    uint32_t head;
    int32_t code;
  };
  CodeSlot codeSlots_[1 << kCodeSlotBits] = {};

  State s_;
  size_t dropped_ = 0;  // the data before this offset was given back
  void drop();
};

// Number parsing shared by the reader.
bool parseDouble(std::string_view s, double& out);
bool parseInt(std::string_view s, int64_t& out);

}  // namespace eng
