// Fonts and text output through FreeType, with face substitution onto the DejaVu fonts and a
// built-in box font ("CB Test Fixed") whose metrics come straight from the LOGFONT.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <mutex>
#include <tuple>
#include <type_traits>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

#include "win/gdi.h"
#include "win/internal/gdi_dc.h"
#include "win/internal/gdi_raster.h"

namespace win {
namespace detail {

namespace {

// Face files are looked for in this directory alone. If none of them opens, RealizeFont falls back
// to the box font, so text still has metrics and output without the DejaVu fonts installed.
const char* const kFontDir = "/usr/share/fonts/truetype/dejavu/";
const char16_t kTestFace[] = u"CB Test Fixed";

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Reads at most LF_FACESIZE units, so a name that fills its field without a terminator is still
// handled. Units of 128 and above become '?', which matches none of the names ResolveFile knows,
// so such a face is chosen by its pitch and family.
std::string Narrow(const char16_t* w) {
  std::string s;
  for (int i = 0; i < LF_FACESIZE && w[i]; ++i) s += w[i] < 128 ? char(w[i]) : '?';
  return s;
}

bool FileExists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

struct TextState;
TextState& State();

// A font made concrete for one DC: sizes in logical units.
// Face files by name, each held once: a font's file is known by its address.
const std::string* InternPath(const std::string& path);

// The default of path calls InternPath and so reaches State(): even constructing one of these must
// happen under TextLock on a thread without its own state. The path pointer and face belong to the
// state that made them and mean nothing to another thread's state.
struct Realized {
  bool test = false;
  FT_Face face = nullptr;
  const std::string* path = InternPath(std::string());
  // em is the vertical size and emX the horizontal one. They differ only when lfWidth asks for a
  // narrower or wider face, and both go into the cache keys, since each pair gives different
  // glyphs.
  int em = 16;       // pixels per em (logical)
  int emX = 16;      // horizontal pixels per em (lfWidth)
  int cell = 16;     // test font: cell height
  int advance = 8;   // test font: advance
  int ascent = 12, descent = 4, internalLeading = 0, externalLeading = 0;
  int aveWidth = 8, maxWidth = 8;
  int underlinePos = 1, underlineThick = 1, strikePos = 4;
  bool mono = false;  // no anti-aliasing
  bool fixedPitch = false;
  BYTE family = FF_SWISS;
  LOGFONTW lf;
  double escapement = 0;  // radians, counterclockwise
};

// Names one sized face in the glyph caches. Paths are compared by address, which works only
// because InternPath returns the same pointer for equal strings within one state. Escapement and
// page transform are not part of the key, so nothing that depends on them may be stored under it.
struct AdvKey {
  const std::string* path;  // interned
  int em, emX;
  bool mono;
  bool operator<(const AdvKey& o) const {
    return std::tie(em, emX, mono, path) < std::tie(o.em, o.emX, o.mono, o.path);
  }
};

// The advance is split as a + b + c: space before the ink, the ink's width, space after it. a and
// c may be negative when the ink overhangs. A glyph that failed to load has zeros throughout.
struct GlyphInfo {
  int advance = 0, a = 0, b = 0, c = 0;
};


// Rendered glyphs of untransformed text: coverage 0..255, rows from the top.
struct GlyphImage {
  // left and top place the bitmap relative to the pen on the baseline: left counts to the right,
  // top counts upward to the first row, so the drawing code subtracts top from the baseline's y.
  int left = 0, top = 0, width = 0, rows = 0;
  std::vector<uint8_t> coverage;
};

// count is the number of glyph images held over all fonts together. ExtTextOutW uses it to decide
// when to empty the whole cache, so it must be reset whenever fonts is cleared.
struct ImageCache {
  std::map<AdvKey, std::unordered_map<char32_t, GlyphImage>> fonts;
  size_t count = 0;
};

// FreeType, the faces and the caches of text: one for the user-interface thread (used under
// TextLock) and one for each thread inside a ThreadGdiScope (its own, without the lock).
struct TextState {
  FT_Library library = nullptr;
  bool libraryTried = false;
  // A null value records a file that could not be opened, so the attempt is not repeated. The
  // faces are owned by library and go with it.
  std::map<std::string, FT_Face> faces;
  // Backing store for interned paths. Nodes of a std::set do not move on insertion, so pointers
  // into it stay good while the state lives. Erasing an entry would leave dangling pointers in
  // files, realized and the AdvKeys.
  std::set<std::string> paths;
  std::map<AdvKey, std::unordered_map<char32_t, GlyphInfo>> advances;
  ImageCache images;
  std::map<std::tuple<std::u16string, LONG, bool, BYTE>, const std::string*> files;
  std::map<std::array<unsigned char, sizeof(LOGFONTW)>, Realized> realized;
  // the advances of the last font asked for (a text's glyphs come one after another)
  AdvKey lastKey{nullptr, 0, 0, false};
  // Points at a value inside advances. Insertions into a std::map leave it valid, but code that
  // erases from or clears advances must also reset this pointer.
  std::unordered_map<char32_t, GlyphInfo>* last = nullptr;

