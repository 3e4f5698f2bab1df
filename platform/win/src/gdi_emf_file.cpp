// Enhanced metafiles in memory: the handle table, their bytes and header, files, enumeration.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "common/save_file.h"
#include "gdi_emf_internal.h"
#include "win/kernel32.h"
#include "win/user32.h"
#include "win/winnls.h"

namespace win {
namespace detail {

namespace {

// Keeps metafiles in memory as immutable byte vectors behind numeric handles, and moves them to
// and from buffers and files. Bytes from outside pass CheckEmfBytes before AddMetafile stores
// them; the readers then use fixed header offsets without checking again, so whoever calls
// AddMetafile directly must supply checked bytes. The mutex guards only the table. Readers take a
// shared pointer through MetafileBytes and work on it unlocked, so deleting a handle does not pull
// the bytes from under them.
struct Metafiles {
  std::mutex mutex;
  std::map<uintptr_t, std::shared_ptr<const std::vector<uint8_t>>> files;
  // Keys only count upwards, by 8, the first being 0xE3F0008, so a deleted handle is not soon
  // given to another metafile.
  uintptr_t next = 0xE3F0000;
};

Metafiles& M() {
  static Metafiles* m = new Metafiles;  // outlives every static that frees a metafile
  return *m;
}

constexpr DWORD kErrorInvalidData = 13;
constexpr DWORD kErrorInvalidHandle = 6;

// Copying avoids an unaligned read; the value is taken in the machine's own byte order.
DWORD Read32(const uint8_t* p) {
  DWORD v;
  std::memcpy(&v, p, 4);
  return v;
}

// The clipboard frees the metafiles it holds.
const bool clipboardOwnsMetafiles = [] {
  // Runs once as the initialiser of the constant, so no caller has to register the deleter.
  SetClipboardMetafileDeleter([](HENHMETAFILE h) { DeleteEnhMetaFile(h); });
  return true;
}();

}  // namespace

bool CheckEmfBytes(const uint8_t* data, size_t size, size_t& used, std::string* why) {
  auto fail = [&](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  // Has to come first, since the checks below read at fixed offsets in the header.
  if (!data || size < kEnhMetaHeaderMinSize) return fail("too short for a metafile header");
  if (Read32(data) != EMR_HEADER) return fail("the first record is not a header");
  const DWORD headerSize = Read32(data + 4);
  if (headerSize < kEnhMetaHeaderMinSize || headerSize % 4 != 0 || headerSize > size)
    return fail("bad header size");
  if (Read32(data + 40) != ENHMETA_SIGNATURE) return fail("no metafile signature");
  const DWORD nBytes = Read32(data + 48);
  // A stated size beyond the data means the file was cut; a smaller one ends the metafile there.
  if (nBytes > size) return fail("the metafile is shorter than its header says");
  // With 1000 bytes of data, a stated size of 600 ends the walk at 600. A stated size smaller than
  // the header itself is ignored and all 1000 are walked.
  const size_t end = nBytes >= headerSize ? nBytes : size;
  // The header is walked as the first record, so on success used covers at least the whole header.
  size_t pos = 0;
  while (pos < end) {
    if (end - pos < 8) return fail("a record header runs past the end");
    const DWORD type = Read32(data + pos), n = Read32(data + pos + 4);
    // A size below 8 could not hold type and size, and a size of 0 would keep the walk in place
    // forever.
    if (n < 8 || n % 4 != 0) return fail("a record has a bad size");
    if (n > end - pos) return fail("a record runs past the end");
    pos += n;
    // pos has already moved on, so the end record is counted in used. Data without one passes too
    // if its records fill the range exactly.
    if (type == EMR_EOF) break;
  }
  used = pos;
  return true;
}

HENHMETAFILE AddMetafile(std::vector<uint8_t> bytes) {
  return AddMetafile(std::make_shared<const std::vector<uint8_t>>(std::move(bytes)));
}

HENHMETAFILE AddMetafile(std::shared_ptr<const std::vector<uint8_t>> bytes) {
  auto& m = M();
  std::lock_guard<std::mutex> lock(m.mutex);
  const uintptr_t key = (m.next += 8);
  m.files.emplace(key, std::move(bytes));
  return reinterpret_cast<HENHMETAFILE>(key);
}

std::shared_ptr<const std::vector<uint8_t>> MetafileBytes(HENHMETAFILE h) {
  auto& m = M();
  std::lock_guard<std::mutex> lock(m.mutex);
  auto it = m.files.find(reinterpret_cast<uintptr_t>(h));
  // The caller becomes a co-owner, so the bytes outlive a later DeleteEnhMetaFile.
  return it == m.files.end() ? nullptr : it->second;
}

bool WriteBytesFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  // a failed write leaves what was there
  return cb::SaveFileBytes(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) == 0;
}

}  // namespace detail

using namespace detail;

BOOL DeleteEnhMetaFile(HENHMETAFILE h) {
  auto& m = M();
  std::lock_guard<std::mutex> lock(m.mutex);
  // Drops only the table's share; other handles made by copying keep the same bytes.
  if (m.files.erase(reinterpret_cast<uintptr_t>(h)) == 0) {
    SetLastError(kErrorInvalidHandle);
    return FALSE;
  }
  return TRUE;
}

HENHMETAFILE SetEnhMetaFileBits(UINT nSize, const BYTE* pb) {
  size_t used = 0;
  if (!CheckEmfBytes(pb, nSize, used, nullptr)) {
    SetLastError(kErrorInvalidData);
    return nullptr;
  }
  // Anything after the end record or the stated size is not stored.
  return AddMetafile(std::vector<uint8_t>(pb, pb + used));
}

UINT GetEnhMetaFileBits(HENHMETAFILE h, UINT nSize, BYTE* lpData) {
  auto bytes = MetafileBytes(h);
  if (!bytes) {
    SetLastError(kErrorInvalidHandle);
    return 0;
  }
  if (!lpData) return UINT(bytes->size());
  // A buffer that is too small gets nothing, not a part; a null buffer asks for the size.
  if (nSize < bytes->size()) return 0;
  std::memcpy(lpData, bytes->data(), bytes->size());
  return UINT(bytes->size());
}

UINT GetEnhMetaFileHeader(HENHMETAFILE h, UINT nSize, ENHMETAHEADER* header) {
  auto bytes = MetafileBytes(h);
  if (!bytes) {
    SetLastError(kErrorInvalidHandle);
    return 0;
  }
  // The file's header may be shorter or longer than the structure, so the smaller of the two is
  // what can be copied.
  const UINT have = std::min<UINT>(Read32(bytes->data() + 4), UINT(sizeof(ENHMETAHEADER)));
  if (!header) return have;
  const UINT n = std::min(nSize, have);
  ENHMETAHEADER h2;
  h2.nSize = have;
  // Headers shorter than the whole structure leave its later fields zero.
  h2.cbPixelFormat = h2.offPixelFormat = h2.bOpenGL = 0;
  h2.szlMicrometers = {};
  std::memcpy(&h2, bytes->data(), have);
  std::memcpy(header, &h2, n);
  return n;
}

UINT GetEnhMetaFileDescriptionW(HENHMETAFILE h, UINT cchBuffer, LPWSTR lpDescription) {
  auto bytes = MetafileBytes(h);
  if (!bytes) return UINT(GDI_ERROR);
  const DWORD n = Read32(bytes->data() + 60), off = Read32(bytes->data() + 64);
  const DWORD headerSize = Read32(bytes->data() + 4);
  // The offset is tested before the subtraction, which would wrap otherwise. With a header of 200
  // bytes and an offset of 100 there is room for 50 characters, so a count of 51 is refused.
  if (n == 0 || off < kEnhMetaHeaderMinSize || off > headerSize || (headerSize - off) / 2 < n) return 0;
  if (!lpDescription) return n;
  // Cut to the buffer, with no terminator added.
  const UINT k = std::min<UINT>(cchBuffer, n);
  std::memcpy(lpDescription, bytes->data() + off, size_t(k) * 2);
  return k;
}

HENHMETAFILE CopyEnhMetaFileW(HENHMETAFILE h, LPCWSTR lpFileName) {
  // The converted name is a temporary that lives until the call returns, long enough for its
  // pointer.
  return CopyEnhMetaFileA(h, lpFileName ? Utf8FromWide(lpFileName).c_str() : nullptr);
}

HENHMETAFILE CopyEnhMetaFileA(HENHMETAFILE h, LPCSTR lpFileName) {
  auto bytes = MetafileBytes(h);
  if (!bytes) {
    SetLastError(kErrorInvalidHandle);
    return nullptr;
  }
  // The file is written before the handle is made, so a failure leaves no handle to free.
  if (lpFileName && !WriteBytesFile(lpFileName, *bytes)) {
    SetLastError(82);  // ERROR_CANNOT_MAKE
    return nullptr;
  }
  return AddMetafile(std::move(bytes));
}

HENHMETAFILE GetEnhMetaFileA(LPCSTR lpName) {
  if (!lpName) return nullptr;
  std::ifstream in(lpName, std::ios::binary);
  if (!in) {
    SetLastError(2);  // ERROR_FILE_NOT_FOUND
    return nullptr;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The size is passed on as a UINT, which would cut a larger value.
  if (bytes.size() > 0xFFFFFFFFu) {
    SetLastError(kErrorInvalidData);
    return nullptr;
  }
  return SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
}

HENHMETAFILE GetEnhMetaFileW(LPCWSTR lpName) {
  return lpName ? GetEnhMetaFileA(Utf8FromWide(lpName).c_str()) : nullptr;
}

BOOL EnumEnhMetaFile(HDC hdc, HENHMETAFILE hmf, ENHMFENUMPROC proc, LPVOID param, const RECT*) {
  auto bytes = MetafileBytes(hmf);
  if (!bytes || !proc) {
    SetLastError(kErrorInvalidHandle);
    return FALSE;
  }
  // The bytes were checked when the metafile was made; the shared copy stays alive for the walk
  // even when the callback deletes the handle.
  const uint8_t* data = bytes->data();
  const size_t size = bytes->size();
  // The handle count is the low 16 bits at offset 56. At least one slot is needed for the
  // metafile's own handle.
  const int handles = std::max<int>(1, int(Read32(data + 56) & 0xFFFF));
  std::vector<HGDIOBJ> table(size_t(handles), nullptr);
  table[0] = reinterpret_cast<HGDIOBJ>(hmf);
  // Records are handed over where they lie: the bytes start 16-byte aligned and every record size
  // is a multiple of 4, so the callback may read them as structures.
  size_t pos = 0;
  while (pos + 8 <= size) {
    const DWORD n = Read32(data + pos + 4);
    if (n < 8 || n > size - pos) break;
    // The table lock is not held here, so the callback may call the metafile functions. A zero
    // result ends the walk and makes the whole call return FALSE.
    if (!proc(hdc, reinterpret_cast<HANDLETABLE*>(table.data()), reinterpret_cast<const ENHMETARECORD*>(data + pos),
              handles, reinterpret_cast<LPARAM>(param)))
      return FALSE;
    pos += n;
  }
  return TRUE;
}

}  // namespace win
