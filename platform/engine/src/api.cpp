// The exported functions: drawings, lists, blobs and tables behind 32-bit ids.
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cctype>
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "drawing.h"
#include "engine/vrx2.h"
#include "reader.h"

namespace eng {

namespace {

// A cursor over one blob. The id a caller holds is its place in Engine::readers plus one. It
// stores the blob's id instead of a pointer, so every read looks the blob up again. pos counts
// doubles, not bytes.
struct BlobReader {
  uint32_t blob = 0;
  uint32_t pos = 0;
  bool used = false;
};

// What tells one version of a file from another.
struct FileKey {
  // A size of -1 marks "no key". Since operator== asks valid() first, two empty keys never compare
  // equal, even though all their fields match.
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  timespec mtime{}, ctime{};
  bool valid() const { return size >= 0; }
  bool operator==(const FileKey& o) const {
    return valid() && dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

// The key of a file that has not changed for a while: file times are coarse (a few milliseconds, or
// seconds on some file systems), so a file changed just now could change again within the same
// time stamp; such a file gets no key and its drawing is never kept.
FileKey keyOf(const char* path) {
  // Stays invalid until the fields are filled at the end, so every early return gives a key that
  // matches nothing.
  FileKey k;
  struct stat st;
  if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return k;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // A file changed at second 100 still gets no key at 103 (3 <= 3) and gets one at 104. A time in
  // the future gives a negative difference and so no key either. The change time is tested too,
  // because a program can set the modification time back but not that one.
  constexpr time_t kSettled = 3;  // seconds
  if (now.tv_sec - st.st_mtim.tv_sec <= kSettled || now.tv_sec - st.st_ctim.tv_sec <= kSettled) return k;
  k.dev = st.st_dev, k.ino = st.st_ino, k.size = st.st_size, k.mtime = st.st_mtim, k.ctime = st.st_ctim;
  return k;
}

// All state behind the exported functions. A drawing handle holds the slot in its low 8 bits and
// the slot's generation in the upper 24; list and blob ids hold a slot and an index. Slot 0 stays
// empty, so an id of 0 can mean failure.
struct Engine {
  bool started = false;
  int32_t error = EDA_OK;
  std::string detail;  // what the last failure knew beyond its code ("No space left on device")
  std::unique_ptr<Drawing> slots[256];
  // Raised at each store into the slot, so that a handle to a closed drawing does not reach the
  // next drawing put in the same place.
  uint32_t gen[256] = {};
  std::vector<BlobReader> readers;
  // The last drawing closed without anything but its header looked at, and its file: a program
  // that checks a drawing and then loads it again reads the file once.
  std::unique_ptr<Drawing> kept;
  // Means something only while kept is set.
  FileKey keptKey;
  // An invalid key here (a new drawing, or a file changed just before loading) keeps edaCloseFile
  // from keeping the drawing.
  FileKey keys[256];  // the file of each slot's drawing, when it was loaded from one
  EdaWarningFn warn = nullptr;
};

// Out of line so that the construction of the static and its guard are not repeated wherever E()
// is inlined.
[[gnu::noinline]] Engine& makeEngine() {
  static Engine e;
  return e;
}

// The engine's state, made at its first use.
Engine* engine = nullptr;
// After the first call this costs one pointer test.
inline Engine& E() { return engine ? *engine : *(engine = &makeEngine()); }

// Returns 0, the failure result of the exported functions, so a caller can write "return
// fail(...)" whether it returns an int16_t or a 32-bit id. Leaving detail out clears the older
// text, which would otherwise be joined to the new code by edaErrorStr.
int16_t fail(int32_t code, std::string detail = {}) {
  E().error = code;
  E().detail = std::move(detail);
  return 0;
}

// The rare path of drawingOnly, kept apart so that the common check stays small. The error is set
// here; callers only need to return 0.
[[gnu::noinline, gnu::cold]] Drawing* badHandle() {
  E().error = EDA_ERR_BAD_HANDLE, E().detail.clear();
  return nullptr;
}

// The drawing of a handle, not marked as reached (the header and closing only). Slot 0 is never used.
inline Drawing* drawingOnly(uint32_t h) {
  Engine& e = E();
  // Handle 0x501, for example, is slot 1 with generation 5. Closing leaves the generation as it
  // is, so the test for an empty slot is needed as well as the one for the generation.
  const uint32_t slot = h & 0xFF;
  Drawing* d = e.slots[slot].get();
  if (!d || (h >> 8) != e.gen[slot]) [[unlikely]]
    return badHandle();
  return d;
}

// The way in for calls that look beyond the header. The mark is set even if the call then fails on
// another argument, and it stops edaCloseFile from keeping the drawing for reuse.
Drawing* drawing(uint32_t h) {
  Drawing* d = drawingOnly(h);
  if (d) d->touched = true;
  return d;
}

// Drawing and block of a list id.
inline __attribute__((always_inline)) Drawing* listOwner(uint32_t list, Block** b) {
  Engine& e = E();
  uint32_t slot = idSlot(list);
  // Reports the bad id itself; *b is written only on success, so callers must test the result
  // before they use the block.
  if (list == 0 || slot == 0 || !e.slots[slot]) {
    e.error = EDA_ERR_BAD_HANDLE, e.detail.clear();
    return nullptr;
  }
  Drawing* d = e.slots[slot].get();
  d->touched = true;
  uint32_t i = idIndex(list);
  if (i >= d->blocks.size()) {
    E().error = EDA_ERR_BAD_HANDLE, E().detail.clear();
    return nullptr;
  }
  *b = &d->blocks[i];
  return d;
}

// Unlike listOwner this sets no error: the callers turn a null into EDA_ERR_BAD_HANDLE. *dOut is
// written only on success, and the drawing counts as reached from then on.
const BlobSpan* blobOf(uint32_t blob, Drawing** dOut) {
  uint32_t slot = idSlot(blob);
  if (blob == 0 || slot == 0 || !E().slots[slot]) return nullptr;
  Drawing* d = E().slots[slot].get();
  d->touched = true;
  uint32_t i = idIndex(blob);
  if (i >= d->blobs.size()) return nullptr;
  *dOut = d;
  return &d->blobs[i];
}

void orderBlocks(Drawing& d);

// The slot the next drawing stored goes to; 0 when all are taken.
uint32_t freeSlot() {
  // Starts at 1 because 0 is the answer for "none free"; at most 255 drawings are open at once.
  for (uint32_t s = 1; s < 256; ++s)
    if (!E().slots[s]) return s;
  return 0;
}

// Takes ownership: when no slot is free the drawing is destroyed on return. Otherwise the result
// is the generation shifted up by 8 with the slot below it, so the first drawing in slot 1 gets
// 0x101.
uint32_t storeDrawing(std::unique_ptr<Drawing> d) {
  const uint32_t s = freeSlot();
  if (!s) {
    E().error = EDA_ERR_MEMORY, E().detail.clear();
    return 0;
  }
  // Masked to the 24 bits a handle has room for. After a wrap to 0 the handle is still not 0,
  // since the slot is at least 1.
  E().gen[s] = (E().gen[s] + 1) & 0xFFFFFF;
  // blob ids made for another slot (a drawing kept, or made before its slot was known): renumber them
  if (d->slot != s)
    for (Block& b : d->blocks)
      for (EntRef& e : b.ents) {
        // A packed entity is not a header followed by a record at e.off, so the fields read below
        // do not exist there.
        if (isPacked(e)) continue;
        uint8_t* h = d->arena.data() + e.off;
        uint8_t* r = h + EDA_ENTITY_HEADER_SIZE;
        int16_t t = get<int16_t>(h, EDA_ENT_TYPE);
        // The offset of the blob id within the record for the two types renumbered here; 0 stands
        // for every other type.
        size_t off = t == EDA_TYPE_LWPOLYLINE ? EDA_LWPLINE_BLOB : t == EDA_TYPE_SPLINE ? EDA_SPLINE_BLOB : 0;
        // Records are stored only up to e.len; one that ends before the 4 bytes of the id has none
        // to change, and reading on would run into other data of the arena.
        if (!off || e.len < off + 4) continue;
        uint32_t id = get<uint32_t>(r, off);
        // Only the slot part changes: the index into the drawing's blobs stays the same. An id of
        // 0 is left at 0.
        if (id) put<uint32_t>(r, off, makeId(s, idIndex(id)));
      }
  // Must follow the loop, which is entered only if the old slot differs from the new one.
  d->slot = s;
  orderBlocks(*d);
  E().slots[s] = std::move(d);
  // Forgets the file of the slot's former drawing. storeLoaded sets the new key after this, so the
  // order of the two matters.
  E().keys[s] = FileKey();
  return (E().gen[s] << 8) | s;
}

// A drawing read from the file of that key.
uint32_t storeLoaded(std::unique_ptr<Drawing> d, const FileKey& key) {
  // Cleared so that only calls made through the new handle count when edaCloseFile decides whether
  // to keep the drawing.
  d->touched = false;
  uint32_t h = storeDrawing(std::move(d));
  if (!h) return 0;
  E().keys[h & 0xFF] = key;
  // Reset before the warnings go out, so that the callback does not find an older error.
  E().error = EDA_OK, E().detail.clear();
  // what the load changed, told at every load of the drawing (a kept one as well)
  if (E().warn)
    for (const std::string& w : E().slots[h & 0xFF]->warnings) E().warn(w.c_str());
  return h;
}

// On failure err and detail are filled and false is returned; the comma expressions set them and
// yield false in one statement. Every way out after the open closes the descriptor.
bool readWholeFile(const char* path, std::vector<char>& buf, int32_t& err, std::string& detail) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return err = EDA_ERR_OPEN, detail = std::strerror(errno), false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    detail = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    ::close(fd);
    return err = EDA_ERR_OPEN, false;
  }
  // The size is what the file had at fstat. Bytes appended later are not read, and a file that
  // shrank meanwhile is trimmed to what arrived.
  buf.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  // read may deliver fewer bytes than asked, so it is repeated until the buffer is full or the
  // file ends.
  while (got < buf.size()) {
    ssize_t n = ::read(fd, buf.data() + got, buf.size() - got);
    if (n < 0) {
      // Taken before close, which may overwrite errno.
      detail = std::strerror(errno);
      ::close(fd);
      return err = EDA_ERR_OPEN, false;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  buf.resize(got);
  ::close(fd);
  return true;
}

// A drawing file's bytes: the file mapped read-only (no copy), or read whole where it cannot be mapped.
class FileImage {
 public:
  FileImage() = default;
  // Not copyable: two objects holding one mapping would both unmap it.
  FileImage(const FileImage&) = delete;
  FileImage& operator=(const FileImage&) = delete;
  ~FileImage() {
    if (map_) ::munmap(map_, size_);
  }
  // The bytes live either in the mapping or in copy_; a null map_ tells that it is the copy. The
  // pointer holds as long as this object does, so a parser must be done with it before the image
  // goes.
  const char* data() const { return map_ ? static_cast<const char*>(map_) : copy_.data(); }
  size_t size() const { return map_ ? size_ : copy_.size(); }
  bool empty() const { return size() == 0; }
  bool mapped() const { return map_ != nullptr; }

  bool open(const char* path, int32_t& err, std::string& detail) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return err = EDA_ERR_OPEN, detail = std::strerror(errno), false;
    struct stat st;
    // A mapping of length 0 is refused by mmap, so an empty file takes the reading path below and
    // comes out as an empty copy. Anything but a regular file goes there too and gets its error
    // text from it.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      void* m = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (m != MAP_FAILED) {
        ::close(fd);
        // The mapping outlives the descriptor, which is why the file could be closed already.
        map_ = m;
        size_ = static_cast<size_t>(st.st_size);
        ::madvise(map_, size_, MADV_SEQUENTIAL);
        return true;
      }
    }
    ::close(fd);
    // Opens the path a second time, since the first descriptor is closed by now.
    return readWholeFile(path, copy_, err, detail);
  }