  TextState() = default;
  TextState(const TextState&) = delete;
  TextState& operator=(const TextState&) = delete;
  ~TextState() {
    if (library) FT_Done_FreeType(library);  // with its faces
  }
};

// The initial-exec model makes each access a plain offset from the thread pointer instead of a
// call, at the price of needing static TLS space if the code is loaded with dlopen.
__attribute__((tls_model("initial-exec"))) thread_local TextState* tOwnText = nullptr;

// Allocated and never freed, so the mutex outlives static destruction and late callers can still
// lock it.
std::mutex& TextMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

// The states of threads whose scopes ended, kept for the next ones (faces open, caches warm).
std::vector<TextState*>& SpareStates() {
  static auto* spare = new std::vector<TextState*>;  // under TextMutex
  return *spare;
}

// Picks the state for the calling thread. A scoped thread adopts a spare state if there is one,
// otherwise makes its own, and keeps it until EndThreadText. Other threads share one state and
// must already hold TextLock. The lock taken here is for the spare list only, and cannot clash
// with TextLock because that takes nothing on a scoped thread.
TextState& State() {
  if (ThreadScoped()) {
    if (!tOwnText) {
      std::lock_guard<std::mutex> lock(TextMutex());
      auto& spare = SpareStates();
      if (!spare.empty()) {
        tOwnText = spare.back();
        spare.pop_back();
      }
    }
    if (!tOwnText) tOwnText = new TextState;
    return *tOwnText;
  }
  static TextState* shared = new TextState;  // never destroyed, as the faces it holds
  return *shared;
}

// Held while text works on the shared state; a thread with its own holds nothing.
std::unique_lock<std::mutex> TextLock() {
  if (ThreadScoped()) return {};
  return std::unique_lock<std::mutex>(TextMutex());
}

const std::string* InternPath(const std::string& path) { return &*State().paths.insert(path).first; }

FT_Library Library() {
  TextState& st = State();
  if (!st.libraryTried) {
    // Set before the attempt, so a failed initialisation is remembered and not retried for every
    // face.
    st.libraryTried = true;
    if (FT_Init_FreeType(&st.library) != 0) st.library = nullptr;
  }
  return st.library;
}

// Opens each path at most once per state and returns null for a file that cannot be used. Fonts of
// different sizes share the returned face, so its current size and transform are whatever the last
// user left there: set both before loading a glyph.
FT_Face FaceFor(const std::string& path) {
  auto& faces = State().faces;
  auto it = faces.find(path);
  if (it != faces.end()) return it->second;
  FT_Face face = nullptr;
  if (!Library() || FT_New_Face(Library(), path.c_str(), 0, &face) != 0) face = nullptr;
  if (face) FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  faces[path] = face;
  return face;
}

ImageCache& Images() { return State().images; }

}  // namespace

// Ends the calling thread's use of its state, and does nothing if the thread never used text. The
// state is handed on with its open faces and caches, up to 16 spares; beyond that it is destroyed.
void EndThreadText() {
  if (!tOwnText) return;
  {
    std::lock_guard<std::mutex> lock(TextMutex());
    if (SpareStates().size() < 16) {
      SpareStates().push_back(tOwnText);
      tOwnText = nullptr;
      return;
    }
  }
  // Done after the lock is released, so other threads do not wait while FreeType closes the faces.
  delete tOwnText;
  tOwnText = nullptr;
}

namespace {

// Copies the bitmap out of the glyph slot, because the next load on the same face overwrites it.
// Both bitmap kinds end up as one byte per pixel, so the drawing code needs no case for
// monochrome.
GlyphImage ImageOf(FT_GlyphSlot g) {
  GlyphImage im;
  const FT_Bitmap& bm = g->bitmap;
  im.left = g->bitmap_left;
  im.top = g->bitmap_top;
  im.width = int(bm.width);
  im.rows = int(bm.rows);
  im.coverage.resize(size_t(im.width) * size_t(im.rows));
  for (int r = 0; r < im.rows; ++r) {
    // Rows are stepped by the bitmap's pitch, which may include padding, while the copy is packed
    // to width. In a monochrome row the leftmost pixel is the top bit: column 10 is byte 1, mask
    // 0x80 >> 2 = 0x20, and gives coverage 255 or 0.
    const unsigned char* row = bm.buffer + ptrdiff_t(r) * bm.pitch;
    for (int c = 0; c < im.width; ++c)
      im.coverage[size_t(r) * size_t(im.width) + size_t(c)] =
          bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[c >> 3] & (0x80 >> (c & 7))) ? 255 : 0) : row[c];
  }
  return im;
}

// Needed before every load, since the face is shared and FillOutline leaves it at kOutlineEm. The
// lower bound of 1 matters because FreeType reads a zero dimension as "same as the other one".
void SetSize(const Realized& f) { FT_Set_Pixel_Sizes(f.face, FT_UInt(std::max(1, f.emX)), FT_UInt(std::max(1, f.em))); }

// Used for measuring as well as drawing: hinting can change an advance, so different flags would
// let the measured text and the drawn text drift apart.
FT_Int32 LoadFlags(const Realized& f) { return f.mono ? (FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) : FT_LOAD_TARGET_NORMAL; }

// Returns the untransformed advance and ABC widths in logical pixels. The box font is computed
// directly; other fonts go through the advances cache, and FreeType is asked only on a miss.
GlyphInfo Glyph(const Realized& f, char32_t ch) {
  GlyphInfo g;
  if (f.test) {
    g.advance = f.advance;
    // The space and everything below it have no ink, so the whole advance goes into c. With an
    // advance of 8, 'A' gives a 0, b 8, c 0, and a space gives 0, 0, 8.
    bool blank = ch <= 0x20;
    g.a = 0;
    g.b = UINT(blank ? 0 : f.advance);
    g.c = blank ? f.advance : 0;
    return g;
  }
  // the font of the last call (a text's glyphs come one after another), else found by its key
  TextState& st = State();
  const AdvKey key{f.path, f.em, f.emX, f.mono};
  const AdvKey& lastKey = st.lastKey;
  if (!st.last || key.path != lastKey.path || key.em != lastKey.em || key.emX != lastKey.emX || key.mono != lastKey.mono) {
    st.last = &st.advances[key];
    st.lastKey = key;
  }
  auto& cache = *st.last;
  auto it = cache.find(ch);
  if (it != cache.end()) return it->second;
  SetSize(f);
  // Clears any transform left on the shared face, which would otherwise alter the advance about to
  // be cached.
  FT_Set_Transform(f.face, nullptr, nullptr);
  if (FT_Load_Char(f.face, ch, LoadFlags(f)) == 0) {
    FT_GlyphSlot s = f.face->glyph;
    // FreeType gives 26.6 fixed point, and adding 32 rounds to the nearest pixel: 680 is 10.625
    // pixels, and 712 >> 6 = 11.
    g.advance = int((s->advance.x + 32) >> 6);
    if (s->metrics.width > 0) {
      // The ink box is widened to whole pixels, left edge down and right edge up. A bearing of -20
      // and a width of 400 (in 64ths) give a = -1, right = 6 and b = 7; with an advance of 7, c is
      // 7 + 1 - 7 = 1, so the three still add up to the advance.
      g.a = int(std::floor(s->metrics.horiBearingX / 64.0));
      int right = int(std::ceil((s->metrics.horiBearingX + s->metrics.width) / 64.0));
      g.b = std::max(1, right - g.a);
      g.c = g.advance - g.a - g.b;
    } else {
      g.a = 0;
      g.b = 0;
      g.c = g.advance;
    }
  }
  // Stored even when the load failed, so a bad character costs one attempt and then measures as
  // zero.
  cache[ch] = g;
  return g;
}

// Chooses sans, mono or serif by name first, then a style, then a file that exists. It uses no
// shared state, so it may be called without TextLock.
std::string ResolveFile(const std::string& faceIn, LONG weight, bool italic, BYTE pitchFamily) {
  std::string face = Lower(faceIn);
  enum { Sans, Mono, Serif } kind = Sans;
  static const char* const mono[] = {"courier new", "courier", "consolas", "lucida console", "fixedsys", "terminal",
                                     "dejavu sans mono", "monospace"};
  static const char* const serif[] = {"times new roman", "times", "georgia", "dejavu serif", "serif", "roman"};
  bool known = false;
  for (const char* m : mono)
    if (face == m) kind = Mono, known = true;
  for (const char* s : serif)
    if (face == s) kind = Serif, known = true;
  if (!known && !faceIn.empty()) {
    static const char* const sans[] = {"ms sans serif", "tahoma", "arial", "trebuchet ms", "segoe ui", "verdana",
                                       "ms shell dlg", "ms shell dlg 2", "system", "microsoft sans serif",
                                       "dejavu sans", "sans", "helvetica"};
    for (const char* s : sans)
      if (face == s) known = true;
  }
  // Pitch and family count only for names not in the lists, the empty name included. "Arial" with
  // FF_ROMAN stays sans, while an unlisted name with FF_ROMAN becomes serif, and fixed pitch wins
  // over a roman family.
  if (!known) {
    if ((pitchFamily & 0x03) == FIXED_PITCH || (pitchFamily & 0xF0) == FF_MODERN) kind = Mono;
    else if ((pitchFamily & 0xF0) == FF_ROMAN) kind = Serif;
  }
  // There are only two weights to choose from: 500 gives the regular file, 600 the bold one.
  bool bold = weight >= 600;
  std::string base = kind == Mono ? "DejaVuSansMono" : kind == Serif ? "DejaVuSerif" : "DejaVuSans";
  std::string style;
  if (bold && italic) style = kind == Serif ? "-BoldItalic" : "-BoldOblique";
  else if (bold) style = "-Bold";
  else if (italic) style = kind == Serif ? "-Italic" : "-Oblique";
  std::string path = std::string(kFontDir) + base + style + ".ttf";
  // Falls back from the styled file to the plain one of the same kind, then to the plain sans. The
  // last path is returned without a check; if it is absent too, FaceFor gives null and RealizeFont
  // uses the box font.
  if (!FileExists(path)) path = std::string(kFontDir) + base + ".ttf";
  if (!FileExists(path)) path = std::string(kFontDir) + "DejaVuSans.ttf";
  return path;
}

// The face file of a request, looked up once per face, weight, slant and family.
const std::string* FaceFile(const LOGFONTW& lf) {
  auto* files = &State().files;
  std::u16string face(lf.lfFaceName, std::find(lf.lfFaceName, lf.lfFaceName + LF_FACESIZE, u'\0'));
  // The name is keyed as written, so "Arial" and "arial" take two entries. Both hold the same
  // interned pointer and therefore share one set of cached glyphs.
  auto key = std::make_tuple(std::move(face), lf.lfWeight, lf.lfItalic != 0, lf.lfPitchAndFamily);
  auto it = files->find(key);
  if (it == files->end())
    it = files->emplace(key, InternPath(ResolveFile(Narrow(lf.lfFaceName), lf.lfWeight, lf.lfItalic != 0,
                                                    lf.lfPitchAndFamily)))
             .first;
  return it->second;
}

// Works out all metrics of a request in logical units, without the page transform. Two paths: the
// box font, whose numbers follow from the height and width alone, and a real face, whose numbers
// are scaled from its tables.
Realized RealizeFont(const LOGFONTW& request) {
  Realized f;
  f.lf = request;
  const LOGFONTW& lf = f.lf;
  // lfEscapement is in tenths of a degree, so 900 becomes pi / 2.
  f.escapement = lf.lfEscapement * M_PI / 1800.0;
  f.mono = lf.lfQuality == NONANTIALIASED_QUALITY;
  bool test = std::u16string(lf.lfFaceName, std::find(lf.lfFaceName, lf.lfFaceName + LF_FACESIZE, u'\0')) == kTestFace;
  if (!test) {
    f.path = FaceFile(lf);
    f.face = FaceFor(*f.path);
  }
  // The box font also stands in when no face could be opened. Afterwards f.test, not the requested
  // name, tells which path applies, and f.face must not be used while it is set.
  if (test || !f.face) {
    f.test = true;
    // A height of 16 gives an advance of 8, a descent of 4, an ascent of 12, a line thickness of 1
    // and a strike position of 6. The sign of the height makes no difference here, unlike for a
    // real face.
    f.cell = lf.lfHeight == 0 ? 16 : std::abs(int(lf.lfHeight));
    f.advance = lf.lfWidth ? std::abs(int(lf.lfWidth)) : std::max(1, f.cell / 2);
    f.descent = f.cell / 4;
    f.ascent = f.cell - f.descent;
    f.em = f.emX = f.cell;
    f.aveWidth = f.maxWidth = f.advance;
    f.underlinePos = 1;
    f.underlineThick = std::max(1, f.cell / 16);
    f.strikePos = f.ascent / 2;
    f.fixedPitch = true;
    f.family = FF_MODERN;
    return f;
  }
  FT_Face face = f.face;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  double upem = face->units_per_EM ? face->units_per_EM : 2048;
  // The Windows ascent and descent define the cell height. Without an OS/2 table the face's own
  // values serve, and its descender is negated because it is negative below the baseline.
  double winAsc = os2 ? os2->usWinAscent : face->ascender, winDesc = os2 ? os2->usWinDescent : -face->descender;
  // Heights are bounded so that no metric derived from them overflows.
  constexpr int kMaxHeight = 1 << 20;
  const int height = std::clamp(lf.lfHeight, -kMaxHeight, kMaxHeight);
  // A negative height is the em size itself; a positive one is the cell height and must be
  // converted. With 2048 units per em and winAsc + winDesc = 2560, a height of 20 gives 20 * 2048
  // / 2560 = 16, and -20 gives 20. Zero is treated as a cell height of 16.
  if (height < 0)
    f.em = -height;
  else if (height > 0)
    f.em = std::max(1, int(std::lround(height * upem / (winAsc + winDesc))));
  else
    f.em = std::max(1, int(std::lround(16 * upem / (winAsc + winDesc))));
  double scale = f.em / upem;
  double avg = os2 ? os2->xAvgCharWidth : upem / 2;
  f.emX = f.em;
  // lfWidth asks for an average character width, so it is turned into the em that yields it: with
  // an average of 1024 units in an em of 2048, a width of 10 gives emX = 20. The sign is ignored,
  // and the bound matches the one on the height.
  if (lf.lfWidth != 0 && avg > 0)
    f.emX = std::max(1, int(std::lround(std::min<double>(std::abs(double(lf.lfWidth)), kMaxHeight) * upem / avg)));
  double scaleX = f.emX / upem;
  f.ascent = int(std::lround(winAsc * scale));
  f.descent = int(std::lround(winDesc * scale));
  // The part of the cell beyond the em. It is taken from the rounded ascent and descent so that
  // the three integers agree exactly.
  f.internalLeading = f.ascent + f.descent - f.em;
  if (hhea) {
    // The line gap, less whatever the Windows cell already covers beyond the hhea one. With a gap
    // of 400, a Windows cell of 2560 and an hhea cell of 2400, 240 units remain; at an em of 16 in
    // 2048 that is 1.875, rounded to 2. A negative result counts as none.
    double gap = hhea->Line_Gap - ((winAsc + winDesc) - (hhea->Ascender - hhea->Descender));
    f.externalLeading = std::max(0, int(std::lround(gap * scale)));
  }
  f.aveWidth = int(std::lround(avg * scaleX));
  f.maxWidth = int(std::lround((face->bbox.xMax - face->bbox.xMin) * scaleX));
  if (post) {
    // The table gives the position as negative below the baseline, whereas here down is positive.
    // The minimum of 1 keeps the line clear of the baseline and at least one unit thick.
    f.underlinePos = std::max(1, int(std::lround(-post->underlinePosition * scale)));
    f.underlineThick = std::max(1, int(std::lround(post->underlineThickness * scale)));
  }
  f.strikePos = os2 ? int(std::lround(os2->yStrikeoutPosition * scale)) : f.ascent / 3;
  f.fixedPitch = FT_IS_FIXED_WIDTH(face);
  std::string lp = Lower(*f.path);
  f.family = lp.find("mono") != std::string::npos ? FF_MODERN : lp.find("serif") != std::string::npos ? FF_ROMAN : FF_SWISS;
  return f;
}

// The DC's font made concrete; the metrics of each requested font are worked out once.
Realized Realize(DC& dc) {
  using Key = std::array<unsigned char, sizeof(LOGFONTW)>;
  auto* realized = &State().realized;
  LOGFONTW lf;
  if (Font* font = Lookup<Font>(dc.s.font, OBJ_FONT)) lf = font->lf;
  // The raw bytes of the LOGFONTW are the key, so the struct must have no padding, whose contents
  // would be arbitrary. The size check fails the build if a change brings any in. Bytes after the
  // name's terminator do count, which can at worst cost a second entry for the same font.
  static_assert(std::is_trivially_copyable_v<LOGFONTW> && sizeof(LOGFONTW) == 5 * sizeof(LONG) + 8 + 2 * LF_FACESIZE);
  Key key;
  std::memcpy(key.data(), &lf, sizeof lf);
  auto it = realized->find(key);
  if (it == realized->end()) {
    // Bounds the map for programs that create fonts without end. Only derived values are lost, and
    // they are worked out again on demand.
    if (realized->size() >= 4096) realized->clear();
    it = realized->emplace(std::move(key), RealizeFont(lf)).first;
  }
  return it->second;
}

// The text's logical advances (lpDx when given), with the character extra space.
// The character at i: a surrogate pair counts at its first unit; its second unit gives 0.
char32_t CodePoint(const std::u16string& s, size_t i) {
  char16_t c = s[i];
  // For example D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600 at the first unit and 0
  // at the second. A surrogate without its partner is returned unchanged.
  if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
    return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00);
  if (c >= 0xDC00 && c < 0xE000 && i > 0 && s[i - 1] >= 0xD800 && s[i - 1] < 0xDC00) return 0;
  return c;
}

