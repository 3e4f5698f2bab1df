// Reading and writing the own process's memory, page protection and the instruction cache.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <mutex>
#include <vector>

#include "win/kernel32.h"

namespace win {
namespace {

struct Mapping {
  uintptr_t start, end;
  int prot;
};

// A hexadecimal field of a mappings line; `at` moves past it.
bool HexField(const char*& at, const char* end, uintptr_t& out) {
  const auto r = std::from_chars(at, end, out, 16);
  if (r.ec != std::errc()) return false;
  at = r.ptr;
  return true;
}

// One line of /proc/self/maps ("start-end perms ..."); false when it is not one.
bool ParseMapping(const char* line, const char* end, Mapping& m) {
  const char* p = line;
  if (!HexField(p, end, m.start) || p == end || *p++ != '-' || !HexField(p, end, m.end)) return false;
  if (end - p < 4 || *p++ != ' ') return false;
  m.prot = (p[0] == 'r' ? PROT_READ : 0) | (p[1] == 'w' ? PROT_WRITE : 0) | (p[2] == 'x' ? PROT_EXEC : 0);
  return true;
}

// The mappings that cover [from, to) without a gap, or nothing. The mappings file is read in
// large chunks and only as far as the range.
std::vector<Mapping> Covering(uintptr_t from, uintptr_t to) {
  std::vector<Mapping> hit;
  const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return hit;
  char buffer[16384];
  size_t held = 0;
  uintptr_t at = from;
  bool done = false, covered = false;
  while (!done) {
    const ssize_t got = ::read(fd, buffer + held, sizeof buffer - held);
    if (got < 0 && errno == EINTR) continue;
    const bool last = got <= 0;
    if (!last) held += size_t(got);
    // whole lines (and at the end what is left)
    char* line = buffer;
    char* const stop = buffer + held;
    for (;;) {
      char* nl = static_cast<char*>(std::memchr(line, '\n', size_t(stop - line)));
      if (!nl && !(last && line < stop)) break;
      Mapping m;
      if (ParseMapping(line, nl ? nl : stop, m) && m.end > at) {
        if (m.start > at) {
          done = true;  // the lines are sorted by address: the range has a gap
          break;
        }
        hit.push_back(m);
        at = m.end;
        if (at >= to) {
          covered = done = true;
          break;
        }
      }
      line = nl ? nl + 1 : stop;
      if (!nl) break;
    }
    if (last) break;
    held = size_t(stop - line);
    std::memmove(buffer, line, held);
    if (held == sizeof buffer) break;  // a line longer than the buffer: not a mappings file
  }
  ::close(fd);
  if (!covered) hit.clear();
  return hit;
}

// Writes through the process's memory file, which reaches pages without write access the way a
// debugger does, so no protection has to change. Only within one page: a write either happens
// whole or not at all. False when the file refuses it (not mapped, or a kernel that forbids it).
bool WriteThroughMemoryFile(void* base, const void* buffer, size_t n, uintptr_t page) {
  const auto from = reinterpret_cast<uintptr_t>(base);
  if (from / page != (from + n - 1) / page) return false;
  const int fd = ::open("/proc/self/mem", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ssize_t put;
  do put = ::pwrite(fd, buffer, n, off_t(from));
  while (put < 0 && errno == EINTR);
  ::close(fd);
  return put == ssize_t(n);
}

bool IsSelf(HANDLE h) {
  if (h == GetCurrentProcess()) return true;
  SetLastError(ERROR_INVALID_HANDLE);
  return false;
}

int ProtFromPage(DWORD p) {
  switch (p & 0xFF) {
    case PAGE_NOACCESS: return PROT_NONE;
    case PAGE_READONLY: return PROT_READ;
    case PAGE_READWRITE: case PAGE_WRITECOPY: return PROT_READ | PROT_WRITE;
    case PAGE_EXECUTE: return PROT_EXEC;
    case PAGE_EXECUTE_READ: return PROT_READ | PROT_EXEC;
    case PAGE_EXECUTE_READWRITE: case 0x80: return PROT_READ | PROT_WRITE | PROT_EXEC;
    default: return -1;
  }
}

DWORD PageFromProt(int prot) {
  bool r = prot & PROT_READ, w = prot & PROT_WRITE, x = prot & PROT_EXEC;
  if (x) return w ? PAGE_EXECUTE_READWRITE : r ? PAGE_EXECUTE_READ : PAGE_EXECUTE;
  return w ? PAGE_READWRITE : r ? PAGE_READONLY : PAGE_NOACCESS;
}

std::mutex g_mutex;

}  // namespace

BOOL WriteProcessMemory(HANDLE hProcess, LPVOID base, LPCVOID buffer, size_t n, size_t* written) {
  if (written) *written = 0;
  if (!IsSelf(hProcess)) return FALSE;
  if (n == 0) return TRUE;
  if (!base || !buffer) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
  if (WriteThroughMemoryFile(base, buffer, n, page)) {
    __builtin___clear_cache(static_cast<char*>(base), static_cast<char*>(base) + n);
    if (written) *written = n;
    return TRUE;
  }
  auto from = reinterpret_cast<uintptr_t>(base), to = from + n;
  std::vector<Mapping> maps = Covering(from, to);
  if (maps.empty()) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  // Lift the protection where it is missing, copy, then put every protection back.
  std::vector<Mapping> lifted;
  bool ok = true;
  for (const Mapping& m : maps) {
    if (m.prot & PROT_WRITE) continue;
    uintptr_t a = std::max(from, m.start) & ~(page - 1);
    uintptr_t b = std::min(to, m.end);
    b = (b + page - 1) & ~(page - 1);
    if (::mprotect(reinterpret_cast<void*>(a), b - a, m.prot | PROT_WRITE | PROT_READ) != 0) {
      ok = false;
      break;
    }
    lifted.push_back({a, b, m.prot});
  }
  if (ok) std::memcpy(base, buffer, n);
  for (const Mapping& m : lifted) ::mprotect(reinterpret_cast<void*>(m.start), m.end - m.start, m.prot);
  if (!ok) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  __builtin___clear_cache(static_cast<char*>(base), static_cast<char*>(base) + n);
  if (written) *written = n;
  return TRUE;
}

BOOL ReadProcessMemory(HANDLE hProcess, LPCVOID base, LPVOID buffer, size_t n, size_t* read) {
  if (read) *read = 0;
  if (!IsSelf(hProcess)) return FALSE;
  if (n == 0) return TRUE;
  auto from = reinterpret_cast<uintptr_t>(base);
  std::vector<Mapping> maps = base && buffer ? Covering(from, from + n) : std::vector<Mapping>{};
  for (const Mapping& m : maps) {
    if (!(m.prot & PROT_READ)) maps.clear();
    if (maps.empty()) break;
  }
  if (maps.empty()) {
    SetLastError(ERROR_PARTIAL_COPY);
    return FALSE;
  }
  std::memcpy(buffer, base, n);
  if (read) *read = n;
  return TRUE;
}

BOOL FlushInstructionCache(HANDLE hProcess, LPCVOID base, size_t n) {
  if (!IsSelf(hProcess)) return FALSE;
  if (base && n)
    __builtin___clear_cache(const_cast<char*>(static_cast<const char*>(base)),
                            const_cast<char*>(static_cast<const char*>(base)) + n);
  return TRUE;
}

BOOL VirtualProtect(LPVOID address, size_t n, DWORD newProtect, DWORD* oldProtect) {
  int prot = ProtFromPage(newProtect);
  if (!address || n == 0 || prot < 0 || !oldProtect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
  uintptr_t a = reinterpret_cast<uintptr_t>(address) & ~(page - 1);
  uintptr_t b = (reinterpret_cast<uintptr_t>(address) + n + page - 1) & ~(page - 1);
  std::vector<Mapping> maps = Covering(a, b);
  if (maps.empty()) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  if (::mprotect(reinterpret_cast<void*>(a), b - a, prot) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  *oldProtect = PageFromProt(maps.front().prot);
  return TRUE;
}

BOOL DisableThreadLibraryCalls(HMODULE hLibModule) {
  if (!hLibModule) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

}  // namespace win
