// Little-endian access to packed record buffers.
#pragma once
#include <cstdint>
#include <cstring>
#include <string_view>

namespace eng {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

template <class T>
inline T get(const void* buf, size_t off) {
  T v;
  std::memcpy(&v, static_cast<const uint8_t*>(buf) + off, sizeof(T));
  return v;
}

template <class T>
inline void put(void* buf, size_t off, T v) {
  std::memcpy(static_cast<uint8_t*>(buf) + off, &v, sizeof(T));
}

inline Vec3 getPt(const void* buf, size_t off) {
  return {get<double>(buf, off), get<double>(buf, off + 8), get<double>(buf, off + 16)};
}

inline void putPt(void* buf, size_t off, const Vec3& p) {
  put(buf, off, p.x);
  put(buf, off + 8, p.y);
  put(buf, off + 16, p.z);
}

// Copies text into a field of cap bytes, cut to fit, always zero-terminated.
inline void putStr(void* buf, size_t off, size_t cap, std::string_view s) {
  if (cap == 0) return;
  size_t n = s.size() < cap - 1 ? s.size() : cap - 1;
  std::memcpy(static_cast<uint8_t*>(buf) + off, s.data(), n);
  static_cast<uint8_t*>(buf)[off + n] = 0;
}

// Reads a zero-terminated field of at most cap bytes.
inline std::string_view getStr(const void* buf, size_t off, size_t cap) {
  const char* p = static_cast<const char*>(buf) + off;
  size_t n = 0;
  while (n < cap && p[n]) ++n;
  return {p, n};
}

inline uint64_t getHandle(const void* buf, size_t off) { return get<uint64_t>(buf, off); }
inline void putHandle(void* buf, size_t off, uint64_t h) { put<uint64_t>(buf, off, h); }

}  // namespace eng
