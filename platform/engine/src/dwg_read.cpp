// DWG reading: the container, then the objects as groups for the drawing loader.
#include <string>

#include "dwg_bits.h"
#include "dwg_file.h"
#include "dwg_objects.h"
#include "reader.h"

namespace eng {

int loadDwg(Drawing& d, const char* data, size_t size) {
  std::string groups;
  try {
    DwgSections s;
    readDwgSections(reinterpret_cast<const uint8_t*>(data), size, s);
    dwgToGroups(s, groups);
  } catch (const DwgError& e) {
    return e.code;
  }
  int rc = loadDxf(d, groups.data(), groups.size());
  if (rc != EDA_OK) return rc == EDA_ERR_MEMORY ? rc : EDA_ERR_CORRUPT;
  put<int16_t>(d.header, EDA_HDR_FILEKIND, 0);
  return EDA_OK;
}

}  // namespace eng
