// libFuzzer entry: any bytes as an enhanced metafile, walked, played onto a bitmap and played again
// into a recording DC whose metafile is read back.
#include <cstddef>
#include <cstdint>

#include "win/emf.h"
#include "fuzz_canvas.h"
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
  {
    FuzzCanvas canvas(64, 48);
    win::PlayEnhMetaFile(canvas.dc, h, &frame);
  }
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
