// Recording of the schematic interfaces' calls ("ISch_Arc.SetRadius(...)").
#pragma once
#include <cstdint>
#include <string>

#include "host/record.h"

namespace host::sch_detail {

inline int32_t RecArg(uint8_t v) { return v; }
inline int64_t RecArg(uint64_t v) { return static_cast<int64_t>(v); }
template <class T>
const T& RecArg(const T& v) {
  return v;
}

// One call of a schematic interface method: recorded, and answering an injected failure.
template <class... A>
win::HRESULT Rec(const char* iface, const char* method, const A&... args) {
  if (!RecordingActive()) return win::S_OK;
  const std::string name = std::string(iface) + "." + method;
  return Record(name.c_str(), RecArg(args)...);
}

}  // namespace host::sch_detail
