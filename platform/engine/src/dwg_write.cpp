// DWG writer for Release 13, 14 and 2000 (AC1012, AC1014, AC1015): header variables, classes, tables,
// blocks and their entities, the object map, CRCs and sentinels. Other releases are refused.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "common/save_file.h"
#include "drawing.h"
#include "dwg_bits.h"
#include "pieces.h"
#include "reader.h"

namespace eng {

namespace {

// Bits go out from each byte's high bit; the buffer is zero beyond what was written, with room for
// a 64-bit word past the end.
class BitWriter {
 public:
  std::vector<uint8_t> b = std::vector<uint8_t>(64, 0);
  size_t bit = 0;
  int ver = 15;                   // 14 for R13 and R14
  size_t sizeAt = size_t(-1);     // where the object's size in bits goes
  void sizeField() {
    sizeAt = bit;
    RL(0);
  }
  size_t bytes() const { return (bit + 7) >> 3; }
  const uint8_t* data() const { return b.data(); }
  void clear() {
    std::memset(b.data(), 0, std::min(b.size(), bytes() + 8));
    bit = 0;
    sizeAt = size_t(-1);
  }
  // Up to 56 bits.
  [[gnu::always_inline]] void put(uint64_t v, unsigned n) {
    if ((bit >> 3) + 16 > b.size()) grow();
    uint8_t* p = b.data() + (bit >> 3);
    const unsigned off = bit & 7;
    uint64_t w;
    std::memcpy(&w, p, 8);
    w = __builtin_bswap64(w) | ((v & ((uint64_t(1) << n) - 1)) << (64 - off - n));
    w = __builtin_bswap64(w);
    std::memcpy(p, &w, 8);
    bit += n;
  }
  [[gnu::noinline]] void grow() { b.resize(b.size() * 2, 0); }
  // 64 bits: one word, and what the bit offset pushes into the word after it (stored whole, so that
  // the next value's load is the word just stored).
  [[gnu::always_inline]] void put64(uint64_t v) {
    if ((bit >> 3) + 16 > b.size()) grow();
    uint8_t* p = b.data() + (bit >> 3);
    const unsigned off = bit & 7;
    uint64_t w;
    std::memcpy(&w, p, 8);
    w = __builtin_bswap64(__builtin_bswap64(w) | (v >> off));
    const uint64_t rest = __builtin_bswap64(off ? v << (64 - off) : 0);
    std::memcpy(p, &w, 8);
    std::memcpy(p + 8, &rest, 8);
    bit += 64;
  }
  // The raw reals x and y of `count` points, `per` doubles apart: a word a real, the bits that the
  // offset pushes on carried in a register.
  void RDpairs(const double* v, size_t count, size_t per) {
    while ((bit >> 3) + 16 * count + 16 > b.size()) grow();
    uint8_t* p = b.data() + (bit >> 3);
    const unsigned off = bit & 7;
    uint64_t acc;
    std::memcpy(&acc, p, 8);
    acc = off ? __builtin_bswap64(acc) & (~uint64_t(0) << (64 - off)) : 0;
    for (size_t i = 0; i < count; ++i, v += per) {
      for (int j = 0; j < 2; ++j, p += 8) {
        uint64_t x;
        std::memcpy(&x, v + j, 8);
        x = __builtin_bswap64(x);  // its bytes low first
        const uint64_t w = __builtin_bswap64(acc | (x >> off));
        std::memcpy(p, &w, 8);
        acc = off ? x << (64 - off) : 0;
      }
    }
    const uint64_t w = __builtin_bswap64(acc);
    std::memcpy(p, &w, 8);
    bit += 128 * count;
  }
  // Overwrites 32 bits written before at `at`.
  void patch32(size_t at, uint32_t v) {
    uint8_t* p = b.data() + (at >> 3);
    const unsigned shift = 32 - (at & 7);
    uint64_t w;
    std::memcpy(&w, p, 8);
    w = __builtin_bswap64(w);
    w = (w & ~(uint64_t(0xFFFFFFFFu) << shift)) | (uint64_t(v) << shift);
    w = __builtin_bswap64(w);
    std::memcpy(p, &w, 8);
  }
  void B(bool v) { put(v ? 1 : 0, 1); }
  void BB(unsigned v) { put(v, 2); }
  void RC(unsigned v) { put(v & 0xFF, 8); }
  void RS(unsigned v) { put(__builtin_bswap16(static_cast<uint16_t>(v)), 16); }
  void RL(uint32_t v) { put(__builtin_bswap32(v), 32); }
  void RD(double d) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    put64(__builtin_bswap64(v));
  }
  void BS(int v) {
    uint16_t u = static_cast<uint16_t>(v);
    if (u == 0) BB(2);
    else if (u == 256) BB(3);
    else if (u < 256) put(0x100 | u, 10);
    else put(__builtin_bswap16(u), 18);
  }
  void BL(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    if (u == 0) BB(2);
    else if (u < 256) put(0x100 | u, 10);
    else put(__builtin_bswap32(u), 34);
  }
  void BD(double v) {
    if (v == 1.0) BB(1);
    else if (v == 0.0 && !std::signbit(v)) BB(2);
    else BB(0), RD(v);
  }
  void DD(double v, double def) {
    if (std::memcmp(&v, &def, 8) == 0) BB(0);
    else BB(3), RD(v);
  }
  void BT(double v) {
    if (ver < 15) {
      BD(v);
      return;
    }
    if (v == 0.0) {
      B(true);
    } else {
      B(false);
      BD(v);
    }
  }
  void BE(const double e[3]) {
    if (ver < 15) {
      BD(e[0]), BD(e[1]), BD(e[2]);
      return;
    }
    if (e[0] == 0 && e[1] == 0 && e[2] == 1) {
      B(true);
    } else {
      B(false);
      BD(e[0]), BD(e[1]), BD(e[2]);
    }
  }
  void B3D(const double* p) { BD(p[0]), BD(p[1]), BD(p[2]); }
  void R2D(double x, double y) { RD(x), RD(y); }
  void H(unsigned code, uint64_t v) {
    unsigned n = 0;
    for (uint64_t t = v; t; t >>= 8) ++n;
    if (n <= 6) {
      put((uint64_t((code << 4) | n) << (8 * n)) | v, 8 + 8 * n);
      return;
    }
    RC((code << 4) | n);
    for (unsigned i = n; i-- > 0;) RC(static_cast<unsigned>(v >> (8 * i)));
  }
  void TV(std::string_view s) {
    size_t n = std::min<size_t>(s.size(), 0x7FFF);
    BS(static_cast<int>(n));
    for (size_t i = 0; i < n; ++i) RC(static_cast<uint8_t>(s[i]));
  }
  void CMC(int index) { BS(index); }
  void append(const BitWriter& o) {
    const size_t whole = o.bit >> 3;
    for (size_t i = 0; i < whole; ++i) put(o.b[i], 8);
    if (unsigned rest = o.bit & 7) put(o.b[whole] >> (8 - rest), rest);
  }
};

int lineWeightIndex(int16_t w) {
  static const int16_t table[] = {0, 5, 9, 13, 15, 18, 20, 25, 30, 35, 40, 50,
                                  53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
  if (w == -1) return 29;
  if (w == -2) return 30;
  if (w < 0) return 31;
  for (int i = 0; i < 24; ++i)
    if (table[i] >= w) return i;
  return 23;
}

const uint8_t kHeaderSentinel[16] = {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9,
                                     0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};
const uint8_t kClassesSentinel[16] = {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5,
                                      0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};
const uint8_t kFileSentinel[16] = {0x95, 0xA0, 0x4E, 0x28, 0x99, 0x82, 0x1A, 0xE5,
                                   0x5E, 0x41, 0xE0, 0x5F, 0x9D, 0x3A, 0x4D, 0x00};

// Handles given out: a bitmap in pages of 65,536 handles.
class HandleSet {
 public:
  bool has(uint64_t h) {
    const uint64_t* w = page(h >> 16, false);
    return w && ((w[(h >> 6) & 1023] >> (h & 63)) & 1);
  }
  void add(uint64_t h) { page(h >> 16, true)[(h >> 6) & 1023] |= uint64_t(1) << (h & 63); }
  // Adds the handles h.. of `bits` (from h & 63 on, within h's word) when none is in yet.
  bool addFree(uint64_t h, uint64_t bits) {
    uint64_t& w = page(h >> 16, true)[(h >> 6) & 1023];
    if (w & bits) return false;
    w |= bits;
    return true;
  }

 private:
  std::unordered_map<uint64_t, std::unique_ptr<uint64_t[]>> pages_;
  uint64_t lastPage_ = ~uint64_t(0);
  uint64_t* last_ = nullptr;
  uint64_t* page(uint64_t p, bool make) {
    if (p == lastPage_ && last_) return last_;
    auto it = pages_.find(p);
    if (it == pages_.end()) {
      if (!make) return nullptr;
      it = pages_.emplace(p, std::make_unique<uint64_t[]>(1024)).first;
    }
    lastPage_ = p;
    return last_ = it->second.get();
  }
};

// Where the file goes: a buffer, or a file descriptor through a buffer.
class Sink {
 public:
  explicit Sink(std::vector<uint8_t>* bytes) : bytes_(bytes) {}
  explicit Sink(int fd) : fd_(fd) { buf_.reserve(kBuffer); }
  // A file (unlinked) the objects may go to while they are made, or -1.
  int spill = -1;
  // A file: pieces may be written into it at their places.
  bool seekable() const { return !bytes_; }
  int fd() const { return fd_; }
  uint64_t offset() const { return pos_; }
  void write(const uint8_t* p, size_t n) {
    pos_ += n;
    if (bytes_) {
      bytes_->insert(bytes_->end(), p, p + n);
      return;
    }
    if (buf_.size() + n > kBuffer) flush();
    if (n >= kBuffer) {
      if (!error_) error_ = cb::WriteAllBytes(fd_, reinterpret_cast<const char*>(p), n);
      return;
    }
    buf_.insert(buf_.end(), p, p + n);
  }
  void write(const std::vector<uint8_t>& v) { write(v.data(), v.size()); }
  // n bytes of the file src from pos on (a file descriptor sink only).
  void copy(int src, uint64_t pos, size_t n) {
    flush();
    pos_ += n;
    off_t at = static_cast<off_t>(pos);
    while (n > 0 && !error_) {
      const ssize_t k = ::copy_file_range(src, &at, fd_, nullptr, n, 0);
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) break;
      n -= static_cast<size_t>(k);
    }
    // what the kernel would not copy (another file system, an old kernel) goes through the buffer
    while (n > 0 && !error_) {
      buf_.resize(std::min(n, kBuffer));
      const ssize_t k = ::pread(src, buf_.data(), buf_.size(), at);
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) {
        error_ = k < 0 ? errno : EIO;
        break;
      }
      buf_.resize(static_cast<size_t>(k));
      flush();
      at += k;
      n -= static_cast<size_t>(k);
    }
    buf_.clear();
  }
  int flush() {
    if (!buf_.empty() && !error_) error_ = cb::WriteAllBytes(fd_, reinterpret_cast<const char*>(buf_.data()), buf_.size());
    buf_.clear();
    return error_;
  }
  // Past n bytes written into the file at their places (a file descriptor sink only).
  void skip(uint64_t n) {
    flush();
    pos_ += n;
    if (!error_ && ::lseek(fd_, static_cast<off_t>(pos_), SEEK_SET) < 0) error_ = errno;
  }
  // Writes over the first bytes written.
  void patch(const std::vector<uint8_t>& v) {
    if (bytes_) {
      std::copy(v.begin(), v.end(), bytes_->begin());
      return;
    }
    flush();
    for (size_t at = 0; at < v.size() && !error_;) {
      const ssize_t k = ::pwrite(fd_, v.data() + at, v.size() - at, static_cast<off_t>(at));
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) error_ = k < 0 ? errno : EIO;
      else at += static_cast<size_t>(k);
    }
  }

 private:
  static constexpr size_t kBuffer = size_t(1) << 20;
  std::vector<uint8_t>* bytes_ = nullptr;
  int fd_ = -1;
  int error_ = 0;
  uint64_t pos_ = 0;  // bytes of the file so far
  std::vector<uint8_t> buf_;
};

// The objects written (MS size, data, CRC each) one after the other, found by handle: in chunks of
// memory, or through one chunk into a spill file.
class ObjectStore {
 public:
  struct Placed {
    uint64_t handle;
    uint64_t pos;   // bytes of the objects made before it
    size_t length;  // MS size, data, CRC
  };
  std::vector<Placed> index;
  size_t total = 0;  // bytes of all objects

