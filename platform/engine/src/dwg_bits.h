// Bit-level reading of DWG data: the bit codes of the format, bounds-checked.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace eng {

// Raised for damaged DWG data; carries an EDA_ error code.
struct DwgError {
  int code;
  bool fatal;  // the whole file is unusable (not only the object being read)
};
[[noreturn]] void dwgFail(int code);
[[noreturn]] void dwgCorrupt();

struct Handle {
  uint8_t code = 0;
  uint64_t value = 0;
  // Absolute handle, given the handle of the object the reference sits in.
  uint64_t abs(uint64_t self) const {
    switch (code) {
      case 6: return self + 1;
      case 8: return self - 1;
      case 0xA: return self + value;
      case 0xC: return self - value;
      default: return value;
    }
  }
};

struct Rgb {
  int16_t index = 256;
  int32_t truecolor = -1;  // 0x00RRGGBB when the colour is a true colour
  bool book = false;       // a colour-book reference follows in the handle stream
};

class BitReader {
 public:
  BitReader() = default;
  BitReader(const uint8_t* data, size_t bytes) : d_(data), end_(bytes * 8) {}

  // Limits the reader to the first `bits` bits (never past the data, never before what was read).
  void limit(size_t bits) {
    if (bits < pos_) dwgCorrupt();
    if (bits < end_) end_ = bits;
  }
  void seek(size_t bit) {
    if (bit > end_) dwgCorrupt();
    pos_ = bit;
  }
  size_t pos() const { return pos_; }
  size_t end() const { return end_; }
  size_t left() const { return end_ - pos_; }
  const uint8_t* data() const { return d_; }

  // release flags of the file being read
  int ver = 0;  // 12 R13, 14 R14, 15 R2000, 18 R2004, 21 R2007, 24 R2010, 27 R2013, 32 R2018
  bool wide = false;  // strings are UTF-16 (R2007 and later)

