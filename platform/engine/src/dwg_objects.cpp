// DWG objects into binary DXF groups: tables, blocks and their entities in the file's order.
#include "dwg_objects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dwg_bits.h"
#include "drawing.h"
#include "engine/vrx2.h"
#include "spline_fit.h"
#include "text.h"

namespace eng {

namespace {

// Translates the objects of a DWG file into binary DXF groups. Translator::run reads the object
// map, classes and header, then the tables, and only then writes: header, tables, blocks,
// entities. open() sets up readers for an object's data, strings and handles; these advance
// independently, and each must be read in the exact order of the format, because fields carry no
// lengths. Names collected by readTables resolve the handles that entities refer to. entity()
// wraps readEntity so that one damaged entity is cut from the output, while run() rejects the file
// when more than half fail.
constexpr double kToDeg = 180.0 / M_PI;

// Binary DXF groups, two-byte codes.
// The object map: handle to offset, kept sorted by handle (a later entry of a handle wins).
class ObjectPlaces {
 public:
  void add(uint64_t handle, uint32_t offset) {
    // An equal handle also clears the flag, so that finish() gets to remove the duplicate.
    if (!v_.empty() && handle <= v_.back().first) sorted_ = false;
    v_.emplace_back(handle, offset);
  }
  void finish() {
    if (sorted_) return;
    // The sort has to be stable: entries of one handle must keep their file order for the last one
    // to win below.
    std::stable_sort(v_.begin(), v_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    size_t n = 0;
    for (size_t i = 0; i < v_.size(); ++i) {
      // Passes over an entry while the next has the same handle. (5,100), (7,200), (5,300) becomes
      // (5,300), (7,200).
      if (i + 1 < v_.size() && v_[i + 1].first == v_[i].first) continue;
      v_[n++] = v_[i];
    }
    v_.resize(n);
    sorted_ = true;
  }
  // Needs finish() to have run, as it searches by halves. The pointer leads into the vector, so a
  // later add() may invalidate it.
  const uint32_t* find(uint64_t handle) const {
    auto it = std::lower_bound(v_.begin(), v_.end(), handle, [](const auto& e, uint64_t h) { return e.first < h; });
    return it != v_.end() && it->first == handle ? &it->second : nullptr;
  }
  size_t size() const { return v_.size(); }
  bool empty() const { return v_.empty(); }

 private:
  std::vector<std::pair<uint64_t, uint32_t>> v_;
  bool sorted_ = true;
};

class GroupOut {
 public:
  // With a sentinel: the start of a binary DXF image; without: a run of groups to append later.
  GroupOut(std::string& b, bool sentinel) : b_(b) {
    // The target string is emptied even for a run without sentinel, so one string cannot be shared
    // by two writers built one after the other.
    b_.clear();
    if (!sentinel) return;
    static const char text[] = "AutoCAD Binary DXF\r\n\x1a";
    // The length is given because it leaves out the literal's own ending zero, which the next
    // statement adds to complete the 22-byte sentinel.
    b_.assign(text, 21);
    b_ += '\0';
  }
  void raw(const std::string& groups) { b_ += groups; }
  void code(int c) {
    // Group codes are 16-bit, low byte first: 420 is written as 0xA4 0x01.
    b_ += static_cast<char>(c & 0xFF);
    b_ += static_cast<char>((c >> 8) & 0xFF);
  }
  // Text as DXF holds it: control characters and the caret in caret form, so that the loader's
  // decoding gives back the text the file holds.
  void str(int c, std::string_view s) {
    code(c);
    encodeText(s, scratch_);
    b_ += scratch_;
    b_ += '\0';
  }
  void dbl(int c, double v) {
    code(c);
    char t[8];
    std::memcpy(t, &v, 8);
    b_.append(t, 8);
  }
  void i16(int c, int v) {
    code(c);
    int16_t x = static_cast<int16_t>(v);
    char t[2];
    std::memcpy(t, &x, 2);
    b_.append(t, 2);
  }
  void i32(int c, int32_t v) {
    code(c);
    char t[4];
    std::memcpy(t, &v, 4);
    b_.append(t, 4);
  }
  void boolean(int c, bool v) {
    code(c);
    b_ += static_cast<char>(v ? 1 : 0);
  }
  void handle(int c, uint64_t h) {
    // upper-case hex without leading zeros
    char t[16];
    int n = 16;
    // Digits are filled in from the end of the buffer. The body runs at least once, so handle 0
    // comes out as "0"; 0x1F comes out as "1F".
    do {
      t[--n] = "0123456789ABCDEF"[h & 15];
      h >>= 4;
    } while (h);
    code(c);
    b_.append(t + n, 16 - n);
    b_ += '\0';
  }
  void pt(int c, const double* p, int n = 3) {
    // Coordinates of a point are 10 codes apart: code 11 writes x, y and z as 11, 21 and 31.
    for (int i = 0; i < n; ++i) dbl(c + 10 * i, p[i]);
  }
  void zero(std::string_view s) { str(0, s); }

 private:
  std::string& b_;
  std::string scratch_;
};

const int16_t kLineWeights[] = {0, 5, 9, 13, 15, 18, 20, 25, 30, 35, 40, 50,
                                53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};

int16_t lineWeight(unsigned i) {
  // DWG stores an index, DXF the value: index 7 gives 25. Indexes 29 and 30 become the negative
  // codes for by-layer and by-block; the remaining ones fall back to -3, the default weight.
  if (i < 24) return kLineWeights[i];
  if (i == 29) return -1;
  if (i == 30) return -2;
  return -3;
}

const char* codePageName(unsigned n) {
  static const char* const names[] = {
      "",          "US_ASCII",  "ISO_8859-1", "ISO_8859-2", "ISO_8859-3", "ISO_8859-4", "ISO_8859-5",
      "ISO_8859-6", "ISO_8859-7", "ISO_8859-8", "ISO_8859-9", "DOS437",    "DOS850",    "DOS852",
      "DOS855",    "DOS857",    "DOS860",     "DOS861",     "DOS863",     "DOS864",     "DOS865",
      "DOS869",    "DOS932",    "MACINTOSH",  "BIG5",       "KSC5601",    "JOHAB",      "DOS866",
      "ANSI_1250", "ANSI_1251", "ANSI_1252",  "GB2312",     "ANSI_1253",  "ANSI_1254",  "ANSI_1255",
      "ANSI_1256", "ANSI_1257", "ANSI_874",   "ANSI_932",   "ANSI_936",   "ANSI_949",   "ANSI_950",
      "ANSI_1361", "ANSI_1200", "ANSI_1258"};
  // An index past the table gives an empty name instead of reading beyond it.
  return n < sizeof names / sizeof names[0] ? names[n] : "";
}

// What readEntity needs to know about a class number: the DXF name to write, and whether its
// objects are entities at all. A number the file leaves out keeps entity false and is not written.
struct ClassDef {
  std::string dxfname;
  bool entity = false;
};

// One object opened for reading: its data, string and handle streams.
struct Obj {
  // Copies of one reader over the same bytes, each with its own position: reading a handle from h
  // does not move d.
  BitReader d, s, h;
  bool strStream = false;  // strings come from s (R2007 and later), else from d
  uint64_t handle = 0;
  int type = 0;
  // common data
  unsigned entmode = 0;
  uint32_t reactors = 0;
  // These flags, like the colour, linetype, plot style, material and visual style ones below, come
  // from the data stream and decide which handles follow; entityHandles relies on entityCommon
  // having set them.
  bool xdicMissing = false, bylayerlt = false, nolinks = true;
  Rgb color;
  unsigned ltflags = 0, psflags = 0, matflags = 0;
  bool fullvs = false, facevs = false, edgevs = false;
  int16_t invisible = 0;
  int16_t lineweight = -1;
  uint64_t owner = 0, layer = 0, ltype = 0, next = 0;
  bool bitsizeRead = false;

  // Takes the next handle from the stream and resolves relative codes against this object, so the
  // calls have to follow the order in which the handles are stored.
  uint64_t ref() { return h.H().abs(handle); }
  std::string TV() { return strStream ? s.TV() : d.TV(); }
};

struct TableEntry {
  uint64_t handle = 0;
  std::string name;
};

struct LayerInfo : TableEntry {
  int flags = 0;
  int16_t color = 7;
  int32_t truecolor = -1;
  bool plot = true;
  int16_t lineweight = -3;
  uint64_t ltype = 0;
};

struct StyleInfo : TableEntry {
  int flags = 0;
  double height = 0, width = 1, oblique = 0, last = 0;
  int gen = 0;
  std::string font, bigfont;
};

struct LtypeInfo : TableEntry {
  std::string description;
};

struct BlockInfo : TableEntry {
  int flags = 0;
  double base[3] = {0, 0, 0};
  std::string xref, description;
  // first and last delimit the linked list of entities up to R2000; from R2004 on, owned lists
  // them all instead.
  uint64_t blockEnt = 0, endblk = 0, first = 0, last = 0;
  std::vector<uint64_t> owned;
};

struct HeaderVars {
  double insbase[3] = {0, 0, 0}, extmin[3] = {0, 0, 0}, extmax[3] = {0, 0, 0};
  double limmin[2] = {0, 0}, limmax[2] = {12, 9};
  uint64_t handseed = 0;
  int tilemode = 1;
  // Stays -1 when the file's value is out of range, and emitHeader then leaves $INSUNITS out.
  int insunits = -1;
  uint64_t blockControl = 0, layerControl = 0, styleControl = 0, ltypeControl = 0;
};

class Translator {
 public:
  // o and out refer to the same string. o clears it and writes the sentinel; out lets entity()
  // note the length and cut back to it.
  Translator(const DwgSections& s, std::string& buf) : S(s), o(buf, true), out(buf) {}
  void run();

 private:
  const DwgSections& S;
  GroupOut o;
  int ver = 0;
  ObjectPlaces where;
  std::vector<ClassDef> classes;  // class number - 500
  HeaderVars hv;
  std::vector<LayerInfo> layers;
  std::vector<StyleInfo> styles;
  std::vector<LtypeInfo> ltypes;
  std::vector<BlockInfo> blocks;
  uint64_t modelSpace = 0, paperSpace = 0;
  std::unordered_map<uint64_t, std::string> layerName, styleName, ltypeName, blockName;
  std::string text, tmp;
  size_t steps = 0, maxSteps = 0;

