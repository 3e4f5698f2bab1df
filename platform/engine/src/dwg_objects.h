// DWG objects: the object map, classes, header variables and the objects themselves, turned into
// the group stream the drawing loader takes (binary DXF groups in memory).
#pragma once
#include <string>

#include "dwg_file.h"

namespace eng {

// Translates the objects of a DWG file into binary DXF groups; throws DwgError.
void dwgToGroups(const DwgSections& s, std::string& out);

}  // namespace eng
