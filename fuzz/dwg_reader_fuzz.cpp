// libFuzzer entry: reads any bytes as a DWG file, then walks the drawing and writes it as DXF.
#include <cstddef>
#include <cstdint>

#include "drawing.h"
#include "reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* p = reinterpret_cast<const char*>(data);
  eng::Drawing d;
  if (eng::loadDwg(d, p, size) != EDA_OK) return 0;
  eng::Vec3 mn, mx;
  d.computeExtents(mn, mx);
  volatile size_t n = eng::dxfText(d, EDA_R2000).size();
  (void)n;
  return 0;
}
