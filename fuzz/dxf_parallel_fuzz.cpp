// libFuzzer entry: reads any bytes as a drawing by the loader alone and with workers reading the
// entities ahead in small chunks; both loads must give the same answer and the same drawing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "drawing.h"
#include "reader.h"

namespace {

std::string Load(const char* p, size_t size, const eng::DxfReadOptions& opt) {
  eng::Drawing d;
  size_t where = 0;
  const int rc = eng::loadDxf(d, p, size, &where, false, opt);
  std::string s = std::to_string(rc) + ' ' + std::to_string(where) + '\n';
  if (rc != EDA_OK) return s;
  for (const std::string& w : d.warnings) s += w + '\n';
  return s + eng::dxfText(d, EDA_R2000) + eng::dxfText(d, EDA_R12);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* p = reinterpret_cast<const char*>(data);
  if (size < 1 || eng::looksLikeDwg(p, size)) return 0;
  eng::DxfReadOptions alone;
  alone.workers = 0;
  eng::DxfReadOptions ahead;
  ahead.workers = 2;
  ahead.chunk = 16 + data[0] % 240;
  ahead.minBytes = 0;
  if (Load(p, size, alone) != Load(p, size, ahead)) __builtin_trap();
  return 0;
}
