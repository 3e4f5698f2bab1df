// DXF writer for the releases AC1002 ... AC1015.
#include "common/decimal_digits.h"
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "common/save_file.h"
#include "drawing.h"
#include "pieces.h"
#include "reader.h"
#include "text.h"

namespace eng {

namespace {

constexpr double kRad = 180.0 / M_PI;

const char* const kVersions[8] = {"AC1002", "AC1003", "AC1004", "AC1006",
                                  "AC1009", "AC1012", "AC1014", "AC1015"};

bool validLineweight(int16_t lw) {
  static const int16_t ok[] = {-3, -2, -1, 0, 5, 9, 13, 15, 18, 20, 25, 30, 35, 40, 50, 53,
                               60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
  for (int16_t v : ok)
    if (v == lw) return true;
  return false;
}

const std::string kEof = "  0\nEOF\n";

constexpr double kPow10[19] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};

}  // namespace

namespace {

constexpr uint64_t kTens[20] = {1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull,
                                100000000ull, 1000000000ull, 10000000000ull, 100000000000ull,
                                1000000000000ull, 10000000000000ull, 100000000000000ull,
                                1000000000000000ull, 10000000000000000ull, 100000000000000000ull,
                                1000000000000000000ull, 10000000000000000000ull};

// The shortest decimal m / 10^k that reads back as a, of those the nearest to a (halves to even),
// by exact arithmetic: for a from 0.001 to 10^15 that is not whole, 10^e10 <= a < 10^(e10 + 1).
// Everything is counted in 10^k / 2^(shift + 2) with k = 16 - e10, where a * 10^k has 17 digits.
[[gnu::noinline]] uint64_t exactShortest(double a, int e10, int& k) {
  uint64_t bits;
  std::memcpy(&bits, &a, sizeof bits);
  const uint64_t mant = (bits & ((1ull << 52) - 1)) | (1ull << 52);
  const int shift = 1075 - int(bits >> 52);  // a = mant / 2^shift, shift from 3 to 62 here
  k = 16 - e10;
  using U128 = unsigned __int128;
  const U128 ten = kTens[k];
  const U128 c = U128(4 * mant) * ten;  // a * 10^k
  // what reads back as a: half an ulp either side, a quarter below a power of two; the bounds
  // themselves when mant is even (they round to it)
  const U128 hi = c + 2 * ten, lo = c - (mant == (1ull << 52) ? 1 : 2) * ten;
  const int s = shift + 2;
  const U128 mask = (U128(1) << s) - 1;
  const bool even = (mant & 1) == 0;
  const uint64_t top = uint64_t(hi >> s) - ((hi & mask) == 0 && !even);
  const uint64_t bottom = uint64_t(lo >> s) + ((lo & mask) != 0 || !even);
  // the fewest digits: the largest power of ten with a multiple from bottom to top
  int p = 0;
  while (p < 18 && top / kTens[p + 1] * kTens[p + 1] >= bottom) ++p;
  const uint64_t unit = kTens[p];
  // a rounded to that many digits, kept within the bounds
  const uint64_t whole = uint64_t(c >> s);
  const U128 frac = c & mask;
  uint64_t m = whole / unit;
  const uint64_t rest = whole % unit;
  int above;  // the rest against half a unit: -1 below, 0 at, 1 above
  if (p == 0) {
    const U128 half = U128(1) << (s - 1);
    above = frac > half ? 1 : frac == half ? 0 : -1;
  } else {
    const uint64_t half = unit / 2;
    above = rest > half || (rest == half && frac != 0) ? 1 : rest == half ? 0 : -1;
  }
  if (above > 0 || (above == 0 && (m & 1))) ++m;
  if (m * unit < bottom) m = (bottom + unit - 1) / unit;
  if (m * unit > top) m = top / unit;
  k -= p;
  return m;
}

// Writes the k > 8 digits of f < 10^k, leading zeros included, and answers their end (up to 8
// bytes more may be written).
[[gnu::noinline]] char* fractionDigits(char* q, uint64_t f, int k) {
  if (k <= 16) {
    const uint64_t hi = f / 100000000;
    const uint64_t d = cb::EightDigits(static_cast<uint32_t>(hi)) >> (8 * (16 - k));
    const uint64_t e = cb::EightDigits(static_cast<uint32_t>(f - hi * 100000000));
    std::memcpy(q, &d, 8);
    std::memcpy(q + k - 8, &e, 8);
    return q + k;
  }
  char* const end = q + k;
  for (char* first = cb::DigitsBefore(end, f); first > q;) *--first = '0';
  return end;
}

// The shortest text of v as std::to_chars writes it, at p; with `point`, a number written without a
// point or exponent gets ".0". Values of at most 15 significant digits from 0.001 on (nearly all a
// drawing holds) take a fast path of floating-point arithmetic, the others from 0.001 to 10^15 exact
// integer arithmetic. Negative zero is written as 0. Answers the
// end (at most 34 characters written, and up to 48 bytes touched).
char* writeDecimal(double v, char* p, bool point) {
  if (v == 0) {
    std::memcpy(p, "0.0", 4);
    return p + (point ? 3 : 1);
  }
  const double a = std::fabs(v);
  if (a >= 1e-3 && a < 1e15) {
    char* q = p;
    *q = '-';
    q += v < 0;
    if ((a + 0x1p52) - 0x1p52 == a) {  // the nearest integer, as a < 2^52
      // an integer: plain unless the exponent form is shorter (1e+06)
      const uint64_t m = uint64_t(a);
      const unsigned n = cb::DigitCount(m);
      unsigned zeros = 0;
      for (uint64_t t = m; zeros + 1 < n && t % 10 == 0; t /= 10) ++zeros;
      const unsigned sig = n - zeros;
      if (n <= sig + (sig > 1 ? 1 : 0) + 4) {
        q = cb::WriteDigits(q, m);
        std::memcpy(q, ".0", 2);
        return q + (point ? 2 : 0);
      }
    } else {
      // v = m / 10^k with k as large as 15 digits allow; m's trailing zeros then give the
      // shortest form, which is unique at this precision
      int e10 = 0;  // 10^e10 <= a < 10^(e10 + 1)
      if (a >= 1) {
        while (e10 < 14 && a >= kPow10[e10 + 1]) ++e10;
      } else {
        e10 = a >= 0.1 ? -1 : a >= 0.01 ? -2 : -3;
      }
      int k = 14 - e10;
      uint64_t m = 0;
      bool found = false;
      if (k > 7) {
        // most values have few decimals: 7 are tried first (the representation is the same, being
        // unique); the nearest integer: adding 2^52 leaves no fraction bits (a * 10^k < 2^52 here)
        const double seven = (a * 1e7 + 0x1p52) - 0x1p52;
        if (seven / 1e7 == a) m = uint64_t(seven), k = 7, found = true;
      }
      if (!found) {
        const double scaled = (a * kPow10[k] + 0x1p52) - 0x1p52;
        if (scaled < 1e15 && scaled / kPow10[k] == a) m = uint64_t(scaled), found = true;
      }
      if (!found) m = exactShortest(a, e10, k);  // 16 or 17 digits
      // m / 10^k is no whole number and reads back as a: they have the same whole part
      const uint64_t whole = uint64_t(a);
      q = cb::WriteDigits(q, whole);
      *q++ = '.';
      uint64_t f = m - whole * kTens[k];
      if (k > 8) {
        if (f % 100000000 == 0) f /= 100000000, k -= 8;
        if (k > 8 && f % 10000 == 0) f /= 10000, k -= 4;
        if (k > 8 && f % 100 == 0) f /= 100, k -= 2;
        while (k > 8 && f % 10 == 0) f /= 10, k -= 1;
        if (k > 8) return fractionDigits(q, f, k);
      }
      // the k digits after the point, the first in the lowest byte, without the zeros that trail
      const uint64_t d = cb::EightDigits(static_cast<uint32_t>(f)) >> (8 * (8 - k));
      const uint64_t nonzero = d ^ (0x3030303030303030ull >> (8 * (8 - k)));
      std::memcpy(q, &d, 8);
      return q + (71 - __builtin_clzll(nonzero | 1)) / 8;
    }
  }
  auto r = std::to_chars(p, p + 32, v);
  const size_t n = size_t(r.ptr - p);
  if (point && !std::memchr(p, '.', n) && !std::memchr(p, 'e', n)) {
    std::memcpy(r.ptr, ".0", 2);
    return r.ptr + 2;
  }
  return r.ptr;
}

}  // namespace

// The shortest text that reads back as v, as std::to_chars writes it. Answers the length written
// (at most 32).
size_t shortestDecimal(double v, char* out) {
  char b[64];
  const size_t n = size_t(writeDecimal(v, b, false) - b);
  std::memcpy(out, b, n);
  return n;
}

namespace {

const std::string kZero = "0";

// The lines of the group codes 0 to 999.
struct CodeLines {
  char line[1000][4];
  constexpr CodeLines() : line() {
    for (int c = 0; c < 1000; ++c) {
      line[c][0] = c >= 100 ? char('0' + c / 100) : ' ';
      line[c][1] = c >= 10 ? char('0' + c / 10 % 10) : ' ';
      line[c][2] = char('0' + c % 10);
      line[c][3] = '\n';
    }
  }
};
constexpr CodeLines kCodeLines;

class Out {
 public:
  cb::WriteBehind* file = nullptr;  // where the text goes once it grows past a chunk; null keeps it all
  int err = 0;  // the errno value of a failed write

  std::string_view text() const { return {buf_.data(), n_}; }
  size_t size() const { return n_; }
  void clear() { n_ = 0; }
  void append(std::string_view v) {
    std::memcpy(room(v.size()), v.data(), v.size());
    n_ += v.size();
  }

  void flush() {
    if (!file) return;
    put(buf_.data(), n_);
    n_ = 0;
  }
  // Another's text after this one's (written out at once when this one goes to a file).
  void take(const Out& o) {
    if (!file) return append(o.text());
    flush();
    put(o.buf_.data(), o.n_);
  }
  void spill() {
    if (file && n_ >= (1u << 20)) flush();
  }

