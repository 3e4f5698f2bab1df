// DXF group reader over a file image in memory: ASCII or binary, no allocation per group.
#pragma once
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace eng {

enum class ValueType { String, Double, Int16, Int32, Int64, Bool, Binary };

ValueType groupValueType(int code);
// The value types of codes 0 to kTypedCodes - 1, as groupValueType gives them.
constexpr int kTypedCodes = 1072;
extern const uint8_t* const kGroupValueTypes;

// Code of the group returned past the end of the data.
constexpr int kEndCode = -100;

struct Group {
  int code = 0;
  std::string_view text;  // string value (ASCII: every value as written)
  double num = 0;         // binary numeric value
  int64_t inum = 0;
  bool binary = false;
  bool numeric = false;   // binary value was a number

  double toDouble(bool* ok = nullptr) const;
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
};

class GroupReader {
 public:
  GroupReader(const char* data, size_t size);
  // Next group; false at the end or on a malformed group (see failed()).
  __attribute__((always_inline)) bool next(Group& g) {
    if (dropBehind_ && pos_ >= dropAt_) drop();
    prevPos_ = pos_;
    if (!failed_) {
      if (!binary_) {
        if (plainAscii(g)) return lastOk_ = true;
      } else {
        return finishBinary(g, nextBinary(g));
      }
    }
    return nextSlow(g);
  }
  // Puts the last group back so the next call returns it again; nothing once the data has ended.
  void unget() {
    if (lastOk_) pos_ = prevPos_, lastOk_ = false;
  }
  bool failed() const { return failed_; }
  // The data is a read-only file mapping: pages well behind the reader are given back as it goes,
  // so a large file does not stay in memory whole.
  void dropBehind() { dropBehind_ = true; }
  bool isBinary() const { return binary_; }
  size_t offset() const { return pos_; }

 private:
  bool nextSlow(Group& g);
  bool finishBinary(Group& g, bool ok) {
    lastOk_ = ok;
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
  __attribute__((always_inline)) bool plainAscii(Group& g) {
    const char* const data = data_;
    const char* p = data + pos_;
    const char* const e = data + size_;
    if (e - p < 16) return false;
    int code;
    const unsigned c0 = static_cast<unsigned char>(p[0]), c1 = static_cast<unsigned char>(p[1]),
                   c2 = static_cast<unsigned char>(p[2]);
    const unsigned d0 = c0 - '0', d1 = c1 - '0', d2 = c2 - '0';
    if (p[3] == '\n' && d2 <= 9 && (c0 == ' ' || d0 <= 9) && (c1 == ' ' ? c0 == ' ' : d1 <= 9)) {
      // the usual right-aligned code of three places
      code = static_cast<int>((c0 == ' ' ? 0 : d0 * 100) + (c1 == ' ' ? 0 : d1 * 10) + d2);
      p += 4;
    } else {
      for (int i = 0; i < 6 && *p == ' '; ++i) ++p;
      unsigned digit = static_cast<unsigned char>(*p) - '0';
      if (digit > 9) return false;
      code = static_cast<int>(digit);
      ++p;
      for (int i = 0; i < 3; ++i) {
        digit = static_cast<unsigned char>(*p) - '0';
        if (digit > 9) break;
        code = code * 10 + static_cast<int>(digit);
        ++p;
      }
      if (*p == '\r') ++p;
      if (*p != '\n') return false;
      ++p;
    }
    if (code > 1071) return false;
    const char* nl = findNewline(p, e);
    const char* end = nl ? nl : e;
    pos_ = static_cast<size_t>((nl ? nl + 1 : e) - data);
    if (end > p && end[-1] == '\r') --end;
    g.code = code;
    g.text = {p, static_cast<size_t>(end - p)};
    g.binary = false;
    g.numeric = false;
    return true;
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
  __attribute__((always_inline)) bool nextBinary(Group& g) {
    auto need = [&](size_t n) { return pos_ + n <= size_; };
    int code;
    if (shortCodes_) {
      if (!need(1)) return false;
      code = (uint8_t)data_[pos_++];
      if (code == 255) {
        if (!need(2)) return failed_ = true, false;
        code = (uint8_t)data_[pos_] | ((uint8_t)data_[pos_ + 1] << 8);
        pos_ += 2;
      }
    } else {
      if (!need(2)) return false;
      code = (int16_t)((uint8_t)data_[pos_] | ((uint8_t)data_[pos_ + 1] << 8));
      pos_ += 2;
    }
    g.code = code;
    g.binary = true;
    g.numeric = true;
    g.text = {};
    switch (code >= 0 && code < kTypedCodes ? static_cast<ValueType>(kGroupValueTypes[code]) : groupValueType(code)) {
      case ValueType::Double: {
        if (!need(8)) return failed_ = true, false;
        std::memcpy(&g.num, data_ + pos_, 8);
        pos_ += 8;
        if (!std::isfinite(g.num)) g.num = 0;
        g.inum = std::fabs(g.num) < 9.2e18 ? (int64_t)g.num : 0;
        return true;
      }
      case ValueType::Int16: {
        if (!need(2)) return failed_ = true, false;
        int16_t v;
        std::memcpy(&v, data_ + pos_, 2);
        pos_ += 2;
        g.inum = v;
        g.num = v;
        return true;
      }
      case ValueType::Int32: {
        if (!need(4)) return failed_ = true, false;
        int32_t v;
        std::memcpy(&v, data_ + pos_, 4);
        pos_ += 4;
        g.inum = v;
        g.num = v;
        return true;
      }
      case ValueType::Int64: {
        if (!need(8)) return failed_ = true, false;
        int64_t v;
        std::memcpy(&v, data_ + pos_, 8);
        pos_ += 8;
        g.inum = v;
        g.num = (double)v;
        return true;
      }
      case ValueType::Bool: {
        if (!need(1)) return failed_ = true, false;
        g.inum = (uint8_t)data_[pos_++];
        g.num = (double)g.inum;
        return true;
      }
      case ValueType::Binary: {
        if (!need(1)) return failed_ = true, false;
        size_t n = (uint8_t)data_[pos_++];
        if (!need(n)) return failed_ = true, false;
        g.text = {data_ + pos_, n};
        pos_ += n;
        g.numeric = false;
        return true;
      }
      case ValueType::String:
      default: {
        const void* z = std::memchr(data_ + pos_, 0, size_ - pos_);
        if (!z) return failed_ = true, false;
        size_t n = static_cast<const char*>(z) - (data_ + pos_);
        g.text = {data_ + pos_, n};
        pos_ += n + 1;
        g.numeric = false;
        return true;
      }
    }
  }
  bool line(std::string_view& out);

  const char* data_;
  size_t size_;
  size_t pos_ = 0;
  bool binary_ = false;
  bool shortCodes_ = false;
  bool failed_ = false;
  bool lastOk_ = false;
  bool dropBehind_ = false;
  size_t dropped_ = 0;  // the data before this offset was given back
  size_t dropAt_ = 0;   // the offset where drop() next has work
  void drop();
  size_t prevPos_ = 0;
};

// Number parsing shared by the reader.
bool parseDouble(std::string_view s, double& out);
bool parseInt(std::string_view s, int64_t& out);

}  // namespace eng