  uint32_t bits(unsigned n) {
    if (n == 0) return 0;
    if (end_ - pos_ < n) dwgCorrupt();
    size_t byte = pos_ >> 3;
    unsigned sh = pos_ & 7;
    uint64_t w = 0;
    size_t avail = ((end_ + 7) >> 3) - byte;
    if (avail >= 8) {
      std::memcpy(&w, d_ + byte, 8);
      w = __builtin_bswap64(w);
    } else {
      for (size_t i = 0; i < avail; ++i) w |= uint64_t(d_[byte + i]) << (56 - 8 * i);
    }
    pos_ += n;
    return static_cast<uint32_t>((w << sh) >> (64 - n));
  }
  bool B() { return bits(1) != 0; }
  unsigned BB() { return bits(2); }
  unsigned B3() {  // 3B: up to three bits, stopping at the first zero
    unsigned v = 0;
    for (int i = 0; i < 3; ++i) {
      v = (v << 1) | bits(1);
      if (!(v & 1)) break;
    }
    return v;
  }
  uint8_t RC() { return static_cast<uint8_t>(bits(8)); }
  // raw little-endian values: their bytes come first byte first, so one read and a byte swap
  uint16_t RS() {
    uint32_t v = bits(16);
    return static_cast<uint16_t>((v >> 8) | ((v & 0xFF) << 8));
  }
  uint32_t RL() { return __builtin_bswap32(bits(32)); }
  double RD() {
    uint64_t v = RL();
    v |= uint64_t(RL()) << 32;
    double r;
    std::memcpy(&r, &v, 8);
    return r;
  }
  int16_t BS() {
    switch (BB()) {
      case 0: return static_cast<int16_t>(RS());
      case 1: return RC();
      case 2: return 0;
      default: return 256;
    }
  }
  int32_t BL() {
    switch (BB()) {
      case 0: return static_cast<int32_t>(RL());
      case 1: return RC();
      case 2: return 0;
      default: dwgCorrupt();
    }
  }
  uint64_t BLL() {
    unsigned n = bits(3);
    uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i) v |= uint64_t(RC()) << (8 * i);
    return v;
  }
  double BD() {
    switch (BB()) {
      case 0: return RD();
      case 1: return 1.0;
      case 2: return 0.0;
      default: dwgCorrupt();
    }
  }
  double DD(double def) {
    uint64_t v;
    std::memcpy(&v, &def, 8);
    switch (BB()) {
      case 0: return def;
      case 1: {
        uint64_t lo = RL();
        v = (v & 0xFFFFFFFF00000000ull) | lo;
        break;
      }
      case 2: {
        uint64_t b4 = RC(), b5 = RC();
        uint64_t lo = RL();
        v = (v & 0xFFFF000000000000ull) | (b5 << 40) | (b4 << 32) | lo;
        break;
      }
      default: return RD();
    }
    double r;
    std::memcpy(&r, &v, 8);
    return r;
  }
  double BT() {  // thickness
    if (ver >= 15 && B()) return 0.0;
    return BD();
  }
  void BE(double e[3]) {  // extrusion
    if (ver >= 15 && B()) {
      e[0] = 0, e[1] = 0, e[2] = 1;
      return;
    }
    e[0] = BD(), e[1] = BD(), e[2] = BD();
  }
  void B3D(double p[3]) { p[0] = BD(), p[1] = BD(), p[2] = BD(); }
  void R2D(double p[2]) { p[0] = RD(), p[1] = RD(); }
  // modular char: 7 bits a byte, high bit continues, the last byte's 0x40 is the sign
  int64_t MC() {
    uint64_t v = 0;
    for (int sh = 0; sh < 63; sh += 7) {
      uint8_t b = RC();
      if (!(b & 0x80)) {
        bool neg = b & 0x40;
        v |= uint64_t(b & 0x3F) << sh;
        return neg ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
      }
      v |= uint64_t(b & 0x7F) << sh;
    }
    dwgCorrupt();
  }
  uint64_t UMC() {
    uint64_t v = 0;
    for (int sh = 0; sh < 63; sh += 7) {
      uint8_t b = RC();
      v |= uint64_t(b & 0x7F) << sh;
      if (!(b & 0x80)) return v;
    }
    dwgCorrupt();
  }
  uint32_t MS() {
    uint32_t v = 0;
    for (int sh = 0; sh < 32; sh += 15) {
      uint16_t w = RS();
      v |= uint32_t(w & 0x7FFF) << sh;
      if (!(w & 0x8000)) return v;
    }
    dwgCorrupt();
  }
  Handle H() {
    Handle h;
    uint8_t b = RC();
    h.code = b >> 4;
    unsigned n = b & 0x0F;
    if (n > 8) dwgCorrupt();
    for (unsigned i = 0; i < n; ++i) h.value = (h.value << 8) | RC();
    return h;
  }
  // Text in the file's encoding: bytes before R2007, UTF-8 made from UTF-16 after.
  void TV(std::string& out);
  std::string TV() {
    std::string s;
    TV(s);
    return s;
  }
  void skipTV() {
    unsigned n = static_cast<uint16_t>(BS());
    skipBits(size_t(n) * (wide ? 16 : 8));
  }
  // Colour: CMC before R2004, the entity colour form after.
  Rgb CMC(BitReader* strings = nullptr);
  Rgb ENC();
  void skipBits(size_t n) {
    if (end_ - pos_ < n) dwgCorrupt();
    pos_ += n;
  }
  void alignByte() { pos_ = (pos_ + 7) & ~size_t(7); if (pos_ > end_) pos_ = end_; }

 private:
  const uint8_t* d_ = nullptr;
  size_t end_ = 0;
  size_t pos_ = 0;
};

// CRC-16 of the format (polynomial 0xA001 table), starting from seed.
uint16_t dwgCrc16(uint16_t seed, const uint8_t* p, size_t n);

// Appends a UTF-16 code unit sequence as UTF-8.
void appendUtf8(uint32_t cp, std::string& out);

}  // namespace eng
