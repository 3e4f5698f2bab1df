// DWG container: R13-R2000 section locators; R2004 and later page maps with compressed pages.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "dwg_bits.h"
#include "dwg_file.h"
#include "engine/vrx2.h"

namespace eng {

namespace {

// Turns a DWG file image into the section payloads of DwgSections. readDwgSections takes the
// release from the first six bytes and picks a reader: readR13 follows a table of file offsets,
// while readR2004 unmasks a header, builds the page map, finds the section map through it and
// passes two callbacks to readNamedSections. The objects of a paged file are not unpacked there:
// pageObjects sorts and records their pages, and needPages unpacks those a read touches, so code
// reading S.objects has to call need() first. Damage is reported by throwing, through dwgCorrupt
// or dwgFail.
uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint64_t le64(const uint8_t* p) { return le32(p) | (uint64_t(le32(p + 4)) << 32); }

const uint8_t kHeaderSentinel[16] = {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9,
                                     0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};
const uint8_t kClassesSentinel[16] = {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5,
                                      0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};

// Section payload after its sentinel and size field, checked against the data it sits in.
void sentinelSection(const uint8_t* p, size_t n, const uint8_t* sentinel, std::vector<uint8_t>& out,
                     int ver, int maint) {
  // 16 sentinel bytes and 4 size bytes make the 20. The length is tested first, so an empty
  // vector, whose data pointer may be null, is never compared.
  if (n < 20 || std::memcmp(p, sentinel, 16) != 0) dwgCorrupt();
  uint32_t size = le32(p + 16);
  size_t at = 20;
  if (ver >= 32 || (ver >= 24 && maint > 3)) at += 4;  // a high size word
  if (size > n - at) dwgCorrupt();
  out.assign(p + at, p + at + size);
}

int versionOf(std::string_view v) {
  static const struct {
    const char* name;
    int ver;
  } names[] = {{"AC1012", 12}, {"AC1014", 14}, {"AC1015", 15}, {"AC1018", 18},
               {"AC1021", 21}, {"AC1024", 24}, {"AC1027", 27}, {"AC1032", 32}};
  for (const auto& n : names)
    if (v == n.name) return n.ver;
  // Zero stands for an unknown tag; readDwgSections turns it into EDA_ERR_DWG.
  return 0;
}

void readR13(const uint8_t* data, size_t size, DwgSections& s) {
  if (size < 0x19 + 4) dwgCorrupt();
  uint32_t n = le32(data + 0x15);
  // The records start at 0x19 and take 9 bytes each: a number, a 4-byte offset and a 4-byte
  // length. With 5 records the file needs at least 25 + 45 + 2 = 72 bytes.
  if (n > 16 || 0x19 + size_t(n) * 9 + 2 > size) dwgCorrupt();
  bool got[3] = {false, false, false};
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* r = data + 0x19 + 9 * i;
    uint8_t no = r[0];
    uint32_t at = le32(r + 1), len = le32(r + 5);
    // An empty record is passed over before its offset is checked, and it does not count as found
    // in got.
    if (len == 0) continue;
    // Subtracting from size avoids the 32-bit sum at + len, which could wrap round and pass the
    // test.
    if (at > size || len > size - at) dwgCorrupt();
    const uint8_t* p = data + at;
    switch (no) {
      case 0: sentinelSection(p, len, kHeaderSentinel, s.header, s.ver, 0), got[0] = true; break;
      case 1: sentinelSection(p, len, kClassesSentinel, s.classes, s.ver, 0), got[1] = true; break;
      case 2: s.handles.assign(p, p + len), got[2] = true; break;
      case 4:
        // Values other than 0 and 1 are ignored; measurement then stays -1 and emitHeader writes
        // no $MEASUREMENT.
        if (len >= 4 && le32(p) <= 1) s.measurement = static_cast<int>(le32(p));
        break;
      default: break;
    }
  }
  // The header and the object map are required. Classes may be missing, since readClasses returns
  // at once on an empty payload.
  if (!got[0] || !got[2]) dwgCorrupt();
  // The object map of these releases holds file positions, so the file image itself serves as the
  // objects. Nothing is copied: data must outlive s. pending stays 0, which makes need() do
  // nothing.
  s.objects = data;
  s.objectsSize = size;
}

// ---- R2004 and later ----

struct Page {
  uint64_t address;
  uint32_t size;
};

// One page of a section: its number is the key into the page map, and start is its offset inside
// the unpacked section.
struct SectionPage {
  uint32_t number, dataSize;
  uint64_t start;
};

struct SectionInfo {
  std::string name;
  uint64_t size = 0;
  // maxSize is the room each page fills in the unpacked section. The value 2 in compressed selects
  // dwgDecompress, and 1 in encrypted makes the section unsupported.
  uint32_t maxSize = 0, compressed = 0, encrypted = 0;
  std::vector<SectionPage> pages;
};

constexpr size_t kMaxSection = size_t(1) << 30;  // no section of a real file comes near this

// A system page (page map, section map): 20-byte header, then compressed data.
std::vector<uint8_t> systemPage(const uint8_t* data, size_t size, uint64_t at, uint32_t type) {
  // at is compared with size first, so that size - at cannot wrap.
  if (at > size || size - at < 20) dwgCorrupt();
  const uint8_t* p = data + at;
  if (le32(p) != type) dwgCorrupt();
  uint32_t dsize = le32(p + 4), csize = le32(p + 8), ctype = le32(p + 12);
  // Caps the output at 64 MiB before it is allocated, since dsize comes straight from the file.
  if (dsize > kMaxSection / 16 || csize > size - at - 20) dwgCorrupt();
  // The vector starts zeroed, so a compressed stream that ends before dsize bytes leaves zeros
  // behind it.
  std::vector<uint8_t> out(dsize);
  if (ctype == 2) dwgDecompress(p + 20, csize, out.data(), dsize);
  else if (csize >= dsize) std::copy(p + 20, p + 20 + dsize, out.begin());
  else dwgCorrupt();
  return out;
}

void readR2004(const uint8_t* data, size_t size, DwgSections& s) {
  // The masked header occupies 0x80 to 0xEC and the pages start at 0x100, so a shorter file cannot
  // hold both.
  if (size < 0x100) dwgCorrupt();
  uint8_t hdr[0x6C];
  std::memcpy(hdr, data + 0x80, sizeof hdr);
  uint32_t seed = 1;
  for (uint8_t& b : hdr) {
    // The header is masked with a running sequence, one byte a step, in wrapping 32-bit
    // arithmetic. The first step gives 0x343FD + 0x269EC3 = 0x29E2C0, so the first byte is XORed
    // with 0x29.
    seed = seed * 0x343FD + 0x269EC3;
    b ^= static_cast<uint8_t>(seed >> 16);
  }
  // Twelve bytes are compared: the eleven letters and the zero that ends the literal.
  if (std::memcmp(hdr, "AcFssFcAJMB", 12) != 0) dwgCorrupt();
  uint32_t pageMapId = le32(hdr + 0x50);
  uint64_t pageMapAt = le64(hdr + 0x54) + 0x100;
  uint32_t sectionMapId = le32(hdr + 0x5C);
  (void)pageMapId;

  // page map: page number -> address
  std::vector<uint8_t> pm = systemPage(data, size, pageMapAt, 0x41630E3B);
  std::unordered_map<uint32_t, Page> pages;
  // The map stores lengths, not addresses: pages lie back to back from 0x100. Entries of 0x400 and
  // 0x200 bytes therefore sit at 0x100 and 0x500, and every entry, gaps included, has to advance
  // addr.
  uint64_t addr = 0x100;
  for (size_t i = 0; i + 8 <= pm.size();) {
    int32_t no = static_cast<int32_t>(le32(pm.data() + i));
    uint32_t len = le32(pm.data() + i + 4);
    i += 8;
    if (no < 0) {
      i += 16;  // gap: parent, left, right, zero
    } else {
      pages[static_cast<uint32_t>(no)] = {addr, len};
    }
    addr += len;
    // Bounding the running sum at each step keeps it from wrapping over a long map.
    if (addr > (uint64_t(1) << 40)) dwgCorrupt();
  }
  auto sm = pages.find(sectionMapId);
  if (sm == pages.end()) dwgCorrupt();
  std::vector<uint8_t> map = systemPage(data, size, sm->second.address, 0x4163003B);
  if (map.size() < 20) dwgCorrupt();
  uint32_t count = le32(map.data());
  size_t at = 20;
  std::vector<SectionInfo> sections;
  for (uint32_t k = 0; k < count; ++k) {
    if (map.size() - at < 24 + 64) dwgCorrupt();
    const uint8_t* p = map.data() + at;
    SectionInfo si;
    si.size = le64(p);
    uint32_t npages = le32(p + 8);
    si.maxSize = le32(p + 12);
    si.compressed = le32(p + 20);
    si.encrypted = le32(p + 28);
    const char* nm = reinterpret_cast<const char*>(p + 32);
    // A name that fills its 64 bytes has no ending zero, hence the bounded length.
    si.name.assign(nm, strnlen(nm, 64));
    at += 32 + 64;
    if (npages > (map.size() - at) / 16) dwgCorrupt();
    for (uint32_t j = 0; j < npages; ++j) {
      const uint8_t* q = map.data() + at;
      si.pages.push_back({le32(q), le32(q + 4), le64(q + 8)});
      at += 16;
    }
    sections.push_back(std::move(si));
  }

  // A section's description, checked; null when the file has no such section.
  auto section = [&](const char* name, uint64_t& room) -> const SectionInfo* {
    for (const SectionInfo& si : sections) {
      if (si.name != name) continue;
      // Refused as unsupported rather than as damaged, so the caller can tell the two apart.
      if (si.encrypted == 1) dwgFail(EDA_ERR_NOT_SUPPORTED);
      if (si.maxSize > 0x100000 || si.size > kMaxSection) dwgCorrupt();
      uint64_t total = 0;
      for (const SectionPage& pg : si.pages) total = std::max<uint64_t>(total, pg.start + si.maxSize);
      if (total > kMaxSection) dwgCorrupt();
      // The last page may reach past the declared size. With maxSize 0x7400, size 0x8000 and pages
      // at 0 and 0x7400, room is 0xE800, and load trims the result to 0x8000 afterwards.
      room = std::max<uint64_t>(total, si.size);
      return &si;
    }
    return nullptr;
  };
  // A data page's body after its masked header, checked against the file.
  auto body = [&](const SectionInfo& si, const SectionPage& pg, uint32_t& csize) -> const uint8_t* {
    auto it = pages.find(pg.number);
    if (it == pages.end()) dwgCorrupt();
    uint64_t pa = it->second.address;
    if (pa > size || size - pa < 32) dwgCorrupt();
    uint8_t ph[32];
    std::memcpy(ph, data + pa, 32);
    // The mask depends on where the page lies in the file: a page at 0x500 is unmasked with
    // 0x4164566B. A wrong address from the page map thus shows up as a wrong type word below.
    uint32_t mask = 0x4164536Bu ^ static_cast<uint32_t>(pa);
    for (int w = 0; w < 8; ++w) {
      uint32_t v = le32(ph + 4 * w) ^ mask;
      std::memcpy(ph + 4 * w, &v, 4);
    }
    if (le32(ph) != 0x4163043B) dwgCorrupt();
    csize = le32(ph + 8);
    if (csize > size - pa - 32) dwgCorrupt();
    // A stored page is copied as it is, so it must fit the room of one page; a compressed one is
    // bounded while it is unpacked.
    if (si.compressed != 2 && csize > si.maxSize) dwgCorrupt();
    return data + pa + 32;
  };
  auto unpack = [](const SectionInfo& si, const uint8_t* src, uint32_t csize, uint8_t* dst) {
    // start is 0 because dst already points at the page's place in the section.
    unpackObjectPage({0, src, csize, si.compressed == 2, false}, dst, si.maxSize);
  };
  auto load = [&](const char* name, std::vector<uint8_t>& out) -> bool {
    uint64_t room = 0;
    const SectionInfo* si = section(name, room);
    if (!si) return false;
    // Zero filling drops what an earlier section left in the buffer and gives gaps between pages a
    // defined content.
    out.assign(static_cast<size_t>(room), 0);
    for (const SectionPage& pg : si->pages) {
      uint32_t csize = 0;
      const uint8_t* src = body(*si, pg, csize);
      unpack(*si, src, csize, out.data() + pg.start);
    }
    if (si->size < out.size()) out.resize(static_cast<size_t>(si->size));
    return true;
  };
  // The objects: their pages are decompressed as the objects in them are read (DwgSections::need).
  auto loadObjects = [&]() -> bool {
    uint64_t room = 0;
    const SectionInfo* si = section("AcDb:AcDbObjects", room);
    if (!si) return false;
    std::vector<DwgSections::ObjectPage> list;
    for (const SectionPage& pg : si->pages) {
      uint32_t csize = 0;
      const uint8_t* src = body(*si, pg, csize);
      // Only the page header is checked here. src points into the file image, so the image has to
      // stay in memory until the last page has been unpacked.
      list.push_back({static_cast<size_t>(pg.start), src, csize, si->compressed == 2, false});
    }
    pageObjects(s, std::move(list), static_cast<size_t>(room), static_cast<size_t>(si->size), si->maxSize);
    return true;
  };

  readNamedSections(s, load, loadObjects);
}

}  // namespace