int Saturate(int64_t v) { return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

int SaturatedSum(const std::vector<int>& values) {
  int64_t sum = 0;
  for (int v : values) sum += v;  // a text of at most 2^24 ints cannot overflow 64 bits
  return Saturate(sum);
}

// One entry per UTF-16 unit, so indices match the string and lpDx. The caller's distances are used
// as given, without the extra space; with pdy they come in pairs and only the x of each is read.
// Otherwise the second half of a pair gets 0, so the extra space is added once per character.
std::vector<int> Advances(DC& dc, const Realized& f, const std::u16string& s, const INT* dx, bool pdy) {
  std::vector<int> adv(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (dx) {
      adv[i] = dx[pdy ? i * 2 : i];
      continue;
    }
    char32_t cp = CodePoint(s, i);
    adv[i] = cp == 0 ? 0 : Saturate(int64_t(Glyph(f, cp).advance) + dc.s.charExtra);
  }
  return adv;
}

struct Linear {
  double a = 1, b = 0, c = 0, d = 1;  // column form: x' = a x + b y, y' = c x + d y
};

// Text space (x along the baseline, y down) to device.
// Without the advanced mode text stays upright whatever the page's axes: only the scale counts.
Linear TextToDevice(const DC& dc, const Realized& f) {
  Matrix m = LogicalToDevice(dc.s);
  Linear L{m.m11, m.m21, m.m12, m.m22};
  if (dc.s.graphicsMode != GM_ADVANCED) L = Linear{std::fabs(m.m11), 0, 0, std::fabs(m.m22)};
  double cs = std::cos(f.escapement), sn = std::sin(f.escapement);
  // The cosine of pi / 2 comes out near 6e-17 in floating point. Snapping such values to 0 keeps
  // text at right angles exactly along the axes.
  if (std::fabs(cs) < 1e-12) cs = 0;
  if (std::fabs(sn) < 1e-12) sn = 0;
  // With y pointing down, the minus sign makes a positive angle turn counterclockwise: at 90
  // degrees cs = 0 and sn = 1, so the text point (10, 0) goes to (0, -10), straight up.
  Linear R{cs, sn, -sn, cs};
  return Linear{L.a * R.a + L.b * R.c, L.a * R.b + L.b * R.d, L.c * R.a + L.d * R.c, L.c * R.b + L.d * R.d};
}

// Glyphs larger than this many device pixels per em are filled from their outline, not rasterised.
constexpr double kMaxRasterEm = 2048;
constexpr int kOutlineEm = 1024;  // the size an outline is loaded at before it is scaled

// Fills one glyph from its outline: (x, y) of the outline at kOutlineEm, y up, goes to
// (dx + a x' + b y', dy + c x' + d y') with x' = x * sx and y' = -y * sy. Only the clip's rows are made.
void FillOutline(Painter& p, FT_Face face, char32_t ch, const Linear& G, double sx, double sy, double dx, double dy,
                 uint32_t color) {
  // This changes the size of the shared face and does not restore it, so later loads depend on
  // SetSize. Hinting is off because it would fit the outline to the grid of this size, not to that
  // of the scaled result.
  FT_Set_Pixel_Sizes(face, kOutlineEm, kOutlineEm);
  FT_Set_Transform(face, nullptr, nullptr);
  if (FT_Load_Char(face, ch, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0) return;
  const FT_Outline& o = face->glyph->outline;
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || o.n_points <= 0) return;
  // Outline coordinates are 26.6 fixed point with y up. At sy = 4 a point with y = 6400 is 100
  // pixels up and becomes ty = -400, before the linear transform and the offset.
  auto map = [&](double x, double y) {
    const double tx = x / 64.0 * sx, ty = -y / 64.0 * sy;
    return std::pair<double, double>{dx + G.a * tx + G.b * ty, dy + G.c * tx + G.d * ty};
  };
  std::vector<std::vector<std::pair<double, double>>> polys;
  int start = 0;
  for (int c = 0; c < o.n_contours; ++c) {
    const int end = o.contours[c];
    // Contours are stored as the index of their last point. An end that runs backwards or past the
    // points stops the loop, and the contours gathered so far are still filled.
    if (end < start || end >= o.n_points) break;
    std::vector<std::pair<double, double>> poly;
    // Points with their on/off tags; conic control points between two off points imply an on point.
    auto pt = [&](int i) { return std::pair<double, double>{double(o.points[i].x), double(o.points[i].y)}; };
    auto on = [&](int i) { return (FT_CURVE_TAG(o.tags[i]) == FT_CURVE_TAG_ON); };
    const int n = end - start + 1;
    int first = start;
    while (first <= end && !on(first)) ++first;
    std::pair<double, double> from = first <= end ? pt(first) : std::pair<double, double>{
        (pt(start).first + pt(end).first) / 2, (pt(start).second + pt(end).second) / 2};
    if (first > end) first = start;
    poly.push_back(map(from.first, from.second));
    // Flattens a conic curve into 8 chords. The start point is already in the polygon, so k begins
    // at 1, and k = 8 lands exactly on the end. From (0, 0) over control (64, 128) to (128, 0), k
    // = 4 gives (64, 64).
    auto quad = [&](std::pair<double, double> a, std::pair<double, double> c, std::pair<double, double> b) {
      for (int k = 1; k <= 8; ++k) {
        const double t = k / 8.0, u = 1 - t;
        poly.push_back(map(u * u * a.first + 2 * u * t * c.first + t * t * b.first,
                           u * u * a.second + 2 * u * t * c.second + t * t * b.second));
      }
    };
    std::pair<double, double> cur = from;
    // Walks once round the contour from the point after first, wrapping, so that k = n comes back
    // to first and closes it. With n = 4 and first = start + 1 the order is start + 2, start + 3,
    // start, start + 1.
    for (int k = 1; k <= n; ++k) {
      const int i = start + (first - start + k) % n;
      if (on(i)) {
        cur = pt(i);
        poly.push_back(map(cur.first, cur.second));
      } else if (FT_CURVE_TAG(o.tags[i]) == FT_CURVE_TAG_CONIC) {
        const int j = start + (first - start + k + 1) % n;
        // Two control points in a row share an implied on point halfway: (0, 0) and (100, 50) give
        // (50, 25). In that case the second one is still to be handled as a control point, so k
        // skips ahead only when the next point is a real on point.
        std::pair<double, double> next = on(j) ? pt(j) : std::pair<double, double>{
            (pt(i).first + pt(j).first) / 2, (pt(i).second + pt(j).second) / 2};
        quad(cur, pt(i), next);
        cur = next;
        if (on(j)) ++k;
      } else {  // cubic: two control points, then an on point
        const int j = start + (first - start + k + 1) % n, e = start + (first - start + k + 2) % n;
        const auto c1 = pt(i), c2 = pt(j), b = pt(e);
        for (int m = 1; m <= 8; ++m) {
          const double t = m / 8.0, u = 1 - t;
          poly.push_back(map(u * u * u * cur.first + 3 * u * u * t * c1.first + 3 * u * t * t * c2.first + t * t * t * b.first,
                             u * u * u * cur.second + 3 * u * u * t * c1.second + 3 * u * t * t * c2.second +
                                 t * t * t * b.second));
        }
        cur = b;
        // The second control point and the end point are used up here; the loop's own step
        // accounts for the first control point.
        k += 2;
      }
    }
    polys.push_back(std::move(poly));
    start = end + 1;
  }
  // All contours go in together, because with the winding rule an inner contour running the other
  // way cuts a hole, as in an "o". Filling them one by one would fill the hole.
  for (const RECT& r : RgnPolygon(polys, WINDING, p.RowMin(), p.RowMax()))
    p.FillRect(r, [&](int, int, uint32_t) { return color; });
}

// Fills a rectangle given in text space by mapping its four corners, so backgrounds, underlines
// and box glyphs turn and scale with the baseline.
void FillQuad(DC& dc, Painter& p, double ox, double oy, const Linear& T, double x0, double y0, double x1, double y1,
              uint32_t color) {
  auto map = [&](double x, double y) {
    return std::pair<double, double>{ox + T.a * x + T.b * y, oy + T.c * x + T.d * y};
  };
  std::vector<std::pair<double, double>> q{map(x0, y0), map(x1, y0), map(x1, y1), map(x0, y1)};
  (void)dc;
  for (const RECT& r : RgnPolygon({q}, WINDING, p.RowMin(), p.RowMax()))
    p.FillRect(r, [&](int, int, uint32_t) { return color; });
}

}  // namespace