  // The group code line, right-aligned in three columns as most writers do; answers its end.
  static char* codeLine(char* p, int c) {
    if (c >= 0 && c < 1000) {
      std::memcpy(p, kCodeLines.line[c], 4);
      return p + 4;
    }
    auto r = std::to_chars(p, p + 12, c);
    *r.ptr = '\n';
    return r.ptr + 1;
  }
  void code(int c) { done(codeLine(room(16), c)); }
  void str(int c, std::string_view v) {
    // texts are written as they are unless they hold control characters or carets
    char* p = codeLine(room(16 + 2 * v.size()), c);
    for (char ch : v) {
      const auto u = static_cast<unsigned char>(ch);
      if (u < 0x20 || ch == '^') {
        *p++ = '^';
        *p++ = u < 0x20 ? static_cast<char>(u + '@') : ' ';
      } else {
        *p++ = ch;
      }
    }
    *p++ = '\n';
    done(p);
  }
  void num(int c, double v) {
    if (!std::isfinite(v)) v = 0;
    char* p = writeDecimal(v, codeLine(room(64), c), true);
    *p++ = '\n';
    done(p);
  }
  void integer(int c, int64_t v) {
    char* p = codeLine(room(48), c);
    if (v < 0) *p++ = '-';
    p = cb::WriteDigits(p, v < 0 ? 0 - uint64_t(v) : uint64_t(v));
    *p++ = '\n';
    done(p);
  }
  void handle(int c, uint64_t h) {
    char* p = codeLine(room(48), c);
    int n = 1;
    while (n < 16 && (h >> (4 * n)) != 0) ++n;
    for (int i = n - 1; i >= 0; --i) *p++ = "0123456789ABCDEF"[(h >> (4 * i)) & 15];
    *p++ = '\n';
    done(p);
  }
  void pt(int c, const Vec3& p, bool z = true) {
    num(c, p.x);
    num(c + 10, p.y);
    if (z) num(c + 20, p.z);
  }

 private:
  std::string buf_;  // its whole length is room; the first n_ bytes are the text
  size_t n_ = 0;

  void put(const char* p, size_t n) {
    if (err) return;
    err = file->Write(p, n);
  }

  // Room for k more bytes at the end of the text.
  [[gnu::always_inline]] char* room(size_t k) {
    if (buf_.size() - n_ < k) [[unlikely]]
      grow(k);
    return buf_.data() + n_;
  }
  [[gnu::noinline]] void grow(size_t k) { buf_.resize(std::max(buf_.size() * 2, n_ + k + 4096)); }
  void done(char* end) { n_ = size_t(end - buf_.data()); }
};

// Long entity lists are written in pieces on worker threads and put out in order. A worker starts
// its piece as the list would stand after a finished polyline and notes what only the whole
// sequence can tell: the handles its entities keep, and whether one needed a new handle. A piece
// whose start or handles differ from what the sequence reached is written again in sequence.
struct Piece {
  size_t from = 0, to = 0;  // refs of the list
  std::vector<uint64_t> kept;  // rising
  bool fresh = false;          // a new handle was asked for (or a handle came twice)
  bool failed = false;         // the worker could not write it
  bool inPoly = false;         // where the piece left the list
  uint64_t polyOwner = 0;
};

size_t g_pieceParts = 4096;  // entities a piece holds at least
unsigned g_pieceThreads = 0;  // workers; 0: one fewer than the processors, at most 7

struct Writer {
  const Drawing& d;
  int rel;
  bool r13;       // handles, subclass markers, owners
  bool r2000;
  bool hasLwpline;
  uint64_t next = 1;
  uint64_t seed = 0;  // $HANDSEED when it is known before the header is written; else next
  // Entity handles written so far: the first entity to be written with a handle keeps it. Fresh
  // handles are numbered above every entity handle, so they never meet one. A bit per handle
  // up to the highest when that is small enough, else a set.
  uint64_t top = 0;
  std::vector<uint64_t> keptBits;
  std::unordered_set<uint64_t> keptSet;
  Out hdr, tables, blocks, ents, objects;

  // handles of the fixed objects
  uint64_t hVportTab = 0, hLtypeTab = 0, hLayerTab = 0, hStyleTab = 0, hViewTab = 0, hUcsTab = 0,
           hAppidTab = 0, hDimTab = 0, hBrTab = 0, hRootDict = 0, hPlaceholder = 0;
  uint64_t hMsLayout = 0, hPsLayout = 0, hLayoutDict = 0;
  std::vector<uint64_t> blockRecord;  // per block: the written block record handle
  std::vector<std::string> layerNames, styleNames, blockNames;  // names as written: valid and unique
  std::vector<bool> writeBlock;

  Writer(const Drawing& dr, int r) : d(dr), rel(r) {
    r13 = rel >= 5;
    r2000 = rel >= 7;
    hasLwpline = rel >= 6;
  }

  // A worker's writer for pieces of the entity lists: the names and handles `main` prepared.
  Writer(const Writer& main, Piece* p)
      : d(main.d), rel(main.rel), r13(main.r13), r2000(main.r2000), hasLwpline(main.hasLwpline),
        blockRecord(main.blockRecord), layerNames(main.layerNames), styleNames(main.styleNames),
        blockNames(main.blockNames), writeBlock(main.writeBlock), piece(p) {}

  Piece* piece = nullptr;  // the piece a worker's writer writes

  uint64_t fresh() { return next++; }
  bool taken(uint64_t h) const {
    if (h <= top && !keptBits.empty()) return (keptBits[h >> 6] >> (h & 63)) & 1;
    return keptSet.count(h) != 0;
  }
  void mark(uint64_t h) {
    if (h <= top && !keptBits.empty()) keptBits[h >> 6] |= 1ull << (h & 63);
    else keptSet.insert(h);
  }
  // keeps a loaded handle when it is free, else makes a new one
  uint64_t keep(uint64_t h) {
    if (piece) [[unlikely]]
      return keepInPiece(h);
    if (!h || taken(h)) return fresh();
    mark(h);
    return h;
  }
  uint64_t keepInPiece(uint64_t h) {
    if (!h || (!piece->kept.empty() && h <= piece->kept.back())) {
      piece->fresh = true;
      return 0;
    }
    piece->kept.push_back(h);
    return h;
  }