 private:
  void* map_ = nullptr;
  size_t size_ = 0;
  std::vector<char> copy_;
};

// Block order served to callers: model space, paper space, then the others as read.
void orderBlocks(Drawing& d) {
  // Rebuilt from nothing, so a drawing stored again gets no doubled entries. With four blocks,
  // model space at 2 and paper space at 0, the order becomes 2, 0, 1, 3.
  d.order.clear();
  d.order.push_back(static_cast<uint32_t>(d.modelSpace));
  d.order.push_back(static_cast<uint32_t>(d.paperSpace));
  for (uint32_t b = 0; b < d.blocks.size(); ++b)
    if (static_cast<int>(b) != d.modelSpace && static_cast<int>(b) != d.paperSpace) d.order.push_back(b);
}

// Turns a cursor into an index in d.blocks. Past the end it gives blocks.size(), so the caller's
// one range check also detects the end of the walk.
size_t blockAt(const Drawing& d, size_t i) { return i < d.order.size() ? d.order[i] : d.blocks.size(); }

// rec must have room for EDA_BLOCKHEADER_SIZE bytes; it is cleared first so that bytes no field
// covers are zero. bi is the index in d.blocks, not the position in d.order.
void fillBlockHeader(const Drawing& d, size_t bi, void* rec) {
  const Block& b = d.blocks[bi];
  std::memset(rec, 0, EDA_BLOCKHEADER_SIZE);
  put<int32_t>(rec, EDA_BLK_COUNT, static_cast<int32_t>(b.count()));
  put(rec, EDA_BLK_BASEX, b.base.x);
  put(rec, EDA_BLK_BASEY, b.base.y);
  put(rec, EDA_BLK_BASEZ, b.base.z);
  static_cast<uint8_t*>(rec)[EDA_BLK_FLAGS] = b.flags;
  putStr(rec, EDA_BLK_NAME, 512, b.name);
  static_cast<uint8_t*>(rec)[EDA_BLK_SKIP] = b.skip;
  putHandle(rec, EDA_BLK_HANDLE, b.handle);
  // The same id edaEntityList returns for this block. It carries d.slot, so it is right only once
  // the drawing is stored.
  put<uint32_t>(rec, EDA_BLK_LIST, makeId(d.slot, static_cast<uint32_t>(bi)));
  putStr(rec, EDA_BLK_XREF, 256, b.xref);
  putStr(rec, EDA_BLK_DESCRIPTION, EDA_BLOCKHEADER_SIZE - EDA_BLK_DESCRIPTION, b.description);
}

// Writes the whole of EDA_LAYER_SIZE bytes, clearing them first. edaAddLayer reads the same
// offsets back, so the two must change together.
void fillLayer(const Layer& l, void* rec) {
  std::memset(rec, 0, EDA_LAYER_SIZE);
  auto* r = static_cast<uint8_t*>(rec);
  r[EDA_LAYER_FLAGS] = l.flags;
  put<int16_t>(rec, EDA_LAYER_COLOR, l.color);
  r[EDA_LAYER_PLOT] = l.plot;
  putStr(rec, EDA_LAYER_NAME, 512, l.name);
  put<int16_t>(rec, EDA_LAYER_LINEWEIGHT, l.lineweight);
  put<int32_t>(rec, EDA_LAYER_TRUECOLOR, l.truecolor);
  putHandle(rec, EDA_LAYER_HANDLE, l.handle);
  putHandle(rec, EDA_LAYER_LINETYPE, l.linetype);
  putStr(rec, EDA_LAYER_LTNAME, 256, l.ltname);
}

// Writes EDA_SHAPEFILE_SIZE bytes, again cleared first so that nothing of the caller's old
// contents stays.
void fillStyle(const Style& s, void* rec) {
  std::memset(rec, 0, EDA_SHAPEFILE_SIZE);
  auto* r = static_cast<uint8_t*>(rec);
  r[EDA_STYLE_FLAGS] = s.flags;
  putStr(rec, EDA_STYLE_NAME, 256, s.name);
  put(rec, EDA_STYLE_HEIGHT, s.height);
  put(rec, EDA_STYLE_WIDTH, s.width);
  put(rec, EDA_STYLE_OBLIQUE, s.oblique);
  r[EDA_STYLE_GENFLAGS] = s.genflags;
  put(rec, EDA_STYLE_LASTHEIGHT, s.lastHeight);
  putStr(rec, EDA_STYLE_FONT, 256, s.font);
  putStr(rec, EDA_STYLE_BIGFONT, 256, s.bigfont);
  putHandle(rec, EDA_STYLE_HANDLE, s.handle);
}

// Indexed by the release number; the checks for 0 to 7 in edaNewFile and edaSaveFile go with these
// eight entries.
const char* const kVersions[8] = {"AC1002", "AC1003", "AC1004", "AC1006",
                                  "AC1009", "AC1012", "AC1014", "AC1015"};

// The smallest drawing the rest can work with: one linetype, layer "0", one text style and the two
// spaces. The caller has checked release. loadedHeader stays empty, so closing such a drawing
// never keeps it.
std::unique_ptr<Drawing> newDrawing(int release) {
  auto d = std::make_unique<Drawing>();
  putStr(d->header, EDA_HDR_ACADVER, 16, kVersions[release]);
  put<int16_t>(d->header, EDA_HDR_RELEASE, static_cast<int16_t>(release));
  put<int16_t>(d->header, EDA_HDR_FILEKIND, 3);
  putStr(d->header, EDA_HDR_CODEPAGE, 32, "ANSI_1252");
  put<int16_t>(d->header, EDA_HDR_TILEMODE, 1);
  Linetype t;
  t.name = "CONTINUOUS";
  t.description = "Solid line";
  // Made before the layer, which refers to the linetype by this handle.
  t.handle = d->newHandle();
  d->addLinetype(t);
  Layer l;
  l.name = "0";
  l.handle = d->newHandle();
  l.linetype = t.handle;
  d->addLayer(l);
  Style s;
  s.name = "STANDARD";
  s.handle = d->newHandle();
  d->addStyle(s);
  Block ms;
  ms.name = "*MODEL_SPACE";
  ms.handle = d->newHandle();
  // addBlock gives the index in d->blocks, which orderBlocks uses to put this block first.
  d->modelSpace = d->addBlock(ms);
  Block ps;
  ps.name = "*PAPER_SPACE";
  ps.handle = d->newHandle();
  d->paperSpace = d->addBlock(ps);
  return d;
}

}  // namespace