Font* CurrentFont(DC& dc) { return Lookup<Font>(dc.s.font, OBJ_FONT); }

}  // namespace detail

using namespace detail;

// The box font has no file, so its result is empty. With no pitch or family to go by, an unlisted
// name resolves to sans. Takes no lock, since ResolveFile touches no shared state.
std::string ResolveFontFile(const std::string& face, LONG weight, bool italic) {
  if (Lower(face) == "cb test fixed") return {};
  return ResolveFile(face, weight, italic, 0);
}

// ---- fonts --------------------------------------------------------------------------------------

HFONT CreateFontIndirectW(const LOGFONTW* lplf) {
  if (!lplf) return nullptr;
  auto f = std::make_unique<Font>();
  f->lf = *lplf;
  // The caller's name may fill the whole field, so a terminator is forced into the stored copy.
  f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(AddObject(std::move(f)));
}

// Stops after LF_FACESIZE - 1 bytes even without a terminator. The converted name is bounded again
// when copied, as its length need not equal the byte count.
static LOGFONTW Widen(const LOGFONTA& a) {
  LOGFONTW w;
  w.lfHeight = a.lfHeight, w.lfWidth = a.lfWidth, w.lfEscapement = a.lfEscapement, w.lfOrientation = a.lfOrientation;
  w.lfWeight = a.lfWeight, w.lfItalic = a.lfItalic, w.lfUnderline = a.lfUnderline, w.lfStrikeOut = a.lfStrikeOut;
  w.lfCharSet = a.lfCharSet, w.lfOutPrecision = a.lfOutPrecision, w.lfClipPrecision = a.lfClipPrecision;
  w.lfQuality = a.lfQuality, w.lfPitchAndFamily = a.lfPitchAndFamily;
  int n = 0;
  while (n < LF_FACESIZE - 1 && a.lfFaceName[n]) ++n;
  std::u16string face = AnsiToWide(a.lfFaceName, n);
  for (size_t i = 0; i < face.size() && i < size_t(LF_FACESIZE - 1); ++i) w.lfFaceName[i] = face[i];
  return w;
}

