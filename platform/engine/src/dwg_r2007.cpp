// R2007 container: Reed-Solomon interleaved pages, the release's own compression, 64-bit page and
// section maps with UTF-16 section names.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "dwg_bits.h"
#include "dwg_file.h"
#include "engine/vrx2.h"

namespace eng {

namespace {

uint64_t le64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

constexpr size_t kMaxSection = size_t(1) << 30;  // no section of a real file comes near this
constexpr uint64_t kPagesStart = 0x480;          // pages follow the two file header copies

// Literal runs are stored in 32-byte blocks whose 8-byte groups come last-first; a shorter tail has
// its own order: kTail[n] lists its pieces (offset, width), width 1-3 backwards, 4 and 8 forwards, 16
// as two 8-byte groups swapped.
const uint8_t kTail[32][12] = {
    {},
    {0, 1},
    {0, 2},
    {0, 3},
    {0, 4},
    {4, 1, 0, 4},
    {5, 1, 1, 4, 0, 1},
    {5, 2, 1, 4, 0, 1},
    {0, 8},
    {8, 1, 0, 8},
    {9, 1, 1, 8, 0, 1},
    {9, 2, 1, 8, 0, 1},
    {8, 4, 0, 8},
    {12, 1, 8, 4, 0, 8},
    {13, 1, 9, 4, 1, 8, 0, 1},
    {13, 2, 9, 4, 1, 8, 0, 1},
    {0, 16},
    {9, 8, 8, 1, 0, 8},
    {17, 1, 1, 16, 0, 1},
    {16, 3, 0, 16},
    {16, 4, 0, 16},
    {20, 1, 16, 4, 0, 16},
    {20, 2, 16, 4, 0, 16},
    {20, 3, 16, 4, 0, 16},
    {16, 8, 0, 16},
    {17, 8, 16, 1, 0, 16},
    {25, 1, 17, 8, 16, 1, 0, 16},
    {25, 2, 17, 8, 16, 1, 0, 16},
    {24, 4, 16, 8, 0, 16},
    {28, 1, 24, 4, 16, 8, 0, 16},
    {28, 2, 24, 4, 16, 8, 0, 16},
    {30, 1, 26, 4, 18, 8, 2, 16, 0, 2},
};

// Copies a tail of n literal bytes from s to d in its order.
void copyTail(uint8_t* d, const uint8_t* s, size_t n) {
  const uint8_t* pc = kTail[n];
  for (int k = 0; k < 12 && pc[k + 1]; k += 2) {
    const uint8_t* from = s + pc[k];
    switch (pc[k + 1]) {
      case 1: *d++ = from[0]; break;
      case 2: d[0] = from[1], d[1] = from[0], d += 2; break;
      case 3: d[0] = from[2], d[1] = from[1], d[2] = from[0], d += 3; break;
      case 4: std::memcpy(d, from, 4), d += 4; break;
      case 8: std::memcpy(d, from, 8), d += 8; break;
      default: std::memcpy(d, from + 8, 8), std::memcpy(d + 8, from, 8), d += 16; break;
    }
  }
}

// Undoes the interleaving of `blocks` Reed-Solomon code words of which `k` bytes each are data;
// the parity bytes are not checked.
std::vector<uint8_t> deinterleave(const uint8_t* src, size_t avail, size_t blocks, size_t k) {
  if (blocks == 0 || blocks > kMaxSection / 255 || blocks * k > avail) dwgCorrupt();
  std::vector<uint8_t> out(blocks * k);
  uint8_t* o = out.data();
  for (size_t b = 0; b < blocks; ++b)
    for (size_t j = 0; j < k; ++j) *o++ = src[b + j * blocks];
  return out;
}

// `packed` bytes of data made into out[0, size): decompressed when fewer than size.
void unpack(const std::vector<uint8_t>& data, size_t packed, uint8_t* out, size_t size) {
  if (packed > data.size()) dwgCorrupt();
  if (packed < size) {
    dwg2007Decompress(data.data(), packed, out, size);
  } else {
    if (size) std::memcpy(out, data.data(), size);
  }
}

struct PageRef {
  uint64_t address, size;
};

struct SectionPage {
  uint64_t offset, id, dataSize, packedSize;
};

struct SectionInfo {
  std::string name;
  uint64_t size = 0;
  uint64_t encrypted = 0;
  std::vector<SectionPage> pages;
};

class R2007 {
 public:
  R2007(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  void read() {
    if (size_ < kPagesStart) dwgCorrupt();
    // the file header: three code words of 239 data bytes each
    std::vector<uint8_t> pe = deinterleave(data_ + 0x80, 0x3D8, 3, 239);
    int32_t packed = static_cast<int32_t>(pe[24] | (pe[25] << 8) | (pe[26] << 16) | (uint32_t(pe[27]) << 24));
    uint8_t h[0x110] = {};
    if (packed > 0) {
      if (size_t(packed) > pe.size() - 32) dwgCorrupt();
      dwg2007Decompress(pe.data() + 32, size_t(packed), h, sizeof h);
    } else {
      std::memcpy(h, pe.data() + 32, sizeof h);
    }
    auto field = [&](int i) { return le64(h + 8 * i); };
    if (field(0) != 0x70) dwgCorrupt();
    uint64_t pmOffset = field(7), pmPacked = field(10), pmSize = field(11), pmRepeat = field(3);
    uint64_t smId = field(24), smPacked = field(22), smSize = field(25), smRepeat = field(27);

    // page map: size and id of each page in file order
    if (pmOffset > size_ - kPagesStart) dwgCorrupt();
    std::vector<uint8_t> pm = systemPage(kPagesStart + pmOffset, size_ - kPagesStart - pmOffset, pmPacked,
                                         pmSize, pmRepeat);
    // each page is at least one code word long
    if (pm.size() / 16 > size_ / 128 + 64) dwgCorrupt();
    uint64_t at = kPagesStart;
    for (size_t i = 0; i + 16 <= pm.size(); i += 16) {
      uint64_t len = le64(pm.data() + i);
      int64_t id = static_cast<int64_t>(le64(pm.data() + i + 8));
      if (len > size_) dwgCorrupt();
      if (id > 0) pages_[static_cast<uint64_t>(id)] = {at, len};
      at += len;
      if (at > (uint64_t(1) << 48)) dwgCorrupt();
    }

    // section map
    const PageRef& smPage = page(smId);
    std::vector<uint8_t> sm = systemPage(smPage.address, smPage.size, smPacked, smSize, smRepeat);
    size_t p = 0;
    while (sm.size() - p >= 64) {
      const uint8_t* r = sm.data() + p;
      SectionInfo si;
      si.size = le64(r);
      si.encrypted = le64(r + 16);
      uint64_t nameBytes = le64(r + 32), npages = le64(r + 56);
      p += 64;
      if (nameBytes > sm.size() - p || (nameBytes & 1)) dwgCorrupt();
      for (size_t i = 0; i + 1 < nameBytes; i += 2) {
        unsigned c = sm[p + i] | (sm[p + i + 1] << 8);
        if (c == 0) break;
        appendUtf8(c, si.name);
      }
      p += nameBytes;
      if (npages > (sm.size() - p) / 56) dwgCorrupt();
      for (uint64_t j = 0; j < npages; ++j) {
        const uint8_t* q = sm.data() + p;
        si.pages.push_back({le64(q), le64(q + 16), le64(q + 24), le64(q + 32)});
        p += 56;
      }
      sections_.push_back(std::move(si));
    }
  }

  bool load(const char* name, std::vector<uint8_t>& out) {
    uint64_t room = 0;
    const SectionInfo* si = section(name, room);
    if (!si) return false;
    out.assign(static_cast<size_t>(room), 0);
    for (const SectionPage& pg : si->pages) {
      const PageRef& ref = page(pg.id);
      dataPage(ref, pg, out.data() + pg.offset);
    }
    out.resize(static_cast<size_t>(si->size));
    return true;
  }

  // The objects, their pages unpacked when first needed.
  bool loadObjects(DwgSections& s) {
    uint64_t room = 0;
    const SectionInfo* si = section("AcDb:AcDbObjects", room);
    if (!si) return false;
    std::vector<DwgSections::ObjectPage> list;
    for (const SectionPage& pg : si->pages) {
      const PageRef& ref = page(pg.id);
      if (pg.packedSize > kMaxSection || ref.size > UINT32_MAX) dwgCorrupt();
      DwgSections::ObjectPage op{static_cast<size_t>(pg.offset), data_ + ref.address, static_cast<uint32_t>(ref.size),
                                 false, false};
      op.coded = true;
      op.packed = static_cast<uint32_t>(pg.packedSize);
      op.unpacked = static_cast<uint32_t>(pg.dataSize);
      list.push_back(op);
    }
    pageObjects(s, std::move(list), static_cast<size_t>(room), static_cast<size_t>(si->size), 0);
    return true;
  }

 private:
  // A section's description, checked, and the room its pages need; null when there is no such section.
  const SectionInfo* section(const char* name, uint64_t& room) const {
    for (const SectionInfo& si : sections_) {
      if (si.name != name) continue;
      if (si.encrypted == 1) dwgFail(EDA_ERR_NOT_SUPPORTED);
      if (si.size > kMaxSection) dwgCorrupt();
      room = si.size;
      for (const SectionPage& pg : si.pages) {
        if (pg.offset > kMaxSection || pg.dataSize > kMaxSection) dwgCorrupt();
        room = std::max(room, pg.offset + pg.dataSize);
      }
      // sections expand a few times over the file at most
      if (room > kMaxSection || room > 64 * uint64_t(size_) + (1u << 20)) dwgCorrupt();
      return &si;
    }
    return nullptr;
  }

  const PageRef& page(uint64_t id) {
    auto it = pages_.find(id);
    if (it == pages_.end()) dwgCorrupt();
    if (it->second.address > size_ || it->second.size > size_ - it->second.address) dwgCorrupt();
    return it->second;
  }

  // A page map or section map: the data repeated `repeat` times, code words of 239 data bytes.
  std::vector<uint8_t> systemPage(uint64_t at, uint64_t avail, uint64_t packed, uint64_t size, uint64_t repeat) {
    if (packed > kMaxSection || size > 64 * uint64_t(size_) + (1u << 20) || repeat == 0 || repeat > 64) dwgCorrupt();
    uint64_t pe = ((packed + 7) & ~uint64_t(7)) * repeat;
    uint64_t blocks = (pe + 238) / 239;
    if (blocks > avail / 255) dwgCorrupt();
    std::vector<uint8_t> data = deinterleave(data_ + at, static_cast<size_t>(avail), static_cast<size_t>(blocks), 239);
    std::vector<uint8_t> out(static_cast<size_t>(size));
    unpack(data, static_cast<size_t>(packed), out.data(), out.size());
    return out;
  }

  void dataPage(const PageRef& ref, const SectionPage& pg, uint8_t* dst) {
    if (pg.packedSize > kMaxSection) dwgCorrupt();
    dwg2007Page(data_ + ref.address, static_cast<size_t>(ref.size), static_cast<size_t>(pg.packedSize), dst,
                 static_cast<size_t>(pg.dataSize));
  }

  const uint8_t* data_;
  size_t size_;
  std::unordered_map<uint64_t, PageRef> pages_;
  std::vector<SectionInfo> sections_;
};

}  // namespace

// A page of a data section: code words of 251 data bytes.
void dwg2007Page(const uint8_t* src, size_t srcSize, size_t packed, uint8_t* dst, size_t size) {
  size_t pe = (packed + 7) & ~size_t(7);
  size_t blocks = (pe + 250) / 251;
  if (packed > kMaxSection || blocks > srcSize / 255) dwgCorrupt();
  unpack(deinterleave(src, srcSize, blocks, 251), packed, dst, size);
}

void dwg2007Decompress(const uint8_t* src, size_t n, uint8_t* out, size_t outSize) {
  size_t p = 0, o = 0;
  auto byte = [&]() -> unsigned {
    if (p >= n) dwgCorrupt();
    return src[p++];
  };
  // a literal run of `len` bytes from the input
  auto literal = [&](size_t len) {
    if (n - p < len || outSize - o < len) dwgCorrupt();
    const uint8_t* s = src + p;
    uint8_t* d = out + o;
    for (; len >= 32; len -= 32, s += 32, d += 32)
      for (int g = 0; g < 4; ++g) std::memcpy(d + 8 * g, s + 24 - 8 * g, 8);
    copyTail(d, s, len);
    size_t done = static_cast<size_t>(d - (out + o)) + len;
    p += done;
    o += done;
  };
  auto literalLength = [&](unsigned op) -> size_t {
    size_t len = op + 8;
    if (len == 0x17) {
      unsigned b = byte();
      len += b;
      if (b == 0xFF) {
        unsigned w;
        do {
          w = byte();
          w |= byte() << 8;
          len += w;
        } while (w == 0xFFFF);
      }
    }
    return len;
  };
  // a back reference: its offset and length, and the opcode whose low bits tell what follows
  size_t offset = 0, length = 0;
  auto instruction = [&](unsigned& op) {
    switch (op >> 4) {
      case 0:
        length = (op & 0x0F) + 0x13;
        offset = byte();
        op = byte();
        length += (op >> 3) & 0x10;
        offset += ((op & 0x78) << 5) + 1;
        break;
      case 1:
        length = (op & 0x0F) + 3;
        offset = byte();
        op = byte();
        offset += ((op & 0xF8) << 5) + 1;
        break;
      case 2:
        offset = byte();
        offset |= byte() << 8;
        length = op & 7;
        if ((op & 8) == 0) {
          op = byte();
          length += op & 0xF8;
        } else {
          ++offset;
          length += size_t(byte()) << 3;
          op = byte();
          length += (size_t(op & 0xF8) << 8) + 0x100;
        }
        break;
      default:
        length = op >> 4;
        offset = op & 0x0F;
        op = byte();
        offset += ((op & 0xF8) << 1) + 1;
        break;
    }
  };
  auto copy = [&]() {
    if (offset == 0 || offset > o || outSize - o < length) dwgCorrupt();
    uint8_t* d = out + o;
    const uint8_t* s = d - offset;
    if (offset >= length) {
      std::memcpy(d, s, length);
    } else {
      // a run repeating its last `offset` bytes: each copy doubles the part made, which repeats too
      for (size_t i = 0, n = offset; i < length; i += n, n *= 2) std::memcpy(d + i, s, std::min(n, length - i));
    }
    o += length;
  };

  unsigned op = byte();
  size_t lit = 0;
  if ((op & 0xF0) == 0x20) {
    p += 2;
    lit = byte() & 7;
    if (lit == 0) dwgCorrupt();
  }
  while (p < n) {
    if (lit == 0) lit = literalLength(op);
    literal(lit);
    lit = 0;
    if (p >= n) break;
    op = byte();
    instruction(op);
    for (;;) {
      copy();
      lit = op & 7;
      if (lit != 0 || p >= n) break;
      op = byte();
      if ((op >> 4) == 0) break;
      if ((op >> 4) == 0x0F) op &= 0x0F;
      instruction(op);
    }
  }
}

void readR2007Sections(const uint8_t* data, size_t size, DwgSections& s) {
  R2007 f(data, size);
  f.read();
  readNamedSections(
      s, [&](const char* name, std::vector<uint8_t>& out) { return f.load(name, out); },
      [&] { return f.loadObjects(s); });
}

}  // namespace eng