  explicit ObjectStore(size_t chunk = size_t(4) << 20) : chunk_(chunk) {}
  void spillTo(int fd) { spill_ = fd; }
  uint8_t* room(size_t n) {
    if (n > left_) newChunk(n);
    return next_;
  }
  void add(uint64_t handle, size_t n) {
    index.push_back({handle, total, n});
    next_ += n;
    left_ -= n;
    total += n;
  }
  bool spilling() const { return spill_ >= 0; }
  int spillFile() const { return spill_; }
  // Appends the objects of another store (in memory), which is left empty.
  void take(ObjectStore& o) {
    if (o.index.empty()) return;
    if (spill_ >= 0) {
      const uint64_t at = settle();
      o.writeOut(spill_, at);
      placed(o, at);
      resume(at + o.total);
      o.clear();
      return;
    }
    for (const Placed& p : o.index) index.push_back({p.handle, total + p.pos, p.length});
    for (Chunk& c : o.chunks_) chunks_.push_back({total + c.pos, std::move(c.data), c.size});
    total += o.total;
    next_ = nullptr, left_ = 0;  // what is left of a chunk before them stays unused
    o.chunks_.clear();
    o.clear();
  }
  // With a spill file: the objects so far written to it; answers where the next ones go.
  uint64_t settle() {
    if (!chunks_.empty()) spillChunk(), chunks_.back().pos = total, next_ = chunks_.back().data.get();
    left_ = chunks_.empty() ? 0 : chunks_.back().size;
    return total;
  }
  // The objects of this store (in memory) to a file from `at` on (any thread; stores differ).
  void writeOut(int fd, uint64_t at) const {
    for (size_t k = 0; k < chunks_.size(); ++k) {
      const Chunk& c = chunks_[k];
      const uint64_t end = k + 1 < chunks_.size() ? chunks_[k + 1].pos : total;
      put(fd, c.data.get(), static_cast<size_t>(end - c.pos), at + c.pos);
    }
  }
  // The bytes of an object of this store (in memory).
  const uint8_t* bytesOf(const Placed& o) const {
    auto c = std::upper_bound(chunks_.begin(), chunks_.end(), o.pos,
                              [](uint64_t pos, const Chunk& k) { return pos < k.pos; }) - 1;
    return c->data.get() + (o.pos - c->pos);
  }
  // The objects of a store written out from `at` on, in the index.
  void placed(const ObjectStore& o, uint64_t at) {
    for (const Placed& p : o.index) index.push_back({p.handle, at + p.pos, p.length});
  }
  // With a spill file: the objects made here go on from `end` (where those written out end).
  void resume(uint64_t end) {
    total = end;
    settle();
  }
  // Empty again; the first chunk stays for the objects to come.
  void clear() {
    index.clear();
    total = 0;
    if (chunks_.size() > 1) chunks_.resize(1);
    if (chunks_.empty()) {
      next_ = nullptr, left_ = 0;
      return;
    }
    chunks_[0].pos = 0;
    next_ = chunks_[0].data.get();
    left_ = chunks_[0].size;
  }
  // Puts the objects out in the order of the index.
  void writeTo(Sink& out) {
    if (spill_ < 0) {
      for (const Placed& o : index) out.write(bytesOf(o), o.length);
      return;
    }
    if (!chunks_.empty()) spillChunk();
    for (size_t i = 0; i < index.size();) {
      const uint64_t from = index[i].pos;
      uint64_t n = index[i].length;
      for (++i; i < index.size() && index[i].pos == from + n; ++i) n += index[i].length;
      out.copy(spill_, from, n);
    }
  }

 private:
  struct Chunk {
    uint64_t pos;  // of its first object
    std::unique_ptr<uint8_t[]> data;
    size_t size;
  };
  size_t chunk_;
  std::vector<Chunk> chunks_;  // in memory all, spilling the one being filled
  uint8_t* next_ = nullptr;
  size_t left_ = 0;
  int spill_ = -1;

  static void put(int fd, const uint8_t* p, size_t n, uint64_t pos) {
    off_t at = static_cast<off_t>(pos);
    while (n > 0) {
      const ssize_t k = ::pwrite(fd, p, n, at);
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) dwgFail(EDA_ERR_WRITE);
      p += k, at += k, n -= static_cast<size_t>(k);
    }
  }
  // The filled part of the chunk to the spill file, where its objects' places say.
  void spillChunk() {
    const Chunk& c = chunks_.back();
    put(spill_, c.data.get(), static_cast<size_t>(next_ - c.data.get()), c.pos);
  }
  void newChunk(size_t n) {
    if (spill_ >= 0 && !chunks_.empty()) {
      spillChunk();
      Chunk& c = chunks_.back();
      if (c.size >= n) {
        c.pos = total;
        next_ = c.data.get();
        left_ = c.size;
        return;
      }
      chunks_.clear();
    }
    const size_t size = std::max(n, chunk_);
    chunks_.push_back({total, std::unique_ptr<uint8_t[]>(new uint8_t[size]), size});
    next_ = chunks_.back().data.get();
    left_ = size;
  }
};
// A handle looked up in a map, the last one remembered.
struct Recent {
  uint64_t key = 0, value = 0;
  bool cached = false, found = false;
  // The value of k, or `otherwise`.
  uint64_t find(const std::unordered_map<uint64_t, uint64_t>& map, uint64_t k, uint64_t otherwise) {
    if (!cached || k != key) {
      auto it = map.find(k);
      key = k;
      cached = true;
      found = it != map.end();
      value = found ? it->second : 0;
    }
    return found ? value : otherwise;
  }
};

size_t g_pieceObjects = 4096;  // objects a piece holds at least
unsigned g_pieceThreads = 0;   // workers; 0: one fewer than the processors, at most 7
size_t g_pieceRefused = 0;     // every n-th piece is left to the writer's thread (for tests)

// A part of a block's list: an entity, or one of those a packed polyline stands for (k 0 the
// polyline, then its vertices and end).
struct At {
  uint32_t ref = 0, k = 0;
};

// A top-level entity to write; a polyline takes its vertices and end with it.
struct Item {
  uint32_t ref, k;    // the entity in the block (see At)
  uint32_t vertices;  // vertices following a polyline
  bool seqend;
  uint8_t form = 0;   // how it is written (kLight ...)
  uint64_t handle;    // its own; once handles are given, the one it is written with
  size_t extra = 0;   // the handles given to its vertices and end, in the block's list of those
};
// Item forms: a polyline written light (its vertices' widths constant, bulges among them), heavy
// with its vertices and end, a light polyline written heavy.
constexpr uint8_t kLight = 1, kConstant = 2, kBulges = 4, kHeavy = 8, kFromLight = 16;

// Bytes of a light polyline's record that the writer reads.
constexpr size_t kLightRecord = 0x20;
static_assert(EDA_LWPLINE_BLOB + 4 <= kLightRecord);

// What every object written needs, fixed before the entities are written: the drawing and the
// handles its tables, styles and blocks are written with.
struct Shared {
  Shared(const Drawing& d, int release) : D(d), ver(release >= EDA_R2000 ? 15 : 14), release_(release) {}
  const Drawing& D;
  int ver;
  int release_;
  std::unordered_map<uint64_t, uint64_t> layerOf, styleOf, blockOf;
  uint64_t layer0 = 0, standard = 0;

  const std::string& templateAt(const EntRef& e, uint32_t k) const {
    const PackedPolyline p = D.packedHead(e);
    return D.templates[k == 0 ? p.poly : k <= p.count ? p.vertex : p.end];
  }
  // Header and record as stored: of a packed part its template's (handle, x, y and bulge at 0).
  const uint8_t* headerAt(const Block& b, At a) const {
    const EntRef& e = b.ents[a.ref];
    return isPacked(e) ? reinterpret_cast<const uint8_t*>(templateAt(e, a.k).data()) : D.entityHeader(e);
  }
  const uint8_t* recordAt(const Block& b, At a) const { return headerAt(b, a) + EDA_ENTITY_HEADER_SIZE; }
  size_t lengthAt(const Block& b, At a) const {
    const EntRef& e = b.ents[a.ref];
    return isPacked(e) ? templateAt(e, a.k).size() - EDA_ENTITY_HEADER_SIZE : e.len;
  }
  int16_t typeAt(const Block& b, At a) const { return get<int16_t>(headerAt(b, a), EDA_ENT_TYPE); }
  uint64_t handleAt(const Block& b, At a) const {
    const EntRef& e = b.ents[a.ref];
    return isPacked(e) ? D.packedHead(e).handle + a.k : getHandle(D.entityHeader(e), EDA_ENT_HANDLE);
  }
  At after(const Block& b, At a) const {
    const EntRef& e = b.ents[a.ref];
    if (isPacked(e) && a.k + 1 < D.partsOf(e)) return {a.ref, a.k + 1};
    return {a.ref + 1, 0};
  }
  // The part whole: pointers to the drawing's, or filled into hdr and rec when packed.
  struct Part {
    const uint8_t* hdr;
    const uint8_t* rec;
    size_t len;
  };
  Part partAt(const Block& b, At a, uint8_t* hdr, uint8_t* rec) const {
    const EntRef& e = b.ents[a.ref];
    if (!isPacked(e)) return {D.entityHeader(e), D.entityRecord(e), e.len};
    const size_t len = D.part(e, a.k, hdr, rec);
    return {hdr, rec, len};
  }
  const double* blob(uint32_t id, size_t& n) const {
    n = 0;
    if (!id || idIndex(id) >= D.blobs.size()) return nullptr;
    const BlobSpan& s = D.blobs[idIndex(id)];
    n = s.count;
    return D.blobData.data() + s.off;
  }
  // Whether a polyline goes out light: a plain 2D polyline (no fit, 3D or mesh flags; vertices
  // plain, in its plane); its form (kLight with kConstant, kBulges) or 0.
  uint8_t lightForm(const Block& b, At at, size_t vertices) const;
  // The vertices a light polyline's record holds (0 when its data is missing).
  size_t lightCount(const uint8_t* rec, size_t len) const;
};

// Writes objects into a store: the tables and blocks, and the entities of a block's list, on the
// writer's thread or a worker's.
class Coder {
 public:
  Coder(const Shared& s, ObjectStore* out) : S(s), D(s.D), ver(s.ver), out_(out) {}
  const Shared& S;
  const Drawing& D;
  int ver;
  ObjectStore* out_;

  void start(BitWriter& w, int type, uint64_t handle, bool entity = true);
  BitWriter start(int type, uint64_t handle, bool entity = true) {
    BitWriter w;
    start(w, type, handle, entity);
    return w;
  }
  // One object: data then handles, sized and checked.
  void object(uint64_t handle, BitWriter& data, const BitWriter& handles);
  void control(uint64_t handle, int type, const std::vector<uint64_t>& entries, const std::vector<uint64_t>& extra);
  void entityCommon(BitWriter& d, BitWriter& h, const uint8_t* hdr, int entmode, uint64_t owner, uint64_t prev,
                    uint64_t nextEnt) {
    entityData(d, hdr, entmode);
    entityRefs(h, hdr, entmode, owner, prev, nextEnt);
  }
  // Items [from, to) of a block's list, their handles given (`extra` those of vertices and ends).
  void items(const Block& b, const std::vector<Item>& items, size_t from, size_t to,
             const std::vector<uint64_t>& extra, uint64_t owner, int entmode);

 private:
  Recent layerAt_, styleAt_, blockAt_;
  BitWriter w_, x_;  // the entity being written and its own handles
  // vertices of a plain polyline written light (x, y, [bulge], [widths] as the record's flags say)
  std::vector<double> light_;
  bool useLight_ = false;

  // The data of an object written: its size in bits goes in, the handles follow.
  static void endData(BitWriter& w) {
    if (w.sizeAt == size_t(-1)) dwgCorrupt();
    w.patch32(w.sizeAt, __builtin_bswap32(static_cast<uint32_t>(w.bit)));
  }
  // Stores a whole object: MS size, its bits, CRC.
  void emit(uint64_t handle, const BitWriter& all);
  // An entity's common data, and its common handles.
  void entityData(BitWriter& d, const uint8_t* hdr, int entmode);
  void entityRefs(BitWriter& h, const uint8_t* hdr, int entmode, uint64_t owner, uint64_t prev, uint64_t nextEnt);
  void entity(const uint8_t* hdr, const uint8_t* rec, size_t len, uint64_t self, int entmode, uint64_t owner,
              uint64_t prev, uint64_t nextEnt, const std::span<const uint64_t>* verts, uint64_t seqend);
  // A plain polyline's light record in r, its vertices in `light_`.
  void lightRecord(const Block& b, At at, size_t vertices, uint8_t form, uint8_t* r);
  // The end of a polyline's vertices.
  void seqend(uint64_t self, const uint8_t* hdr, uint64_t owner);
  // A light polyline as a 2D polyline with its vertices and end (Release 13 has no light polylines).
  void heavyFromLight(const uint8_t* hdr, const uint8_t* rec, size_t len, uint64_t self, int entmode, uint64_t owner,
                      uint64_t prev, uint64_t nextEnt, const uint64_t* handles);
};

class DwgWriter : Shared {
 public:
  DwgWriter(const Drawing& d, int release) : Shared(d, release), main_(*this, &objects) {}
  void run(Sink& out);