void readNamedSections(DwgSections& s, const std::function<bool(const char*, std::vector<uint8_t>&)>& load,
                       const std::function<bool()>& loadObjects) {
  // One buffer serves several sections in turn: each successful load replaces it, so its content
  // must be used up before the next call.
  std::vector<uint8_t> raw;
  if (!load("AcDb:Header", raw)) dwgCorrupt();
  sentinelSection(raw.data(), raw.size(), kHeaderSentinel, s.header, s.ver, s.maint);
  if (load("AcDb:Classes", raw)) sentinelSection(raw.data(), raw.size(), kClassesSentinel, s.classes, s.ver, s.maint);
  if (!load("AcDb:Handles", s.handles)) dwgCorrupt();
  if (!loadObjects()) dwgCorrupt();
  // the template section: a described length of text, then the measurement
  if (load("AcDb:Template", raw) && raw.size() >= 2) {
    // The text length is a little-endian 16-bit number after which the text follows: a length of 5
    // puts the measurement at byte 7.
    size_t at = 2 + size_t(raw[0] | (raw[1] << 8));
    if (at + 2 <= raw.size()) {
      unsigned m = raw[at] | (raw[at + 1] << 8);
      if (m <= 1) s.measurement = static_cast<int>(m);
    }
  }
}

void readDwgSections(const uint8_t* data, size_t size, DwgSections& s) {
  // The highest byte read below is 0x14, so 0x19 bytes cover all the fixed fields.
  if (size < 0x19) dwgCorrupt();
  s.acadver.assign(reinterpret_cast<const char*>(data), 6);
  s.ver = versionOf(s.acadver);
  if (s.ver == 0) dwgFail(EDA_ERR_DWG);
  s.maint = data[0x0B];
  s.codepage = static_cast<uint16_t>(data[0x13] | (data[0x14] << 8));
  if (s.ver <= 15) readR13(data, size, s);
  else if (s.ver == 21) readR2007Sections(data, size, s);
  else readR2004(data, size, s);
}