// Why a file that is not DXF was refused: what kind of file it looks like, else where the
// reading stopped.
template <class Bytes>
std::string notDxfDetail(const Bytes& buf, size_t where) {
  using namespace std::literals;
  // The lengths are part of the string_view literals: as a plain C string the last pattern would
  // end at its first zero byte and match any file that begins with 0x01.
  static const struct {
    std::string_view magic;
    const char* kind;
  } kinds[] = {{"\x89PNG\r\n\x1a\n"sv, "a PNG image"}, {"%PDF-"sv, "a PDF document"}, {"PK\x03\x04"sv, "a ZIP archive"},
               {"\xff\xd8\xff"sv, "a JPEG image"},      {"GIF8"sv, "a GIF image"},       {"\x01\0\0\0"sv, "an EMF metafile"}};
  // substr shortens itself to what is there, so a file shorter than a pattern simply does not
  // match.
  const std::string_view head(buf.data(), buf.size());
  for (const auto& k : kinds)
    if (head.substr(0, k.magic.size()) == k.magic) return std::string("the file is ") + k.kind;
  return "no section found before byte " + std::to_string(where);
}

// Writers end a drawing with the group "0 EOF" (ASCII or binary), a few only with the last
// "0 ENDSEC"; a file that ends inside a section was cut.
template <class Bytes>
bool endsComplete(const Bytes& buf) {
  // Padding after the last word is skipped: zero bytes (a binary file ends its strings with one),
  // the old end-of-file mark 0x1a and white space. "EOF\r\n\x1a" thus still ends in "EOF". The
  // cast is needed because isspace is undefined for negative char values.
  size_t n = buf.size();
  const char* b = buf.data();
  while (n > 0 && (b[n - 1] == '\0' || b[n - 1] == '\x1a' || std::isspace(static_cast<unsigned char>(b[n - 1]))))
    --n;
  // Compares against the trimmed length n; the size test keeps the pointer from going before the
  // start of a very short file.
  auto endsWith = [&](std::string_view s) { return n >= s.size() && std::memcmp(buf.data() + n - s.size(), s.data(), s.size()) == 0; };
  return endsWith("EOF") || endsWith("ENDSEC");
}