 private:
  uint64_t next = 0x20;
  ObjectStore objects;
  Coder main_;
  uint64_t blockControl = 0, layerControl = 0, styleControl = 0, ltypeControl = 0, viewControl = 0, ucsControl = 0,
           vportControl = 0, appidControl = 0, dimstyleControl = 0, vxControl = 0, namedDict = 0;
  uint64_t ltByLayer = 0, ltByBlock = 0, ltContinuous = 0;
  HandleSet used;
  // The drawing's own handle when it has one not yet given, else a new one.
  uint64_t keep(uint64_t h) {
    if (h && h < (uint64_t(1) << 48) && !used.has(h)) {
      used.add(h);
      return h;
    }
    uint64_t t = take();
    used.add(t);
    return t;
  }
  uint64_t modelSpace = 0, paperSpace = 0;
  std::vector<uint64_t> layerHandles, styleHandles, blockHandles;

  // Handles of a table's entries (layers, styles), kept where they can be; answers the handle of the
  // entry named `fallback` (lower case), the first of that name, or a new one first in the table.
  template <class Entry>
  uint64_t entryHandles(const std::vector<Entry>& entries, std::string_view fallback,
                        std::unordered_map<uint64_t, uint64_t>& handleOf, std::vector<uint64_t>& handles) {
    uint64_t def = 0;
    for (const Entry& e : entries) {
      uint64_t h = keep(e.handle);
      if (!def && lowerName(e.name) == fallback) def = h;
      handleOf[e.handle] = h;
      handles.push_back(h);
    }
    if (!def) def = keep(0), handles.insert(handles.begin(), def);
    return def;
  }
  // Writes a table's entries by write(handle, entry): each once, the default one first of its name
  // only, and written with its defaults (entry nullptr) when the drawing has none.
  template <class Entry, class Write>
  void entriesWithDefault(const std::vector<Entry>& entries, std::unordered_map<uint64_t, uint64_t>& handleOf,
                          uint64_t def, Write write) {
    bool wroteDef = false;
    for (const Entry& e : entries) {
      uint64_t h = handleOf[e.handle];
      if (h == def && wroteDef) continue;
      wroteDef = wroteDef || h == def;
      write(h, &e);
    }
    if (!wroteDef) write(def, nullptr);
  }

  HandleSet given;
  // An entity's handle: its own the first time, a new one when it has none or another had it.
  uint64_t entityHandle(uint64_t h) {
    if (!h || given.has(h)) h = keep(0);
    given.add(h);
    return h;
  }
  uint64_t take() {
    while (used.has(next)) ++next;
    return next++;
  }
  // Keeps the handles of a block's entities and finds those to write (and which packed polylines
  // go out light).
  void scan(const Block& b, std::vector<Item>& items);
  // The light form of a packed polyline of all its vertices: packed polylines of the same templates
  // go out alike (a few sets of templates take turns).
  struct Seen {
    uint32_t poly = ~0u, vertex = 0;
    uint8_t key = 0, form = 0;
  };
  std::vector<Seen> seen_ = std::vector<Seen>(64);
  uint8_t packedForm(const Block& b, uint32_t ref, const PackedPolyline& p) {
    const uint8_t key = (p.bulges ? 1 : 0) | (p.count >= 2 ? 2 : 0);
    Seen& s = seen_[((p.poly * 7 + p.vertex) * 4 + key) & 63];
    if (s.poly != p.poly || s.vertex != p.vertex || s.key != key)
      s = {p.poly, p.vertex, key, lightForm(b, {ref, 0}, p.count)};
    return s.form;
  }
  std::vector<std::vector<Item>> items_;  // per block
  // Gives the handles of a block's entities: first and last out, those of vertices and ends in extra.
  void give(const Block& b, std::vector<Item>& items, uint64_t& first, uint64_t& last, std::vector<uint64_t>& extra);
  // A block as written: its handles, and those of its entities given.
  struct Listed {
    uint64_t h;
    const Block* b;
    const char* name;
    uint64_t be, ee;  // its BLOCK and ENDBLK
    int entmode;
    uint64_t first = 0, last = 0;
    std::vector<uint64_t> extra;
  };
  // Where a list's objects go: the object store, or straight into the file (their places in index).
  struct Target {
    Sink* file = nullptr;
    std::vector<ObjectStore::Placed>* index = nullptr;
  };
  void write(const Listed& l, Target t);
  // The items in pieces on worker threads; false (nothing written) when it is not worth it.
  bool spread(const Block& b, const std::vector<Item>& items, const std::vector<uint64_t>& extra, uint64_t owner,
              int entmode, Target t);
  // The object map of objects in handle order from `at` on.
  static std::vector<uint8_t> objectMap(const std::vector<ObjectStore::Placed>& index, size_t at);
  std::vector<uint8_t> header();
};

// The start of an object: type, [size in bits], handle, no extended data, [size in bits for R13/R14
// objects that are not entities; an entity's follows its graphics flag].
void Coder::start(BitWriter& w, int type, uint64_t handle, bool entity) {
  w.clear();
  w.ver = ver;
  w.BS(type);
  if (ver >= 15) w.sizeField();
  w.H(0, handle);
  w.BS(0);
  if (ver < 15 && !entity) w.sizeField();
}

void Coder::object(uint64_t handle, BitWriter& data, const BitWriter& handles) {
  endData(data);
  data.append(handles);
  emit(handle, data);
}

void Coder::emit(uint64_t handle, const BitWriter& all) {
  const size_t n = all.bytes();
  uint8_t ms[8];
  size_t k = 0;
  for (uint32_t v = static_cast<uint32_t>(n);;) {
    uint16_t w = v & 0x7FFF;
    v >>= 15;
    if (v) w |= 0x8000;
    ms[k++] = static_cast<uint8_t>(w);
    ms[k++] = static_cast<uint8_t>(w >> 8);
    if (!v) break;
  }
  uint8_t* p = out_->room(k + n + 2);
  std::memcpy(p, ms, k);
  std::memcpy(p + k, all.data(), n);
  const uint16_t crc = dwgCrc16(0xC0C1, p, k + n);
  p[k + n] = static_cast<uint8_t>(crc);
  p[k + n + 1] = static_cast<uint8_t>(crc >> 8);
  out_->add(handle, k + n + 2);
}

void Coder::control(uint64_t handle, int type, const std::vector<uint64_t>& entries,
                   const std::vector<uint64_t>& extra) {
  BitWriter d = start(type, handle, false), h;
  d.BL(0);  // reactors
  d.BL(static_cast<int32_t>(entries.size()));
  h.H(4, 0);
  h.H(3, 0);
  for (uint64_t e : entries) h.H(2, e);
  for (uint64_t e : extra) h.H(3, e);
  object(handle, d, h);
}

void Coder::entityData(BitWriter& d, const uint8_t* hdr, int entmode) {
  d.B(false);  // no graphics
  if (ver < 15) d.sizeField();
  d.BB(entmode);
  d.BL(0);
  if (ver < 15) d.B(true);  // linetype by layer
  d.B(false);  // links given
  int16_t color = hdr ? get<int16_t>(hdr, EDA_ENT_COLOR) : 256;
  d.CMC(color);
  d.BD(1.0);
  if (ver >= 15) {
    d.BB(0);  // linetype by layer
    d.BB(0);  // plot style by layer
  }
  int16_t flags = hdr ? get<int16_t>(hdr, EDA_ENT_FLAGS) : 0;
  d.BS(flags & 2 ? 1 : 0);
  if (ver >= 15) d.RC(lineWeightIndex(hdr ? get<int16_t>(hdr, EDA_ENT_LINEWEIGHT) : -1));
}

void Coder::entityRefs(BitWriter& h, const uint8_t* hdr, int entmode, uint64_t owner, uint64_t prev,
                       uint64_t nextEnt) {
  if (entmode == 0) h.H(4, owner);
  h.H(3, 0);  // no extension dictionary
  const uint64_t layer = hdr ? layerAt_.find(S.layerOf, getHandle(hdr, EDA_ENT_LAYER), S.layer0) : S.layer0;
  if (ver < 15) h.H(5, layer);
  h.H(4, prev);
  h.H(4, nextEnt);
  if (ver >= 15) h.H(5, layer);
}

