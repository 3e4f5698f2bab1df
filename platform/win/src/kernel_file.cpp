// Files, folders and their search over POSIX calls, with the case-insensitive path lookup.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kernel_internal.h"
#include "win/kernel32.h"

namespace win {
namespace {

// Provides Win32-style file, folder and search calls on top of POSIX. Names that must be found on
// disk first go through ResolvePathCase, which maps a spelling with the wrong letter case to the
// entry that exists. Open files and searches live in one mutex-guarded table keyed by HANDLE, from
// which later calls fetch the object and CloseHandle removes it. Failures are generally translated
// from errno into a Win32 code for SetLastError.
bool SameNameAscii(const char* a, const std::string& b) {
  size_t n = std::strlen(a);
  if (n != b.size()) return false;
  for (size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x + 32);
    if (y >= 'A' && y <= 'Z') y = char(y + 32);
    if (x != y) return false;
  }
  return true;
}

// Folds only A to Z, independent of locale, so the bytes of multi-byte characters pass through
// unchanged.
std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return s;
}

// Uses lstat, so a symbolic link counts as existing even when its target does not.
bool LExists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// An empty dir means "relative to the current directory", so no slash is put in front of the name,
// which would make it absolute.
std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// Kernel objects behind HANDLEs.
struct KObject {
  // The table destroys objects through this base, and Get relies on dynamic_cast; both need a
  // virtual member here.
  virtual ~KObject() = default;
};
struct FileObject : KObject {
  int fd = -1;
  bool canRead = false;
  bool canWrite = false;
  bool deleteOnClose = false;
  std::string path;
  // Closing the handle is what triggers the delete: the descriptor is closed first, then the
  // stored path is unlinked.
  ~FileObject() override {
    if (fd >= 0) ::close(fd);
    if (deleteOnClose) ::unlink(path.c_str());
  }
};
// A snapshot of the matches taken when the search starts, so files added or removed later do not
// disturb it. next indexes the entry that FindNextFileA returns next.
struct FindObject : KObject {
  std::vector<WIN32_FIND_DATAA> entries;
  size_t next = 0;
};

// Guards both the handle table and g_nextHandle; hold it for every access to either.
std::mutex g_handleMutex;
std::map<HANDLE, std::unique_ptr<KObject>>& Handles() {
  static std::map<HANDLE, std::unique_ptr<KObject>> handles;
  return handles;
}
// Only ever grows, in steps of 4 (0x100, 0x104, ...), so a closed handle's value is not soon given
// to another object and stale use fails the lookup.
uintptr_t g_nextHandle = 0x100;

HANDLE AddHandle(std::unique_ptr<KObject> obj) {
  std::lock_guard<std::mutex> lock(g_handleMutex);
  HANDLE h = reinterpret_cast<HANDLE>(g_nextHandle);
  g_nextHandle += 4;
  Handles()[h] = std::move(obj);
  return h;
}

// Returns null both for an unknown handle and for one of another kind, so a search handle given to
// ReadFile is rejected. The lock covers only the lookup: the table keeps ownership, and the
// pointer is valid only until that handle is closed.
template <class T>
T* Get(HANDLE h) {
  std::lock_guard<std::mutex> lock(g_handleMutex);
  auto it = Handles().find(h);
  if (it == Handles().end()) return nullptr;
  return dynamic_cast<T*>(it->second.get());
}

FileObject* GetFile(HANDLE h) {
  FileObject* f = Get<FileObject>(h);
  if (!f) SetLastError(ERROR_INVALID_HANDLE);
  return f;
}

// FILETIME counts 100 ns ticks from 1601, so Unix seconds are shifted to that epoch before
// scaling. Unix time 0 gives 116444736000000000 ticks, and 250 ns adds 2. Times before 1970 also
// work, since the unsigned sum wraps back into range.
FILETIME ToFileTime(const timespec& ts) {
  uint64_t t = (uint64_t(ts.tv_sec) + 11644473600ULL) * 10000000ULL + uint64_t(ts.tv_nsec) / 100;
  FILETIME ft;
  ft.dwLowDateTime = DWORD(t);
  ft.dwHighDateTime = DWORD(t >> 32);
  return ft;
}

