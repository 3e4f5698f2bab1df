// DXF reader: one pass over the file image into a Drawing.
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cstdio>
#include <cstring>
#include <string>

#include "drawing.h"
#include "groups.h"
#include "reader.h"
#include "text.h"

namespace eng {

namespace {

constexpr double kDeg = M_PI / 180.0;
constexpr uint64_t kIndexTag = 0xFEull << 56;    // field holds a table index, resolved at the end
constexpr uint64_t kFixupTag = 0xFDull << 56;    // field holds a forward block reference
constexpr uint64_t kTagMask = 0xFFull << 56;

// What one entity record keeps: its text (after the record's fixed fields), the vertices of a
// lightweight polyline, the knots and points of a spline (16-bit counts). Raw multi-line text is read
// up to kMaxRawText before its formatting codes are taken out.
constexpr size_t kTextCap = EDA_ENTITY_RECORD_SIZE - EDA_TEXT_STRING - 1;
constexpr size_t kDimTextCap = EDA_ENTITY_RECORD_SIZE - EDA_DIM_TEXT - 1;
constexpr size_t kMaxRawText = size_t(1) << 20;
constexpr size_t kMaxVertices = 1000000;
constexpr size_t kMaxSplinePart = 65535;

int releaseOf(std::string_view v) {
  static const char* const names[] = {"AC1002", "AC1003", "AC1004", "AC1006",
                                      "AC1009", "AC1012", "AC1014", "AC1015"};
  for (int i = 0; i < 8; ++i)
    if (v == names[i]) return i;
  return -1;
}

bool isMetricInsunits(int64_t u) {
  switch (u) {
    case 4: case 5: case 6: case 7: case 11: case 12: case 13: case 14: case 15: case 16: case 17:
      return true;
    default:
      return false;
  }
}

// Strips the formatting codes of multi-line text.
void plainMtext(const std::string& in, std::string& out) {
  out.clear();
  size_t n = in.size();
  for (size_t i = 0; i < n; ++i) {
    char c = in[i];
    if (c == '{' || c == '}') continue;
    if (c != '\\' || i + 1 >= n) {
      out += c;
      continue;
    }
    char d = in[++i];
    switch (d) {
      case '\\': case '{': case '}': out += d; break;
      case 'P': case 'X': case 'N': case '~': out += ' '; break;
      case 'L': case 'l': case 'O': case 'o': case 'K': case 'k': break;
      case 'A': case 'C': case 'c': case 'F': case 'f': case 'H': case 'h': case 'Q': case 'q':
      case 'T': case 't': case 'W': case 'w': case 'p':
        while (i + 1 < n && in[i + 1] != ';') ++i;
        if (i + 1 < n) ++i;
        break;
      case 'S': {
        // stacked fraction a^b; a/b; a#b;
        ++i;
        while (i < n && in[i] != ';') {
          out += (in[i] == '^' || in[i] == '#') ? '/' : in[i];
          ++i;
        }
        break;
      }
      default: out += d; break;
    }
  }
}

enum Kind {
  kOther, kLine, kPoint, kCircle, kArc, kEllipse, kSpline, kText, kMtext, kAttdef, kAttrib,
  kTrace, kSolid, kFace, kInsert, kPolyline, kVertex, kSeqend, kLwpline, kDimension,
  kHatch, kImage, kOle, kViewport, kShape, kLine3d
};

// One entity as its groups give it, before it is stored.
struct EntityState {
  // header and record side by side, as the arena keeps them
  alignas(8) uint8_t buf[EDA_ENTITY_HEADER_SIZE + EDA_ENTITY_RECORD_SIZE];
  size_t recDirty = EDA_ENTITY_RECORD_SIZE;  // bytes of the record the last entity may have written
  Kind k = kOther;
  int16_t eflags = 0;
  bool paper = false;
  int layer = -1;
  int ltype = -1;
  uint64_t own = 0;
  bool gotCorner4 = false, gotXAxis = false;
  double xaxis[2] = {1, 0};
  double mtextRot = 0;
  int64_t attach = 1;
  bool rawCut = false, vertsCut = false, splineBig = false;
  bool textSet = false, styleSet = false, blockSet = false;
  int16_t attribsFollow = 0;
  std::string text, blockName, styleName;
  std::vector<double> knots, ctrl, fit, weights, verts;
  // read ahead by a worker: the layer named, looked up when the entity is stored
  bool hasLayer = false;
  std::string layerRaw;

  uint8_t* hdr() { return buf; }
  uint8_t* rec() { return buf + EDA_ENTITY_HEADER_SIZE; }
  // Clears everything for an entity of this kind, with its defaults.
  void begin(Kind kind);
};

// What finishing an entity's record leaves to the loader.
struct Finished {
  size_t len = 0;        // of the record to store
  size_t blobCount = 0;  // values of its blob (with `blob`), at the front of the entity's verts
  bool blob = false;
  bool ownMirror = false;   // its own plane was mirrored
  bool polyMirror = false;  // a polyline whose vertices are in a mirrored plane
  bool textCut = false;
};
Finished finishRecord(EntityState& s, std::string& scratch);
bool mirrorRecord(Kind k, uint8_t* rec);

// An entity with its record finished, to be stored by the loader.
struct Filing {
  uint8_t* hdr;
  uint8_t* rec;
  Kind k;
  int layer, ltype;
  uint64_t own;
  bool paper, vertsCut, splineBig, styleSet, blockSet, attribs;
  std::string_view styleName, blockName;
  const double* blob;
  Finished f;
};

struct Loader {
  Drawing& d;
  GroupReader r;
  TextDecoder dec;
  Group g;
  std::string tmp, tmp2;
  int err = EDA_OK;
  bool sawSection = false;
  bool hasExtMin = false, hasExtMax = false, hasMeasurement = false;
  int64_t insunits = -1;
  uint64_t handseed = 0;

  // scratch reused between entities
  EntityState cur;
  uint8_t* const hdr = cur.hdr();
  uint8_t* const rec = cur.rec();
  size_t& recDirty = cur.recDirty;
  std::vector<std::string> fixups;  // block names referenced before their definition
  std::unordered_map<std::string, uint32_t> fixupByName;
  std::unordered_map<std::string, uint64_t> recordHandles;  // block record handles by lower name

  // parts of multi-line texts (columns, frames) written as entities of their own
  struct Link {
    uint32_t block, index;
    uint64_t part;
  };
  std::vector<Link> links;

  // A reference to a table entry: its handle when it has one already (a table entry's handle never
  // changes once given), otherwise its index, resolved at the end.
  size_t unresolved = 0;  // entities stored with an index or without their own handle
  uint64_t ref(uint64_t handle, int index) {
    if (handle) return handle;
    ++unresolved;
    return kIndexTag | static_cast<uint64_t>(index);
  }

  // strings reused from entity to entity, and the last layer looked up
  std::string text, blockName, styleName, lastLayerName, lastLayerRaw;
  int lastLayer = -1;

  // sequence state in one entity stream
  bool skipAttribs = false;
  bool polyMirror = false;
  int polyBlock = -1;

  // What the load kept in a changed form, told once per kind at the end: how often, and the first case.
  enum NoteKind { kTextCut, kVerticesCut, kSplineLeftOut, kOutOfRange, kNoBlock, kNoteKinds };
  struct Note {
    size_t count = 0;
    uint64_t handle = 0;
    std::string what;
  };
  Note notes[kNoteKinds];
  void note(NoteKind kind, uint64_t handle, std::string_view what) {
    Note& n = notes[kind];
    if (n.count++ == 0) n.handle = handle, n.what.assign(what);
  }
  // The group's integer for a 16-bit field: a value beyond the field keeps the nearest one, noted.
  int16_t i16(std::string_view where, uint64_t handle = 0) {
    const int64_t v = g.toInt();
    if (v >= INT16_MIN && v <= INT16_MAX) return static_cast<int16_t>(v);
    note(kOutOfRange, handle, "group " + std::to_string(g.code) + " of " + std::string(where) + " holds " + std::to_string(v));
    return v < 0 ? INT16_MIN : INT16_MAX;
  }
  void reportNotes();

  // the file image, and how large sections are read
  const char* const data;
  const size_t size;
  bool mapped = false;
  DxfReadOptions opt;
  // Threads beside the loader: they read and finish the records, the loader stores them; three keep up
  // with it (more only take cores from it on a busy machine, and memory).
  unsigned helpers() const {
    return opt.workers >= 0 ? static_cast<unsigned>(opt.workers)
                            : std::min(std::max(std::thread::hardware_concurrency(), 1u) - 1, 3u);
  }
  // the decoder's settings, for workers' decoders
  std::string codePage;
  bool codePageSet = false, utf8 = false;

  Loader(Drawing& dr, const char* bytes, size_t n) : d(dr), r(bytes, n), data(bytes), size(n) {}

  bool next() { return r.next(g); }

  void decode(std::string_view s, std::string& out) { dec.decode(s, out); }

