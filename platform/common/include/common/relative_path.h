// Whether a relative location stays below the folder it is joined to.
#pragma once
#include <string>

namespace cb {

// True when `location` has no empty, "." or ".." step ('/' and '\' both separate steps).
inline bool StaysInside(const std::string& location) {
  if (location.empty()) return false;
  for (size_t start = 0; start <= location.size();) {
    size_t end = location.find_first_of("\\/", start);
    if (end == std::string::npos) end = location.size();
    const std::string step = location.substr(start, end - start);
    if (step.empty() || step == "." || step == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace cb
