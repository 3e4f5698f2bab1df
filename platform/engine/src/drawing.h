// In-memory drawing: tables, blocks with their entity lists, blobs.
#pragma once
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "arena.h"
#include "bytes.h"
#include "engine/vrx2.h"

namespace eng {

struct EntRef {
  uint32_t off;  // into Drawing::arena: 64-byte header, then the record; or a PackedPolyline
  uint16_t len;  // record length stored, or kPackedRef
};

// A polyline whose vertices and end were added one by one, kept packed: it stands for the
// polyline, `count` vertices and, with `hasEnd`, the sequence end. Each is its template (header
// and record with the handle, and for a vertex x, y and bulge, at 0) with the handle `handle`,
// handle + 1, ...; the vertices' x, y and (with `bulges`) bulge follow this head as doubles.
struct PackedPolyline {
  uint64_t handle;
  uint32_t poly, vertex, end;  // template indices
  uint32_t count;
  uint8_t bulges, hasEnd;
  uint8_t pad[6];
};
constexpr uint16_t kPackedRef = 0x8000;
inline bool isPacked(const EntRef& r) { return (r.len & kPackedRef) != 0; }

struct Block {
  std::string name;
  uint8_t flags = 0;
  uint8_t skip = 0;
  uint64_t handle = 0;
  Vec3 base;
  std::string xref;
  std::string description;
  std::vector<EntRef> ents;  // the end record is not stored
  size_t packed = 0;         // entities beyond one per ref (the parts of packed polylines)
  size_t cursor = 0;         // next entity to serve; ents.size() = the end record
  size_t part = 0;           // next part to serve of a packed polyline at the cursor
  bool ended = false;        // the end record was served
  size_t count() const { return ents.size() + packed; }
};

struct Layer {
  std::string name;
  uint8_t flags = 0;
  int16_t color = 7;
  uint8_t plot = 1;
  int16_t lineweight = -3;
  int32_t truecolor = -1;
  uint64_t handle = 0;
  uint64_t linetype = 0;
  std::string ltname = "CONTINUOUS";
};

struct Style {
  std::string name;
  uint8_t flags = 0;
  double height = 0, width = 1, oblique = 0, lastHeight = 2.5;
  uint8_t genflags = 0;
  std::string font = "txt";
  std::string bigfont;
  uint64_t handle = 0;
};

struct Linetype {
  std::string name;
  std::string description;
  uint64_t handle = 0;
};

struct BlobSpan {
  uint32_t off;
  uint32_t count;
};

std::string lowerName(std::string_view s);

class Drawing {
 public:
  Drawing();

  uint8_t header[EDA_HEADER_SIZE];
  std::vector<Block> blocks;
  std::vector<Layer> layers;
  std::vector<Style> styles;
  std::vector<Linetype> linetypes;
  Arena arena;
  std::vector<double> blobData;
  std::vector<BlobSpan> blobs;
  uint32_t slot = 0;  // index in the engine's drawing table, part of list and blob ids
  size_t blockCursor = 0;
  size_t styleCursor = 0;
  uint64_t nextHandle = 1;
  int modelSpace = -1;  // block index of model space
  int paperSpace = -1;
  std::vector<uint32_t> order;  // blocks in the order callers get them
  std::vector<std::string> templates;  // of packed polylines
  std::unordered_map<std::string, uint32_t> templateIds;
  // Entity records and blobs are found by 32-bit offsets and 24-bit ids; past these bounds nothing more
  // is stored and `full` is set, which fails a load.
  size_t arenaLimit = 0xFFFFFFFFu - 2048;
  size_t blobLimit = 0xFFFFFEu;
  bool full = false;
  // What a load kept in a changed form (texts cut, values brought into range), one line each.
  std::vector<std::string> warnings;

  // Loaded from a file: the header as read, and whether anything but the header was reached
  // since (a drawing closed untouched may serve the next load of the same file).
  std::vector<uint8_t> loadedHeader;
  bool touched = false;

  // lookups by handle and by lower-case name
  std::unordered_map<uint64_t, uint32_t> blockByHandle, layerByHandle, styleByHandle;
  std::unordered_map<std::string, uint32_t> blockByName, layerByName, styleByName, ltypeByName;

  uint64_t newHandle() { return nextHandle++; }
  void seeHandle(uint64_t h) {
    if (h >= nextHandle) nextHandle = h + 1;
  }

  int findBlock(std::string_view name) const;
  // Layer and style by name; the last name asked is remembered until a layer or style is added.
  int findLayer(std::string_view name) const;
  int findLayer(const char* name) const {
    // the last name asked, compared without measuring it first (a name holding a zero byte never
    // equals a C string)
    const NameHit& hit = lastLayer_;
    if (hit.count == layers.size() && hit.plain && std::strncmp(name, hit.name.c_str(), hit.name.size() + 1) == 0)
      return hit.index;
    return findLayer(std::string_view(name));
  }
  int findStyle(std::string_view name) const;
  // Layer "0" and style "STANDARD" (or -1), asked of every new entity's defaults.
  int layerZero() const { return layerZero_.count == layers.size() ? layerZero_.index : findLayerZero(); }
  int standardStyle() const;
  // Whether a layer has this handle (layer handles are never taken back).
  bool isLayerHandle(uint64_t h) const { return (h == lastLayerHandle_ && h != 0) || findLayerHandle(h); }
  int addBlock(Block b);
  int addLayer(Layer l);
  int addStyle(Style s);
  int addLinetype(Linetype t);
  // Layer or style of that name, made when missing.
  int layerFor(std::string_view name);
  int styleFor(std::string_view name);