// Fixed text of an error code.
const char* errorText(int32_t code) {
  // The texts are literals, so the pointer stays valid for the whole run; a code not listed still
  // gets a text, never null.
  switch (code) {
    case EDA_OK: return "No error";
    case EDA_ERR_NOT_STARTED: return "Engine not started";
    case EDA_ERR_OPEN: return "Cannot open file";
    case EDA_ERR_FORMAT: return "Not a DXF file";
    case EDA_ERR_DWG: return "This DWG release is not supported";
    case EDA_ERR_CORRUPT: return "Damaged or truncated drawing file";
    case EDA_ERR_BAD_HANDLE: return "Invalid handle";
    case EDA_ERR_NOT_FOUND: return "Object not found";
    case EDA_ERR_NOT_SUPPORTED: return "Function not supported";
    case EDA_ERR_WRITE: return "Cannot write file";
    case EDA_ERR_ARGUMENT: return "Invalid argument";
    case EDA_ERR_MEMORY: return "Out of memory";
    case EDA_ERR_DATAFILE: return "Engine data file missing or invalid";
    case EDA_ERR_RELEASE: return "Unsupported file release";
    default: return "Unknown error";
  }
}

}  // namespace eng

using namespace eng;

// Sets a loader's own limit apart from a failed allocation, which gives the same code without a
// detail.
constexpr const char* kTooLarge = "the drawing holds more entities than the engine can keep";

