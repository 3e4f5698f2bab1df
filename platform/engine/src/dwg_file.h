// The container of a DWG file: file header, section locators or page maps, decompressed sections.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

struct DwgSections {
  int ver = 0;          // 12, 14, 15, 18, 21, 24, 27, 32 (see BitReader::ver)
  int maint = 0;        // maintenance release byte
  uint16_t codepage = 0;
  std::string acadver;  // "AC1015"
  // section payloads, from the first byte after the size field (header, classes) or whole (map)
  std::vector<uint8_t> header, classes, handles;
  int measurement = -1;  // from the measurement section when the file has one
  // the objects: file image for R13-R2000 (offsets are file positions), decompressed after
  const uint8_t* objects = nullptr;
  size_t objectsSize = 0;
  std::vector<uint8_t> objectStore;            // the objects as one buffer (objectPages empty)
  std::unique_ptr<uint8_t[]> pagedStore;       // or as pages filled by need()

  // Makes objects[off, off + len) readable: R2004 and later pages are decompressed when first read.
  // A page that does not decompress makes the whole file damaged (a fatal DwgError).
  void need(size_t off, size_t len) const {
    if (!pending) return;
    needPages(off, len);
  }

  struct ObjectPage {
    size_t start;  // in the section
    const uint8_t* src;
    uint32_t srcSize;
    bool compressed, done;
    // R2007: src holds interleaved code words; `packed` bytes of them make `unpacked` bytes of the section
    bool coded = false;
    uint32_t packed = 0, unpacked = 0;
  };
  // the bytes of the section a page fills: R2007 pages each their own, others pageSize
  size_t roomOf(const ObjectPage& p) const { return p.coded ? p.unpacked : pageSize; }
  mutable std::vector<ObjectPage> objectPages;  // sorted by start, not overlapping
  size_t pageSize = 0;                          // room of each page in the section (before R2007)
  mutable size_t pending = 0;                   // pages not decompressed yet

 private:
  void needPages(size_t off, size_t len) const;
};

// Makes the objects section of these pages (room bytes, the first size of them the section's), each
// decompressed when first needed; pages that overlap are all decompressed now, in the map's order.
void pageObjects(DwgSections& s, std::vector<DwgSections::ObjectPage> pages, size_t room, size_t size, size_t pageSize);

// Unpacks one page into dst[0, room) and answers the bytes it made; throws DwgError.
size_t unpackObjectPage(const DwgSections::ObjectPage& pg, uint8_t* dst, size_t room);

// An R2007 data page: `packed` bytes in the interleaved code words at src[0, srcSize) unpacked into
// dst[0, size); throws DwgError.
void dwg2007Page(const uint8_t* src, size_t srcSize, size_t packed, uint8_t* dst, size_t size);

// Reads the container; throws DwgError.
void readDwgSections(const uint8_t* data, size_t size, DwgSections& s);

// Fills the header, classes, object map and objects from named sections (R2004 and later);
// load(name, out) answers false when the file has no such section, loadObjects() fills the objects.
void readNamedSections(DwgSections& s, const std::function<bool(const char*, std::vector<uint8_t>&)>& load,
                       const std::function<bool()>& loadObjects);

// The R2007 container; throws DwgError.
void readR2007Sections(const uint8_t* data, size_t size, DwgSections& s);

// Decompresses an R2007 page into out[0, outSize); throws DwgError.
void dwg2007Decompress(const uint8_t* src, size_t srcSize, uint8_t* out, size_t outSize);

// Decompresses an R2004-style page (the format's LZ77 variant) into out[0, outSize) and answers the
// bytes written; throws DwgError.
size_t dwgDecompress(const uint8_t* src, size_t srcSize, uint8_t* out, size_t outSize);

}  // namespace eng
