// Streams: file, memory, string and resource streams.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "vcl/classes.h"
#include "win_link.h"


namespace vcl {

namespace {
// Packs a numeric id into the pointer-typed name argument that FindResourceA takes. The result is
// an integer in disguise and must never be dereferenced as a string.
const char* MakeIntResource(int id) { return reinterpret_cast<const char*>(static_cast<uintptr_t>(id)); }
}  // namespace

// ---- TStream ----

void TStream::ReadBuffer(void* buffer, int32_t count) {
  // Read may return fewer bytes than asked; this wrapper turns any shortfall into an exception. A
  // zero count skips Read altogether, so an empty request succeeds even at the end of the stream.
  if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int32_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream* source, int64_t count) {
  // A count of zero means the whole source: it is rewound and its full size is used. Any other
  // count copies from the source's current position.
  if (count == 0) {
    source->SetPosition(0);
    count = source->Size();
  }
  const int64_t result = count;
  // Copying goes in chunks of at most 61440 bytes, so 100000 bytes take one pass of 61440 and one
  // of 38560. The buffer shrinks to fit smaller copies.
  constexpr int32_t kMaxBuf = 0xF000;
  std::vector<char> buf(static_cast<size_t>(std::min<int64_t>(count, kMaxBuf)));
  while (count > 0) {
    int32_t n = static_cast<int32_t>(std::min<int64_t>(count, kMaxBuf));
    source->ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    count -= n;
  }
  return result;
}

int64_t TStream::Size() {
  // The size is found by seeking to the end, so the old position is saved first and restored
  // afterwards; callers see no movement.
  int64_t pos = Seek(0, soCurrent);
  int64_t size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

void TStream::SetSize(int64_t) {}

// ---- THandleStream / TFileStream ----

int32_t THandleStream::Read(void* buffer, int32_t count) {
  int32_t n = FileRead(FHandle, buffer, count);
  // A failed read is reported as zero bytes, which ReadBuffer then turns into EReadError for a
  // nonzero count.
  return n < 0 ? 0 : n;
}

int32_t THandleStream::Write(const void* buffer, int32_t count) {
  int32_t n = FileWrite(FHandle, buffer, count);
  return n < 0 ? 0 : n;
}

int64_t THandleStream::Seek(int64_t offset, TSeekOrigin origin) { return FileSeek(FHandle, offset, origin); }

void THandleStream::SetSize(int64_t newSize) {
  // ftruncate does not move the file offset, so this seek is what leaves the position at the new
  // end.
  Seek(newSize, soBeginning);
  if (::ftruncate(FHandle, static_cast<off_t>(newSize)) != 0) throw EStreamError("Stream write error");
}

TFileStream::TFileStream(const std::string& fileName, uint16_t mode) : THandleStream(INVALID_FILE_HANDLE) {
  FFileName = fileName;
  // Comparing against the whole mask requires every bit of fmCreate to be set, not just one of
  // them.
  if ((mode & fmCreate) == fmCreate) {
    FHandle = FileCreate(fileName);
    if (FHandle < 0)
      throw EFCreateError(
          Format("Cannot create file \"%s\". %s", ExpandFileName(fileName), SysErrorMessage(GetLastOSError())));
  } else {
    // Only the low four bits of the mode reach FileOpen; higher bits are dropped here.
    FHandle = FileOpen(fileName, mode & 0x0F);
    if (FHandle < 0)
      throw EFOpenError(
          Format("Cannot open file \"%s\". %s", ExpandFileName(fileName), SysErrorMessage(GetLastOSError())));
  }
}

// Runs only for a fully constructed stream. When the constructor throws, this destructor is
// skipped, so a failed handle is never passed to FileClose.
TFileStream::~TFileStream() { FileClose(FHandle); }

// ---- Memory streams ----

int32_t TCustomMemoryStream::Read(void* buffer, int32_t count) {
  if (FPosition < 0 || count <= 0) return 0;
  // Reads are cut at the end of the data: with size 10, position 8 and count 5, two bytes are
  // copied. A position past the end makes this negative, and the next check returns 0.
  int64_t n = std::min<int64_t>(FSize - FPosition, count);
  if (n <= 0) return 0;
  std::memcpy(buffer, static_cast<char*>(FMemory) + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return static_cast<int32_t>(n);
}

// The position is not clamped and may land outside the data. Read then returns 0, and
// TMemoryStream::Write zero-fills the gap when the position lies past the end.
int64_t TCustomMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  switch (origin) {
    case soBeginning: FPosition = offset; break;
    case soCurrent: FPosition += offset; break;
    case soEnd: FPosition = FSize + offset; break;
  }
  return FPosition;
}

void TCustomMemoryStream::SaveToStream(TStream* stream) {
  if (FSize > 0) stream->WriteBuffer(FMemory, static_cast<int32_t>(FSize));
}

void TCustomMemoryStream::SaveToFile(const std::string& fileName) {
  TFileStream s(fileName, fmCreate);
  SaveToStream(&s);
}

TMemoryStream::~TMemoryStream() { Clear(); }

void TMemoryStream::Clear() {
  std::free(FMemory);
  FMemory = nullptr;
  FCapacity = 0;
  FSize = 0;
  FPosition = 0;
}

void TMemoryStream::SetCapacity(int64_t newCapacity) {
  if (newCapacity == FCapacity) return;
  if (newCapacity <= 0) {
    std::free(FMemory);
    FMemory = nullptr;
    FCapacity = 0;
    return;
  }
  // The result goes into a temporary because a failed realloc leaves the old block allocated;
  // FMemory still owns it when the exception is thrown.
  void* p = std::realloc(FMemory, static_cast<size_t>(newCapacity));
  if (!p) throw EStreamError("Out of memory while expanding memory stream");
  FMemory = p;
  FCapacity = newCapacity;
}

void TMemoryStream::SetSize(int64_t newSize) {
  if (newSize < 0) newSize = 0;
  int64_t old = FSize;
  // Capacity is rounded up to a multiple of 0x2000 (8192), so a size of 8193 reserves 16384 bytes
  // and small growth rarely reallocates.
  if (newSize > FCapacity) SetCapacity((newSize + 0x1FFF) & ~int64_t(0x1FFF));
  // Shrinking keeps the block and its old bytes, and realloc does not clear new ones, so the grown
  // range must be zeroed here.
  if (newSize > old) std::memset(static_cast<char*>(FMemory) + old, 0, static_cast<size_t>(newSize - old));
  FSize = newSize;
  if (FPosition > newSize) FPosition = newSize;
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count) {
  if (FPosition < 0 || count <= 0) return 0;
  int64_t end = FPosition + count;
  if (end > FSize) {
    if (end > FCapacity) SetCapacity((end + 0x1FFF) & ~int64_t(0x1FFF));
    // Fills the hole left by seeking past the end. With size 4, position 10 and count 2, bytes 4
    // to 9 become zero and the size becomes 12. It must run before FSize is updated.
    if (FPosition > FSize) std::memset(static_cast<char*>(FMemory) + FSize, 0, static_cast<size_t>(FPosition - FSize));
    FSize = end;
  }
  std::memcpy(static_cast<char*>(FMemory) + FPosition, buffer, static_cast<size_t>(count));
  FPosition = end;
  return count;
}

void TMemoryStream::LoadFromStream(TStream* stream) {
  stream->SetPosition(0);
  int64_t n = stream->Size();
  // Sizing comes first so that FMemory has room for n bytes. Previous contents are replaced, and
  // the position ends at 0.
  SetSize(n);
  if (n > 0) stream->ReadBuffer(FMemory, static_cast<int32_t>(n));
  FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TFileStream s(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&s);
}

// Accepts nothing, so WriteBuffer with a nonzero count raises EWriteError.
int32_t TPointerStream::Write(const void*, int32_t) { return 0; }

// ---- TStringStream ----

int32_t TStringStream::Read(void* buffer, int32_t count) {
  int64_t size = Size();
  if (FPosition < 0 || count <= 0 || FPosition >= size) return 0;
  int64_t n = std::min<int64_t>(size - FPosition, count);
  std::memcpy(buffer, FDataString.data() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return static_cast<int32_t>(n);
}

int32_t TStringStream::Write(const void* buffer, int32_t count) {
  if (FPosition < 0 || count <= 0) return 0;
  size_t end = static_cast<size_t>(FPosition) + static_cast<size_t>(count);
  // The string grows only when the write runs past its end; otherwise existing characters are
  // overwritten in place and the tail is kept.
  if (end > FDataString.size()) FDataString.resize(end, '\0');
  std::memcpy(FDataString.data() + FPosition, buffer, static_cast<size_t>(count));
  FPosition = static_cast<int64_t>(end);
  return count;
}

int64_t TStringStream::Seek(int64_t offset, TSeekOrigin origin) {
  switch (origin) {
    case soBeginning: FPosition = offset; break;
    case soCurrent: FPosition += offset; break;
    case soEnd: FPosition = Size() + offset; break;
  }
  // Unlike TCustomMemoryStream::Seek, the result is held between 0 and the size: seeking to 20 in
  // a 5-byte string gives 5.
  if (FPosition > Size()) FPosition = Size();
  if (FPosition < 0) FPosition = 0;
  return FPosition;
}

void TStringStream::SetSize(int64_t newSize) {
  FDataString.resize(static_cast<size_t>(newSize < 0 ? 0 : newSize));
  if (FPosition > newSize) FPosition = newSize;
}

std::string TStringStream::ReadString(int32_t count) {
  // Returns what is left when fewer than count bytes remain, and an empty string at the end,
  // rather than throwing.
  int64_t n = std::min<int64_t>(Size() - FPosition, count);
  if (n <= 0) return {};
  std::string r = FDataString.substr(static_cast<size_t>(FPosition), static_cast<size_t>(n));
  FPosition += n;
  return r;
}

void TStringStream::WriteString(const std::string& s) { Write(s.data(), static_cast<int32_t>(s.size())); }

// ---- TResourceStream ----

TResourceStream::TResourceStream(win::HINSTANCE instance, const std::string& resName, const char* resType) {
  Initialize(instance, resName.c_str(), resType, resName);
}

TResourceStream::TResourceStream(win::HINSTANCE instance, int resId, const char* resType) {
  // The id is used for the lookup, while its decimal text serves only the error message.
  Initialize(instance, MakeIntResource(resId), resType, IntToStr(resId));
}

void TResourceStream::Initialize(win::HINSTANCE instance, const char* name, const char* type,
                                 const std::string& shownName) {
  win::HRSRC res = win::FindResourceA(instance, name, type);
  if (!res) throw EResNotFound(Format("Resource %s not found", shownName));
  win::HGLOBAL data = win::LoadResource(instance, res);
  // LockResource yields the address of the resource bytes, which is handed to SetPointer without a
  // copy being made here. A failed load and a failed lock both end in EResNotFound.
  void* p = data ? win::LockResource(data) : nullptr;
  if (!p) throw EResNotFound(Format("Resource %s not found", shownName));
  SetPointer(p, win::SizeofResource(instance, res));
}

// Throws even for a zero count, whereas TPointerStream::Write quietly returns 0.
int32_t TResourceStream::Write(const void*, int32_t) { throw EStreamError("Can't write to a read-only resource stream"); }

}  // namespace vcl
