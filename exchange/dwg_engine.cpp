/*
 * Finds the engine library on disk, loads it once for the process and routes typed calls through a
 * table of function pointers. The table, the library handle and the loaded flag form one shared
 * state, filled only when every function was found. Each wrapper at the end passes its index and
 * arguments to Call, which fetches the pointer through BoundEntry and raises if nothing is bound.
 * The order is therefore: find both files, load, start with edaInitAd2, and only then use the
 * other functions. Nothing here locks the state, so loading and freeing must not run alongside
 * engine calls.
 */
#include "dwg_engine.h"

#include <dlfcn.h>
#include <vcl/exceptions.h>
#include <vcl/sysutils.h>
#include <win/windows.h>

#include <array>

#include "rt_client_api.h"
#include "rt_settings.h"
#include "rt_strings.h"

namespace ex {

namespace {

// Made from the same macro list as the enum eda::Index, so kNames[i] is the name of the function
// with index i. Loading and error messages both depend on that match.
const char* const kNames[] = {
#define DWG_ENGINE_NAME(name) #name,
    DWG_ENGINE_FUNCTIONS(DWG_ENGINE_NAME)
#undef DWG_ENGINE_NAME
};

// `loaded` is what the rest of the code trusts: while it is false, the table and the handle count
// as empty.
struct EngineState {
  std::array<void*, eda::kFunctionCount> table{};
  win::HMODULE library = nullptr;
  bool loaded = false;
};
// Made before any code runs: reached on every engine call without a guard.
constinit EngineState g_engine;
EngineState& Engine() { return g_engine; }

// Leaves fileName alone unless the candidate is accepted, so the search can go on with the next
// one.
bool HostAccepts(std::string& fileName, const std::string& candidate) {
  std::string c = rt::ShortStr(candidate);
  if (!rt::ExistSpecific(c)) return false;
  // The accepted candidate is kept as a full path, so loading it never goes through a search order.
  char full[4096];
  // The call returns the length when the path fits and the size needed when it does not. In the
  // second case, or on failure, the candidate is kept as it was tested.
  win::DWORD n = win::GetFullPathNameA(c.c_str(), sizeof full, full, nullptr);
  fileName = (n > 0 && n < sizeof full) ? rt::ShortStr(full) : c;
  return true;
}

// An empty folder stays empty: a lone delimiter would turn it into the root.
std::string WithDelim(std::string folder) {
  if (!folder.empty() && folder.back() != vcl::PathDelim) folder += vcl::PathDelim;
  return folder;
}

std::string WindowsFolder() {
  char buf[4096] = "";
  // As with a full path name, a result as large as the buffer or larger means that nothing usable
  // was written; the folder is then empty, not cut short.
  win::UINT n = win::GetWindowsDirectoryA(buf, sizeof buf);
  return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
}

std::string SystemFolder() {
  char buf[4096] = "";
  win::UINT n = win::GetSystemDirectoryA(buf, sizeof buf);
  return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
}

// The last resort of the search: the name as given, then each folder of PATH in order, with the
// first hit winning. fileName changes only on success.
bool SearchPath(std::string& fileName) {
  auto exists = [](const std::string& p) { return vcl::FileExists(rt::ShortStr(p)); };
  if (exists(fileName)) {
    fileName = rt::ShortStr(fileName);
    return true;
  }
  std::string path = rt::GetEnvironmentString("PATH");
  if (path.empty()) {
    const char* env = std::getenv("PATH");
    if (env) path = env;
  }
  // Only the bare file name is joined to the PATH folders; a folder that came with the name is
  // dropped here.
  std::string whole = rt::ExtractWholeFileNameFromPath(fileName);
  if (whole.empty()) whole = vcl::ExtractFileName(fileName);
  size_t start = 0;
  // `<=` lets the last entry, which has no separator after it, take its turn. Two one-letter
  // folders make a path of size 3: the entries end at 1 and 3, then start becomes 4 and the loop
  // stops.
  while (start <= path.size()) {
    size_t end = path.find(vcl::PathSep, start);
    if (end == std::string::npos) end = path.size();
    std::string folder = path.substr(start, end - start);
    // An empty entry is skipped, since it would leave the bare name, which is looked up in the
    // current folder.
    if (!folder.empty()) {
      std::string candidate = WithDelim(folder) + whole;
      if (exists(candidate)) {
        fileName = rt::ShortStr(candidate);
        return true;
      }
    }
    start = end + 1;
  }
  return false;
}

}  // namespace

std::string GetExeSystemFilePath(const std::string& fileName) {
  return vcl::AnsiUpperCase(rt::GetSystemFolder() + fileName);
}

// Looks up the address of this very function, which gives the module that contains this code, not
// necessarily the host program. If that fails, the name comes back unchanged.
std::string GetModuleFilePath(const std::string& fileName) {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&GetModuleFilePath), &info) || !info.dli_fname) return fileName;
  return vcl::AnsiUpperCase(vcl::ExtractFilePath(info.dli_fname) + fileName);
}