size_t unpackObjectPage(const DwgSections::ObjectPage& pg, uint8_t* dst, size_t room) {
  size_t n = pg.srcSize;
  if (pg.coded) {
    if (pg.unpacked > room) dwgCorrupt();
    dwg2007Page(pg.src, pg.srcSize, pg.packed, dst, pg.unpacked);
    n = pg.unpacked;
  } else if (pg.compressed) {
    n = dwgDecompress(pg.src, pg.srcSize, dst, room);
  } else {
    if (n > room) dwgCorrupt();
    std::memcpy(dst, pg.src, n);
  }
  // Clears the part of the room the page did not fill, which matters because pageObjects allocates
  // its buffer without initialising it.
  std::memset(dst + n, 0, room - n);
  return n;
}

void pageObjects(DwgSections& s, std::vector<DwgSections::ObjectPage> pages, size_t room, size_t size, size_t pageSize) {
  // The bytes are uninitialised here: gaps are cleared below, and page rooms are written by
  // unpackObjectPage. A read without need() would see garbage.
  s.pagedStore.reset(new uint8_t[room]);
  uint8_t* buf = s.pagedStore.get();
  s.pageSize = pageSize;
  // Keeps the map's order, which decides the result when pages overlap: the later page overwrites
  // the earlier one.
  std::vector<DwgSections::ObjectPage> inOrder = pages;
  std::sort(pages.begin(), pages.end(),
            [](const DwgSections::ObjectPage& a, const DwgSections::ObjectPage& b) { return a.start < b.start; });
  bool overlap = false;
  size_t at = 0;
  for (const auto& pg : pages) {
    size_t n = s.roomOf(pg);
    if (pg.start > room || n > room - pg.start) dwgCorrupt();
    // at is the end of what earlier pages cover. With rooms of 0x100 at 0 and 0x180, the gap from
    // 0x100 to 0x180 is cleared; a page starting at 0x80 would be an overlap instead.
    if (pg.start < at) overlap = true;
    else std::memset(buf + at, 0, pg.start - at);
    at = std::max(at, pg.start + n);
  }
  std::memset(buf + at, 0, room - at);
  s.objectPages = std::move(pages);
  s.pending = s.objectPages.size();
  // Unpacking overlapping pages on demand would make the bytes depend on the order of reads, so
  // all are unpacked now. The emptied list and pending of 0 then turn need() into a no-op.
  if (overlap) {
    for (const auto& pg : inOrder) unpackObjectPage(pg, buf + pg.start, s.roomOf(pg));
    s.objectPages.clear();
    s.pending = 0;
  }
  s.objects = buf;
  s.objectsSize = std::min(size, room);
}