void Coder::entity(const uint8_t* hdr, const uint8_t* rec, size_t len, uint64_t self, int entmode, uint64_t owner,
                   uint64_t prev, uint64_t nextEnt, const std::span<const uint64_t>* verts, uint64_t seqend) {
  int16_t t = get<int16_t>(hdr, EDA_ENT_TYPE), kind = get<int16_t>(hdr, EDA_ENT_KIND);
  // the record, zero beyond what is stored (a light polyline's fields end early)
  uint8_t r[EDA_ENTITY_RECORD_SIZE];
  len = std::min<size_t>(len, sizeof r);
  std::memcpy(r, rec, len);
  const size_t zeroTo = t == EDA_TYPE_LWPOLYLINE ? kLightRecord : sizeof r;
  if (len < zeroTo) std::memset(r + len, 0, zeroTo - len);
  float ef[3];
  std::memcpy(ef, hdr + EDA_ENT_EXTRUSION, sizeof ef);
  double ext[3] = {ef[0], ef[1], ef[2]};
  double thick = get<double>(hdr, EDA_ENT_THICKNESS);
  auto pt = [&](size_t off) { return getPt(r, off); };
  int type = 0;
  BitWriter& d = w_;
  BitWriter& extra = x_;  // entity-specific handles
  switch (t) {
    case EDA_TYPE_LINE: type = 19; break;
    case EDA_TYPE_POINT: type = 27; break;
    case EDA_TYPE_CIRCLE: type = 18; break;
    case EDA_TYPE_ARC: type = 17; break;
    case EDA_TYPE_ELLIPSE: type = 35; break;
    case EDA_TYPE_SPLINE: type = 36; break;
    case EDA_TYPE_TEXT: type = kind == EDA_KIND_MTEXT ? 44 : 1; break;
    case EDA_TYPE_ATTDEF: type = 3; break;
    case EDA_TYPE_TRACE: type = 32; break;
    case EDA_TYPE_SOLID: type = 31; break;
    case EDA_TYPE_3DFACE: type = 28; break;
    case EDA_TYPE_INSERT: type = get<int16_t>(r, EDA_INSERT_COLUMNS) > 1 || get<int16_t>(r, EDA_INSERT_ROWS) > 1 ? 8 : 7; break;
    case EDA_TYPE_POLYLINE: type = get<int16_t>(r, EDA_PLINE_FLAGS) & 8 ? 16 : 15; break;
    case EDA_TYPE_VERTEX: type = 10; break;
    case EDA_TYPE_SEQEND: type = 6; break;
    case EDA_TYPE_LWPOLYLINE: type = ver >= 15 ? 77 : 500; break;
    default: return;
  }
  if (t == EDA_TYPE_VERTEX && owner && verts == nullptr) type = seqend ? 11 : 10;
  start(d, type, self);
  extra.clear();
  entityData(d, hdr, entmode);
  switch (type) {
    case 19: {
      Vec3 a = pt(EDA_LINE_START), b = pt(EDA_LINE_END);
      if (ver < 15) {
        double pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
        d.B3D(pa), d.B3D(pb);
        d.BT(thick);
        d.BE(ext);
        break;
      }
      bool zz = a.z == 0 && b.z == 0;
      d.B(zz);
      d.RD(a.x), d.DD(b.x, a.x), d.RD(a.y), d.DD(b.y, a.y);
      if (!zz) d.RD(a.z), d.DD(b.z, a.z);
      d.BT(thick);
      d.BE(ext);
      break;
    }
    case 27: {
      Vec3 p = pt(EDA_POINT_POS);
      d.BD(p.x), d.BD(p.y), d.BD(p.z);
      d.BT(thick);
      d.BE(ext);
      d.BD(get<double>(r, EDA_POINT_ANGLE));
      break;
    }
    case 17:
    case 18: {
      Vec3 c = pt(EDA_CIRCLE_CENTER);
      d.BD(c.x), d.BD(c.y), d.BD(c.z);
      d.BD(get<double>(r, EDA_CIRCLE_RADIUS));
      d.BT(thick);
      d.BE(ext);
      if (type == 17) d.BD(get<double>(r, EDA_ARC_START)), d.BD(get<double>(r, EDA_ARC_END));
      break;
    }
    case 35: {
      Vec3 c = pt(EDA_ELLIPSE_CENTER), m = pt(EDA_ELLIPSE_MAJOR);
      d.BD(c.x), d.BD(c.y), d.BD(c.z);
      d.BD(m.x), d.BD(m.y), d.BD(m.z);
      d.B3D(ext);
      d.BD(get<double>(r, EDA_ELLIPSE_RATIO));
      d.BD(get<double>(r, EDA_ELLIPSE_START));
      d.BD(get<double>(r, EDA_ELLIPSE_END));
      break;
    }
    case 36: {
      uint8_t fl = r[EDA_SPLINE_FLAGS];
      size_t nk = get<uint16_t>(r, EDA_SPLINE_NKNOTS), nc = get<uint16_t>(r, EDA_SPLINE_NCTRL),
             nf = get<uint16_t>(r, EDA_SPLINE_NFIT), nw = get<uint16_t>(r, EDA_SPLINE_NWEIGHTS);
      size_t n = 0;
      const double* v = S.blob(get<uint32_t>(r, EDA_SPLINE_BLOB), n);
      size_t need = nk + 3 * nc + ((fl & 4) ? 1 : 0) + 3 * nf + nw;
      if (!v || n < need) nk = nc = nw = 0, nf = 0;
      bool ctrl = nc > 0;
      d.BL(ctrl ? 1 : 2);
      d.BL(get<int16_t>(r, EDA_SPLINE_DEGREE));
      if (ctrl) {
        bool weights = nw == nc && nw > 0;
        d.B(fl & 4), d.B(fl & 1), d.B(fl & 2);
        d.BD(get<double>(r, EDA_SPLINE_KNOTTOL));
        d.BD(get<double>(r, EDA_SPLINE_CTRLTOL));
        d.BL(static_cast<int32_t>(nk));
        d.BL(static_cast<int32_t>(nc));
        d.B(weights);
        for (size_t i = 0; i < nk; ++i) d.BD(v[i]);
        const double* c = v + nk;
        const double* w = v + nk + 3 * nc + ((fl & 4) ? 1 : 0) + 3 * nf;
        for (size_t i = 0; i < nc; ++i) {
          d.B3D(c + 3 * i);
          if (weights) d.BD(w[i]);
        }
      } else {
        d.BD(get<double>(r, EDA_SPLINE_FITTOL));
        Vec3 a = pt(EDA_SPLINE_STARTTAN), b = pt(EDA_SPLINE_ENDTAN);
        double ta[3] = {a.x, a.y, a.z}, tb[3] = {b.x, b.y, b.z};
        d.B3D(ta), d.B3D(tb);
        d.BL(static_cast<int32_t>(nf));
        const double* f = v ? v + nk + 3 * nc + ((fl & 4) ? 1 : 0) : nullptr;
        for (size_t i = 0; i < nf; ++i) d.B3D(f + 3 * i);
      }
      break;
    }
    case 1:
    case 3: {
      Vec3 p = pt(EDA_TEXT_POS);
      double ax = get<double>(r, EDA_TEXT_ALIGNX), ay = get<double>(r, EDA_TEXT_ALIGNY);
      bool align = r[EDA_TEXT_HALIGN] != 0 || r[EDA_TEXT_VALIGN] != 0;
      // R13 and R14 keep every field; R2000 flags the ones left at their defaults (none here but the
      // alignment point of a text that is not aligned)
      auto real = [&](double v) { ver < 15 ? d.BD(v) : d.RD(v); };
      if (ver < 15) {
        d.BD(p.z);
        d.R2D(p.x, p.y);
        d.R2D(align ? ax : p.x, align ? ay : p.y);
        d.B3D(ext);
        d.BD(thick);
      } else {
        d.RC(align ? 0 : 2);
        d.RD(p.z);
        d.R2D(p.x, p.y);
        if (align) d.DD(ax, p.x), d.DD(ay, p.y);
        d.BE(ext);
        d.BT(thick);
      }
      real(get<double>(r, EDA_TEXT_OBLIQUE));
      real(get<double>(r, EDA_TEXT_ROTATION));
      real(get<double>(r, EDA_TEXT_HEIGHT));
      real(get<double>(r, EDA_TEXT_WIDTH));
      d.TV(getStr(r, EDA_TEXT_STRING, EDA_ENTITY_RECORD_SIZE - EDA_TEXT_STRING));
      d.BS(r[EDA_TEXT_GENFLAGS]);
      d.BS(r[EDA_TEXT_HALIGN]);
      d.BS(r[EDA_TEXT_VALIGN]);
      if (type == 3) {
        d.TV("TAG");
        d.BS(0);
        d.RC(0);
        d.TV("");
      }
      break;
    }
    case 44: {
      Vec3 p = pt(EDA_TEXT_POS);
      d.BD(p.x), d.BD(p.y), d.BD(p.z);
      d.B3D(ext);
      double rot = get<double>(r, EDA_TEXT_ROTATION);
      double xd[3] = {std::cos(rot), std::sin(rot), 0};
      d.B3D(xd);
      d.BD(0);  // rectangle width
      d.BD(get<double>(r, EDA_TEXT_HEIGHT));
      int a = r[EDA_TEXT_HALIGN] + 3 * (3 - std::min<int>(3, std::max<int>(1, r[EDA_TEXT_VALIGN]))) + 1;
      d.BS(a);
      d.BS(1);
      d.BD(0), d.BD(0);
      d.TV(getStr(r, EDA_TEXT_STRING, EDA_ENTITY_RECORD_SIZE - EDA_TEXT_STRING));
      if (ver >= 15) d.BS(1), d.BD(1.0), d.B(false);
      break;
    }
    case 31:
    case 32: {
      d.BT(thick);
      d.BD(get<double>(r, EDA_QUAD_P1 + 16));
      for (int k = 0; k < 4; ++k) {
        Vec3 c = pt(EDA_QUAD_P1 + 0x18 * k);
        d.R2D(c.x, c.y);
      }
      d.BE(ext);
      break;
    }
    case 28: {
      Vec3 c[4];
      for (int k = 0; k < 4; ++k) c[k] = pt(EDA_QUAD_P1 + 0x18 * k);
      if (ver < 15) {
        for (const Vec3& q : c) d.BD(q.x), d.BD(q.y), d.BD(q.z);
        d.BS(0);
        break;
      }
      d.B(true);  // no invisible edges
      bool zz = c[0].z == 0;
      d.B(zz);
      d.RD(c[0].x), d.RD(c[0].y);
      if (!zz) d.RD(c[0].z);
      for (int k = 1; k < 4; ++k) d.DD(c[k].x, c[k - 1].x), d.DD(c[k].y, c[k - 1].y), d.DD(c[k].z, c[k - 1].z);
      break;
    }
    case 7:
    case 8: {
      Vec3 p = pt(EDA_INSERT_POS);
      d.BD(p.x), d.BD(p.y), d.BD(p.z);
      double sx = get<double>(r, EDA_INSERT_XSCALE), sy = get<double>(r, EDA_INSERT_YSCALE),
             sz = get<double>(r, EDA_INSERT_ZSCALE);
      if (ver < 15) {
        d.BD(sx), d.BD(sy), d.BD(sz);
      } else {
        d.BB(0);
        d.RD(sx), d.DD(sy, sx), d.DD(sz, sx);
      }
      d.BD(get<double>(r, EDA_INSERT_ROTATION));
      d.B3D(ext);
      d.B(false);  // no attributes
      if (type == 8) {
        d.BS(get<int16_t>(r, EDA_INSERT_COLUMNS)), d.BS(get<int16_t>(r, EDA_INSERT_ROWS));
        d.BD(get<double>(r, EDA_INSERT_COLSPACING)), d.BD(get<double>(r, EDA_INSERT_ROWSPACING));
      }
      extra.H(5, blockAt_.find(S.blockOf, getHandle(r, EDA_INSERT_BLOCK), 0));
      break;
    }
    case 15: {
      d.BS(get<int16_t>(r, EDA_PLINE_FLAGS));
      d.BS(get<int16_t>(r, EDA_PLINE_CURVETYPE));
      d.BD(get<double>(r, EDA_PLINE_STARTWIDTH)), d.BD(get<double>(r, EDA_PLINE_ENDWIDTH));
      d.BT(thick);
      d.BD(get<double>(r, EDA_PLINE_ELEVATION));
      d.BE(ext);
      break;
    }
    case 16: {
      int16_t fl = get<int16_t>(r, EDA_PLINE_FLAGS);
      d.RC((fl & 4) ? get<int16_t>(r, EDA_PLINE_CURVETYPE) : 0);
      d.RC(fl & 1);
      break;
    }
    case 10:
    case 11: {
      d.RC(get<int16_t>(r, EDA_VERTEX_FLAGS));
      Vec3 p = pt(EDA_VERTEX_POS);
      d.BD(p.x), d.BD(p.y), d.BD(p.z);
      if (type == 10) {
        double sw = get<double>(r, EDA_VERTEX_STARTWIDTH), ew = get<double>(r, EDA_VERTEX_ENDWIDTH);
        d.BD(sw), d.BD(ew);
        d.BD(get<double>(r, EDA_VERTEX_BULGE));
        d.BD(get<double>(r, EDA_VERTEX_TANGENT));
      }
      break;
    }
    case 6: break;
    case 77:
    case 500: {
      uint16_t fl = get<uint16_t>(r, EDA_LWPLINE_FLAGS);
      size_t count = static_cast<size_t>(std::max(0, get<int32_t>(r, EDA_LWPLINE_COUNT)));
      size_t n = 0;
      const double* v = S.blob(get<uint32_t>(r, EDA_LWPLINE_BLOB), n);
      if (useLight_) v = light_.data(), n = light_.size();
      bool bulges = fl & 0x10, widths = fl & 0x20;
      size_t per = 2 + (bulges ? 1 : 0) + (widths ? 2 : 0);
      if (!v || n < count * per) count = 0;
      double cw = get<double>(r, EDA_LWPLINE_WIDTH), elev = get<double>(r, EDA_LWPLINE_ELEVATION);
      bool hasExt = !(ext[0] == 0 && ext[1] == 0 && ext[2] == 1);
      unsigned f = (cw != 0 ? 4 : 0) | (elev != 0 ? 8 : 0) | (thick != 0 ? 2 : 0) | (hasExt ? 1 : 0) |
                   (bulges ? 16 : 0) | (widths ? 32 : 0) | ((fl & 0x80) ? 256 : 0) | ((fl & 0x200) ? 512 : 0);
      d.BS(static_cast<int>(f));
      if (f & 4) d.BD(cw);
      if (f & 8) d.BD(elev);
      if (f & 2) d.BD(thick);
      if (f & 1) d.B3D(ext);
      d.BL(static_cast<int32_t>(count));
      if (bulges) d.BL(static_cast<int32_t>(count));
      if (widths) d.BL(static_cast<int32_t>(count));
      if (ver < 15) {
        d.RDpairs(v, count, per);
      } else {
        for (size_t i = 0; i < count; ++i) {
          const double* q = v + i * per;
          if (i == 0) d.RD(q[0]), d.RD(q[1]);
          else d.DD(q[0], v[(i - 1) * per]), d.DD(q[1], v[(i - 1) * per + 1]);
        }
      }
      if (bulges)
        for (size_t i = 0; i < count; ++i) d.BD(v[i * per + 2]);
      if (widths)
        for (size_t i = 0; i < count; ++i) {
          const double* q = v + i * per + (bulges ? 3 : 2);
          d.BD(q[0]), d.BD(q[1]);
        }
      thick = 0;
      break;
    }
    default: return;
  }
  // text style
  if (type == 1 || type == 3 || type == 44) {
    extra.H(5, styleAt_.find(S.styleOf, getHandle(r, EDA_TEXT_STYLE), S.standard));
  }
  if ((type == 15 || type == 16) && verts) {
    extra.H(4, verts->empty() ? 0 : verts->front());
    extra.H(4, verts->empty() ? 0 : verts->back());
    extra.H(3, seqend);
  }
  endData(d);
  entityRefs(d, hdr, entmode, owner, prev, nextEnt);
  d.append(extra);
  emit(self, d);
}

