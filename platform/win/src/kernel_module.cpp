// Modules over dlopen/dlsym/dladdr, modules registered in process, resources and the error mode.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "kernel_internal.h"
#include "win/kernel32.h"
#include "win/winnls.h"

namespace win {
namespace {

// Presents shared libraries, modules registered in memory and their resources through
// Windows-style module calls. A handle is the address of a Module record in one process-wide list,
// so calls turn it back into a record by searching that list. Loading looks for an existing record
// first, then searches folders and goes through Open, which matches a loader reference with a
// count in the record; FreeLibrary gives such references back. A resource is first found, then
// loaded or sized through its entry's address. The public functions that use the list, its records
// or the chosen executable hold one recursive lock meanwhile.
bool IsIntResource(const void* p) { return (reinterpret_cast<ULONG_PTR>(p) >> 16) == 0; }

// Entries sit in a std::list because their addresses are handed out as HRSRC values; adding
// another entry must not move them.
struct Resource {
  std::string type;  // "#12" for numbers, upper case for names
  std::string name;
  std::shared_ptr<std::vector<BYTE>> data;
};

struct Module {
  std::string name;      // registered name, or the loaded file's path
  std::string fileName;  // GetModuleFileNameA
  bool registered = false;
  bool executable = false;
  void* dl = nullptr;
  // Loader references taken by LoadLibrary calls. Registered modules, the executable and records
  // made from an address start at 0, and FreeLibrary closes nothing while it is 0.
  int loads = 0;
  std::map<std::string, void*> symbols;
  std::list<Resource> resources;
  std::vector<std::shared_ptr<std::vector<BYTE>>> retired;  // replaced data stays valid
};

// Recursive because dlopen and dlclose can run a library's own start-up or exit code, which may
// call back into these functions on the same thread.
std::recursive_mutex& Lock() {
  static std::recursive_mutex m;
  return m;
}
// The list owns the records through unique_ptr, so a record keeps its address, and with it its
// handle, until it is removed.
std::list<std::unique_ptr<Module>>& Modules() {
  static std::list<std::unique_ptr<Module>> modules;
  return modules;
}
// Registered module that poses as the program, or null for the real one. It points into Modules(),
// so it must not outlive that record.
Module* g_standIn = nullptr;
thread_local std::string g_loadError;
std::atomic<UINT> g_errorMode{0};

HMODULE ToHandle(Module* m) { return reinterpret_cast<HMODULE>(m); }

// Compares addresses without reading through h, so a value that is not in the list gives null. The
// caller holds the lock.
Module* FromHandle(HMODULE h) {
  for (auto& m : Modules())
    if (ToHandle(m.get()) == h) return m.get();
  return nullptr;
}

// Falls back to the text as given when realpath fails, for example because the file does not
// exist.
std::string RealPath(const std::string& p) {
  char buf[PATH_MAX];
  return ::realpath(p.c_str(), buf) ? std::string(buf) : p;
}

// readlink writes no terminator, so the string is built from the returned length. The result is
// kept for later calls and is empty on failure.
std::string ExePath() {
  static const std::string path = [] {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
  }();
  return path;
}

// The record is made on the first request. It keeps the handle of dlopen(nullptr), through which
// GetProcAddress reaches the program's global symbols.
Module* RealExecutable() {
  for (auto& m : Modules())
    if (m->executable) return m.get();
  auto m = std::make_unique<Module>();
  m->executable = true;
  m->dl = ::dlopen(nullptr, RTLD_NOW);
  m->name = m->fileName = ExePath();
  Modules().push_back(std::move(m));
  return Modules().back().get();
}

Module* Executable() { return g_standIn ? g_standIn : RealExecutable(); }

// Modules whose name matches `want` (a bare name, or a path when `byPath`).
Module* FindLoaded(const std::string& want, bool byPath) {
  // Looks for a dot after the last slash only, so "/a.b/foo" also tries "/a.b/foo.dll". Without a
  // slash, npos + 1 wraps to 0 and the whole name is searched.
  std::string alt = want.find('.', want.rfind('/') + 1) == std::string::npos ? want + ".dll" : want;
  for (auto& m : Modules()) {
    if (m->executable) continue;
    const std::string& n = byPath ? m->name : detail::FileNameOf(m->name);
    if (detail::SameText(n, want) || detail::SameText(n, alt)) return m.get();
  }
  return nullptr;
}

// dlopen returns the same handle for a library that is already loaded, so this finds its record
// even when it was reached by another path.
Module* ByDlHandle(void* dl) {
  for (auto& m : Modules())
    if (!m->registered && m->dl == dl) return m.get();
  return nullptr;
}

Module* Open(const std::string& path) {
  std::string resolved = ResolvePathCase(path);
  if (!detail::Exists(resolved)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  void* dl = ::dlopen(resolved.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!dl) {
    const char* why = ::dlerror();
    g_loadError = why ? why : "cannot load " + resolved;
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  g_loadError.clear();
  Module* m = ByDlHandle(dl);
  // The dlopen above already took one more loader reference; the count must follow it or
  // FreeLibrary would drop the record too early.
  if (m) {
    ++m->loads;
    return m;
  }
  auto fresh = std::make_unique<Module>();
  fresh->dl = dl;
  fresh->name = fresh->fileName = RealPath(resolved);
  fresh->loads = 1;
  Modules().push_back(std::move(fresh));
  return Modules().back().get();
}

// The order decides which file wins: folder of the posing executable, folder of the real one,
// system folder, Windows folder, current folder, then PATH.
std::vector<std::string> SearchFolders() {
  std::vector<std::string> dirs;
  std::string exe = Executable()->fileName;
  if (exe.find('/') != std::string::npos) dirs.push_back(detail::FolderOf(exe));
  if (g_standIn && !ExePath().empty()) dirs.push_back(detail::FolderOf(ExePath()));
  dirs.push_back(settings::SystemDirectory());
  dirs.push_back(settings::WindowsDirectory());
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd)) dirs.push_back(cwd);
  if (const char* path = std::getenv("PATH")) {
    std::string p = path;
    size_t start = 0;
    while (start <= p.size()) {
      size_t end = p.find(':', start);
      if (end == std::string::npos) end = p.size();
      // Empty PATH parts are skipped: "/bin::/opt" adds "/bin" and "/opt".
      if (end > start) dirs.push_back(p.substr(start, end - start));
      start = end + 1;
    }
  }
  return dirs;
}

// Brings the two ways of writing an id to one key: the number 12 and the text "#12" both become
// "#12". Other names are upper-cased, so lookups ignore case.
std::string ResourceKey(LPCSTR id) {
  if (IsIntResource(id)) return "#" + std::to_string(reinterpret_cast<ULONG_PTR>(id) & 0xFFFF);
  std::string s = id;
  if (s.size() > 1 && s[0] == '#' && std::all_of(s.begin() + 1, s.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return "#" + std::to_string(std::stoul(s.substr(1)) & 0xFFFF);
  for (char& c : s) c = char(AnsiUpper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::string LoadLibraryErrorText() { return g_loadError; }

UINT SetErrorMode(UINT uMode) { return g_errorMode.exchange(uMode); }
UINT GetErrorMode() { return g_errorMode.load(); }

HMODULE LoadLibraryExA(LPCSTR lpLibFileName, HANDLE, DWORD) {
  if (!lpLibFileName || !*lpLibFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> lock(Lock());
  std::string name = lpLibFileName;
  if (name.find('/') != std::string::npos) {
    // A registered module is returned as it is. A file already loaded goes on to Open instead,
    // which adds its reference.
    if (Module* m = FindLoaded(name, true); m && m->registered) return ToHandle(m);
    std::string file = detail::FileNameOf(name);
    // The extension is added only when the last part has no dot and no file exists under the name
    // as given.
    if (file.find('.') == std::string::npos && !detail::Exists(ResolvePathCase(name))) name += ".dll";
    Module* m = Open(name);
    return m ? ToHandle(m) : nullptr;
  }
  if (Module* m = FindLoaded(name, false)) {
    if (!m->registered) {
      // Opening the file again raises the loader's count, so that each counted load has a dlclose
      // to match it.
      void* again = ::dlopen(m->fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (again) ++m->loads;
    }
    return ToHandle(m);
  }
  bool noExt = name.find('.') == std::string::npos;
  for (const std::string& dir : SearchFolders()) {
    for (const std::string& candidate : {name, noExt ? name + ".dll" : std::string()}) {
      if (candidate.empty()) continue;
      std::string path = ResolvePathCase(dir + "/" + candidate);
      if (!detail::Exists(path) || detail::IsFolder(path)) continue;
      // The first existing file decides the result. If it cannot be loaded, the call fails without
      // trying later folders.
      Module* m = Open(path);
      return m ? ToHandle(m) : nullptr;
    }
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

HMODULE LoadLibraryA(LPCSTR lpLibFileName) { return LoadLibraryExA(lpLibFileName, nullptr, 0); }

BOOL FreeLibrary(HMODULE h) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  Module* m = FromHandle(h);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // There is no loader reference to give back here, so the call succeeds and the handle stays
  // usable.
  if (m->registered || m->executable || m->loads == 0) return TRUE;
  // Copied first because removing the record destroys m, while dlclose still needs the loader
  // handle.
  void* dl = m->dl;
  if (--m->loads == 0) {
    Modules().remove_if([m](const std::unique_ptr<Module>& p) { return p.get() == m; });
  }
  ::dlclose(dl);
  return TRUE;
}

FARPROC GetProcAddress(HMODULE h, LPCSTR name) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  Module* m = h ? FromHandle(h) : Executable();
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A small value in place of a name is an ordinal. Symbols are kept by name, so ordinals are
  // reported as not found.
  if (!name || IsIntResource(name)) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void* p = nullptr;
  if (m->registered) {
    auto it = m->symbols.find(name);
    if (it != m->symbols.end()) p = it->second;
  } else if (m->dl) {
    p = ::dlsym(m->dl, name);
  }
  if (!p) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(p);
}

HMODULE GetModuleHandleA(LPCSTR lpModuleName) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  if (!lpModuleName) return ToHandle(Executable());
  std::string name = lpModuleName;
  bool byPath = name.find('/') != std::string::npos;
  // Records of loaded files hold resolved paths, so a path is resolved before comparing. The
  // second try uses the text as given, which is how registered names are stored.
  if (Module* m = FindLoaded(byPath ? RealPath(ResolvePathCase(name)) : name, byPath)) return ToHandle(m);
  if (byPath)
    if (Module* m = FindLoaded(name, true)) return ToHandle(m);
  std::string exe = Executable()->fileName;
  // FindLoaded skips the real executable, so its name is compared separately. No reference is
  // added by this function.
  if (detail::SameText(byPath ? exe : detail::FileNameOf(exe), name)) return ToHandle(Executable());
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

BOOL GetModuleHandleExA(DWORD flags, LPCSTR lpModuleName, HMODULE* phModule) {
  if (!phModule) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *phModule = nullptr;
  if (!(flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS)) {
    *phModule = GetModuleHandleA(lpModuleName);
    return *phModule ? TRUE : FALSE;
  }
  std::lock_guard<std::recursive_mutex> lock(Lock());
  // With this flag lpModuleName is an address inside a module, not text; dladdr tells which file
  // it belongs to.
  Dl_info info{};
  if (!::dladdr(lpModuleName, &info) || !info.dli_fname) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  std::string file = RealPath(info.dli_fname);
  // An address in the program itself gives the real executable's record, even while a registered
  // module poses as the executable.
  if (file == RealPath(ExePath())) {
    *phModule = ToHandle(RealExecutable());
    return TRUE;
  }
  // RTLD_NOLOAD yields a handle only if the library is already loaded. It still adds a reference,
  // which is closed again below.
  void* dl = ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  if (!dl) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  Module* m = ByDlHandle(dl);
  if (!m) {
    auto fresh = std::make_unique<Module>();
    fresh->dl = dl;
    fresh->name = fresh->fileName = file;
    Modules().push_back(std::move(fresh));
    m = Modules().back().get();
  }
  ::dlclose(dl);  // the record holds no reference of its own
  *phModule = ToHandle(m);
  return TRUE;
}

DWORD GetModuleFileNameA(HMODULE h, LPSTR buf, DWORD size) {
  std::string name;
  {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    Module* m = h ? FromHandle(h) : Executable();
    if (!m) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    // Copied under the lock, since another thread could remove the record afterwards.
    name = m->fileName;
  }
  if (!buf || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // A name of 10 characters needs size 11. With size 10 the caller gets 9 characters and a
  // terminator, and the return value is 10.
  if (name.size() >= size) {
    std::memcpy(buf, name.data(), size - 1);
    buf[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(buf, name.c_str(), name.size() + 1);
  SetLastError(ERROR_SUCCESS);
  return DWORD(name.size());
}

HMODULE RegisterModule(const char* name, std::map<std::string, void*> symbols) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  std::string n = name ? name : "";
  for (auto& m : Modules()) {
    // Registering a known name again swaps its symbols but keeps the handle and the resources.
    if (m->registered && detail::SameText(m->name, n)) {
      m->symbols = std::move(symbols);
      return ToHandle(m.get());
    }
  }
  auto m = std::make_unique<Module>();
  m->registered = true;
  m->name = m->fileName = n;
  m->symbols = std::move(symbols);
  Modules().push_back(std::move(m));
  return ToHandle(Modules().back().get());
}

void UnregisterModule(HMODULE module) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  Module* m = FromHandle(module);
  if (!m || !m->registered) return;
  // Must come before the removal, or g_standIn would point to a destroyed record.
  if (g_standIn == m) g_standIn = nullptr;
  Modules().remove_if([m](const std::unique_ptr<Module>& p) { return p.get() == m; });
}

void SetExecutableModule(HMODULE module) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  Module* m = module ? FromHandle(module) : nullptr;
  // Null, an unknown handle or a module loaded from a file brings back the real executable.
  g_standIn = m && m->registered ? m : nullptr;
}

// ---- resources ---------------------------------------------------------------------------------
void RegisterResource(HMODULE module, LPCSTR lpType, LPCSTR lpName, const void* data, DWORD size) {
  if (!lpType || !lpName) return;
  std::lock_guard<std::recursive_mutex> lock(Lock());
  Module* m = module ? FromHandle(module) : Executable();
  if (!m) return;
  // The bytes are copied, so the caller may release its buffer. Null data gives an empty resource
  // whatever the size says.
  auto bytes = std::make_shared<std::vector<BYTE>>(static_cast<const BYTE*>(data),
                                                   static_cast<const BYTE*>(data) + (data ? size : 0));
  std::string type = ResourceKey(lpType), name = ResourceKey(lpName);
  for (auto& r : m->resources) {
    if (r.type == type && r.name == name) {
      // The entry keeps its address, so an HRSRC found earlier now leads to the new bytes.
      // Pointers from LoadResource still see the old ones, which live as long as the module.
      m->retired.push_back(r.data);
      r.data = bytes;
      return;
    }
  }
  m->resources.push_back(Resource{type, name, bytes});
}

// The name comes before the type here, the reverse of RegisterResource. The last error tells apart
// a module without resources, an unknown type and an unknown name.
HRSRC FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) {
  if (!lpName || !lpType) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> lock(Lock());
  Module* m = hModule ? FromHandle(hModule) : Executable();
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (m->resources.empty()) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  std::string type = ResourceKey(lpType), name = ResourceKey(lpName);
  bool typeSeen = false;
  for (auto& r : m->resources) {
    if (r.type != type) continue;
    typeSeen = true;
    if (r.name == name) return reinterpret_cast<HRSRC>(&r);
  }
  SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

// Checks h against the addresses of this module's entries before use, so an HRSRC from another
// module is refused. The caller holds the lock.
static Resource* FindEntry(HMODULE hModule, HRSRC h) {
  Module* m = hModule ? FromHandle(hModule) : Executable();
  if (!m || !h) return nullptr;
  for (auto& r : m->resources)
    if (reinterpret_cast<HRSRC>(&r) == h) return &r;
  return nullptr;
}

HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  Resource* r = FindEntry(hModule, hResInfo);
  if (!r) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  // An empty vector may have a null data pointer, which a caller would take for failure; this byte
  // gives it a valid address.
  static BYTE empty = 0;
  return r->data->empty() ? static_cast<HGLOBAL>(&empty) : static_cast<HGLOBAL>(r->data->data());
}

DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  Resource* r = FindEntry(hModule, hResInfo);
  if (!r) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return 0;
  }
  return DWORD(r->data->size());
}

// LoadResource already returned the address of the bytes, so there is nothing left to lock.
LPVOID LockResource(HGLOBAL hResData) { return hResData; }
// Windows reports success as FALSE for this call. The bytes stay with the module.
BOOL FreeResource(HGLOBAL) { return FALSE; }

}  // namespace win
