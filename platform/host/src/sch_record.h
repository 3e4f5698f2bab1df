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

template <class... A>
__attribute__((noinline)) win::HRESULT RecordCall(const char* iface, const char* method, const A&... args) {
  const std::string name = std::string(iface) + "." + method;
  return Record(name.c_str(), RecArg(args)...);
}

// One call of a schematic interface method: recorded, and answering an injected failure.
template <class... A>
__attribute__((always_inline)) inline win::HRESULT Rec(const char* iface, const char* method, const A&... args) {
  if (!RecordingActive()) return win::S_OK;
  return RecordCall(iface, method, args...);
}

}  // namespace host::sch_detail
