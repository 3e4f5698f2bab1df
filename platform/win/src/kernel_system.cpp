// Last error, system messages, processes, the environment, names, versions and the stand-in's
// folder settings.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "common/save_file.h"
#include "kernel_internal.h"
#include "win/advapi32.h"
#include "win/com.h"
#include "win/kernel32.h"
#include "win/winnls.h"

// Answers Win32 calls about errors, messages, processes, the environment, names and versions from
// POSIX calls and a set of settings that can be overridden. The settings functions store values in
// one KernelSettings object under g_mutex, and the matching Get calls read them back, working out
// a default from the system where a value is unset. A failing call leaves its reason in a
// per-thread last error, which FormatMessageA can turn into text. g_mutex is not recursive, so a
// function has to release it before it calls another one that locks it.
extern char** environ;

namespace win {

// ---- helpers shared by the sources -------------------------------------------------------------
namespace detail {

// The user id in the name keeps users who share a temporary folder apart. With TMPDIR "/var/tmp/"
// and user id 1000 the result is "/var/tmp/cadbridge-1000". The folder is named here, not created.
std::string StandInRoot() {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp && *tmp ? tmp : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/cadbridge-" + std::to_string(unsigned(getuid()));
}

// stat follows symbolic links, so a link to a folder counts as a folder. A path that cannot be
// examined counts as no folder.
bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Looks at the owner's write bit alone, not at whether this process could write. Folders and
// missing paths are never read-only.
bool IsReadOnly(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR);
}

// Creates each missing level from the left: "/a/b" tries "/a", then "/a/b". Levels made before a
// failure stay in place.
bool MakeFolders(const std::string& path) {
  if (path.empty()) return false;
  if (IsFolder(path)) return true;
  size_t pos = 0;
  while (true) {
    // Searching from pos + 1 steps over a leading slash, so the root itself is never passed to
    // mkdir.
    pos = path.find('/', pos + 1);
    std::string part = path.substr(0, pos);
    // EEXIST is accepted because another process may create the folder between the check and
    // mkdir. If a plain file holds the name instead, the last IsFolder test reports it.
    if (!part.empty() && !IsFolder(part) && ::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    if (pos == std::string::npos) break;
  }
  return IsFolder(path);
}

// "/a/b" gives "/a", "/a" gives "/", and a name without a slash gives an empty string, not ".".
std::string FolderOf(const std::string& path) {
  size_t p = path.rfind('/');
  if (p == std::string::npos) return "";
  return p == 0 ? "/" : path.substr(0, p);
}

// A path that ends in a slash gives an empty name.
std::string FileNameOf(const std::string& path) {
  size_t p = path.rfind('/');
  return p == std::string::npos ? path : path.substr(p + 1);
}

std::string HomeFolder() {
  const char* h = std::getenv("HOME");
  if (h && *h) return h;
  if (const passwd* pw = getpwuid(getuid())) return pw->pw_dir;
  return StandInRoot();
}

// Several errno values share one Win32 code, so the mapping cannot be reversed. ENOENT also covers
// a missing parent folder and still gives ERROR_FILE_NOT_FOUND; ENOTDIR, a non-folder in the
// middle of a path, gives ERROR_PATH_NOT_FOUND.
DWORD ErrorFromErrno(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES: case EPERM: case EROFS: case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE: case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EBUSY: case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EIO: return ERROR_GEN_FAILURE;
    default: return ERROR_GEN_FAILURE;
  }
}

// On failure the last error is set and bytes keeps its old content, because the text is collected
// in a separate stream first. An empty file is a success with empty bytes.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // Falls back to ENOENT when errno is zero, so that a failed open never reports ERROR_SUCCESS.
    SetLastError(ErrorFromErrno(errno ? errno : ENOENT));
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) {
    SetLastError(ERROR_READ_FAULT);
    return false;
  }
  bytes = ss.str();
  return true;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
  // A non-zero result is taken as an errno value and translated for the caller.
  if (int e = cb::SaveFileBytes(path, bytes)) {
    SetLastError(ErrorFromErrno(e));
    return false;
  }
  return true;
}

// Compares without regard to case, one byte at a time, so texts of different length can be refused
// at once. AnsiUpper is asked only for bytes that differ.
bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The casts keep bytes above 0x7F from turning negative where char is signed.
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y && AnsiUpper(x) != AnsiUpper(y)) return false;
  }
  return true;
}

// Changes a to z and leaves other bytes alone, unlike SameText, which folds case through
// AnsiUpper.
std::string UpperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return s;
}

