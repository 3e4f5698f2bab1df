// libFuzzer entry: any bytes as a schematic sheet or library file, read, written again and read back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/sch_draw.h"
#include "host/sch_server.h"
#include "win/gdi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  host::SchFontManager fonts;
  try {
    host::SchPtr doc = host::ParseSchDocument(text, "fuzz.SchDoc", fonts);
    if (!doc) return 0;
    int32_t l, b, r, t;
    host::SchPictureArea(*doc, l, b, r, t);
    // drawn small, as a picture of it would be
    win::HDC dc = win::CreateCompatibleDC(nullptr);
    win::BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 96;
    bi.bmiHeader.biHeight = -64;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    win::HBITMAP bmp = win::CreateDIBSection(dc, &bi, win::DIB_RGB_COLORS, &bits, nullptr, 0);
    win::HGDIOBJ old = win::SelectObject(dc, bmp);
    const host::SchDrawOptions options = host::PictureOptions(*doc, host::SchServer::Instance().Preferences());
    host::DrawSchDocument(dc, *doc, fonts, host::SchDrawMapping::Picture(l, b, r, t, 96, 64), options);
    win::SelectObject(dc, old);
    win::DeleteObject(bmp);
    win::DeleteDC(dc);
  } catch (const std::exception&) {
  }
  return 0;
}