void DwgSections::needPages(size_t off, size_t len) const {
  if (off >= objectsSize) return;
  // Clipping len before the addition keeps off + len from wrapping.
  const size_t end = off + std::min(len, objectsSize - off);
  // Finds the first page starting after off; the one before it may contain off. With pages at 0,
  // 0x100 and 0x200 and off 0x180, the search gives 0x200 and the step back 0x100.
  auto it = std::upper_bound(objectPages.begin(), objectPages.end(), off,
                             [](size_t v, const ObjectPage& p) { return v < p.start; });
  if (it != objectPages.begin()) --it;
  for (; it != objectPages.end() && it->start < end; ++it) {
    // The second test passes over a page that ends before off, which happens when off lies in a
    // gap.
    if (it->done || it->start + roomOf(*it) <= off) continue;
    try {
      unpackObjectPage(*it, pagedStore.get() + it->start, roomOf(*it));
    } catch (const DwgError&) {
      // Replaces the page's own error, as need() promises a fatal one: entity() would swallow an
      // error that is not fatal and go on with the rest of the file.
      dwgFail(EDA_ERR_CORRUPT);
    }
    // Marked only after success, so a page that failed stays pending. These fields change inside a
    // const method, so threads sharing one DwgSections need a lock.
    it->done = true;
    --pending;
  }
}