std::string ArgText(const char* s) { return s ? std::string(s) : std::string("(null)"); }

}  // namespace detail

// ---- last error --------------------------------------------------------------------------------
namespace {
// Each thread has its own code, so a failure in one thread cannot overwrite what another is about
// to read. The calls here do not clear it on success, so it has meaning only after a reported
// failure.
thread_local DWORD g_lastError = 0;
}
DWORD GetLastError() { return g_lastError; }
void SetLastError(DWORD code) { g_lastError = code; }

// ---- messages ----------------------------------------------------------------------------------
namespace {

struct Message {
  DWORD code;
  const char* text;
};

// SystemMessage searches this table from the top and takes the first match, so a code should
// appear once. The texts carry no line end; FormatMessageA adds it. A text may hold inserts, as
// the %1 of code 193 shows.
constexpr Message kMessages[] = {
    {0, "The operation completed successfully."},
    {1, "Incorrect function."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {4, "The system cannot open the file."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough storage is available to process this command."},
    {13, "The data is invalid."},
    {14, "Not enough storage is available to complete this operation."},
    {18, "There are no more files."},
    {29, "The system cannot write to the specified device."},
    {30, "The system cannot read from the specified device."},
    {31, "A device attached to the system is not functioning."},
    {32, "The process cannot access the file because it is being used by another process."},
    {38, "Reached the end of the file."},
    {50, "The request is not supported."},
    {80, "The file exists."},
    {87, "The parameter is incorrect."},
    {111, "The file name is too long."},
    {112, "There is not enough space on the disk."},
    {120, "This function is not supported on this system."},
    {122, "The data area passed to a system call is too small."},
    {123, "The filename, directory name, or volume label syntax is incorrect."},
    {126, "The specified module could not be found."},
    {127, "The specified procedure could not be found."},
    {131, "An attempt was made to move the file pointer before the beginning of the file."},
    {145, "The directory is not empty."},
    {161, "The specified path is invalid."},
    {183, "Cannot create a file when that file already exists."},
    {193, "%1 is not a valid Win32 application."},
    {203, "The system could not find the environment option that was entered."},
    {206, "The filename or extension is too long."},
    {234, "More data is available."},
    {259, "No more data is available."},
    {267, "The directory name is invalid."},
    {299, "Only part of a ReadProcessMemory or WriteProcessMemory request was completed."},
    {487, "Attempt to access invalid address."},
    {998, "Invalid access to memory location."},
    {1004, "Invalid flags."},
    {1009, "The configuration registry database is corrupt."},
    {1010, "The configuration registry key is invalid."},
    {1011, "The configuration registry key could not be opened."},
    {1012, "The configuration registry key could not be read."},
    {1013, "The configuration registry key could not be written."},
    {1018, "Illegal operation attempted on a registry key that has been marked for deletion."},
    {1113, "No mapping for the Unicode character exists in the target multi-byte code page."},
    {1410, "Class already exists."},
    {1812, "The specified image file did not contain a resource section."},
    {1813, "The specified resource type cannot be found in the image file."},
    {1814, "The specified resource name cannot be found in the image file."},
    {0x80004001, "Not implemented"},
    {0x80004002, "No such interface supported"},
    {0x80004003, "Invalid pointer"},
    {0x80004004, "Operation aborted"},
    {0x80004005, "Unspecified error"},
    {0x8000FFFF, "Catastrophic failure"},
};

// The result points into kMessages and must not be freed; an unknown code gives null.
const char* SystemMessage(DWORD code) {
  // 0x80070005 becomes 5 and so finds "Access is denied." Codes such as 0x80004005 do not have the
  // 0x8007 upper half and are looked up whole.
  if ((code & 0xFFFF0000) == 0x80070000) code &= 0xFFFF;  // HRESULT of a Win32 code
  for (const auto& m : kMessages)
    if (m.code == code) return m.text;
  return nullptr;
}

// Replaces the inserts of a message; `arg(n)` answers insert n (1-based).
template <class Arg>
std::string Expand(const std::string& fmt, Arg arg) {
  std::string out;
  for (size_t i = 0; i < fmt.size(); ++i) {
    char c = fmt[i];
    // A percent sign that ends the text has nothing to introduce and is copied as it is.
    if (c != '%' || i + 1 >= fmt.size()) {
      out.push_back(c);
      continue;
    }
    char d = fmt[++i];
    if (d >= '1' && d <= '9') {
      int n = d - '0';
      // Insert numbers have one or two digits, so "%12" is insert 12, not insert 1 followed by the
      // digit 2.
      if (i + 1 < fmt.size() && fmt[i + 1] >= '0' && fmt[i + 1] <= '9') n = n * 10 + (fmt[++i] - '0');
      std::string spec = "s";
      // An insert may carry a printf format between exclamation marks. In "%1!04d!" spec becomes
      // "04d" and i moves to the closing mark. Without a closing mark the first one stays ordinary
      // text and the insert is read as a string.
      if (i + 1 < fmt.size() && fmt[i + 1] == '!') {
        size_t end = fmt.find('!', i + 2);
        if (end != std::string::npos) {
          spec = fmt.substr(i + 2, end - i - 2);
          i = end;
        }
      }
      DWORD_PTR v = arg(n);
      char buf[64];
      // Text is appended directly and does not pass through buf, so its length is not limited to
      // 63 characters.
      if (spec.find('s') != std::string::npos) {
        out += v ? reinterpret_cast<const char*>(v) : "(null)";
      } else {
        std::string f = "%" + spec;
        // The pointer-sized argument is narrowed to int or unsigned, because snprintf reads that
        // width for %d, %u and %x.
        if (spec.back() == 'd' || spec.back() == 'i') std::snprintf(buf, sizeof buf, f.c_str(), int(v));
        else std::snprintf(buf, sizeof buf, f.c_str(), unsigned(v));
        out += buf;
      }
    } else if (d == '0') {
      // "%0" ends the message: whatever follows it is dropped and no line end is added.
      break;
    } else if (d == 'n') {
      out += "\r\n";
    } else {
      out.push_back(d);  // %% %. %! and the like
    }
  }
  return out;
}

}  // namespace

// A request for zero bytes still allocates one, so null always means failure.
HLOCAL LocalAlloc(UINT uFlags, size_t uBytes) {
  void* p = (uFlags & LMEM_ZEROINIT) ? std::calloc(uBytes ? uBytes : 1, 1) : std::malloc(uBytes ? uBytes : 1);
  if (!p) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return p;
}

// Releases what LocalAlloc returned, including a buffer that FormatMessageA allocated. Null is
// accepted, since free ignores it.
HLOCAL LocalFree(HLOCAL hMem) {
  std::free(hMem);
  return nullptr;
}

// Picks the template, fills in the inserts, then delivers the text. The result is the length
// without the terminator, and 0 means failure. A template passed in source wins when both source
// flags are given; the language argument is ignored.
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD id, DWORD, LPSTR buffer, DWORD size, va_list* args) {
  std::string fmt;
  if (flags & FORMAT_MESSAGE_FROM_STRING) {
    if (!source) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    fmt = static_cast<const char*>(source);
  } else if (flags & FORMAT_MESSAGE_FROM_SYSTEM) {
    const char* m = SystemMessage(id);
    if (!m) {
      SetLastError(ERROR_MR_MID_NOT_FOUND);
      return 0;
    }
    fmt = std::string(m) + "\r\n";
  } else {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return 0;
  }
  std::string text;
  // Without arguments the template is delivered untouched, so even "%n" stays as written.
  if ((flags & FORMAT_MESSAGE_IGNORE_INSERTS) || !args) {
    text = fmt;
  } else if (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) {
    auto* array = reinterpret_cast<const DWORD_PTR*>(args);
    text = Expand(fmt, [&](int n) { return array[n - 1]; });
  } else {
    // A va_list can only be read forwards, so arguments already read are kept. For "%2 %1" the
    // first insert reads two arguments and the second is answered from taken[0].
    std::vector<DWORD_PTR> taken;
    va_list copy;
    // Reading from a copy leaves the caller's own list where it was.
    va_copy(copy, *args);
    text = Expand(fmt, [&](int n) {
      while (int(taken.size()) < n) taken.push_back(va_arg(copy, DWORD_PTR));
      return taken[size_t(n - 1)];
    });
    va_end(copy);
  }
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // In this mode size is a minimum: a text of 10 characters gets 11 bytes with size 0 and 64
    // bytes with size 64.
    size_t n = std::max<size_t>(text.size() + 1, size);
    auto* p = static_cast<char*>(LocalAlloc(LMEM_ZEROINIT, n));
    if (!p) return 0;
    // buffer is here the address of the caller's pointer, not a text buffer. The caller owns the
    // new block and returns it with LocalFree.
    std::memcpy(p, text.c_str(), text.size() + 1);
    *reinterpret_cast<char**>(buffer) = p;
    return DWORD(text.size());
  }
  // The terminator must fit as well: 10 characters need a size of 11. Nothing is written when they
  // do not fit.
  if (!buffer || size < text.size() + 1) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return DWORD(text.size());
}

