/*
 * Keeps a drawing's blocks, layers, styles and linetypes in growing vectors, with maps from
 * lower-case names and handles to their indexes, and its entities as raw header-and-record bytes
 * in one arena that blocks refer to by offset. A polyline stored by addEntity is folded, as its
 * vertices and end arrive in order with consecutive handles, into one packed entry: a head, shared
 * templates and bare coordinates. The packing calls return false without storing anything when an
 * entity does not fit the pattern, and readers get whole entities back through partsOf and part.
 * The rest gives record lengths and default values by entity type, and computes the extents of
 * model space through nested blocks, with helper threads when asked.
 */
#include "drawing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <atomic>
#include <functional>
#include <system_error>
#include <thread>

namespace eng {

// Only ASCII letters change, whatever the locale, so the bytes of other characters stay as they
// are and keys stay comparable between the adders and the finders.
std::string lowerName(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

Drawing::Drawing() { std::memset(header, 0, sizeof header); }

int Drawing::findBlock(std::string_view name) const {
  std::string key = lowerName(name);
  // A block stored under the exact name wins; the two layout spellings are tried only after that,
  // and give whatever index modelSpace or paperSpace holds.
  auto it = blockByName.find(key);
  if (it != blockByName.end()) return static_cast<int>(it->second);
  // Older files name the layouts "$MODEL_SPACE" and "$PAPER_SPACE": either spelling finds them.
  if (key == "*model_space" || key == "$model_space") return modelSpace;
  if (key == "*paper_space" || key == "$paper_space") return paperSpace;
  return -1;
}

namespace {

// A name's index in a table that only grows: what was found stays found, what was missing is looked
// up again once the table has grown.
template <class Map>
int findCached(const Map& byName, size_t count, std::string_view name, auto& hit) {
  // The table's size serves as its version: a remembered miss (-1) also holds until something is
  // added. The name is compared exactly here, so another letter case of the same name goes to the
  // map and replaces the remembered one.
  if (hit.count == count && name == hit.name) return hit.index;
  auto it = byName.find(lowerName(name));
  hit.index = it == byName.end() ? -1 : static_cast<int>(it->second);
  hit.name.assign(name);
  hit.plain = name.find('\0') == std::string_view::npos;
  hit.count = count;
  return hit.index;
}

}  // namespace

int Drawing::findLayer(std::string_view name) const {
  return findCached(layerByName, layers.size(), name, lastLayer_);
}

int Drawing::findStyle(std::string_view name) const {
  return findCached(styleByName, styles.size(), name, lastStyle_);
}

// The layer "0" has a slot of its own, so looking it up does not push out the name remembered for
// findLayer.
int Drawing::findLayerZero() const { return findCached(layerByName, layers.size(), "0", layerZero_); }

int Drawing::standardStyle() const {
  // This slot is only ever filled for the one name, so comparing the count is enough and the
  // string comparison is skipped.
  if (standard_.count == styles.size()) return standard_.index;
  return findCached(styleByName, styles.size(), "STANDARD", standard_);
}

// Only a handle that was found is remembered; a miss leaves the earlier one in place.
bool Drawing::findLayerHandle(uint64_t h) const {
  if (!layerByHandle.count(h)) return false;
  lastLayerHandle_ = h;
  return true;
}

// The index is the size before the push. With emplace the first entry keeps a name or handle: a
// later duplicate is stored and can be reached by the returned index, but lookups go on finding
// the first. The name must be read before b is moved. The other adders work the same way.
int Drawing::addBlock(Block b) {
  uint32_t i = static_cast<uint32_t>(blocks.size());
  // Handle 0 means none yet: such an entry stays out of the handle map until assignMissingHandles
  // gives it one.
  if (b.handle) {
    seeHandle(b.handle);
    blockByHandle.emplace(b.handle, i);
  }
  blockByName.emplace(lowerName(b.name), i);
  blocks.push_back(std::move(b));
  return static_cast<int>(i);
}

int Drawing::addLayer(Layer l) {
  uint32_t i = static_cast<uint32_t>(layers.size());
  if (l.handle) {
    seeHandle(l.handle);
    layerByHandle.emplace(l.handle, i);
  }
  layerByName.emplace(lowerName(l.name), i);
  layers.push_back(std::move(l));
  return static_cast<int>(i);
}

int Drawing::addStyle(Style s) {
  uint32_t i = static_cast<uint32_t>(styles.size());
  if (s.handle) {
    seeHandle(s.handle);
    styleByHandle.emplace(s.handle, i);
  }
  styleByName.emplace(lowerName(s.name), i);
  styles.push_back(std::move(s));
  return static_cast<int>(i);
}

int Drawing::addLinetype(Linetype t) {
  uint32_t i = static_cast<uint32_t>(linetypes.size());
  if (t.handle) seeHandle(t.handle);
  ltypeByName.emplace(lowerName(t.name), i);
  linetypes.push_back(std::move(t));
  return static_cast<int>(i);
}

// Finds or creates, so the result is a valid index. The new layer keeps the spelling it was asked
// for; only the map key is lower case.
int Drawing::layerFor(std::string_view name) {
  int i = findLayer(name);
  if (i >= 0) return i;
  Layer l;
  l.name = std::string(name);
  return addLayer(std::move(l));
}

int Drawing::styleFor(std::string_view name) {
  int i = findStyle(name);
  if (i >= 0) return i;
  Style s;
  s.name = std::string(name);
  return addStyle(std::move(s));
}

bool Drawing::arenaRoom() {
  // Asks for the largest possible entity, not the size at hand, so the drawing counts as full
  // slightly before the last byte, and the answer does not depend on the entity's length.
  if (arena.size() + EDA_ENTITY_HEADER_SIZE + EDA_ENTITY_RECORD_SIZE <= arenaLimit) return true;
  full = true;
  return false;
}

bool Drawing::addEntity(uint32_t block, const uint8_t* hdr, const uint8_t* rec, size_t recLen) {
  if (block >= blocks.size()) return false;
  // A longer record is cut to the engine's size, which also keeps to what arenaRoom has just
  // checked.
  if (recLen > EDA_ENTITY_RECORD_SIZE) recLen = EDA_ENTITY_RECORD_SIZE;
  if (!arenaRoom()) return false;
  EntRef r{static_cast<uint32_t>(arena.size()), static_cast<uint16_t>(recLen)};
  // Growing may move the arena, so hdr and rec must not point into this drawing's own arena. The
  // bytes count only after commit, and the reference is added last.
  uint8_t* at = arena.room(EDA_ENTITY_HEADER_SIZE + recLen);
  std::memcpy(at, hdr, EDA_ENTITY_HEADER_SIZE);
  std::memcpy(at + EDA_ENTITY_HEADER_SIZE, rec, recLen);
  arena.commit(EDA_ENTITY_HEADER_SIZE + recLen);
  blocks[block].ents.push_back(r);
  return true;
}

namespace {

// Coordinates follow the head directly, as 16 bytes a vertex (x, y) or 24 (x, y, bulge), one
// layout for the whole polyline.
constexpr size_t kHead = sizeof(PackedPolyline);

// A template's key: the header and record with what differs from entity to entity at 0.
std::string templateKey(const uint8_t* hdr, const uint8_t* rec, size_t recLen, bool vertex) {
  std::string key(EDA_ENTITY_HEADER_SIZE + recLen, '\0');
  std::memcpy(key.data(), hdr, EDA_ENTITY_HEADER_SIZE);
  std::memcpy(key.data() + EDA_ENTITY_HEADER_SIZE, rec, recLen);
  // The handle is cleared since part() computes it again from the polyline's.
  std::memset(key.data() + EDA_ENT_HANDLE, 0, 8);
  if (vertex) {
    char* r = key.data() + EDA_ENTITY_HEADER_SIZE;
    // Sixteen bytes are x and y only: z stays in the key, so vertices at different heights get
    // different templates.
    std::memset(r + EDA_VERTEX_POS, 0, 16);
    std::memset(r + EDA_VERTEX_BULGE, 0, 8);
  }
  return key;
}

// Whether n bytes (at least 8, a number known where this is inlined) are the same, word by word.
[[gnu::always_inline]] inline bool sameBytes(const uint8_t* a, const uint8_t* b, size_t n) {
  // The last word is read at n - 8 and may overlap the one before it, so no bytes are left for a
  // slower tail. With n = 54 the loop reads words at 0 to 40 and the last starts at 46.
  uint64_t diff = get<uint64_t>(a, n - 8) ^ get<uint64_t>(b, n - 8);
  for (size_t i = 0; i + 8 < n; i += 8) diff |= get<uint64_t>(a, i) ^ get<uint64_t>(b, i);
  return diff == 0;
}

// A vertex record of the engine's length (0x42) like the template but for its handle, x, y and bulge.
[[gnu::always_inline]] inline bool sameVertex(const std::string& t, const uint8_t* hdr, const uint8_t* rec) {
  static_assert(EDA_VERTEX_POS == 0 && EDA_VERTEX_BULGE == 0x2E && EDA_ENT_HANDLE == 2);
  // The template must be 64 + 66 = 130 bytes. The length of rec cannot be checked here: the caller
  // must have 0x42 bytes of it.
  if (t.size() != EDA_ENTITY_HEADER_SIZE + 0x42) return false;
  const auto* h = reinterpret_cast<const uint8_t*>(t.data());
  const uint8_t* r = h + EDA_ENTITY_HEADER_SIZE;
  // Compares the two bytes before the handle, the header from byte 10, the record from z up to the
  // bulge (0x10 to 0x2D), and what follows the bulge (0x36 to 0x41). Values are compared as bytes,
  // so 0.0 and -0.0 differ.
  return get<uint16_t>(h, 0) == get<uint16_t>(hdr, 0) && sameBytes(h + 10, hdr + 10, 54) &&
         sameBytes(r + 0x10, rec + 0x10, 0x2E - 0x10) && sameBytes(r + 0x36, rec + 0x36, 0x42 - 0x36);
}

// An entity like the template but for its handle (and for a vertex x, y and bulge).
bool sameAs(const std::string& t, const uint8_t* hdr, const uint8_t* rec, size_t recLen, bool vertex) {
  // A vertex record too short to hold its bulge matches nothing; this also keeps the subtraction
  // in the last comparison from wrapping.
  if (t.size() != EDA_ENTITY_HEADER_SIZE + recLen || (vertex && recLen < EDA_VERTEX_BULGE + 8)) return false;
  const auto* h = reinterpret_cast<const uint8_t*>(t.data());
  const uint8_t* r = h + EDA_ENTITY_HEADER_SIZE;
  static_assert(EDA_ENT_HANDLE == 2 && EDA_ENTITY_HEADER_SIZE == 64);
  if (get<uint16_t>(h, 0) != get<uint16_t>(hdr, 0) || !sameBytes(h + 10, hdr + 10, 54)) return false;
  if (!vertex) return std::memcmp(r, rec, recLen) == 0;
  static_assert(EDA_VERTEX_POS == 0 && EDA_VERTEX_BULGE == 0x2E);
  if (recLen == 0x42) return sameBytes(r + 0x10, rec + 0x10, 0x2E - 0x10) && sameBytes(r + 0x36, rec + 0x36, 0x42 - 0x36);
  return std::memcmp(r + EDA_VERTEX_POS + 16, rec + EDA_VERTEX_POS + 16, EDA_VERTEX_BULGE - EDA_VERTEX_POS - 16) == 0 &&
         std::memcmp(r + EDA_VERTEX_BULGE + 8, rec + EDA_VERTEX_BULGE + 8, recLen - EDA_VERTEX_BULGE - 8) == 0;
}

// A digest of a few bytes a template's key holds, those that tell most templates apart (equal keys,
// equal digests): the record's first words, where widths and flags are; a vertex's from its flags on.
uint64_t templateDigest(const uint8_t* rec, size_t recLen, bool vertex) {
  constexpr uint64_t k = 0x9E3779B97F4A7C15ull;
  uint64_t s = recLen * k;
  static_assert(EDA_VERTEX_POS == 0 && EDA_VERTEX_FLAGS == 0x18 && EDA_VERTEX_BULGE == 0x2E);
  // The range must avoid the bytes templateKey clears, or vertices with one key would get
  // different digests. From 0x18 the loop takes the words at 0x18 and 0x20 and stops, as a third
  // would reach into the bulge at 0x2E.
  const size_t from = vertex ? EDA_VERTEX_FLAGS : 0, to = vertex ? EDA_VERTEX_BULGE : 32;
  for (size_t i = from; i + 8 <= to && i + 8 <= recLen; i += 8) s = (s ^ get<uint64_t>(rec, i)) * k;
  return s;
}

}  // namespace

// The template of an entity (role 0 polyline, 1 vertex, 2 end): most polylines share the last one.
uint32_t Drawing::internTemplate(int role, const uint8_t* hdr, const uint8_t* rec, size_t recLen) {
  // Each role has its own short list, newest first, so the three kinds of a polyline do not push
  // each other out; the map behind them is shared. The digest only rules entries out, and sameAs
  // decides.
  RecentTemplate* recent = recentTemplates_[role];
  const uint64_t digest = templateDigest(rec, recLen, role == 1);
  // a template is its key's only one: any of the recent ones that matches is the one
  int at = 0;
  uint32_t id = UINT32_MAX;
  for (; at < kRecentTemplates; ++at)
    if (recent[at].digest == digest && recent[at].id < templates.size() &&
        sameAs(templates[recent[at].id], hdr, rec, recLen, role == 1)) {
      id = recent[at].id;
      break;
    }
  if (id == UINT32_MAX) {
    auto [it, made] =
        templateIds.emplace(templateKey(hdr, rec, recLen, role == 1), static_cast<uint32_t>(templates.size()));
    // The id is the index the key gets in templates, so the map and the vector must grow together
    // and entries must not be removed or reordered.
    if (made) templates.push_back(it->first);
    id = it->second;
    // On a miss the last recent entry is the one given up.
    at = kRecentTemplates - 1;
  }
  // Moves the template to the front and the ones before it down by one: with A, B, C, D and a hit
  // on C the list becomes C, A, B, D; a miss on E would give E, A, B, C.
  for (; at > 0; --at) recent[at] = recent[at - 1];
  recent[0] = {id, digest};
  return id;
}

// A packed polyline with 5 vertices and an end counts 1 + 5 + 1 = 7 parts; without its end, 6.
size_t Drawing::partsOf(const EntRef& r) const {
  if (!isPacked(r)) return 1;
  const PackedPolyline p = packedHead(r);
  return 1 + p.count + p.hasEnd;
}

// Part 0 is the polyline, 1 to count its vertices, count + 1 its end. k must be below partsOf(r),
// which is not checked, and rec must have room for a full engine record. The result is the length
// of the record written.
size_t Drawing::part(const EntRef& r, size_t k, uint8_t* hdr, uint8_t* rec) const {
  if (!isPacked(r)) {
    std::memcpy(hdr, entityHeader(r), EDA_ENTITY_HEADER_SIZE);
    std::memcpy(rec, entityRecord(r), r.len);
    return r.len;
  }
  const PackedPolyline p = packedHead(r);
  const std::string& t = templates[k == 0 ? p.poly : k <= p.count ? p.vertex : p.end];
  const size_t len = t.size() - EDA_ENTITY_HEADER_SIZE;
  std::memcpy(hdr, t.data(), EDA_ENTITY_HEADER_SIZE);
  std::memcpy(rec, t.data() + EDA_ENTITY_HEADER_SIZE, len);
  // Handles run on from the polyline's, which addPacked makes sure of before it packs: with the
  // polyline at 0x100 and 3 vertices, the vertices are 0x101 to 0x103 and the end is 0x104.
  putHandle(hdr, EDA_ENT_HANDLE, p.handle + k);
  if (k >= 1 && k <= p.count) {
    const size_t stride = p.bulges ? 3 : 2;
    // Without stored bulges only two values are read, and the third stays 0 as the vertex's bulge.
    double v[3] = {0, 0, 0};
    std::memcpy(v, arena.data() + r.off + kHead + (k - 1) * stride * 8, stride * 8);
    put(rec, EDA_VERTEX_POS, v[0]);
    put(rec, EDA_VERTEX_POS + 8, v[1]);
    put(rec, EDA_VERTEX_BULGE, v[2]);
  }
  return len;
}

// Folds a vertex or an end into the block's last entity. It returns false with nothing stored when
// that cannot be done exactly, so the caller can still pass the entity to addEntity.
bool Drawing::addPacked(uint32_t block, const uint8_t* hdr, const uint8_t* rec, size_t recLen) {
  const int16_t type = get<int16_t>(hdr, EDA_ENT_TYPE);
  if (type != EDA_TYPE_VERTEX && type != EDA_TYPE_SEQEND) return false;
  if (block >= blocks.size() || blocks[block].ents.empty()) return false;
  if (arena.size() + kHead + 24 > arenaLimit) return false;  // addEntity then finds the arena full
  Block& b = blocks[block];
  EntRef& last = b.ents.back();
  const uint64_t handle = getHandle(hdr, EDA_ENT_HANDLE);
  if (isPacked(last)) [[likely]] {
    PackedPolyline p;
    // The head is changed in a local copy and written back at the end by offset, since growing the
    // arena in between may move it.
    std::memcpy(&p, arena.data() + last.off, kHead);
    // arena offsets are 32-bit: near the end, entities are stored (or refused) whole
    if (arena.size() > 0xFFFFFFFFu - 2048 - kHead - 24 - 8 * size_t(p.count)) return false;
    const size_t stride = p.bulges ? 3 : 2;
    // The polyline must still be open, its coordinates must end where the arena ends, and the
    // handle must be the next one: with the polyline at 0x20 and 3 vertices, only 0x24 fits. An
    // entity stored in between, even in another block, moves the arena's end and closes this
    // polyline to more parts.
    if (p.hasEnd || last.off + kHead + size_t(p.count) * stride * 8 != arena.size() ||
        p.handle + p.count + 1 != handle || p.count >= 0xFFFFFFF0u)
      return false;
    if (type == EDA_TYPE_SEQEND) {
      // The end takes no arena bytes of its own: its template id in the head and the handle rule
      // are enough to rebuild it.
      p.end = internTemplate(2, hdr, rec, recLen);
      p.hasEnd = 1;
      std::memcpy(arena.data() + last.off, &p, kHead);
      // Counts the parts that have no reference of their own, so the references plus this number
      // give the block's entities one by one.
      ++b.packed;
      return true;
    }
    if (recLen == 0x42 ? !sameVertex(templates[p.vertex], hdr, rec) : !sameAs(templates[p.vertex], hdr, rec, recLen, true))
      return false;
    const double bulge = get<double>(rec, EDA_VERTEX_BULGE);
    // The first bulge that is not 0 widens the whole polyline; until then the vertices save 8
    // bytes each.
    if (bulge != 0 && !p.bulges) {
      // from x, y to x, y, bulge, in place from the last vertex back
      const size_t at = last.off + kHead;
      // Three vertices grow from 48 to 72 bytes. Going forwards, vertex 1 would land on bytes 24
      // to 47 and overwrite vertex 2, still waiting at 32 to 47. The earlier vertices get bulge 0
      // from the third element of xy.
      arena.resize(arena.size() + size_t(p.count) * 8);
      for (size_t i = p.count; i-- > 0;) {
        double xy[3] = {0, 0, 0};
        std::memcpy(xy, arena.data() + at + i * 16, 16);
        std::memcpy(arena.data() + at + i * 24, xy, 24);
      }
      p.bulges = 1;
    }
    // Three values are written in either layout, but only the polyline's own stride is committed;
    // a bulge of 0 beyond it is overwritten by what is stored next.
    uint8_t* v = arena.room(24);
    std::memcpy(v, rec + EDA_VERTEX_POS, 16);
    std::memcpy(v + 16, &bulge, 8);
    arena.commit(p.bulges ? 24 : 16);
    ++p.count;
    std::memcpy(arena.data() + last.off, &p, kHead);
    ++b.packed;
    return true;
  }
  // a polyline just added and its first vertex
  if (arena.size() > 0xFFFFFFFFu - 2048 - kHead - 24) return false;
  // Only a vertex can start the packing, and the polyline must be the last thing in the arena,
  // because its bytes are about to be replaced.
  if (type != EDA_TYPE_VERTEX || last.off + EDA_ENTITY_HEADER_SIZE + last.len != arena.size()) return false;
  const uint8_t* ph = entityHeader(last);
  // Since 0 stands for no handle, a vertex with handle 1 is refused: its polyline would have none.
  if (get<int16_t>(ph, EDA_ENT_TYPE) != EDA_TYPE_POLYLINE || getHandle(ph, EDA_ENT_HANDLE) + 1 != handle ||
      handle < 2 || templates.size() > 0xFFFFF000u)
    return false;
  PackedPolyline p{};
  p.handle = handle - 1;
  // The templates must be taken before the arena is cut back: ph points at the polyline's bytes,
  // and the head is written over them.
  p.poly = internTemplate(0, ph, entityRecord(last), last.len);
  p.vertex = internTemplate(1, hdr, rec, recLen);
  // Keeps the id a valid index while the polyline is open; hasEnd tells whether it means an end.
  p.end = p.vertex;
  p.count = 1;
  const double bulge = get<double>(rec, EDA_VERTEX_BULGE);
  p.bulges = bulge != 0;
  const double v[3] = {get<double>(rec, EDA_VERTEX_POS), get<double>(rec, EDA_VERTEX_POS + 8), bulge};
  arena.resize(last.off);
  arena.append(&p, kHead);
  arena.append(v, p.bulges ? 24 : 16);
  // The length field now holds a marker instead of a length, so lengths must come from the
  // templates through part().
  last.len = kPackedRef;
  ++b.packed;
  return true;
}

// The quick way for the common case. The first vertex, a first bulge, an end or a growing arena
// gives false with nothing changed, and addPacked can then deal with it. rec must hold 0x42 bytes.
bool Drawing::addPackedVertex(uint32_t block, const uint8_t* hdr, const uint8_t* rec) {
  // the checks of addPacked's appending path, read from the head in place
  if (block >= blocks.size()) return false;
  Block& b = blocks[block];
  if (b.ents.empty()) return false;
  const EntRef last = b.ents.back();
  if (!isPacked(last)) return false;
  const size_t n = arena.size();
  uint8_t* head = arena.data() + last.off;
  const uint32_t count = get<uint32_t>(head, offsetof(PackedPolyline, count));
  const bool bulges = head[offsetof(PackedPolyline, bulges)] != 0;
  const size_t stride = bulges ? 24 : 16;
  if (head[offsetof(PackedPolyline, hasEnd)] || last.off + kHead + size_t(count) * stride != n ||
      get<uint64_t>(head, offsetof(PackedPolyline, handle)) + count + 1 != getHandle(hdr, EDA_ENT_HANDLE) ||
      count >= 0xFFFFFFF0u)
    return false;
  if (n + kHead + 24 > arenaLimit || n > 0xFFFFFFFFu - 2048 - kHead - 24 - 8 * size_t(count)) return false;
  const double bulge = get<double>(rec, EDA_VERTEX_BULGE);
  // With 24 bytes already free, room() cannot remap the arena, so head stays valid for the count
  // written below.
  if ((bulge != 0 && !bulges) || arena.capacity() - n < 24) return false;
  // This is also the check of the entity's type, since the header's first bytes must equal those
  // of the vertex template.
  if (!sameVertex(templates[get<uint32_t>(head, offsetof(PackedPolyline, vertex))], hdr, rec)) return false;
  uint8_t* v = arena.room(24);
  std::memcpy(v, rec + EDA_VERTEX_POS, 16);
  std::memcpy(v + 16, &bulge, 8);
  arena.commit(stride);
  put<uint32_t>(head, offsetof(PackedPolyline, count), count + 1);
  ++b.packed;
  return true;
}

Drawing Drawing::unpacked() const {
  // The copy is changed while the parts are read from this drawing, so the old references stay
  // valid as the copy's arena grows. Entities are appended again in their order; the bytes they
  // had before stay in the copy's arena with nothing referring to them.
  Drawing u = *this;
  uint8_t hdr[EDA_ENTITY_HEADER_SIZE];
  alignas(8) uint8_t rec[EDA_ENTITY_RECORD_SIZE];
  for (uint32_t bi = 0; bi < u.blocks.size(); ++bi) {
    Block& b = u.blocks[bi];
    if (!b.packed) continue;
    std::vector<EntRef> refs;
    refs.swap(b.ents);
    b.packed = 0;
    for (const EntRef& r : refs)
      for (size_t k = 0, n = partsOf(r); k < n; ++k) {
        const size_t len = part(r, k, hdr, rec);
        u.addEntity(bi, hdr, rec, len);
      }
  }
  return u;
}

// n counts doubles, as do the offset and count of a span. The result 0 means no blob, either
// because there was nothing to store or, with full set, because there was no room. v must not
// point into blobData, which may reallocate.
uint32_t Drawing::addBlob(const double* v, size_t n) {
  if (n == 0) return 0;
  if (blobs.size() >= blobLimit || blobData.size() + n > 0xFFFFFFFFu) {
    full = true;
    return 0;
  }
  blobs.push_back({static_cast<uint32_t>(blobData.size()), static_cast<uint32_t>(n)});
  blobData.insert(blobData.end(), v, v + n);
  return makeId(slot, static_cast<uint32_t>(blobs.size() - 1));
}

// Handles already there are kept. Layers, styles and blocks also enter their handle maps here,
// which the adders skipped for handle 0; linetypes have no such map.
void Drawing::assignMissingHandles() {
  for (uint32_t i = 0; i < layers.size(); ++i)
    if (!layers[i].handle) {
      layers[i].handle = newHandle();
      layerByHandle.emplace(layers[i].handle, i);
    }
  for (uint32_t i = 0; i < styles.size(); ++i)
    if (!styles[i].handle) {
      styles[i].handle = newHandle();
      styleByHandle.emplace(styles[i].handle, i);
    }
  for (auto& t : linetypes)
    if (!t.handle) t.handle = newHandle();
  for (uint32_t i = 0; i < blocks.size(); ++i)
    if (!blocks[i].handle) {
      blocks[i].handle = newHandle();
      blockByHandle.emplace(blocks[i].handle, i);
    }
}

// The bytes of a record in use. Texts and dimensions end with their string and its zero, so "AB"
// takes 3 bytes after the fixed fields. Only those kinds read rec, which may be null for the
// others; 0 means no length is known for the type.
size_t recordLength(int16_t type, const uint8_t* rec) {
  switch (type) {
    case EDA_TYPE_LINE: return 0x30;
    case EDA_TYPE_POINT: return 0x20;
    case EDA_TYPE_CIRCLE: return 0x20;
    case EDA_TYPE_ELLIPSE: return 0x48;
    case EDA_TYPE_SPLINE: return 0x58;
    case EDA_TYPE_TEXT:
    case EDA_TYPE_ATTDEF:
    case EDA_TYPE_ATTRIB:
      return EDA_TEXT_STRING + getStr(rec, EDA_TEXT_STRING, EDA_ENTITY_RECORD_SIZE - EDA_TEXT_STRING).size() + 1;
    case EDA_TYPE_ARC: return 0x30;
    case EDA_TYPE_TRACE:
    case EDA_TYPE_SOLID:
    case EDA_TYPE_3DFACE: return 0x60;
    case EDA_TYPE_INSERT: return 0x56;
    case EDA_TYPE_POLYLINE: return 0x24;
    case EDA_TYPE_VERTEX: return 0x42;
    case EDA_TYPE_LWPOLYLINE: return 0x1A;
    case EDA_TYPE_DIMENSION:
      return EDA_DIM_TEXT + getStr(rec, EDA_DIM_TEXT, EDA_ENTITY_RECORD_SIZE - EDA_DIM_TEXT).size() + 1;
    case EDA_TYPE_HATCH: return EDA_HATCH_PATTERN + 64;
    case EDA_TYPE_IMAGE: return 0x58;
    case EDA_TYPE_OLE2FRAME: return 0x30;
    default: return 0;
  }
}

static int16_t kindOfType(int16_t t) {
  switch (t) {
    case EDA_TYPE_LINE: return EDA_KIND_LINE;
    case EDA_TYPE_POINT: return EDA_KIND_POINT;
    case EDA_TYPE_CIRCLE: return EDA_KIND_CIRCLE;
    case EDA_TYPE_ELLIPSE: return EDA_KIND_ELLIPSE;
    case EDA_TYPE_SPLINE: return EDA_KIND_SPLINE;
    case EDA_TYPE_TEXT: return EDA_KIND_TEXT;
    case EDA_TYPE_ARC: return EDA_KIND_ARC;
    case EDA_TYPE_TRACE: return EDA_KIND_TRACE;
    case EDA_TYPE_SOLID: return EDA_KIND_SOLID;
    case EDA_TYPE_ENDBLK: return EDA_KIND_ENDBLK;
    case EDA_TYPE_INSERT: return EDA_KIND_INSERT;
    case EDA_TYPE_ATTDEF: return EDA_KIND_ATTDEF;
    case EDA_TYPE_SEQEND: return EDA_KIND_SEQEND;
    case EDA_TYPE_POLYLINE: return EDA_KIND_POLYLINE;
    case EDA_TYPE_VERTEX: return EDA_KIND_VERTEX;
    case EDA_TYPE_3DFACE: return EDA_KIND_FACE3D;
    case EDA_TYPE_DIMENSION: return EDA_KIND_DIMENSION;
    case EDA_TYPE_VIEWPORT: return EDA_KIND_VIEWPORT;
    case EDA_TYPE_SHAPE: return EDA_KIND_SHAPE;
    case EDA_TYPE_LWPOLYLINE: return EDA_KIND_LWPOLYLINE;
    case EDA_TYPE_HATCH: return EDA_KIND_HATCH;
    case EDA_TYPE_OLE2FRAME: return EDA_KIND_OLE2FRAME;
    case EDA_TYPE_IMAGE: return EDA_KIND_IMAGE;
    default: return EDA_KIND_OTHER;
  }
}

// The record size, read at run time: libc's vector stores clear a kilobyte faster than the string
// store the compiler writes for a size it knows.
volatile size_t recordBytes = EDA_ENTITY_RECORD_SIZE;

// The bytes of a type's record that the defaults fill: its whole record, which is the buffer for
// the kinds of texts and for kinds the engine keeps no record of.
size_t defaultsLength(int16_t type) {
  // The kinds with a string must be picked out first, since recordLength would read it through the
  // null pointer passed below. An end has no record to clear, while an unknown kind clears the
  // whole buffer.
  switch (type) {
    case EDA_TYPE_TEXT:
    case EDA_TYPE_ATTDEF:
    case EDA_TYPE_ATTRIB:
    case EDA_TYPE_DIMENSION: return recordBytes;
    case EDA_TYPE_SEQEND: return 0;
    default: {
      const size_t n = recordLength(type, nullptr);
      return n ? n : recordBytes;
    }
  }
}

// Prepares one header per type, so that setting defaults is mostly a copy. The extrusion becomes
// (0, 0, 1), as only its third float is set.
HeaderTemplates::HeaderTemplates() {
  for (int t = 0; t < kTypes; ++t) {
    put<int16_t>(b[t], EDA_ENT_TYPE, int16_t(t));
    put<int16_t>(b[t], EDA_ENT_COLOR, 256);
    put<int16_t>(b[t], EDA_ENT_LINEWEIGHT, -1);
    put<int16_t>(b[t], EDA_ENT_KIND, kindOfType(int16_t(t)));
    put<float>(b[t], EDA_ENT_EXTRUSION + 8, 1.0f);
    put<int32_t>(b[t], EDA_ENT_TRUECOLOR, -1);
    clear[t] = uint16_t(defaultsLength(int16_t(t)));
  }
}

// Built during static initialization, so static objects in other source files must not rely on it
// from their constructors: the order between files is not fixed.
const HeaderTemplates kHeaderTemplates;

void entityDefaults(Drawing& d, uint8_t* hdr, uint8_t* rec) {
  // The type is the one input taken from hdr and must be read before the header is overwritten.
  const int16_t type = get<int16_t>(hdr, EDA_ENT_TYPE);
  if (type >= 0 && type < HeaderTemplates::kTypes) [[likely]] {
    commonDefaults(d, type, hdr, rec);
  } else {
    // A type outside the table has no header prepared: it borrows that of type 0, then puts back
    // its own type and kind. Without a layer "0" the layer handle stays as in the template.
    std::memcpy(hdr, kHeaderTemplates.b[0], EDA_ENTITY_HEADER_SIZE);
    std::memset(rec, 0, defaultsLength(type));
    put<int16_t>(hdr, EDA_ENT_TYPE, type);
    put<int16_t>(hdr, EDA_ENT_KIND, kindOfType(type));
    int l0 = d.layerZero();
    if (l0 >= 0) putHandle(hdr, EDA_ENT_LAYER, d.layers[l0].handle);
  }
  switch (type) {
    case EDA_TYPE_ELLIPSE:
      // A whole unit circle, where zeros would give an ellipse with no axis and no sweep.
      put(rec, EDA_ELLIPSE_MAJOR, 1.0);
      put(rec, EDA_ELLIPSE_RATIO, 1.0);
      put(rec, EDA_ELLIPSE_START, 0.0);
      put(rec, EDA_ELLIPSE_END, 2 * M_PI);
      break;
    case EDA_TYPE_TEXT:
    case EDA_TYPE_ATTDEF:
    case EDA_TYPE_ATTRIB: {
      put(rec, EDA_TEXT_HEIGHT, 1.0);
      put(rec, EDA_TEXT_WIDTH, 1.0);
      int s = d.standardStyle();
      // If there is no standard style, the handle is left as the cleared record has it.
      if (s >= 0) putHandle(rec, EDA_TEXT_STYLE, d.styles[s].handle);
      break;
    }
    case EDA_TYPE_INSERT:
      // Zero scales would shrink the inserted block to a point, as the corner calculation in
      // entityBox shows.
      put(rec, EDA_INSERT_XSCALE, 1.0);
      put(rec, EDA_INSERT_YSCALE, 1.0);
      put(rec, EDA_INSERT_ZSCALE, 1.0);
      put<int16_t>(rec, EDA_INSERT_COLUMNS, 1);
      put<int16_t>(rec, EDA_INSERT_ROWS, 1);
      break;
    case EDA_TYPE_SPLINE: put<int16_t>(rec, EDA_SPLINE_DEGREE, 3); break;
    case EDA_TYPE_POINT: break;
    default: break;
  }
}

namespace {

struct Box {
  // Starts inside out, so the first point sets both ends. The coordinates change together, which
  // is why x alone tells whether the box is empty.
  double x0 = INFINITY, y0 = INFINITY, z0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY, z1 = -INFINITY;
  bool empty() const { return !(x0 <= x1); }
  void add(double x, double y, double z = 0) {
    // A point with one infinite or NaN coordinate is dropped whole, so a damaged value cannot
    // spread into the extents.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return;
    x0 = std::min(x0, x); x1 = std::max(x1, x);
    y0 = std::min(y0, y); y1 = std::max(y1, y);
    z0 = std::min(z0, z); z1 = std::max(z1, z);
  }
  void add(const Vec3& p) { add(p.x, p.y, p.z); }
  void add(const Box& b) {
    if (b.empty()) return;
    add(b.x0, b.y0, b.z0);
    add(b.x1, b.y1, b.z1);
  }
};

// fmod by a full turn: a value within one turn is its own remainder (fmod is exact)
double turnRemainder(double v) { return std::fabs(v) < 2 * M_PI ? v : std::fmod(v, 2 * M_PI); }

// Takes both ends and those of the four axis points the arc passes. From 45 to 135 degrees the
// sweep is 90: the top lies 45 past the start and counts, the right-hand point lies 315 past it
// and does not. Angles are in radians.
void arcBox(Box& b, const Vec3& c, double r, double a0, double a1) {
  r = std::fabs(r);
  b.add(c.x + r * std::cos(a0), c.y + r * std::sin(a0), c.z);
  b.add(c.x + r * std::cos(a1), c.y + r * std::sin(a1), c.z);
  double sweep = turnRemainder(a1 - a0);
  // Arcs run counterclockwise: from 270 to 90 degrees the difference of -180 becomes 180. Equal
  // angles make a full circle.
  if (sweep <= 0) sweep += 2 * M_PI;
  for (int q = 0; q < 4; ++q) {
    double a = q * M_PI / 2;
    double rel = turnRemainder(a - a0);
    if (rel < 0) rel += 2 * M_PI;
    if (rel <= sweep) b.add(c.x + r * std::cos(a), c.y + r * std::sin(a), c.z);
  }
}

// Adds the box of one entity (every part of a packed polyline); `inner(block)` gives the box of an
// inserted block, or null when it is not there or (deeper than `depth` 16) not looked at.
template <class Inner>
void entityBox(const Drawing& d, Box& b, const EntRef& whole, int depth, Inner&& inner) {
  uint8_t partHdr[EDA_ENTITY_HEADER_SIZE];
  alignas(8) uint8_t partRec[EDA_ENTITY_RECORD_SIZE];
  for (size_t k = 0, parts = d.partsOf(whole); k < parts; ++k) {
    EntRef r = whole;
    const uint8_t* h = d.entityHeader(r);
    const uint8_t* rec = d.entityRecord(r);
    // A packed reference leads to a head and coordinates, not to a header and record, so each part
    // is rebuilt in the local buffers.
    if (isPacked(whole)) {
      r.len = static_cast<uint16_t>(d.part(whole, k, partHdr, partRec));
      h = partHdr;
      rec = partRec;
    }
    int16_t t = get<int16_t>(h, EDA_ENT_TYPE);
    // The cases below read fixed offsets, so a record shorter than its type needs is left out.
    if (t != EDA_TYPE_TEXT && r.len < recordLength(t, rec)) continue;
    switch (t) {
      case EDA_TYPE_LINE: b.add(getPt(rec, 0)); b.add(getPt(rec, 0x18)); break;
      case EDA_TYPE_POINT: b.add(getPt(rec, 0)); break;
      case EDA_TYPE_CIRCLE: {
        Vec3 c = getPt(rec, 0);
        double rr = std::fabs(get<double>(rec, 0x18));
        b.add(c.x - rr, c.y - rr, c.z);
        b.add(c.x + rr, c.y + rr, c.z);
        break;
      }
      case EDA_TYPE_ARC:
        arcBox(b, getPt(rec, 0), get<double>(rec, 0x18), get<double>(rec, 0x20), get<double>(rec, 0x28));
        break;
      case EDA_TYPE_ELLIPSE: {
        Vec3 c = getPt(rec, 0), m = getPt(rec, 0x18);
        double ratio = get<double>(rec, 0x30);
        // The half sizes of the turned ellipse, from its major axis and the minor one at right
        // angles. With the axis (3, 4) and ratio 0.5 they are hypot(3, 2) = 3.61 and hypot(4, 1.5)
        // = 4.27. The start and end are not looked at, so a part of an ellipse gets the box of the
        // whole.
        double ex = std::hypot(m.x, ratio * m.y), ey = std::hypot(m.y, ratio * m.x);
        b.add(c.x - ex, c.y - ey, c.z);
        b.add(c.x + ex, c.y + ey, c.z);
        break;
      }
      case EDA_TYPE_TEXT:
      case EDA_TYPE_ATTDEF:
      case EDA_TYPE_POLYLINE + 1:  // vertex
        b.add(getPt(rec, 0));
        break;
      case EDA_TYPE_TRACE:
      case EDA_TYPE_SOLID:
      case EDA_TYPE_3DFACE:
        for (int q = 0; q < 4; ++q) b.add(getPt(rec, q * 0x18));
        break;
      case EDA_TYPE_LWPOLYLINE: {
        uint32_t blob = get<uint32_t>(rec, EDA_LWPLINE_BLOB);
        uint16_t fl = get<uint16_t>(rec, EDA_LWPLINE_FLAGS);
        // An id made for another slot, or past the last blob, adds nothing.
        if (idSlot(blob) != d.slot || idIndex(blob) >= d.blobs.size()) break;
        const BlobSpan& s = d.blobs[idIndex(blob)];
        // The flags tell how many values follow each x and y: with both bits set a vertex takes 2
        // + 1 + 2 = 5 doubles, and the extra three are stepped over.
        size_t stride = 2 + ((fl & 0x10) ? 1 : 0) + ((fl & 0x20) ? 2 : 0);
        for (size_t q = 0; q + 1 < s.count; q += stride)
          b.add(d.blobData[s.off + q], d.blobData[s.off + q + 1], get<double>(rec, EDA_LWPLINE_ELEVATION));
        break;
      }
      case EDA_TYPE_SPLINE: {
        uint32_t blob = get<uint32_t>(rec, EDA_SPLINE_BLOB);
        if (idSlot(blob) != d.slot || idIndex(blob) >= d.blobs.size()) break;
        const BlobSpan& s = d.blobs[idIndex(blob)];
        size_t k0 = get<uint16_t>(rec, EDA_SPLINE_NKNOTS), nc = get<uint16_t>(rec, EDA_SPLINE_NCTRL);
        // Control points come after the knots: with 8 knots, point 1 starts at 8 + 3 = 11. The
        // count is checked against the blob as well, so a short one gives fewer points. The box is
        // that of the control points, which can be larger than the curve's.
        for (size_t q = 0; q < nc && k0 + 3 * q + 2 < s.count; ++q) {
          const double* p = &d.blobData[s.off + k0 + 3 * q];
          b.add(p[0], p[1], p[2]);
        }
        break;
      }
      case EDA_TYPE_INSERT: {
        auto it = d.blockByHandle.find(getHandle(rec, EDA_INSERT_BLOCK));
        if (it == d.blockByHandle.end() || depth > 16) break;
        const Box* found = inner(it->second);
        if (!found || found->empty()) break;
        const Box& ib = *found;
        const Block& blk = d.blocks[it->second];
        Vec3 p = getPt(rec, EDA_INSERT_POS);
        double sx = get<double>(rec, EDA_INSERT_XSCALE), sy = get<double>(rec, EDA_INSERT_YSCALE);
        double a = get<double>(rec, EDA_INSERT_ROTATION), ca = std::cos(a), sa = std::sin(a);
        double xs[2] = {ib.x0, ib.x1}, ys[2] = {ib.y0, ib.y1};
        for (double x : xs)
          for (double y : ys) {
            // Each corner is taken from the block's base point, scaled, turned and then moved. A
            // box 2 wide and 1 high with its base at the corner, turned 90 degrees at (10, 10),
            // covers x 9 to 10 and y 10 to 12.
            double lx = (x - blk.base.x) * sx, ly = (y - blk.base.y) * sy;
            b.add(p.x + lx * ca - ly * sa, p.y + lx * sa + ly * ca, p.z);
          }
        break;
      }
      default: break;
    }
  }
}

}  // namespace

void Drawing::computeExtents(Vec3& mn, Vec3& mx, unsigned threads, size_t minEntities) const {
  std::vector<int> state(blocks.size(), 0);  // 0 not done, 1 in progress, 2 done
  std::vector<Box> boxes(blocks.size());
  std::function<void(uint32_t, int)> blockBox = [&](uint32_t bi, int depth) {
    // A finished block is not boxed again. One in progress is being inserted within itself: its
    // box is still empty, so that insert adds nothing and the recursion ends.
    if (state[bi]) return;
    state[bi] = 1;
    Box b;
    for (const EntRef& whole : blocks[bi].ents)
      entityBox(*this, b, whole, depth, [&](uint32_t inner) {
        blockBox(inner, depth + 1);
        return &boxes[inner];
      });
    boxes[bi] = b;
    state[bi] = 2;
  };
  Box all;
  const int ms = modelSpace;
  const size_t n = ms >= 0 ? blocks[ms].ents.size() : 0;
  if (ms >= 0 && threads > 0 && n >= minEntities && n > 1) {
    const std::vector<EntRef>& ents = blocks[ms].ents;
    // the blocks in the order the entities reach them, as one pass would box them; model space is
    // in progress meanwhile
    state[ms] = 1;
    // Boxing the inserted blocks first means the threads only read boxes and need no lock. The
    // skips match those of entityBox, and packed entries hold no inserts.
    for (const EntRef& e : ents) {
      if (isPacked(e) || get<int16_t>(entityHeader(e), EDA_ENT_TYPE) != EDA_TYPE_INSERT) continue;
      if (e.len < recordLength(EDA_TYPE_INSERT, entityRecord(e))) continue;
      auto it = blockByHandle.find(getHandle(entityRecord(e), EDA_INSERT_BLOCK));
      if (it != blockByHandle.end()) blockBox(it->second, 1);
    }
    // ranges boxed on their own, joined in order: the least and greatest of each coordinate are the
    // same as one pass finds, down to which of equal values is kept
    const size_t range = std::max<size_t>(n / (8 * (threads + 1)), 16);
    // Rounded up so the last, shorter range is kept. With n = 200 and 3 helpers, 200 / 32 = 6 is
    // raised to 16, giving 13 ranges, the last with 8 entities.
    const size_t ranges = (n + range - 1) / range;
    std::vector<Box> parts(ranges);
    std::atomic<size_t> next{0};
    auto work = [&] {
      // The counter only hands out range numbers, so relaxed order is enough: each range writes
      // its own element of parts, and the joins make the results visible.
      for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < ranges;) {
        Box b;
        for (size_t j = i * range, e = std::min(n, j + range); j < e; ++j)
          entityBox(*this, b, ents[j], 0, [&](uint32_t inner) { return &boxes[inner]; });
        parts[i] = b;
      }
    };
    std::vector<std::thread> helpers;
    try {
      for (unsigned t = 0; t < threads; ++t) helpers.emplace_back(work);
    } catch (const std::system_error&) {
      // the ranges left are boxed here
    }
    // The calling thread takes ranges too, so the work gets done even if no helper could be
    // started.
    work();
    // Must come before parts is read and before the locals the helpers refer to go away.
    for (std::thread& t : helpers) t.join();
    for (const Box& b : parts) all.add(b);
  } else if (ms >= 0) {
    blockBox(static_cast<uint32_t>(ms), 0);
    all = boxes[ms];
  }
  // With no model space, or nothing finite in it, the extents are two zero points instead of the
  // inside-out infinities of an empty box.
  if (all.empty()) {
    mn = {0, 0, 0};
    mx = {0, 0, 0};
    return;
  }
  mn = {all.x0, all.y0, all.z0};
  mx = {all.x1, all.y1, all.z1};
}

}  // namespace eng