uint8_t Shared::lightForm(const Block& b, At at, size_t vertices) const {
  const uint8_t* rec = recordAt(b, at);
  if (lengthAt(b, at) < recordLength(EDA_TYPE_POLYLINE, rec) || vertices < 2) return 0;
  int16_t flags = get<int16_t>(rec, EDA_PLINE_FLAGS);
  if (flags & ~(1 | 128)) return 0;
  for (size_t off : {EDA_PLINE_MCOUNT, EDA_PLINE_NCOUNT, EDA_PLINE_MDENSITY, EDA_PLINE_NDENSITY})
    if (get<int16_t>(rec, off) != 0) return 0;
  double elev = get<double>(rec, EDA_PLINE_ELEVATION), psw = get<double>(rec, EDA_PLINE_STARTWIDTH),
         pew = get<double>(rec, EDA_PLINE_ENDWIDTH);
  // a packed polyline's vertices share all but x, y and bulge: its template stands for each
  const EntRef& e = b.ents[at.ref];
  const bool packed = isPacked(e) && D.packedHead(e).count == vertices;
  bool constant = true, bulges = packed && D.packedHead(e).bulges;
  uint8_t hbuf[EDA_ENTITY_HEADER_SIZE];
  alignas(8) uint8_t vbuf[EDA_ENTITY_RECORD_SIZE];
  At va = after(b, at);
  for (size_t k = 0; k < (packed ? 1 : vertices); ++k, va = after(b, va)) {
    const uint8_t* v = recordAt(b, va);
    if (lengthAt(b, va) < recordLength(EDA_TYPE_VERTEX, v)) return 0;
    if (get<int16_t>(v, EDA_VERTEX_FLAGS) != 0 || get<double>(v, EDA_VERTEX_TANGENT) != 0) return 0;
    for (size_t off : {EDA_VERTEX_INDEX1, EDA_VERTEX_INDEX2, EDA_VERTEX_INDEX3, EDA_VERTEX_INDEX4})
      if (get<int16_t>(v, off) != 0) return 0;
    if (get<double>(v, EDA_VERTEX_POS + 16) != elev) return 0;
    if (get<double>(v, EDA_VERTEX_STARTWIDTH) != psw || get<double>(v, EDA_VERTEX_ENDWIDTH) != pew) constant = false;
    if (!packed && get<double>(partAt(b, va, hbuf, vbuf).rec, EDA_VERTEX_BULGE) != 0) bulges = true;
  }
  if ((!constant && (psw != 0 || pew != 0)) || (constant && psw != pew)) return 0;
  return kLight | (constant ? kConstant : 0) | (bulges ? kBulges : 0);
}

size_t Shared::lightCount(const uint8_t* rec, size_t len) const {
  uint8_t r[kLightRecord] = {};
  std::memcpy(r, rec, std::min(len, sizeof r));
  const uint16_t fl = get<uint16_t>(r, EDA_LWPLINE_FLAGS);
  const size_t count = static_cast<size_t>(std::max(0, get<int32_t>(r, EDA_LWPLINE_COUNT)));
  size_t n = 0;
  const double* v = blob(get<uint32_t>(r, EDA_LWPLINE_BLOB), n);
  const size_t per = 2 + (fl & 0x10 ? 1 : 0) + (fl & 0x20 ? 2 : 0);
  return !v || n < count * per ? 0 : count;
}

void Coder::lightRecord(const Block& b, At at, size_t vertices, uint8_t form, uint8_t* r) {
  const uint8_t* rec = S.recordAt(b, at);
  const int16_t flags = get<int16_t>(rec, EDA_PLINE_FLAGS);
  const double elev = get<double>(rec, EDA_PLINE_ELEVATION), psw = get<double>(rec, EDA_PLINE_STARTWIDTH);
  const bool constant = form & kConstant, bulges = form & kBulges;
  const EntRef& e = b.ents[at.ref];
  const bool packed = isPacked(e) && D.packedHead(e).count == vertices;
  light_.clear();
  if (packed) {
    const PackedPolyline p = D.packedHead(e);
    const size_t stride = p.bulges ? 3 : 2;
    const uint8_t* xy = D.arena.data() + e.off + sizeof(PackedPolyline);
    const uint8_t* v = S.recordAt(b, S.after(b, at));
    const double sw = get<double>(v, EDA_VERTEX_STARTWIDTH), ew = get<double>(v, EDA_VERTEX_ENDWIDTH);
    if (constant) {
      // x, y[, bulge] as stored
      light_.resize(vertices * stride);
      std::memcpy(light_.data(), xy, vertices * stride * 8);
    } else {
      for (size_t k = 0; k < vertices; ++k) {
        double q[3];
        std::memcpy(q, xy + k * stride * 8, stride * 8);
        light_.push_back(q[0]);
        light_.push_back(q[1]);
        if (bulges) light_.push_back(q[2]);
        light_.push_back(sw), light_.push_back(ew);
      }
    }
  } else {
    uint8_t hbuf[EDA_ENTITY_HEADER_SIZE];
    alignas(8) uint8_t vbuf[EDA_ENTITY_RECORD_SIZE];
    At va = S.after(b, at);
    for (size_t k = 0; k < vertices; ++k, va = S.after(b, va)) {
      const uint8_t* v = S.partAt(b, va, hbuf, vbuf).rec;
      light_.push_back(get<double>(v, EDA_VERTEX_POS));
      light_.push_back(get<double>(v, EDA_VERTEX_POS + 8));
      if (bulges) light_.push_back(get<double>(v, EDA_VERTEX_BULGE));
      if (!constant) light_.push_back(get<double>(v, EDA_VERTEX_STARTWIDTH)), light_.push_back(get<double>(v, EDA_VERTEX_ENDWIDTH));
    }
  }
  std::memset(r, 0, kLightRecord);
  put<int32_t>(r, EDA_LWPLINE_COUNT, static_cast<int32_t>(vertices));
  put<uint16_t>(r, EDA_LWPLINE_FLAGS, static_cast<uint16_t>((flags & 1 ? 0x200 : 0) | (flags & 128 ? 0x80 : 0) |
                                                            (bulges ? 0x10 : 0) | (constant ? 0 : 0x20)));
  put(r, EDA_LWPLINE_ELEVATION, elev);
  put(r, EDA_LWPLINE_WIDTH, constant ? psw : 0.0);
}

void DwgWriter::scan(const Block& b, std::vector<Item>& items) {
  const uint32_t refs = static_cast<uint32_t>(b.ents.size());
  items.reserve(refs);  // pages beyond those used are never touched
  // the vertices following a polyline from c on, and whether an end follows them
  auto vertices = [&](At c, size_t n, Item& it) {
    while (c.ref < refs) {
      if (c.k > 0) {
        const PackedPolyline p = D.packedHead(b.ents[c.ref]);
        if (c.k > p.count) break;  // its end
        n += p.count + 1 - c.k;
        c = p.hasEnd ? At{c.ref, p.count + 1} : At{c.ref + 1, 0};
        continue;
      }
      if (typeAt(b, c) != EDA_TYPE_VERTEX) break;
      ++n;
      c = after(b, c);
    }
    it.vertices = static_cast<uint32_t>(n);
    it.seqend = c.ref < refs && typeAt(b, c) == EDA_TYPE_SEQEND;
  };
  // each ref once: its handles kept, then the entity it starts found
  for (uint32_t r = 0; r < refs; ++r) {
    const EntRef& e = b.ents[r];
    if (r + 16 < refs) __builtin_prefetch(D.arena.data() + b.ents[r + 16].off);
    const uint8_t* hdr;
    Item it{r, 0, 0, false, 0, 0};
    if (!isPacked(e)) {
      hdr = D.entityHeader(e);
      it.handle = getHandle(hdr, EDA_ENT_HANDLE);
      keep(it.handle);
    } else {
      const PackedPolyline p = D.packedHead(e);
      uint64_t h = p.handle;
      const uint64_t end = h + 1 + p.count + p.hasEnd;
      // a word of the bitmap at a time where none of its handles is given yet
      while (h < end) {
        const unsigned from = h & 63, n = static_cast<unsigned>(std::min<uint64_t>(end - h, 64 - from));
        const uint64_t bits = (n == 64 ? ~uint64_t(0) : ((uint64_t(1) << n) - 1)) << from;
        if (!h || end > (uint64_t(1) << 48) || !used.addFree(h, bits))
          for (unsigned k = 0; k < n; ++k) keep(h + k);
        h += n;
      }
      hdr = reinterpret_cast<const uint8_t*>(D.templates[p.poly].data());
      it.handle = p.handle;
      if (get<int16_t>(hdr, EDA_ENT_TYPE) == EDA_TYPE_POLYLINE) {
        // its own vertices, then those that may follow where it has no end
        if (p.hasEnd) {
          it.vertices = p.count;
          it.seqend = get<int16_t>(D.templates[p.end].data(), EDA_ENT_TYPE) == EDA_TYPE_SEQEND;
        } else {
          vertices(At{r + 1, 0}, p.count, it);
        }
        // Release 14 has light polylines too, as a class of its own
        if ((ver >= 15 || release_ == EDA_R14) && it.vertices == p.count) it.form = packedForm(b, r, p);
      }
    }
    const int16_t t = get<int16_t>(hdr, EDA_ENT_TYPE);
    if (t == EDA_TYPE_POLYLINE && !isPacked(e)) vertices(after(b, At{r, 0}), 0, it);
    bool writable = t == EDA_TYPE_LINE || t == EDA_TYPE_POINT || t == EDA_TYPE_CIRCLE || t == EDA_TYPE_ARC ||
                    t == EDA_TYPE_ELLIPSE || t == EDA_TYPE_SPLINE || t == EDA_TYPE_TEXT || t == EDA_TYPE_ATTDEF ||
                    t == EDA_TYPE_TRACE || t == EDA_TYPE_SOLID || t == EDA_TYPE_3DFACE || t == EDA_TYPE_INSERT ||
                    t == EDA_TYPE_POLYLINE || t == EDA_TYPE_LWPOLYLINE;
    if (t == EDA_TYPE_POLYLINE && (get<int16_t>(hdr + EDA_ENTITY_HEADER_SIZE, EDA_PLINE_FLAGS) & (16 | 64)))
      writable = false;
    if (writable) items.push_back(it);
  }
}

void Coder::items(const Block& b, const std::vector<Item>& items, size_t from, size_t to,
                  const std::vector<uint64_t>& extra, uint64_t owner, int entmode) {
  uint8_t hbuf[EDA_ENTITY_HEADER_SIZE];
  alignas(8) uint8_t rbuf[EDA_ENTITY_RECORD_SIZE];
  for (size_t k = from; k < to; ++k) {
    const Item& it = items[k];
    const At at{it.ref, it.k};
    const uint64_t self = it.handle, prev = k ? items[k - 1].handle : 0,
                   nx = k + 1 < items.size() ? items[k + 1].handle : 0;
    if (it.form & kLight) {
      uint8_t lw[kLightRecord];
      lightRecord(b, at, it.vertices, it.form, lw);
      uint8_t hdr[EDA_ENTITY_HEADER_SIZE];
      std::memcpy(hdr, S.headerAt(b, at), sizeof hdr);
      put<int16_t>(hdr, EDA_ENT_TYPE, EDA_TYPE_LWPOLYLINE);
      useLight_ = true;
      entity(hdr, lw, sizeof lw, self, entmode, owner, prev, nx, nullptr, 0);
      useLight_ = false;
    } else if (it.form & kHeavy) {
      const bool threeD = get<int16_t>(S.recordAt(b, at), EDA_PLINE_FLAGS) & 8;
      const std::span<const uint64_t> vh(extra.data() + it.extra, it.vertices);
      const uint64_t end = extra[it.extra + it.vertices];
      const Shared::Part pl = S.partAt(b, at, hbuf, rbuf);
      entity(pl.hdr, pl.rec, pl.len, self, entmode, owner, prev, nx, &vh, end);
      At v = S.after(b, at);
      for (size_t i = 0; i < vh.size(); ++i, v = S.after(b, v)) {
        const Shared::Part vp = S.partAt(b, v, hbuf, rbuf);
        entity(vp.hdr, vp.rec, vp.len, vh[i], 0, self, i ? vh[i - 1] : 0, i + 1 < vh.size() ? vh[i + 1] : 0,
               nullptr, threeD ? 1 : 0);
      }
      // the end of the vertices, with the header of the one the drawing holds
      seqend(end, S.partAt(b, it.seqend ? v : at, hbuf, rbuf).hdr, self);
    } else if (it.form & kFromLight) {
      const Shared::Part e = S.partAt(b, at, hbuf, rbuf);
      heavyFromLight(e.hdr, e.rec, e.len, self, entmode, owner, prev, nx, extra.data() + it.extra);
    } else {
      const Shared::Part e = S.partAt(b, at, hbuf, rbuf);
      entity(e.hdr, e.rec, e.len, self, entmode, owner, prev, nx, nullptr, 0);
    }
  }
}

void DwgWriter::give(const Block& b, std::vector<Item>& items, uint64_t& first, uint64_t& last,
                     std::vector<uint64_t>& extra) {
  // in the order a single pass gives them: the entities', then per polyline written heavy those of
  // its vertices and end
  for (Item& it : items) it.handle = entityHandle(it.handle);
  first = items.empty() ? 0 : items.front().handle;
  last = items.empty() ? 0 : items.back().handle;
  // Release 14 has light polylines too, as a class of its own
  const bool lightOk = ver >= 15 || release_ == EDA_R14;
  uint8_t hbuf[EDA_ENTITY_HEADER_SIZE];
  alignas(8) uint8_t rbuf[EDA_ENTITY_RECORD_SIZE];
  for (Item& it : items) {
    if (it.form) continue;  // a packed polyline found light by the scan
    const At at{it.ref, it.k};
    const int16_t t = typeAt(b, at);
    if (t == EDA_TYPE_POLYLINE) {
      if (lightOk && (it.form = lightForm(b, at, it.vertices))) continue;
      it.form = kHeavy;
      it.extra = extra.size();
      At v = after(b, at);
      for (size_t i = 0; i < it.vertices; ++i, v = after(b, v)) extra.push_back(entityHandle(handleAt(b, v)));
      extra.push_back(entityHandle(it.seqend ? handleAt(b, v) : 0));
    } else if (t == EDA_TYPE_LWPOLYLINE && release_ == EDA_R13) {
      const Part e = partAt(b, at, hbuf, rbuf);
      it.form = kFromLight;
      it.vertices = static_cast<uint32_t>(lightCount(e.rec, e.len));
      it.extra = extra.size();
      for (size_t i = 0; i <= it.vertices; ++i) extra.push_back(entityHandle(0));
    }
  }
}