// ---- processes ---------------------------------------------------------------------------------
HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }
DWORD GetCurrentProcessId() { return DWORD(getpid()); }
DWORD GetCurrentThreadId() { return DWORD(gettid()); }

// Ends this process at once, without exit handlers or destructors of static objects.
BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode) {
  if (hProcess != GetCurrentProcess()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // _exit discards buffered output, so the C++ and C streams have to be flushed first.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  ::_exit(int(uExitCode));
}

// Unlike TerminateProcess this goes through std::exit, so exit handlers and destructors of static
// objects still run.
void ExitProcess(UINT uExitCode) {
  std::cout.flush();
  std::exit(int(uExitCode));
}

namespace {

// The initial values double as the state after Reset. An empty folder, computer or user name means
// unset, and its getter then works out a default.
struct KernelSettings {
  std::string windowsDir;
  std::string systemDir;
  DWORD major = 5, minor = 1, build = 2600;
  std::string csd = "Service Pack 3";
  std::string computer;
  std::string user;
  // A separate flag, because an empty command line is a valid setting and cannot also mean unset.
  bool commandLineSet = false;
  std::string commandLine;
};

// Guards the settings object and the command line buffer. Settings() does not lock, so its callers
// must.
std::mutex g_mutex;
KernelSettings& Settings() {
  static KernelSettings s;
  return s;
}

// Rebuilds one command line from the NUL-separated arguments Linux keeps for the process. Gives an
// empty text if they cannot be read.
std::string RealCommandLine() {
  std::string raw;
  if (!detail::ReadWholeFile("/proc/self/cmdline", raw)) return "";
  std::string out;
  size_t start = 0;
  while (start < raw.size()) {
    size_t end = raw.find('\0', start);
    // The last argument may lack its NUL, in which case it runs to the end of the data.
    if (end == std::string::npos) end = raw.size();
    std::string arg = raw.substr(start, end - start);
    if (!out.empty()) out.push_back(' ');
    // An argument with blanks or quotes is wrapped in quotes, and an empty one becomes "" so that
    // it does not vanish from the line.
    if (arg.empty() || arg.find_first_of(" \t\"") != std::string::npos) {
      out.push_back('"');
      for (char c : arg) {
        if (c == '"') out.push_back('\\');
        out.push_back(c);
      }
      out.push_back('"');
    } else {
      out += arg;
    }
    start = end + 1;
  }
  return out;
}

UINT CopyFolder(const std::string& path, LPSTR buf, UINT size) {
  // The result tells success from failure. For a path of 2 characters a size of 3 returns 2, while
  // a size of 2 copies nothing and returns 3, the size needed.
  if (size <= path.size() || !buf) return UINT(path.size() + 1);
  std::memcpy(buf, path.c_str(), path.size() + 1);
  return UINT(path.size());
}

}  // namespace

// The returned pointer refers to a shared buffer that callers do not free. It can become invalid
// when a later call finds a different command line.
LPSTR GetCommandLineA() {
  static std::string line;
  static std::vector<char> buffer;
  std::lock_guard<std::mutex> lock(g_mutex);
  std::string want = Settings().commandLineSet ? Settings().commandLine : RealCommandLine();
  // The comparison uses line and not the buffer, so text that a caller has edited in place
  // survives until the command line itself changes.
  if (buffer.empty() || line != want) {
    line = want;
    buffer.assign(line.begin(), line.end());
    buffer.push_back('\0');
  }
  return buffer.data();
}

// ---- environment -------------------------------------------------------------------------------
static const char* FindEnv(const char* name) {
  // An exact match wins over one that differs in case. Otherwise the first entry in environ that
  // matches is taken, so "Path" finds PATH.
  if (const char* v = std::getenv(name)) return v;
  size_t n = std::strlen(name);
  for (char** e = environ; e && *e; ++e) {
    // Entries without an equals sign are skipped; the length test keeps a name from matching a
    // longer one that starts with it.
    const char* eq = std::strchr(*e, '=');
    if (eq && size_t(eq - *e) == n && detail::SameText(std::string(*e, n), name)) return eq + 1;
  }
  return nullptr;
}

DWORD GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize) {
  if (!lpName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char* v = FindEnv(lpName);
  if (!v) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  size_t len = std::strlen(v);
  // A missing or short buffer returns the size with the terminator; a successful copy returns the
  // length without it. An empty value therefore also returns 0, but does not set
  // ERROR_ENVVAR_NOT_FOUND.
  if (!lpBuffer || nSize <= len) return DWORD(len + 1);
  std::memcpy(lpBuffer, v, len + 1);
  return DWORD(len);
}

BOOL SetEnvironmentVariableA(LPCSTR lpName, LPCSTR lpValue) {
  if (!lpName || !*lpName || std::strchr(lpName, '=')) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A null value removes the variable, while an empty string keeps it with an empty value. setenv
  // and unsetenv match the exact case of the name, unlike FindEnv.
  int r = lpValue ? ::setenv(lpName, lpValue, 1) : ::unsetenv(lpName);
  if (r != 0) {
    SetLastError(detail::ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

DWORD ExpandEnvironmentStringsA(LPCSTR lpSrc, LPSTR lpDst, DWORD nSize) {
  if (!lpSrc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string src = lpSrc, out;
  for (size_t i = 0; i < src.size(); ++i) {
    if (src[i] == '%') {
      size_t end = src.find('%', i + 1);
      // Two adjacent percent signs enclose no name, so they are copied as text.
      if (end != std::string::npos && end > i + 1) {
        std::string name = src.substr(i + 1, end - i - 1);
        if (const char* v = FindEnv(name.c_str())) {
          // The value is appended as it stands; percent signs inside it are not expanded again.
          out += v;
          i = end;
          continue;
        }
      }
    }
    // After an unknown name only its opening percent sign is copied, and the closing one may open
    // the next name. With HOME set to /h and NOPE unset, "a%NOPE%HOME%" becomes "a%NOPE/h".
    out.push_back(src[i]);
  }
  // The size with the terminator is returned whether or not the text was copied, so a caller
  // compares it with nSize.
  DWORD need = DWORD(out.size() + 1);
  if (lpDst && nSize >= need) std::memcpy(lpDst, out.c_str(), need);
  return need;
}

// ---- names and versions ------------------------------------------------------------------------
BOOL GetComputerNameA(LPSTR lpBuffer, DWORD* nSize) {
  if (!nSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string name;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    name = Settings().computer;
  }
  if (name.empty()) {
    // The zeroed array and the length of one less keep the name terminated even when gethostname
    // cuts it.
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) std::strcpy(host, "LOCALHOST");
    name = host;
    // The default name is the host name up to its first dot, in upper case and cut to the Windows
    // limit: "ws7.local" gives "WS7". A name from SetComputerName is used as it was set.
    name = name.substr(0, name.find('.'));
    name = detail::UpperAscii(name.substr(0, MAX_COMPUTERNAME_LENGTH));
  }
  // On failure the size counts the terminator, on success it does not: "WS7" reports 4, then 3.
  if (!lpBuffer || *nSize <= name.size()) {
    *nSize = DWORD(name.size() + 1);
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  std::memcpy(lpBuffer, name.c_str(), name.size() + 1);
  *nSize = DWORD(name.size());
  return TRUE;
}

BOOL GetUserNameA(LPSTR lpBuffer, DWORD* pcbBuffer) {
  if (!pcbBuffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string name = settings::UserName();
  // Unlike GetComputerNameA, both outcomes report the size with the terminator, so "ann" gives 4
  // either way.
  if (!lpBuffer || *pcbBuffer <= name.size()) {
    *pcbBuffer = DWORD(name.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(lpBuffer, name.c_str(), name.size() + 1);
  *pcbBuffer = DWORD(name.size() + 1);
  return TRUE;
}

// Callers pass these sizes in dwOSVersionInfoSize, and GetVersionExA tells the two structures
// apart by them, so the layouts must not drift.
static_assert(sizeof(OSVERSIONINFOA) == 148);
static_assert(sizeof(OSVERSIONINFOEXA) == 156);

BOOL GetVersionExA(OSVERSIONINFOA* info) {
  if (!info || (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA) &&
                info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXA))) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  const KernelSettings& s = Settings();
  info->dwMajorVersion = s.major;
  info->dwMinorVersion = s.minor;
  info->dwBuildNumber = s.build;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  // Copying at most one byte less than the field, after clearing it, keeps a long text terminated.
  std::strncpy(info->szCSDVersion, s.csd.c_str(), sizeof info->szCSDVersion - 1);
  if (info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXA)) {
    auto* ex = reinterpret_cast<OSVERSIONINFOEXA*>(info);
    WORD sp = 0;
    // The number follows the 13 characters of "Service Pack ", so "Service Pack 3" gives 3. A text
    // of another form gives 0.
    if (s.csd.rfind("Service Pack ", 0) == 0) sp = WORD(std::atoi(s.csd.c_str() + 13));
    ex->wServicePackMajor = sp;
    ex->wServicePackMinor = 0;
    ex->wSuiteMask = 0x0100;  // VER_SUITE_SINGLEUSERTS
    ex->wProductType = VER_NT_WORKSTATION;
    ex->wReserved = 0;
  }
  return TRUE;
}

// Multiplies in 64 bits and rounds to the nearest, halves away from zero: 7 * 1 / 2 gives 4 and -7
// * 1 / 2 gives -4. A zero divisor or a result outside int returns -1, which is also a possible
// true result.
int MulDiv(int nNumber, int nNumerator, int nDenominator) {
  if (nDenominator == 0) return -1;
  long long p = static_cast<long long>(nNumber) * nNumerator;
  long long d = nDenominator;
  // Moving the sign to the product leaves a positive divisor, so adding d / 2 rounds correctly
  // below.
  if (d < 0) {
    p = -p;
    d = -d;
  }
  long long q = p >= 0 ? (p + d / 2) / d : -((-p + d / 2) / d);
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return static_cast<int>(q);
}

DWORD GetVersion() {
  std::lock_guard<std::mutex> lock(g_mutex);
  const KernelSettings& s = Settings();
  // Packs the build into the high word, the minor version into the second byte and the major into
  // the lowest. Version 5.1 build 2600 gives 0x0A280105. The mask 0x7FFF keeps the top bit clear,
  // which marks the NT family.
  return (s.build & 0x7FFF) << 16 | (s.minor & 0xFF) << 8 | (s.major & 0xFF);
}

// ---- Windows and system folders ----------------------------------------------------------------
UINT GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) { return CopyFolder(settings::WindowsDirectory(), lpBuffer, uSize); }
UINT GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize) { return CopyFolder(settings::SystemDirectory(), lpBuffer, uSize); }

namespace settings {

// The path is stored without being checked or created. An empty path brings the default back.
void SetWindowsDirectory(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Settings().windowsDir = path;
}

void SetSystemDirectory(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Settings().systemDir = path;
}

std::string WindowsDirectory() {
  std::string dir;
  {
    // The lock ends before any folder is created, so file system work does not hold up other
    // threads.
    std::lock_guard<std::mutex> lock(g_mutex);
    dir = Settings().windowsDir;
  }
  if (!dir.empty()) return dir;
  dir = detail::StandInRoot() + "/WINDOWS";
  // The outcome is ignored: the path is returned even if the folder could not be made.
  detail::MakeFolders(dir);
  return dir;
}

std::string SystemDirectory() {
  std::string dir;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    dir = Settings().systemDir;
  }
  if (!dir.empty()) return dir;
  // Builds on the current Windows folder, so setting that one alone moves this one too. The call
  // locks g_mutex itself, which is why the lock above must already be released.
  dir = WindowsDirectory() + "/system32";
  detail::MakeFolders(dir);
  return dir;
}

void SetVersion(DWORD major, DWORD minor, DWORD build, const std::string& csdVersion) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Settings().major = major;
  Settings().minor = minor;
  Settings().build = build;
  // GetVersionExA also derives the service pack number from this text.
  Settings().csd = csdVersion;
}

void SetComputerName(const std::string& name) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Settings().computer = name;
}

void SetUserName(const std::string& name) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Settings().user = name;
}

std::string UserName() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!Settings().user.empty()) return Settings().user;
  }
  // The account entry lies in storage that a later lookup may overwrite; the name is copied into
  // the returned string at once.
  if (const passwd* pw = getpwuid(geteuid())) return pw->pw_name;
  const char* u = std::getenv("USER");
  return u && *u ? u : "User";
}

void SetCommandLine(const std::string& commandLine) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Settings().commandLineSet = true;
  Settings().commandLine = commandLine;
}

void Reset() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Assigning a new object restores every setting together, including fields added later.
    Settings() = KernelSettings{};
  }
  SetErrorMode(0);
  detail::ResetLocale();
  detail::ResetShell();
  detail::ResetRecorded();
}

}  // namespace settings
}  // namespace win