HFONT CreateFontIndirectA(const LOGFONTA* lplf) {
  if (!lplf) return nullptr;
  LOGFONTW w = Widen(*lplf);
  return CreateFontIndirectW(&w);
}

HFONT CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                  DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision, DWORD iClipPrecision,
                  DWORD iQuality, DWORD iPitchAndFamily, LPCSTR pszFaceName) {
  LOGFONTA a;
  a.lfHeight = cHeight, a.lfWidth = cWidth, a.lfEscapement = cEscapement, a.lfOrientation = cOrientation;
  a.lfWeight = cWeight, a.lfItalic = BYTE(bItalic), a.lfUnderline = BYTE(bUnderline), a.lfStrikeOut = BYTE(bStrikeOut);
  a.lfCharSet = BYTE(iCharSet), a.lfOutPrecision = BYTE(iOutPrecision), a.lfClipPrecision = BYTE(iClipPrecision);
  a.lfQuality = BYTE(iQuality), a.lfPitchAndFamily = BYTE(iPitchAndFamily);
  if (pszFaceName) std::strncpy(a.lfFaceName, pszFaceName, LF_FACESIZE - 1);
  return CreateFontIndirectA(&a);
}

HFONT CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                  DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision, DWORD iClipPrecision,
                  DWORD iQuality, DWORD iPitchAndFamily, LPCWSTR pszFaceName) {
  LOGFONTW w;
  w.lfHeight = cHeight, w.lfWidth = cWidth, w.lfEscapement = cEscapement, w.lfOrientation = cOrientation;
  w.lfWeight = cWeight, w.lfItalic = BYTE(bItalic), w.lfUnderline = BYTE(bUnderline), w.lfStrikeOut = BYTE(bStrikeOut);
  w.lfCharSet = BYTE(iCharSet), w.lfOutPrecision = BYTE(iOutPrecision), w.lfClipPrecision = BYTE(iClipPrecision);
  w.lfQuality = BYTE(iQuality), w.lfPitchAndFamily = BYTE(iPitchAndFamily);
  for (int i = 0; pszFaceName && i < LF_FACESIZE - 1 && pszFaceName[i]; ++i) w.lfFaceName[i] = pszFaceName[i];
  return CreateFontIndirectW(&w);
}