void DwgWriter::write(const Listed& l, Target t) {
  std::vector<Item>& items = items_[l.b - D.blocks.data()];
  if (spread(*l.b, items, l.extra, l.h, l.entmode, t)) return;
  if (!t.file) {
    main_.items(*l.b, items, 0, items.size(), l.extra, l.h, l.entmode);
    return;
  }
  // into the file as they are made, some thousand at a time
  ObjectStore part(size_t(1) << 20);
  Coder c(*this, &part);
  for (size_t from = 0; from < items.size();) {
    const size_t to = std::min(items.size(), from + g_pieceObjects);
    c.items(*l.b, items, from, to, l.extra, l.h, l.entmode);
    for (const ObjectStore::Placed& o : part.index) t.file->write(part.bytesOf(o), o.length);
    t.index->insert(t.index->end(), part.index.begin(), part.index.end());
    part.clear();
    from = to;
  }
}

bool DwgWriter::spread(const Block& b, const std::vector<Item>& items, const std::vector<uint64_t>& extra,
                       uint64_t owner, int entmode, Target t) {
  // pieces of about g_pieceObjects objects (a polyline written heavy is its vertices and end too)
  struct Piece {
    size_t from, to;
    bool failed = false;
    bool here = false;  // made by the writer's thread while it waited
  };
  std::vector<Piece> pieces;
  size_t from = 0, objectsIn = 0, all = 0;
  for (size_t k = 0; k < items.size(); ++k) {
    const size_t n = items[k].form & (kHeavy | kFromLight) ? size_t(items[k].vertices) + 2 : 1;
    objectsIn += n, all += n;
    if (objectsIn >= g_pieceObjects) {
      pieces.push_back({from, k + 1});
      from = k + 1, objectsIn = 0;
    }
  }
  if (from < items.size()) pieces.push_back({from, items.size()});
  if (all < 2 * g_pieceObjects || pieces.size() < 2) return false;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const unsigned workers = g_pieceThreads ? g_pieceThreads : std::min(cores - 1, 7u);
  if (workers == 0) return false;

  // piece k is written into stores[k % ahead] once piece k - ahead is taken
  const size_t n = pieces.size(), ahead = 2 * size_t(workers);
  std::vector<ObjectStore> stores;
  stores.reserve(ahead);
  for (size_t k = 0; k < ahead; ++k) stores.emplace_back(size_t(1) << 20);
  // Into a file (the target or the spill file) each worker writes its piece itself, where the pieces
  // before it end: ends[k] is where piece k starts (past `base`), known once piece k - 1 is made.
  const int fd = t.file ? t.file->fd() : objects.spilling() ? objects.spillFile() : -1;
  const bool direct = fd >= 0;
  if (t.file) t.file->flush();
  const uint64_t base = t.file ? t.file->offset() : direct ? objects.settle() : 0;
  std::vector<ObjectStore::Placed>& index = t.file ? *t.index : objects.index;
  constexpr uint64_t kUnknown = ~uint64_t(0), kStop = kUnknown - 1;
  std::vector<std::atomic<uint64_t>> ends(direct ? n + 1 : 0);
  for (auto& e : ends) e.store(kUnknown);
  if (direct) ends[0].store(0);
  PieceRun run(n, ahead);
  auto init = [this] {
    std::optional<Coder> c;
    try {
      c.emplace(static_cast<const Shared&>(*this), nullptr);
    } catch (...) {
    }
    return c;
  };
  auto write = [&](std::optional<Coder>& c, size_t k) {
    Piece& p = pieces[k];
    ObjectStore& s = stores[k % ahead];
    p.failed = !c || (g_pieceRefused && k % g_pieceRefused == g_pieceRefused - 1);
    if (!p.failed) {
      try {
        c->out_ = &s;
        c->items(b, items, p.from, p.to, extra, owner, entmode);
      } catch (...) {
        p.failed = true;
      }
    }
    if (!direct || p.failed) return;  // a failed piece is made again in its turn by the writer's thread
    uint64_t at;
    while ((at = ends[k].load()) == kUnknown) ends[k].wait(kUnknown);
    if (at == kStop) return;
    ends[k + 1].store(at + s.total);
    ends[k + 1].notify_all();
    try {
      s.writeOut(fd, base + at);
    } catch (...) {
      p.failed = true;
    }
  };
  // workers waiting for where their piece goes are let go when the writer's thread gives up
  struct Release {
    std::vector<std::atomic<uint64_t>>& ends;
    ~Release() {
      for (auto& e : ends) {
        uint64_t v = kUnknown;
        if (e.compare_exchange_strong(v, kStop)) e.notify_all();
      }
    }
  };
  if (!run.start(workers, init, write)) return false;
  Release release{ends};
  // the writer's thread makes pieces too while it waits; it puts them in their places in its turn
  Coder helper(*this, nullptr);
  auto help = [&](size_t j) {
    Piece& p = pieces[j];
    p.here = true;
    p.failed = g_pieceRefused && j % g_pieceRefused == g_pieceRefused - 1;
    if (p.failed) return;
    try {
      helper.out_ = &stores[j % ahead];
      helper.items(b, items, p.from, p.to, extra, owner, entmode);
    } catch (...) {
      p.failed = true;
    }
  };
  for (size_t k = 0; k < n; ++k) {
    run.wait(k, help);
    ObjectStore& s = stores[k % ahead];
    const Piece& p = pieces[k];
    if (!p.failed && p.here && direct) {
      const uint64_t at = ends[k].load();
      ends[k + 1].store(at + s.total);
      ends[k + 1].notify_all();
      s.writeOut(fd, base + at);
    }
    if (p.failed) {
      // written here instead, in its turn
      s.clear();
      ObjectStore* own = main_.out_;
      if (direct) main_.out_ = &s;
      main_.items(b, items, p.from, p.to, extra, owner, entmode);
      main_.out_ = own;
      if (direct) {
        const uint64_t at = ends[k].load();
        uint64_t v = kUnknown;
        if (ends[k + 1].compare_exchange_strong(v, at + s.total)) ends[k + 1].notify_all();
        s.writeOut(fd, base + at);
        for (const ObjectStore::Placed& o : s.index) index.push_back({o.handle, base + at + o.pos, o.length});
      }
    } else if (direct) {
      const uint64_t at = base + ends[k].load();
      for (const ObjectStore::Placed& o : s.index) index.push_back({o.handle, at + o.pos, o.length});
    } else {
      objects.take(s);
    }
    s.clear();
    run.taken(k);
  }
  if (t.file) t.file->skip(ends[n].load());
  else if (direct) objects.resume(base + ends[n].load());
  return true;
}

void Coder::heavyFromLight(const uint8_t* hdr, const uint8_t* rec, size_t len, uint64_t self, int entmode,
                           uint64_t owner, uint64_t prev, uint64_t nextEnt, const uint64_t* handles) {
  uint8_t r[kLightRecord] = {};
  std::memcpy(r, rec, std::min(len, sizeof r));
  const uint16_t fl = get<uint16_t>(r, EDA_LWPLINE_FLAGS);
  const size_t count = S.lightCount(rec, len);
  size_t n = 0;
  const double* v = S.blob(get<uint32_t>(r, EDA_LWPLINE_BLOB), n);
  const bool bulges = fl & 0x10, widths = fl & 0x20;
  const size_t per = 2 + (bulges ? 1 : 0) + (widths ? 2 : 0);
  const double cw = get<double>(r, EDA_LWPLINE_WIDTH), elev = get<double>(r, EDA_LWPLINE_ELEVATION);
  uint8_t h[EDA_ENTITY_HEADER_SIZE];
  std::memcpy(h, hdr, sizeof h);
  put<int16_t>(h, EDA_ENT_TYPE, EDA_TYPE_POLYLINE);
  alignas(8) uint8_t pr[EDA_ENTITY_RECORD_SIZE] = {};
  put<int16_t>(pr, EDA_PLINE_FLAGS, static_cast<int16_t>((fl & 0x200 ? 1 : 0) | (fl & 0x80 ? 128 : 0)));
  put(pr, EDA_PLINE_STARTWIDTH, cw);
  put(pr, EDA_PLINE_ENDWIDTH, cw);
  put(pr, EDA_PLINE_ELEVATION, elev);
  const std::span<const uint64_t> vh(handles, count);
  const uint64_t end = handles[count];
  entity(h, pr, recordLength(EDA_TYPE_POLYLINE, pr), self, entmode, owner, prev, nextEnt, &vh, end);
  uint8_t vhdr[EDA_ENTITY_HEADER_SIZE];
  std::memcpy(vhdr, hdr, sizeof vhdr);
  put<int16_t>(vhdr, EDA_ENT_TYPE, EDA_TYPE_VERTEX);
  for (size_t i = 0; i < count; ++i) {
    const double* q = v + i * per;
    alignas(8) uint8_t vr[EDA_ENTITY_RECORD_SIZE] = {};
    put(vr, EDA_VERTEX_POS, q[0]);
    put(vr, EDA_VERTEX_POS + 8, q[1]);
    put(vr, EDA_VERTEX_POS + 16, elev);
    // a constant width is each vertex's
    put(vr, EDA_VERTEX_STARTWIDTH, widths ? q[bulges ? 3 : 2] : cw);
    put(vr, EDA_VERTEX_ENDWIDTH, widths ? q[bulges ? 4 : 3] : cw);
    put(vr, EDA_VERTEX_BULGE, bulges ? q[2] : 0.0);
    entity(vhdr, vr, recordLength(EDA_TYPE_VERTEX, vr), vh[i], 0, self, i ? vh[i - 1] : 0,
           i + 1 < count ? vh[i + 1] : 0, nullptr, 0);
  }
  seqend(end, h, self);
}

void Coder::seqend(uint64_t self, const uint8_t* hdr, uint64_t owner) {
  start(w_, 6, self);
  entityData(w_, hdr, 0);
  endData(w_);
  entityRefs(w_, hdr, 0, owner, 0, 0);
  emit(self, w_);
}

