// The editor's "Copy": the selected objects as an enhanced metafile on the clipboard.
#include <cmath>

#include "host/sch_draw.h"
#include "win/emf.h"
#include "win/user32.h"

namespace host {

SchDrawOptions CopyOptions(const SchObject& document, const SchPreferences& p) {
  SchDrawOptions o = PictureOptions(document, p);
  o.selectedOnly = true;
  o.connectivitySymbols = false;  // junctions and pin symbols are the reader's to draw
  o.background = false;
  o.grid = false;
  return o;
}

win::HENHMETAFILE SchCopyMetafile(const SchObject& document, const SchFontManager& fonts, const SchDrawOptions& o) {
  // The frame in hundredths of a millimetre; the records are in host units, y up.
  const double k = 2540.0 / 10'000'000.0;
  win::RECT frame;
  frame.right = static_cast<win::LONG>(std::lround(document.SheetWidth() * k));
  frame.bottom = static_cast<win::LONG>(std::lround(document.SheetHeight() * k));
  win::HDC dc = win::CreateEnhMetaFileW(nullptr, nullptr, &frame, u"cadhost\0Schematic copy\0");
  if (!dc) return nullptr;
  DrawSchDocument(dc, document, fonts, SchDrawMapping::Copy(), o);
  return win::CloseEnhMetaFile(dc);
}

bool SchCopyToClipboard(const SchObject& document, const SchFontManager& fonts, const SchPreferences& preferences,
                        std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  win::HENHMETAFILE emf = SchCopyMetafile(document, fonts, CopyOptions(document, preferences));
  if (!emf) return fail("the copy could not be recorded");
  if (!win::OpenClipboard(nullptr)) {
    win::DeleteEnhMetaFile(emf);
    return fail("the clipboard is not available");
  }
  win::EmptyClipboard();
  const bool placed = win::SetClipboardData(win::CF_ENHMETAFILE, emf) != nullptr;
  win::CloseClipboard();
  if (!placed) {
    win::DeleteEnhMetaFile(emf);
    return fail("the clipboard did not take the copy");
  }
  return true;
}

}  // namespace host