// ---- metrics --------------------------------------------------------------------------------------

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* tm) {
  DC* dc = LookupDC(hdc);
  if (!dc || !tm) return FALSE;
  const auto lock = TextLock();
  Realized f = Realize(*dc);
  *tm = TEXTMETRICW{};
  tm->tmAscent = f.ascent;
  tm->tmDescent = f.descent;
  tm->tmHeight = f.ascent + f.descent;
  tm->tmInternalLeading = f.internalLeading;
  tm->tmExternalLeading = f.externalLeading;
  tm->tmAveCharWidth = f.aveWidth;
  tm->tmMaxCharWidth = f.maxWidth;
  // A weight of 0 means "no preference" in a request, so the normal weight is reported instead.
  tm->tmWeight = f.lf.lfWeight ? f.lf.lfWeight : FW_NORMAL;
  tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = dc->logPixels;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFFFC;
  tm->tmDefaultChar = 0x1F;
  tm->tmBreakChar = 0x20;
  tm->tmItalic = f.lf.lfItalic ? 255 : 0;
  tm->tmUnderlined = f.lf.lfUnderline ? 255 : 0;
  tm->tmStruckOut = f.lf.lfStrikeOut ? 255 : 0;
  // Despite its name, the Windows flag TMPF_FIXED_PITCH is set for variable-pitch fonts, which is
  // why it is added when fixedPitch is false.
  tm->tmPitchAndFamily = BYTE((f.fixedPitch ? 0 : TMPF_FIXED_PITCH) | (f.test ? TMPF_VECTOR : TMPF_TRUETYPE | TMPF_VECTOR) | f.family);
  tm->tmCharSet = f.lf.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : f.lf.lfCharSet;
  return TRUE;
}

BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* tm) {
  TEXTMETRICW w;
  if (!tm || !GetTextMetricsW(hdc, &w)) return FALSE;
  tm->tmHeight = w.tmHeight, tm->tmAscent = w.tmAscent, tm->tmDescent = w.tmDescent;
  tm->tmInternalLeading = w.tmInternalLeading, tm->tmExternalLeading = w.tmExternalLeading;
  tm->tmAveCharWidth = w.tmAveCharWidth, tm->tmMaxCharWidth = w.tmMaxCharWidth, tm->tmWeight = w.tmWeight;
  tm->tmOverhang = w.tmOverhang, tm->tmDigitizedAspectX = w.tmDigitizedAspectX;
  tm->tmDigitizedAspectY = w.tmDigitizedAspectY;
  tm->tmFirstChar = 0x20, tm->tmLastChar = 0xFF, tm->tmDefaultChar = 0x1F, tm->tmBreakChar = 0x20;
  tm->tmItalic = w.tmItalic, tm->tmUnderlined = w.tmUnderlined, tm->tmStruckOut = w.tmStruckOut;
  tm->tmPitchAndFamily = w.tmPitchAndFamily, tm->tmCharSet = w.tmCharSet;
  return TRUE;
}

// Measures with the font's own advances plus the extra space, in logical units and without regard
// to escapement. Advances of 8, 8, 8 with a limit of 20 give lpnDx 8, 16, 24, a fit of 2 and a
// width of 24: the size covers the whole string, not only the part that fits.
BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR s, int n, int nMaxExtent, INT* lpnFit, INT* lpnDx, SIZE* lpSize) {
  DC* dc = LookupDC(hdc);
  if (!dc || n < 0 || (n > 0 && !s)) return FALSE;
  const auto lock = TextLock();
  Realized f = Realize(*dc);
  std::u16string str(s ? s : u"", size_t(n));
  std::vector<int> adv = Advances(*dc, f, str, nullptr, false);
  int total = 0, fit = 0;
  bool fitting = true;
  for (int i = 0; i < n; ++i) {
    total = Saturate(int64_t(total) + adv[size_t(i)]);
    if (lpnDx) lpnDx[i] = total;
    // A negative limit means none. Once one character has gone over, fitting stays false, so a
    // later negative advance cannot resume the count.
    if (fitting && (nMaxExtent < 0 || total <= nMaxExtent))
      fit = i + 1;
    else
      fitting = false;
  }
  if (lpnFit) *lpnFit = fit;
  if (lpSize) *lpSize = SIZE{total, f.ascent + f.descent};
  return TRUE;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR s, int n, SIZE* psizl) {
  return GetTextExtentExPointW(hdc, s, n, -1, nullptr, nullptr, psizl);
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR s, int n, SIZE* psizl) {
  if (n < 0) return FALSE;
  std::u16string w = AnsiToWide(s, n);
  return GetTextExtentPoint32W(hdc, w.c_str(), int(w.size()), psizl);
}

BOOL GetTextExtentExPointA(HDC hdc, LPCSTR s, int n, int nMaxExtent, INT* lpnFit, INT* lpnDx, SIZE* lpSize) {
  if (n < 0) return FALSE;
  std::u16string w = AnsiToWide(s, n);
  return GetTextExtentExPointW(hdc, w.c_str(), int(w.size()), nMaxExtent, lpnFit, lpnDx, lpSize);
}

BOOL GetCharABCWidthsW(HDC hdc, UINT wFirst, UINT wLast, ABC* lpABC) {
  DC* dc = LookupDC(hdc);
  if (!dc || !lpABC || wLast < wFirst || wLast - wFirst > 0x10FFFF) return FALSE;
  // Taken once for the whole range, after the arguments are checked.
  const auto lock = TextLock();
  Realized f = Realize(*dc);
  for (UINT c = wFirst; c <= wLast; ++c) {
    GlyphInfo g = Glyph(f, char32_t(c));
    lpABC[c - wFirst] = ABC{g.a, UINT(g.b), g.c};
  }
  return TRUE;
}

BOOL GetCharABCWidthsA(HDC hdc, UINT wFirst, UINT wLast, ABC* lpABC) {
  if (wLast < wFirst || wLast > 255) return FALSE;
  // Each byte is converted and measured on its own, since neighbouring byte values need not map to
  // neighbouring characters. The wide function takes the lock on each call, so none may be held
  // here.
  for (UINT c = wFirst; c <= wLast; ++c) {
    char ch = char(c);
    std::u16string w = AnsiToWide(&ch, 1);
    if (!GetCharABCWidthsW(hdc, w.empty() ? c : w[0], w.empty() ? c : w[0], &lpABC[c - wFirst])) return FALSE;
  }
  return TRUE;
}

BOOL GetCharWidth32W(HDC hdc, UINT iFirst, UINT iLast, INT* lpBuffer) {
  DC* dc = LookupDC(hdc);
  if (!dc || !lpBuffer || iLast < iFirst || iLast - iFirst > 0x10FFFF) return FALSE;
  const auto lock = TextLock();
  Realized f = Realize(*dc);
  for (UINT c = iFirst; c <= iLast; ++c) lpBuffer[c - iFirst] = Glyph(f, char32_t(c)).advance;
  return TRUE;
}

BOOL GetCharWidth32A(HDC hdc, UINT iFirst, UINT iLast, INT* lpBuffer) {
  if (iLast < iFirst || iLast > 255) return FALSE;
  for (UINT c = iFirst; c <= iLast; ++c) {
    char ch = char(c);
    std::u16string w = AnsiToWide(&ch, 1);
    UINT u = w.empty() ? c : w[0];
    if (!GetCharWidth32W(hdc, u, u, &lpBuffer[c - iFirst])) return FALSE;
  }
  return TRUE;
}

