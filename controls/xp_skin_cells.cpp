/*
 * Draws cells of named skin images, loading an image on first use and keeping it in a map by name
 * for later calls. DrawSkinCell holds plain bitmap handles and stretches them with NineSliceBlit,
 * while DrawAlphaSkinCell holds TAlphaImage objects that draw their own cells. Both maps are
 * function statics, so they are built on the first draw.
 */
#include "xp_skin_cells.h"

#include <map>
#include <memory>

#include "alpha_image.h"
#include "vcl/exceptions.h"
#include "win/kernel32.h"
#include "xp_glyphs.h"
#include "xp_graphics.h"
#include "xp_utils.h"

namespace ctl {

namespace {
// The bitmap skins, loaded once from the library's bitmap resources.
struct TBitmapSkins {
  std::map<std::string, win::HBITMAP> map;
  ~TBitmapSkins() {
    for (auto& [name, bmp] : map) win::DeleteObject(bmp);
  }
};
std::map<std::string, win::HBITMAP>& BitmapSkins() {
  static TBitmapSkins s;
  return s.map;
}
}  // namespace

void DrawSkinCell(win::HDC DC, const char* Skin, const vcl::TRect& Dest, const vcl::TRect& Source,
                  const vcl::TRect& Inner, bool Alpha) {
  auto& skins = BitmapSkins();
  auto it = skins.find(Skin);
  if (it == skins.end()) {
    EnsureXPGlyphs();
    vcl::TBitmap b;
    b.LoadFromResourceName(XPLibraryModule(), Skin);
    // The map takes over the handle here, and ~TBitmapSkins deletes it at the end.
    it = skins.emplace(Skin, b.ReleaseHandle()).first;
  }
  NineSliceBlit(Dest, Inner, Source, DC, it->second, Alpha);
}

namespace {
std::map<std::string, std::unique_ptr<TAlphaImage>>& AlphaSkins() {
  static std::map<std::string, std::unique_ptr<TAlphaImage>> m;
  return m;
}
}  // namespace

void DrawAlphaSkinCell(win::HDC DC, const char* Skin, const vcl::TRect& Dest, int Index, int CellHeight,
                       const vcl::TRect& Inner, bool Alpha) {
  auto& skins = AlphaSkins();
  auto it = skins.find(Skin);
  if (it == skins.end()) it = skins.emplace(Skin, std::make_unique<TAlphaImage>(Skin)).first;
  it->second->DrawCell(DC, Dest, Index, CellHeight, Inner, Alpha);
}

}  // namespace ctl
