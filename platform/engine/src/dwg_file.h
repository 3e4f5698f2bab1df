// The container of a DWG file: file header, section locators or page maps, decompressed sections.
#pragma once
#include <cstddef>
#include <cstdint>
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
  std::vector<uint8_t> objectStore;
};

// Reads the container; throws DwgError.
void readDwgSections(const uint8_t* data, size_t size, DwgSections& s);

// Decompresses an R2004-style page (the format's LZ77 variant) into out[0, outSize); throws DwgError.
void dwgDecompress(const uint8_t* src, size_t srcSize, uint8_t* out, size_t outSize);

}  // namespace eng