int GetTextFaceW(HDC hdc, int c, LPWSTR lpName) {
  DC* dc = LookupDC(hdc);
  if (!dc) return 0;
  Font* f = CurrentFont(*dc);
  std::u16string name = f ? std::u16string(f->lf.lfFaceName, std::find(f->lf.lfFaceName, f->lf.lfFaceName + LF_FACESIZE, u'\0'))
                          : u"System";
  if (name.empty()) name = u"System";
  // Without a buffer the result is the size needed, terminator included; with one it is the number
  // of characters copied, terminator excluded. "Arial" gives 6 for a null buffer, and with c = 4
  // it stores "Ari" and returns 3.
  if (!lpName) return int(name.size()) + 1;
  if (c <= 0) return 0;
  int n = std::min(int(name.size()), c - 1);
  std::copy(name.begin(), name.begin() + n, lpName);
  lpName[n] = 0;
  return n;
}

int GetTextFaceA(HDC hdc, int c, LPSTR lpName) {
  // One unit longer than the face field, so even a name that fills the field arrives whole with
  // its terminator. Shortening to the caller's size happens afterwards.
  char16_t buf[LF_FACESIZE + 1];
  int n = GetTextFaceW(hdc, LF_FACESIZE + 1, buf);
  if (!lpName) return n + 1;
  if (c <= 0) return 0;
  int k = std::min(n, c - 1);
  for (int i = 0; i < k; ++i) lpName[i] = buf[i] < 256 ? char(buf[i]) : '?';
  lpName[k] = 0;
  return k;
}