  // Appends an entity (header + record) to a block; false when the block is unknown or the arena full.
  bool addEntity(uint32_t block, const uint8_t* hdr, const uint8_t* rec, size_t recLen);
  // Room in the arena for one more entity (sets `full` when there is none).
  bool arenaRoom();
  // Stores blob values, returns the blob id (0 when empty or when the blobs are full).
  uint32_t addBlob(const double* v, size_t n);

  const uint8_t* entityHeader(const EntRef& r) const { return arena.data() + r.off; }
  const uint8_t* entityRecord(const EntRef& r) const { return arena.data() + r.off + EDA_ENTITY_HEADER_SIZE; }

  // Appends a vertex or sequence end to the packed polyline it continues, or makes one of the
  // polyline just added and this first vertex; false when it does not continue one (the caller
  // adds it whole). Only the latest entity of the drawing is continued.
  bool addPacked(uint32_t block, const uint8_t* hdr, const uint8_t* rec, size_t recLen);
  // A vertex (its record of the engine's length) that addPacked would append to the packed
  // polyline at the end of the block as it is given, appended when that needs no growing of the
  // arena and no other change of the polyline; false leaves everything to the general path.
  bool addPackedVertex(uint32_t block, const uint8_t* hdr, const uint8_t* rec);
  PackedPolyline packedHead(const EntRef& r) const {
    PackedPolyline p;
    std::memcpy(&p, arena.data() + r.off, sizeof p);
    return p;
  }
  // Entities a ref stands for, and one of them made whole (header, and record up to the stored
  // length, which it answers).
  size_t partsOf(const EntRef& r) const;
  size_t part(const EntRef& r, size_t k, uint8_t* hdr, uint8_t* rec) const;
  // The same drawing with every packed polyline stored entity by entity.
  Drawing unpacked() const;

  void assignMissingHandles();
  // The box of model space's geometry; a model space of `minEntities` or more is boxed in ranges by the
  // caller and `threads` helpers (the same box).
  void computeExtents(Vec3& mn, Vec3& mx, unsigned threads = 0, size_t minEntities = 32768) const;

 private:
  // A name looked up, valid while the table has `count` entries.
  struct NameHit {
    std::string name;
    bool plain = false;  // no zero byte in the name
    int index = -1;
    size_t count = SIZE_MAX;
  };
  int findLayerZero() const;
  mutable NameHit lastLayer_, lastStyle_, layerZero_, standard_;
  mutable uint64_t lastLayerHandle_ = 0;
  bool findLayerHandle(uint64_t h) const;
  // The templates used last, most recent first, per role (polyline, vertex, end), each with a
  // digest of what its key holds.
  static constexpr int kRecentTemplates = 8;
  struct RecentTemplate {
    uint32_t id = UINT32_MAX;
    uint64_t digest = 0;
  };
  RecentTemplate recentTemplates_[3][kRecentTemplates];
  uint32_t internTemplate(int role, const uint8_t* hdr, const uint8_t* rec, size_t recLen);
};

// Ids: list = slot << 24 | block index + 1; blob = slot << 24 | blob index + 1.
inline uint32_t makeId(uint32_t slot, uint32_t index) { return (slot << 24) | (index + 1); }
inline uint32_t idSlot(uint32_t id) { return id >> 24; }
inline uint32_t idIndex(uint32_t id) { return (id & 0xFFFFFFu) - 1; }

// Length of the record stored for a type, given its filled buffer.
size_t recordLength(int16_t type, const uint8_t* rec);

// Fills a header and record with the defaults for the header's type.
void entityDefaults(Drawing& d, uint8_t* hdr, uint8_t* rec);

// The header every entity starts from: colour and line weight by layer, extrusion +z, no true colour;
// with the type and its kind for the types 0 to 63, and the length of their records to clear.
struct HeaderTemplates {
  static constexpr int kTypes = 64;
  uint8_t b[kTypes][EDA_ENTITY_HEADER_SIZE] = {};
  uint16_t clear[kTypes] = {};
  HeaderTemplates();
};
extern const HeaderTemplates kHeaderTemplates;

// The defaults of a type from 0 to 63 as far as every type has them: its header on layer "0" and
// its record cleared (all a vertex's, a polyline's and a sequence end's defaults are).
inline void commonDefaults(const Drawing& d, int16_t type, uint8_t* hdr, uint8_t* rec) {
  std::memcpy(hdr, kHeaderTemplates.b[type], EDA_ENTITY_HEADER_SIZE);
  const size_t n = kHeaderTemplates.clear[type];
  if (n >= 32 && n <= 128) {
    // two overlapping runs of zeros, each of a length known here
    static constexpr uint8_t zeros[64] = {};
    if (n >= 64) {
      std::memcpy(rec, zeros, 64);
      std::memcpy(rec + n - 64, zeros, 64);
    } else {
      std::memcpy(rec, zeros, 32);
      std::memcpy(rec + n - 32, zeros, 32);
    }
  } else {
    std::memset(rec, 0, n);
  }
  const int l0 = d.layerZero();
  if (l0 >= 0) putHandle(hdr, EDA_ENT_LAYER, d.layers[l0].handle);
}

// Record length of each entity type in the engine's own codes.
constexpr int16_t kLwplineType = EDA_TYPE_LWPOLYLINE;
constexpr int16_t kHatchType = EDA_TYPE_HATCH;
constexpr int16_t kOle2frameType = EDA_TYPE_OLE2FRAME;
constexpr int16_t kImageType = EDA_TYPE_IMAGE;

}  // namespace eng