  bool run();
  void header();
  void tables();
  void table();
  void blocksSection();
  void entitiesSection();
  void skipSection();
  void skipEntity();
  // g holds "0 NAME"; reads the entity and adds it to the block (or the stream's target). True when
  // g then holds the group that ended it (a code 0), false when the groups ran out.
  bool entity(int block, bool fromEntities);
  // Whether an entity of this kind is read (and the sequence state for it).
  bool enter(Kind k);
  // Stores `cur`, read to its end (`ended`) or to the end of the groups, as entity() does.
  bool store(int block, bool fromEntities, size_t firstLink, bool ended);
  // Stores an entity whose record is finished: references, handle, its block.
  void file(const Filing& e, int block, bool fromEntities, size_t firstLink);
  // The layer of a group 8's value.
  int layerOf(std::string_view raw);
  // g holds the first entity of a large entities section: its entities read by workers, stored in order;
  // answers as entity() does for the last one stored.
  bool entitiesAhead();
  // The start of an entity's code-0 group in [from, to), by its look; SIZE_MAX when none is seen.
  size_t entityStart(size_t from, size_t to) const;
  void finish();
  void joinLinkedParts();
};

bool Loader::run() {
  while (next()) {
    if (g.code == 999) continue;
    if (g.code != 0) {
      if (!sawSection) return err = EDA_ERR_FORMAT, false;
      continue;
    }
    std::string_view v = g.trimmed();
    if (v == "EOF") break;
    if (v != "SECTION") {
      if (!sawSection) return err = EDA_ERR_FORMAT, false;
      continue;
    }
    if (!next()) break;
    sawSection = true;
    std::string_view name = g.code == 2 ? g.trimmed() : std::string_view();
    if (name == "HEADER") header();
    else if (name == "TABLES") tables();
    else if (name == "BLOCKS") blocksSection();
    else if (name == "ENTITIES") entitiesSection();
    else skipSection();
  }
  if (!sawSection) {
    err = EDA_ERR_FORMAT;
    return false;
  }
  finish();
  if (d.full) return err = EDA_ERR_MEMORY, false;
  reportNotes();
  return true;
}

void Loader::reportNotes() {
  auto hex = [](uint64_t h) {
    char b[24];
    std::snprintf(b, sizeof b, "%llX", static_cast<unsigned long long>(h));
    return std::string(b);
  };
  auto first = [&](const Note& n) {
    std::string s = n.what;
    if (n.handle) s += (s.empty() ? "handle " : ", handle ") + hex(n.handle);
    return s.empty() ? std::string() : " (" + std::string(n.count == 1 ? "" : "the first: ") + s + ")";
  };
  auto count = [](size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  const Note* n = notes;
  if (n[kTextCut].count)
    d.warnings.push_back(count(n[kTextCut].count, "text is", "texts are") + " longer than an entity keeps (" +
                         std::to_string(kTextCap) + " characters); only the first " + std::to_string(kTextCap) +
                         " characters were kept" + first(n[kTextCut]) + ".");
  if (n[kVerticesCut].count)
    d.warnings.push_back(count(n[kVerticesCut].count, "lightweight polyline has", "lightweight polylines have") +
                         " more than 1,000,000 vertices; only the first 1,000,000 were kept" + first(n[kVerticesCut]) + ".");
  if (n[kSplineLeftOut].count)
    d.warnings.push_back(count(n[kSplineLeftOut].count, "spline has", "splines have") +
                         " more than 65,535 knots, weights, control points or fit points and " +
                         (n[kSplineLeftOut].count == 1 ? "was" : "were") + " left out" + first(n[kSplineLeftOut]) + ".");
  if (n[kOutOfRange].count)
    d.warnings.push_back(count(n[kOutOfRange].count, "value lies beyond the 16-bit range of its field",
                               "values lie beyond the 16-bit range of their fields") +
                         "; the nearest value in range was kept" + first(n[kOutOfRange]) + ".");
  if (n[kNoBlock].count)
    d.warnings.push_back(count(n[kNoBlock].count, "insert names a block", "inserts name blocks") +
                         " the drawing does not define; " + (n[kNoBlock].count == 1 ? "it was" : "they were") +
                         " kept without a block" + first(n[kNoBlock]) + ".");
}

void Loader::skipSection() {
  while (next())
    if (g.code == 0 && (g.trimmed() == "ENDSEC" || g.trimmed() == "EOF")) {
      if (g.trimmed() == "EOF") r.unget();
      return;
    }
}

void Loader::header() {
  std::string var;
  Vec3 extmin, extmax, insbase, limmin, limmax;
  while (next()) {
    if (g.code == 0) {
      if (g.trimmed() != "ENDSEC") r.unget();
      break;
    }
    if (g.code == 9) {
      var.assign(g.trimmed());
      continue;
    }
    auto coord = [&](Vec3& p) {
      if (g.code == 10) p.x = g.toDouble();
      else if (g.code == 20) p.y = g.toDouble();
      else if (g.code == 30) p.z = g.toDouble();
    };
    if (var == "$ACADVER" && g.code == 1) {
      std::string_view v = g.trimmed();
      putStr(d.header, EDA_HDR_ACADVER, 16, v);
      put<int16_t>(d.header, EDA_HDR_RELEASE, static_cast<int16_t>(releaseOf(v)));
      if (v >= "AC1021") dec.setUtf8(true), utf8 = true;
    } else if (var == "$DWGCODEPAGE" && g.code == 3) {
      putStr(d.header, EDA_HDR_CODEPAGE, 32, g.trimmed());
      dec.setCodePage(g.trimmed());
      codePage.assign(g.trimmed());
      codePageSet = true;
    } else if (var == "$EXTMIN") {
      coord(extmin);
      hasExtMin = true;
    } else if (var == "$EXTMAX") {
      coord(extmax);
      hasExtMax = true;
    } else if (var == "$INSBASE") {
      coord(insbase);
    } else if (var == "$LIMMIN") {
      coord(limmin);
    } else if (var == "$LIMMAX") {
      coord(limmax);
    } else if (var == "$MEASUREMENT") {
      put<int16_t>(d.header, EDA_HDR_MEASUREMENT, i16(var));
      hasMeasurement = true;
    } else if (var == "$INSUNITS") {
      insunits = g.toInt();
      put<int16_t>(d.header, EDA_HDR_INSUNITS, i16(var));
    } else if (var == "$TILEMODE") {
      put<int16_t>(d.header, EDA_HDR_TILEMODE, i16(var));
    } else if (var == "$HANDSEED" && g.code == 5) {
      handseed = g.toHandle();
    }
  }
  putPt(d.header, EDA_HDR_EXTMIN, extmin);
  putPt(d.header, EDA_HDR_EXTMAX, extmax);
  putPt(d.header, EDA_HDR_INSBASE, insbase);
  putPt(d.header, EDA_HDR_LIMMIN, limmin);
  putPt(d.header, EDA_HDR_LIMMAX, limmax);
}

void Loader::tables() {
  while (next()) {
    if (g.code != 0) continue;
    std::string_view v = g.trimmed();
    if (v == "ENDSEC") return;
    if (v == "EOF") {
      r.unget();
      return;
    }
    if (v == "TABLE") table();
  }
}

void Loader::table() {
  // the table's own groups up to its first entry
  while (next() && g.code != 0) {
  }
  while (g.code == 0) {
    std::string_view kind = g.trimmed();
    if (kind == "ENDTAB") return;
    if (kind == "ENDSEC" || kind == "EOF") {
      r.unget();
      return;
    }
    int k = kind == "LAYER" ? 1 : kind == "STYLE" ? 2 : kind == "LTYPE" ? 3 : kind == "BLOCK_RECORD" ? 4 : 0;
    Layer l;
    Style s;
    Linetype t;
    std::string name;
    uint64_t handle = 0;
    bool gotName = false;
    while (next() && g.code != 0) {
      if (k == 0) continue;
      switch (g.code) {
        case 2:
          if (!gotName) decode(g.trimmed(), name), gotName = true;
          break;
        case 5:
        case 105:
          handle = g.toHandle();
          break;
        case 70: {
          uint8_t f = static_cast<uint8_t>(g.toInt());
          l.flags = f;
          s.flags = f;
          break;
        }
        case 62: if (k == 1) l.color = i16("LAYER"); break;
        case 6: if (k == 1) decode(g.trimmed(), l.ltname); break;
        case 370: if (k == 1) l.lineweight = i16("LAYER"); break;
        case 420: if (k == 1) l.truecolor = static_cast<int32_t>(g.toInt()); break;
        case 290: if (k == 1) l.plot = g.toInt() != 0; break;
        case 40: if (k == 2) s.height = g.toDouble(); break;
        case 41: if (k == 2) s.width = g.toDouble(); break;
        case 50: if (k == 2) s.oblique = g.toDouble() * kDeg; break;
        case 71: if (k == 2) s.genflags = static_cast<uint8_t>(g.toInt()); break;
        case 42: if (k == 2) s.lastHeight = g.toDouble(); break;
        case 3:
          if (k == 2) decode(g.trimmed(), s.font);
          else if (k == 3) decode(g.text, t.description);
          break;
        case 4: if (k == 2) decode(g.trimmed(), s.bigfont); break;
        default: break;
      }
    }
    if (handle & kTagMask) handle = 0;
    if (k == 1 && gotName && d.findLayer(name) < 0) {
      l.name = name;
      l.handle = d.layerByHandle.count(handle) ? 0 : handle;
      d.addLayer(std::move(l));
    } else if (k == 2 && gotName && d.findStyle(name) < 0) {
      s.name = name;
      s.handle = d.styleByHandle.count(handle) ? 0 : handle;
      d.addStyle(std::move(s));
    } else if (k == 3 && gotName && d.ltypeByName.find(lowerName(name)) == d.ltypeByName.end()) {
      t.name = name;
      t.handle = handle;
      d.addLinetype(std::move(t));
    } else if (k == 4 && gotName && handle) {
      recordHandles.emplace(lowerName(name), handle);
      d.seeHandle(handle);
    }
  }
}

void Loader::blocksSection() {
  while (next()) {
    if (g.code != 0) continue;
    std::string_view v = g.trimmed();
    if (v == "ENDSEC") return;
    if (v == "EOF") {
      r.unget();
      return;
    }
    if (v != "BLOCK") {
      skipEntity();
      continue;
    }
    Block b;
    uint64_t own = 0, owner = 0;
    bool gotName = false;
    while (next() && g.code != 0) {
      switch (g.code) {
        case 2:
          if (!gotName) decode(g.trimmed(), b.name), gotName = true;
          break;
        case 3:
          if (!gotName) decode(g.trimmed(), b.name), gotName = true;
          break;
        case 70: b.flags = static_cast<uint8_t>(g.toInt()); break;
        case 10: b.base.x = g.toDouble(); break;
        case 20: b.base.y = g.toDouble(); break;
        case 30: b.base.z = g.toDouble(); break;
        case 1: decode(g.text, b.xref); break;
        case 4: decode(g.text, b.description); break;
        case 5: own = g.toHandle(); break;
        case 330: owner = g.toHandle(); break;
        default: break;
      }
    }
    if (r.failed()) return;
    std::string lname = lowerName(b.name);
    auto rh = recordHandles.find(lname);
    uint64_t h = owner ? owner : rh != recordHandles.end() ? rh->second : own;
    if ((h & kTagMask) || d.blockByHandle.count(h)) h = 0;
    b.handle = h;
    // external references and extra paper-space layouts are never converted
    bool paperLayout = lname.rfind("*paper_space", 0) == 0 && lname != "*paper_space";
    b.skip = (b.flags & (4 | 8 | 16)) || paperLayout ? 1 : 0;
    int bi;
    bool isModel = lname == "*model_space" || lname == "$model_space";
    bool isPaper = lname == "*paper_space" || lname == "$paper_space";
    if (isModel && d.modelSpace >= 0) bi = d.modelSpace;
    else if (isPaper && d.paperSpace >= 0) bi = d.paperSpace;
    else bi = d.addBlock(std::move(b));
    if (isModel) d.modelSpace = bi;
    if (isPaper) d.paperSpace = bi;
    skipAttribs = false;
    polyBlock = -1;
    // entities up to ENDBLK
    r.unget();
    bool have = false;
    while (have || next()) {
      have = false;
      if (g.code != 0) continue;
      std::string_view e = g.trimmed();
      if (e == "ENDBLK") {
        skipEntity();
        break;
      }
      if (e == "ENDSEC" || e == "EOF" || e == "BLOCK") {
        r.unget();
        break;
      }
      have = entity(bi, false);
    }
    if (r.failed()) return;
  }
}

void Loader::entitiesSection() {
  if (d.modelSpace < 0) {
    Block b;
    b.name = d.paperSpace >= 0 && d.blocks[d.paperSpace].name[0] == '$' ? "$MODEL_SPACE" : "*MODEL_SPACE";
    b.handle = recordHandles.count("*model_space") ? recordHandles["*model_space"] : 0;
    if (d.blockByHandle.count(b.handle)) b.handle = 0;
    d.modelSpace = d.addBlock(std::move(b));
  }
  // room for what a large section mostly holds, taken at once: lists grown step by step are copied, and
  // once the allocator serves them from its heap they are held twice while they grow
  if (const size_t rest = size - r.offset(); rest >= (1u << 20)) {
    try {
      std::vector<EntRef>& ents = d.blocks[d.modelSpace].ents;
      ents.reserve(ents.size() + rest / 64);
      d.blobData.reserve(d.blobData.size() + rest / 32);
      d.blobs.reserve(d.blobs.size() + rest / 512);
    } catch (const std::bad_alloc&) {
      // they grow as they go
    }
  }
  skipAttribs = false;
  polyBlock = -1;
  bool have = false;
  bool ahead = false;
  while (have || next()) {
    have = false;
    if (g.code != 0) continue;
    std::string_view e = g.trimmed();
    if (e == "ENDSEC") return;
    if (e == "EOF") {
      r.unget();
      return;
    }
    if (!ahead && opt.workers != 0 && size - r.groupStart() >= opt.minBytes) {
      ahead = true;
      have = entitiesAhead();
      continue;
    }
    have = entity(-1, true);
  }
}

void Loader::skipEntity() {
  while (next())
    if (g.code == 0) {
      r.unget();
      return;
    }
}

const char* kindName(Kind k) {
  static const char* const names[] = {
      "entity", "LINE", "POINT", "CIRCLE", "ARC", "ELLIPSE", "SPLINE", "TEXT", "MTEXT", "ATTDEF", "ATTRIB",
      "TRACE", "SOLID", "3DFACE", "INSERT", "POLYLINE", "VERTEX", "SEQEND", "LWPOLYLINE", "DIMENSION",
      "HATCH", "IMAGE", "OLE2FRAME", "VIEWPORT", "SHAPE", "3DLINE"};
  static_assert(sizeof names / sizeof names[0] == kLine3d + 1);
  return names[k];
}

Kind kindOf(std::string_view n) {
  switch (n.size()) {
    case 3: if (n == "ARC") return kArc; break;
    case 4:
      if (n == "LINE") return kLine;
      if (n == "TEXT") return kText;
      break;
    case 5:
      if (n == "POINT") return kPoint;
      if (n == "SOLID") return kSolid;
      if (n == "TRACE") return kTrace;
      if (n == "MTEXT") return kMtext;
      if (n == "HATCH") return kHatch;
      if (n == "IMAGE") return kImage;
      if (n == "SHAPE") return kShape;
      break;
    case 6:
      if (n == "CIRCLE") return kCircle;
      if (n == "SPLINE") return kSpline;
      if (n == "INSERT") return kInsert;
      if (n == "VERTEX") return kVertex;
      if (n == "SEQEND") return kSeqend;
      if (n == "ATTDEF") return kAttdef;
      if (n == "ATTRIB") return kAttrib;
      if (n == "3DFACE") return kFace;
      if (n == "3DLINE") return kLine3d;
      break;
    case 7: if (n == "ELLIPSE") return kEllipse; break;
    case 8:
      if (n == "POLYLINE") return kPolyline;
      if (n == "VIEWPORT") return kViewport;
      break;
    case 9: if (n == "DIMENSION") return kDimension; if (n == "OLE2FRAME") return kOle; break;
    case 10: if (n == "LWPOLYLINE") return kLwpline; break;
    default: break;
  }
  return kOther;
}

struct KindInfo {
  int16_t type;
  int16_t kind;
};

KindInfo infoOf(Kind k) {
  switch (k) {
    case kLine: return {EDA_TYPE_LINE, EDA_KIND_LINE};
    case kLine3d: return {EDA_TYPE_LINE, EDA_KIND_LINE3D};
    case kPoint: return {EDA_TYPE_POINT, EDA_KIND_POINT};
    case kCircle: return {EDA_TYPE_CIRCLE, EDA_KIND_CIRCLE};
    case kArc: return {EDA_TYPE_ARC, EDA_KIND_ARC};
    case kEllipse: return {EDA_TYPE_ELLIPSE, EDA_KIND_ELLIPSE};
    case kSpline: return {EDA_TYPE_SPLINE, EDA_KIND_SPLINE};
    case kText: return {EDA_TYPE_TEXT, EDA_KIND_TEXT};
    case kMtext: return {EDA_TYPE_TEXT, EDA_KIND_MTEXT};
    case kAttdef: return {EDA_TYPE_ATTDEF, EDA_KIND_ATTDEF};
    case kTrace: return {EDA_TYPE_TRACE, EDA_KIND_TRACE};
    case kSolid: return {EDA_TYPE_SOLID, EDA_KIND_SOLID};
    case kFace: return {EDA_TYPE_3DFACE, EDA_KIND_FACE3D};
    case kInsert: return {EDA_TYPE_INSERT, EDA_KIND_INSERT};
    case kPolyline: return {EDA_TYPE_POLYLINE, EDA_KIND_POLYLINE};
    case kVertex: return {EDA_TYPE_VERTEX, EDA_KIND_VERTEX};
    case kSeqend: return {EDA_TYPE_SEQEND, EDA_KIND_SEQEND};
    case kLwpline: return {EDA_TYPE_LWPOLYLINE, EDA_KIND_LWPOLYLINE};
    case kDimension: return {EDA_TYPE_DIMENSION, EDA_KIND_DIMENSION};
    case kHatch: return {EDA_TYPE_HATCH, EDA_KIND_HATCH};
    case kImage: return {EDA_TYPE_IMAGE, EDA_KIND_IMAGE};
    case kOle: return {EDA_TYPE_OLE2FRAME, EDA_KIND_OLE2FRAME};
    case kViewport: return {EDA_TYPE_VIEWPORT, EDA_KIND_VIEWPORT};
    case kShape: return {EDA_TYPE_SHAPE, EDA_KIND_SHAPE};
    default: return {EDA_TYPE_UNKNOWN, EDA_KIND_OTHER};
  }
}

inline void setCoord(uint8_t* rec, size_t off, int axis, double v) { put(rec, off + 8 * axis, v); }

double normAngle(double a) {
  a = std::fmod(a, 2 * M_PI);
  if (a < 0) a += 2 * M_PI;
  return a;
}

// How the entity loop takes a group: most groups of the common kinds go straight into a field of the
// header or record; the others take the general way.
enum Op : uint8_t {
  opGeneral,  // the general way (also every group without an entry)
  opIgnore,
  opEnd,      // code 0: the next entity
  opDouble,   // a double at the field
  opDegrees,  // a double at the field, from degrees to radians
  opInt16,    // a 16-bit integer at the field, the nearest one kept (and noted) when beyond
  opByte,
  opInt32,
  opFloat,
  opHandle,   // the entity's own handle
  opLayer,
};
struct Act {
  uint8_t op;
  uint16_t at;  // field offset from the start of the header (the record follows it)
};
struct KindTable {
  Act act[kTypedCodes];
};

// The groups of each kind, and one table (`embedded`, after a group 101) where everything takes the
// general way.
struct EntityTables {
  KindTable kinds[kLine3d + 1];
  KindTable embedded;
  EntityTables();
};

EntityTables::EntityTables() {
  std::memset(static_cast<void*>(this), 0, sizeof *this);  // opGeneral everywhere
  embedded.act[0] = {opEnd, 0};
  constexpr uint16_t R = EDA_ENTITY_HEADER_SIZE;
  for (int k = 0; k <= kLine3d; ++k) {
    Act* t = kinds[k].act;
    auto set = [&](int code, Op op, size_t at) { t[code] = {op, static_cast<uint16_t>(at)}; };
    auto point = [&](int code, Op op, size_t at) {
      for (int axis = 0; axis < 3; ++axis) set(code + 10 * axis, op, at + 8 * axis);
    };
    set(0, opEnd, 0);
    set(100, opIgnore, 0);
    set(330, opIgnore, 0);
    set(5, opHandle, 0);
    set(8, opLayer, 0);
    set(62, opInt16, EDA_ENT_COLOR);
    set(370, opInt16, EDA_ENT_LINEWEIGHT);
    set(420, opInt32, EDA_ENT_TRUECOLOR);
    set(39, opDouble, EDA_ENT_THICKNESS);
    if (k != kImage)
      for (int axis = 0; axis < 3; ++axis) set(210 + 10 * axis, opFloat, EDA_ENT_EXTRUSION + 4 * axis);
    switch (k) {
      case kLine:
      case kLine3d:
        point(10, opDouble, R + EDA_LINE_START);
        point(11, opDouble, R + EDA_LINE_END);
        break;
      case kPoint:
        point(10, opDouble, R + EDA_POINT_POS);
        set(50, opDegrees, R + EDA_POINT_ANGLE);
        break;
      case kCircle:
      case kArc:
        point(10, opDouble, R + EDA_CIRCLE_CENTER);
        set(40, opDouble, R + EDA_CIRCLE_RADIUS);
        if (k == kArc) set(50, opDegrees, R + EDA_ARC_START), set(51, opDegrees, R + EDA_ARC_END);
        break;
      case kEllipse:
        point(10, opDouble, R + EDA_ELLIPSE_CENTER);
        point(11, opDouble, R + EDA_ELLIPSE_MAJOR);
        set(40, opDouble, R + EDA_ELLIPSE_RATIO);
        set(41, opDouble, R + EDA_ELLIPSE_START);
        set(42, opDouble, R + EDA_ELLIPSE_END);
        break;
      case kText:
      case kAttdef:
        point(10, opDouble, R + EDA_TEXT_POS);
        set(11, opDouble, R + EDA_TEXT_ALIGNX);
        set(21, opDouble, R + EDA_TEXT_ALIGNY);
        set(40, opDouble, R + EDA_TEXT_HEIGHT);
        set(50, opDegrees, R + EDA_TEXT_ROTATION);
        set(41, opDouble, R + EDA_TEXT_WIDTH);
        set(51, opDegrees, R + EDA_TEXT_OBLIQUE);
        set(71, opByte, R + EDA_TEXT_GENFLAGS);
        set(72, opByte, R + EDA_TEXT_HALIGN);
        set(k == kText ? 73 : 74, opByte, R + EDA_TEXT_VALIGN);
        break;
      case kTrace:
      case kSolid:
      case kFace:
        for (int corner = 0; corner < 3; ++corner) point(10 + corner, opDouble, R + EDA_QUAD_P1 + 0x18 * corner);
        break;  // the fourth corner is noted: the general way
      case kInsert:
        point(10, opDouble, R + EDA_INSERT_POS);
        set(41, opDouble, R + EDA_INSERT_XSCALE);
        set(42, opDouble, R + EDA_INSERT_YSCALE);
        set(43, opDouble, R + EDA_INSERT_ZSCALE);
        set(50, opDegrees, R + EDA_INSERT_ROTATION);
        set(70, opInt16, R + EDA_INSERT_COLUMNS);
        set(71, opInt16, R + EDA_INSERT_ROWS);
        set(44, opDouble, R + EDA_INSERT_COLSPACING);
        set(45, opDouble, R + EDA_INSERT_ROWSPACING);
        break;
      case kPolyline:
        set(30, opDouble, R + EDA_PLINE_ELEVATION);
        set(40, opDouble, R + EDA_PLINE_STARTWIDTH);
        set(41, opDouble, R + EDA_PLINE_ENDWIDTH);
        set(70, opInt16, R + EDA_PLINE_FLAGS);
        set(71, opInt16, R + EDA_PLINE_MCOUNT);
        set(72, opInt16, R + EDA_PLINE_NCOUNT);
        set(73, opInt16, R + EDA_PLINE_MDENSITY);
        set(74, opInt16, R + EDA_PLINE_NDENSITY);
        set(75, opInt16, R + EDA_PLINE_CURVETYPE);
        break;
      case kVertex:
        point(10, opDouble, R + EDA_VERTEX_POS);
        set(40, opDouble, R + EDA_VERTEX_STARTWIDTH);
        set(41, opDouble, R + EDA_VERTEX_ENDWIDTH);
        set(42, opDouble, R + EDA_VERTEX_BULGE);
        set(50, opDegrees, R + EDA_VERTEX_TANGENT);
        set(70, opInt16, R + EDA_VERTEX_FLAGS);
        set(71, opInt16, R + EDA_VERTEX_INDEX1);
        set(72, opInt16, R + EDA_VERTEX_INDEX2);
        set(73, opInt16, R + EDA_VERTEX_INDEX3);
        set(74, opInt16, R + EDA_VERTEX_INDEX4);
        break;
      default:
        break;
    }
  }
}

const EntityTables kTables;

void EntityState::begin(Kind kind) {
  k = kind;
  const KindInfo info = infoOf(k);
  uint8_t* const hdr = this->hdr();
  uint8_t* const rec = this->rec();
  std::memset(hdr, 0, EDA_ENTITY_HEADER_SIZE);
  std::memset(rec, 0, recDirty);
  put<int16_t>(hdr, EDA_ENT_TYPE, info.type);
  put<int16_t>(hdr, EDA_ENT_KIND, info.kind);
  put<int16_t>(hdr, EDA_ENT_COLOR, 256);
  put<int16_t>(hdr, EDA_ENT_LINEWEIGHT, -1);
  put<int32_t>(hdr, EDA_ENT_TRUECOLOR, -1);
  put<float>(hdr, EDA_ENT_EXTRUSION + 8, 1.0f);  // the extrusion is read into the header
  eflags = 0;
  paper = false;
  layer = -1;
  ltype = -1;
  own = 0;
  gotCorner4 = false;
  gotXAxis = false;
  xaxis[0] = 1, xaxis[1] = 0;
  mtextRot = 0;
  attach = 1;
  rawCut = false, vertsCut = false, splineBig = false;
  text.clear(), blockName.clear(), styleName.clear();
  textSet = false, styleSet = false, blockSet = false;
  knots.clear(), ctrl.clear(), fit.clear(), weights.clear(), verts.clear();
  attribsFollow = 0;
  hasLayer = false;
  // defaults
  switch (k) {
    case kEllipse: put(rec, EDA_ELLIPSE_RATIO, 1.0); put(rec, EDA_ELLIPSE_END, 2 * M_PI); break;
    case kText: case kMtext: case kAttdef: put(rec, EDA_TEXT_WIDTH, 1.0); break;
    case kInsert:
      put(rec, EDA_INSERT_XSCALE, 1.0);
      put(rec, EDA_INSERT_YSCALE, 1.0);
      put(rec, EDA_INSERT_ZSCALE, 1.0);
      put<int16_t>(rec, EDA_INSERT_COLUMNS, 1);
      put<int16_t>(rec, EDA_INSERT_ROWS, 1);
      break;
    case kSpline: put<int16_t>(rec, EDA_SPLINE_DEGREE, 3); break;
    default: break;
  }
}

enum class Scanned { Ended, RanOut, Redo };

// Reads the groups of the entity begun in `s` up to the code 0 that ends it. `x` gives the groups: the
// loader, or (`Worker`) a worker reading ahead, which leaves the drawing untouched: an entity that would
// touch it while its groups are read is left to the loader (Redo) to read again itself.
template <bool Worker, class Ctx>
__attribute__((always_inline)) inline Scanned scanGroups(Ctx& x, EntityState& s) {
  Group& g = x.g;
  std::string& tmp = x.tmp;
  uint8_t* const buf = s.buf;
  uint8_t* const hdr = s.hdr();
  uint8_t* const rec = s.rec();
  const Kind k = s.k;
  int16_t& eflags = s.eflags;
  bool& paper = s.paper;
  int& ltype = s.ltype;
  uint64_t& own = s.own;
  bool& gotCorner4 = s.gotCorner4;
  bool& gotXAxis = s.gotXAxis;
  double* const xaxis = s.xaxis;
  double& mtextRot = s.mtextRot;
  int64_t& attach = s.attach;
  bool& rawCut = s.rawCut;
  bool& vertsCut = s.vertsCut;
  bool& splineBig = s.splineBig;
  std::string& text = s.text;
  std::string& blockName = s.blockName;
  std::string& styleName = s.styleName;
  bool& textSet = s.textSet;
  bool& styleSet = s.styleSet;
  bool& blockSet = s.blockSet;
  int16_t& attribsFollow = s.attribsFollow;
  std::vector<double>& knots = s.knots;
  std::vector<double>& ctrl = s.ctrl;
  std::vector<double>& fit = s.fit;
  std::vector<double>& weights = s.weights;
  std::vector<double>& verts = s.verts;
  bool firstHatch70 = true, firstHatch2 = true, firstHatch91 = true;
  bool embedded = false;
  bool linking = false;
  bool redo = false;
  // a 16-bit field; a value beyond it is noted by the loader
  auto i16 = [&](const char* where, uint64_t handle) -> int16_t {
    if constexpr (Worker) {
      (void)where, (void)handle;
      const int64_t v = g.toInt();
      if (v >= INT16_MIN && v <= INT16_MAX) return static_cast<int16_t>(v);
      redo = true;
      return 0;
    } else {
      return x.i16(where, handle);
    }
  };
  // false when the entity is left to the loader
  auto takeLayer = [&]() -> bool {
    if constexpr (Worker) {
      if (s.hasLayer) return false;
      s.layerRaw.assign(g.trimmed());
      s.hasLayer = true;
    } else {
      s.layer = x.layerOf(g.trimmed());
    }
    return true;
  };
  const Act* acts = kTables.kinds[k].act;
  GroupReader::Local in(x.r);  // nothing below reads groups but through it
  while (in.next(g)) {
    if constexpr (Worker) {
      if (redo) return Scanned::Redo;
    }
    const int c = g.code;
    const Act a = static_cast<unsigned>(c) < static_cast<unsigned>(kTypedCodes) ? acts[c] : Act{opGeneral, 0};
    uint8_t* const field = buf + a.at;
    // the commonest by a branch of its own, which predicts better than the jump through a table
    if (a.op == opDouble) {
      put(field, 0, g.toDouble());
      continue;
    }
    switch (a.op) {
      case opEnd: return Scanned::Ended;
      case opIgnore: continue;
      case opDouble: put(field, 0, g.toDouble()); continue;
      case opDegrees: put(field, 0, g.toDouble() * kDeg); continue;
      case opInt16: put<int16_t>(field, 0, i16(kindName(k), own)); continue;
      case opByte: *field = static_cast<uint8_t>(g.toInt()); continue;
      case opInt32: put<int32_t>(field, 0, static_cast<int32_t>(g.toInt())); continue;
      case opFloat: put<float>(field, 0, static_cast<float>(g.toDouble())); continue;
      case opHandle: own = g.toHandle(); continue;
      case opLayer: {
        if (!takeLayer()) return Scanned::Redo;
        continue;
      }
      default: break;
    }
    if (c >= 1000 && k == kMtext) {
      if (c == 1000) {
        std::string_view v = g.trimmed();
        if (v == "ACAD_MTEXT_COLUMNS_BEGIN" || v == "ACAD_MTEXT_TEXT_BORDERS_BEGIN") linking = true;
        else if (v == "ACAD_MTEXT_COLUMNS_END" || v == "ACAD_MTEXT_TEXT_BORDERS_END") linking = false;
      } else if (c == 1005 && linking) {
        if constexpr (Worker) {
          return Scanned::Redo;  // the parts are linked by the loader
        } else if (x.links.size() < 1000000) {
          uint64_t part = g.toHandle();
          if (part) x.links.push_back({0, 0, part});
        }
      }
      continue;
    }
    if (embedded || c >= 1000) continue;
    // groups common to all entities
    switch (c) {
      case 5: own = g.toHandle(); continue;
      case 8: {
        if (!takeLayer()) return Scanned::Redo;
        continue;
      }
      case 6: {
        if constexpr (Worker) {
          return Scanned::Redo;  // looked up by the loader
        } else {
          x.decode(g.trimmed(), tmp);
          auto it = x.d.ltypeByName.find(lowerName(tmp));
          ltype = it == x.d.ltypeByName.end() ? -1 : static_cast<int>(it->second);
        }
        continue;
      }
      case 62: put<int16_t>(hdr, EDA_ENT_COLOR, i16(kindName(k), own)); continue;
      case 370: put<int16_t>(hdr, EDA_ENT_LINEWEIGHT, i16(kindName(k), own)); continue;
      case 420: put<int32_t>(hdr, EDA_ENT_TRUECOLOR, static_cast<int32_t>(g.toInt())); continue;
      case 39: put(hdr, EDA_ENT_THICKNESS, g.toDouble()); continue;
      case 67: paper = g.toInt() != 0; continue;
      case 60: if (g.toInt()) eflags |= 2; continue;
      case 101: embedded = true, acts = kTables.embedded.act; continue;
      case 210: if (k != kImage) { put<float>(hdr, EDA_ENT_EXTRUSION, static_cast<float>(g.toDouble())); continue; } break;
      case 220: if (k != kImage) { put<float>(hdr, EDA_ENT_EXTRUSION + 4, static_cast<float>(g.toDouble())); continue; } break;
      case 230: if (k != kImage) { put<float>(hdr, EDA_ENT_EXTRUSION + 8, static_cast<float>(g.toDouble())); continue; } break;
      default: break;
    }
    int axis = c >= 10 && c < 40 ? (c / 10) - 1 : -1;  // 0 x, 1 y, 2 z
    int sub = c % 10;
    double v;
    switch (k) {
      case kLine:
      case kLine3d:
        if (axis >= 0 && sub <= 1) setCoord(rec, sub ? EDA_LINE_END : EDA_LINE_START, axis, g.toDouble());
        break;
      case kPoint:
        if (axis >= 0 && sub == 0) setCoord(rec, EDA_POINT_POS, axis, g.toDouble());
        else if (c == 50) put(rec, EDA_POINT_ANGLE, g.toDouble() * kDeg);
        break;
      case kCircle:
      case kArc:
        if (axis >= 0 && sub == 0) setCoord(rec, EDA_CIRCLE_CENTER, axis, g.toDouble());
        else if (c == 40) put(rec, EDA_CIRCLE_RADIUS, g.toDouble());
        else if (c == 50 && k == kArc) put(rec, EDA_ARC_START, g.toDouble() * kDeg);
        else if (c == 51 && k == kArc) put(rec, EDA_ARC_END, g.toDouble() * kDeg);
        break;
      case kEllipse:
        if (axis >= 0 && sub <= 1) setCoord(rec, sub ? EDA_ELLIPSE_MAJOR : EDA_ELLIPSE_CENTER, axis, g.toDouble());
        else if (c == 40) put(rec, EDA_ELLIPSE_RATIO, g.toDouble());
        else if (c == 41) put(rec, EDA_ELLIPSE_START, g.toDouble());
        else if (c == 42) put(rec, EDA_ELLIPSE_END, g.toDouble());
        break;
      case kSpline:
        v = g.toDouble();
        if (c == 70) rec[EDA_SPLINE_FLAGS] = static_cast<uint8_t>(g.toInt());
        else if (c == 71) put<int16_t>(rec, EDA_SPLINE_DEGREE, i16(kindName(k), own));
        else if (c == 42) put(rec, EDA_SPLINE_KNOTTOL, v);
        else if (c == 43) put(rec, EDA_SPLINE_CTRLTOL, v);
        else if (c == 44) put(rec, EDA_SPLINE_FITTOL, v);
        else if (c == 40) { if (knots.size() < kMaxSplinePart) knots.push_back(v); else splineBig = true; }
        else if (c == 41) { if (weights.size() < kMaxSplinePart) weights.push_back(v); else splineBig = true; }
        else if (c == 10) { if (ctrl.size() < 3 * kMaxSplinePart) ctrl.insert(ctrl.end(), {v, 0, 0}); else splineBig = true; }
        else if ((c == 20 || c == 30) && !ctrl.empty()) ctrl[ctrl.size() - 3 + (c / 10 - 1)] = v;
        else if (c == 11) { if (fit.size() < 3 * kMaxSplinePart) fit.insert(fit.end(), {v, 0, 0}); else splineBig = true; }
        else if ((c == 21 || c == 31) && !fit.empty()) fit[fit.size() - 3 + (c / 10 - 1)] = v;
        else if (axis >= 0 && sub == 2) setCoord(rec, EDA_SPLINE_STARTTAN, axis, v);
        else if (axis >= 0 && sub == 3) setCoord(rec, EDA_SPLINE_ENDTAN, axis, v);
        break;
      case kText:
      case kAttdef:
        if (axis >= 0 && sub == 0) setCoord(rec, EDA_TEXT_POS, axis, g.toDouble());
        else if (c == 11) put(rec, EDA_TEXT_ALIGNX, g.toDouble());
        else if (c == 21) put(rec, EDA_TEXT_ALIGNY, g.toDouble());
        else if (c == 40) put(rec, EDA_TEXT_HEIGHT, g.toDouble());
        else if (c == 50) put(rec, EDA_TEXT_ROTATION, g.toDouble() * kDeg);
        else if (c == 41) put(rec, EDA_TEXT_WIDTH, g.toDouble());
        else if (c == 51) put(rec, EDA_TEXT_OBLIQUE, g.toDouble() * kDeg);
        else if (c == 71) rec[EDA_TEXT_GENFLAGS] = static_cast<uint8_t>(g.toInt());
        else if (c == 72) rec[EDA_TEXT_HALIGN] = static_cast<uint8_t>(g.toInt());
        else if ((c == 73 && k == kText) || (c == 74 && k == kAttdef)) rec[EDA_TEXT_VALIGN] = static_cast<uint8_t>(g.toInt());
        else if (c == 1) x.decode(g.text, text), textSet = true;
        else if (c == 7) x.decode(g.trimmed(), styleName), styleSet = true;
        break;
      case kMtext:
        if (axis >= 0 && sub == 0) setCoord(rec, EDA_TEXT_POS, axis, g.toDouble());
        else if (c == 11) xaxis[0] = g.toDouble(), gotXAxis = true;
        else if (c == 21) xaxis[1] = g.toDouble(), gotXAxis = true;
        else if (c == 40) put(rec, EDA_TEXT_HEIGHT, g.toDouble());
        else if (c == 50) mtextRot = g.toDouble() * kDeg;
        else if (c == 71) attach = g.toInt();
        else if (c == 3 || c == 1) {
          x.decode(g.text, tmp);
          if (text.size() + tmp.size() <= kMaxRawText) text += tmp;
          else rawCut = true;
          textSet = true;
        } else if (c == 7) x.decode(g.trimmed(), styleName), styleSet = true;
        break;
      case kTrace:
      case kSolid:
      case kFace:
        if (axis >= 0 && sub <= 3) {
          setCoord(rec, EDA_QUAD_P1 + 0x18 * sub, axis, g.toDouble());
          if (sub == 3) gotCorner4 = true;
        }
        break;
      case kInsert:
        if (axis >= 0 && sub == 0) setCoord(rec, EDA_INSERT_POS, axis, g.toDouble());
        else if (c == 2) x.decode(g.trimmed(), blockName), blockSet = true;
        else if (c == 41) put(rec, EDA_INSERT_XSCALE, g.toDouble());
        else if (c == 42) put(rec, EDA_INSERT_YSCALE, g.toDouble());
        else if (c == 43) put(rec, EDA_INSERT_ZSCALE, g.toDouble());
        else if (c == 50) put(rec, EDA_INSERT_ROTATION, g.toDouble() * kDeg);
        else if (c == 70) put<int16_t>(rec, EDA_INSERT_COLUMNS, i16(kindName(k), own));
        else if (c == 71) put<int16_t>(rec, EDA_INSERT_ROWS, i16(kindName(k), own));
        else if (c == 44) put(rec, EDA_INSERT_COLSPACING, g.toDouble());
        else if (c == 45) put(rec, EDA_INSERT_ROWSPACING, g.toDouble());
        else if (c == 66) attribsFollow = i16(kindName(k), own);
        break;
      case kPolyline:
        if (c == 30) put(rec, EDA_PLINE_ELEVATION, g.toDouble());
        else if (c == 40) put(rec, EDA_PLINE_STARTWIDTH, g.toDouble());
        else if (c == 41) put(rec, EDA_PLINE_ENDWIDTH, g.toDouble());
        else if (c == 70) put<int16_t>(rec, EDA_PLINE_FLAGS, i16(kindName(k), own));
        else if (c == 71) put<int16_t>(rec, EDA_PLINE_MCOUNT, i16(kindName(k), own));
        else if (c == 72) put<int16_t>(rec, EDA_PLINE_NCOUNT, i16(kindName(k), own));
        else if (c == 73) put<int16_t>(rec, EDA_PLINE_MDENSITY, i16(kindName(k), own));
        else if (c == 74) put<int16_t>(rec, EDA_PLINE_NDENSITY, i16(kindName(k), own));
        else if (c == 75) put<int16_t>(rec, EDA_PLINE_CURVETYPE, i16(kindName(k), own));
        break;
      case kVertex:
        if (axis >= 0 && sub == 0) setCoord(rec, EDA_VERTEX_POS, axis, g.toDouble());
        else if (c == 40) put(rec, EDA_VERTEX_STARTWIDTH, g.toDouble());
        else if (c == 41) put(rec, EDA_VERTEX_ENDWIDTH, g.toDouble());
        else if (c == 42) put(rec, EDA_VERTEX_BULGE, g.toDouble());
        else if (c == 50) put(rec, EDA_VERTEX_TANGENT, g.toDouble() * kDeg);
        else if (c == 70) put<int16_t>(rec, EDA_VERTEX_FLAGS, i16(kindName(k), own));
        else if (c >= 71 && c <= 74) {
          static const size_t offs[4] = {EDA_VERTEX_INDEX1, EDA_VERTEX_INDEX2, EDA_VERTEX_INDEX3, EDA_VERTEX_INDEX4};
          put<int16_t>(rec, offs[c - 71], i16(kindName(k), own));
        }
        break;
      case kLwpline:
        if (c == 70) {
          int64_t f = g.toInt();
          uint16_t fl = get<uint16_t>(rec, EDA_LWPLINE_FLAGS);
          if (f & 1) fl |= 0x200;
          if (f & 128) fl |= 0x80;
          put<uint16_t>(rec, EDA_LWPLINE_FLAGS, fl);
        } else if (c == 38) put(rec, EDA_LWPLINE_ELEVATION, g.toDouble());
        else if (c == 43) put(rec, EDA_LWPLINE_WIDTH, g.toDouble());
        else if (c == 10) {
          if (verts.size() < 5 * kMaxVertices) verts.insert(verts.end(), {g.toDouble(), 0, 0, 0, 0});
          else vertsCut = true;  // and the groups of the vertices left out with it
        } else if (!verts.empty() && !vertsCut) {
          double* vp = &verts[verts.size() - 5];
          if (c == 20) vp[1] = g.toDouble();
          else if (c == 42) vp[2] = g.toDouble();
          else if (c == 40) vp[3] = g.toDouble();
          else if (c == 41) vp[4] = g.toDouble();
        }
        break;
      case kDimension:
        if (c == 2) x.decode(g.trimmed(), blockName), blockSet = true;
        else if (axis >= 0 && sub == 0) setCoord(rec, EDA_DIM_DEFPOINT, axis, g.toDouble());
        else if (axis >= 0 && sub == 1) setCoord(rec, EDA_DIM_TEXTPOINT, axis, g.toDouble());
        else if (c == 70) put<int16_t>(rec, EDA_DIM_TYPE, i16(kindName(k), own));
        else if (c == 53) put(rec, EDA_DIM_ROTATION, g.toDouble() * kDeg);
        else if (c == 1) x.decode(g.text, text), textSet = true;
        break;
      case kHatch:
        if (c == 70 && firstHatch70) put<int16_t>(rec, EDA_HATCH_SOLID, i16(kindName(k), own)), firstHatch70 = false;
        else if (c == 91 && firstHatch91) put<int16_t>(rec, EDA_HATCH_LOOPS, i16(kindName(k), own)), firstHatch91 = false;
        else if (c == 2 && firstHatch2) x.decode(g.trimmed(), tmp), putStr(rec, EDA_HATCH_PATTERN, 64, tmp), firstHatch2 = false;
        else if (c == 75) put<int16_t>(rec, EDA_HATCH_STYLE, i16(kindName(k), own));
        else if (c == 76) put<int16_t>(rec, EDA_HATCH_PATTERNTYPE, i16(kindName(k), own));
        else if (c == 30 && get<double>(rec, EDA_HATCH_ELEVATION) == 0) put(rec, EDA_HATCH_ELEVATION, g.toDouble());
        break;
      case kImage:
        if (axis >= 0 && sub <= 2) setCoord(rec, EDA_IMAGE_POS + 0x18 * sub, axis, g.toDouble());
        else if (c == 13) put(rec, EDA_IMAGE_WIDTH, g.toDouble());
        else if (c == 23) put(rec, EDA_IMAGE_HEIGHT, g.toDouble());
        break;
      case kOle:
        if (axis >= 0 && sub <= 1) setCoord(rec, sub ? EDA_OLE_LOWERRIGHT : EDA_OLE_UPPERLEFT, axis, g.toDouble());
        break;
      default:
        break;
    }
  }

  return Scanned::RanOut;
}

int Loader::layerOf(std::string_view raw) {
  // entities in a row mostly share their layer
  if (lastLayer < 0 || raw != lastLayerRaw) {
    decode(raw, tmp);
    if (lastLayer < 0 || tmp != lastLayerName) {
      lastLayer = d.layerFor(tmp);
      lastLayerName = tmp;
    }
    lastLayerRaw.assign(raw);
  }
  return lastLayer;
}

bool Loader::enter(Kind k) {
  if (k == kAttrib || (k == kSeqend && skipAttribs)) {
    if (k == kSeqend) skipAttribs = false;
    return false;
  }
  if (k != kVertex && k != kSeqend) polyBlock = -1;
  skipAttribs = false;
  return true;
}

__attribute__((flatten)) bool Loader::entity(int block, bool fromEntities) {
  const Kind k = kindOf(g.trimmed());
  if (!enter(k)) {
    skipEntity();
    return false;
  }
  cur.begin(k);
  const size_t firstLink = links.size();
  const bool ended = scanGroups<false>(*this, cur) == Scanned::Ended;
  return store(block, fromEntities, firstLink, ended);
}

// Finishes the record of an entity read to its end from what its groups gave, as far as it needs nothing
// but the entity: its own mirrored plane, texts into the record, the header's flags and extrusion, the
// values of its blob at the front of s.verts.
Finished finishRecord(EntityState& s, std::string& scratch) {
  Finished f;
  uint8_t* const hdr = s.hdr();
  uint8_t* const rec = s.rec();
  const Kind k = s.k;
  float ext[3];
  std::memcpy(ext, hdr + EDA_ENT_EXTRUSION, sizeof ext);
  switch (k) {
    case kTrace:
    case kSolid:
      if (!s.gotCorner4) putPt(rec, EDA_QUAD_P4, getPt(rec, EDA_QUAD_P3));
      break;
    case kFace:
      if (!s.gotCorner4) putPt(rec, EDA_QUAD_P4, getPt(rec, EDA_QUAD_P3));
      break;
    case kMtext: {
      plainMtext(s.text, scratch);
      s.text.swap(scratch);
      double rot = s.gotXAxis ? std::atan2(s.xaxis[1], s.xaxis[0]) : s.mtextRot;
      put(rec, EDA_TEXT_ROTATION, rot);
      // attachment point 1..9: top/middle/bottom by left/center/right
      int a = s.attach >= 1 && s.attach <= 9 ? static_cast<int>(s.attach) - 1 : 0;
      rec[EDA_TEXT_HALIGN] = static_cast<uint8_t>(a % 3);
      rec[EDA_TEXT_VALIGN] = static_cast<uint8_t>(3 - a / 3);
      Vec3 p = getPt(rec, EDA_TEXT_POS);
      put(rec, EDA_TEXT_ALIGNX, p.x);
      put(rec, EDA_TEXT_ALIGNY, p.y);
      break;
    }
    case kInsert:
      put<int16_t>(rec, EDA_INSERT_ATTRIBS, s.attribsFollow);
      break;
    case kSpline: {
      if (s.splineBig) break;  // left out
      uint8_t fl = rec[EDA_SPLINE_FLAGS];
      size_t nk = s.knots.size(), nc = s.ctrl.size() / 3, nf = s.fit.size() / 3;
      put<uint16_t>(rec, EDA_SPLINE_NKNOTS, static_cast<uint16_t>(nk));
      put<uint16_t>(rec, EDA_SPLINE_NCTRL, static_cast<uint16_t>(nc));
      put<uint16_t>(rec, EDA_SPLINE_NFIT, static_cast<uint16_t>(nf));
      put<uint16_t>(rec, EDA_SPLINE_NWEIGHTS, static_cast<uint16_t>(s.weights.size()));
      std::vector<double>& b = s.verts;  // reuse as the blob buffer
      b.clear();
      b.insert(b.end(), s.knots.begin(), s.knots.end());
      b.insert(b.end(), s.ctrl.begin(), s.ctrl.end());
      if (fl & 4) b.push_back(get<double>(rec, EDA_SPLINE_CTRLTOL));
      b.insert(b.end(), s.fit.begin(), s.fit.end());
      b.insert(b.end(), s.weights.begin(), s.weights.end());
      f.blob = true;
      f.blobCount = b.size();
      break;
    }
    case kLwpline: {
      size_t n = s.verts.size() / 5;
      bool bulges = false, widths = false;
      for (size_t i = 0; i < n; ++i) {
        if (s.verts[5 * i + 2] != 0) bulges = true;
        if (s.verts[5 * i + 3] != 0 || s.verts[5 * i + 4] != 0) widths = true;
      }
      uint16_t fl = get<uint16_t>(rec, EDA_LWPLINE_FLAGS);
      if (bulges) fl |= 0x10;
      if (widths) fl |= 0x20;
      bool mirror = ext[2] < -0.999f && std::fabs(ext[0]) < 1e-6f && std::fabs(ext[1]) < 1e-6f;
      // pack in place: x, y, [bulge], [start width, end width]
      size_t o = 0;
      for (size_t i = 0; i < n; ++i) {
        double x = s.verts[5 * i], y = s.verts[5 * i + 1], bu = s.verts[5 * i + 2], sw = s.verts[5 * i + 3], ew = s.verts[5 * i + 4];
        if (mirror) x = -x, bu = -bu;
        s.verts[o++] = x;
        s.verts[o++] = y;
        if (bulges) s.verts[o++] = bu;
        if (widths) s.verts[o++] = sw, s.verts[o++] = ew;
      }
      put<uint16_t>(rec, EDA_LWPLINE_FLAGS, fl);
      put<int32_t>(rec, EDA_LWPLINE_COUNT, static_cast<int32_t>(n));
      f.blob = true;
      f.blobCount = o;
      if (mirror) {
        put(rec, EDA_LWPLINE_ELEVATION, -get<double>(rec, EDA_LWPLINE_ELEVATION));
        ext[2] = 1;
      }
      break;
    }
    default:
      break;
  }

  // simple mirrored coordinate systems (extrusion 0, 0, -1) become world coordinates
  const bool mirror = ext[2] < -0.999f && std::fabs(ext[0]) < 1e-6f && std::fabs(ext[1]) < 1e-6f;
  if (mirror) {
    f.ownMirror = true;
    if (mirrorRecord(k, rec)) ext[0] = 0, ext[1] = 0, ext[2] = 1;
  }
  if (k == kPolyline) {
    int16_t pf = get<int16_t>(rec, EDA_PLINE_FLAGS);
    f.polyMirror = mirror && !(pf & (8 | 16 | 64));
  }

  // texts
  if (k == kText || k == kMtext || k == kAttdef) {
    f.textCut = s.rawCut || s.text.size() > kTextCap;
    putStr(rec, EDA_TEXT_STRING, EDA_ENTITY_RECORD_SIZE - EDA_TEXT_STRING, s.text);
  }
  if (k == kDimension && s.textSet) {
    f.textCut = s.text.size() > kDimTextCap;
    putStr(rec, EDA_DIM_TEXT, EDA_ENTITY_RECORD_SIZE - EDA_DIM_TEXT, s.text);
  }
  put<int16_t>(hdr, EDA_ENT_FLAGS, static_cast<int16_t>(s.paper ? s.eflags | 1 : s.eflags));
  std::memcpy(hdr + EDA_ENT_EXTRUSION, ext, sizeof ext);
  f.len = s.splineBig ? 0 : recordLength(infoOf(k).type, rec);
  return f;
}

// Flips the record of a simple mirrored plane into world coordinates; false when the kind keeps its plane.
bool mirrorRecord(Kind k, uint8_t* rec) {
  auto flipX = [&](size_t off) { put(rec, off, -get<double>(rec, off)); };
  auto flipZ = [&](size_t off) { put(rec, off + 16, -get<double>(rec, off + 16)); };
  switch (k) {
    case kCircle: flipX(EDA_CIRCLE_CENTER); flipZ(EDA_CIRCLE_CENTER); return true;
    case kArc: {
      flipX(EDA_ARC_CENTER);
      flipZ(EDA_ARC_CENTER);
      double a0 = get<double>(rec, EDA_ARC_START), a1 = get<double>(rec, EDA_ARC_END);
      put(rec, EDA_ARC_START, normAngle(M_PI - a1));
      put(rec, EDA_ARC_END, normAngle(M_PI - a0));
      return true;
    }
    case kEllipse: {
      double s0 = get<double>(rec, EDA_ELLIPSE_START), s1 = get<double>(rec, EDA_ELLIPSE_END);
      if (std::fabs(std::fabs(s1 - s0) - 2 * M_PI) > 1e-12) {
        put(rec, EDA_ELLIPSE_START, normAngle(-s1));
        put(rec, EDA_ELLIPSE_END, normAngle(-s0));
      }
      return true;
    }
    case kText:
    case kAttdef:
      flipX(EDA_TEXT_POS);
      flipZ(EDA_TEXT_POS);
      flipX(EDA_TEXT_ALIGNX);
      put(rec, EDA_TEXT_ROTATION, -get<double>(rec, EDA_TEXT_ROTATION));
      rec[EDA_TEXT_GENFLAGS] ^= 2;
      return true;
    case kTrace:
    case kSolid:
      for (int q = 0; q < 4; ++q) flipX(EDA_QUAD_P1 + 0x18 * q), flipZ(EDA_QUAD_P1 + 0x18 * q);
      return true;
    case kInsert:
      flipX(EDA_INSERT_POS);
      flipZ(EDA_INSERT_POS);
      put(rec, EDA_INSERT_ROTATION, -get<double>(rec, EDA_INSERT_ROTATION));
      put(rec, EDA_INSERT_XSCALE, -get<double>(rec, EDA_INSERT_XSCALE));
      return true;
    case kPolyline: {
      int16_t pf = get<int16_t>(rec, EDA_PLINE_FLAGS);
      if (pf & (8 | 16 | 64)) return false;
      put(rec, EDA_PLINE_ELEVATION, -get<double>(rec, EDA_PLINE_ELEVATION));
      return true;
    }
    case kVertex:
      flipX(EDA_VERTEX_POS);
      put(rec, EDA_VERTEX_BULGE, -get<double>(rec, EDA_VERTEX_BULGE));
      return true;
    default: return false;
  }
}

bool Loader::store(int block, bool fromEntities, size_t firstLink, bool ended) {
  EntityState& s = cur;
  Filing e;
  e.hdr = s.hdr(), e.rec = s.rec();
  e.k = s.k;
  e.layer = s.layer, e.ltype = s.ltype, e.own = s.own;
  e.paper = s.paper, e.vertsCut = s.vertsCut, e.splineBig = s.splineBig;
  e.styleSet = s.styleSet, e.blockSet = s.blockSet, e.attribs = s.attribsFollow != 0;
  e.styleName = s.styleName, e.blockName = s.blockName;
  e.f = finishRecord(s, tmp2);
  e.blob = s.verts.data();
  file(e, block, fromEntities, firstLink);
  // every fixed field lies in the first 0x100 bytes; texts are within the length
  recDirty = s.splineBig ? size_t(EDA_ENTITY_RECORD_SIZE) : std::max<size_t>(0x100, e.f.len);
  return ended;
}

void Loader::file(const Filing& e, int block, bool fromEntities, size_t firstLink) {
  uint8_t* const hdr = e.hdr;
  uint8_t* const rec = e.rec;
  const Kind k = e.k;
  int layer = e.layer;
  uint64_t own = e.own;
  if (e.f.blob) {
    put<uint32_t>(rec, k == kSpline ? EDA_SPLINE_BLOB : EDA_LWPLINE_BLOB, d.addBlob(e.blob, e.f.blobCount));
    if (e.vertsCut) note(kVerticesCut, own, "LWPOLYLINE");
  }
  if (k == kInsert && e.attribs) skipAttribs = true;
  // the vertices of a polyline in a mirrored plane
  if (k == kVertex && polyMirror && !e.f.ownMirror) {
    mirrorRecord(k, rec);
    const float up[3] = {0, 0, 1};
    std::memcpy(hdr + EDA_ENT_EXTRUSION, up, sizeof up);
  }
  if (k == kPolyline) polyMirror = e.f.polyMirror;

  // references
  if (k == kText || k == kMtext || k == kAttdef) {
    if (e.f.textCut) note(kTextCut, own, kindName(k));
    int st = e.styleSet ? d.styleFor(e.styleName) : d.styleFor("STANDARD");
    putHandle(rec, EDA_TEXT_STYLE, ref(d.styles[st].handle, st));
  }
  if (k == kDimension && e.f.textCut) note(kTextCut, own, "DIMENSION");
  if ((k == kInsert || k == kDimension) && e.blockSet) {
    size_t off = k == kInsert ? EDA_INSERT_BLOCK : EDA_DIM_BLOCK;
    int bi = d.findBlock(e.blockName);
    if (bi >= 0) {
      putHandle(rec, off, ref(d.blocks[bi].handle, bi));
    } else {
      // one entry per name, resolved once the blocks are known
      auto it = fixupByName.try_emplace(std::string(e.blockName), static_cast<uint32_t>(fixups.size())).first;
      if (it->second == fixups.size()) fixups.emplace_back(e.blockName);
      putHandle(rec, off, kFixupTag | static_cast<uint64_t>(it->second));
      ++unresolved;
    }
  }

  // header
  if (layer < 0) layer = d.layerFor("0");
  putHandle(hdr, EDA_ENT_LAYER, ref(d.layers[layer].handle, layer));
  if (e.ltype >= 0) putHandle(hdr, EDA_ENT_LINETYPE, ref(d.linetypes[e.ltype].handle, e.ltype));
  if (own & kTagMask) own = 0;
  if (own) d.seeHandle(own);
  else ++unresolved;
  putHandle(hdr, EDA_ENT_HANDLE, own);

  int target = block;
  if (fromEntities) {
    if (k == kVertex || k == kSeqend) {
      target = polyBlock >= 0 ? polyBlock : (e.paper ? -2 : d.modelSpace);
    } else {
      target = e.paper ? -2 : d.modelSpace;
    }
    if (target == -2) {
      if (d.paperSpace < 0) {
        Block b;
        b.name = d.blocks[d.modelSpace].name[0] == '$' ? "$PAPER_SPACE" : "*PAPER_SPACE";
        b.handle = recordHandles.count("*paper_space") ? recordHandles["*paper_space"] : 0;
        if (d.blockByHandle.count(b.handle)) b.handle = 0;
        d.paperSpace = d.addBlock(std::move(b));
      }
      target = d.paperSpace;
    }
  }
  if (k == kPolyline) polyBlock = target;
  if (k == kSeqend) polyBlock = -1;
  for (size_t i = firstLink; i < links.size(); ++i) {
    links[i].block = static_cast<uint32_t>(target);
    links[i].index = static_cast<uint32_t>(d.blocks[target].ents.size());
  }
  if (e.splineBig) {
    note(kSplineLeftOut, own, "");
    return;
  }
  d.addEntity(static_cast<uint32_t>(target), hdr, rec, e.f.len);
}

inline void pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// Entities read ahead by workers. The section is cut into chunks at what look like entity starts; a
// worker reads the entities of a chunk into states kept with the chunk, leaving the drawing untouched,
// up to the start of the next chunk, and the loader stores them in file order. A chunk counts only when
// the one before it ended at its very start, so a cut in a wrong place costs only the work ahead: from
// the first chunk that does not reach the next, the loader reads on itself.
class Ahead {
 public:
  enum How : uint8_t { kRead, kAgain, kSkipped };  // kAgain: the loader reads it itself
  struct Parsed {
    size_t start;  // the entity's code-0 group
    uint64_t own;
    // where its header and finished record, then the names of its layer, style and block, start in the
    // chunk's bytes; its blob's values in the chunk's numbers
    size_t bytes, nums;
    uint32_t layerLen, styleLen, blockLen;
    Kind k;
    How how;
    bool paper, vertsCut, splineBig, styleSet, blockSet, hasLayer, attribs;
    Finished f;
  };
  // what was read of a chunk; one per chunk in the window, kept from chunk to chunk
  struct alignas(64) Slot {
    std::vector<Parsed> ents;
    std::vector<uint8_t> bytes;
    std::vector<double> nums;
    bool busy = false;  // a worker writes it (under the mutex)
  };
  struct alignas(64) Chunk {
    size_t start = 0, stop = SIZE_MAX;  // stop: the next chunk's start
    size_t end = 0;                     // the code-0 group after the last entity read, or where it stopped
    bool joined = false;                // end is the next chunk's start
    std::atomic<bool> done{false};      // read (or given up) by a worker, or taken by the loader
    std::atomic<bool> taken{false};     // the loader reads it itself
    Slot* out = nullptr;
  };

  Ahead(const Loader& L, const std::vector<size_t>& starts, unsigned threads)
      : data_(L.data), size_(L.size), codePage_(L.codePageSet ? &L.codePage : nullptr),
        utf8_(L.utf8), wait_(L.opt.wait), chunks_(starts.size()), window_(size_t(threads) + 2), slots_(window_) {
    for (size_t i = 0; i < starts.size(); ++i) {
      chunks_[i].start = starts[i];
      if (i + 1 < starts.size()) chunks_[i].stop = starts[i + 1];
    }
    // room for what a chunk mostly gives, taken here once rather than grown by the workers in heaps of
    // their own
    const size_t chunk = starts.size() > 1 ? starts[1] - starts[0] : 0;
    for (Slot& o : slots_) {
      o.ents.reserve(chunk / 48);
      o.bytes.reserve(chunk * 2);
      o.nums.reserve(chunk / 4);
    }
    try {
      for (unsigned t = 0; t < threads; ++t) threads_.emplace_back([this] { work(); });
    } catch (...) {
      stop();
      throw;
    }
  }
  ~Ahead() { stop(); }
  size_t count() const { return chunks_.size(); }
  const Chunk& chunk(size_t i) const { return chunks_[i]; }
  // The chunk as a worker read it; null when none has yet: the loader then takes the chunk to read it
  // itself (so it never waits), and a worker reading it gives up.
  const Chunk* ready(size_t i) {
    Chunk& c = chunks_[i];
    if (c.done.load(std::memory_order_acquire)) return &c;
    std::unique_lock<std::mutex> lock(m_);
    if (wait_) done_.wait(lock, [&] { return c.done.load(std::memory_order_relaxed); });
    if (c.done.load(std::memory_order_relaxed)) return &c;
    c.taken.store(true, std::memory_order_relaxed);
    if (next_ == i) {
      // no worker has it
      ++next_;
      c.done.store(true, std::memory_order_relaxed);
    }
    return nullptr;
  }
  // The chunk was stored: a chunk further on may be read.
  void release(size_t i) {
    bool wake;
    {
      std::lock_guard<std::mutex> lock(m_);
      released_ = i + 1;
      releasedSeen_.store(i + 1, std::memory_order_relaxed);
      wake = sleepers_ > 0;
    }
    if (wake) work_.notify_one();
  }
  void stop() {
    {
      std::lock_guard<std::mutex> lock(m_);
      cancel_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }

 private:
  // the groups of a worker
  struct Scan {
    GroupReader r;
    Group g;
    TextDecoder dec;
    std::string tmp, tmp2;
    Scan(const char* data, size_t size) : r(data, size) {}
    __attribute__((always_inline)) bool next() { return r.next(g); }
    void decode(std::string_view s, std::string& out) { dec.decode(s, out); }
  };

  // Whether a worker may read the next chunk: within the window ahead of the last stored, and its slot
  // no longer written by a worker (one that read a chunk the loader took may still be giving up).
  bool room() const { return next_ < released_ + window_ && !slots_[next_ % window_].busy; }

  void work() {
    // workers take only what the machine has spare: on a busy one the loader reads on by itself
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
    Scan x(data_, size_);
    if (codePage_) x.dec.setCodePage(*codePage_);
    x.dec.setUtf8(utf8_);
    auto s = std::make_unique<EntityState>();
    for (;;) {
      size_t i;
      {
        std::unique_lock<std::mutex> lock(m_);
        auto go = [&] { return cancel_ || next_ >= chunks_.size() || room(); };
        if (!go()) {
          // the loader frees a slot about every chunk it stores: a while awake before sleeping spares it
          // waking a worker for each
          const size_t seen = released_;
          lock.unlock();
          for (int spin = 0; spin < 4096 && releasedSeen_.load(std::memory_order_relaxed) == seen &&
                             !cancel_.load(std::memory_order_relaxed);
               ++spin)
            pause();
          lock.lock();
          if (!go()) {
            ++sleepers_;
            work_.wait(lock, go);
            --sleepers_;
          }
        }
        if (cancel_ || next_ >= chunks_.size()) return;
        i = next_++;
        slots_[i % window_].busy = true;
      }
      Chunk& c = chunks_[i];
      c.out = &slots_[i % window_];
      c.out->ents.clear();
      c.out->bytes.clear();
      c.out->nums.clear();
      try {
        read(c, x, *s);
      } catch (...) {
        // the loader reads this chunk itself
        c.out->ents.clear();
        c.end = c.start;
        c.joined = false;
      }
      bool wake;
      {
        std::lock_guard<std::mutex> lock(m_);
        c.done.store(true, std::memory_order_release);
        c.out->busy = false;
        wake = sleepers_ > 0;
      }
      if (wake) work_.notify_one();  // its slot is free
      if (wait_) done_.notify_one();
    }
  }

  __attribute__((flatten)) void read(Chunk& c, Scan& x, EntityState& s) {
    c.end = c.start;
    x.r.seek(c.start);
    if (!x.next()) return;
    size_t at = c.start;
    struct Ends {
      Chunk& c;
      size_t& at;
      ~Ends() { c.end = at; }
    } ends{c, at};
    for (;;) {
      at = x.r.groupStart();
      if (x.g.code != 0) return;
      if (at >= c.stop) {
        c.joined = at == c.stop;
        return;
      }
      if (cancel_ || c.taken.load(std::memory_order_relaxed)) return;
      const std::string_view name = x.g.trimmed();
      if (name == "ENDSEC" || name == "EOF") return;
      const Kind k = kindOf(name);
      How how = kSkipped;
      if (k != kAttrib) {
        s.begin(k);
        const Scanned got = scanGroups<true>(x, s);
        s.recDirty = 0x100;  // the groups fill fields in the first 0x100 bytes only
        if (got == Scanned::RanOut) return;
        if (got == Scanned::Ended) {
          const Finished f = finishRecord(s, x.tmp2);
          s.recDirty = s.splineBig ? size_t(EDA_ENTITY_RECORD_SIZE) : std::max<size_t>(0x100, f.len);
          keep(c, s, f, at);
          continue;
        }
        how = kAgain;
      }
      // left to the loader: on to the next entity
      if (how == kSkipped && !x.next()) return;
      while (x.g.code != 0)
        if (!x.next()) return;
      Parsed p{};
      p.start = at;
      p.k = k;
      p.how = how;
      c.out->ents.push_back(p);
    }
  }

  static void keep(Chunk& c, const EntityState& s, const Finished& f, size_t at) {
    Parsed p{};
    p.start = at;
    p.own = s.own;
    p.k = s.k;
    p.how = kRead;
    p.paper = s.paper, p.vertsCut = s.vertsCut, p.splineBig = s.splineBig, p.styleSet = s.styleSet;
    p.blockSet = s.blockSet, p.hasLayer = s.hasLayer, p.attribs = s.attribsFollow != 0;
    p.f = f;
    p.layerLen = static_cast<uint32_t>(s.hasLayer ? s.layerRaw.size() : 0);
    p.styleLen = static_cast<uint32_t>(s.styleName.size());
    p.blockLen = static_cast<uint32_t>(s.blockName.size());
    std::vector<uint8_t>& bytes = c.out->bytes;
    p.bytes = bytes.size();
    auto add = [&](const void* b, size_t len) {
      const auto* u = static_cast<const uint8_t*>(b);
      bytes.insert(bytes.end(), u, u + len);
    };
    add(s.buf, EDA_ENTITY_HEADER_SIZE + f.len);
    add(s.layerRaw.data(), p.layerLen);
    add(s.styleName.data(), p.styleLen);
    add(s.blockName.data(), p.blockLen);
    p.nums = c.out->nums.size();
    if (f.blob) c.out->nums.insert(c.out->nums.end(), s.verts.begin(), s.verts.begin() + static_cast<ptrdiff_t>(f.blobCount));
    c.out->ents.push_back(p);
  }

  const char* const data_;
  const size_t size_;
  const std::string* const codePage_;
  const bool utf8_;
  const bool wait_;
  std::vector<Chunk> chunks_;
  const size_t window_;  // chunks read ahead of the last stored
  std::vector<Slot> slots_;
  std::vector<std::thread> threads_;
  std::mutex m_;
  std::condition_variable work_, done_;  // workers wait for room, the loader for a chunk
  size_t released_ = 0;
  std::atomic<size_t> releasedSeen_{0};  // released_, looked at without the mutex
  int sleepers_ = 0;                     // workers waiting for room
  size_t next_ = 0;  // the next chunk to read
  std::atomic<bool> cancel_{false};
};

size_t Loader::entityStart(size_t from, size_t to) const {
  to = std::min(to, size);
  if (from >= to) return SIZE_MAX;
  // a name of capitals, digits and underscores, with a capital, of at most 40 characters, ending at `stop`
  auto name = [&](size_t at, char stop, size_t& after) {
    bool capital = false;
    size_t i = at;
    for (; i < size && i - at <= 40; ++i) {
      const char c = data[i];
      if (c >= 'A' && c <= 'Z') capital = true;
      else if (!((c >= '0' && c <= '9') || c == '_')) break;
    }
    if (!capital || i >= size || i - at > 40) return false;
    if (stop == '\n' && data[i] == '\r') ++i;
    if (i >= size || data[i] != stop) return false;
    after = i + 1;
    return true;
  };
  size_t after = 0;
  if (!r.isBinary()) {
    // the line before, then a code line as the first entity's, then the name
    const size_t s0 = r.groupStart();
    const char* nl = static_cast<const char*>(std::memchr(data + s0, '\n', size - s0));
    if (!nl) return SIZE_MAX;
    const std::string_view code(data + s0, static_cast<size_t>(nl - (data + s0)) + 1);
    for (size_t at = from; at < to;) {
      const void* hit = memmem(data + at, to - at, code.data(), code.size());
      if (!hit) return SIZE_MAX;
      const size_t c = static_cast<size_t>(static_cast<const char*>(hit) - data);
      if (c > 0 && data[c - 1] == '\n' && name(c + code.size(), '\n', after)) return c;
      at = c + 1;
    }
    return SIZE_MAX;
  }
  // code 0, the name, and the code 5 of the handle that mostly follows it
  const size_t zeros = r.shortCodes() ? 1 : 2;
  for (size_t at = from; at + zeros < to;) {
    const void* hit = std::memchr(data + at, 0, to - at);
    if (!hit) return SIZE_MAX;
    const size_t c = static_cast<size_t>(static_cast<const char*>(hit) - data);
    if (c + zeros < size && (zeros == 1 || data[c + 1] == 0) && name(c + zeros, '\0', after) &&
        after + zeros <= size && data[after] == 5 && (zeros == 1 || data[after + 1] == 0))
      return c;
    at = c + 1;
  }
  return SIZE_MAX;
}

bool Loader::entitiesAhead() {
  const size_t s0 = r.groupStart();
  std::vector<size_t> starts{s0};
  for (size_t at = s0 + opt.chunk; at < size; at += opt.chunk) {
    const size_t c = entityStart(std::max(at, starts.back() + 1), at + opt.chunk);
    if (c != SIZE_MAX) starts.push_back(c);
  }
  unsigned threads = static_cast<unsigned>(std::min<size_t>(helpers(), starts.size()));
  if (starts.size() < 2 || threads == 0) return entity(-1, true);
  std::unique_ptr<Ahead> ahead;
  try {
    ahead = std::make_unique<Ahead>(*this, starts, threads);
  } catch (const std::system_error&) {
    return entity(-1, true);
  }
  size_t resume = s0;
  for (size_t i = 0; i < ahead->count(); ++i) {
    const Ahead::Chunk* ready = ahead->ready(i);
    if (!ready) {
      // the workers are behind: this chunk is read here, as the section's loop reads, up to the next
      const size_t stop = ahead->chunk(i).stop;
      r.seek(ahead->chunk(i).start);
      bool have = false, joined = false;
      while (have || next()) {
        have = false;
        if (g.code != 0) continue;
        if (r.groupStart() >= stop) {
          if (r.groupStart() != stop) return true;
          joined = true;
          break;
        }
        const std::string_view e = g.trimmed();
        if (e == "ENDSEC" || e == "EOF") return true;
        have = entity(-1, true);
      }
      if (!joined) return false;
      resume = stop;
      ahead->release(i);
      continue;
    }
    const Ahead::Chunk& c = *ready;
    for (size_t j = 0; j < c.out->ents.size(); ++j) {
      const Ahead::Parsed& p = c.out->ents[j];
      if (p.how == Ahead::kSkipped) continue;  // an attribute: never stored, nothing changes
      if (p.how == Ahead::kAgain) {
        r.seek(p.start);
        next();
        const bool ended = entity(-1, true);
        const size_t expect = j + 1 < c.out->ents.size() ? c.out->ents[j + 1].start : c.end;
        if (ended ? r.groupStart() != expect : r.failed() || r.offset() != expect) return ended;
        continue;
      }
      if (!enter(p.k)) continue;
      uint8_t* const b = c.out->bytes.data() + p.bytes;
      const char* names = reinterpret_cast<const char*>(b + EDA_ENTITY_HEADER_SIZE + p.f.len);
      Filing e;
      e.hdr = b, e.rec = b + EDA_ENTITY_HEADER_SIZE;
      e.k = p.k;
      e.layer = p.hasLayer ? layerOf(std::string_view(names, p.layerLen)) : -1;
      names += p.layerLen;
      e.ltype = -1, e.own = p.own;
      e.paper = p.paper, e.vertsCut = p.vertsCut, e.splineBig = p.splineBig;
      e.styleSet = p.styleSet, e.blockSet = p.blockSet, e.attribs = p.attribs;
      e.styleName = std::string_view(names, p.styleLen);
      e.blockName = std::string_view(names + p.styleLen, p.blockLen);
      e.blob = c.out->nums.data() + p.nums;
      e.f = p.f;
      file(e, -1, true, links.size());
    }
    resume = c.end;
    const bool joined = c.joined;
    ahead->release(i);
    r.passTo(resume);  // the pages behind go back
    if (!joined) break;
  }
  ahead.reset();
  r.seek(resume);
  return false;
}

// Entities that are parts of a multi-line text leave the lists; the text of a column joins its owner's.
void Loader::joinLinkedParts() {
  if (links.empty()) return;
  std::unordered_map<uint64_t, size_t> wanted;
  for (size_t i = 0; i < links.size(); ++i) wanted.emplace(links[i].part, i);
  struct Where {
    uint32_t block, index;
  };
  std::unordered_map<uint64_t, Where> found;
  for (uint32_t b = 0; b < d.blocks.size(); ++b)
    for (uint32_t i = 0; i < d.blocks[b].ents.size(); ++i) {
      uint64_t h = getHandle(d.entityHeader(d.blocks[b].ents[i]), EDA_ENT_HANDLE);
      if (h && wanted.count(h)) found.emplace(h, Where{b, i});
    }
  std::vector<std::vector<bool>> drop(d.blocks.size());
  for (const Link& l : links) {
    auto it = found.find(l.part);
    if (it == found.end()) continue;
    Where w = it->second;
    if (w.block == l.block && w.index == l.index) continue;
    if (l.block >= d.blocks.size() || l.index >= d.blocks[l.block].ents.size()) continue;
    EntRef& part = d.blocks[w.block].ents[w.index];
    EntRef& owner = d.blocks[l.block].ents[l.index];
    if (get<int16_t>(d.entityHeader(part), EDA_ENT_KIND) == EDA_KIND_MTEXT &&
        get<int16_t>(d.entityHeader(owner), EDA_ENT_KIND) == EDA_KIND_MTEXT) {
      std::memcpy(hdr, d.entityHeader(owner), EDA_ENTITY_HEADER_SIZE);
      std::memset(rec, 0, EDA_ENTITY_RECORD_SIZE);
      recDirty = EDA_ENTITY_RECORD_SIZE;
      std::memcpy(rec, d.entityRecord(owner), owner.len);
      std::string joined(getStr(rec, EDA_TEXT_STRING, EDA_ENTITY_RECORD_SIZE - EDA_TEXT_STRING));
      std::string_view more = getStr(d.entityRecord(part), EDA_TEXT_STRING,
                                     part.len > EDA_TEXT_STRING ? part.len - EDA_TEXT_STRING : 0);
      if (!more.empty()) {
        joined += ' ';
        joined += more;
      }
      if (joined.size() > kTextCap) note(kTextCut, getHandle(hdr, EDA_ENT_HANDLE), "MTEXT");
      putStr(rec, EDA_TEXT_STRING, EDA_ENTITY_RECORD_SIZE - EDA_TEXT_STRING, joined);
      // the longer record goes to the end of the arena, with the room other records get
      if (!d.arenaRoom()) return;
      size_t len = recordLength(EDA_TYPE_TEXT, rec);
      uint32_t off = static_cast<uint32_t>(d.arena.size());
      d.arena.append(hdr, EDA_ENTITY_HEADER_SIZE);
      d.arena.append(rec, len);
      owner.off = off;
      owner.len = static_cast<uint16_t>(len);
    }
    if (drop[w.block].empty()) drop[w.block].assign(d.blocks[w.block].ents.size(), false);
    drop[w.block][w.index] = true;
  }
  for (uint32_t b = 0; b < d.blocks.size(); ++b) {
    if (drop[b].empty()) continue;
    auto& v = d.blocks[b].ents;
    size_t o = 0;
    for (size_t i = 0; i < v.size(); ++i)
      if (!drop[b][i]) v[o++] = v[i];
    v.resize(o);
  }
}

void Loader::finish() {
  // model and paper space always exist
  if (d.modelSpace < 0) {
    Block b;
    b.name = "*MODEL_SPACE";
    b.handle = recordHandles.count("*model_space") ? recordHandles["*model_space"] : 0;
    if (d.blockByHandle.count(b.handle)) b.handle = 0;
    d.modelSpace = d.addBlock(std::move(b));
  }
  if (d.paperSpace < 0) {
    Block b;
    b.name = d.blocks[d.modelSpace].name[0] == '$' ? "$PAPER_SPACE" : "*PAPER_SPACE";
    d.paperSpace = d.addBlock(std::move(b));
  }
  d.layerFor("0");
  d.styleFor("STANDARD");
  if (handseed > d.nextHandle && !(handseed & kTagMask)) d.nextHandle = handseed;
  d.assignMissingHandles();

  // resolve the references held as indices
  // `insert`: a block reference of an insert, told when its block is missing (a dimension's picture
  // block is not imported, so a missing one is not told)
  auto resolve = [&](uint8_t* p, size_t off, int table, bool insert = false) {
    uint64_t v = getHandle(p, off);
    uint64_t tag = v & kTagMask;
    if (tag != kIndexTag && tag != kFixupTag) return;
    uint64_t i = v & ~kTagMask;
    uint64_t h = 0;
    if (tag == kFixupTag) {
      if (i < fixups.size()) {
        int bi = d.findBlock(fixups[i]);
        if (bi >= 0) h = d.blocks[bi].handle;
        else if (insert) note(kNoBlock, getHandle(p - EDA_ENTITY_HEADER_SIZE, EDA_ENT_HANDLE), "'" + fixups[i] + "'");
      }
    } else if (table == 0 && i < d.layers.size()) h = d.layers[i].handle;
    else if (table == 1 && i < d.styles.size()) h = d.styles[i].handle;
    else if (table == 2 && i < d.blocks.size()) h = d.blocks[i].handle;
    else if (table == 3 && i < d.linetypes.size()) h = d.linetypes[i].handle;
    putHandle(p, off, h);
  };
  for (Block& b : d.blocks) {
    if (!unresolved) break;
    for (EntRef& e : b.ents) {
      uint8_t* h = d.arena.data() + e.off;
      uint8_t* rc = h + EDA_ENTITY_HEADER_SIZE;
      if (getHandle(h, EDA_ENT_HANDLE) == 0) putHandle(h, EDA_ENT_HANDLE, d.newHandle());
      resolve(h, EDA_ENT_LAYER, 0);
      resolve(h, EDA_ENT_LINETYPE, 3);
      int16_t t = get<int16_t>(h, EDA_ENT_TYPE);
      if ((t == EDA_TYPE_TEXT || t == EDA_TYPE_ATTDEF) && e.len >= EDA_TEXT_STRING) resolve(rc, EDA_TEXT_STYLE, 1);
      else if (t == EDA_TYPE_INSERT && e.len >= EDA_INSERT_BLOCK + 8) resolve(rc, EDA_INSERT_BLOCK, 2, true);
      else if (t == EDA_TYPE_DIMENSION && e.len >= EDA_DIM_BLOCK + 8) resolve(rc, EDA_DIM_BLOCK, 2);
    }
  }
  joinLinkedParts();
  for (Layer& l : d.layers) {
    auto it = d.ltypeByName.find(lowerName(l.ltname));
    if (it != d.ltypeByName.end()) l.linetype = d.linetypes[it->second].handle;
  }

  // units
  if (!hasMeasurement)
    put<int16_t>(d.header, EDA_HDR_MEASUREMENT, isMetricInsunits(insunits) ? 1 : 0);
  if (!hasMeasurement && insunits < 0) put<int16_t>(d.header, EDA_HDR_INSUNITS, 0);
  putHandle(d.header, EDA_HDR_HANDSEED, d.nextHandle);

  // extents: computed from the geometry when the header holds none
  Vec3 mn = getPt(d.header, EDA_HDR_EXTMIN), mx = getPt(d.header, EDA_HDR_EXTMAX);
  auto bad = [](double v) { return !std::isfinite(v) || std::fabs(v) >= 1e19; };
  bool valid = hasExtMin && hasExtMax && !bad(mn.x) && !bad(mn.y) && !bad(mx.x) && !bad(mx.y) &&
               !(mn.x == mx.x && mn.y == mx.y);
  if (!valid) {
    d.computeExtents(mn, mx, helpers(), opt.minBytes ? 32768 : 0);
    putPt(d.header, EDA_HDR_EXTMIN, mn);
    putPt(d.header, EDA_HDR_EXTMAX, mx);
  }
}

}  // namespace

int loadDxf(Drawing& d, const char* data, size_t size, size_t* errorOffset, bool mapped,
            const DxfReadOptions& options) {
  put<int16_t>(d.header, EDA_HDR_RELEASE, -1);
  put<int16_t>(d.header, EDA_HDR_TILEMODE, 1);
  Loader L(d, data, size);
  L.mapped = mapped;
  L.opt = options;
  if (mapped) L.r.dropBehind();
  put<int16_t>(d.header, EDA_HDR_FILEKIND, L.r.isBinary() ? 2 : 1);
  if (!L.run()) {
    if (errorOffset) *errorOffset = L.r.offset();
    return L.err;
  }
  return EDA_OK;
}

bool looksLikeDwg(const char* data, size_t size) {
  if (size < 6) return false;
  bool prefix = (data[0] == 'A' && data[1] == 'C') || (data[0] == 'M' && data[1] == 'C');
  if (!prefix) return false;
  for (int i = 2; i < 6; ++i)
    if (!((data[i] >= '0' && data[i] <= '9') || data[i] == '.')) return false;
  return true;
}

}  // namespace eng