// Read-only is derived from the owner's write bit alone; group and other bits play no part.
DWORD AttributesOf(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY | ((st.st_mode & S_IWUSR) ? 0 : FILE_ATTRIBUTE_READONLY);
  DWORD a = FILE_ATTRIBUTE_ARCHIVE;
  if (!(st.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
  return a;
}

// Matches greedily with one level of backtracking. On a mismatch after a '*', the pattern returns
// to just behind that star and the star swallows one more character. For "*.txt" and "a.txt.txt",
// the first ".txt" matches but text remains, so the star grows until it covers "a.txt". Only the
// latest star needs remembering.
bool WildMatch(const char* p, const char* s) {
  // Case-insensitive * and ? over ASCII.
  const char* star = nullptr;
  const char* after = nullptr;
  while (*s) {
    char pc = *p, sc = *s;
    if (pc >= 'A' && pc <= 'Z') pc = char(pc + 32);
    if (sc >= 'A' && sc <= 'Z') sc = char(sc + 32);
    if (pc == '*') {
      star = p++;
      after = s;
    } else if (pc == '?' || (pc && pc == sc)) {
      ++p;
      ++s;
    } else if (star) {
      p = star + 1;
      s = ++after;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  return *p == 0;
}

// Separates "the folder is there but the file is not" from "the folder itself is missing". A path
// without a folder part refers to the current directory and so reports ERROR_FILE_NOT_FOUND.
DWORD MissingError(const std::string& path) {
  std::string dir = detail::FolderOf(path);
  return dir.empty() || detail::IsFolder(dir) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// Follows the Win32 length convention: the length without the terminator on success, or the size
// needed with it when the buffer is null or too small, in which case nothing is written. "/tmp/"
// with n = 6 returns 5; with n = 5 it returns 6. Callers can therefore detect success by comparing
// the result with the string's length.
DWORD CopyPathOut(const std::string& s, LPSTR buf, DWORD n) {
  if (!buf || n <= s.size()) return DWORD(s.size() + 1);
  std::memcpy(buf, s.c_str(), s.size() + 1);
  return DWORD(s.size());
}

std::string CurrentDir() {
  std::vector<char> buf(4096);
  while (!::getcwd(buf.data(), buf.size())) {
    // ERANGE means the buffer was too small and is worth a retry; any other failure falls back to
    // a relative ".".
    if (errno != ERANGE) return ".";
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

// Works on the text alone, without touching the named file or following links. "/a/./b/../c/"
// becomes "/a/c/": empty and "." parts are dropped, ".." removes the part before it, and a
// trailing slash is kept. A ".." at the root is ignored, and the result always starts with '/'.
std::string FullPath(const std::string& name) {
  std::string abs = !name.empty() && name[0] == '/' ? name : Join(CurrentDir(), name);
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= abs.size()) {
    size_t end = abs.find('/', start);
    if (end == std::string::npos) end = abs.size();
    std::string part = abs.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (const auto& p : parts) out += "/" + p;
  if (out.empty()) out = "/";
  if (name.size() > 1 && name.back() == '/' && out != "/") out += "/";
  return out;
}

}  // namespace

// Walks the path component by component, replacing each one that does not exist as spelled by an
// entry that differs only in ASCII case. With "/data/Logs" on disk, "/DATA/logs/New.txt" gives
// "/data/Logs/New.txt": the missing last part keeps the caller's spelling, so new files are
// created under the right folder. A path that exists exactly is returned unchanged.
std::string ResolvePathCase(const std::string& path) {
  if (path.empty() || LExists(path)) return path;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  std::string cur = path[0] == '/' ? "/" : "";
  size_t i = path[0] == '/' ? 1 : 0;
  // Joins the prefix resolved so far with the untouched components from index from onward; this is
  // the result whenever the walk cannot continue.
  auto rest = [&](size_t from) {
    std::string r = cur;
    for (size_t k = from; k < parts.size(); ++k) {
      if (!r.empty() && r.back() != '/') r += "/";
      r += parts[k];
    }
    return r;
  };
  for (; i < parts.size(); ++i) {
    const std::string& comp = parts[i];
    // These components have no case to correct. Empty ones come from doubled slashes or from a
    // slash at the end.
    if (comp.empty() || comp == "." || comp == "..") {
      if (comp.empty() && i + 1 == parts.size()) return rest(i);  // trailing '/'
      cur = cur.empty() ? comp : Join(cur, comp);
      if (comp.empty()) continue;
      continue;
    }
    std::string cand = Join(cur, comp);
    if (LExists(cand)) {
      cur = cand;
      continue;
    }
    // An empty cur means the path is relative and nothing has been consumed yet, so the current
    // directory is listed.
    DIR* d = ::opendir(cur.empty() ? "." : cur.c_str());
    if (!d) return rest(i);
    std::vector<std::string> hits;
    while (dirent* e = ::readdir(d))
      if (SameNameAscii(e->d_name, comp)) hits.push_back(e->d_name);
    ::closedir(d);
    if (hits.empty()) return rest(i);
    // readdir order is arbitrary, so sorting makes the choice repeatable when several names differ
    // only by case. Byte order puts capitals first: "LOG" wins over "Log" and "log".
    std::sort(hits.begin(), hits.end());
    cur = Join(cur, hits.front());
  }
  return cur;
}

// Opens or creates a file and registers it in the handle table. Existence is checked before the
// open because open alone would not tell whether the file was already there, which decides several
// error codes and the last-error value on success. The unnamed parameters have no effect.
HANDLE CreateFileA(LPCSTR lpFileName, DWORD access, DWORD, SECURITY_ATTRIBUTES*, DWORD disposition, DWORD flags,
                   HANDLE) {
  if (!lpFileName || !*lpFileName) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::string path = ResolvePathCase(lpFileName);
  bool read = access & (GENERIC_READ | GENERIC_ALL | 0x0001);
  bool write = access & (GENERIC_WRITE | GENERIC_ALL | 0x0002 | 0x0004);
  // When neither read nor write was requested the file is still opened O_RDONLY, but canRead stays
  // false, so ReadFile refuses the handle while size queries work.
  int oflags = O_CLOEXEC | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
  switch (disposition) {
    // O_EXCL makes the open itself fail if the file appears after the stat below, so two creators
    // cannot both succeed.
    case CREATE_NEW: oflags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: oflags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: oflags |= O_CREAT; break;
    case TRUNCATE_EXISTING:
      if (!write) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      oflags |= O_TRUNC;
      break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  struct stat st;
  bool existed = ::stat(path.c_str(), &st) == 0;
  if (existed && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  if (existed && disposition == CREATE_NEW) {
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
  }
  // Checked explicitly because a privileged process could open a read-only file regardless of its
  // mode. CREATE_ALWAYS and TRUNCATE_EXISTING count as changes since they discard the contents.
  if (existed && (write || disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) &&
      !(st.st_mode & S_IWUSR)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // The mode applies only if the file is created, and only to later opens, so a new read-only file
  // can still be written through this handle.
  mode_t mode = (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  int fd = ::open(path.c_str(), oflags, mode);
  if (fd < 0) {
    int e = errno;
    SetLastError(e == ENOENT ? MissingError(path) : e == EEXIST ? ERROR_FILE_EXISTS : detail::ErrorFromErrno(e));
    return INVALID_HANDLE_VALUE;
  }
  auto f = std::make_unique<FileObject>();
  f->fd = fd;
  f->canRead = read;
  f->canWrite = write;
  f->path = path;
  f->deleteOnClose = (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0;
  HANDLE h = AddHandle(std::move(f));
  // Set last so that nothing overwrites it. A successful open also reports ERROR_ALREADY_EXISTS
  // when CREATE_ALWAYS or OPEN_ALWAYS met an existing file, which lets the caller tell opening
  // from creating.
  SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                       : ERROR_SUCCESS);
  return h;
}

// Repeats read until n bytes have arrived or the file ends. End of file is not an error: the call
// returns TRUE with a smaller count, possibly 0.
BOOL ReadFile(HANDLE h, LPVOID buf, DWORD n, DWORD* done, OVERLAPPED*) {
  if (done) *done = 0;
  FileObject* f = GetFile(h);
  if (!f) return FALSE;
  if (!f->canRead) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (n && !buf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD total = 0;
  while (total < n) {
    ssize_t r = ::read(f->fd, static_cast<char*>(buf) + total, n - total);
    if (r < 0) {
      // A signal interrupted the call before any data was transferred, so it is simply repeated.
      if (errno == EINTR) continue;
      SetLastError(detail::ErrorFromErrno(errno));
      // Bytes read before the failure are already in the buffer, so their count is still reported.
      if (done) *done = total;
      return FALSE;
    }
    if (r == 0) break;
    total += DWORD(r);
  }
  if (done) *done = total;
  return TRUE;
}

// write may accept fewer bytes than offered, so the loop continues from the first unwritten byte.
// If it fails midway, done holds the number already written.
BOOL WriteFile(HANDLE h, LPCVOID buf, DWORD n, DWORD* done, OVERLAPPED*) {
  if (done) *done = 0;
  FileObject* f = GetFile(h);
  if (!f) return FALSE;
  if (!f->canWrite) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (n && !buf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD total = 0;
  while (total < n) {
    ssize_t r = ::write(f->fd, static_cast<const char*>(buf) + total, n - total);
    if (r < 0) {
      if (errno == EINTR) continue;
      SetLastError(detail::ErrorFromErrno(errno));
      if (done) *done = total;
      return FALSE;
    }
    total += DWORD(r);
  }
  if (done) *done = total;
  return TRUE;
}

BOOL CloseHandle(HANDLE h) {
  // The current-process handle is not an entry in the table, so closing it succeeds without a
  // lookup.
  if (h == GetCurrentProcess()) return TRUE;
  // Declared outside the locked block so that the object is destroyed on return, after the mutex
  // is released; closing and unlinking a file can be slow and would otherwise hold up every other
  // handle call.
  std::unique_ptr<KObject> obj;
  {
    std::lock_guard<std::mutex> lock(g_handleMutex);
    auto it = Handles().find(h);
    if (it == Handles().end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    obj = std::move(it->second);
    Handles().erase(it);
  }
  return TRUE;
}

DWORD GetFileSize(HANDLE h, DWORD* high) {
  FileObject* f = GetFile(h);
  struct stat st;
  if (!f || ::fstat(f->fd, &st) != 0) {
    if (f) SetLastError(detail::ErrorFromErrno(errno));
    return INVALID_FILE_SIZE;
  }
  uint64_t size = uint64_t(st.st_size);
  if (high) *high = DWORD(size >> 32);
  // A size whose low half equals INVALID_FILE_SIZE looks like a failure, so the last error is
  // cleared to let callers tell the two apart.
  SetLastError(ERROR_SUCCESS);
  return DWORD(size);
}

DWORD SetFilePointer(HANDLE h, LONG lo, LONG* high, DWORD method) {
  FileObject* f = GetFile(h);
  if (!f) return INVALID_SET_FILE_POINTER;
  // With high given, the two halves form one signed 64-bit distance: high = -1 and lo = -16
  // combine to -16. Without it, lo is sign-extended by itself.
  int64_t dist = high ? int64_t((uint64_t(uint32_t(*high)) << 32) | uint32_t(lo)) : int64_t(lo);
  int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
  if (whence < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  // The target is worked out as an absolute offset first, so one before the start of the file can
  // be reported as ERROR_NEGATIVE_SEEK instead of a general lseek error.
  off_t base = whence == SEEK_SET ? 0 : ::lseek(f->fd, 0, whence);
  if (base + dist < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  off_t pos = ::lseek(f->fd, off_t(base + dist), SEEK_SET);
  if (pos < 0) {
    SetLastError(detail::ErrorFromErrno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  if (high) *high = LONG(uint64_t(pos) >> 32);
  // Cleared because the low half of a valid position may equal INVALID_SET_FILE_POINTER.
  SetLastError(ERROR_SUCCESS);
  return DWORD(uint64_t(pos));
}

// Makes the current position the file's length: data beyond it is cut off, and if the position
// lies past the end the file grows with zero bytes.
BOOL SetEndOfFile(HANDLE h) {
  FileObject* f = GetFile(h);
  if (!f) return FALSE;
  off_t pos = ::lseek(f->fd, 0, SEEK_CUR);
  if (pos < 0 || ::ftruncate(f->fd, pos) != 0) {
    // A handle opened without write access gets ERROR_ACCESS_DENIED whatever errno ftruncate
    // chose.
    SetLastError(f->canWrite ? detail::ErrorFromErrno(errno) : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE h) {
  FileObject* f = GetFile(h);
  if (!f) return FALSE;
  // fsync gives EINVAL for descriptors that do not support syncing; there is nothing to flush
  // then, so it counts as success.
  if (::fsync(f->fd) != 0 && errno != EINVAL) {
    SetLastError(detail::ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL DeleteFileA(LPCSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string path = ResolvePathCase(name);
  // unlink depends on the folder's permissions, not the file's, so it would happily remove a
  // read-only file; the Win32 refusal has to be made here.
  if (detail::IsFolder(path) || detail::IsReadOnly(path)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (::unlink(path.c_str()) != 0) {
    SetLastError(errno == ENOENT ? MissingError(path) : detail::ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

// Holds the whole file in memory while copying. The source's permission bits are applied
// afterwards, so a read-only file gives a read-only copy; a failing chmod does not fail the copy.
static bool CopyBytes(const std::string& from, const std::string& to) {
  std::string bytes;
  if (!detail::ReadWholeFile(from, bytes)) return false;
  if (!detail::WriteFileAtomically(to, bytes)) return false;
  struct stat st;
  if (::stat(from.c_str(), &st) == 0) ::chmod(to.c_str(), st.st_mode & 07777);
  return true;
}

BOOL MoveFileExA(LPCSTR existing, LPCSTR target, DWORD flags) {
  if (!existing || !target) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string from = ResolvePathCase(existing);
  std::string to = ResolvePathCase(target);
  if (!LExists(from)) {
    SetLastError(MissingError(from));
    return FALSE;
  }
  // rename silently replaces an existing target, so the conditions for overwriting must be checked
  // beforehand. A path moved onto itself skips them and succeeds.
  if (LExists(to) && from != to) {
    if (!(flags & MOVEFILE_REPLACE_EXISTING) || detail::IsFolder(to)) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return FALSE;
    }
    if (detail::IsReadOnly(to)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
  }
  if (::rename(from.c_str(), to.c_str()) == 0) return TRUE;
  // rename cannot cross file systems. A file is copied instead, and the source is removed only
  // after the copy succeeded; a folder falls through to the error below.
  if (errno == EXDEV && !detail::IsFolder(from)) {
    if (CopyBytes(from, to) && ::unlink(from.c_str()) == 0) return TRUE;
    return FALSE;
  }
  SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : detail::ErrorFromErrno(errno));
  return FALSE;
}

BOOL MoveFileA(LPCSTR existing, LPCSTR target) { return MoveFileExA(existing, target, MOVEFILE_COPY_ALLOWED); }

BOOL CopyFileA(LPCSTR existing, LPCSTR target, BOOL failIfExists) {
  if (!existing || !target) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string from = ResolvePathCase(existing);
  std::string to = ResolvePathCase(target);
  if (!detail::Exists(from) || detail::IsFolder(from)) {
    SetLastError(detail::IsFolder(from) ? ERROR_ACCESS_DENIED : MissingError(from));
    return FALSE;
  }
  if (detail::Exists(to)) {
    if (failIfExists) {
      SetLastError(ERROR_FILE_EXISTS);
      return FALSE;
    }
    if (detail::IsFolder(to) || detail::IsReadOnly(to)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
  }
  // FolderOf gives an empty string for a bare file name, which stands for the current directory.
  // Checking the folder here lets a missing one be reported as ERROR_PATH_NOT_FOUND before any
  // data is read.
  if (!detail::IsFolder(detail::FolderOf(to).empty() ? "." : detail::FolderOf(to))) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  return CopyBytes(from, to) ? TRUE : FALSE;
}

DWORD GetFileAttributesA(LPCSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  std::string path = ResolvePathCase(name);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    SetLastError(errno == ENOENT ? MissingError(path) : detail::ErrorFromErrno(errno));
    return INVALID_FILE_ATTRIBUTES;
  }
  return AttributesOf(st);
}

BOOL SetFileAttributesA(LPCSTR name, DWORD attrs) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string path = ResolvePathCase(name);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    SetLastError(MissingError(path));
    return FALSE;
  }
  mode_t mode = st.st_mode & 07777;
  // Only the read-only flag has an effect. Setting it removes every write bit, while clearing it
  // restores just the owner's: 0666 becomes 0444 and then 0644.
  mode = (attrs & FILE_ATTRIBUTE_READONLY) ? mode & ~mode_t(0222) : mode | S_IWUSR;
  if (::chmod(path.c_str(), mode) != 0) {
    SetLastError(detail::ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL CreateDirectoryA(LPCSTR name, SECURITY_ATTRIBUTES*) {
  if (!name || !*name) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  // If a folder differing only in case exists, the path resolves to it and mkdir fails with
  // EEXIST, so no second folder with a similar name appears.
  std::string path = ResolvePathCase(name);
  if (::mkdir(path.c_str(), 0777) != 0) {
    SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : errno == ENOENT ? ERROR_PATH_NOT_FOUND
                                                                          : detail::ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string path = ResolvePathCase(name);
  if (::rmdir(path.c_str()) != 0) {
    SetLastError(errno == ENOTDIR ? ERROR_DIRECTORY : detail::ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

// Collects all matches up front, returns the first and stores the rest for FindNextFileA. A search
// with no usable match fails and creates no handle.
HANDLE FindFirstFileA(LPCSTR lpFileName, WIN32_FIND_DATAA* data) {
  if (!lpFileName || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string pattern = lpFileName;
  std::string folder = detail::FolderOf(pattern);
  std::string mask = detail::FileNameOf(pattern);
  if (mask.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // On Windows "*.*" also matches names without a dot, whereas WildMatch would insist on one.
  if (mask == "*.*") mask = "*";
  // Only the folder needs resolving; the mask is matched without regard to case anyway.
  std::string dir = folder.empty() ? "." : ResolvePathCase(folder);
  DIR* d = ::opendir(dir.c_str());
  if (!d) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d))
    if (WildMatch(mask.c_str(), e->d_name)) names.push_back(e->d_name);
  ::closedir(d);
  // Windows lists no "." and ".." entries in a root folder.
  bool root = dir == "/";
  names.erase(std::remove_if(names.begin(), names.end(),
                             [&](const std::string& n) { return root && (n == "." || n == ".."); }),
              names.end());
  // Orders names without regard to case, then by raw bytes, so "README" comes before "Readme" and
  // the result does not depend on readdir order.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    std::string la = LowerAscii(a), lb = LowerAscii(b);
    return la != lb ? la < lb : a < b;
  });
  auto find = std::make_unique<FindObject>();
  for (const auto& n : names) {
    struct stat st;
    // stat follows links, so a dangling link, or a file deleted since the listing, is left out.
    if (::stat(Join(dir, n).c_str(), &st) != 0) continue;
    WIN32_FIND_DATAA fd{};
    fd.dwFileAttributes = AttributesOf(st);
    fd.ftCreationTime = ToFileTime(st.st_ctim);
    fd.ftLastAccessTime = ToFileTime(st.st_atim);
    fd.ftLastWriteTime = ToFileTime(st.st_mtim);
    if (!S_ISDIR(st.st_mode)) {
      fd.nFileSizeHigh = DWORD(uint64_t(st.st_size) >> 32);
      fd.nFileSizeLow = DWORD(uint64_t(st.st_size));
    }
    // The structure was zeroed and at most MAX_PATH - 1 bytes are copied, so a longer name is cut
    // but still terminated.
    std::strncpy(fd.cFileName, n.c_str(), MAX_PATH - 1);
    find->entries.push_back(fd);
  }
  if (find->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *data = find->entries[0];
  find->next = 1;
  SetLastError(ERROR_SUCCESS);
  return AddHandle(std::move(find));
}

BOOL FindNextFileA(HANDLE h, WIN32_FIND_DATAA* data) {
  FindObject* f = Get<FindObject>(h);
  if (!f || !data) {
    SetLastError(f ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (f->next >= f->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *data = f->entries[f->next++];
  return TRUE;
}

BOOL FindClose(HANDLE h) {
  // Checked first because CloseHandle accepts any kind of handle and would close an open file here
  // too.
  if (!Get<FindObject>(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return CloseHandle(h);
}

DWORD GetTempPathA(DWORD n, LPSTR buf) {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = tmp && *tmp ? tmp : "/tmp";
  // Callers append a file name directly, so the result must end with a slash.
  if (dir.back() != '/') dir += "/";
  return CopyPathOut(dir, buf, n);
}

// A nonzero uUnique only builds the name, without checking or creating the file. With zero, a free
// number is searched for and an empty file is created to reserve the name. The number used is
// returned, and 0 means failure.
UINT GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName) {
  if (!lpPathName || !lpTempFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string dir = ResolvePathCase(lpPathName);
  std::string prefix = lpPrefixString ? std::string(lpPrefixString).substr(0, 3) : "";
  auto nameOf = [&](UINT u) {
    char hex[16];
    // Only the low 16 bits enter the name: prefix "abcdef" and 0x12345 give "abc2345.tmp".
    std::snprintf(hex, sizeof hex, "%X", u & 0xFFFF);
    return Join(dir, prefix + hex + ".tmp");
  };
  std::string path;
  UINT unique = uUnique;
  if (uUnique) {
    path = nameOf(uUnique);
  } else {
    // The process id mixed with a stack address spreads the starting points, so that processes
    // sharing a folder seldom try the same names.
    UINT start = UINT(::getpid() ^ (uintptr_t(&start) >> 4)) & 0xFFFF;
    for (UINT k = 0; k < 0x10000; ++k) {
      // Wraps within 16 bits and replaces 0 by 1, because 0 as a return value means failure.
      UINT u = ((start + k) & 0xFFFF) ? (start + k) & 0xFFFF : 1;
      std::string p = nameOf(u);
      // O_EXCL tests and claims the name in one step, so no other process can take it in between.
      int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        ::close(fd);
        path = p;
        unique = u;
        break;
      }
      // EEXIST means the number is taken and the next is tried; any other error would recur for
      // every name, so the search stops.
      if (errno != EEXIST) {
        SetLastError(errno == ENOENT ? ERROR_DIRECTORY : detail::ErrorFromErrno(errno));
        return 0;
      }
    }
    if (path.empty()) {
      SetLastError(ERROR_FILE_EXISTS);
      return 0;
    }
  }
  // The buffer comes without a length, so the caller must provide MAX_PATH bytes, terminator
  // included.
  if (path.size() >= MAX_PATH) {
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return 0;
  }
  std::memcpy(lpTempFileName, path.c_str(), path.size() + 1);
  return unique;
}

DWORD GetCurrentDirectoryA(DWORD n, LPSTR buf) { return CopyPathOut(CurrentDir(), buf, n); }

BOOL SetCurrentDirectoryA(LPCSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string path = ResolvePathCase(name);
  if (::chdir(path.c_str()) != 0) {
    SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : errno == ENOTDIR ? ERROR_DIRECTORY
                                                                           : detail::ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

DWORD GetLongPathNameA(LPCSTR shortPath, LPSTR longPath, DWORD n) {
  if (!shortPath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string path = ResolvePathCase(shortPath);
  if (!detail::Exists(path)) {
    SetLastError(MissingError(path));
    return 0;
  }
  return CopyPathOut(path, longPath, n);
}

// No separate short names exist here, so the existing path is returned in its normal form.
DWORD GetShortPathNameA(LPCSTR longPath, LPSTR shortPath, DWORD n) { return GetLongPathNameA(longPath, shortPath, n); }

DWORD GetFullPathNameA(LPCSTR name, DWORD n, LPSTR buf, LPSTR* filePart) {
  if (filePart) *filePart = nullptr;
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  std::string full = FullPath(name);
  DWORD r = CopyPathOut(full, buf, n);
  // The length matches only if the path was really copied; otherwise buf may be null or hold no
  // path. A path ending in a slash names no file, so filePart stays null.
  if (r == full.size() && filePart && full.back() != '/') *filePart = buf + full.rfind('/') + 1;
  return r;
}

DWORD SearchPathA(LPCSTR lpPath, LPCSTR lpFileName, LPCSTR lpExtension, DWORD n, LPSTR buf, LPSTR* filePart) {
  if (filePart) *filePart = nullptr;
  if (!lpFileName || !*lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string name = lpFileName;
  // The extension is added only if the last component has no dot: "tools.d/run" with ".exe"
  // becomes "tools.d/run.exe". Without a slash, rfind's npos + 1 wraps to 0 and the whole name is
  // examined.
  if (lpExtension && name.find('.', name.rfind('/') + 1) == std::string::npos) name += lpExtension;
  std::vector<std::string> dirs;
  if (name.find('/') != std::string::npos) {
    // A name containing a slash is not searched for; the single empty entry makes the loop below
    // try it as given.
    dirs.push_back("");
  } else {
    std::string list;
    if (lpPath) {
      list = lpPath;
    } else {
      char exe[MAX_PATH] = {};
      // Without lpPath the order is the program's folder, the current directory, the system and
      // Windows directories, then PATH. The first match wins, so this order decides which file is
      // found.
      if (GetModuleFileNameA(nullptr, exe, MAX_PATH)) dirs.push_back(detail::FolderOf(exe));
      dirs.push_back(CurrentDir());
      dirs.push_back(settings::SystemDirectory());
      dirs.push_back(settings::WindowsDirectory());
      const char* p = std::getenv("PATH");
      list = p ? p : "";
    }
    size_t start = 0;
    while (start <= list.size() && !list.empty()) {
      size_t end = list.find(':', start);
      if (end == std::string::npos) end = list.size();
      // Empty pieces are skipped, so "/usr/bin::/bin" yields two folders.
      if (end > start) dirs.push_back(list.substr(start, end - start));
      start = end + 1;
    }
  }
  for (const auto& dir : dirs) {
    std::string path = ResolvePathCase(dir.empty() ? name : Join(dir, name));
    if (detail::Exists(path) && !detail::IsFolder(path)) {
      std::string full = FullPath(path);
      DWORD r = CopyPathOut(full, buf, n);
      if (r == full.size() && filePart) *filePart = buf + full.rfind('/') + 1;
      // The search ends at the first file found even if the buffer is too small; the caller then
      // receives the size needed.
      return r;
    }
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return 0;
}

}  // namespace win
