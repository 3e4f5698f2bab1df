// libFuzzer entry: any bytes as a schematic sheet or library file, read and drawn small.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_canvas.h"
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
    FuzzCanvas canvas(96, 64);
    const host::SchDrawOptions options = host::PictureOptions(*doc, host::SchServer::Instance().Preferences());
    host::DrawSchDocument(canvas.dc, *doc, fonts, host::SchDrawMapping::Picture(l, b, r, t, 96, 64), options);
  } catch (const std::exception&) {
  }
  return 0;
}
