// COM base of the stand-in: GUID, HRESULT codes, IUnknown and a counted pointer.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "win/types.h"

namespace win {

// The fields are 4 + 2 + 2 + 8 bytes, 16 in all with no padding. The text form splits Data4 into a
// group of two bytes and a group of six.
struct GUID {
  uint32_t Data1 = 0;
  uint16_t Data2 = 0;
  uint16_t Data3 = 0;
  uint8_t Data4[8] = {};

  // Compares field by field instead of with memcmp, so it can also run in constant expressions.
  friend constexpr bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
      if (a.Data4[i] != b.Data4[i]) return false;
    return true;
  }
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const GUID&;

namespace detail {
// Reaching the throw during constant evaluation stops the compilation, which turns a bad digit in
// a GUID literal into a build error. For example 'b' gives 11.
constexpr uint32_t hexval(char c) {
  return c >= '0' && c <= '9' ? uint32_t(c - '0')
         : c >= 'a' && c <= 'f' ? uint32_t(c - 'a' + 10)
         : c >= 'A' && c <= 'F' ? uint32_t(c - 'A' + 10)
                                : throw "bad hex digit in GUID";
}
// Reads exactly n digits, the most significant first: "1F" gives 1, then 1 * 16 + 15 = 31. More
// than 8 digits would push the leading ones out of the 32-bit result.
constexpr uint32_t hexrun(const char* s, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 4) | hexval(s[i]);
  return v;
}
}  // namespace detail

// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" at compile time.
constexpr GUID MakeGUID(const char (&s)[39]) {
  GUID g;
  // The array has 38 visible characters and the terminating zero, so a literal of another length
  // does not match the parameter type. The fixed positions checked here are what the offsets below
  // rely on.
  if (s[0] != '{' || s[9] != '-' || s[14] != '-' || s[19] != '-' || s[24] != '-' || s[37] != '}')
    throw "malformed GUID";
  g.Data1 = detail::hexrun(s + 1, 8);
  g.Data2 = static_cast<uint16_t>(detail::hexrun(s + 10, 4));
  g.Data3 = static_cast<uint16_t>(detail::hexrun(s + 15, 4));
  // The fourth group is two separate bytes at 20 and 22. The last group starts at 25, behind the
  // dash at 24, and its sixth byte is read from 35 and 36, just before the brace at 37.
  g.Data4[0] = static_cast<uint8_t>(detail::hexrun(s + 20, 2));
  g.Data4[1] = static_cast<uint8_t>(detail::hexrun(s + 22, 2));
  for (int i = 0; i < 6; ++i) g.Data4[2 + i] = static_cast<uint8_t>(detail::hexrun(s + 25 + 2 * i, 2));
  return g;
}

// "{XXXXXXXX-...}" in upper case.
std::string GUIDToString(const GUID& g);

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005);

// The test reads the sign: the E_ codes have their top bit set and so are negative, while S_FALSE
// (1) counts as success. Compare with S_OK where the two must be told apart.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// Every interface specialises this with the GUID its declaration carries.
template <class T>
constexpr GUID IID_of = T::no_iid_declared_for_this_interface;

// The destructor is protected and not virtual, so an object cannot be deleted through this
// interface. Its life ends through Release.
struct IUnknown {
  virtual HRESULT QueryInterface(const GUID& iid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};
template <>
inline constexpr GUID IID_of<IUnknown> = MakeGUID("{00000000-0000-0000-C000-000000000046}");

// A counted reference to an interface.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  // Not explicit, so nullptr can be passed or returned where a ComPtr is expected.
  ComPtr(std::nullptr_t) {}
  // Takes a new reference.
  explicit ComPtr(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  ComPtr(const ComPtr& o) : p_(o.p_) {
    if (p_) p_->AddRef();
  }
  // The reference changes hands without touching the count; the source is left null, so its
  // destructor releases nothing.
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ~ComPtr() { reset(); }
  ComPtr& operator=(const ComPtr& o) {
    if (o.p_) o.p_->AddRef();
    reset();
    p_ = o.p_;
    return *this;
  }
  ComPtr& operator=(ComPtr&& o) noexcept {
    // Without this check a self-move would release the held reference and leave the pointer empty.
    if (this != &o) {
      reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  ComPtr& operator=(std::nullptr_t) {
    reset();
    return *this;
  }
  // Takes ownership of a reference the caller already holds.
  static ComPtr Attach(T* p) {
    ComPtr r;
    // Set directly, without AddRef, because the caller's reference becomes this object's own. The
    // explicit constructor would count it twice and leak the object.
    r.p_ = p;
    return r;
  }
  // The count stays as it is; whoever takes the pointer now owes the Release.
  T* Detach() { return std::exchange(p_, nullptr); }
  void reset() {
    // The member is cleared before Release runs, so code reached from that Release finds this
    // pointer already empty and cannot release it twice.
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For out parameters: releases what is held and hands out the slot.
  T** put() {
    // Releasing first matters because the callee overwrites the slot, and the old reference would
    // otherwise be lost.
    reset();
    return &p_;
  }
  void** put_void() { return reinterpret_cast<void**>(put()); }

  // QueryInterface for U; empty when not supported.
  template <class U>
  ComPtr<U> As() const {
    ComPtr<U> r;
    // The HRESULT is dropped, so callers learn of failure by testing the result. QueryInterface
    // hands over a counted reference, hence no AddRef here.
    if (p_) p_->QueryInterface(IID_of<U>, r.put_void());
    return r;
  }

  friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.p_ == b.p_; }
  friend bool operator==(const ComPtr& a, std::nullptr_t) { return a.p_ == nullptr; }

 private:
  T* p_ = nullptr;
};

}  // namespace win
