// libFuzzer entry: reads any bytes as a drawing, then computes extents and writes it in two releases.
#include <cstddef>
#include <cstdint>

#include "drawing.h"
#include "reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* p = reinterpret_cast<const char*>(data);
  if (eng::looksLikeDwg(p, size)) return 0;
  eng::Drawing d;
  if (eng::loadDxf(d, p, size) != EDA_OK) return 0;
  eng::Vec3 mn, mx;
  d.computeExtents(mn, mx);
  volatile size_t n = eng::dxfText(d, EDA_R12).size() + eng::dxfText(d, EDA_R2000).size();
  (void)n;
  return 0;
}