  void objectMap();
  void readClasses();
  void readHeader();
  bool open(uint64_t handle, Obj& ob);
  // Opens a table entry of that type and reads its common data.
  bool openEntry(uint64_t handle, int type, Obj& ob) {
    // A null handle, a handle not in the map and an object of another type all answer false, and
    // the callers simply skip such an entry.
    if (!handle || !open(handle, ob) || ob.type != type) return false;
    objectCommon(ob);
    return true;
  }
  void objectCommon(Obj& ob);
  void objectHandles(Obj& ob);
  void entityCommon(Obj& ob);
  void entityHandles(Obj& ob);
  std::vector<uint64_t> control(uint64_t handle, int type, std::vector<uint64_t>* extra);
  // True colour of a colour-book colour object (-1 when it has none).
  int32_t bookColor(uint64_t handle);
  // Colours already looked up, so that a colour used by many entities is opened once.
  std::unordered_map<uint64_t, int32_t> bookColors;
  void readTables();
  void emitHeader();
  void emitTables();
  void emitBlocks();
  void emitList(const BlockInfo& b, bool paper);
  // Emits the entity with this handle; returns the next entity of the chain (R13-R2000).
  uint64_t entity(uint64_t handle, bool paper, bool seqend = false);
  uint64_t readEntity(uint64_t handle, bool paper, bool seqend);
  void chain(uint64_t first, uint64_t last, bool paper);
  void commonGroups(Obj& ob, bool paper);
  const std::string& nameOf(const std::unordered_map<uint64_t, std::string>& m, uint64_t h) {
    static const std::string empty;
    auto it = m.find(h);
    return it == m.end() ? empty : it->second;
  }
  void step() {
    // Handles in a damaged file can form a loop; this budget, set by objectMap, is what ends it.
    if (++steps > maxSteps) dwgFail(EDA_ERR_CORRUPT);
  }
  size_t tried = 0, failed = 0;
  std::string& out;
  int classType(int type) const {
    // Class types start at 500: type 503 gives index 3. Fixed types and numbers without a class
    // give -1.
    if (type < 500 || size_t(type - 500) >= classes.size()) return -1;
    return type - 500;
  }
};

void Translator::objectMap() {
  // sections of at most 2040 bytes: big-endian size, pairs of handle and offset deltas, CRC
  const std::vector<uint8_t>& m = S.handles;
  size_t at = 0;
  while (at + 2 <= m.size()) {
    size_t len = (size_t(m[at]) << 8) | m[at + 1];
    // The length includes its own two bytes, so 2 is an empty section and marks the end of the
    // map.
    if (len <= 2) break;
    if (len > m.size() - at) dwgCorrupt();
    BitReader r(m.data() + at + 2, len - 2);
    // Both sums restart in each section, so its first pair holds absolute values.
    uint64_t handle = 0;
    int64_t off = 0;
    // Each of the two numbers takes at least one byte; with fewer than 16 bits left there is no
    // further pair.
    while (r.left() >= 16) {
      // Entries hold differences. Pairs (5, 100) and (2, 40) put handle 5 at offset 100 and handle
      // 7 at 140; offsets may also step backwards, hence the signed form and the check below.
      handle += static_cast<uint64_t>(r.UMC());
      off += r.MC();
      if (off < 0 || static_cast<uint64_t>(off) >= S.objectsSize) dwgCorrupt();
      where.add(handle, static_cast<uint32_t>(off));
    }
    // a map section whose CRC does not match is damaged
    if (at + len + 2 <= m.size() && dwgCrc16(0xC0C1, m.data() + at, len) != ((m[at + len] << 8) | m[at + len + 1]))
      dwgCorrupt();
    // The two CRC bytes follow the section and are not part of its length.
    at += len + 2;
  }
  where.finish();
  if (where.empty()) dwgCorrupt();
  // Allows about four steps for each object: 100 objects give 1400. The 1000 keeps very small
  // files from running out.
  maxSteps = where.size() * 4 + 1000;
}

void Translator::readClasses() {
  if (S.classes.empty()) return;
  BitReader r(S.classes.data(), S.classes.size());
  r.ver = ver;
  // Copied before the length is read, so it still covers the whole payload and has its own
  // position.
  BitReader strs = r;
  BitReader* sr = &r;
  if (ver >= 21) {
    uint32_t bits = r.RL();
    size_t end = bits;
    if (end > r.end()) dwgCorrupt();
    r.limit(end);
    // strings at the end of the data
    strs.wide = true;
    // The strings are found backwards from the end: a flag bit, before it a 16-bit length and
    // before that the strings. limit() has refused an end before the 32 bits already read, so the
    // subtraction cannot wrap.
    size_t e = end - 1;
    strs.seek(e);
    if (strs.B()) {
      if (e < 16) dwgCorrupt();
      e -= 16;
      strs.seek(e);
      size_t n = strs.RS();
      // The top bit says that 16 more bits of length lie in front. A low word of 0x8005 with a
      // high word of 1 gives 5 + (1 << 15) = 32773 bits.
      if (n & 0x8000) {
        if (e < 16) dwgCorrupt();
        e -= 16;
        strs.seek(e);
        size_t hi = strs.RS();
        n = (n & 0x7FFF) | (hi << 15);
      }
      if (n > e) dwgCorrupt();
      // From here the strings are read forwards, independently of the other fields.
      strs.seek(e - n);
      sr = &strs;
    }
  }
  int maxClass = 0x7FFF;
  if (ver >= 18) {
    maxClass = r.BS();
    r.RC();
    r.RC();
    r.B();
  }
  // Up to 96 remaining bits are taken as the tail of the data, not as another class.
  while (r.left() > 16 + 8 * 10) {
    int num = static_cast<uint16_t>(r.BS());
    r.BS();  // proxy flags
    // Two strings come before the DXF name. They have to be passed over even where strings have
    // their own stream, because sr hands them out in sequence.
    sr->skipTV();
    sr->skipTV();
    std::string dxf = sr->TV();
    r.B();
    int item = static_cast<uint16_t>(r.BS());
    if (ver >= 18)
      for (int k = 0; k < 5; ++k) r.BL();  // instances, release, maintenance, two unknown
    // A number outside the range ends the list quietly; the classes read so far are kept.
    if (num < 500 || num > 0x7FFF) break;
    size_t i = static_cast<size_t>(num - 500);
    // Numbers may have gaps or come out of order, so the vector grows to the index and the
    // unfilled places keep their defaults.
    if (i >= classes.size()) classes.resize(i + 1);
    classes[i].dxfname = dxf;
    classes[i].entity = item == 0x1F2;
    if (num >= maxClass) break;
  }
}

void Translator::readHeader() {
  BitReader d(S.header.data(), S.header.size());
  d.ver = ver;
  BitReader hs = d, ss = d;
  // Up to R2004 handles and strings lie among the other values, so both pointers lead to d itself
  // and reading through them advances it.
  BitReader* h = &d;
  BitReader* s = &d;
  if (ver >= 21) {
    size_t bits = d.RL();
    size_t end = bits;
    if (end > d.end()) dwgCorrupt();
    // handles follow the data; strings sit at the end of the data
    hs.seek(end);
    h = &hs;
    ss.wide = true;
    d.wide = true;
    // Same backward search as in readClasses: flag bit, length, strings. A subtraction that wraps
    // gives a position past the end, which seek() refuses.
    size_t e = end - 1;
    ss.seek(e);
    if (ss.B()) {
      e -= 16;
      ss.seek(e);
      size_t n = ss.RS();
      if (n & 0x8000) {
        e -= 16;
        ss.seek(e);
        n = (n & 0x7FFF) | (size_t(ss.RS()) << 15);
      }
      if (n > e) dwgCorrupt();
      ss.seek(e - n);
      s = &ss;
    }
    // Limited only now, after hs and ss were copied: the handles lie beyond this end, and hs would
    // not reach them with the shorter limit.
    d.limit(end);
  }
  // The helpers skip n values of one bit code. Values differ in length, so they must be decoded to
  // be passed over, and a count wrong by one would shift all that follows.
  auto bits = [&](int n) {
    for (int i = 0; i < n; ++i) d.B();
  };
  auto bs = [&](int n) {
    for (int i = 0; i < n; ++i) d.BS();
  };
  auto bd = [&](int n) {
    for (int i = 0; i < n; ++i) d.BD();
  };
  auto bl = [&](int n) {
    for (int i = 0; i < n; ++i) d.BL();
  };
  auto tv = [&](int n) {
    for (int i = 0; i < n; ++i) s->skipTV();
  };
  auto hh = [&](int n) {
    for (int i = 0; i < n; ++i) h->H();
  };
  auto p3 = [&](double* p) { d.B3D(p); };

  if (ver >= 27) d.BLL();
  bd(4);
  tv(4);
  bl(2);
  if (ver <= 14) bs(1);
  if (ver <= 15) hh(1);
  bits(2);  // DIMASO, DIMSHO
  if (ver <= 14) bits(1);
  bits(7);  // PLINEGEN .. LIMCHECK
  if (ver <= 14) bits(1);
  if (ver >= 18) bits(1);
  bits(4);  // USRTIMER, SKPOLY, ANGDIR, SPLFRAME
  if (ver <= 14) bits(2);
  bits(2);  // MIRRTEXT, WORLDVIEW
  if (ver <= 14) bits(1);
  // The first value kept; what comes before is read only to arrive here.
  hv.tilemode = d.B() ? 1 : 0;
  bits(2);  // PLIMCHECK, VISRETAIN
  if (ver <= 14) bits(1);
  bits(2);  // DISPSILH, PELLIPSE
  bs(1);    // PROXYGRAPHICS
  if (ver <= 14) bs(1);
  bs(5);  // TREEDEPTH, LUNITS, LUPREC, AUNITS, AUPREC
  if (ver <= 14) bs(1);
  bs(1);  // ATTMODE
  if (ver <= 14) bs(1);
  bs(1);  // PDMODE
  if (ver <= 14) bs(1);
  if (ver >= 18) bl(3);
  bs(5);   // USERI1-5
  bs(14);  // SPLINESEGS .. TEXTQLTY
  bd(21);  // LTSCALE .. CELTSCALE
  if (ver <= 18) tv(1);
  bl(4);  // TDCREATE, TDUPDATE
  if (ver >= 18) bl(3);
  bl(4);  // TDINDWG, TDUSRTIMER
  d.CMC(s);
  // Read from d in every release, unlike the handles around it, which come through h and so from
  // the separate stream from R2007 on.
  hv.handseed = d.H().value;
  hh(3);  // CLAYER, TEXTSTYLE, CELTYPE
  if (ver >= 21) hh(1);
  hh(2);  // DIMSTYLE, CMLSTYLE
  if (ver >= 15) bd(1);
  double tmp3[3];
  p3(tmp3), p3(tmp3), p3(tmp3);
  double t2[2];
  d.R2D(t2), d.R2D(t2);
  bd(1);
  p3(tmp3), p3(tmp3), p3(tmp3);
  hh(1);
  if (ver >= 15) {
    hh(1);
    bs(1);
    hh(1);
    for (int i = 0; i < 6; ++i) p3(tmp3);
  }
  // The values just skipped form a set of the same shape; this second set is the one written to
  // the header.
  p3(hv.insbase);
  p3(hv.extmin);
  p3(hv.extmax);
  d.R2D(hv.limmin);
  d.R2D(hv.limmax);
  bd(1);
  p3(tmp3), p3(tmp3), p3(tmp3);
  hh(1);
  if (ver >= 15) {
    hh(1);
    bs(1);
    hh(1);
    for (int i = 0; i < 6; ++i) p3(tmp3);
    tv(2);  // DIMPOST, DIMAPOST
  }
  if (ver <= 14) {
    bits(11);
    d.RC(), d.RC();
    bits(2);
    d.RC(), d.RC(), d.RC();
    bits(1);
    d.RC(), d.RC(), d.RC(), d.RC();
    bs(6);
    hh(1);
  }
  bd(9);
  if (ver >= 21) {
    bd(2);
    bs(1);
    d.CMC(s);
  }
  if (ver >= 15) {
    bits(6);
    bs(3);
  }
  if (ver >= 21) bs(1);
  bd(8);
  if (ver <= 14) tv(5);
  if (ver >= 15) {
    bd(1);
    bits(1);
    bs(1);
    bits(4);
  }
  d.CMC(s), d.CMC(s), d.CMC(s);
  if (ver >= 15) {
    bs(11);
    bits(2);
    bs(4);
    bits(1);
    bs(1);
  }
  if (ver >= 21) bits(1);
  if (ver >= 24) {
    bits(1);
    bd(1);
    tv(1);
    bd(1);
    tv(1);
  }
  if (ver >= 15) hh(5);
  if (ver >= 21) hh(3);
  if (ver >= 15) bs(2);
  // The four control objects come in just this order, and readTables starts from them. A wrong
  // position above would show up here as missing tables.
  hv.blockControl = h->H().value;
  hv.layerControl = h->H().value;
  hv.styleControl = h->H().value;
  hv.ltypeControl = h->H().value;
  hh(5);  // VIEW, UCS, VPORT, APPID, DIMSTYLE
  if (ver <= 15) hh(1);
  hh(3);
  if (ver >= 15) {
    bs(2);
    tv(2);
    hh(3);
  }
  if (ver >= 18) hh(2);
  if (ver >= 21) hh(1);
  if (ver >= 27) hh(1);
  if (ver >= 15) {
    bl(1);
    int u = d.BS();
    // Only 0 to 24 are accepted; another value leaves insunits at -1.
    if (u >= 0 && u <= 24) hv.insunits = u;
  }
}

bool Translator::open(uint64_t handle, Obj& ob) {
  const uint32_t* at = where.find(handle);
  // A handle not in the map is no error: lists may name objects that are gone, and a chain ends
  // there.
  if (!at) return false;
  step();
  size_t off = *at;
  // The size fields take at most 6 bytes for the object size and 9 for the handle size, 15 in all.
  // The object's own bytes can only be asked for once its size is known.
  S.need(off, 16);  // the size fields
  BitReader r(S.objects + off, S.objectsSize - off);
  uint32_t size = r.MS();
  uint64_t hsize = 0;
  if (ver >= 24) hsize = r.UMC();
  size_t start = r.pos() / 8;
  if (size > S.objectsSize - off - start) dwgCorrupt();
  S.need(off + start, size);
  // Callers may reuse an Obj, so everything left from an earlier object is reset.
  ob = Obj();
  ob.d = BitReader(S.objects + off + start, size);
  ob.d.ver = ver;
  if (ver >= 24) {
    // From R2010 on a two-bit code picks the form of the type: 0 is one byte, 1 one byte counted
    // from 0x1F0, so that byte 4 means type 500, and otherwise 16 bits.
    unsigned code = ob.d.BB();
    if (code == 0) ob.type = ob.d.RC();
    else if (code == 1) ob.type = ob.d.RC() + 0x1F0;
    else ob.type = ob.d.RS();
  } else {
    ob.type = static_cast<uint16_t>(ob.d.BS());
  }
  size_t hstart = 0;
  if (ver >= 24) {
    if (hsize > uint64_t(size) * 8) dwgCorrupt();
    // From R2010 on the size of the handle stream is stored and counted back from the end: 100
    // bytes with 40 bits of handles put its start at bit 760.
    hstart = size_t(size) * 8 - static_cast<size_t>(hsize);
  } else if (ver >= 15) {
    hstart = ob.d.RL();
    ob.bitsizeRead = true;
  }
  if (ver >= 15) {
    if (hstart > ob.d.end()) dwgCorrupt();
    // h is copied before d is limited. The data then ends where the handles begin, while h can
    // still read to the end of the object.
    ob.h = ob.d;
    ob.h.seek(hstart);
    ob.d.limit(hstart);
    ob.bitsizeRead = true;
  }
  if (ver >= 21) {
    ob.s = ob.d;
    ob.s.wide = true;
    ob.d.wide = true;
    // The string stream ends where the handles start, and is found backwards from there as in
    // readClasses.
    size_t e = hstart;
    if (e == 0) dwgCorrupt();
    e -= 1;
    ob.s.seek(e);
    if (ob.s.B()) {
      if (e < 16) dwgCorrupt();
      e -= 16;
      ob.s.seek(e);
      size_t n = ob.s.RS();
      if (n & 0x8000) {
        if (e < 16) dwgCorrupt();
        e -= 16;
        ob.s.seek(e);
        n = (n & 0x7FFF) | (size_t(ob.s.RS()) << 15);
      }
      if (n > e) dwgCorrupt();
      ob.s.seek(e - n);
      // Without the flag bit strStream stays false, and Obj::TV reads from d.
      ob.strStream = true;
    }
  }
  ob.handle = ob.d.H().value;
  // extended data: skipped
  for (;;) {
    // Each block gives its byte count, an application handle and that many bytes; a count of 0
    // ends the list. Skipping it leaves d at the common data, where objectCommon or entityCommon
    // go on.
    unsigned n = static_cast<uint16_t>(ob.d.BS());
    if (n == 0) break;
    ob.d.H();
    ob.d.skipBits(size_t(n) * 8);
  }
  return true;
}

void Translator::objectCommon(Obj& ob) {
  if (ver <= 14) {
    // R13 and R14 store the start of the handles here, not ahead of the object's handle, so open()
    // cannot set h and it is invalid until this has run.
    size_t hstart = ob.d.RL();
    if (hstart > ob.d.end()) dwgCorrupt();
    ob.h = ob.d;
    ob.h.seek(hstart);
  }
  ob.reactors = static_cast<uint32_t>(ob.d.BL());
  // Before R2004 there is no such flag and the dictionary handle is always stored, which the
  // default of false says.
  if (ver >= 18) ob.xdicMissing = ob.d.B();
  if (ver >= 27) ob.d.B();
}

void Translator::objectHandles(Obj& ob) {
  ob.owner = ob.ref();
  // A handle takes at least 8 bits, so a count above that is damage and is caught before the loop
  // runs.
  if (ob.reactors > ob.h.left() / 8) dwgCorrupt();
  for (uint32_t i = 0; i < ob.reactors; ++i) ob.h.H();
  if (!ob.xdicMissing) ob.h.H();
}

void Translator::entityCommon(Obj& ob) {
  BitReader& d = ob.d;
  if (d.B()) {
    // Byte count of a stored preview picture, in a longer form from R2010 on. The picture is
    // skipped.
    uint64_t n = ver >= 24 ? d.BLL() : d.RL();
    if (n > d.left() / 8) dwgCorrupt();
    d.skipBits(static_cast<size_t>(n) * 8);
  }
  if (ver <= 14) {
    // As in objectCommon: R13 and R14 tell only here where the handles start.
    size_t hstart = d.RL();
    if (hstart > d.end()) dwgCorrupt();
    ob.h = d;
    ob.h.seek(hstart);
  }
  ob.entmode = d.BB();
  ob.reactors = static_cast<uint32_t>(d.BL());
  if (ver >= 18) ob.xdicMissing = d.B();
  if (ver >= 27) d.B();
  if (ver <= 14) ob.bylayerlt = d.B();
  // From R2004 on blocks list their entities, so there are no links to read; true makes
  // entityHandles skip them.
  ob.nolinks = ver >= 18 ? true : d.B();
  if (ver >= 18) {
    ob.color = d.ENC();
  } else {
    ob.color.index = d.BS();
  }
  d.BD();  // linetype scale
  if (ver >= 15) {
    // In the two-bit flags here and below, 3 means that a handle follows in the handle stream;
    // entityHandles tests for that.
    ob.ltflags = d.BB();
    ob.psflags = d.BB();
  }
  if (ver >= 21) {
    ob.matflags = d.BB();
    d.RC();
  }
  if (ver >= 24) {
    ob.fullvs = d.B();
    ob.facevs = d.B();
    ob.edgevs = d.B();
  }
  ob.invisible = d.BS();
  if (ver >= 15) ob.lineweight = lineWeight(d.RC());
  else ob.lineweight = -1;
}

void Translator::entityHandles(Obj& ob) {
  // Only mode 0 stores the owner. Reading it in another mode would take the first reactor or the
  // layer for it and shift every handle after it.
  if (ob.entmode == 0) ob.owner = ob.ref();
  if (ob.reactors > ob.h.left() / 8) dwgCorrupt();
  for (uint32_t i = 0; i < ob.reactors; ++i) ob.h.H();
  if (!ob.xdicMissing) ob.h.H();
  if (ver <= 14) {
    // R13 and R14 keep layer and linetype before the links, later releases after them; hence the
    // two places.
    ob.layer = ob.ref();
    if (!ob.bylayerlt) ob.ltype = ob.ref();
  }
  if (ver <= 15 && !ob.nolinks) {
    ob.ref();  // previous
    ob.next = ob.ref();
  } else {
    // Without links the next entity is the one with the following handle: 0x51 after 0x50.
    ob.next = ob.handle + 1;
  }
  // The handle must be taken from this stream here, before the layer. bookColor opens the colour
  // in an Obj of its own, so this entity's readers stay where they are.
  if (ob.color.book) ob.color.truecolor = bookColor(ob.ref());
  if (ver >= 15) {
    ob.layer = ob.ref();
    if (ob.ltflags == 3) ob.ltype = ob.ref();
  }
  if (ver >= 21 && ob.matflags == 3) ob.h.H();
  if (ver >= 15 && ob.psflags == 3) ob.h.H();
  if (ver >= 24) {
    if (ob.fullvs) ob.h.H();
    if (ob.facevs) ob.h.H();
    if (ob.edgevs) ob.h.H();
  }
}

std::vector<uint64_t> Translator::control(uint64_t handle, int type, std::vector<uint64_t>* extra) {
  std::vector<uint64_t> list;
  // Always two elements, even when the control object cannot be read, because readTables swaps and
  // indexes them without asking.
  if (extra) extra->assign(2, 0);
  Obj ob;
  if (!handle || !open(handle, ob) || ob.type != type) return list;
  objectCommon(ob);
  int32_t n = ob.d.BL();
  // A table cannot hold more entries than the file has objects, which bounds the loop below.
  if (n < 0 || size_t(n) > where.size()) dwgCorrupt();
  objectHandles(ob);
  for (int32_t i = 0; i < n; ++i) {
    uint64_t h = ob.ref();
    if (h) list.push_back(h);
  }
  // Some control objects name two special entries after the list. A stream that has already ended
  // gives 0, which openEntry refuses.
  if (extra)
    for (int i = 0; i < 2; ++i) (*extra)[i] = ob.h.left() >= 8 ? ob.ref() : 0;
  return list;
}

int32_t Translator::bookColor(uint64_t handle) {
  auto it = bookColors.find(handle);
  if (it != bookColors.end()) return it->second;
  int32_t rgb = -1;
  Obj ob;
  if (open(handle, ob)) {
    objectCommon(ob);
    rgb = ob.d.CMC(ob.strStream ? &ob.s : nullptr).truecolor;
  }
  // A colour that was not found is stored as -1 too, so it is not searched for again.
  bookColors.emplace(handle, rgb);
  return rgb;
}

// Table entries start alike: name, the 64-flag, xref index, xref dependence.
struct EntryStart {
  std::string name;
  bool referenced = false, xrefdep = false;
};

EntryStart entryStart(Obj& ob) {
  EntryStart e;
  // The order is that of the file; with strings inside the data, reading the name also moves d to
  // the flag behind it.
  e.name = ob.TV();
  e.referenced = ob.d.B();
  if (ob.d.ver < 21) ob.d.BS();  // xref index (R2007 and later keep none)
  e.xrefdep = ob.d.B();
  return e;
}

void Translator::readTables() {
  // linetypes
  std::vector<uint64_t> ltExtra;
  std::vector<uint64_t> lts = control(hv.ltypeControl, 56, &ltExtra);
  std::vector<uint64_t> ltAll = ltExtra;  // by-block and by-layer first, as DXF lists them
  // control() returned the two special linetypes in file order; the output wants them the other
  // way round.
  std::swap(ltAll[0], ltAll[1]);
  ltAll.insert(ltAll.end(), lts.begin(), lts.end());
  for (uint64_t h : ltAll) {
    Obj ob;
    if (!openEntry(h, 57, ob)) continue;
    LtypeInfo t;
    t.handle = ob.handle;
    t.name = entryStart(ob).name;
    t.description = ob.TV();
    // The name is copied into the map before the entry is moved away on the next line; the other
    // tables below keep the same order.
    ltypeName[t.handle] = t.name;
    ltypes.push_back(std::move(t));
  }
  for (uint64_t h : control(hv.layerControl, 50, nullptr)) {
    Obj ob;
    if (!openEntry(h, 51, ob)) continue;
    LayerInfo l;
    l.handle = ob.handle;
    EntryStart e = entryStart(ob);
    l.name = e.name;
    bool off = false;
    if (ver <= 14) {
      // Declarators are evaluated from left to right, so the bits are read in the order written
      // here.
      bool frozen = ob.d.B(), on = ob.d.B(), frozenNew = ob.d.B(), locked = ob.d.B();
      l.flags = (frozen ? 1 : 0) | (frozenNew ? 2 : 0) | (locked ? 4 : 0);
      off = !on;
    } else {
      int f = ob.d.BS();
      // From R2000 on one number packs all: 1 frozen, 2 off, 4 frozen in new viewports, 8 locked,
      // 16 plotted, and five bits of line weight index. 0x3B1 means frozen and plotted with index
      // 29, so weight -1.
      l.flags = (f & 1 ? 1 : 0) | (f & 4 ? 2 : 0) | (f & 8 ? 4 : 0);
      off = f & 2;
      l.plot = f & 16;
      l.lineweight = lineWeight((f >> 5) & 0x1F);
    }
    if (e.xrefdep) l.flags |= 16;
    Rgb c = ob.d.CMC(ob.strStream ? &ob.s : nullptr);
    // DXF marks a layer that is off by a negative colour: 7 becomes -7.
    l.color = off ? static_cast<int16_t>(-std::abs(c.index)) : c.index;
    l.truecolor = c.truecolor;
    objectHandles(ob);
    // Handles in front of the linetype, which must be passed over in the number the release
    // stores.
    ob.h.H();  // external reference block
    if (ver >= 15) ob.h.H();
    if (ver >= 21) ob.h.H();
    l.ltype = ob.ref();
    layerName[l.handle] = l.name;
    layers.push_back(std::move(l));
  }
  for (uint64_t h : control(hv.styleControl, 52, nullptr)) {
    Obj ob;
    if (!openEntry(h, 53, ob)) continue;
    StyleInfo st;
    st.handle = ob.handle;
    EntryStart e = entryStart(ob);
    st.name = e.name;
    bool shape = ob.d.B(), vertical = ob.d.B();
    // DXF flags: 1 for a shape file, 4 for vertical text, 16 for an entry that depends on an
    // external reference.
    st.flags = (shape ? 1 : 0) | (vertical ? 4 : 0) | (e.xrefdep ? 16 : 0);
    st.height = ob.d.BD();
    st.width = ob.d.BD();
    st.oblique = ob.d.BD();
    st.gen = ob.d.RC();
    st.last = ob.d.BD();
    st.font = ob.TV();
    st.bigfont = ob.TV();
    styleName[st.handle] = st.name;
    styles.push_back(std::move(st));
  }
  std::vector<uint64_t> spaces;
  std::vector<uint64_t> bl = control(hv.blockControl, 48, &spaces);
  modelSpace = spaces[0];
  paperSpace = spaces[1];
  // The two spaces come first, so an index of 2 or more means an entry of the block table proper.
  // The numbering below depends on that.
  std::vector<uint64_t> all = {modelSpace, paperSpace};
  all.insert(all.end(), bl.begin(), bl.end());
  int layouts = 0;
  for (size_t bi = 0; bi < all.size(); ++bi) {
    uint64_t h = all[bi];
    Obj ob;
    if (!openEntry(h, 49, ob)) continue;
    BlockInfo b;
    b.handle = ob.handle;
    EntryStart e = entryStart(ob);
    b.name = e.name;
    // the file keeps anonymous names without their number: DXF numbers them by their place in the table
    // (the further paper-space layouts not counted), and the further layouts from 0
    if (bi >= 2) {
      // Entries "*D", "*Paper_Space" and "*U" at indexes 2, 3 and 4 become "*D2", "*Paper_Space0"
      // and "*U3": the layout takes its own counter and is subtracted from the later index.
      if (lowerName(b.name) == "*paper_space") b.name += std::to_string(layouts++);
      else if (b.name.size() == 2 && b.name[0] == '*') b.name += std::to_string(bi - layouts);
    }
    bool anon = ob.d.B(), atts = ob.d.B(), xref = ob.d.B(), overlay = ob.d.B();
    b.flags = (anon ? 1 : 0) | (atts ? 2 : 0) | (xref ? 4 : 0) | (overlay ? 8 : 0) | (e.xrefdep ? 16 : 0);
    if (ver >= 15) ob.d.B();
    int32_t owned = 0;
    if (ver >= 18 && !xref && !overlay) {
      owned = ob.d.BL();
      // Checked here because the count is used to reserve memory once the handles are reached.
      if (owned < 0 || size_t(owned) > where.size()) dwgCorrupt();
    }
    ob.d.B3D(b.base);
    b.xref = ob.TV();
    size_t inserts = 0;
    // The marks for the block's inserts are a run of nonzero bytes ended by a zero; they lie in
    // front of the description and have to be read through.
    if (ver >= 15) {
      while (ob.d.RC() != 0) ++inserts;
      b.description = ob.TV();
      int32_t preview = ob.d.BL();
      if (preview < 0 || size_t(preview) > ob.d.left() / 8) dwgCorrupt();
      ob.d.skipBits(size_t(preview) * 8);
    }
    objectHandles(ob);
    ob.h.H();  // external reference block
    b.blockEnt = ob.ref();
    // The same conditions decide whether the file stores these two handles; reading them for an
    // external reference would take the wrong ones for all that follow.
    if (ver <= 15 && !xref && !overlay) {
      b.first = ob.ref();
      b.last = ob.ref();
    }
    if (ver >= 18) {
      // Compared with the handles that can still follow, at least 8 bits each.
      if (size_t(owned) > ob.h.left() / 8) dwgCorrupt();
      b.owned.reserve(owned);
      for (int32_t i = 0; i < owned; ++i) b.owned.push_back(ob.ref());
    }
    // Comes after the entity handles, so it is only found when exactly owned of them were read.
    b.endblk = ob.ref();
    blockName[b.handle] = b.name;
    blocks.push_back(std::move(b));
  }
}

void Translator::emitHeader() {
  o.zero("SECTION");
  o.str(2, "HEADER");
  o.str(9, "$ACADVER");
  o.str(1, S.acadver);
  o.str(9, "$DWGCODEPAGE");
  o.str(3, codePageName(S.codepage));
  o.str(9, "$INSBASE");
  o.pt(10, hv.insbase);
  o.str(9, "$EXTMIN");
  o.pt(10, hv.extmin);
  o.str(9, "$EXTMAX");
  o.pt(10, hv.extmax);
  o.str(9, "$LIMMIN");
  // Limits are two-dimensional, so no group 30 is written.
  o.pt(10, hv.limmin, 2);
  o.str(9, "$LIMMAX");
  o.pt(10, hv.limmax, 2);
  o.str(9, "$HANDSEED");
  o.handle(5, hv.handseed);
  o.str(9, "$TILEMODE");
  o.i16(70, hv.tilemode);
  // A negative value means the file gave no usable measurement, and the variable is left out.
  if (S.measurement >= 0) {
    o.str(9, "$MEASUREMENT");
    o.i16(70, S.measurement);
  }
  if (hv.insunits >= 0) {
    o.str(9, "$INSUNITS");
    o.i16(70, hv.insunits);
  }
  o.zero("ENDSEC");
}

void Translator::emitTables() {
  o.zero("SECTION");
  o.str(2, "TABLES");
  o.zero("TABLE");
  o.str(2, "LTYPE");
  for (const LtypeInfo& t : ltypes) {
    o.zero("LTYPE");
    o.str(2, t.name);
    o.handle(5, t.handle);
    o.str(3, t.description);
  }
  o.zero("ENDTAB");
  o.zero("TABLE");
  o.str(2, "LAYER");
  for (const LayerInfo& l : layers) {
    o.zero("LAYER");
    o.str(2, l.name);
    o.handle(5, l.handle);
    o.i16(70, l.flags);
    o.i16(62, l.color);
    // True colours are not negative, so -1 means that only the index applies.
    if (l.truecolor >= 0) o.i32(420, l.truecolor);
    // The linetype is looked up only now; a handle without an entry gives an empty name.
    o.str(6, nameOf(ltypeName, l.ltype));
    o.boolean(290, l.plot);
    o.i16(370, l.lineweight);
  }
  o.zero("ENDTAB");
  o.zero("TABLE");
  o.str(2, "STYLE");
  for (const StyleInfo& st : styles) {
    o.zero("STYLE");
    o.str(2, st.name);
    o.handle(5, st.handle);
    o.i16(70, st.flags);
    o.dbl(40, st.height);
    o.dbl(41, st.width);
    // DWG holds angles in radians, DXF here wants degrees.
    o.dbl(50, st.oblique * kToDeg);
    o.i16(71, st.gen);
    o.dbl(42, st.last);
    o.str(3, st.font);
    o.str(4, st.bigfont);
  }
  o.zero("ENDTAB");
  o.zero("TABLE");
  o.str(2, "BLOCK_RECORD");
  for (const BlockInfo& b : blocks) {
    o.zero("BLOCK_RECORD");
    o.str(2, b.name);
    o.handle(5, b.handle);
  }
  o.zero("ENDTAB");
  o.zero("ENDSEC");
}

void Translator::emitBlocks() {
  o.zero("SECTION");
  o.str(2, "BLOCKS");
  for (const BlockInfo& b : blocks) {
    o.zero("BLOCK");
    o.handle(5, b.blockEnt);
    o.handle(330, b.handle);
    o.str(2, b.name);
    o.i16(70, b.flags);
    o.pt(10, b.base);
    o.str(3, b.name);
    o.str(1, b.xref);
    if (!b.description.empty()) o.str(4, b.description);
    // The blocks of model and paper space are written empty, as their entities go to the ENTITIES
    // section below. Further layouts keep theirs here and count as paper space by the start of
    // their name.
    if (b.handle != modelSpace && b.handle != paperSpace)
      emitList(b, lowerName(b.name).rfind("*paper_space", 0) == 0);
    o.zero("ENDBLK");
    o.handle(5, b.endblk);
  }
  o.zero("ENDSEC");
  o.zero("SECTION");
  o.str(2, "ENTITIES");
  // Model space first, then paper space, whatever their order among the blocks.
  for (const BlockInfo& b : blocks)
    if (b.handle == modelSpace) emitList(b, false);
  for (const BlockInfo& b : blocks)
    if (b.handle == paperSpace) emitList(b, true);
  o.zero("ENDSEC");
  o.zero("EOF");
}

void Translator::emitList(const BlockInfo& b, bool paper) {
  if (ver >= 18) {
    for (uint64_t h : b.owned) entity(h, paper);
    return;
  }
  chain(b.first, b.last, paper);
}

// Entities linked from first to last (R13-R2000 lists and polyline vertices).
void Translator::chain(uint64_t first, uint64_t last, bool paper) {
  uint64_t h = first;
  while (h) {
    // Fetched before the test below, so the last entity is still written.
    uint64_t next = entity(h, paper);
    // If last never turns up, the chain ends at a handle that is not in the map, for which
    // readEntity answers 0, or when the steps run out.
    if (h == last) break;
    h = next;
    step();
  }
}

void Translator::commonGroups(Obj& ob, bool paper) {
  o.handle(5, ob.handle);
  o.str(8, nameOf(layerName, ob.layer));
  // When none of the branches applies, group 6 is left out, which in DXF means the linetype of the
  // layer.
  if (ver <= 14) {
    if (!ob.bylayerlt) o.str(6, nameOf(ltypeName, ob.ltype));
  } else if (ob.ltflags == 1) {
    o.str(6, "ByBlock");
  } else if (ob.ltflags == 2) {
    o.str(6, "Continuous");
  } else if (ob.ltflags == 3) {
    o.str(6, nameOf(ltypeName, ob.ltype));
  }
  o.i16(62, ob.color.index);
  if (ob.color.truecolor >= 0) o.i32(420, ob.color.truecolor);
  o.i16(370, ob.lineweight);
  if (ob.invisible & 1) o.i16(60, 1);
  // Either the list being written or the entity's own mode puts it in paper space.
  if (paper || ob.entmode == 1) o.i16(67, 1);
}

// DXF names of the entity types with fixed numbers.
const char* fixedName(int t) {
  switch (t) {
    case 1: return "TEXT";
    case 2: return "ATTRIB";
    case 3: return "ATTDEF";
    case 7: case 8: return "INSERT";
    case 10: case 11: case 12: case 13: case 14: return "VERTEX";
    case 15: case 16: case 29: case 30: return "POLYLINE";
    case 17: return "ARC";
    case 18: return "CIRCLE";
    case 19: return "LINE";
    case 20: case 21: case 22: case 23: case 24: case 25: case 26: return "DIMENSION";
    case 27: return "POINT";
    case 28: return "3DFACE";
    case 31: return "SOLID";
    case 32: return "TRACE";
    case 33: return "SHAPE";
    case 34: return "VIEWPORT";
    case 35: return "ELLIPSE";
    case 36: return "SPLINE";
    case 37: return "REGION";
    case 38: return "3DSOLID";
    case 39: return "BODY";
    case 40: return "RAY";
    case 41: return "XLINE";
    case 43: return "OLEFRAME";
    case 44: return "MTEXT";
    case 45: return "LEADER";
    case 46: return "TOLERANCE";
    case 47: return "MLINE";
    case 74: return "OLE2FRAME";
    case 77: return "LWPOLYLINE";
    case 78: return "HATCH";
    // Block starts, block ends and sequence ends have numbers but no name here, so readEntity can
    // tell them from entities to write; it names a sequence end itself when asked to.
    default: return nullptr;
  }
}

// Spline flags for points in one plane (8) or on one line (8 | 16).
int flatness(const std::vector<double>& p) {
  size_t n = p.size() / 3;
  if (n < 2) return 8;
  // Coordinates are taken relative to the first point, so that a drawing far from the origin does
  // not lose precision.
  auto at = [&](size_t i, int a) { return p[3 * i + a] - p[a]; };
  double scale = 0;
  for (size_t i = 1; i < n; ++i)
    for (int a = 0; a < 3; ++a) scale = std::max(scale, std::fabs(at(i, a)));
  if (scale == 0) return 8 | 16;
  // The tolerance grows with the size of the curve: an extent of 1000 allows a deviation of 1e-7.
  double tol = scale * 1e-10;
  // the farthest point from the first gives a direction; a point off that line gives the plane
  size_t far = 1;
  double best = 0;
  for (size_t i = 1; i < n; ++i) {
    double l = at(i, 0) * at(i, 0) + at(i, 1) * at(i, 1) + at(i, 2) * at(i, 2);
    if (l > best) best = l, far = i;
  }
  double u[3] = {at(far, 0), at(far, 1), at(far, 2)};
  double ul = std::sqrt(best);
  double nrm[3] = {0, 0, 0};
  double nl = 0;
  // Each cross product is as long as the chosen direction times the point's distance from that
  // line. The longest one belongs to the point farthest off the line and serves as the normal.
  for (size_t i = 1; i < n; ++i) {
    double c[3] = {u[1] * at(i, 2) - u[2] * at(i, 1), u[2] * at(i, 0) - u[0] * at(i, 2),
                   u[0] * at(i, 1) - u[1] * at(i, 0)};
    double l = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    if (l > nl) nl = l, nrm[0] = c[0], nrm[1] = c[1], nrm[2] = c[2];
  }
  // Dividing by the length of the direction turns it back into a distance. If even the farthest
  // point is within the tolerance, all lie on one line.
  if (nl / ul <= tol) return 8 | 16;
  for (size_t i = 1; i < n; ++i) {
    // Distance from the plane through the first point. (0,0,0), (1,0,0), (0,1,0) give 8; adding
    // (0,0,1), which lies 1 off that plane, gives 0.
    double dist = (nrm[0] * at(i, 0) + nrm[1] * at(i, 1) + nrm[2] * at(i, 2)) / nl;
    if (std::fabs(dist) > tol) return 0;
  }
  return 8;
}

// An entity that cannot be read is left out (its groups taken back); the file fails when most are.
uint64_t Translator::entity(uint64_t handle, bool paper, bool seqend) {
  size_t mark = out.size();
  ++tried;
  try {
    return readEntity(handle, paper, seqend);
  } catch (const DwgError& e) {
    // A fatal error concerns the whole file, such as a page that cannot be unpacked, so leaving
    // out one entity would not help.
    if (e.fatal) throw;
    // Takes back everything since the mark, including vertices already written for a polyline.
    out.resize(mark);
    ++failed;
    // The link to the next entity is lost with the damaged one; the following handle is tried
    // instead, which keeps a chain going.
    return handle + 1;
  }
}

uint64_t Translator::readEntity(uint64_t handle, bool paper, bool seqend) {
  Obj ob;
  // Answers 0, which ends a chain.
  if (!open(handle, ob)) return 0;
  int t = ob.type;
  const char* name = fixedName(t);
  std::string cname;
  int ci = classType(t);
  if (!name && ci >= 0 && classes[ci].entity) {
    cname = classes[ci].dxfname;
    // name now points into cname, which therefore must not change until the name has been written.
    name = cname.c_str();
    // Entities known by class name are sent to the cases of the fixed numbers. 1000 and 1001 lie
    // apart from the fixed types: the first is an image, the second any other class, written with
    // common groups only.
    if (cname == "LWPOLYLINE") t = 77;
    else if (cname == "HATCH") t = 78;
    else if (cname == "IMAGE") t = 1000;
    else t = 1001;
  }
  // A sequence end is written only when a polyline asks for its own; met in a list it is passed
  // over.
  if (t == 6 && seqend) name = "SEQEND";
  if (!name || t == 2 || t == 4 || t == 5 || (t == 6 && !seqend)) {
    // not an entity of a list (attributes and block ends are served with their owners)
    if (name || (t >= 1 && t <= 47)) {
      // Nothing is written for these, but the common data must be read to learn the next entity of
      // a chain.
      entityCommon(ob);
      entityHandles(ob);
      return ob.next;
    }
    return handle + 1;
  }
  entityCommon(ob);
  BitReader& d = ob.d;
  double p[3] = {0, 0, 0}, q[3] = {0, 0, 0}, ext[3] = {0, 0, 1};
  double thick = 0;
  // The type group has to come first, as it starts the entity in DXF. If reading fails later,
  // entity() removes it again.
  o.zero(name);
  // the entity's own groups go to a scratch run, written once the handles are read
  struct Deferred {
    int kind = 0;  // 1 text style, 2 block, 3 dimension style and block
  } ref;
  std::string scratch;
  GroupOut g(scratch, false);
  int16_t attribs = 0;
  int32_t owned = 0;
  switch (t) {
    case 1:
    case 3: {
      double elev = 0, ins[2], al[2], obl = 0, rot = 0, h = 0, w = 1;
      int gen = 0, ha = 0, va = 0;
      bool hasAlign = true;
      if (ver >= 15) {
        // A set bit means the field is left out and keeps its default. With 0xFF only the
        // insertion point, extrusion, thickness, height and text are stored.
        uint8_t df = d.RC();
        if (!(df & 1)) elev = d.RD();
        d.R2D(ins);
        if (!(df & 2)) {
          // The alignment point is coded against the insertion point, so equal coordinates take
          // two bits each.
          al[0] = d.DD(ins[0]);
          al[1] = d.DD(ins[1]);
        } else {
          hasAlign = false;
        }
        d.BE(ext);
        thick = d.BT();
        if (!(df & 4)) obl = d.RD();
        if (!(df & 8)) rot = d.RD();
        h = d.RD();
        if (!(df & 0x10)) w = d.RD();
        text = ob.TV();
        if (!(df & 0x20)) gen = d.BS();
        if (!(df & 0x40)) ha = d.BS();
        if (!(df & 0x80)) va = d.BS();
      } else {
        elev = d.BD();
        d.R2D(ins);
        d.R2D(al);
        d.B3D(ext);
        thick = d.BD();
        obl = d.BD();
        rot = d.BD();
        h = d.BD();
        w = d.BD();
        text = ob.TV();
        gen = d.BS();
        ha = d.BS();
        va = d.BS();
        // the point is always there; DXF gives it only for an aligned text
        hasAlign = ha != 0 || va != 0;
      }
      if (t == 3) {
        ob.TV();  // tag
        d.BS();
        d.RC();
        if (ver >= 21) d.B();
        ob.TV();  // prompt
      }
      g.dbl(10, ins[0]), g.dbl(20, ins[1]), g.dbl(30, elev);
      g.dbl(40, h);
      g.str(1, text);
      g.dbl(50, rot * kToDeg);
      g.dbl(41, w);
      g.dbl(51, obl * kToDeg);
      g.i16(71, gen);
      g.i16(72, ha);
      if (hasAlign) g.dbl(11, al[0]), g.dbl(21, al[1]), g.dbl(31, elev);
      // The vertical alignment has code 74 in an attribute definition but 73 in a text.
      g.i16(t == 3 ? 74 : 73, va);
      ref.kind = 1;
      break;
    }
    case 7:
    case 8: {
      d.B3D(p);
      double sc[3] = {1, 1, 1};
      if (ver >= 15) {
        // The code tells how much of the scale is stored: 3 nothing, 1 only y and z, 2 one factor
        // for all, 0 the x factor and the others with x as default. Code 0 with x = 2 and two
        // defaults gives (2, 2, 2).
        switch (d.BB()) {
          case 3: break;
          case 1:
            sc[1] = d.DD(1.0);
            sc[2] = d.DD(1.0);
            break;
          case 2: sc[0] = sc[1] = sc[2] = d.RD(); break;
          default:
            sc[0] = d.RD();
            sc[1] = d.DD(sc[0]);
            sc[2] = d.DD(sc[0]);
            break;
        }
      } else {
        d.B3D(sc);
      }
      double rot = d.BD();
      d.B3D(ext);
      bool has = d.B();
      // The count is not used but must be read, as the column and row fields come after it.
      if (ver >= 18 && has) d.BL();
      attribs = has ? 1 : 0;
      int cols = 1, rows = 1;
      double cs = 0, rs = 0;
      if (t == 8) {
        cols = d.BS();
        rows = d.BS();
        cs = d.BD();
        rs = d.BD();
      }
      if (attribs) g.i16(66, 1);
      g.pt(10, p);
      g.dbl(41, sc[0]), g.dbl(42, sc[1]), g.dbl(43, sc[2]);
      g.dbl(50, rot * kToDeg);
      if (t == 8) {
        g.i16(70, cols), g.i16(71, rows);
        g.dbl(44, cs), g.dbl(45, rs);
      }
      ref.kind = 2;
      break;
    }
    case 10: {
      int fl = d.RC();
      d.B3D(p);
      double sw = d.BD(), ew;
      // A negative start width says that both widths are equal and no end width is stored: -0.5
      // gives 0.5 and 0.5.
      if (sw < 0) sw = ew = -sw;
      else ew = d.BD();
      double bulge = d.BD();
      if (ver >= 24) d.BL();
      double tan = d.BD();
      g.pt(10, p);
      g.dbl(40, sw), g.dbl(41, ew), g.dbl(42, bulge);
      g.i16(70, fl);
      g.dbl(50, tan * kToDeg);
      break;
    }
    case 11:
    case 12:
    case 13: {
      int fl = d.RC();
      d.B3D(p);
      g.pt(10, p);
      g.i16(70, fl);
      break;
    }
    case 14: {
      int idx[4];
      for (int& i : idx) i = d.BS();
      g.pt(10, p);
      // This vertex is a face of a polyface mesh, flag 128; it holds vertex indexes instead of a
      // position, so the point stays at the origin.
      g.i16(70, 128);
      for (int i = 0; i < 4; ++i) g.i16(71 + i, idx[i]);
      break;
    }
    case 15: {
      int fl = d.BS(), curve = d.BS();
      double sw = d.BD(), ew = d.BD();
      thick = d.BT();
      double elev = d.BD();
      d.BE(ext);
      // From R2004 on this count says how many vertex handles follow, and is checked when they are
      // read after the switch.
      if (ver >= 18) owned = d.BL();
      g.i16(66, 1);
      g.dbl(10, 0), g.dbl(20, 0), g.dbl(30, elev);
      g.i16(70, fl);
      g.dbl(40, sw), g.dbl(41, ew);
      g.i16(75, curve);
      break;
    }
    case 16: {
      int sf = d.RC(), cf = d.RC();
      if (ver >= 18) owned = d.BL();
      g.i16(66, 1);
      g.dbl(10, 0), g.dbl(20, 0), g.dbl(30, 0);
      // 8 marks a 3D polyline, 1 a closed one, 4 one with spline vertices: a closed, splined
      // polyline gets 13.
      g.i16(70, 8 | (cf & 1) | (sf ? 4 : 0));
      if (sf) g.i16(75, sf);
      break;
    }
    case 29: {
      int nv = d.BS(), nf = d.BS();
      if (ver >= 18) owned = d.BL();
      g.i16(66, 1);
      g.dbl(10, 0), g.dbl(20, 0), g.dbl(30, 0);
      g.i16(70, 64);
      g.i16(71, nv), g.i16(72, nf);
      break;
    }
    case 30: {
      int fl = d.BS(), curve = d.BS(), m = d.BS(), n = d.BS(), md = d.BS(), nd = d.BS();
      if (ver >= 18) owned = d.BL();
      g.i16(66, 1);
      g.dbl(10, 0), g.dbl(20, 0), g.dbl(30, 0);
      // Adds the polygon mesh bit, which the file expresses through the object type.
      g.i16(70, fl | 16);
      g.i16(71, m), g.i16(72, n), g.i16(73, md), g.i16(74, nd), g.i16(75, curve);
      break;
    }
    case 17:
    case 18: {
      d.B3D(p);
      double r = d.BD();
      thick = d.BT();
      d.BE(ext);
      g.pt(10, p);
      g.dbl(40, r);
      if (t == 17) {
        double a0 = d.BD(), a1 = d.BD();
        // Arc angles change from radians to degrees, whereas the ellipse parameters further down
        // stay as they are.
        g.dbl(50, a0 * kToDeg), g.dbl(51, a1 * kToDeg);
      }
      break;
    }
    case 19: {
      if (ver >= 15) {
        // One bit replaces both z values when they are zero. Start and end coordinates alternate,
        // as each end value uses its start value as default.
        bool zz = d.B();
        p[0] = d.RD();
        q[0] = d.DD(p[0]);
        p[1] = d.RD();
        q[1] = d.DD(p[1]);
        if (!zz) {
          p[2] = d.RD();
          q[2] = d.DD(p[2]);
        }
      } else {
        d.B3D(p);
        d.B3D(q);
      }
      thick = d.BT();
      d.BE(ext);
      g.pt(10, p);
      g.pt(11, q);
      break;
    }
    case 20: case 21: case 22: case 23: case 24: case 25: case 26: {
      if (ver >= 24) d.RC();
      d.B3D(ext);
      double mid[2];
      d.R2D(mid);
      double elev = d.BD();
      int f1 = d.RC();
      text = ob.TV();
      double trot = d.BD();
      d.BD();
      double tmp[3];
      d.B3D(tmp);
      d.BD();
      if (ver >= 15) {
        d.BS();
        d.BS();
        d.BD();
        d.BD();
      }
      if (ver >= 21) {
        d.B(), d.B(), d.B();
      }
      double p12[2];
      d.R2D(p12);
      // The kinds of dimension differ in the points they store. Each case keeps the one for group
      // 10 in def and reads the rest only to pass over them, so the order of the reads in each
      // case is essential.
      int dtype = 0;
      double def[3] = {0, 0, 0};
      switch (t) {
        case 20: {
          d.B3D(def);
          d.B3D(tmp), d.B3D(tmp);
          int f2 = d.RC();
          // 6 is an ordinate dimension, and 64 says that it measures x.
          dtype = 6 | (f2 & 1 ? 64 : 0);
          break;
        }
        case 21:
          d.B3D(tmp), d.B3D(tmp), d.B3D(def);
          d.BD(), d.BD();
          dtype = 0;
          break;
        case 22:
          d.B3D(tmp), d.B3D(tmp), d.B3D(def);
          d.BD();
          dtype = 1;
          break;
        case 23:
          d.B3D(def), d.B3D(tmp), d.B3D(tmp), d.B3D(tmp);
          dtype = 5;
          break;
        case 24: {
          double t2[2];
          d.R2D(t2);
          d.B3D(tmp), d.B3D(tmp), d.B3D(tmp), d.B3D(def);
          dtype = 2;
          break;
        }
        case 25:
          d.B3D(def), d.B3D(tmp);
          d.BD();
          dtype = 4;
          break;
        case 26:
          d.B3D(tmp), d.B3D(def);
          d.BD();
          dtype = 3;
          break;
      }
      dtype |= 32;
      // A clear bit means that the text was placed by the user. A linear dimension with the bit
      // clear gets 0 + 32 + 128 = 160.
      if (!(f1 & 1)) dtype |= 128;
      g.pt(10, def);
      g.dbl(11, mid[0]), g.dbl(21, mid[1]), g.dbl(31, elev);
      g.i16(70, dtype);
      g.str(1, text);
      g.dbl(53, trot * kToDeg);
      ref.kind = 3;
      break;
    }
    case 27: {
      d.B3D(p);
      thick = d.BT();
      d.BE(ext);
      double a = d.BD();
      g.pt(10, p);
      g.dbl(50, a * kToDeg);
      break;
    }
    case 28: {
      double c[4][3] = {};
      if (ver >= 15) {
        bool noflags = d.B(), zz = d.B();
        c[0][0] = d.RD(), c[0][1] = d.RD();
        if (!zz) c[0][2] = d.RD();
        // Each corner is coded against the one before it, so a triangle's repeated last corner
        // takes only six bits. That makes the order from 1 to 3 necessary.
        for (int k = 1; k < 4; ++k)
          for (int a = 0; a < 3; ++a) c[k][a] = d.DD(c[k - 1][a]);
        if (!noflags) d.BS();
      } else {
        for (auto& k : c) d.B3D(k);
        d.BS();
      }
      for (int k = 0; k < 4; ++k) g.pt(10 + k, c[k]);
      break;
    }
    case 31:
    case 32: {
      thick = d.BT();
      double elev = d.BD();
      double c[4][2];
      for (auto& k : c) d.R2D(k);
      d.BE(ext);
      // The corners are flat and share one elevation, which is repeated as the z of each.
      for (int k = 0; k < 4; ++k) g.dbl(10 + k, c[k][0]), g.dbl(20 + k, c[k][1]), g.dbl(30 + k, elev);
      break;
    }
    case 33: {
      d.B3D(p);
      double sc = d.BD(), rot = d.BD(), w = d.BD(), obl = d.BD();
      thick = d.BD();
      d.BS();
      d.B3D(ext);
      g.pt(10, p);
      g.dbl(40, sc), g.dbl(50, rot * kToDeg), g.dbl(41, w), g.dbl(51, obl * kToDeg);
      break;
    }
    case 35: {
      d.B3D(p);
      d.B3D(q);
      d.B3D(ext);
      double ratio = d.BD(), a0 = d.BD(), a1 = d.BD();
      g.pt(10, p);
      g.pt(11, q);
      g.dbl(40, ratio), g.dbl(41, a0), g.dbl(42, a1);
      break;
    }
    case 36: {
      int scenario = d.BL();
      int spacing = 0;
      if (ver >= 27) {
        // later releases say by flag whether the spline was made by fitting, and how its knots are spaced
        unsigned made = d.BL();
        spacing = d.BL();
        // The flags override the scenario read before, and the spacing test comes last: a value of
        // 15 selects control points even for a spline made by fitting.
        if (made & 1) scenario = 2;
        if (spacing == 15) scenario = 1;
      }
      bool fitData = scenario == 2, ctrlData = scenario == 1;
      int degree = d.BL();
      double fittol = 0, knottol = 0, ctrltol = 0, bt[3] = {0, 0, 0}, et[3] = {0, 0, 0};
      bool rational = false, closed = false, periodic = false, weight = false;
      int32_t nfit = 0, nknots = 0, nctrl = 0;
      // The fields that follow depend on the scenario, so with an unknown one nothing after it
      // could be read.
      if (!fitData && !ctrlData) dwgCorrupt();
      if (fitData) {
        fittol = d.BD();
        d.B3D(bt);
        d.B3D(et);
        nfit = d.BL();
      }
      if (ctrlData) {
        rational = d.B();
        closed = d.B();
        periodic = d.B();
        knottol = d.BD();
        ctrltol = d.BD();
        nknots = d.BL();
        nctrl = d.BL();
        weight = d.B();
      }
      // Each number takes at least two bits, so larger counts cannot be real; the test comes
      // before memory is allocated for them.
      if (nfit < 0 || nknots < 0 || nctrl < 0 || size_t(nfit) + nknots + nctrl > d.left() / 2) dwgCorrupt();
      std::vector<double> knots(nknots), ctrl(size_t(nctrl) * 3), w, fit(size_t(nfit) * 3);
      for (double& k : knots) k = d.BD();
      for (int32_t i = 0; i < nctrl; ++i) {
        d.B3D(&ctrl[3 * i]);
        if (weight) w.push_back(d.BD());
      }
      for (int32_t i = 0; i < nfit; ++i) d.B3D(&fit[3 * i]);
      // later releases keep only the fit data of such a spline: it is served as the cubic through the
      // points, as those releases' DXF has it
      if (fitData && ver >= 27 && degree == 3 &&
          cubicThroughPoints(fit, bt, et, spacing == 2 ? KnotSpacing::Uniform
                                          : spacing == 1 ? KnotSpacing::SqrtChord
                                                         : KnotSpacing::Chord,
                             knots, ctrl)) {
        // cubicThroughPoints has replaced knots and control points, so the counts are taken anew.
        // The fit points are not written, hence the 0 in group 74.
        nknots = static_cast<int32_t>(knots.size());
        nctrl = static_cast<int32_t>(ctrl.size() / 3);
        g.i16(70, flatness(ctrl));
        g.i16(71, degree);
        g.i16(72, nknots), g.i16(73, nctrl), g.i16(74, 0);
        for (double k : knots) g.dbl(40, k);
        for (int32_t i = 0; i < nctrl; ++i) g.pt(10, &ctrl[3 * i]);
        break;
      }
      // Adds the flatness to the stored flags: a closed spline in one plane gets 1 + 8 = 9.
      // Control points are preferred; the fit points serve when there are none.
      int fl = (closed ? 1 : 0) | (periodic ? 2 : 0) | (rational ? 4 : 0) | flatness(nctrl ? ctrl : fit);
      g.i16(70, fl);
      g.i16(71, degree);
      g.i16(72, nknots), g.i16(73, nctrl), g.i16(74, nfit);
      g.dbl(42, knottol), g.dbl(43, ctrltol), g.dbl(44, fittol);
      if (fitData) g.pt(12, bt), g.pt(13, et);
      for (double k : knots) g.dbl(40, k);
      for (double x : w) g.dbl(41, x);
      for (int32_t i = 0; i < nctrl; ++i) g.pt(10, &ctrl[3 * i]);
      for (int32_t i = 0; i < nfit; ++i) g.pt(11, &fit[3 * i]);
      break;
    }
    case 44: {
      d.B3D(p);
      d.B3D(ext);
      double xd[3];
      d.B3D(xd);
      double rw = d.BD();
      if (ver >= 21) d.BD();
      double h = d.BD();
      int attach = d.BS(), dir = d.BS();
      d.BD();
      d.BD();
      text = ob.TV();
      g.pt(10, p);
      g.dbl(40, h), g.dbl(41, rw);
      g.i16(71, attach), g.i16(72, dir);
      size_t at = 0;
      // DXF carries long text in pieces: all but the last go to group 3. 600 bytes make 250 and
      // 250 in group 3 and 100 in group 1; exactly 250 go to group 1 alone.
      while (text.size() - at > 250) {
        g.str(3, std::string_view(text).substr(at, 250));
        at += 250;
      }
      g.str(1, std::string_view(text).substr(at));
      g.pt(11, xd);
      ref.kind = 1;
      break;
    }
    case 45: {
      // Its own data is not read, so only the common groups are written. Handles still come out
      // right, as they have a reader of their own.
      break;
    }
    case 77: {
      int fl = static_cast<uint16_t>(d.BS());
      double cw = 0, elev = 0;
      // Each flag tells whether its field is stored: 4 constant width, 8 elevation, 2 thickness, 1
      // extrusion. The fields come in this order, not in that of the bits.
      if (fl & 4) cw = d.BD();
      if (fl & 8) elev = d.BD();
      if (fl & 2) thick = d.BD();
      if (fl & 1) d.B3D(ext);
      int32_t n = d.BL(), nb = 0, nid = 0, nw = 0;
      if (fl & 16) nb = d.BL();
      if (ver >= 24 && (fl & 1024)) nid = d.BL();
      if (fl & 32) nw = d.BL();
      // As with splines, each item takes at least two bits, which bounds the counts before memory
      // is allocated.
      if (n < 0 || nb < 0 || nw < 0 || nid < 0 || size_t(n) + nb + nw + nid > d.left() / 2) dwgCorrupt();
      std::vector<double> pts(size_t(n) * 2);
      for (int32_t i = 0; i < n; ++i) {
        // From R2000 on only the first point is stored in full; later ones are coded against the
        // point before, so they must be read in sequence.
        if (ver >= 15 && i > 0) {
          pts[2 * i] = d.DD(pts[2 * i - 2]);
          pts[2 * i + 1] = d.DD(pts[2 * i - 1]);
        } else {
          pts[2 * i] = d.RD();
          pts[2 * i + 1] = d.RD();
        }
      }
      std::vector<double> bulges(nb), widths(size_t(nw) * 2);
      for (double& b : bulges) b = d.BD();
      // Vertex identifiers are not written, but they lie between the bulges and the widths.
      for (int32_t i = 0; i < nid; ++i) d.BL();
      for (double& x : widths) x = d.BD();
      g.i32(90, n);
      // The closed and linetype flags have other bits in DXF: 512 becomes 1 and 256 becomes 128.
      g.i16(70, (fl & 512 ? 1 : 0) | (fl & 256 ? 128 : 0));
      if (fl & 4) g.dbl(43, cw);
      if (fl & 8) g.dbl(38, elev);
      for (int32_t i = 0; i < n; ++i) {
        g.dbl(10, pts[2 * i]), g.dbl(20, pts[2 * i + 1]);
        // nw counts pairs of widths. Lists shorter than n leave the remaining vertices without
        // these groups.
        if (i < nw) g.dbl(40, widths[2 * i]), g.dbl(41, widths[2 * i + 1]);
        if (i < nb) g.dbl(42, bulges[i]);
      }
      break;
    }
    case 78: {
      if (ver >= 18) {
        // Gradient data, read through but not written. Its name below must be taken as well: with
        // a separate string stream the next string would otherwise be used as the pattern name.
        d.BL();
        d.BL();
        d.BD();
        d.BD();
        d.BL();
        d.BD();
        int32_t nc = d.BL();
        if (nc < 0 || size_t(nc) > d.left() / 8) dwgCorrupt();
        for (int32_t i = 0; i < nc; ++i) {
          d.BD();
          d.CMC(ob.strStream ? &ob.s : nullptr);
        }
        ob.TV();
      }
      double elev = d.BD();
      d.B3D(ext);
      std::string pname = ob.TV();
      bool solid = d.B();
      d.B();
      int32_t paths = d.BL();
      if (paths < 0 || size_t(paths) > d.left()) dwgCorrupt();
      // The boundary is not written, but style and pattern type lie behind it, so every path must
      // be decoded to reach them.
      for (int32_t i = 0; i < paths; ++i) {
        int32_t pf = d.BL();
        // Bit 2 marks a path stored as a polyline; without it the path is a list of separate
        // edges.
        if (!(pf & 2)) {
          int32_t segs = d.BL();
          if (segs < 0 || size_t(segs) > d.left()) dwgCorrupt();
          for (int32_t k = 0; k < segs; ++k) {
            double t2[2];
            switch (d.RC()) {
              case 1: d.R2D(t2), d.R2D(t2); break;
              case 2: d.R2D(t2), d.BD(), d.BD(), d.BD(), d.B(); break;
              case 3: d.R2D(t2), d.R2D(t2), d.BD(), d.BD(), d.BD(), d.B(); break;
              case 4: {
                d.BL();
                bool rat = d.B();
                d.B();
                int32_t nk = d.BL(), np = d.BL();
                if (nk < 0 || np < 0 || size_t(nk) + np > d.left()) dwgCorrupt();
                for (int32_t j = 0; j < nk; ++j) d.BD();
                for (int32_t j = 0; j < np; ++j) {
                  d.R2D(t2);
                  if (rat) d.BD();
                }
                if (ver >= 24) {
                  int32_t nf = d.BL();
                  if (nf < 0 || size_t(nf) > d.left()) dwgCorrupt();
                  for (int32_t j = 0; j < nf; ++j) d.R2D(t2);
                  if (nf > 0) d.R2D(t2), d.R2D(t2);
                }
                break;
              }
              // An unknown kind of edge has an unknown length, so reading cannot go on behind it.
              default: dwgCorrupt();
            }
          }
        } else {
          bool bulges = d.B();
          d.B();
          int32_t n = d.BL();
          if (n < 0 || size_t(n) > d.left()) dwgCorrupt();
          for (int32_t k = 0; k < n; ++k) {
            double t2[2];
            d.R2D(t2);
            if (bulges) d.BD();
          }
        }
        d.BL();  // boundary objects
      }
      int style = d.BS(), ptype = d.BS();
      g.dbl(10, 0), g.dbl(20, 0), g.dbl(30, elev);
      g.str(2, pname);
      g.i16(70, solid ? 1 : 0);
      // Gives the number of paths in the file, though the paths themselves do not follow.
      g.i32(91, paths);
      g.i16(75, style);
      g.i16(76, ptype);
      break;
    }
    case 1000: {
      d.BL();
      double u[3], v[3], sz[2];
      d.B3D(p);
      d.B3D(u);
      d.B3D(v);
      d.R2D(sz);
      g.pt(10, p);
      g.pt(11, u);
      g.pt(12, v);
      g.dbl(13, sz[0]), g.dbl(23, sz[1]);
      break;
    }
    default:
      break;
  }
  // Runs after the data, whose flags decide which handles exist, and has to come before the ref()
  // calls below, as the type's own handles follow the common ones.
  entityHandles(ob);
  uint64_t refHandle = 0;
  if (ref.kind == 1 || ref.kind == 2) refHandle = ob.ref();
  // The style's handle precedes the block's and is skipped, so that ref() returns the block with
  // the dimension's picture.
  if (ref.kind == 3) {
    ob.h.H();  // dimension style
    refHandle = ob.ref();
  }
  commonGroups(ob, paper);
  if (thick != 0) o.dbl(39, thick);
  // The groups collected during the switch follow the common ones here; the names behind them
  // needed the handles first.
  o.raw(scratch);
  if (ref.kind == 1) o.str(7, nameOf(styleName, refHandle));
  if (ref.kind == 2 || ref.kind == 3) o.str(2, nameOf(blockName, refHandle));
  // The default direction (0, 0, 1) is left out, as readers assume it.
  if (ext[0] != 0 || ext[1] != 0 || ext[2] != 1) o.pt(210, ext);
  (void)attribs;

  // polyline vertices and their end: first and last vertex (R13-R2000) or every vertex, then the end
  if (t == 15 || t == 16 || t == 29 || t == 30) {
    // Vertices come out between the polyline and its end, as DXF nests them. Each passes through
    // entity(), so a damaged vertex is dropped without losing the polyline.
    uint64_t next = ob.next;
    if (ver <= 15) {
      uint64_t first = ob.ref(), last = ob.ref();
      uint64_t end = ob.ref();
      chain(first, last, paper);
      entity(end, paper, true);
    } else {
      // The count came from the data stream long before; here it is compared with the handles that
      // can still follow.
      if (owned < 0 || size_t(owned) > ob.h.left() / 8) dwgCorrupt();
      std::vector<uint64_t> verts(owned);
      for (uint64_t& v : verts) v = ob.ref();
      uint64_t end = ob.ref();
      for (uint64_t v : verts) entity(v, paper);
      entity(end, paper, true);
    }
    return next;
  }
  return ob.next;
}

void Translator::run() {
  ver = S.ver;
  // Comes first because open() finds nothing without the map, and because it sets the step budget.
  objectMap();
  // about 110 bytes of groups an object: one buffer instead of a doubling one for large drawings
  out.reserve(out.size() + std::min({where.size() * 128, S.objectsSize * 2, size_t(256) << 20}));
  // The order matters: readEntity needs the classes, readTables the control handles from the
  // header, and the emit calls the names gathered by readTables.
  readClasses();
  readHeader();
  readTables();
  emitHeader();
  emitTables();
  emitBlocks();
  // Vertices and sequence ends count as tries too. With 5 tries, 3 failures reject the file; with
  // 4 tries, 2 failures still pass.
  if (failed * 2 > tried) dwgCorrupt();
}

}  // namespace

// Whatever out held before is dropped. The translator keeps references to both arguments only for
// the length of this call; if it throws, out is left with a partial image.
void dwgToGroups(const DwgSections& s, std::string& out) {
  Translator t(s, out);
  t.run();
}

}  // namespace eng
