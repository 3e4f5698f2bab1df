// Pixel surfaces that windows paint into, and DCs over them (shared by the GDI and the window manager).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "win/types.h"

namespace win::detail {

// The pixels of a surface, filled at their first use: a surface that is never drawn on nor read
// (a window that is never shown) takes no memory.
class SurfacePixels {
 public:
  SurfacePixels() = default;
  SurfacePixels(size_t n, uint32_t fill) : n_(n), fill_(fill) {}
  size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  uint32_t* data() { return Made().data(); }
  const uint32_t* data() const { return Made().data(); }
  uint32_t& operator[](size_t i) { return Made()[i]; }
  const uint32_t& operator[](size_t i) const { return Made()[i]; }
  std::vector<uint32_t>::iterator begin() { return Made().begin(); }
  std::vector<uint32_t>::iterator end() { return Made().end(); }
  std::vector<uint32_t>::const_iterator begin() const { return Made().cbegin(); }
  std::vector<uint32_t>::const_iterator end() const { return Made().cend(); }
  void assign(size_t n, uint32_t fill) {
    std::vector<uint32_t>().swap(v_);
    n_ = n, fill_ = fill, made_ = false;
  }

 private:
  std::vector<uint32_t>& Made() const {
    if (!made_) v_.assign(n_, fill_), made_ = true;
    return v_;
  }
  mutable std::vector<uint32_t> v_;
  size_t n_ = 0;
  uint32_t fill_ = 0;
  mutable bool made_ = false;
};

// 32-bit pixels, top-down rows, 0xAARRGGBB in memory order B,G,R,A (as a 32-bit DIB).
struct Surface {
  int width = 0;
  int height = 0;
  SurfacePixels pixels;

  Surface() = default;
  Surface(int w, int h, uint32_t fill = 0xFFFFFFFF) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
  void Resize(int w, int h, uint32_t fill = 0xFFFFFFFF);
};

// A DC that draws into `surface` with its device point (0,0) at `origin` (surface coordinates) and
// every drawing clipped to `clip` (surface coordinates; an empty list means the whole surface).
// The DC keeps the surface alive. Free it with DeleteDC or ReleaseDC.
HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, POINT origin, const std::vector<RECT>& clip);

// Writes the surface as a PNG file (8-bit RGBA or RGB); false when the file cannot be written.
// A large picture is compressed in parts on threads (parts: how many; 0 chooses by its size, 1
// compresses it in one piece).
bool SaveSurfacePNG(const Surface& surface, const std::string& path, int parts = 0);

}  // namespace win::detail