extern "C" {

// Must succeed before edaLoadFile and edaNewFile will work. *out is set to 0 first, so it is 1
// only after a good start.
EDA_API int16_t edaInitAd2(const char* dat, int32_t, int16_t* out) {
  if (out) *out = 0;
  if (!dat) return fail(EDA_ERR_DATAFILE);
  std::vector<char> buf;
  int32_t err = EDA_OK;
  std::string detail;
  // The order counts: the length is tested before 7 bytes are compared. Only this beginning is
  // looked at. The reason a read failed is dropped, and the caller sees EDA_ERR_DATAFILE for all
  // of these cases.
  if (!readWholeFile(dat, buf, err, detail) || buf.size() < 7 || std::memcmp(buf.data(), "VRXINIT", 7) != 0)
    return fail(EDA_ERR_DATAFILE);
  E().started = true;
  E().error = EDA_OK, E().detail.clear();
  if (out) *out = 1;
  return 1;
}

// Ends all drawings and readers. The generations go on counting, so handles from before do not fit
// the drawings stored after the next start.
EDA_API void edaCloseAd2(void) {
  for (auto& s : E().slots) s.reset();
  E().readers.clear();
  E().started = false;
}

// Nothing to set up: edaLoadFile tells DWG from DXF by the bytes of the file.
EDA_API void edaSetupDwgRead(void) {}
EDA_API void edaSetupDxfRead(void) {}

// A null function turns the warnings off.
EDA_API int16_t edaSetAd2WarningFn(EdaWarningFn fn) {
  E().warn = fn;
  return 1;
}

// Reuses the kept drawing if the file is unchanged; else it reads the file, tells its format by
// content, and stores the result. Nothing takes a slot until loading has fully succeeded, so a
// failure leaves no half-read drawing behind.
EDA_API uint32_t edaLoadFile(const char* path, int16_t, int32_t) {
  if (!E().started) return fail(EDA_ERR_NOT_STARTED);
  if (!path) return fail(EDA_ERR_ARGUMENT);
  try {
    // Taken before the file is read. If the file changes during the reading, this older key will
    // not equal the one made at the next load, and the outdated drawing is not reused.
    const FileKey key = keyOf(path);
    if (E().kept) {
      // Moved out whether or not it fits: with another key it is freed at the end of this block,
      // before the new file takes up memory.
      std::unique_ptr<Drawing> kept = std::move(E().kept);
      if (key == E().keptKey) return storeLoaded(std::move(kept), key);
    }
    FileImage buf;
    int32_t err = EDA_OK;
    std::string detail;
    if (!buf.open(path, err, detail)) return fail(err, detail);
    if (buf.empty()) return fail(EDA_ERR_FORMAT, "the file is empty");
    auto d = std::make_unique<Drawing>();
    // A forecast that saves the renumbering in storeDrawing, which does it after all if the
    // drawing ends up in another slot.
    d->slot = freeSlot();  // blob ids are made for the slot the drawing will take
    if (looksLikeDwg(buf.data(), buf.size())) {
      d->arena.reserve(buf.size() / 2);
      int rc = loadDwg(*d, buf.data(), buf.size());
      // The file begins with its release as six characters, so the detail reads like "release
      // AC1018".
      if (rc == EDA_ERR_DWG) return fail(rc, "release " + std::string(buf.data(), 6));
      if (rc == EDA_ERR_MEMORY) return fail(rc, kTooLarge);
      if (rc != EDA_OK) return fail(rc);
      // A copy of the header as read. edaHeaderPointer lets the program write to the header
      // unnoticed, and edaCloseFile finds such changes by comparing with this copy.
      d->loadedHeader.assign(d->header, d->header + EDA_HEADER_SIZE);
      return storeLoaded(std::move(d), key);
    }
    // the records of a DXF file take less room than its text: reserved, not touched, they cost no memory
    // until they are written, and the arena is never copied on the way
    d->arena.reserve(buf.size() + (1 << 16));
    size_t where = 0;
    int rc = loadDxf(*d, buf.data(), buf.size(), &where, buf.mapped());
    if (rc == EDA_ERR_FORMAT) return fail(rc, notDxfDetail(buf, where));
    if (rc == EDA_ERR_MEMORY) return fail(rc, kTooLarge);
    if (rc != EDA_OK) return fail(rc);
    // Tested after the parse, since a file cut off inside a section can still have been read
    // without an error.
    if (!endsComplete(buf))
      return fail(EDA_ERR_CORRUPT, "it ends at byte " + std::to_string(buf.size()) + " inside a section (truncated)");
    d->loadedHeader.assign(d->header, d->header + EDA_HEADER_SIZE);
    return storeLoaded(std::move(d), key);
  } catch (const std::bad_alloc&) {
    // No exception may leave a function called from C; the drawing under construction is freed on
    // the way here.
    return fail(EDA_ERR_MEMORY);
  } catch (...) {
    return fail(EDA_ERR_CORRUPT);
  }
}

// The first three arguments after the name of the call are not used; only the release matters.
EDA_API uint32_t edaNewFile(int32_t, int32_t, int32_t, int16_t release) {
  if (!E().started) return fail(EDA_ERR_NOT_STARTED);
  // Tested before newDrawing, which uses the number as an index into kVersions without a check.
  if (release < 0 || release > 7) return fail(EDA_ERR_RELEASE);
  try {
    return storeDrawing(newDrawing(release));
  } catch (...) {
    return fail(EDA_ERR_MEMORY);
  }
}

EDA_API int16_t edaSaveFile(uint32_t h, const char* path, int16_t kind, int16_t release, int16_t, int16_t, int16_t,
                            int16_t) {
  // Marks the drawing as reached, so one that was saved is not kept at closing.
  Drawing* d = drawing(h);
  if (!d) return 0;
  if (!path || !*path) return fail(EDA_ERR_ARGUMENT);
  if (kind != 0 && kind != 1) return fail(EDA_ERR_ARGUMENT);
  if (release < 0 || release > 7) return fail(EDA_ERR_RELEASE);
  // Kind 0 writes DWG and kind 1 DXF; the path's extension plays no part.
  if (kind == 0) {
    std::string why;
    int rc = saveDwg(*d, path, release, &why);
    if (rc != EDA_OK) return fail(rc, why);
    return 1;
  }
  std::string reason;
  int rc = saveDxf(*d, path, release, &reason);
  if (rc != EDA_OK) return fail(rc, reason);
  return 1;
}

EDA_API int16_t edaCloseFile(uint32_t h) {
  // Looked up without the mark, because closing must not itself count as reaching the drawing.
  Drawing* d = drawingOnly(h);
  if (!d) return 0;
  std::unique_ptr<Drawing>& slot = E().slots[h & 0xFF];
  // the last drawing loaded, closed as it was read, is kept for loading its file again
  const bool asRead = !d->touched && d->loadedHeader.size() == EDA_HEADER_SIZE &&
                      std::memcmp(d->loadedHeader.data(), d->header, EDA_HEADER_SIZE) == 0;
  // After a load, a look at the header and a close, the drawing is kept; after a load and
  // edaNumEntities it is freed. Only one is held: moving in a new one frees the one before. The
  // reset that follows then finds the slot empty already.
  if (asRead && E().keys[h & 0xFF].valid()) {
    E().kept = std::move(slot);
    E().keptKey = E().keys[h & 0xFF];
  }
  slot.reset();
  // the freed records go back to the system, so that the next drawing does not find them scattered in
  // the heap and take room beside them
  malloc_trim(0);
  return 1;
}

// Points into the drawing itself, so writes change its header directly. It must not be used after
// the drawing is closed.
EDA_API void* edaHeaderPointer(uint32_t h) {
  Drawing* d = drawingOnly(h);
  return d ? d->header : nullptr;
}

// Not reset by every success: a good edaInitAd2 or a load sets EDA_OK, but edaNumEntities, for
// one, leaves an earlier error standing. It should be read right after a call that failed.
EDA_API int32_t edaError(void) { return E().error; }

// The text of an error code; for the last error, with what the engine knew about it.
EDA_API const char* edaErrorStr(int32_t code) {
  if (code == E().error && code != EDA_OK && !E().detail.empty()) {
    // One buffer per thread, overwritten by the next call that adds a detail; a caller who wants
    // to keep the text must copy it. A result looks like "Cannot open file: No such file or
    // directory".
    static thread_local std::string text;
    text = std::string(errorText(code)) + ": " + E().detail;
    return text.c_str();
  }
  return errorText(code);
}


EDA_API int32_t edaNumBlockheaders(uint32_t h) {
  Drawing* d = drawing(h);
  return d ? static_cast<int32_t>(d->blocks.size()) : 0;
}

// The position belongs to the drawing, so two walks over the blocks of one drawing would disturb
// each other.
EDA_API int16_t edaStartBlockheaderGet(uint32_t h) {
  Drawing* d = drawing(h);
  if (!d) return 0;
  d->blockCursor = 0;
  return 1;
}

EDA_API int16_t edaGetBlockheader(uint32_t h, void* rec) {
  Drawing* d = drawing(h);
  if (!d) return 0;
  if (!rec) return fail(EDA_ERR_ARGUMENT);
  size_t bi = blockAt(*d, d->blockCursor);
  // After the last block this is the normal end of the walk, reported as EDA_ERR_NOT_FOUND. The
  // cursor moves only on success, so further calls give the same answer.
  if (bi >= d->blocks.size()) return fail(EDA_ERR_NOT_FOUND);
  ++d->blockCursor;
  fillBlockHeader(*d, bi, rec);
  return 1;
}

EDA_API int16_t edaFindBlockheaderByName(uint32_t h, const char* name, uint8_t* handle8) {
  Drawing* d = drawing(h);
  if (!d) return 0;
  if (!name || !handle8) return fail(EDA_ERR_ARGUMENT);
  int bi = d->findBlock(name);
  if (bi < 0) return fail(EDA_ERR_NOT_FOUND);
  putHandle(handle8, 0, d->blocks[bi].handle);
  return 1;
}

// Finds the block directly by handle and leaves the cursor of edaGetBlockheader alone.
EDA_API int16_t edaSeekBlockheader(uint32_t h, const uint8_t* handle8, void* rec) {
  Drawing* d = drawing(h);
  if (!d) return 0;
  if (!handle8 || !rec) return fail(EDA_ERR_ARGUMENT);
  auto it = d->blockByHandle.find(getHandle(handle8, 0));
  if (it == d->blockByHandle.end()) return fail(EDA_ERR_NOT_FOUND);
  fillBlockHeader(*d, it->second, rec);
  return 1;
}

// Goes from a block's handle to the list id that edaStartEntityGet, edaGetEntity and
// edaAddEntityToList take.
EDA_API uint32_t edaEntityList(uint32_t h, const uint8_t* block8) {
  Drawing* d = drawing(h);
  if (!d) return 0;
  if (!block8) return fail(EDA_ERR_ARGUMENT);
  auto it = d->blockByHandle.find(getHandle(block8, 0));
  if (it == d->blockByHandle.end()) return fail(EDA_ERR_NOT_FOUND);
  return makeId(d->slot, it->second);
}

// A 0 stands for an empty block as well as for a failure.
EDA_API int32_t edaNumEntities(uint32_t h, const uint8_t* block8) {
  Drawing* d = drawing(h);
  if (!d) return 0;
  if (!block8) return fail(EDA_ERR_ARGUMENT);
  auto it = d->blockByHandle.find(getHandle(block8, 0));
  if (it == d->blockByHandle.end()) return fail(EDA_ERR_NOT_FOUND);
  return static_cast<int32_t>(d->blocks[it->second].count());
}

EDA_API int16_t edaStartEntityGet(uint32_t list) {
  Block* b = nullptr;
  if (!listOwner(list, &b)) return 0;
  // The three fields together are the position: the entity, the part within a packed entity, and
  // whether the end record was given. All must be reset, or a new walk could begin in the middle
  // of a polyline.
  b->cursor = 0;
  b->part = 0;
  b->ended = false;
  return 1;
}

// Gives one record per call and then moves on. hdr needs room for EDA_ENTITY_HEADER_SIZE bytes and
// rec for EDA_ENTITY_RECORD_SIZE, since the full record is written whatever the type.
EDA_API int16_t edaGetEntity(uint32_t list, void* hdr, void* rec) {
  Block* b = nullptr;
  Drawing* d = listOwner(list, &b);
  if (!d) return 0;
  if (!hdr || !rec) return fail(EDA_ERR_ARGUMENT);
  if (b->cursor < b->ents.size()) {
    const EntRef& e = b->ents[b->cursor];
    if (!isPacked(e)) {
      // an entity stored whole: header and record side by side in the arena
      const uint8_t* src = d->arena.data() + e.off;
      std::memcpy(hdr, src, EDA_ENTITY_HEADER_SIZE);
      std::memcpy(rec, src + EDA_ENTITY_HEADER_SIZE, e.len);
      // Only e.len bytes are stored; the rest is cleared so that nothing of the previous entity
      // remains in a buffer used again.
      size_t rest = EDA_ENTITY_RECORD_SIZE - e.len;
      asm("" : "+r"(rest));  // the library's memset, not a loop of 8-byte stores for a bounded length
      std::memset(static_cast<uint8_t*>(rec) + e.len, 0, rest);
      ++b->cursor;
      return 1;
    }
    const size_t len = d->part(e, b->part, static_cast<uint8_t*>(hdr), static_cast<uint8_t*>(rec));
    std::memset(static_cast<uint8_t*>(rec) + len, 0, EDA_ENTITY_RECORD_SIZE - len);
    // A packed entity with 5 parts takes five calls, for parts 0 to 4; the fifth raises part to 5,
    // which moves the cursor on and starts the next entity at part 0.
    if (++b->part >= d->partsOf(e)) ++b->cursor, b->part = 0;
    return 1;
  }
  // Given once, after the last entity, and the only record of an empty block. The call after it
  // fails with EDA_ERR_NOT_FOUND.
  if (!b->ended) {
    // the end record of the list
    b->ended = true;
    std::memset(hdr, 0, EDA_ENTITY_HEADER_SIZE);
    std::memset(rec, 0, EDA_ENTITY_RECORD_SIZE);
    put<int16_t>(hdr, EDA_ENT_TYPE, EDA_TYPE_ENDBLK);
    put<int16_t>(hdr, EDA_ENT_KIND, EDA_KIND_ENDBLK);
    put<int16_t>(hdr, EDA_ENT_COLOR, 256);
    int l0 = d->layerZero();
    if (l0 >= 0) putHandle(hdr, EDA_ENT_LAYER, d->layers[l0].handle);
    // The third float of the extrusion; with the zeros from the memset the direction is (0, 0, 1).
    put<float>(hdr, EDA_ENT_EXTRUSION + 8, 1.0f);
    return 1;
  }
  return fail(EDA_ERR_NOT_FOUND);
}

EDA_API int16_t edaSetEntityDefaults(uint32_t h, void* hdr, void* rec) {
  Drawing* d = drawing(h);
  if (!d) return 0;
  if (!hdr || !rec) return fail(EDA_ERR_ARGUMENT);
  // The caller sets the type in hdr before the call; it decides which defaults are filled in.
  const int16_t type = get<int16_t>(hdr, EDA_ENT_TYPE);
  if (type == EDA_TYPE_VERTEX || type == EDA_TYPE_POLYLINE || type == EDA_TYPE_SEQEND) [[likely]]
    commonDefaults(*d, type, static_cast<uint8_t*>(hdr), static_cast<uint8_t*>(rec));
  else
    entityDefaults(*d, static_cast<uint8_t*>(hdr), static_cast<uint8_t*>(rec));
  return 1;
}

// Every call uses up a handle, whether or not the caller gives it to an object.
EDA_API int16_t edaGenerateObjhandle(uint32_t h, uint8_t* handle8) {
  Drawing* d = drawing(h);
  if (!d) return 0;
  if (!handle8) return fail(EDA_ERR_ARGUMENT);
  putHandle(handle8, 0, d->newHandle());
  return 1;
}

namespace {

// The full path for adding: checks everything, completes the header if needed and stores the
// entity packed or whole. It never writes to the caller's hdr or rec.
[[gnu::noinline]] int16_t addEntityToList(uint32_t h, uint32_t list, void* hdr, void* rec) {
  Drawing* d = drawing(h);
  if (!d) return 0;
  if (!hdr || !rec) return fail(EDA_ERR_ARGUMENT);
  Block* b = nullptr;
  // The list must belong to the very drawing of h. A null from listOwner differs from d too, so a
  // bad list id is caught by the same test.
  if (listOwner(list, &b) != d) return fail(EDA_ERR_BAD_HANDLE);
  const int16_t t = get<int16_t>(hdr, EDA_ENT_TYPE);
  // The storing methods take the block's index, so it is worked out from its place in the array.
  const auto bi = static_cast<uint32_t>(b - d->blocks.data());
  const auto* given = static_cast<const uint8_t*>(hdr);
  // Accepted without storing anything, so a program can pass on every record it got from
  // edaGetEntity, the end record included.
  if (t == EDA_TYPE_ENDBLK) return 1;  // every list ends with one already
  const size_t len = recordLength(t, static_cast<const uint8_t*>(rec));
  // A length of 0 normally means a type that cannot be stored, but the types named here are
  // recognised without one. EDA_TYPE_UNKNOWN is refused all the same on the next line.
  bool known = len > 0 || t == EDA_TYPE_SEQEND || t == EDA_TYPE_VIEWPORT || t == EDA_TYPE_UNKNOWN;
  if (!known || t == EDA_TYPE_UNKNOWN) return fail(EDA_ERR_ARGUMENT);
  try {
    // the header as given when it has its own handle and a layer of the drawing; else a copy completed
    uint8_t hcopy[EDA_ENTITY_HEADER_SIZE];
    const uint8_t* head = given;
    const uint64_t own = getHandle(given, EDA_ENT_HANDLE);
    if (own != 0) [[likely]] {
      d->seeHandle(own);
    }
    if (own == 0 || !d->isLayerHandle(getHandle(given, EDA_ENT_LAYER))) [[unlikely]] {
      // Completed in a copy because the caller's header must stay as given. Only what is lacking
      // is replaced: a good layer survives when just the handle was 0, and the other way round.
      std::memcpy(hcopy, given, sizeof hcopy);
      if (own == 0) putHandle(hcopy, EDA_ENT_HANDLE, d->newHandle());
      if (!d->isLayerHandle(getHandle(hcopy, EDA_ENT_LAYER))) {
        int l0 = d->layerZero();
        // Layer "0" takes the place of a layer the drawing does not have; without a layer "0" the
        // handle is 0.
        putHandle(hcopy, EDA_ENT_LAYER, l0 >= 0 ? d->layers[l0].handle : 0);
      }
      head = hcopy;
    }
    // The packed form is tried first, and addEntity runs only when it is declined. Only a refusal
    // by both is an error.
    if (!d->addPacked(bi, head, static_cast<const uint8_t*>(rec), len) &&
        !d->addEntity(bi, head, static_cast<const uint8_t*>(rec), len))
      return fail(EDA_ERR_MEMORY, "the drawing holds as many entities as the engine can keep");
  } catch (...) {
    return fail(EDA_ERR_MEMORY);
  }
  return 1;
}

}  // namespace

// A vertex that continues the packed polyline at the list's end is appended here; anything else, and
// every failure, takes the whole path (whose checks repeat these without further effect).
EDA_API int16_t edaAddEntityToList(uint32_t h, uint32_t list, void* hdr, void* rec) {
  Engine& e = E();
  const uint32_t slot = h & 0xFF;
  Drawing* d = e.slots[slot].get();
  // The checks of drawing and listOwner in one condition that sets no error: whatever fails here
  // is reported by the full path. The list's slot must equal the handle's, which ties both to one
  // drawing.
  if (d && (h >> 8) == e.gen[slot] && hdr && rec && list != 0 && idSlot(list) == slot &&
      get<int16_t>(hdr, EDA_ENT_TYPE) == EDA_TYPE_VERTEX) [[likely]] {
    const uint32_t bi = idIndex(list);
    const auto* given = static_cast<const uint8_t*>(hdr);
    if (d->addPackedVertex(bi, given, static_cast<const uint8_t*>(rec))) [[likely]] {
      // This path goes around drawing(), so the mark must be set by hand; otherwise a changed
      // drawing could be kept at closing as if it were as read.
      d->touched = true;
      d->seeHandle(getHandle(given, EDA_ENT_HANDLE));
      return 1;
    }
  }
  return addEntityToList(h, list, hdr, rec);
}

EDA_API int16_t edaSeekLayer(uint32_t h, const uint8_t* handle8, void* rec) {
  Drawing* d = drawing(h);
  if (!d) return 0;
  if (!handle8 || !rec) return fail(EDA_ERR_ARGUMENT);
  auto it = d->layerByHandle.find(getHandle(handle8, 0));
  if (it == d->layerByHandle.end()) return fail(EDA_ERR_NOT_FOUND);
  fillLayer(d->layers[it->second], rec);
  return 1;
}

EDA_API int16_t edaFindLayerByName(uint32_t h, const char* name, uint8_t* handle8) {
  Drawing* d = drawing(h);
  if (!d) return 0;
  if (!name || !handle8) return fail(EDA_ERR_ARGUMENT);
  int i = d->findLayer(name);
  if (i < 0) return fail(EDA_ERR_NOT_FOUND);
  putHandle(handle8, 0, d->layers[i].handle);
  return 1;
}

// Fills rec for a later edaAddLayer; the drawing's layers do not change. The linetype keeps the
// default of Layer if "continuous" is not found.
EDA_API int16_t edaSetDefaultLayer(uint32_t h, void* rec) {
  Drawing* d = drawing(h);
  if (!d) return 0;
  if (!rec) return fail(EDA_ERR_ARGUMENT);
  Layer l;
  auto it = d->ltypeByName.find("continuous");
  if (it != d->ltypeByName.end()) l.linetype = d->linetypes[it->second].handle;
  fillLayer(l, rec);
  return 1;
}

// Adds a layer, or updates the one of that name. The handle used is not written back to rec;
// edaFindLayerByName gives it.
EDA_API int16_t edaAddLayer(uint32_t h, void* rec) {
  Drawing* d = drawing(h);
  if (!d) return 0;
  if (!rec) return fail(EDA_ERR_ARGUMENT);
  std::string name(getStr(rec, EDA_LAYER_NAME, 0x216 - EDA_LAYER_NAME));
  if (name.empty()) return fail(EDA_ERR_ARGUMENT);
  try {
    Layer l;
    l.name = name;
    l.flags = static_cast<uint8_t*>(rec)[EDA_LAYER_FLAGS];
    l.color = get<int16_t>(rec, EDA_LAYER_COLOR);
    l.plot = static_cast<uint8_t*>(rec)[EDA_LAYER_PLOT];
    l.lineweight = get<int16_t>(rec, EDA_LAYER_LINEWEIGHT);
    l.truecolor = get<int32_t>(rec, EDA_LAYER_TRUECOLOR);
    l.linetype = getHandle(rec, EDA_LAYER_LINETYPE);
    std::string_view lt = getStr(rec, EDA_LAYER_LTNAME, EDA_LAYER_SIZE - EDA_LAYER_LTNAME);
    l.ltname = lt.empty() ? "CONTINUOUS" : std::string(lt);
    uint64_t hd = getHandle(rec, EDA_LAYER_HANDLE);
    int existing = d->findLayer(name);
    if (existing >= 0) {
      // same name: the layer takes the new properties and keeps its handle
      Layer& old = d->layers[existing];
      // Entities refer to their layer by handle, so the old one must stay; a handle given in rec
      // is ignored here.
      l.handle = old.handle;
      old = l;
      return 1;
    }
    // The handle asked for is used only if it is not 0 and no layer has it yet; otherwise a new
    // one is made, so that a handle leads to one layer only.
    if (hd == 0 || d->layerByHandle.count(hd)) hd = d->newHandle();
    l.handle = hd;
    d->addLayer(l);
  } catch (...) {
    return fail(EDA_ERR_MEMORY);
  }
  return 1;
}

// Opens a reader at the start of the blob. The first ended entry is used again: with readers 1, 2
// and 3 and 2 ended, the next call returns 2.
EDA_API uint32_t edaStartBlobRead(uint32_t blob) {
  Drawing* d = nullptr;
  if (!blobOf(blob, &d)) return fail(EDA_ERR_BAD_HANDLE);
  auto& rs = E().readers;
  for (size_t i = 0; i < rs.size(); ++i)
    if (!rs[i].used) {
      rs[i] = {blob, 0, true};
      return static_cast<uint32_t>(i + 1);
    }
  if (rs.size() >= 0xFFFFFF) return fail(EDA_ERR_MEMORY);
  rs.push_back({blob, 0, true});
  return static_cast<uint32_t>(rs.size());
}

// Reads n doubles or none: on failure neither out nor the position changes. The exported functions
// below differ only in n, and out must have room for that many.
static int16_t readBlob(uint32_t reader, double* out, uint32_t n) {
  auto& rs = E().readers;
  if (reader == 0 || reader > rs.size() || !rs[reader - 1].used) return fail(EDA_ERR_BAD_HANDLE);
  if (!out) return fail(EDA_ERR_ARGUMENT);
  BlobReader& r = rs[reader - 1];
  Drawing* d = nullptr;
  const BlobSpan* s = blobOf(r.blob, &d);
  if (!s) return fail(EDA_ERR_BAD_HANDLE);
  // The first test keeps the unsigned subtraction from wrapping. With count 7 and pos 6, a read of
  // 2 fails since only 1 is left, while a read of 1 still succeeds.
  if (r.pos > s->count || s->count - r.pos < n) return fail(EDA_ERR_NOT_FOUND);
  for (uint32_t i = 0; i < n; ++i) out[i] = d->blobData[s->off + r.pos + i];
  r.pos += n;
  return 1;
}

EDA_API int16_t edaReadBlobDouble(uint32_t reader, double* out) { return readBlob(reader, out, 1); }
EDA_API int16_t edaReadBlob2Double(uint32_t reader, double* out) { return readBlob(reader, out, 2); }
EDA_API int16_t edaReadBlob3Double(uint32_t reader, double* out) { return readBlob(reader, out, 3); }

EDA_API int16_t edaReadBlobShort(uint32_t reader, int16_t* out) {
  // Tested before the read, so that a call without a target does not use up a value.
  if (!out) return fail(EDA_ERR_ARGUMENT);
  double v;
  if (!readBlob(reader, &v, 1)) return 0;
  // Written as a negation so that NaN is caught too and becomes -32768. Converting a double
  // outside the range of int16_t is undefined, hence both limits. Within them the fraction is
  // dropped: 2.9 gives 2 and -2.9 gives -2.
  if (!(v >= -32768.0)) v = -32768.0;
  if (v > 32767.0) v = 32767.0;
  *out = static_cast<int16_t>(v);
  return 1;
}

// Has no result to return, so a bad reader shows only in edaError.
EDA_API void edaRewindBlob(uint32_t reader) {
  auto& rs = E().readers;
  if (reader == 0 || reader > rs.size() || !rs[reader - 1].used) {
    E().error = EDA_ERR_BAD_HANDLE, E().detail.clear();
    return;
  }
  rs[reader - 1].pos = 0;
}

EDA_API void edaEndBlobRead(uint32_t reader) {
  auto& rs = E().readers;
  if (reader == 0 || reader > rs.size()) {
    E().error = EDA_ERR_BAD_HANDLE, E().detail.clear();
    return;
  }
  // The entry stays in the vector, since removing it would shift the ids of the readers after it.
  // Ending a reader twice is accepted.
  rs[reader - 1].used = false;
}

EDA_API int16_t edaStartShapefileGet(uint32_t h) {
  Drawing* d = drawing(h);
  if (!d) return 0;
  d->styleCursor = 0;
  return 1;
}

EDA_API int32_t edaNumShapefiles(uint32_t h) {
  Drawing* d = drawing(h);
  return d ? static_cast<int32_t>(d->styles.size()) : 0;
}

EDA_API int16_t edaGetShapefile(uint32_t h, void* rec) {
  Drawing* d = drawing(h);
  if (!d) return 0;
  if (!rec) return fail(EDA_ERR_ARGUMENT);
  // Serves the styles in stored order; the end of the walk is EDA_ERR_NOT_FOUND, and the cursor
  // moves only when a record is given.
  if (d->styleCursor >= d->styles.size()) return fail(EDA_ERR_NOT_FOUND);
  fillStyle(d->styles[d->styleCursor++], rec);
  return 1;
}

EDA_API int16_t edaSeekShapefile(uint32_t h, const uint8_t* handle8, void* rec) {
  Drawing* d = drawing(h);
  if (!d) return 0;
  if (!handle8 || !rec) return fail(EDA_ERR_ARGUMENT);
  auto it = d->styleByHandle.find(getHandle(handle8, 0));
  if (it == d->styleByHandle.end()) return fail(EDA_ERR_NOT_FOUND);
  fillStyle(d->styles[it->second], rec);
  return 1;
}

// The type number is a constant, the same for every drawing; the handle is only checked, and a bad
// one gives 0.
EDA_API int16_t edaLwplineEnttype(uint32_t h) { return drawing(h) ? kLwplineType : 0; }
EDA_API int16_t edaHatchEnttype(uint32_t h) { return drawing(h) ? kHatchType : 0; }
EDA_API int16_t edaOle2frameEnttype(uint32_t h) { return drawing(h) ? kOle2frameType : 0; }
EDA_API int16_t edaImageEnttype(uint32_t h) { return drawing(h) ? kImageType : 0; }

EDA_API void edaCalcPlineArcCenter(const double* p1, const double* p2, double angle, double* x, double* y,
                                   double* radius) {
  if (!p1 || !p2 || !x || !y || !radius) {
    E().error = EDA_ERR_ARGUMENT, E().detail.clear();
    return;
  }
  // The angle is the arc's included angle in radians. From (0,0) to (2,0) with a quarter turn, the
  // chord is 2 and off is 1, so the centre is (1,1) and the radius about 1.414. With the angle
  // negative, off is -1 and the centre (1,-1).
  double dx = p2[0] - p1[0], dy = p2[1] - p1[1];
  double chord = std::hypot(dx, dy);
  double mx = (p1[0] + p2[0]) / 2, my = (p1[1] + p2[1]) / 2;
  double s = std::sin(angle / 2);
  // Equal points, an angle of 0 or a full turn have no usable centre, and the divisions by chord
  // and s would fail. Such input gives the chord's midpoint and radius 0, with no error set. The
  // negated test also catches a NaN chord.
  if (!(chord > 0) || !std::isfinite(chord) || !std::isfinite(angle) || std::fabs(s) < 1e-15) {
    *x = mx;
    *y = my;
    *radius = 0;
    return;
  }
  // the centre lies on the chord's bisector, left of p1 -> p2 for counter-clockwise arcs below half a turn
  double off = (chord / 2) * std::cos(angle / 2) / s;
  *x = mx - dy / chord * off;
  *y = my + dx / chord * off;
  *radius = std::fabs(chord / (2 * s));
}

}  // extern "C"

namespace eng {
// The engine state sits in an unnamed namespace that other sources cannot reach; this lets them
// report an error.
void setError(int32_t code) {
  E().error = code;
  E().detail.clear();  // what an earlier failure knew is not this one's
}
}  // namespace eng