// The order is the priority: the name as given comes first, the folders of the program and its
// settings before those of Windows, and PATH last. An older copy in a Windows folder is thus used
// only when no nearer one exists.
bool SearchSupportFolders(std::string& fileName) {
  const std::string name = fileName;
  std::string whole = rt::ExtractWholeFileNameFromPath(name);
  const std::string candidates[] = {
      name,
      rt::ConvertFileNameToExeFileName(name),
      GetExeSystemFilePath(name),
      GetModuleFilePath(name),
      rt::GetSettingsFolder() + vcl::PathDelim + whole,
      WindowsFolder() + vcl::PathDelim + whole,
      SystemFolder() + vcl::PathDelim + whole,
      WindowsFolder() + vcl::PathDelim + "Command" + vcl::PathDelim + whole,
  };
  for (const std::string& c : candidates)
    if (!c.empty() && HostAccepts(fileName, c)) return true;
  return SearchPath(fileName);
}

// Tries the name with its folder first and, if that finds nothing, the bare name. The last test
// alone decides the result, so the second search needs no check. On failure fileName may have lost
// its folder; callers pass a copy of the constant name.
bool FindSupportFile(std::string& fileName) {
  fileName = rt::ShortStr(fileName);
  if (!SearchSupportFolders(fileName)) {
    fileName = rt::ExtractWholeFileNameFromPath(fileName);
    SearchSupportFolders(fileName);
  }
  return rt::ExistSpecific(fileName);
}

void LoadDwgEngine(const std::string& libraryPath) {
  EngineState& s = Engine();
  // A second call does nothing, even with another path: the first library stays until it is freed
  // and the flag is cleared.
  if (s.loaded) return;
  // The error mode belongs to the whole process, so each of the three exits below puts the
  // previous one back.
  win::UINT previous = win::SetErrorMode(0x8000);
  win::HMODULE h = win::LoadLibraryA(libraryPath.c_str());
  if (!h) h = win::LoadLibraryA(libraryPath.c_str());
  // A library that does not load raises nothing; callers must ask DwgEngineLoaded afterwards.
  if (!h) {
    s.loaded = false;
    win::SetErrorMode(previous);
    return;
  }
  // Bound into a local table first, so a function missing halfway through cannot leave the shared
  // one partly filled.
  std::array<void*, eda::kFunctionCount> table{};
  for (int i = 0; i < eda::kFunctionCount; ++i) {
    table[i] = reinterpret_cast<void*>(win::GetProcAddress(h, kNames[i]));
    if (!table[i]) {
      // Nothing of a failed binding stays behind: the next load binds anew.
      win::FreeLibrary(h);
      win::SetErrorMode(previous);
      throw vcl::EAssertionFailed(std::string("Assertion failed: engine function ") + kNames[i] + " not found");
    }
  }
  s.table = table;
  s.library = h;
  s.loaded = true;
  win::SetErrorMode(previous);
}

// Only the library goes; the flag and the pointers stay. The caller must follow with
// SetDwgEngineLoaded(false), or later engine calls would jump into unloaded code. The reverse
// order frees nothing, because the cleared flag makes this return at once.
void FreeDwgEngine() {
  EngineState& s = Engine();
  if (!s.loaded) return;
  win::FreeLibrary(s.library);
}

bool DwgEngineLoaded() { return Engine().loaded; }

// Clearing also drops the handle and all pointers, without freeing the library. Setting true binds
// nothing: on an empty table engine calls still raise, and LoadDwgEngine would then skip its work.
void SetDwgEngineLoaded(bool loaded) {
  EngineState& s = Engine();
  s.loaded = loaded;
  if (!loaded) {
    s.table.fill(nullptr);
    s.library = nullptr;
  }
}

