// Pixel surfaces that windows paint into, and DCs over them (shared by the GDI and the window manager).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "win/types.h"

namespace win::detail {

// 32-bit pixels, top-down rows, 0xAARRGGBB in memory order B,G,R,A (as a 32-bit DIB).
struct Surface {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  Surface() = default;
  Surface(int w, int h, uint32_t fill = 0xFFFFFFFF) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
  void Resize(int w, int h, uint32_t fill = 0xFFFFFFFF);
};

// A DC that draws into `surface` with its device point (0,0) at `origin` (surface coordinates) and
// every drawing clipped to `clip` (surface coordinates; an empty list means the whole surface).
// The DC keeps the surface alive. Free it with DeleteDC or ReleaseDC.
HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, POINT origin, const std::vector<RECT>& clip);

// Writes the surface as a PNG file (8-bit RGBA or RGB); false when the file cannot be written.
bool SaveSurfacePNG(const Surface& surface, const std::string& path);

}  // namespace win::detail