  uint64_t polyOwner = 0;  // the polyline whose vertices are being written
  uint64_t common(Out& o, const uint8_t* h, uint64_t owner, const char* subclass, bool paper);
  void entity(Out& o, const uint8_t* h, const uint8_t* rec, size_t len, uint64_t owner, bool paper);
  void polylineHead(Out& o, const uint8_t* h, uint64_t owner, bool paper, int16_t flags, double width,
                    double elevation);
  void vertex(Out& o, const uint8_t* h, uint64_t owner, bool paper, double x, double y, double z,
              double sw, double ew, double bulge, int16_t flags);
  void seqend(Out& o, const uint8_t* h, uint64_t owner, bool paper);
  void polylineOf(Out& o, const uint8_t* h, uint64_t owner, bool paper, const std::vector<Vec3>& pts,
                  bool closed);
  // The layer name written for an entity's header (the last one is remembered).
  const std::string& layerName(const uint8_t* h);
  uint64_t lastLayerHandle = 0;
  const std::string* lastLayerName = nullptr;
  std::string styleName(uint64_t handle) const;
  const Block* blockOf(uint64_t handle) const;
  // Writes a block's entities; every polyline gets exactly one end, and vertices outside a
  // polyline are left out.
  void list(Out& o, const Block& b, uint64_t owner, bool paper);
  // The refs from `from` to `to` of a list, from where the list stands.
  void span(Out& o, const Block& b, size_t from, size_t to, uint64_t owner, bool paper);
  // The whole list in pieces on worker threads; false (nothing written) when it is not worth it.
  bool spread(Out& o, const Block& b, uint64_t owner, bool paper);
  void refs(Out& o, std::span<const EntRef> ents, uint64_t owner, bool paper);
  bool inPoly = false;  // a polyline's vertices are being written
  // Packed polylines made whole: refs with kWindowRef point into `window`, not the drawing.
  static constexpr uint16_t kWindowRef = 0x4000;
  std::vector<uint8_t> window;
  const uint8_t* hdrOf(const EntRef& r) const {
    return (r.len & kWindowRef) ? window.data() + r.off : d.entityHeader(r);
  }
  const uint8_t* recOf(const EntRef& r) const { return hdrOf(r) + EDA_ENTITY_HEADER_SIZE; }
  static size_t lenOf(const EntRef& r) { return r.len & 0x3FFF; }
  // The POLYLINE at ents[i] with its vertices as one LWPOLYLINE, when that says the same; answers
  // the index after what it wrote (its SEQEND included), or i when it wrote nothing.
  size_t lightPolyline(Out& o, std::span<const EntRef> ents, size_t i, uint64_t owner, bool paper);
  // A packed polyline with its end written as one LWPOLYLINE straight from its vertices; false
  // (nothing written) when it must be made whole to be written.
  bool packedLight(Out& o, const EntRef& e, uint64_t owner, bool paper);
  void table(Out& o, const char* name, uint64_t handle, int count);
  void tableEntry(Out& o, const char* kind, uint64_t owner, const char* subclass, uint64_t* handleOut = nullptr,
                  bool dimstyle = false);
  void writeTables();
  void writeBlocks();
  void writeEntities();
  void writeObjects();
  void writeHeader();
  // Names, handles and the small sections (tables, blocks, objects).
  void prepare();
  // The whole file as text, or written to fd with the entities streamed (0 or an errno value).
  std::string text();
  int stream(int fd);
};

const std::string& Writer::layerName(const uint8_t* h) {
  const uint64_t handle = getHandle(h, EDA_ENT_LAYER);
  if (handle == lastLayerHandle && lastLayerName) return *lastLayerName;
  auto it = d.layerByHandle.find(handle);
  const std::string& name = it == d.layerByHandle.end() || layerNames[it->second].empty() ? kZero : layerNames[it->second];
  lastLayerHandle = handle;
  lastLayerName = &name;
  return name;
}

std::string Writer::styleName(uint64_t handle) const {
  auto it = d.styleByHandle.find(handle);
  if (it == d.styleByHandle.end() || styleNames[it->second].empty()) return "STANDARD";
  return styleNames[it->second];
}

// A table name other readers accept: no characters they reserve, unique without regard to case.
std::string validName(const std::string& name, bool block, std::unordered_set<std::string>& taken) {
  std::string n;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    bool bad = std::strchr("<>/\\\":;?*|=`", c) != nullptr || static_cast<unsigned char>(c) < 0x20;
    if (block && c == '*' && i == 0) bad = false;
    n += bad ? '_' : c;
  }
  while (!n.empty() && n.back() == ' ') n.pop_back();
  if (n.empty()) return n;
  std::string u = n;
  for (int k = 1; taken.count(lowerName(u)); ++k) u = n + "_" + std::to_string(k);
  taken.insert(lowerName(u));
  return u;
}

const Block* Writer::blockOf(uint64_t handle) const {
  auto it = d.blockByHandle.find(handle);
  if (it == d.blockByHandle.end() || !writeBlock[it->second]) return nullptr;
  return &d.blocks[it->second];
}

uint64_t Writer::common(Out& o, const uint8_t* h, uint64_t owner, const char* subclass, bool paper) {
  uint64_t own = 0;
  if (r13) {
    own = keep(h ? getHandle(h, EDA_ENT_HANDLE) : 0);
    o.handle(5, own);
    o.handle(330, owner);
    o.str(100, "AcDbEntity");
  }
  if (paper && rel >= 4) o.integer(67, 1);
  o.str(8, h ? layerName(h) : kZero);
  if (h) {
    int16_t color = get<int16_t>(h, EDA_ENT_COLOR);
    if (color != 256 && color >= 0 && color <= 257) o.integer(62, color);
    double th = get<double>(h, EDA_ENT_THICKNESS);
    if (th != 0 && std::isfinite(th)) o.num(39, th);
    if (r2000) {
      int16_t lw = get<int16_t>(h, EDA_ENT_LINEWEIGHT);
      if (lw != -1 && validLineweight(lw)) o.integer(370, lw);
    }
  }
  if (r13 && subclass) o.str(100, subclass);
  return own;
}

void Writer::polylineHead(Out& o, const uint8_t* h, uint64_t owner, bool paper, int16_t flags, double width,
                          double elevation) {
  o.str(0, "POLYLINE");
  polyOwner = common(o, h, owner, (flags & 8) ? "AcDb3dPolyline" : "AcDb2dPolyline", paper);
  o.integer(66, 1);
  o.pt(10, {0, 0, elevation});
  if (flags) o.integer(70, flags);
  if (width != 0) {
    o.num(40, width);
    o.num(41, width);
  }
}

void Writer::vertex(Out& o, const uint8_t* h, uint64_t owner, bool paper, double x, double y, double z,
                    double sw, double ew, double bulge, int16_t flags) {
  o.str(0, "VERTEX");
  common(o, h, polyOwner ? polyOwner : owner, "AcDbVertex", paper);
  if (r13) o.str(100, (flags & 32) ? "AcDb3dPolylineVertex" : "AcDb2dVertex");
  o.pt(10, {x, y, z});
  if (sw != 0) o.num(40, sw);
  if (ew != 0) o.num(41, ew);
  if (bulge != 0) o.num(42, bulge);
  if (flags) o.integer(70, flags);
}

void Writer::seqend(Out& o, const uint8_t* h, uint64_t owner, bool paper) {
  o.str(0, "SEQEND");
  common(o, h, polyOwner ? polyOwner : owner, nullptr, paper);
  polyOwner = 0;
}

void Writer::polylineOf(Out& o, const uint8_t* h, uint64_t owner, bool paper, const std::vector<Vec3>& pts,
                        bool closed) {
  if (pts.size() < 2) return;
  polylineHead(o, h, owner, paper, closed ? 1 : 0, 0, pts[0].z);
  for (const Vec3& p : pts) vertex(o, h, owner, paper, p.x, p.y, p.z, 0, 0, 0, 0);
  seqend(o, h, owner, paper);
}

// Points of a B-spline by de Boor's algorithm.
std::vector<Vec3> splinePoints(int degree, const double* knots, size_t nk, const double* ctrl, size_t nc) {
  std::vector<Vec3> out;
  if (degree < 1 || degree > 16 || nc < 2 || nc <= static_cast<size_t>(degree) || nk != nc + degree + 1) {
    for (size_t i = 0; i < nc; ++i) out.push_back({ctrl[3 * i], ctrl[3 * i + 1], ctrl[3 * i + 2]});
    return out;
  }
  double t0 = knots[degree], t1 = knots[nc];
  if (!(t1 > t0)) {
    for (size_t i = 0; i < nc; ++i) out.push_back({ctrl[3 * i], ctrl[3 * i + 1], ctrl[3 * i + 2]});
    return out;
  }
  size_t steps = std::min<size_t>(nc * 8, 2000);
  std::vector<Vec3> tmp(degree + 1);
  for (size_t s = 0; s <= steps; ++s) {
    double t = t0 + (t1 - t0) * static_cast<double>(s) / static_cast<double>(steps);
    size_t k = degree;
    while (k + 1 < nc && t >= knots[k + 1]) ++k;
    for (int j = 0; j <= degree; ++j) {
      size_t ci = k - degree + j;
      tmp[j] = {ctrl[3 * ci], ctrl[3 * ci + 1], ctrl[3 * ci + 2]};
    }
    for (int rr = 1; rr <= degree; ++rr)
      for (int j = degree; j >= rr; --j) {
        size_t i = k - degree + j;
        double den = knots[i + degree - rr + 1] - knots[i];
        double a = den != 0 ? (t - knots[i]) / den : 0;
        tmp[j] = {(1 - a) * tmp[j - 1].x + a * tmp[j].x, (1 - a) * tmp[j - 1].y + a * tmp[j].y,
                  (1 - a) * tmp[j - 1].z + a * tmp[j].z};
      }
    out.push_back(tmp[degree]);
  }
  return out;
}

void Writer::entity(Out& o, const uint8_t* h, const uint8_t* rec, size_t len, uint64_t owner, bool paper) {
  int16_t t = get<int16_t>(h, EDA_ENT_TYPE);
  if (len < recordLength(t, rec) && t != EDA_TYPE_TEXT && t != EDA_TYPE_ATTDEF) return;
  switch (t) {
    case EDA_TYPE_LINE:
      o.str(0, "LINE");
      common(o, h, owner, "AcDbLine", paper);
      o.pt(10, getPt(rec, EDA_LINE_START));
      o.pt(11, getPt(rec, EDA_LINE_END));
      break;
    case EDA_TYPE_POINT:
      o.str(0, "POINT");
      common(o, h, owner, "AcDbPoint", paper);
      o.pt(10, getPt(rec, EDA_POINT_POS));
      if (get<double>(rec, EDA_POINT_ANGLE) != 0) o.num(50, get<double>(rec, EDA_POINT_ANGLE) * kRad);
      break;
    case EDA_TYPE_CIRCLE:
      o.str(0, "CIRCLE");
      common(o, h, owner, "AcDbCircle", paper);
      o.pt(10, getPt(rec, EDA_CIRCLE_CENTER));
      o.num(40, get<double>(rec, EDA_CIRCLE_RADIUS));
      break;
    case EDA_TYPE_ARC:
      o.str(0, "ARC");
      common(o, h, owner, "AcDbCircle", paper);
      o.pt(10, getPt(rec, EDA_ARC_CENTER));
      o.num(40, get<double>(rec, EDA_ARC_RADIUS));
      if (r13) o.str(100, "AcDbArc");
      o.num(50, get<double>(rec, EDA_ARC_START) * kRad);
      o.num(51, get<double>(rec, EDA_ARC_END) * kRad);
      break;
    case EDA_TYPE_ELLIPSE: {
      Vec3 c = getPt(rec, EDA_ELLIPSE_CENTER), m = getPt(rec, EDA_ELLIPSE_MAJOR);
      double ratio = get<double>(rec, EDA_ELLIPSE_RATIO);
      double s0 = get<double>(rec, EDA_ELLIPSE_START), s1 = get<double>(rec, EDA_ELLIPSE_END);
      double major = std::hypot(m.x, m.y);
      if (r13 && major > 0 && ratio > 0 && ratio <= 1) {
        o.str(0, "ELLIPSE");
        common(o, h, owner, "AcDbEllipse", paper);
        o.pt(10, c);
        o.pt(11, m);
        o.num(40, ratio);
        o.num(41, s0);
        o.num(42, s1);
        break;
      }
      if (!(major > 0) || !std::isfinite(ratio)) break;
      double sweep = s1 - s0;
      if (!std::isfinite(sweep) || std::fabs(sweep) >= 2 * M_PI) sweep = 2 * M_PI;
      else if (sweep <= 0) sweep += 2 * M_PI;
      if (!std::isfinite(s0)) s0 = 0;
      bool full = std::fabs(sweep - 2 * M_PI) < 1e-9;
      double rot = std::atan2(m.y, m.x);
      if (std::fabs(ratio - 1) < 1e-12) {
        if (full) {
          o.str(0, "CIRCLE");
          common(o, h, owner, "AcDbCircle", paper);
          o.pt(10, c);
          o.num(40, major);
        } else {
          o.str(0, "ARC");
          common(o, h, owner, "AcDbCircle", paper);
          o.pt(10, c);
          o.num(40, major);
          o.num(50, (s0 + rot) * kRad);
          o.num(51, (s0 + rot + sweep) * kRad);
        }
        break;
      }
      // older releases: a polyline along the ellipse
      size_t n = std::max<size_t>(8, static_cast<size_t>(std::ceil(sweep / (2 * M_PI) * 96)));
      std::vector<Vec3> pts;
      double ca = std::cos(rot), sa = std::sin(rot), b = major * std::fabs(ratio);
      for (size_t i = 0; i <= n; ++i) {
        if (full && i == n) break;
        double p = s0 + sweep * static_cast<double>(i) / static_cast<double>(n);
        double lx = major * std::cos(p), ly = b * std::sin(p);
        pts.push_back({c.x + lx * ca - ly * sa, c.y + lx * sa + ly * ca, c.z});
      }
      polylineOf(o, h, owner, paper, pts, full);
      break;
    }
    case EDA_TYPE_TEXT:
    case EDA_TYPE_ATTDEF: {
      std::string_view txt = getStr(rec, EDA_TEXT_STRING, len > EDA_TEXT_STRING ? len - EDA_TEXT_STRING : 0);
      if (len <= EDA_TEXT_STRING) txt = {};
      o.str(0, "TEXT");
      common(o, h, owner, "AcDbText", paper);
      o.pt(10, getPt(rec, EDA_TEXT_POS));
      o.num(40, get<double>(rec, EDA_TEXT_HEIGHT));
      o.str(1, txt);
      double rot = get<double>(rec, EDA_TEXT_ROTATION);
      if (rot != 0) o.num(50, rot * kRad);
      double wf = get<double>(rec, EDA_TEXT_WIDTH);
      if (wf != 1 && wf > 0) o.num(41, wf);
      double obl = get<double>(rec, EDA_TEXT_OBLIQUE);
      if (obl != 0) o.num(51, obl * kRad);
      o.str(7, styleName(getHandle(rec, EDA_TEXT_STYLE)));
      uint8_t gen = rec[EDA_TEXT_GENFLAGS], ha = rec[EDA_TEXT_HALIGN], va = rec[EDA_TEXT_VALIGN];
      if (gen) o.integer(71, gen & 6);
      if (ha > 5) ha = 0;
      if (va > 3) va = 0;
      if (ha) o.integer(72, ha);
      if (ha || va) {
        Vec3 p = getPt(rec, EDA_TEXT_POS);
        o.pt(11, {get<double>(rec, EDA_TEXT_ALIGNX), get<double>(rec, EDA_TEXT_ALIGNY), p.z});
      }
      if (r13) o.str(100, "AcDbText");
      if (va) o.integer(73, va);
      break;
    }
    case EDA_TYPE_TRACE:
    case EDA_TYPE_SOLID:
      o.str(0, t == EDA_TYPE_SOLID ? "SOLID" : "TRACE");
      common(o, h, owner, "AcDbTrace", paper);
      for (int q = 0; q < 4; ++q) o.pt(10 + q, getPt(rec, EDA_QUAD_P1 + 0x18 * q));
      break;
    case EDA_TYPE_3DFACE:
      if (rel == 0) {
        for (int q = 0; q < 4; ++q) {
          Vec3 a = getPt(rec, EDA_QUAD_P1 + 0x18 * q), b = getPt(rec, EDA_QUAD_P1 + 0x18 * ((q + 1) % 4));
          if (a.x == b.x && a.y == b.y && a.z == b.z) continue;
          o.str(0, "LINE");
          common(o, h, owner, "AcDbLine", paper);
          o.pt(10, a);
          o.pt(11, b);
        }
        break;
      }
      o.str(0, "3DFACE");
      common(o, h, owner, "AcDbFace", paper);
      for (int q = 0; q < 4; ++q) o.pt(10 + q, getPt(rec, EDA_QUAD_P1 + 0x18 * q));
      break;
    case EDA_TYPE_INSERT: {
      const Block* b = blockOf(getHandle(rec, EDA_INSERT_BLOCK));
      if (!b) break;
      o.str(0, "INSERT");
      common(o, h, owner, "AcDbBlockReference", paper);
      o.str(2, blockNames[b - d.blocks.data()]);
      o.pt(10, getPt(rec, EDA_INSERT_POS));
      double sx = get<double>(rec, EDA_INSERT_XSCALE), sy = get<double>(rec, EDA_INSERT_YSCALE),
             sz = get<double>(rec, EDA_INSERT_ZSCALE);
      if (sx != 1) o.num(41, sx);
      if (sy != 1) o.num(42, sy);
      if (sz != 1) o.num(43, sz);
      double rot = get<double>(rec, EDA_INSERT_ROTATION);
      if (rot != 0) o.num(50, rot * kRad);
      int16_t cols = get<int16_t>(rec, EDA_INSERT_COLUMNS), rows = get<int16_t>(rec, EDA_INSERT_ROWS);
      if (cols > 1) o.integer(70, cols);
      if (rows > 1) o.integer(71, rows);
      if (cols > 1) o.num(44, get<double>(rec, EDA_INSERT_COLSPACING));
      if (rows > 1) o.num(45, get<double>(rec, EDA_INSERT_ROWSPACING));
      break;
    }
    case EDA_TYPE_POLYLINE: {
      int16_t flags = get<int16_t>(rec, EDA_PLINE_FLAGS);
      o.str(0, "POLYLINE");
      polyOwner = common(o, h, owner,
                         (flags & 8) ? "AcDb3dPolyline" : (flags & (16 | 64)) ? "AcDbPolygonMesh" : "AcDb2dPolyline",
                         paper);
      o.integer(66, 1);
      o.pt(10, {0, 0, get<double>(rec, EDA_PLINE_ELEVATION)});
      if (flags) o.integer(70, flags);
      double sw = get<double>(rec, EDA_PLINE_STARTWIDTH), ew = get<double>(rec, EDA_PLINE_ENDWIDTH);
      if (sw != 0) o.num(40, sw);
      if (ew != 0) o.num(41, ew);
      static const int codes[5] = {71, 72, 73, 74, 75};
      static const size_t offs[5] = {EDA_PLINE_MCOUNT, EDA_PLINE_NCOUNT, EDA_PLINE_MDENSITY, EDA_PLINE_NDENSITY,
                                     EDA_PLINE_CURVETYPE};
      for (int i = 0; i < 5; ++i) {
        int16_t v = get<int16_t>(rec, offs[i]);
        if (i == 4 && v != 5 && v != 6 && v != 8) v = 0;
        if (v) o.integer(codes[i], v);
      }
      break;
    }
    case EDA_TYPE_VERTEX: {
      int16_t flags = get<int16_t>(rec, EDA_VERTEX_FLAGS);
      Vec3 p = getPt(rec, EDA_VERTEX_POS);
      o.str(0, "VERTEX");
      common(o, h, polyOwner ? polyOwner : owner, "AcDbVertex", paper);
      if (r13) o.str(100, (flags & 32) ? "AcDb3dPolylineVertex" : (flags & 64) ? "AcDbPolyFaceMeshVertex" : "AcDb2dVertex");
      o.pt(10, p);
      double sw = get<double>(rec, EDA_VERTEX_STARTWIDTH), ew = get<double>(rec, EDA_VERTEX_ENDWIDTH),
             bu = get<double>(rec, EDA_VERTEX_BULGE);
      if (sw != 0) o.num(40, sw);
      if (ew != 0) o.num(41, ew);
      if (bu != 0) o.num(42, bu);
      if (flags) o.integer(70, flags);
      double tan = get<double>(rec, EDA_VERTEX_TANGENT);
      if (tan != 0) o.num(50, tan * kRad);
      static const size_t offs[4] = {EDA_VERTEX_INDEX1, EDA_VERTEX_INDEX2, EDA_VERTEX_INDEX3, EDA_VERTEX_INDEX4};
      for (int i = 0; i < 4; ++i) {
        int16_t v = get<int16_t>(rec, offs[i]);
        if (v) o.integer(71 + i, v);
      }
      break;
    }
    case EDA_TYPE_SEQEND:
      seqend(o, h, owner, paper);
      break;
    case EDA_TYPE_LWPOLYLINE: {
      uint32_t blob = get<uint32_t>(rec, EDA_LWPLINE_BLOB);
      uint16_t fl = get<uint16_t>(rec, EDA_LWPLINE_FLAGS);
      if (idSlot(blob) != d.slot || idIndex(blob) >= d.blobs.size()) break;
      const BlobSpan& sp = d.blobs[idIndex(blob)];
      size_t stride = 2 + ((fl & 0x10) ? 1 : 0) + ((fl & 0x20) ? 2 : 0);
      size_t n = sp.count / stride;
      const double* v = d.blobData.data() + sp.off;
      double width = get<double>(rec, EDA_LWPLINE_WIDTH), elev = get<double>(rec, EDA_LWPLINE_ELEVATION);
      bool closed = fl & 0x200;
      if (hasLwpline) {
        o.str(0, "LWPOLYLINE");
        common(o, h, owner, "AcDbPolyline", paper);
        o.integer(90, static_cast<int64_t>(n));
        o.integer(70, (closed ? 1 : 0) | ((fl & 0x80) ? 128 : 0));
        if (width != 0) o.num(43, width);
        if (elev != 0) o.num(38, elev);
        for (size_t i = 0; i < n; ++i) {
          const double* p = v + i * stride;
          o.num(10, p[0]);
          o.num(20, p[1]);
          size_t k = 2;
          if (fl & 0x20) {
            if (p[k + (fl & 0x10 ? 1 : 0)] != 0) o.num(40, p[k + (fl & 0x10 ? 1 : 0)]);
            if (p[k + 1 + (fl & 0x10 ? 1 : 0)] != 0) o.num(41, p[k + 1 + (fl & 0x10 ? 1 : 0)]);
          }
          if ((fl & 0x10) && p[k] != 0) o.num(42, p[k]);
        }
        break;
      }
      if (n == 0) break;
      polylineHead(o, h, owner, paper, int16_t((closed ? 1 : 0) | ((fl & 0x80) ? 128 : 0)), width, elev);
      for (size_t i = 0; i < n; ++i) {
        const double* p = v + i * stride;
        double bu = (fl & 0x10) ? p[2] : 0;
        double sw = 0, ew = 0;
        if (fl & 0x20) {
          sw = p[(fl & 0x10) ? 3 : 2];
          ew = p[(fl & 0x10) ? 4 : 3];
        }
        vertex(o, h, owner, paper, p[0], p[1], elev, sw, ew, bu, 0);
      }
      seqend(o, h, owner, paper);
      break;
    }
    case EDA_TYPE_SPLINE: {
      uint32_t blob = get<uint32_t>(rec, EDA_SPLINE_BLOB);
      if (idSlot(blob) != d.slot || idIndex(blob) >= d.blobs.size()) break;
      const BlobSpan& sp = d.blobs[idIndex(blob)];
      const double* v = d.blobData.data() + sp.off;
      uint8_t fl = rec[EDA_SPLINE_FLAGS];
      size_t nk = get<uint16_t>(rec, EDA_SPLINE_NKNOTS), nc = get<uint16_t>(rec, EDA_SPLINE_NCTRL),
             nf = get<uint16_t>(rec, EDA_SPLINE_NFIT), nw = get<uint16_t>(rec, EDA_SPLINE_NWEIGHTS);
      size_t extra = (fl & 4) ? 1 : 0;
      if (nk + 3 * nc + extra + 3 * nf + nw > sp.count) break;
      const double* knots = v;
      const double* ctrl = v + nk;
      const double* fit = ctrl + 3 * nc + extra;
      const double* weights = fit + 3 * nf;
      int16_t degree = get<int16_t>(rec, EDA_SPLINE_DEGREE);
      if (r13 && nc >= 2 && nk == nc + degree + 1) {
        o.str(0, "SPLINE");
        common(o, h, owner, "AcDbSpline", paper);
        o.integer(70, fl);
        o.integer(71, degree);
        o.integer(72, static_cast<int64_t>(nk));
        o.integer(73, static_cast<int64_t>(nc));
        o.integer(74, static_cast<int64_t>(nf));
        o.num(42, get<double>(rec, EDA_SPLINE_KNOTTOL) > 0 ? get<double>(rec, EDA_SPLINE_KNOTTOL) : 1e-10);
        o.num(43, get<double>(rec, EDA_SPLINE_CTRLTOL) > 0 ? get<double>(rec, EDA_SPLINE_CTRLTOL) : 1e-10);
        if (nf) o.num(44, get<double>(rec, EDA_SPLINE_FITTOL) > 0 ? get<double>(rec, EDA_SPLINE_FITTOL) : 1e-10);
        for (size_t i = 0; i < nk; ++i) o.num(40, knots[i]);
        if (nw == nc)
          for (size_t i = 0; i < nw; ++i) o.num(41, weights[i]);
        for (size_t i = 0; i < nc; ++i) o.pt(10, {ctrl[3 * i], ctrl[3 * i + 1], ctrl[3 * i + 2]});
        for (size_t i = 0; i < nf; ++i) o.pt(11, {fit[3 * i], fit[3 * i + 1], fit[3 * i + 2]});
        break;
      }
      std::vector<Vec3> pts;
      if (nc >= 2) pts = splinePoints(degree, knots, nk, ctrl, nc);
      else
        for (size_t i = 0; i < nf; ++i) pts.push_back({fit[3 * i], fit[3 * i + 1], fit[3 * i + 2]});
      polylineOf(o, h, owner, paper, pts, false);
      break;
    }
    default:
      // kinds without a record (hatches, images, viewports, dimensions, ...) are not written
      break;
  }
}

// A 2D polyline with nothing a light polyline lacks: no fit, 3D or mesh flags, nothing of meshes
// set (a curve type counts only for a spline-fit polyline).
bool plainPolyline(const uint8_t* rec) {
  if (get<int16_t>(rec, EDA_PLINE_FLAGS) & ~(1 | 128)) return false;
  for (size_t off : {EDA_PLINE_MCOUNT, EDA_PLINE_NCOUNT, EDA_PLINE_MDENSITY, EDA_PLINE_NDENSITY})
    if (get<int16_t>(rec, off) != 0) return false;
  return true;
}

// A vertex of nothing but a point at the polyline's elevation, widths and bulge.
bool plainVertex(const uint8_t* v, double elev) {
  if (get<int16_t>(v, EDA_VERTEX_FLAGS) != 0 || get<double>(v, EDA_VERTEX_TANGENT) != 0) return false;
  for (size_t off : {EDA_VERTEX_INDEX1, EDA_VERTEX_INDEX2, EDA_VERTEX_INDEX3, EDA_VERTEX_INDEX4})
    if (get<int16_t>(v, off) != 0) return false;
  return get<double>(v, EDA_VERTEX_POS + 16) == elev;
}

size_t Writer::lightPolyline(Out& o, std::span<const EntRef> ents, size_t i, uint64_t owner, bool paper) {
  const uint8_t* h = hdrOf(ents[i]);
  const uint8_t* rec = recOf(ents[i]);
  if (lenOf(ents[i]) < recordLength(EDA_TYPE_POLYLINE, rec)) return i;
  if (!plainPolyline(rec)) return i;
  const int16_t flags = get<int16_t>(rec, EDA_PLINE_FLAGS);
  const double elev = get<double>(rec, EDA_PLINE_ELEVATION);
  const double psw = get<double>(rec, EDA_PLINE_STARTWIDTH), pew = get<double>(rec, EDA_PLINE_ENDWIDTH);
  // plain vertices in the polyline's plane; widths all the polyline's, or the polyline's none
  size_t end = i + 1;
  bool constant = true;
  for (; end < ents.size(); ++end) {
    const uint8_t* vh = hdrOf(ents[end]);
    if (get<int16_t>(vh, EDA_ENT_TYPE) != EDA_TYPE_VERTEX) break;
    const uint8_t* v = recOf(ents[end]);
    if (lenOf(ents[end]) < recordLength(EDA_TYPE_VERTEX, v)) return i;
    if (!plainVertex(v, elev) || !std::isfinite(get<double>(v, EDA_VERTEX_POS)) ||
        !std::isfinite(get<double>(v, EDA_VERTEX_POS + 8)))
      return i;
    const double sw = get<double>(v, EDA_VERTEX_STARTWIDTH), ew = get<double>(v, EDA_VERTEX_ENDWIDTH);
    if (sw != psw || ew != pew) constant = false;
  }
  const size_t n = end - i - 1;
  if (n < 2 || (!constant && (psw != 0 || pew != 0)) || (constant && psw != pew)) return i;
  o.str(0, "LWPOLYLINE");
  common(o, h, owner, "AcDbPolyline", paper);
  o.integer(90, static_cast<int64_t>(n));
  o.integer(70, flags);
  if (constant && psw != 0) o.num(43, psw);
  if (elev != 0) o.num(38, elev);
  for (size_t k = i + 1; k < end; ++k) {
    const uint8_t* v = recOf(ents[k]);
    o.num(10, get<double>(v, EDA_VERTEX_POS));
    o.num(20, get<double>(v, EDA_VERTEX_POS + 8));
    if (!constant) {
      const double sw = get<double>(v, EDA_VERTEX_STARTWIDTH), ew = get<double>(v, EDA_VERTEX_ENDWIDTH);
      if (sw != 0) o.num(40, sw);
      if (ew != 0) o.num(41, ew);
    }
    const double bulge = get<double>(v, EDA_VERTEX_BULGE);
    if (bulge != 0) o.num(42, bulge);
  }
  if (end < ents.size() && get<int16_t>(hdrOf(ents[end]), EDA_ENT_TYPE) == EDA_TYPE_SEQEND) ++end;
  return end;
}

void Writer::refs(Out& o, std::span<const EntRef> ents, uint64_t owner, bool paper) {
  for (size_t i = 0; i < ents.size(); ++i) {
    const EntRef& e = ents[i];
    const uint8_t* h = hdrOf(e);
    int16_t t = get<int16_t>(h, EDA_ENT_TYPE);
    if (t == EDA_TYPE_POLYLINE && hasLwpline) {
      if (inPoly) seqend(o, nullptr, owner, paper), inPoly = false;
      if (size_t next = lightPolyline(o, ents, i, owner, paper); next != i) {
        i = next - 1;
        o.spill();
        continue;
      }
    }
    if (t == EDA_TYPE_VERTEX || t == EDA_TYPE_SEQEND) {
      if (!inPoly) continue;
      if (t == EDA_TYPE_SEQEND) inPoly = false;
    } else if (inPoly) {
      seqend(o, nullptr, owner, paper);
      inPoly = false;
    }
    if (t == EDA_TYPE_POLYLINE) inPoly = true;
    entity(o, h, recOf(e), lenOf(e), owner, paper);
    o.spill();
  }
}

bool Writer::packedLight(Out& o, const EntRef& e, uint64_t owner, bool paper) {
  // as lightPolyline would write the polyline made whole: its vertices share all but x, y and bulge
  const PackedPolyline p = d.packedHead(e);
  if (!hasLwpline || !p.hasEnd || p.count < 2) return false;
  const std::string& pt = d.templates[p.poly];
  const std::string& vt = d.templates[p.vertex];
  if (pt.size() < EDA_ENTITY_HEADER_SIZE + recordLength(EDA_TYPE_POLYLINE, nullptr) ||
      vt.size() < EDA_ENTITY_HEADER_SIZE + recordLength(EDA_TYPE_VERTEX, nullptr))
    return false;
  const uint8_t* rec = reinterpret_cast<const uint8_t*>(pt.data()) + EDA_ENTITY_HEADER_SIZE;
  const uint8_t* v = reinterpret_cast<const uint8_t*>(vt.data()) + EDA_ENTITY_HEADER_SIZE;
  if (get<int16_t>(v - EDA_ENTITY_HEADER_SIZE, EDA_ENT_TYPE) != EDA_TYPE_VERTEX) return false;
  const double elev = get<double>(rec, EDA_PLINE_ELEVATION);
  if (!plainPolyline(rec) || !plainVertex(v, elev)) return false;
  const int16_t flags = get<int16_t>(rec, EDA_PLINE_FLAGS);
  const double psw = get<double>(rec, EDA_PLINE_STARTWIDTH), pew = get<double>(rec, EDA_PLINE_ENDWIDTH);
  const double sw = get<double>(v, EDA_VERTEX_STARTWIDTH), ew = get<double>(v, EDA_VERTEX_ENDWIDTH);
  const bool constant = sw == psw && ew == pew;
  if ((!constant && (psw != 0 || pew != 0)) || (constant && psw != pew)) return false;
  const size_t stride = p.bulges ? 3 : 2;
  const double* xy = reinterpret_cast<const double*>(d.arena.data() + e.off + sizeof(PackedPolyline));
  double at[3];
  for (size_t k = 0; k < p.count; ++k) {
    std::memcpy(at, xy + k * stride, 16);
    if (!std::isfinite(at[0]) || !std::isfinite(at[1])) return false;
  }
  if (inPoly) seqend(o, nullptr, owner, paper), inPoly = false;
  uint8_t h[EDA_ENTITY_HEADER_SIZE];
  std::memcpy(h, pt.data(), sizeof h);
  putHandle(h, EDA_ENT_HANDLE, p.handle);
  o.str(0, "LWPOLYLINE");
  common(o, h, owner, "AcDbPolyline", paper);
  o.integer(90, static_cast<int64_t>(p.count));
  o.integer(70, flags);
  if (constant && psw != 0) o.num(43, psw);
  if (elev != 0) o.num(38, elev);
  for (size_t k = 0; k < p.count; ++k) {
    std::memcpy(at, xy + k * stride, stride * 8);
    o.num(10, at[0]);
    o.num(20, at[1]);
    if (!constant) {
      if (sw != 0) o.num(40, sw);
      if (ew != 0) o.num(41, ew);
    }
    if (p.bulges && at[2] != 0) o.num(42, at[2]);
  }
  return true;
}

void Writer::list(Out& o, const Block& b, uint64_t owner, bool paper) {
  inPoly = false;
  if (!spread(o, b, owner, paper)) span(o, b, 0, b.ents.size(), owner, paper);
  if (inPoly) seqend(o, nullptr, owner, paper);
  inPoly = false;
  polyOwner = 0;
}

void Writer::span(Out& o, const Block& b, size_t from, size_t to, uint64_t owner, bool paper) {
  if (!b.packed) {
    refs(o, std::span<const EntRef>(b.ents).subspan(from, to - from), owner, paper);
    return;
  }
  // packed polylines are written straight as light polylines where they can be, else made whole
  // in a window of some thousand entities at a time, which ends only where a polyline does
  std::vector<EntRef> part;
  uint8_t hdr[EDA_ENTITY_HEADER_SIZE];
  alignas(8) uint8_t rec[EDA_ENTITY_RECORD_SIZE];
  for (size_t i = from; i < to;) {
    part.clear();
    window.clear();
    for (; i < to; ++i) {
      const EntRef& e = b.ents[i];
      if (part.size() >= 4096) {
        const int16_t t = isPacked(e) ? int16_t(EDA_TYPE_POLYLINE) : get<int16_t>(d.entityHeader(e), EDA_ENT_TYPE);
        if (t != EDA_TYPE_VERTEX && t != EDA_TYPE_SEQEND) break;
      }
      if (!isPacked(e)) {
        part.push_back(e);
        continue;
      }
      if (hasLwpline) {
        // what comes before goes first (a window may end before a polyline)
        refs(o, part, owner, paper);
        part.clear();
        window.clear();
        if (packedLight(o, e, owner, paper)) {
          o.spill();
          continue;
        }
      }
      for (size_t k = 0, n = d.partsOf(e); k < n; ++k) {
        const size_t len = d.part(e, k, hdr, rec);
        part.push_back({static_cast<uint32_t>(window.size()), static_cast<uint16_t>(len | kWindowRef)});
        window.insert(window.end(), hdr, hdr + sizeof hdr);
        window.insert(window.end(), rec, rec + len);
      }
    }
    refs(o, part, owner, paper);
  }
}

bool Writer::spread(Out& o, const Block& b, uint64_t owner, bool paper) {
  if (piece || b.count() < 2 * g_pieceParts) return false;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const unsigned workers = g_pieceThreads ? g_pieceThreads : std::min(cores - 1, 7u);
  if (workers == 0) return false;
  // pieces end before a polyline or an entity of another kind than vertices and ends, where a
  // finished polyline leaves the list
  std::vector<Piece> pieces;
  auto cut = [&](size_t from, size_t to) {
    pieces.emplace_back();
    pieces.back().from = from;
    pieces.back().to = to;
  };
  size_t from = 0, parts = 0;
  for (size_t i = 0; i < b.ents.size(); ++i) {
    const EntRef& e = b.ents[i];
    if (parts >= g_pieceParts) {
      const int16_t t = isPacked(e) ? int16_t(EDA_TYPE_POLYLINE) : get<int16_t>(d.entityHeader(e), EDA_ENT_TYPE);
      if (t != EDA_TYPE_VERTEX && t != EDA_TYPE_SEQEND) {
        cut(from, i);
        from = i;
        parts = 0;
      }
    }
    parts += d.partsOf(e);
  }
  cut(from, b.ents.size());
  const size_t n = pieces.size();
  if (n < 2) return false;

  // piece k is written into texts[k % ahead] once piece k - ahead is out
  const size_t ahead = 2 * size_t(workers);
  std::vector<Out> texts(ahead);
  PieceRun run(n, ahead);
  auto init = [this] {
    std::optional<Writer> w;
    try {
      w.emplace(*this, nullptr);
    } catch (...) {
    }
    return w;
  };
  auto write = [&](std::optional<Writer>& w, size_t k) {
    Piece& p = pieces[k];
    Out& text = texts[k % ahead];
    p.failed = !w;
    if (!w) return;
    try {
      w->piece = &p;
      w->inPoly = false;
      w->polyOwner = 0;
      w->span(text, b, p.from, p.to, owner, paper);
      p.inPoly = w->inPoly;
      p.polyOwner = w->polyOwner;
    } catch (...) {
      p.failed = true;
    }
  };
  if (!run.start(workers, init, write)) return false;
  for (size_t k = 0; k < n; ++k) {
    Piece& p = pieces[k];
    run.wait(k);
    Out& text = texts[k % ahead];
    bool same = !p.failed && !p.fresh && !inPoly && polyOwner == 0;
    for (size_t i = 0; same && i < p.kept.size(); ++i) same = !taken(p.kept[i]);
    if (same) {
      for (uint64_t h : p.kept) mark(h);
      o.take(text);
      inPoly = p.inPoly;
      polyOwner = p.polyOwner;
    } else {
      span(o, b, p.from, p.to, owner, paper);
    }
    text.clear();
    std::vector<uint64_t>().swap(p.kept);
    run.taken(k);
  }
  return true;
}

void Writer::table(Out& o, const char* name, uint64_t handle, int count) {
  o.str(0, "TABLE");
  o.str(2, name);
  if (r13) {
    o.handle(5, handle);
    o.handle(330, 0);
    o.str(100, "AcDbSymbolTable");
  }
  o.integer(70, count);
  if (r13 && std::strcmp(name, "DIMSTYLE") == 0) {
    o.str(100, "AcDbDimStyleTable");
  }
}

void Writer::tableEntry(Out& o, const char* kind, uint64_t owner, const char* subclass, uint64_t* handleOut,
                        bool dimstyle) {
  o.str(0, kind);
  if (r13) {
    uint64_t h = handleOut && *handleOut ? *handleOut : fresh();
    if (handleOut) *handleOut = h;
    o.handle(dimstyle ? 105 : 5, h);
    o.handle(330, owner);
    o.str(100, "AcDbSymbolTableRecord");
    o.str(100, subclass);
  }
}

void Writer::writeTables() {
  Out& o = tables;
  o.str(0, "SECTION");
  o.str(2, "TABLES");
  Vec3 mn = getPt(d.header, EDA_HDR_EXTMIN), mx = getPt(d.header, EDA_HDR_EXTMAX);
  double w = std::fabs(mx.x - mn.x), hgt = std::fabs(mx.y - mn.y);
  if (!(w > 0)) w = 1;
  if (!(hgt > 0)) hgt = 1;

  if (rel >= 3) {
    table(o, "VPORT", hVportTab, 1);
    tableEntry(o, "VPORT", hVportTab, "AcDbViewportTableRecord");
    o.str(2, "*ACTIVE");
    o.integer(70, 0);
    o.pt(10, {0, 0, 0}, false);
    o.pt(11, {1, 1, 0}, false);
    o.pt(12, {(mn.x + mx.x) / 2, (mn.y + mx.y) / 2, 0}, false);
    o.pt(13, {0, 0, 0}, false);
    o.pt(14, {1, 1, 0}, false);
    o.pt(15, {1, 1, 0}, false);
    o.pt(16, {0, 0, 1});
    o.pt(17, {0, 0, 0});
    o.num(40, hgt * 1.1);
    o.num(41, w / hgt);
    o.num(42, 50);
    o.num(43, 0);
    o.num(44, 0);
    o.num(50, 0);
    o.num(51, 0);
    o.integer(71, 0);
    o.integer(72, 100);
    o.integer(73, 1);
    o.integer(74, 3);
    o.integer(75, 0);
    o.integer(76, 0);
    o.integer(77, 0);
    o.integer(78, 0);
    o.str(0, "ENDTAB");
  }

  // line types: the loaded ones, with CONTINUOUS always present
  std::vector<const Linetype*> lts;
  bool haveCont = false;
  for (const Linetype& t : d.linetypes) {
    std::string n = lowerName(t.name);
    if (n == "bylayer" || n == "byblock" || t.name.empty()) continue;
    if (n == "continuous") haveCont = true;
    lts.push_back(&t);
  }
  Linetype cont;
  cont.name = "CONTINUOUS";
  cont.description = "Solid line";
  if (!haveCont) lts.insert(lts.begin(), &cont);
  table(o, "LTYPE", hLtypeTab, static_cast<int>(lts.size() + (r13 ? 2 : 0)));
  if (r13) {
    for (const char* n : {"ByBlock", "ByLayer"}) {
      tableEntry(o, "LTYPE", hLtypeTab, "AcDbLinetypeTableRecord");
      o.str(2, n);
      o.integer(70, 0);
      o.str(3, "");
      o.integer(72, 65);
      o.integer(73, 0);
      o.num(40, 0);
    }
  }
  for (const Linetype* t : lts) {
    // the dash pattern is not kept: every line type is written solid
    tableEntry(o, "LTYPE", hLtypeTab, "AcDbLinetypeTableRecord");
    o.str(2, t->name);
    o.integer(70, 0);
    o.str(3, t->description);
    o.integer(72, 65);
    o.integer(73, 0);
    o.num(40, 0);
  }
  o.str(0, "ENDTAB");

  auto ltKnown = [&](const std::string& n) {
    std::string l = lowerName(n);
    if (l == "continuous") return true;
    if (r13 && (l == "bylayer" || l == "byblock")) return false;
    for (const Linetype* t : lts)
      if (lowerName(t->name) == l) return true;
    return false;
  };
  std::vector<const Layer*> lays;
  for (size_t i = 0; i < d.layers.size(); ++i)
    if (!layerNames[i].empty()) lays.push_back(&d.layers[i]);
  table(o, "LAYER", hLayerTab, static_cast<int>(lays.size()));
  for (const Layer* l : lays) {
    tableEntry(o, "LAYER", hLayerTab, "AcDbLayerTableRecord");
    o.str(2, layerNames[l - d.layers.data()]);
    o.integer(70, l->flags & (r13 ? 0x7F : 0x07));
    int16_t c = l->color;
    if (c == 0 || c > 255 || c < -255) c = 7;
    o.integer(62, c);
    o.str(6, ltKnown(l->ltname) ? l->ltname : "CONTINUOUS");
    if (r2000) {
      int16_t lw = l->lineweight;
      if (lw == -1 || lw == -2 || !validLineweight(lw)) lw = -3;
      o.integer(370, lw);
      o.handle(390, hPlaceholder);
    }
  }
  o.str(0, "ENDTAB");

  std::vector<const Style*> sts;
  for (size_t i = 0; i < d.styles.size(); ++i)
    if (!styleNames[i].empty()) sts.push_back(&d.styles[i]);
  table(o, "STYLE", hStyleTab, static_cast<int>(sts.size()));
  for (const Style* s : sts) {
    tableEntry(o, "STYLE", hStyleTab, "AcDbTextStyleTableRecord");
    o.str(2, styleNames[s - d.styles.data()]);
    o.integer(70, s->flags & 0x45);
    o.num(40, s->height >= 0 ? s->height : 0);
    o.num(41, s->width > 0 ? s->width : 1);
    o.num(50, s->oblique * kRad);
    o.integer(71, s->genflags & 6);
    o.num(42, s->lastHeight > 0 ? s->lastHeight : 2.5);
    o.str(3, s->font.empty() ? "txt" : s->font);
    o.str(4, s->bigfont);
  }
  o.str(0, "ENDTAB");

  if (rel >= 3) {
    table(o, "VIEW", hViewTab, 0);
    o.str(0, "ENDTAB");
    table(o, "UCS", hUcsTab, 0);
    o.str(0, "ENDTAB");
  }
  if (rel >= 4) {
    table(o, "APPID", hAppidTab, 1);
    tableEntry(o, "APPID", hAppidTab, "AcDbRegAppTableRecord");
    o.str(2, "ACAD");
    o.integer(70, 0);
    o.str(0, "ENDTAB");
    table(o, "DIMSTYLE", hDimTab, 1);
    tableEntry(o, "DIMSTYLE", hDimTab, "AcDbDimStyleTableRecord", nullptr, true);
    o.str(2, "STANDARD");
    o.integer(70, 0);
    o.str(0, "ENDTAB");
  }
  if (r13) {
    int count = 0;
    for (size_t i = 0; i < d.blocks.size(); ++i) count += writeBlock[i] ? 1 : 0;
    table(o, "BLOCK_RECORD", hBrTab, count);
    for (size_t i = 0; i < d.blocks.size(); ++i) {
      if (!writeBlock[i]) continue;
      tableEntry(o, "BLOCK_RECORD", hBrTab, "AcDbBlockTableRecord", &blockRecord[i]);
      const char* special = static_cast<int>(i) == d.modelSpace ? "*Model_Space"
                            : static_cast<int>(i) == d.paperSpace ? "*Paper_Space"
                                                                   : nullptr;
      o.str(2, special ? std::string_view(special) : std::string_view(blockNames[i]));
      if (r2000) {
        uint64_t layout = static_cast<int>(i) == d.modelSpace ? hMsLayout
                          : static_cast<int>(i) == d.paperSpace ? hPsLayout
                                                                 : 0;
        o.handle(340, layout);
        o.integer(70, 0);
        o.integer(280, 1);
        o.integer(281, 0);
      }
    }
    o.str(0, "ENDTAB");
  }
  o.str(0, "ENDSEC");
}

void Writer::writeBlocks() {
  Out& o = blocks;
  o.str(0, "SECTION");
  o.str(2, "BLOCKS");
  for (size_t i = 0; i < d.blocks.size(); ++i) {
    if (!writeBlock[i]) continue;
    const Block& b = d.blocks[i];
    bool ms = static_cast<int>(i) == d.modelSpace, ps = static_cast<int>(i) == d.paperSpace;
    if ((ms || ps) && rel < 4) continue;
    std::string name = ms ? (r13 ? "*Model_Space" : "$MODEL_SPACE")
                       : ps ? (r13 ? "*Paper_Space" : "$PAPER_SPACE")
                            : blockNames[i];
    o.str(0, "BLOCK");
    if (r13) {
      o.handle(5, fresh());
      o.handle(330, blockRecord[i]);
      o.str(100, "AcDbEntity");
    }
    if (ps && rel >= 4) o.integer(67, 1);
    o.str(8, "0");
    if (r13) o.str(100, "AcDbBlockBegin");
    o.str(2, name);
    o.integer(70, b.flags & 0x03);
    o.pt(10, b.base);
    if (rel >= 4) o.str(3, name);
    if (r13) o.str(1, "");
    if (!ms && !ps) {
      list(o, b, blockRecord[i], false);
    }
    o.str(0, "ENDBLK");
    if (r13) {
      o.handle(5, fresh());
      o.handle(330, blockRecord[i]);
      o.str(100, "AcDbEntity");
    }
    if (ps && rel >= 4) o.integer(67, 1);
    o.str(8, "0");
    if (r13) o.str(100, "AcDbBlockEnd");
  }
  o.str(0, "ENDSEC");
}

void Writer::writeEntities() {
  Out& o = ents;
  o.str(0, "SECTION");
  o.str(2, "ENTITIES");
  if (d.modelSpace >= 0) list(o, d.blocks[d.modelSpace], blockRecord[d.modelSpace], false);
  if (d.paperSpace >= 0 && rel >= 4) list(o, d.blocks[d.paperSpace], blockRecord[d.paperSpace], true);
  o.str(0, "ENDSEC");
}

void Writer::writeObjects() {
  if (!r13) return;
  Out& o = objects;
  uint64_t hGroup = fresh(), hMlDict = fresh(), hMlStd = fresh();
  uint64_t hPsnDict = r2000 ? fresh() : 0, hPlotDict = r2000 ? fresh() : 0;
  o.str(0, "SECTION");
  o.str(2, "OBJECTS");
  auto dict = [&](uint64_t h, uint64_t owner) {
    o.str(0, "DICTIONARY");
    o.handle(5, h);
    if (owner) {
      o.str(102, "{ACAD_REACTORS");
      o.handle(330, owner);
      o.str(102, "}");
    }
    o.handle(330, owner);
    o.str(100, "AcDbDictionary");
    if (r2000) o.integer(281, 1);
  };
  dict(hRootDict, 0);
  o.str(3, "ACAD_GROUP");
  o.handle(350, hGroup);
  if (r2000) {
    o.str(3, "ACAD_LAYOUT");
    o.handle(350, hLayoutDict);
  }
  o.str(3, "ACAD_MLINESTYLE");
  o.handle(350, hMlDict);
  if (r2000) {
    o.str(3, "ACAD_PLOTSETTINGS");
    o.handle(350, hPlotDict);
    o.str(3, "ACAD_PLOTSTYLENAME");
    o.handle(350, hPsnDict);
  }
  dict(hGroup, hRootDict);
  if (r2000) {
    dict(hLayoutDict, hRootDict);
    o.str(3, "Layout1");
    o.handle(350, hPsLayout);
    o.str(3, "Model");
    o.handle(350, hMsLayout);
  }
  dict(hMlDict, hRootDict);
  o.str(3, "Standard");
  o.handle(350, hMlStd);
  if (r2000) {
    dict(hPlotDict, hRootDict);
    o.str(0, "ACDBDICTIONARYWDFLT");
    o.handle(5, hPsnDict);
    o.str(102, "{ACAD_REACTORS");
    o.handle(330, hRootDict);
    o.str(102, "}");
    o.handle(330, hRootDict);
    o.str(100, "AcDbDictionary");
    o.integer(281, 1);
    o.str(3, "Normal");
    o.handle(350, hPlaceholder);
    o.str(100, "AcDbDictionaryWithDefault");
    o.handle(340, hPlaceholder);
    o.str(0, "ACDBPLACEHOLDER");
    o.handle(5, hPlaceholder);
    o.str(102, "{ACAD_REACTORS");
    o.handle(330, hPsnDict);
    o.str(102, "}");
    o.handle(330, hPsnDict);
  }
  o.str(0, "MLINESTYLE");
  o.handle(5, hMlStd);
  o.str(102, "{ACAD_REACTORS");
  o.handle(330, hMlDict);
  o.str(102, "}");
  o.handle(330, hMlDict);
  o.str(100, "AcDbMlineStyle");
  o.str(2, "Standard");
  o.integer(70, 0);
  o.str(3, "");
  o.integer(62, 256);
  o.num(51, 90);
  o.num(52, 90);
  o.integer(71, 2);
  o.num(49, 0.5);
  o.integer(62, 256);
  o.str(6, "BYLAYER");
  o.num(49, -0.5);
  o.integer(62, 256);
  o.str(6, "BYLAYER");
  if (r2000) {
    Vec3 mn = getPt(d.header, EDA_HDR_EXTMIN), mx = getPt(d.header, EDA_HDR_EXTMAX);
    auto layout = [&](uint64_t h, const char* name, int order, uint64_t record) {
      o.str(0, "LAYOUT");
      o.handle(5, h);
      o.str(102, "{ACAD_REACTORS");
      o.handle(330, hLayoutDict);
      o.str(102, "}");
      o.handle(330, hLayoutDict);
      o.str(100, "AcDbPlotSettings");
      o.str(1, "");
      o.str(2, "none_device");
      o.str(4, "");
      o.str(6, "");
      for (int c = 40; c <= 49; ++c) o.num(c, 0);
      o.num(140, 0);
      o.num(141, 0);
      o.num(142, 1);
      o.num(143, 1);
      o.integer(70, order == 0 ? 1712 : 688);
      o.integer(72, 0);
      o.integer(73, 0);
      o.integer(74, 5);
      o.str(7, "");
      o.integer(75, 16);
      o.num(147, 1);
      o.num(148, 0);
      o.num(149, 0);
      o.str(100, "AcDbLayout");
      o.str(1, name);
      o.integer(70, 1);
      o.integer(71, order);
      o.pt(10, {0, 0, 0}, false);
      o.pt(11, {420, 297, 0}, false);
      o.pt(12, {0, 0, 0});
      o.pt(14, mn);
      o.pt(15, mx);
      o.num(146, 0);
      o.pt(13, {0, 0, 0});
      o.pt(16, {1, 0, 0});
      o.pt(17, {0, 1, 0});
      o.integer(76, 0);
      o.handle(330, record);
    };
    layout(hMsLayout, "Model", 0, blockRecord[d.modelSpace]);
    layout(hPsLayout, "Layout1", 1, blockRecord[d.paperSpace]);
  }
  o.str(0, "ENDSEC");
}

void Writer::writeHeader() {
  Out& o = hdr;
  o.str(0, "SECTION");
  o.str(2, "HEADER");
  o.str(9, "$ACADVER");
  o.str(1, kVersions[rel]);
  o.str(9, "$DWGCODEPAGE");
  o.str(3, "ANSI_1252");
  o.str(9, "$INSBASE");
  o.pt(10, getPt(d.header, EDA_HDR_INSBASE));
  o.str(9, "$EXTMIN");
  o.pt(10, getPt(d.header, EDA_HDR_EXTMIN));
  o.str(9, "$EXTMAX");
  o.pt(10, getPt(d.header, EDA_HDR_EXTMAX));
  Vec3 lmin = getPt(d.header, EDA_HDR_LIMMIN), lmax = getPt(d.header, EDA_HDR_LIMMAX);
  if (lmin.x == lmax.x && lmin.y == lmax.y) {
    lmin = getPt(d.header, EDA_HDR_EXTMIN);
    lmax = getPt(d.header, EDA_HDR_EXTMAX);
  }
  o.str(9, "$LIMMIN");
  o.pt(10, lmin, false);
  o.str(9, "$LIMMAX");
  o.pt(10, lmax, false);
  int16_t tile = get<int16_t>(d.header, EDA_HDR_TILEMODE);
  if (rel >= 4) {
    o.str(9, "$TILEMODE");
    o.integer(70, tile ? 1 : 0);
  }
  o.str(9, "$MEASUREMENT");
  o.integer(70, get<int16_t>(d.header, EDA_HDR_MEASUREMENT) ? 1 : 0);
  if (r2000) {
    int16_t u = get<int16_t>(d.header, EDA_HDR_INSUNITS);
    if (u < 0 || u > 20) u = 0;
    if (u == 0) u = get<int16_t>(d.header, EDA_HDR_MEASUREMENT) ? 4 : 1;
    o.str(9, "$INSUNITS");
    o.integer(70, u);
  }
  if (r13) {
    o.str(9, "$HANDSEED");
    o.handle(5, seed ? seed : next);
  }
  o.str(0, "ENDSEC");
  if (r13) {
    o.str(0, "SECTION");
    o.str(2, "CLASSES");
    o.str(0, "ENDSEC");
  }
}

void Writer::prepare() {
  size_t nb = d.blocks.size();
  blockRecord.assign(nb, 0);
  writeBlock.assign(nb, false);
  for (size_t i = 0; i < nb; ++i) {
    const Block& b = d.blocks[i];
    bool special = static_cast<int>(i) == d.modelSpace || static_cast<int>(i) == d.paperSpace;
    writeBlock[i] = special || (!b.name.empty() && !b.skip && !(b.flags & (4 | 8 | 16)));
  }
  // names as written; a block whose name is taken already is left out, with its inserts
  std::unordered_set<std::string> names;
  names.insert("*model_space");
  names.insert("*paper_space");
  names.insert("$model_space");
  names.insert("$paper_space");
  blockNames.assign(nb, std::string());
  for (size_t i = 0; i < nb; ++i) {
    if (!writeBlock[i] || static_cast<int>(i) == d.modelSpace || static_cast<int>(i) == d.paperSpace) continue;
    if (names.count(lowerName(d.blocks[i].name))) {
      writeBlock[i] = false;
      continue;
    }
    blockNames[i] = validName(d.blocks[i].name, true, names);
    if (blockNames[i].empty()) writeBlock[i] = false;
  }
  std::unordered_set<std::string> lnames, snames;
  layerNames.clear();
  styleNames.clear();
  for (const Layer& l : d.layers) layerNames.push_back(validName(l.name, false, lnames));
  for (const Style& st : d.styles) styleNames.push_back(validName(st.name, false, snames));
  if (r13) {
    // entity handles are kept where they are unique; everything else is numbered after them
    for (const Block& b : d.blocks)
      for (const EntRef& e : b.ents) {
        // a packed polyline's parts follow its handle one by one
        uint64_t h = isPacked(e) ? d.packedHead(e).handle + d.partsOf(e) - 1 : getHandle(d.entityHeader(e), EDA_ENT_HANDLE);
        if (h < (1ull << 60)) top = std::max(top, h);
      }
    if (top < (1ull << 26)) keptBits.assign(top / 64 + 1, 0);
    next = top + 1;
    hRootDict = fresh();
    hVportTab = fresh(), hLtypeTab = fresh(), hLayerTab = fresh(), hStyleTab = fresh(), hViewTab = fresh(),
    hUcsTab = fresh(), hAppidTab = fresh(), hDimTab = fresh(), hBrTab = fresh();
    if (r2000) hPlaceholder = fresh(), hLayoutDict = fresh(), hMsLayout = fresh(), hPsLayout = fresh();
    for (size_t i = 0; i < nb; ++i)
      if (writeBlock[i]) blockRecord[i] = fresh();
  }
  writeTables();
  writeBlocks();
  writeObjects();
}

std::string Writer::text() {
  prepare();
  writeEntities();
  writeHeader();
  std::string out;
  out.reserve(hdr.size() + tables.size() + blocks.size() + ents.size() + objects.size() + 16);
  for (const Out* part : {&hdr, &tables, &blocks, &ents, &objects}) out += part->text();
  return out + kEof;
}

int Writer::stream(int fd) {
  prepare();
  // the header says the next free handle: the one after the objects, unless an entity needs a
  // new handle of its own, when the header is written again once the entities are out
  if (!seed) seed = next;
  writeHeader();
  // the file is synced once it is whole: its pages start for the disk on the way, so that waits for less
  cb::WriteBehind file(fd, off_t(8) << 20);
  for (const Out* part : {&hdr, &tables, &blocks})
    if (int e = file.Write(part->text().data(), part->size())) return e;
  ents.file = &file;
  writeEntities();
  ents.flush();
  ents.file = nullptr;
  if (ents.err) return ents.err;
  objects.append(kEof);
  if (int e = file.Write(objects.text().data(), objects.size())) return e;
  if (next == seed) return 0;
  const size_t written = hdr.size();
  seed = next;
  hdr.clear();
  writeHeader();
  if (hdr.size() != written) return ESPIPE;  // the caller writes it all again with this seed
  for (size_t at = 0; at < written;) {
    ssize_t n = ::pwrite(fd, hdr.text().data() + at, written - at, off_t(at));
    if (n < 0 && errno != EINTR) return errno;
    if (n > 0) at += size_t(n);
  }
  return 0;
}

}  // namespace

void setDxfPieces(size_t parts, unsigned threads) {
  g_pieceParts = std::max<size_t>(parts, 1);
  g_pieceThreads = threads;
}

std::string dxfText(const Drawing& d, int release) {
  Writer w(d, release);
  return w.text();
}

int saveDxf(const Drawing& d, const std::string& path, int release, std::string* reason) {
  if (release < 0 || release > 7) return EDA_ERR_RELEASE;
  // written beside the target, then put in its place: a failed save leaves the old file
  bool noMemory = false;
  int e = cb::SaveFileWith(path, [&](int fd) {
    try {
      uint64_t seed = 0;
      for (;;) {
        Writer w(d, release);
        w.seed = seed;
        int r = w.stream(fd);
        if (r != ESPIPE || seed) return r;
        // the seed grew by a digit: everything again, now with the seed known
        seed = w.next;
        if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) return errno;
      }
    } catch (const std::bad_alloc&) {
      noMemory = true;
      return ENOMEM;
    }
  });
  if (noMemory) return EDA_ERR_MEMORY;
  if (e) {
    if (reason) *reason = cb::SaveErrorText(e);
    return EDA_ERR_WRITE;
  }
  return EDA_OK;
}

}  // namespace eng