std::vector<uint8_t> DwgWriter::header() {
  BitWriter d;
  Vec3 insbase = getPt(D.header, EDA_HDR_INSBASE), mn = getPt(D.header, EDA_HDR_EXTMIN),
       mx = getPt(D.header, EDA_HDR_EXTMAX), lmin = getPt(D.header, EDA_HDR_LIMMIN), lmax = getPt(D.header, EDA_HDR_LIMMAX);
  double zero[3] = {0, 0, 0}, xdir[3] = {1, 0, 0}, ydir[3] = {0, 1, 0};
  d.BD(412148564080.0), d.BD(1.0), d.BD(1.0), d.BD(1.0);
  for (int i = 0; i < 4; ++i) d.TV("");
  d.BL(24), d.BL(0);
  bool old = ver < 15;
  if (old) d.BS(0);
  d.H(5, 0);  // current viewport entity header
  d.B(true), d.B(true);  // DIMASO, DIMSHO
  if (old) d.B(true);    // DIMSAV
  d.B(false), d.B(false), d.B(true), d.B(true), d.B(false), d.B(true), d.B(false);  // PLINEGEN .. LIMCHECK
  if (old) d.B(false);   // BLIPMODE
  d.B(true), d.B(false), d.B(false), d.B(false);  // USRTIMER, SKPOLY, ANGDIR, SPLFRAME
  if (old) d.B(true), d.B(false);  // ATTREQ, ATTDIA
  d.B(false), d.B(true);  // MIRRTEXT, WORLDVIEW
  if (old) d.B(false);   // WIREFRAME
  d.B(get<int16_t>(D.header, EDA_HDR_TILEMODE) != 0);
  d.B(false), d.B(true);  // PLIMCHECK, VISRETAIN
  if (old) d.B(true);    // DELOBJ
  d.B(false), d.B(false);  // DISPSILH, PELLIPSE
  d.BS(1);  // PROXYGRAPHICS
  if (old) d.BS(2);      // DRAGMODE
  d.BS(3020), d.BS(2), d.BS(4), d.BS(0), d.BS(0);  // TREEDEPTH, LUNITS, LUPREC, AUNITS, AUPREC
  if (old) d.BS(0);      // OSMODE
  d.BS(1);  // ATTMODE
  if (old) d.BS(1);      // COORDS
  d.BS(0);  // PDMODE
  if (old) d.BS(0);      // PICKSTYLE
  for (int i = 0; i < 5; ++i) d.BS(0);  // USERI1-5
  const int shorts[14] = {8, 6, 6, 6, 6, 6, 6, 3, 70, 0, 64, 4, 0, 50};
  for (int v : shorts) d.BS(v);
  const double reals[21] = {1, 0.2, 0.05, 0.1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.5, 1, 1};
  for (double v : reals) d.BD(v);
  d.TV("acad");
  d.BL(2451545), d.BL(0), d.BL(2451545), d.BL(0);  // TDCREATE, TDUPDATE
  d.BL(0), d.BL(0), d.BL(0), d.BL(0);  // TDINDWG, TDUSRTIMER
  d.CMC(256);
  d.H(0, next);  // HANDSEED: every handle is given out by now
  d.H(5, layer0), d.H(5, standard), d.H(5, ltByLayer);
  d.H(5, 0), d.H(5, 0);  // DIMSTYLE, CMLSTYLE
  if (!old) d.BD(0);  // PSVPSCALE
  d.B3D(zero), d.B3D(zero), d.B3D(zero);
  d.R2D(0, 0), d.R2D(12, 9);
  d.BD(0);
  d.B3D(zero), d.B3D(xdir), d.B3D(ydir);
  d.H(5, 0);
  if (!old) {
    d.H(5, 0), d.BS(0), d.H(5, 0);
    for (int i = 0; i < 6; ++i) d.B3D(zero);
  }
  double ib[3] = {insbase.x, insbase.y, insbase.z}, a[3] = {mn.x, mn.y, mn.z}, b[3] = {mx.x, mx.y, mx.z};
  d.B3D(ib), d.B3D(a), d.B3D(b);
  d.R2D(lmin.x, lmin.y), d.R2D(lmax.x, lmax.y);
  d.BD(0);
  d.B3D(zero), d.B3D(xdir), d.B3D(ydir);
  d.H(5, 0);
  if (!old) {
    d.H(5, 0), d.BS(0), d.H(5, 0);
    for (int i = 0; i < 6; ++i) d.B3D(zero);
    d.TV(""), d.TV("");  // DIMPOST, DIMAPOST
  } else {
    for (int i = 0; i < 11; ++i) d.B(false);  // DIMTOL .. DIMSOXD
    d.RC(2), d.RC(0);                         // DIMALTD, DIMZIN
    d.B(false), d.B(false);                   // DIMSD1, DIMSD2
    d.RC(0), d.RC(0), d.RC(0);                // DIMTOLJ, DIMJUST, DIMFIT
    d.B(false);                               // DIMUPT
    d.RC(0), d.RC(0), d.RC(0), d.RC(0);       // DIMTZIN, DIMALTZ, DIMALTTZ, DIMTAD
    d.BS(2), d.BS(0), d.BS(4), d.BS(4), d.BS(2), d.BS(2);  // DIMUNIT .. DIMALTTD
    d.H(5, standard);                         // DIMTXSTY
  }
  const double dims1[9] = {1, 0.18, 0.0625, 0.38, 0.18, 0, 0, 0, 0};
  for (double v : dims1) d.BD(v);
  if (!old) {
    for (int i = 0; i < 6; ++i) d.B(false);
    d.BS(0), d.BS(0), d.BS(0);
  }
  const double dims2[8] = {0.18, 0.09, 0, 25.4, 1, 0, 1, 0.09};
  for (double v : dims2) d.BD(v);
  if (old) {
    for (int i = 0; i < 5; ++i) d.TV("");  // DIMPOST, DIMAPOST, DIMBLK, DIMBLK1, DIMBLK2
  } else {
    d.BD(0), d.B(false), d.BS(2), d.B(false), d.B(false), d.B(false), d.B(false);
  }
  d.CMC(0), d.CMC(0), d.CMC(0);
  if (!old) {
    for (int i = 0; i < 11; ++i) d.BS(i == 1 || i == 2 ? 4 : i == 8 ? '.' : i == 7 ? 2 : 0);
    d.B(false), d.B(false);
    for (int i = 0; i < 4; ++i) d.BS(0);
    d.B(false);
    d.BS(3);
    for (int i = 0; i < 5; ++i) d.H(5, 0);
    d.BS(-2), d.BS(-2);  // DIMLWD, DIMLWE
  }
  d.H(3, blockControl), d.H(3, layerControl), d.H(3, styleControl), d.H(3, ltypeControl);
  d.H(3, viewControl), d.H(3, ucsControl), d.H(3, vportControl), d.H(3, appidControl), d.H(3, dimstyleControl);
  d.H(3, vxControl);
  d.H(5, 0), d.H(5, 0), d.H(5, namedDict);  // ACAD_GROUP, ACAD_MLINESTYLE, named objects
  if (old) {
    d.H(5, paperSpace), d.H(5, modelSpace);
    d.H(5, ltByLayer), d.H(5, ltByBlock), d.H(5, ltContinuous);
  } else {
  d.BS(1), d.BS(70);  // TSTACKALIGN, TSTACKSIZE
  d.TV(""), d.TV("");
  d.H(5, 0), d.H(5, 0), d.H(5, 0);  // LAYOUTS, PLOTSETTINGS, PLOTSTYLES
  d.BL(0x1D | (1 << 10) | (1 << 14));  // lineweight by layer, EXTNAMES, OLESTARTUP off
  int16_t insunits = get<int16_t>(D.header, EDA_HDR_INSUNITS);
  d.BS(insunits >= 0 && insunits <= 24 ? insunits : 0);
  d.BS(0);  // CEPSNTYPE by layer
  d.TV(""), d.TV("");  // FINGERPRINTGUID, VERSIONGUID
  d.H(5, paperSpace), d.H(5, modelSpace);
  d.H(5, ltByLayer), d.H(5, ltByBlock), d.H(5, ltContinuous);
  d.BS(4), d.BS(0), d.BS(0), d.BS(0);  // closing shorts
  }
  std::vector<uint8_t> out(kHeaderSentinel, kHeaderSentinel + 16);
  uint32_t size = static_cast<uint32_t>(d.bytes());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(size >> (8 * i)));
  out.insert(out.end(), d.data(), d.data() + d.bytes());
  uint16_t crc = dwgCrc16(0xC0C1, out.data() + 16, out.size() - 16);
  out.push_back(static_cast<uint8_t>(crc));
  out.push_back(static_cast<uint8_t>(crc >> 8));
  for (uint8_t s : kHeaderSentinel) out.push_back(static_cast<uint8_t>(~s));
  return out;
}

