// In-memory drawing: tables, blocks with their entity lists, blobs.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bytes.h"
#include "engine/vrx2.h"

namespace eng {

struct EntRef {
  uint32_t off;  // into Drawing::arena: 64-byte header, then the record
  uint16_t len;  // record length stored
};

struct Block {
  std::string name;
  uint8_t flags = 0;
  uint8_t skip = 0;
  uint64_t handle = 0;
  Vec3 base;
  std::string xref;
  std::string description;
  std::vector<EntRef> ents;  // the end record is not stored
  size_t cursor = 0;         // next entity to serve; ents.size() = the end record
  bool ended = false;        // the end record was served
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
  std::vector<uint8_t> arena;
  std::vector<double> blobData;
  std::vector<BlobSpan> blobs;
  uint32_t slot = 0;  // index in the engine's drawing table, part of list and blob ids
  size_t blockCursor = 0;
  size_t styleCursor = 0;
  uint64_t nextHandle = 1;
  int modelSpace = -1;  // block index of model space
  int paperSpace = -1;
  std::vector<uint32_t> order;  // blocks in the order callers get them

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
  int findLayer(std::string_view name) const;
  int findStyle(std::string_view name) const;
  int addBlock(Block b);
  int addLayer(Layer l);
  int addStyle(Style s);
  int addLinetype(Linetype t);
  // Layer or style of that name, made when missing.
  int layerFor(std::string_view name);
  int styleFor(std::string_view name);

  // Appends an entity (header + record) to a block.
  void addEntity(uint32_t block, const uint8_t* hdr, const uint8_t* rec, size_t recLen);
  // Stores blob values, returns the blob id (0 when empty).
  uint32_t addBlob(const double* v, size_t n);

  const uint8_t* entityHeader(const EntRef& r) const { return arena.data() + r.off; }
  const uint8_t* entityRecord(const EntRef& r) const { return arena.data() + r.off + EDA_ENTITY_HEADER_SIZE; }

  void assignMissingHandles();
  void computeExtents(Vec3& mn, Vec3& mx) const;
};

// Ids: list = slot << 24 | block index + 1; blob = slot << 24 | blob index + 1.
inline uint32_t makeId(uint32_t slot, uint32_t index) { return (slot << 24) | (index + 1); }
inline uint32_t idSlot(uint32_t id) { return id >> 24; }
inline uint32_t idIndex(uint32_t id) { return (id & 0xFFFFFFu) - 1; }

// Length of the record stored for a type, given its filled buffer.
size_t recordLength(int16_t type, const uint8_t* rec);

// Fills a header and record with the defaults for the header's type.
void entityDefaults(Drawing& d, uint8_t* hdr, uint8_t* rec);

// Record length of each entity type in the engine's own codes.
constexpr int16_t kLwplineType = EDA_TYPE_LWPOLYLINE;
constexpr int16_t kHatchType = EDA_TYPE_HATCH;
constexpr int16_t kOle2frameType = EDA_TYPE_OLE2FRAME;
constexpr int16_t kImageType = EDA_TYPE_IMAGE;

}  // namespace eng