// ---- output ------------------------------------------------------------------------------------------

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c, const INT* lpDx) {
  DC* dc = LookupDC(hdc);
  // The limit of 2^24 units is what SaturatedSum relies on: 2^24 values of at most 2^31 in size
  // stay near 2^55, well inside 64 bits.
  if (!dc || (c > 0 && !lpString) || c > (1u << 24)) return FALSE;
  std::u16string str(lpString ? lpString : u"", c);
  // Offers the call to Dispatch before any drawing; a true result means nothing is painted here.
  // The string, rectangle and distances are copied into the call, two distances per unit with
  // ETO_PDY, and args[2] tells whether a rectangle was given.
  if (Dispatch(dc, [&](GdiCall& call) { call.args[0] = x, call.args[1] = y; call.flags = options;
                 if (lprect) call.rect = *lprect;
                 call.args[2] = lprect != nullptr;
                 call.text = str;
                 if (lpDx) call.dx.assign(lpDx, lpDx + (options & ETO_PDY ? c * 2 : c)); }, GdiOp::ExtTextOut)) {
    if (dc->s.textAlign & TA_UPDATECP) {
      SIZE sz{};
      GetTextExtentPoint32W(hdc, str.c_str(), int(c), &sz);
      dc->s.curPos.x += sz.cx;
    }
    return TRUE;
  }
  // Taken only now because the branch above calls GetTextExtentPoint32W, which takes the same
  // non-recursive lock.
  const auto lock = TextLock();
  Realized f = Realize(*dc);
  std::vector<int> adv = Advances(*dc, f, str, lpDx, (options & ETO_PDY) != 0);
  const int total = SaturatedSum(adv);
  UINT align = dc->s.textAlign;
  POINT ref{x, y};
  // With TA_UPDATECP the x and y arguments are ignored. The position is copied before it is moved
  // below, so this text still starts at the old one.
  if (align & TA_UPDATECP) ref = dc->s.curPos;
  Matrix m = LogicalToDevice(dc->s);
  double ox, oy;
  m.Apply(ref.x, ref.y, ox, oy);
  Linear T = TextToDevice(*dc, f);
  // offsets in text space from the reference point to the start of the baseline
  double sx = 0;
  // TA_CENTER contains the TA_RIGHT bit, so it serves as the mask and the cases must compare whole
  // values, not test single bits. For a total of 30 the start is -30 when right-aligned and -15
  // when centred.
  switch (align & (TA_CENTER)) {
    case TA_RIGHT: sx = -total; break;
    case TA_CENTER: sx = -total / 2.0; break;
    default: break;
  }
  double base = 0;
  // base is how far the baseline lies below the reference point. By default the point is the
  // cell's top, so the baseline is an ascent lower; for TA_BOTTOM it is a descent higher.
  switch (align & TA_BASELINE) {
    case TA_BASELINE: base = 0; break;
    case TA_BOTTOM: base = -f.descent; break;
    default: base = f.ascent; break;
  }
  // Right-aligned text moves the position left, left-aligned text moves it right, and centred text
  // leaves it alone. This comes before the painter check, so the position moves even when nothing
  // can be painted.
  if (align & TA_UPDATECP) {
    if ((align & TA_CENTER) == TA_RIGHT)
      dc->s.curPos.x = Saturate(int64_t(ref.x) - total);
    else if ((align & TA_CENTER) != TA_CENTER)
      dc->s.curPos.x = Saturate(int64_t(ref.x) + total);
  }
  Painter p(*dc);
  if (!p.Ok()) return TRUE;
  // clip to the rectangle
  if ((options & ETO_CLIPPED) && lprect) {
    RECT d = ToDeviceRect(*dc, *lprect);
    // The clip region includes the DC's origin while the painting calls take coordinates without
    // it. Hence the origin is added here, not added for the opaque fill below, and subtracted
    // again from the clip's box.
    d.left += dc->origin.x, d.right += dc->origin.x, d.top += dc->origin.y, d.bottom += dc->origin.y;
    p.clip = RgnCombine(p.clip, {d}, RGN_AND);
  }
  uint32_t bk = p.t.ToNative(dc->s.bkColor), fg = p.t.ToNative(dc->s.textColor);
  if ((options & ETO_OPAQUE) && lprect) {
    RECT d = ToDeviceRect(*dc, *lprect);
    p.FillRect(d, [&](int, int, uint32_t) { return bk; });
  }
  // Placed after the opaque fill, so an empty string with ETO_OPAQUE still paints its rectangle.
  if (str.empty()) return TRUE;
  double top = base - f.ascent;  // text-space y of the cell's top
  if (dc->s.bkMode == OPAQUE) FillQuad(*dc, p, ox, oy, T, sx, top, sx + total, top + f.ascent + f.descent, bk);
  // glyphs of a scaled page are rendered at their device size; other transforms go to FreeType
  Realized g = f;
  Linear G = T;
  // For upright, unmirrored text the page scale is folded into the font size: em 16 at a scale of
  // 1.5 is rendered at 24. Glyphs are then hinted for their real size and can be cached, as G
  // becomes the identity. Positions still use T and the logical advances.
  if (!f.test && std::fabs(T.b) < 1e-9 && std::fabs(T.c) < 1e-9 && T.a > 0 && T.d > 0) {
    g.em = std::max(1, int(std::lround(f.em * T.d)));
    g.emX = std::max(1, int(std::lround(f.emX * T.a)));
    G = Linear{};
  }
  bool identity = std::fabs(G.a - 1) < 1e-9 && std::fabs(G.d - 1) < 1e-9 && std::fabs(G.b) < 1e-9 && std::fabs(G.c) < 1e-9;
  // Device pixels per em of the glyphs, and the part of the device the clip lets through.
  const double deviceEm = identity ? std::max(g.em, g.emX)
                                   : std::max(f.em, f.emX) * std::max(std::fabs(G.a) + std::fabs(G.b),
                                                                      std::fabs(G.c) + std::fabs(G.d));
  const bool fromOutline = !f.test && deviceEm > kMaxRasterEm;
  RECT box = RgnBox(p.clip);
  const double boxL = double(box.left) - dc->origin.x, boxR = double(box.right) - dc->origin.x;
  const double boxT = double(box.top) - dc->origin.y, boxB = double(box.bottom) - dc->origin.y;
  // Blends one pixel of a glyph. A 1-bit surface cannot hold a mixture, so there coverage of 128
  // or more takes the text colour and less leaves the pixel.
  auto put = [&](int tx, int ty, int cov) {
    if (cov <= 0) return;
    p.PixelWith(tx, ty, [&](int, int, uint32_t d) {
      if (p.t.bpp == 1) return cov >= 128 ? fg : d;
      if (cov >= 255) return fg;
      // coverage blends the text colour over the pixel, rounded to nearest
      uint32_t r = fg & 0xFF000000u;
      for (int k = 0; k < 3; ++k) {
        uint32_t dv = (d >> (8 * k)) & 0xFF, fv = (fg >> (8 * k)) & 0xFF;
        // Per channel, a pixel of 200 under text colour 0 at coverage 64 gives (200 * 191 + 127) /
        // 255 = 150. The top byte is taken from the text colour, not blended.
        r |= ((dv * uint32_t(255 - cov) + fv * uint32_t(cov) + 127) / 255) << (8 * k);
      }
      return r;
    });
  };
  double pen = sx;
  std::unordered_map<char32_t, GlyphImage>* images = nullptr;  // the rendered glyphs of this font
  for (size_t i = 0; i < str.size(); ++i) {
    char32_t ch = CodePoint(str, i);
    // CodePoint also returns 0 for a real NUL in the string, so the unit itself is checked to tell
    // the two apart.
    if (ch == 0 && str[i] != 0) {  // the second half of a pair
      pen += adv[i];
      continue;
    }
    double gx = ox + T.a * pen + T.b * base, gy = oy + T.c * pen + T.d * base;
    // A glyph reaches at most about two ems from its origin: glyphs wholly outside the clip are not made.
    const double reach = 2 * deviceEm + 2;
    // Written as a negated "inside" test because comparisons with NaN are false, so a NaN position
    // is skipped. It must come before the conversions to int below, which are undefined for NaN or
    // values out of range.
    if (!(gx + reach >= boxL && gx - reach <= boxR && gy + reach >= boxT && gy - reach <= boxB)) {  // NaN too
      pen += adv[i];
      continue;
    }
    int ix = int(std::floor(gx + 0.5)), iy = int(std::floor(gy + 0.5));
    if (fromOutline) {
      if (ch >= 0x20)
        FillOutline(p, g.face, ch, G, double(g.emX) / kOutlineEm, double(g.em) / kOutlineEm, gx, gy, fg);
    } else if (f.test) {
      // A visible box character is a solid block from the top of the cell down to the baseline,
      // one font advance wide even when lpDx spaces the characters differently. The descent stays
      // empty.
      if (ch > 0x20) FillQuad(*dc, p, ox, oy, T, pen, top, pen + f.advance, base, fg);
    } else if (ch >= 0x20) {
      const GlyphImage* im = nullptr;
      GlyphImage fresh;
      if (identity) {
        ImageCache& cache = Images();
        // Looked up once per call and then reused for the following glyphs, as the font does not
        // change within the string.
        if (!images) images = &cache.fonts[AdvKey{g.path, g.em, g.emX, g.mono}];
        auto it = images->find(ch);
        if (it == images->end()) {
          SetSize(g);
          FT_Set_Transform(g.face, nullptr, nullptr);
          if (FT_Load_Char(g.face, ch, FT_LOAD_RENDER | LoadFlags(g)) == 0) fresh = ImageOf(g.face->glyph);
          // Empties the cache of all fonts, not only this one. That destroys the map images points
          // into, so the pointer is fetched again before the insertion. A glyph that failed to
          // load is stored as an empty image and is not tried again.
          if (cache.count > 50000) {
            cache.fonts.clear();
            cache.count = 0;
          }
          ++cache.count;
          images = &cache.fonts[AdvKey{g.path, g.em, g.emX, g.mono}];
          it = images->emplace(ch, std::move(fresh)).first;
        }
        im = &it->second;
      } else {
        // Transformed glyphs are rendered anew each time, because the cache key has no room for
        // the transform. The size stays the logical one and the matrix carries the page scale.
        SetSize(g);
        FT_Matrix fm;
        fm.xx = FT_Fixed(std::lround(G.a * 65536));
        // FreeType takes 16.16 fixed point with y up, while G has y down. Flipping y on both sides
        // negates the two mixed terms and leaves the diagonal: a G.b of 0.5 becomes -32768.
        fm.xy = FT_Fixed(std::lround(-G.b * 65536));
        fm.yx = FT_Fixed(std::lround(-G.c * 65536));
        fm.yy = FT_Fixed(std::lround(G.d * 65536));
        FT_Set_Transform(g.face, &fm, nullptr);
        if (FT_Load_Char(g.face, ch, FT_LOAD_RENDER | LoadFlags(g)) == 0) fresh = ImageOf(g.face->glyph);
        // The face is shared, so the transform is removed at once for whoever loads from it next.
        FT_Set_Transform(g.face, nullptr, nullptr);
        im = &fresh;
      }
      int left = ix + im->left, topRow = iy - im->top;
      for (int r = 0; r < im->rows; ++r)
        for (int col = 0; col < im->width; ++col)
          put(left + col, topRow + r, im->coverage[size_t(r) * size_t(im->width) + size_t(col)]);
    }
    // The pen stays in text space as a double and is transformed afresh for each glyph, so
    // rounding to device pixels does not add up along the line.
    pen += adv[i];
  }
  // Both lines run the full sum of the advances, so they also cover spaces and the gaps made by
  // lpDx. They are drawn after the glyphs and share one thickness.
  if (f.lf.lfUnderline)
    FillQuad(*dc, p, ox, oy, T, sx, base + f.underlinePos, sx + total, base + f.underlinePos + f.underlineThick, fg);
  if (f.lf.lfStrikeOut)
    FillQuad(*dc, p, ox, oy, T, sx, base - f.strikePos, sx + total, base - f.strikePos + f.underlineThick, fg);
  return TRUE;
}

BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCSTR lpString, UINT c, const INT* lpDx) {
  if (c > 0 && !lpString) return FALSE;
  // The distances are passed on only when the conversion kept the count, since otherwise they
  // would no longer line up with the characters; the font's own advances are used instead.
  std::u16string w = AnsiToWide(lpString, int(c));
  // lpDx has one entry per byte; single-byte code pages map one to one
  return ExtTextOutW(hdc, x, y, options, lprect, w.c_str(), UINT(w.size()), w.size() == c ? lpDx : nullptr);
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c) {
  // Checked before the cast, which would turn a negative count into a huge unsigned one.
  if (c < 0) return FALSE;
  return ExtTextOutW(hdc, x, y, 0, nullptr, lpString, UINT(c), nullptr);
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c) {
  if (c < 0) return FALSE;
  return ExtTextOutA(hdc, x, y, 0, nullptr, lpString, UINT(c), nullptr);
}

}  // namespace win
