// A byte buffer for the entity records of a drawing: it lives in pages of its own and grows by
// remapping them, so growing never copies the records nor holds them twice.
#pragma once
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace eng {

class Arena {
 public:
  Arena() = default;
  Arena(const Arena& o) { append(o.data(), o.size()); }
  Arena(Arena&& o) noexcept : p_(o.p_), n_(o.n_), cap_(o.cap_) { o.p_ = nullptr, o.n_ = o.cap_ = 0; }
  Arena& operator=(const Arena& o) {
    if (this != &o) {
      n_ = 0;
      append(o.data(), o.size());
    }
    return *this;
  }
  Arena& operator=(Arena&& o) noexcept {
    if (this != &o) {
      release();
      p_ = o.p_, n_ = o.n_, cap_ = o.cap_;
      o.p_ = nullptr, o.n_ = o.cap_ = 0;
    }
    return *this;
  }
  ~Arena() { release(); }

  uint8_t* data() { return p_; }
  const uint8_t* data() const { return p_; }
  size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  size_t capacity() const { return cap_; }

  void reserve(size_t n) {
    if (n > cap_) regrow(n);
  }
  // Room for k more bytes at the end, not yet counted in the size.
  uint8_t* room(size_t k) {
    if (cap_ - n_ < k) [[unlikely]]
      regrow(n_ + k);
    return p_ + n_;
  }
  // The k bytes at room() are now part of the buffer.
  void commit(size_t k) { n_ += k; }
  void append(const void* src, size_t k) {
    if (!k) return;
    std::memcpy(room(k), src, k);
    n_ += k;
  }
  // Shorter, or longer with zero bytes.
  void resize(size_t n) {
    if (n > n_) std::memset(room(n - n_), 0, n - n_);
    n_ = n;
  }
  void clear() { n_ = 0; }

 private:
  uint8_t* p_ = nullptr;
  size_t n_ = 0;
  size_t cap_ = 0;

  [[gnu::noinline]] void regrow(size_t need) {
    constexpr size_t kPage = 4096;
    if (need > (SIZE_MAX >> 2)) throw std::bad_alloc();
    size_t cap = cap_ ? cap_ : 16 * kPage;
    while (cap < need) cap *= 2;
    void* q = p_ ? ::mremap(p_, cap_, cap, MREMAP_MAYMOVE)
                 : ::mmap(nullptr, cap, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (q == MAP_FAILED) throw std::bad_alloc();
    p_ = static_cast<uint8_t*>(q);
    cap_ = cap;
    // large buffers in large pages: far fewer faults as they fill
    if (cap >= (4u << 20)) ::madvise(p_, cap_, MADV_HUGEPAGE);
  }
  void release() {
    if (p_) ::munmap(p_, cap_);
    p_ = nullptr;
    n_ = cap_ = 0;
  }
};

}  // namespace eng
