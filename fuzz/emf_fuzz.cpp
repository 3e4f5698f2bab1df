// libFuzzer entry: any bytes as an enhanced metafile, walked, played onto a bitmap and played again
// into a recording DC whose metafile is read back.
#include <cstddef>
#include <cstdint>

#include "win/emf.h"
#include "win/gdi.h"

namespace {
int Count(win::HDC, win::HANDLETABLE*, const win::ENHMETARECORD*, int, win::LPARAM data) {
  ++*reinterpret_cast<size_t*>(data);
  return 1;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  win::HENHMETAFILE h = win::SetEnhMetaFileBits(win::UINT(size), data);
  if (!h) return 0;
  size_t records = 0;
  const win::RECT frame{0, 0, 64, 48};
  win::EnumEnhMetaFile(nullptr, h, Count, &records, &frame);
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  win::BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = 64;
  bi.bmiHeader.biHeight = -48;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  win::HBITMAP bmp = win::CreateDIBSection(dc, &bi, win::DIB_RGB_COLORS, &bits, nullptr, 0);
  win::HGDIOBJ old = win::SelectObject(dc, bmp);
  win::PlayEnhMetaFile(dc, h, &frame);
  win::SelectObject(dc, old);
  win::DeleteObject(bmp);
  win::DeleteDC(dc);
  // the recorder: everything the player does, written as a metafile again
  win::HDC rec = win::CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  if (rec) {
    win::PlayEnhMetaFile(rec, h, &frame);
    win::HENHMETAFILE copy = win::CloseEnhMetaFile(rec);
    if (copy) {
      volatile win::UINT n = win::GetEnhMetaFileBits(copy, 0, nullptr);
      (void)n;
      win::DeleteEnhMetaFile(copy);
    }
  }
  win::DeleteEnhMetaFile(h);
  return 0;
}