// Unlike CheckDrawing, this leaves the engine started on success, so the caller has to end it with
// edaCloseAd2. The exception for a missing function passes through to the caller.
bool StartDwgEngine() {
  std::string library = kEngineLibraryName, data = kEngineDataName;
  if (!FindSupportFile(library) || !FindSupportFile(data)) return false;
  LoadDwgEngine(library);
  if (!DwgEngineLoaded()) return false;
  int16_t ignored = 0;
  return eda::edaInitAd2(data.c_str(), 0, &ignored) == 1;
}

namespace eda {

namespace {
// Kept out of line, so that building the message adds no code to the path each engine call takes.
[[noreturn, gnu::noinline, gnu::cold]] void NotBound(Index index) {
  throw vcl::EAssertionFailed(std::string("engine function ") + kNames[index] + " is not bound");
}

// Both tests count: the flag rules out pointers left after FreeDwgEngine once it is cleared, and
// the null test catches a flag that was set without binding.
inline void* BoundEntry(Index index) {
  void* p = g_engine.loaded ? g_engine.table[index] : nullptr;
  if (!p) [[unlikely]]
    NotBound(index);
  return p;
}

// The argument types are deduced and become the signature the pointer is cast to. GetProcAddress
// checks names only, so the parameter types of each wrapper must match the library exactly:
// widening an int16_t to int32_t would compile and change the call.
template <class R, class... A>
R Call(Index index, A... args) {
  return reinterpret_cast<R (*)(A...)>(BoundEntry(index))(args...);
}
}  // namespace

// For functions in the table that have no typed wrapper. The caller casts the pointer to the right
// signature and must not keep it past FreeDwgEngine.
void* Entry(Index index) { return BoundEntry(index); }

// Needs at least one argument, as an empty list would leave a trailing comma; edaCloseAd2 and
// edaError therefore use Call directly.
#define EDA_CALL(name, R, ...) Call<R>(i_##name, __VA_ARGS__)
int16_t edaInitAd2(const char* dat, int32_t zero, int16_t* out) { return EDA_CALL(edaInitAd2, int16_t, dat, zero, out); }
void edaCloseAd2() { Call<void>(i_edaCloseAd2); }
void edaSetupDwgRead() { Call<void>(i_edaSetupDwgRead); }
void edaSetupDxfRead() { Call<void>(i_edaSetupDxfRead); }
// CheckDrawing takes 0 as a failed load and asks edaError for the cause; another value is the
// handle for later calls, until edaCloseFile.
uint32_t edaLoadFile(const char* path, int16_t mode, int32_t zero) {
  return EDA_CALL(edaLoadFile, uint32_t, path, mode, zero);
}
uint32_t edaNewFile(int32_t a, int32_t b, int32_t c, int16_t release) {
  return EDA_CALL(edaNewFile, uint32_t, a, b, c, release);
}
int16_t edaSaveFile(uint32_t drawing, const char* path, int16_t kind, int16_t release, int16_t a, int16_t b,
                    int16_t c, int16_t d) {
  return EDA_CALL(edaSaveFile, int16_t, drawing, path, kind, release, a, b, c, d);
}
int16_t edaCloseFile(uint32_t drawing) { return EDA_CALL(edaCloseFile, int16_t, drawing); }
// Untyped, so the caller chooses the record type; CheckDrawing reads it as dwg::DrawingHeader and
// allows for null.
void* edaHeaderPointer(uint32_t drawing) { return EDA_CALL(edaHeaderPointer, void*, drawing); }
int32_t edaError() { return Call<int32_t>(i_edaError); }
const char* edaErrorStr(int32_t code) { return EDA_CALL(edaErrorStr, const char*, code); }
int16_t edaSetAd2WarningFn(EdaWarningFn fn) { return EDA_CALL(edaSetAd2WarningFn, int16_t, fn); }
int32_t edaNumBlockheaders(uint32_t drawing) { return EDA_CALL(edaNumBlockheaders, int32_t, drawing); }
int16_t edaStartBlockheaderGet(uint32_t drawing) { return EDA_CALL(edaStartBlockheaderGet, int16_t, drawing); }
int16_t edaGetBlockheader(uint32_t drawing, void* record) {
  return EDA_CALL(edaGetBlockheader, int16_t, drawing, record);
}
int16_t edaFindBlockheaderByName(uint32_t drawing, const char* name, uint8_t* handle8) {
  return EDA_CALL(edaFindBlockheaderByName, int16_t, drawing, name, handle8);
}
int16_t edaSeekBlockheader(uint32_t drawing, const uint8_t* handle8, void* record) {
  return EDA_CALL(edaSeekBlockheader, int16_t, drawing, handle8, record);
}
uint32_t edaEntityList(uint32_t drawing, const uint8_t* block8) {
  return EDA_CALL(edaEntityList, uint32_t, drawing, block8);
}
int32_t edaNumEntities(uint32_t drawing, const uint8_t* block8) {
  return EDA_CALL(edaNumEntities, int32_t, drawing, block8);
}
int16_t edaStartEntityGet(uint32_t list) { return EDA_CALL(edaStartEntityGet, int16_t, list); }
int16_t edaGetEntity(uint32_t list, void* header, void* record) {
  return EDA_CALL(edaGetEntity, int16_t, list, header, record);
}
int16_t edaSetEntityDefaults(uint32_t drawing, void* header, void* record) {
  return EDA_CALL(edaSetEntityDefaults, int16_t, drawing, header, record);
}
int16_t edaGenerateObjhandle(uint32_t drawing, uint8_t* handle8) {
  return EDA_CALL(edaGenerateObjhandle, int16_t, drawing, handle8);
}
// Drawings, lists, blobs and readers are all plain uint32_t, so the compiler does not notice
// handles passed in the wrong order.
int16_t edaAddEntityToList(uint32_t drawing, uint32_t list, void* header, void* record) {
  return EDA_CALL(edaAddEntityToList, int16_t, drawing, list, header, record);
}
int16_t edaSeekLayer(uint32_t drawing, const uint8_t* handle8, void* record) {
  return EDA_CALL(edaSeekLayer, int16_t, drawing, handle8, record);
}
int16_t edaFindLayerByName(uint32_t drawing, const char* name, uint8_t* handle8) {
  return EDA_CALL(edaFindLayerByName, int16_t, drawing, name, handle8);
}
int16_t edaSetDefaultLayer(uint32_t drawing, void* record) {
  return EDA_CALL(edaSetDefaultLayer, int16_t, drawing, record);
}
int16_t edaAddLayer(uint32_t drawing, void* record) { return EDA_CALL(edaAddLayer, int16_t, drawing, record); }
uint32_t edaStartBlobRead(uint32_t blob) { return EDA_CALL(edaStartBlobRead, uint32_t, blob); }
int16_t edaReadBlobDouble(uint32_t reader, double* out) { return EDA_CALL(edaReadBlobDouble, int16_t, reader, out); }
int16_t edaReadBlob2Double(uint32_t reader, double* out) {
  return EDA_CALL(edaReadBlob2Double, int16_t, reader, out);
}
int16_t edaReadBlob3Double(uint32_t reader, double* out) {
  return EDA_CALL(edaReadBlob3Double, int16_t, reader, out);
}
int16_t edaReadBlobShort(uint32_t reader, int16_t* out) { return EDA_CALL(edaReadBlobShort, int16_t, reader, out); }
void edaRewindBlob(uint32_t reader) { Call<void>(i_edaRewindBlob, reader); }
void edaEndBlobRead(uint32_t reader) { Call<void>(i_edaEndBlobRead, reader); }
int16_t edaStartShapefileGet(uint32_t drawing) { return EDA_CALL(edaStartShapefileGet, int16_t, drawing); }
int32_t edaNumShapefiles(uint32_t drawing) { return EDA_CALL(edaNumShapefiles, int32_t, drawing); }
int16_t edaGetShapefile(uint32_t drawing, void* record) { return EDA_CALL(edaGetShapefile, int16_t, drawing, record); }
int16_t edaSeekShapefile(uint32_t drawing, const uint8_t* handle8, void* record) {
  return EDA_CALL(edaSeekShapefile, int16_t, drawing, handle8, record);
}
int16_t edaLwplineEnttype(uint32_t drawing) { return EDA_CALL(edaLwplineEnttype, int16_t, drawing); }
int16_t edaHatchEnttype(uint32_t drawing) { return EDA_CALL(edaHatchEnttype, int16_t, drawing); }
int16_t edaOle2frameEnttype(uint32_t drawing) { return EDA_CALL(edaOle2frameEnttype, int16_t, drawing); }
int16_t edaImageEnttype(uint32_t drawing) { return EDA_CALL(edaImageEnttype, int16_t, drawing); }
// The results come back through x, y and radius, for which the caller supplies the storage.
void edaCalcPlineArcCenter(const double* p1, const double* p2, double angle, double* x, double* y, double* radius) {
  Call<void>(i_edaCalcPlineArcCenter, p1, p2, angle, x, y, radius);
}
#undef EDA_CALL

}  // namespace eda

}  // namespace ex
