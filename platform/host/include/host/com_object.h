// Reference counting for the host's COM objects. A class derives from RefCounted and from its
// interfaces, and answers AddRef/Release with Retain/Drop; new objects start at 0 references,
// so the first ComPtr takes ownership: `win::ComPtr<X> p(new X)`.
#pragma once
#include <atomic>

#include "win/com.h"

namespace host {

class RefCounted {
 public:
  RefCounted() = default;
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;
  virtual ~RefCounted() = default;

  win::ULONG RefCount() const { return refs_.load(); }

 protected:
  win::ULONG Retain() { return ++refs_; }
  win::ULONG Drop() {
    win::ULONG r = --refs_;
    if (r == 0) delete this;
    return r;
  }

 private:
  std::atomic<win::ULONG> refs_{0};
};

// Hands out `p` as interface I: one reference for the caller.
template <class I>
win::HRESULT HandOut(I* p, void** out) {
  if (!out) return win::E_POINTER;
  *out = p;
  if (p) p->AddRef();
  return p ? win::S_OK : win::E_NOINTERFACE;
}

// For out parameters of type I**: stores a counted reference (or null).
template <class I, class T>
void SetOut(I** out, T* p) {
  if (!out) return;
  *out = p;
  if (p) p->AddRef();
}

}  // namespace host