void DwgWriter::run(Sink& out) {
  if (out.spill >= 0) objects.spillTo(out.spill);
  // the drawing's handles are kept (entities, layers, styles, blocks); what it has not gets new ones
  next = std::max<uint64_t>(D.nextHandle, 1);
  items_.resize(D.blocks.size());
  size_t most = 64 + 3 * D.blocks.size() + D.layers.size() + D.styles.size();
  for (size_t i = 0; i < D.blocks.size(); ++i) {
    scan(D.blocks[i], items_[i]);
    most += D.blocks[i].count();
  }
  layer0 = entryHandles(D.layers, "0", layerOf, layerHandles);
  standard = entryHandles(D.styles, "standard", styleOf, styleHandles);
  for (uint64_t* c : {&blockControl, &layerControl, &styleControl, &ltypeControl, &viewControl, &ucsControl,
                      &vportControl, &appidControl, &dimstyleControl, &vxControl, &namedDict, &ltByLayer, &ltByBlock,
                      &ltContinuous})
    *c = keep(0);
  std::vector<uint64_t> ltypes = {ltContinuous};
  std::vector<uint64_t> blockList;
  for (size_t i = 0; i < D.blocks.size(); ++i) {
    uint64_t h = keep(D.blocks[i].handle);
    blockOf[D.blocks[i].handle] = h;
    if (static_cast<int>(i) == D.modelSpace) modelSpace = h;
    else if (static_cast<int>(i) == D.paperSpace) paperSpace = h;
    else if (!D.blocks[i].skip) blockList.push_back(h);
  }
  if (!modelSpace) modelSpace = keep(0);
  if (!paperSpace) paperSpace = keep(0);

  // blocks: header, block and end entities, the entities between; every handle given before any
  // object is written. Model and paper space go by the names of the release, whatever the drawing
  // read called them ("$MODEL_SPACE" in Release 12 files).
  const char* modelName = ver >= 15 ? "*Model_Space" : "*MODEL_SPACE";
  const char* paperName = ver >= 15 ? "*Paper_Space" : "*PAPER_SPACE";
  std::vector<Listed> listed;
  auto plan = [&](uint64_t h, const Block* b, const char* name) {
    const uint64_t be = keep(0), ee = keep(0);
    Listed l{h, b, name, be, ee, h == modelSpace ? 2 : h == paperSpace ? 1 : 0, 0, 0, {}};
    if (b) give(*b, items_[b - D.blocks.data()], l.first, l.last, l.extra);
    if (h == modelSpace || h == paperSpace) l.name = h == modelSpace ? modelName : paperName;
    listed.push_back(std::move(l));
  };
  for (size_t i = 0; i < D.blocks.size(); ++i) {
    const Block& b = D.blocks[i];
    uint64_t h = blockOf[b.handle];
    if (b.skip && h != modelSpace && h != paperSpace) continue;
    plan(h, &b, nullptr);
  }
  if (D.modelSpace < 0) plan(modelSpace, nullptr, modelName);
  if (D.paperSpace < 0) plan(paperSpace, nullptr, paperName);

  // the objects but the entities first, in memory
  ObjectStore small;
  main_.out_ = &small;
  main_.control(blockControl, 48, blockList, {modelSpace, paperSpace});
  main_.control(layerControl, 50, layerHandles, {});
  main_.control(styleControl, 52, styleHandles, {});
  main_.control(ltypeControl, 56, ltypes, {ltByLayer, ltByBlock});
  main_.control(viewControl, 60, {}, {});
  main_.control(ucsControl, 62, {}, {});
  main_.control(vportControl, 64, {}, {});
  main_.control(appidControl, 66, {}, {});
  main_.control(dimstyleControl, 68, {}, {});
  main_.control(vxControl, 70, {}, {});
  {
    BitWriter d = main_.start(42, namedDict, false), h;
    d.BL(0);
    d.BL(0);   // entries
    d.BS(0);   // cloning
    d.RC(0);
    h.H(4, 0);
    h.H(3, 0);
    main_.object(namedDict, d, h);
  }
  for (auto [h, name] : {std::pair<uint64_t, const char*>{ltByLayer, "ByLayer"}, {ltByBlock, "ByBlock"},
                         {ltContinuous, "Continuous"}}) {
    BitWriter d = main_.start(57, h, false), hs;
    d.BL(0);
    d.TV(name), d.B(true), d.BS(0), d.B(false);
    d.TV(h == ltContinuous ? "Solid line" : "");
    d.BD(0), d.RC('A'), d.RC(0);
    for (int i = 0; i < 256; ++i) d.RC(0);
    hs.H(4, ltypeControl), hs.H(3, 0), hs.H(5, 0);
    main_.object(h, d, hs);
  }
  auto layerEntry = [&](uint64_t h, const Layer* l) {
    BitWriter d = main_.start(51, h, false), hs;
    d.BL(0);
    d.TV(l ? std::string_view(l->name) : std::string_view("0")), d.B(true), d.BS(0), d.B(false);
    int16_t color = l ? l->color : 7;
    int f = 0;
    if (l) f = (l->flags & 1 ? 1 : 0) | (color < 0 ? 2 : 0) | (l->flags & 2 ? 4 : 0) | (l->flags & 4 ? 8 : 0) |
              (l->plot ? 16 : 0) | (lineWeightIndex(l->lineweight) << 5);
    else f = 16 | (31 << 5);
    if (ver >= 15) {
      d.BS(f);
    } else {
      d.B(f & 1), d.B(!(f & 2)), d.B(f & 4), d.B(f & 8);  // frozen, on, frozen in new viewports, locked
    }
    d.CMC(std::abs(color));
    hs.H(4, layerControl), hs.H(3, 0), hs.H(5, 0);
    if (ver >= 15) hs.H(5, 0);  // plot style
    hs.H(5, ltContinuous);
    main_.object(h, d, hs);
  };
  entriesWithDefault(D.layers, layerOf, layer0, layerEntry);
  auto styleEntry = [&](uint64_t h, const Style* s) {
    BitWriter d = main_.start(53, h, false), hs;
    d.BL(0);
    d.TV(s ? std::string_view(s->name) : std::string_view("Standard")), d.B(true), d.BS(0), d.B(false);
    d.B(s && (s->flags & 1)), d.B(s && (s->flags & 4));
    d.BD(s ? s->height : 0), d.BD(s ? s->width : 1), d.BD(s ? s->oblique : 0);
    d.RC(s ? s->genflags : 0);
    d.BD(s ? s->lastHeight : 2.5);
    d.TV(s ? std::string_view(s->font) : std::string_view("txt")), d.TV(s ? std::string_view(s->bigfont) : "");
    hs.H(4, styleControl), hs.H(3, 0), hs.H(5, 0);
    main_.object(h, d, hs);
  };
  entriesWithDefault(D.styles, styleOf, standard, styleEntry);

  for (const Listed& l : listed) {
    const uint64_t h = l.h, be = l.be, ee = l.ee, first = l.first, last = l.last;
    const Block* b = l.b;
    const char* name = l.name;
    BitWriter d = main_.start(49, h, false), hs;
    d.BL(0);
    d.TV(name ? std::string_view(name) : std::string_view(b->name)), d.B(true), d.BS(0), d.B(false);
    uint8_t fl = b ? b->flags : 0;
    d.B(fl & 1), d.B(false), d.B(false), d.B(false);
    if (ver >= 15) d.B(false);  // loaded
    double base[3] = {b ? b->base.x : 0, b ? b->base.y : 0, b ? b->base.z : 0};
    d.B3D(base);
    d.TV("");
    if (ver >= 15) {
      d.RC(0);  // no inserts listed
      d.TV(b ? std::string_view(b->description) : "");
      d.BL(0);  // no preview
    }
    hs.H(4, blockControl), hs.H(3, 0), hs.H(5, 0);
    hs.H(3, be), hs.H(4, first), hs.H(4, last), hs.H(3, ee), hs.H(5, 0);
    main_.object(h, d, hs);
    BitWriter bd = main_.start(4, be), bh;
    main_.entityCommon(bd, bh, nullptr, 0, h, 0, 0);
    bd.TV(name ? std::string_view(name) : std::string_view(b->name));
    main_.object(be, bd, bh);
    BitWriter ed = main_.start(5, ee), eh;
    main_.entityCommon(ed, eh, nullptr, 0, h, 0, 0);
    main_.object(ee, ed, eh);
  }
  main_.out_ = &objects;

  // the file: header, locators, sections, objects, object map
  std::vector<uint8_t> hdr = header();
  std::vector<uint8_t> classes(kClassesSentinel, kClassesSentinel + 16);
  BitWriter cls;
  if (ver < 15) {
    // light polylines are a class before R2000
    cls.BS(500), cls.BS(0), cls.TV("ObjectDBX Classes"), cls.TV("AcDbPolyline"), cls.TV("LWPOLYLINE");
    cls.B(false), cls.BS(0x1F2);
  }
  uint32_t csize = static_cast<uint32_t>(cls.bytes());
  for (int i = 0; i < 4; ++i) classes.push_back(static_cast<uint8_t>(csize >> (8 * i)));
  classes.insert(classes.end(), cls.data(), cls.data() + cls.bytes());
  uint16_t ccrc = dwgCrc16(0xC0C1, classes.data() + 16, classes.size() - 16);
  classes.push_back(static_cast<uint8_t>(ccrc)), classes.push_back(static_cast<uint8_t>(ccrc >> 8));
  for (uint8_t s : kClassesSentinel) classes.push_back(static_cast<uint8_t>(~s));

  const size_t records = 5, locators = 0x19 + 9 * records + 2 + 16;
  const size_t headerAt = locators, classesAt = headerAt + hdr.size(), objectsAt = classesAt + classes.size();
  auto byHandle = [](const ObjectStore::Placed& a, const ObjectStore::Placed& b) { return a.handle < b.handle; };
  std::sort(small.index.begin(), small.index.end(), byHandle);

  // Into a file the objects go straight to their places where they can be made in handle order:
  // each list's handles rising, no other object's between them.
  bool direct = out.seekable();
  std::vector<std::pair<uint64_t, const Listed*>> lists;  // by their first handle
  for (const Listed& l : listed) {
    if (!direct || !l.b || items_[l.b - D.blocks.data()].empty()) continue;
    const std::vector<Item>& items = items_[l.b - D.blocks.data()];
    uint64_t prev = 0;
    for (const Item& it : items) {
      direct = direct && it.handle > prev;
      prev = it.handle;
      if (it.form & (kHeavy | kFromLight))
        for (size_t i = 0; i <= it.vertices; ++i) direct = direct && l.extra[it.extra + i] > prev, prev = l.extra[it.extra + i];
    }
    const uint64_t lo = items.front().handle;
    auto o = std::upper_bound(small.index.begin(), small.index.end(), lo,
                              [](uint64_t h, const ObjectStore::Placed& p) { return h < p.handle; });
    direct = direct && (o == small.index.end() || o->handle > prev);
    lists.push_back({lo, &l});
  }
  std::sort(lists.begin(), lists.end());
  for (size_t k = 1; direct && k < lists.size(); ++k) {
    // the list before ends before this one starts
    const std::vector<Item>& items = items_[lists[k - 1].second->b - D.blocks.data()];
    const Item& it = items.back();
    const uint64_t end = it.form & (kHeavy | kFromLight) ? lists[k - 1].second->extra[it.extra + it.vertices] : it.handle;
    direct = end < lists[k].first;
  }

  std::vector<ObjectStore::Placed> placed;
  std::vector<ObjectStore::Placed>& index = direct ? placed : objects.index;
  index.reserve(most);  // about one object an entity at most; pages not used are never touched
  if (direct) {
    out.write(std::vector<uint8_t>(locators, 0));  // the file header once the map's place is known
    out.write(hdr);
    out.write(classes);
    size_t o = 0;
    for (const auto& [lo, l] : lists) {
      for (; o < small.index.size() && small.index[o].handle < lo; ++o) {
        out.write(small.bytesOf(small.index[o]), small.index[o].length);
        placed.push_back(small.index[o]);
      }
      write(*l, Target{&out, &placed});
    }
    for (; o < small.index.size(); ++o) {
      out.write(small.bytesOf(small.index[o]), small.index[o].length);
      placed.push_back(small.index[o]);
    }
  } else {
    objects.take(small);
    for (const Listed& l : listed)
      if (l.b) write(l, Target{});
    // objects in handle order: runs in order (tables, each block's entities, ...) merged pairwise
    std::vector<size_t> runs = {0};
    for (size_t k = 1; k < index.size(); ++k)
      if (index[k].handle < index[k - 1].handle) runs.push_back(k);
    runs.push_back(index.size());
    if (runs.size() > 64) {
      std::sort(index.begin(), index.end(), byHandle);
    } else {
      while (runs.size() > 2) {
        std::vector<size_t> merged = {0};
        for (size_t k = 2; k < runs.size(); k += 2) {
          std::inplace_merge(index.begin() + runs[k - 2], index.begin() + runs[k - 1], index.begin() + runs[k], byHandle);
          merged.push_back(runs[k]);
        }
        if (runs.size() % 2 == 0) merged.push_back(runs.back());
        runs.swap(merged);
      }
    }
  }
  size_t total = 0;
  for (const ObjectStore::Placed& o : index) total += o.length;
  const std::vector<uint8_t> map = objectMap(index, objectsAt);
  const size_t mapAt = objectsAt + total, measureAt = mapAt + map.size();

  // file header
  std::vector<uint8_t> file(locators, 0);
  std::memcpy(file.data(), release_ == EDA_R13 ? "AC1012" : release_ == EDA_R14 ? "AC1014" : "AC1015", 6);
  file[0x0B] = ver >= 15 ? 0x0F : 0x0A;
  file[0x0C] = 1;
  file[0x13] = 30;  // ANSI_1252
  file[0x15] = static_cast<uint8_t>(records);
  auto locate = [&](int no, size_t where, size_t size) {
    uint8_t* p = file.data() + 0x19 + 9 * no;
    p[0] = static_cast<uint8_t>(no);
    for (int k = 0; k < 4; ++k)
      p[1 + k] = static_cast<uint8_t>(where >> (8 * k)), p[5 + k] = static_cast<uint8_t>(size >> (8 * k));
  };
  locate(0, headerAt, hdr.size());
  locate(1, classesAt, classes.size());
  locate(2, mapAt, map.size());
  locate(3, 0, 0);
  locate(4, measureAt, 4);
  size_t crcAt = 0x19 + 9 * records;
  uint16_t c = dwgCrc16(0, file.data(), crcAt) ^ 0x3CC4;
  file[crcAt] = static_cast<uint8_t>(c), file[crcAt + 1] = static_cast<uint8_t>(c >> 8);
  std::memcpy(file.data() + crcAt + 2, kFileSentinel, 16);

  if (direct) {
    out.patch(file);
  } else {
    out.write(file);
    out.write(hdr);
    out.write(classes);
    objects.writeTo(out);
  }
  out.write(map);
  const int16_t m = get<int16_t>(D.header, EDA_HDR_MEASUREMENT);
  const uint8_t measure[4] = {static_cast<uint8_t>(m ? 1 : 0), 0, 0, 0};
  out.write(measure, 4);
}

std::vector<uint8_t> DwgWriter::objectMap(const std::vector<ObjectStore::Placed>& index, size_t at) {
  std::vector<uint8_t> map;
  map.reserve(index.size() * 4 + 64);
  // sections of at most about 2,000 bytes: size, pairs of handle and place (each past the one
  // before), CRC
  uint8_t sec[2048 + 32];
  for (size_t i = 0; i < index.size();) {
    uint8_t* p = sec + 2;
    uint64_t lastHandle = 0;
    size_t lastOff = 0;
    while (i < index.size() && p - sec < 2000) {
      for (uint64_t v = index[i].handle - lastHandle;;) {
        const uint8_t c = v & 0x7F;
        v >>= 7;
        *p++ = v ? c | 0x80 : c;
        if (!v) break;
      }
      const int64_t d = static_cast<int64_t>(at) - static_cast<int64_t>(lastOff);
      const bool neg = d < 0;
      for (uint64_t v = neg ? static_cast<uint64_t>(-d) : static_cast<uint64_t>(d);; v >>= 7) {
        if (v < 0x40) {
          *p++ = static_cast<uint8_t>(v | (neg ? 0x40 : 0));
          break;
        }
        *p++ = static_cast<uint8_t>((v & 0x7F) | 0x80);
      }
      lastHandle = index[i].handle;
      lastOff = at;
      at += index[i].length;
      ++i;
    }
    const size_t size = static_cast<size_t>(p - sec);
    sec[0] = static_cast<uint8_t>(size >> 8), sec[1] = static_cast<uint8_t>(size);
    const uint16_t c = dwgCrc16(0xC0C1, sec, size);
    *p++ = static_cast<uint8_t>(c >> 8), *p++ = static_cast<uint8_t>(c);
    map.insert(map.end(), sec, p);
  }
  const uint8_t end[2] = {0, 2};
  const uint16_t c = dwgCrc16(0xC0C1, end, 2);
  map.push_back(0), map.push_back(2);
  map.push_back(static_cast<uint8_t>(c >> 8)), map.push_back(static_cast<uint8_t>(c));
  return map;
}

}  // namespace

namespace {

// Whether DWG is not written for the release (with the reason).
bool refused(int release, std::string* reason) {
  if (release >= EDA_R13 && release <= EDA_R2000) return false;
  static const char* const kNames[] = {"Version 2.5", "Version 2.6", "Release 9", "Release 10", "Release 11 & 12"};
  if (reason)
    *reason = std::string(release >= 0 && release < EDA_R13 ? kNames[release] : "this release") +
              "; DWG is written for Release 13, 14 and 2000 only";
  return true;
}

// Writes the drawing to `out`; EDA_OK or an error code.
int writeDwg(const Drawing& d, int release, Sink& out) {
  try {
    DwgWriter w(d, release);
    w.run(out);
  } catch (const std::bad_alloc&) {
    return EDA_ERR_MEMORY;
  } catch (const DwgError& e) {
    return e.code;
  }
  return EDA_OK;
}

}  // namespace

void setDwgPieces(size_t objects, unsigned threads, size_t refused) {
  g_pieceObjects = std::max<size_t>(objects, 1);
  g_pieceThreads = threads;
  g_pieceRefused = refused;
}

int dwgBytes(const Drawing& d, int release, std::vector<uint8_t>& bytes, std::string* reason) {
  if (refused(release, reason)) return EDA_ERR_DWG;
  bytes.clear();
  Sink out(&bytes);
  return writeDwg(d, release, out);
}

int saveDwg(const Drawing& d, const std::string& path, int release, std::string* reason) {
  if (refused(release, reason)) return EDA_ERR_DWG;
  int rc = EDA_OK;
  int e = cb::SaveFileWith(path, [&](int fd) {
    Sink out(fd);
    // the objects wait in a file of no name beside the target (in memory where there can be none)
    const size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    out.spill = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    rc = writeDwg(d, release, out);
    if (out.spill >= 0) ::close(out.spill);
    if (rc != EDA_OK) return EINVAL;
    return out.flush();
  });
  if (rc != EDA_OK) return rc;
  if (e) {
    if (reason) *reason = cb::SaveErrorText(e);
    return EDA_ERR_WRITE;
  }
  return EDA_OK;
}

}  // namespace eng
