/*
 * Decodes strings and colours from a drawing's bit stream and computes a 16-bit checksum over
 * plain bytes. Reading moves the reader's bit position forward, so an item has to be consumed in
 * full, even the parts whose value is dropped, or the next read starts at the wrong bit. Text
 * stored in 16-bit units comes out as UTF-8, and a string longer than the bits left throws
 * DwgError.
 */
#include "dwg_bits.h"

#include <bit>

#include "engine/vrx2.h"

namespace eng {

void dwgFail(int code) { throw DwgError{code, true}; }
void dwgCorrupt() { throw DwgError{EDA_ERR_CORRUPT, false}; }

// The lead byte tells the length and each later byte carries six bits: 0xE9 becomes C3 A9.
void appendUtf8(uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void BitReader::TV(std::string& out) {
  out.clear();
  unsigned n = static_cast<uint16_t>(BS());
  if (!wide) {
    // Checked before the output is sized, so a corrupt count can't run past the data.
    if (left() < size_t(n) * 8) dwgCorrupt();
    if ((pos_ & 7) == 0) {
      out.assign(reinterpret_cast<const char*>(d_ + (pos_ >> 3)), n);
      pos_ += size_t(n) * 8;
    } else {
      out.resize(n);
      for (unsigned i = 0; i < n; ++i) out[i] = static_cast<char>(RC());
    }
    // a terminating zero is often counted in the length
    size_t z = out.find('\0');
    // Cuts the text only; the position is already past all n bytes.
    if (z != std::string::npos) out.resize(z);
    return;
  }
  if (left() < size_t(n) * 16) dwgCorrupt();
  bool ended = false;
  for (unsigned i = 0; i < n; ++i) {
    uint32_t u = RS();
    // Units after the zero are still read, to leave the position behind the whole string.
    if (ended) continue;
    if (u == 0) {
      ended = true;
      continue;
    }
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < n) {
      uint32_t lo = RS();
      ++i;
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high half without its low half
      // turns both units into one '?'.
      if (lo >= 0xDC00 && lo < 0xE000) u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
      else u = '?';
    }
    appendUtf8(u, out);
  }
}

// The top byte picks how the rest is read: 0xC3000005 sets index 5. An unlisted one leaves the
// colour as it was.
static void colorMethod(Rgb& c, uint32_t rgb) {
  switch (rgb >> 24) {
    case 0xC0: c.index = 0; break;
    case 0xC1: c.index = 256; break;
    case 0xC2: c.truecolor = static_cast<int32_t>(rgb & 0xFFFFFF); break;
    case 0xC3: c.index = static_cast<int16_t>(rgb & 0xFF); break;
    default: break;
  }
}

Rgb BitReader::CMC(BitReader* strings) {
  BitReader& sr = strings ? *strings : *this;
  Rgb c;
  c.index = BS();
  if (ver >= 18) {
    uint32_t rgb = static_cast<uint32_t>(BL());
    uint8_t flags = RC();
    colorMethod(c, rgb);
    // The strings are dropped, but must be passed over in whichever reader holds them.
    if (flags & 1) sr.skipTV();
    if (flags & 2) sr.skipTV();
  }
  return c;
}

Rgb BitReader::ENC() {
  Rgb c;
  uint16_t v = static_cast<uint16_t>(BS());
  c.index = static_cast<int16_t>(v & 0x1FF);
  // Tested first: with this bit set no colour value is read, even if 0x8000 is set too.
  if (v & 0x4000) {
    // a colour-book colour: its value sits in the colour object the handle stream names
    c.book = true;
  } else if (v & 0x8000) {
    uint32_t rgb = static_cast<uint32_t>(BL());
    colorMethod(c, rgb);
  }
  if (v & 0x2000) BL();  // transparency
  return c;
}

// kCrcTable[k][b]: byte b followed by k zero bytes (sixteen bytes a step).
static uint16_t kCrcTable[16][256];
static bool crcTableMade = [] {
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t c = static_cast<uint16_t>(i);
    for (int k = 0; k < 8; ++k) c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0xA001) : static_cast<uint16_t>(c >> 1);
    kCrcTable[0][i] = c;
  }
  // Each row takes the one before through one more zero byte, so rows must be filled in ascending
  // order.
  for (unsigned k = 1; k < 16; ++k)
    for (unsigned i = 0; i < 256; ++i)
      kCrcTable[k][i] = static_cast<uint16_t>((kCrcTable[k - 1][i] >> 8) ^ kCrcTable[0][kCrcTable[k - 1][i] & 0xFF]);
  return true;
}();

// The checksum loads eight bytes as one integer and needs the first byte lowest.
static_assert(std::endian::native == std::endian::little);

// The result can seed a call on the bytes that follow. 29 bytes go as 16, then 8, then 5 singly.
uint16_t dwgCrc16(uint16_t seed, const uint8_t* p, size_t n) {
  (void)crcTableMade;
  uint32_t c = seed;
  const auto& t = kCrcTable;
  for (; n >= 16; n -= 16, p += 16) {
    uint64_t a, b;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 8, 8);
    a ^= c;  // the bytes in order, low byte first
    // The first byte has fifteen after it, hence row 15; the last has none, hence row 0.
    c = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][(a >> 24) & 0xFF] ^
        t[11][(a >> 32) & 0xFF] ^ t[10][(a >> 40) & 0xFF] ^ t[9][(a >> 48) & 0xFF] ^ t[8][a >> 56] ^
        t[7][b & 0xFF] ^ t[6][(b >> 8) & 0xFF] ^ t[5][(b >> 16) & 0xFF] ^ t[4][(b >> 24) & 0xFF] ^
        t[3][(b >> 32) & 0xFF] ^ t[2][(b >> 40) & 0xFF] ^ t[1][(b >> 48) & 0xFF] ^ t[0][b >> 56];
  }
  if (n >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    w ^= c;
    c = t[7][w & 0xFF] ^ t[6][(w >> 8) & 0xFF] ^ t[5][(w >> 16) & 0xFF] ^ t[4][(w >> 24) & 0xFF] ^
        t[3][(w >> 32) & 0xFF] ^ t[2][(w >> 40) & 0xFF] ^ t[1][(w >> 48) & 0xFF] ^ t[0][w >> 56];
    n -= 8, p += 8;
  }
  for (; n > 0; --n, ++p) c = (c >> 8) ^ t[0][(c ^ *p) & 0xFF];
  return static_cast<uint16_t>(c);
}

}  // namespace eng