// Literal run length after an opcode of the form 0000xxxx.
static size_t literalLength(uint8_t op, const uint8_t*& p, const uint8_t* end) {
  size_t n = op & 0x0F;
  if (n == 0) {
    // A zero nibble starts at 15, adds 255 for each zero byte and then the first nonzero byte.
    // Opcode 0x00 followed by 0x00 0x05 gives 15 + 255 + 5 + 3 = 278 literals, while opcode 0x01
    // gives 4.
    n = 0x0F;
    for (;;) {
      if (p >= end) dwgCorrupt();
      uint8_t b = *p++;
      if (b) {
        n += b;
        break;
      }
      n += 0xFF;
      if (n > kMaxSection) dwgCorrupt();
    }
  }
  return n + 3;
}

static size_t longCount(const uint8_t*& p, const uint8_t* end) {
  size_t n = 0;
  for (;;) {
    if (p >= end) dwgCorrupt();
    uint8_t b = *p++;
    if (b) return n + b;
    // Zero bytes count 255 each, so 0x00 0x00 0x07 makes 517.
    n += 0xFF;
    if (n > kMaxSection) dwgCorrupt();
  }
}

size_t dwgDecompress(const uint8_t* src, size_t srcSize, uint8_t* out, size_t outSize) {
  const uint8_t* p = src;
  const uint8_t* end = src + srcSize;
  size_t o = 0;
  auto next = [&]() -> uint8_t {
    if (p >= end) dwgCorrupt();
    return *p++;
  };
  auto literal = [&](size_t n) {
    if (size_t(end - p) < n || outSize - o < n) dwgCorrupt();
    // Short runs copy a fixed 16 bytes when both buffers have the room; only n of them count, and
    // the surplus lies past o.
    if (n <= 16 && end - p >= 16 && outSize - o >= 16) std::memcpy(out + o, p, 16);  // room to copy wide
    else std::memcpy(out + o, p, n);
    p += n;
    o += n;
  };
  uint8_t op = next();
  // A literal run may open the stream; later it is accepted only after a copy whose lits is 0.
  if ((op & 0xF0) == 0) {
    literal(literalLength(op, p, end));
    op = next();
  }
  for (;;) {
    size_t count, offset;
    unsigned lits;
    // The end opcode is the one way to return: input that runs out first throws in next().
    if (op == 0x11) return o;
    if (op >= 0x40) {
      // Short form: 0x5A followed by 0x03 copies 4 bytes with offset 14, that is from 15 bytes
      // back, and then takes 2 literals.
      count = (op >> 4) - 1;
      uint8_t b = next();
      offset = (size_t(b) << 2) | ((op >> 2) & 3);
      lits = op & 3;
    } else if (op >= 0x21) {
      count = op - 0x1E;
      uint8_t b1 = next(), b2 = next();
      offset = (b1 >> 2) | (size_t(b2) << 6);
      lits = b1 & 3;
    } else if (op == 0x20) {
      // Continues where the form above ends: that one reaches 33 bytes, this one starts at 34.
      count = longCount(p, end) + 0x21;
      uint8_t b1 = next(), b2 = next();
      offset = (b1 >> 2) | (size_t(b2) << 6);
      lits = b1 & 3;
    } else if (op >= 0x12) {
      count = (op & 0x0F) + 2;
      uint8_t b1 = next(), b2 = next();
      // The two bytes hold 14 bits, up to 0x3FFF; this form adds that much to reach further back.
      offset = ((b1 >> 2) | (size_t(b2) << 6)) + 0x3FFF;
      lits = b1 & 3;
    } else if (op == 0x10) {
      count = longCount(p, end) + 9;
      uint8_t b1 = next(), b2 = next();
      offset = ((b1 >> 2) | (size_t(b2) << 6)) + 0x3FFF;
      lits = b1 & 3;
    } else {
      dwgCorrupt();
    }
    // back reference
    if (offset + 1 > o || outSize - o < count) dwgCorrupt();
    size_t from = o - offset - 1;
    // At a distance of 16 or more, each 16-byte block reads only bytes that are already finished.
    if (offset + 1 >= 16 && outSize - o >= count + 16) {
      // 16 bytes at a time, past the end into room that later bytes overwrite
      for (size_t i = 0; i < count; i += 16) std::memcpy(out + o + i, out + from + i, 16);
    } else if (offset + 1 >= count) {
      std::memcpy(out + o, out + from, count);
    } else {
      // a run repeating its last offset + 1 bytes: each copy doubles the part made, which repeats too
      for (size_t i = 0, d = offset + 1; i < count; i += d, d *= 2)
        std::memcpy(out + o + i, out + from, std::min(d, count - i));
    }
    o += count;
    if (lits == 0) {
      op = next();
      if ((op & 0xF0) == 0) {
        literal(literalLength(op, p, end));
        op = next();
      }
    } else {
      literal(lits);
      op = next();
    }
  }
}

}  // namespace eng
