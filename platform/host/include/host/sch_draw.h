// Drawing schematic documents through GDI: into a bitmap for pictures, or into the editor's copy
// (an enhanced-metafile DC) with host units as the DC's coordinates.
#pragma once
#include <string>

#include "host/sch_server.h"
#include "win/gdi.h"

namespace host {

// From host units (y up) to the DC's coordinates.
struct SchDrawMapping {
  double scale = 1.0;        // DC units per host unit
  int32_t originX = 0;       // host point drawn at the DC's x = 0
  int32_t originY = 0;       // host point drawn at the DC's y = 0 (flipY: at y = deviceHeight)
  bool flipY = false;        // DC y grows downwards (bitmaps)
  int32_t deviceHeight = 0;  // with flipY
  // DC units taken off the right and bottom edge of rectangles, ellipses, arcs and pies, which
  // the reader of the copy adds back (negative: added, so a bitmap shows both edges).
  int32_t boxShrink = 0;

  win::POINT Map(TLocation p) const;
  int32_t Length(double hostUnits) const;
  // The copy: host units as they are, y up, boxes short by 100,000 units.
  static SchDrawMapping Copy();
  // A bitmap of width by height pixels showing the host rectangle [left, right] x [bottom, top].
  static SchDrawMapping Picture(int32_t left, int32_t bottom, int32_t right, int32_t top, int width, int height);
};

struct SchDrawOptions {
  bool selectedOnly = false;        // only selected objects (with their parts)
  bool connectivitySymbols = true;  // automatic junctions and pin dots and arrows
  bool monochrome = false;          // black lines and fills
  bool highlightSelection = false;  // selected objects in the selection colour
  bool showTemplate = true;         // the sheet template (when the sheet has one)
  bool background = true;           // the sheet's area colour
  bool grid = false;                // the visible grid
  bool pinTypeArrows = false;       // pins without an inner symbol show their electrical direction
  int32_t junctionSizeA = eSmall, junctionSizeB = eMedium;
};

// Options for a picture from the server's preferences and the document's own settings.
SchDrawOptions PictureOptions(const SchObject& document, const SchPreferences& preferences);

// Draws the document's objects into the DC. The template goes into its own clipped section with
// its own window and viewport mapping (SaveDC, IntersectClipRect, ..., RestoreDC).
void DrawSchDocument(win::HDC dc, const SchObject& document, const SchFontManager& fonts,
                     const SchDrawMapping& mapping, const SchDrawOptions& options);

// A library laid out for a picture: copies of its components side by side in rows, each above a
// label with its name; null for a library without components.
SchPtr SchLibraryLayout(const SchObject& library);

// Draws the document (a library as SchLibraryLayout lays it out) into a PNG picture at most maxSize pixels wide or high. False with a reason
// when the picture cannot be made or written.
// A large drawing is drawn in bands side by side on threads (bands: how many; 0 chooses by the
// picture and the machine, 1 draws on this thread alone); the pixels are the same.
bool RenderSchDocumentPNG(const SchObject& document, const SchFontManager& fonts, const SchDrawOptions& options,
                          const std::string& path, int maxSize, std::string* error, int bands = 0);

// ---- the editor's copy (host/sch_copy.cpp) ----

// Options for the copy: the selected objects (and the template when the preferences show it),
// without junctions, pin symbols, background or grid.
SchDrawOptions CopyOptions(const SchObject& document, const SchPreferences& preferences);
// The document drawn into an enhanced metafile with host units as its coordinates (y up):
// boxes of rectangles, ellipses, arcs and pies are 100,000 units short on the right and at the
// bottom, pens are the width classes' widths, fonts are sizes times 100,000 units high, text
// stands on its bottom left (TA_BOTTOM), and the template lies in a clipped section with its own
// window and viewport extents (one template unit to one host unit). Null when it cannot be made.
win::HENHMETAFILE SchCopyMetafile(const SchObject& document, const SchFontManager& fonts,
                                  const SchDrawOptions& options);
// The selection's metafile on the clipboard (CF_ENHMETAFILE); false with a reason.
bool SchCopyToClipboard(const SchObject& document, const SchFontManager& fonts, const SchPreferences& preferences,
                        std::string* error);

}  // namespace host
