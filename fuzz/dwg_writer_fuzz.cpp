// libFuzzer entry: reads any bytes as a DXF drawing, writes it as DWG of Release 13, 14 and 2000 and reads
// each back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "drawing.h"
#include "reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* p = reinterpret_cast<const char*>(data);
  if (eng::looksLikeDwg(p, size)) return 0;
  eng::Drawing d;
  if (eng::loadDxf(d, p, size) != EDA_OK) return 0;
  for (int release : {EDA_R13, EDA_R14, EDA_R2000}) {
    std::vector<uint8_t> bytes;
    if (eng::dwgBytes(d, release, bytes) != EDA_OK) continue;
    eng::Drawing back;
    if (eng::loadDwg(back, reinterpret_cast<const char*>(bytes.data()), bytes.size()) != EDA_OK) __builtin_trap();
  }
  return 0;
}
