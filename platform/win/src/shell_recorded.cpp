// Calls that have no effect here: ShellExecute, WinExec, WinHelp, DDE and file versions. Each is
// written to the call log and answered with a settable result.
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kernel_internal.h"
#include "win/calllog.h"
#include "win/ddeml.h"
#include "win/kernel32.h"
#include "win/shell32.h"
#include "win/winnls.h"
#include "win/winver.h"

namespace win {
namespace {

// Answers shell, help, DDE and version calls from memory: nothing is launched and no server is
// contacted. Most calls first add their name and arguments, as text, to a shared log that calllog
// reads back; DdeQueryStringA, DdeGetLastError and VerQueryValueA leave no entry. The settings
// functions choose the results and register file versions, while the DDE calls keep instances,
// strings and conversations in maps keyed by made-up handles. One non-recursive mutex guards all
// of this state, so code that holds it appends to the log directly instead of calling Record.
// ResetRecorded restores the initial state.
struct Answers {
  INT_PTR shellExecute = 42;
  UINT winExec = 33;
  BOOL winHelp = TRUE;
  UINT ddeInit = DMLERR_NO_ERROR;
  bool ddeServer = true;
  bool ddeTransaction = true;
};

// Handles here are plain counters, not addresses. Strings and conversations both start at 0x100
// but live in separate maps, so an HSZ and an HCONV may share a value.
struct Dde {
  DWORD nextInstance = 1;
  // Last error by instance id. Its keys double as the list of live instances, so an entry must
  // exist from DdeInitializeA until DdeUninitialize.
  std::map<DWORD, UINT> lastError;
  std::map<uintptr_t, std::string> strings;
  uintptr_t nextString = 0x100;
  uintptr_t nextConv = 0x100;
  std::map<uintptr_t, DWORD> convs;  // conversation -> instance
};

std::mutex g_mutex;
std::vector<calllog::Call>& Log() {
  static std::vector<calllog::Call> log;
  return log;
}
Answers& Ans() {
  static Answers a;
  return a;
}
Dde& DdeState() {
  static Dde d;
  return d;
}
std::map<std::string, VS_FIXEDFILEINFO>& Versions() {
  static std::map<std::string, VS_FIXEDFILEINFO> v;
  return v;
}

std::string Num(unsigned long long v) { return std::to_string(v); }
std::string Ptr(const void* p) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%p", p);
  return buf;
}

// The caller must hold g_mutex. An unknown or freed handle is logged as "(null)".
std::string StringOf(HSZ hsz) {
  auto it = DdeState().strings.find(reinterpret_cast<uintptr_t>(hsz));
  return it == DdeState().strings.end() ? std::string("(null)") : it->second;
}

// Version block: the VS_VERSIONINFO root with its fixed part, then a string table.
constexpr char kBlockMagic[8] = {'C', 'B', 'V', 'E', 'R', 'S', '0', '1'};
// The members up to fixed follow the Windows layout; magic and fileVersion are private additions
// that VerQueryValueA relies on. szKey holds exactly the 15 characters of the key and its NUL, and
// padding brings fixed to offset 40, a multiple of four.
struct VersionBlock {
  WORD wLength;
  WORD wValueLength;
  WORD wType;
  char16_t szKey[16];  // "VS_VERSION_INFO"
  WORD padding;
  VS_FIXEDFILEINFO fixed;
  char magic[8];
  char fileVersion[48];
};

std::string VersionText(const VS_FIXEDFILEINFO& f) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", unsigned(f.dwFileVersionMS >> 16), unsigned(f.dwFileVersionMS & 0xFFFF),
                unsigned(f.dwFileVersionLS >> 16), unsigned(f.dwFileVersionLS & 0xFFFF));
  return buf;
}

// Sets a different last error for a null name, a file that is not on disk and a file with no
// registered version. It locks g_mutex itself, so callers must not hold it.
bool VersionOf(const char* file, VS_FIXEDFILEINFO& out) {
  if (!file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // SetFileVersion resolves its path the same way, so both sides use the same map key.
  std::string path = ResolvePathCase(file);
  if (!detail::Exists(path)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = Versions().find(path);
  if (it == Versions().end()) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return false;
  }
  out = it->second;
  return true;
}

}  // namespace

// ---- call log ----------------------------------------------------------------------------------
namespace calllog {
// Takes g_mutex, so calling it with the lock held would deadlock.
void Record(const std::string& function, std::vector<std::string> args) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Log().push_back(Call{function, std::move(args)});
}
// Returns a copy, so later calls do not change what the caller is looking at.
std::vector<Call> Calls() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return Log();
}
std::vector<Call> CallsOf(const std::string& function) {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<Call> out;
  for (const auto& c : Log())
    if (c.function == function) out.push_back(c);
  return out;
}
void Clear() {
  std::lock_guard<std::mutex> lock(g_mutex);
  Log().clear();
}
}  // namespace calllog

// ---- shell, WinExec, WinHelp -------------------------------------------------------------------
HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR op, LPCSTR file, LPCSTR params, LPCSTR dir, INT show) {
  calllog::Record("ShellExecuteA", {Ptr(hwnd), detail::ArgText(op), detail::ArgText(file), detail::ArgText(params),
                                    detail::ArgText(dir), Num(unsigned(show))});
  std::lock_guard<std::mutex> lock(g_mutex);
  return reinterpret_cast<HINSTANCE>(Ans().shellExecute);
}

UINT WinExec(LPCSTR cmd, UINT show) {
  calllog::Record("WinExec", {detail::ArgText(cmd), Num(show)});
  std::lock_guard<std::mutex> lock(g_mutex);
  return Ans().winExec;
}

BOOL WinHelpA(HWND hwnd, LPCSTR file, UINT cmd, ULONG_PTR data) {
  std::string dataText = Num(data);
  // For these commands data is the address of a string, so its text is logged. For the others it
  // is a plain number and must not be dereferenced.
  if ((cmd == HELP_KEY || cmd == HELP_PARTIALKEY || cmd == HELP_COMMAND) && data)
    dataText = reinterpret_cast<const char*>(data);
  calllog::Record("WinHelpA", {Ptr(hwnd), detail::ArgText(file), Num(cmd), dataText});
  std::lock_guard<std::mutex> lock(g_mutex);
  return Ans().winHelp;
}

// ---- DDE ---------------------------------------------------------------------------------------
UINT DdeInitializeA(DWORD* pidInst, PFNCALLBACK, DWORD afCmd, DWORD) {
  calllog::Record("DdeInitializeA", {Num(afCmd)});
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!pidInst) return DMLERR_INVALIDPARAMETER;
  // A configured failure hands out no instance. Ids start at 1, so the 0 stored here does not name
  // a live one.
  if (Ans().ddeInit != DMLERR_NO_ERROR) {
    *pidInst = 0;
    return Ans().ddeInit;
  }
  *pidInst = DdeState().nextInstance++;
  DdeState().lastError[*pidInst] = DMLERR_NO_ERROR;
  return DMLERR_NO_ERROR;
}

// TRUE only for a live instance; a second call with the same id returns FALSE.
BOOL DdeUninitialize(DWORD idInst) {
  calllog::Record("DdeUninitialize", {Num(idInst)});
  std::lock_guard<std::mutex> lock(g_mutex);
  return DdeState().lastError.erase(idInst) ? TRUE : FALSE;
}

HSZ DdeCreateStringHandleA(DWORD idInst, LPCSTR psz, int iCodePage) {
  calllog::Record("DdeCreateStringHandleA", {Num(idInst), detail::ArgText(psz), Num(unsigned(iCodePage))});
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!psz || !DdeState().lastError.count(idInst)) return nullptr;
  // Equal texts are not merged: creating "Topic" twice gives, say, 0x100 and 0x104, and each
  // handle needs its own free.
  uintptr_t h = DdeState().nextString;
  DdeState().nextString += 4;
  DdeState().strings[h] = psz;
  return reinterpret_cast<HSZ>(h);
}

BOOL DdeFreeStringHandle(DWORD idInst, HSZ hsz) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // The text has to be read before the erase, or the log would show "(null)".
  std::string text = StringOf(hsz);
  bool ok = DdeState().strings.erase(reinterpret_cast<uintptr_t>(hsz)) > 0;
  Log().push_back(calllog::Call{"DdeFreeStringHandle", {Num(idInst), text}});
  return ok ? TRUE : FALSE;
}

DWORD DdeQueryStringA(DWORD, HSZ hsz, LPSTR psz, DWORD cchMax, int) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = DdeState().strings.find(reinterpret_cast<uintptr_t>(hsz));
  if (it == DdeState().strings.end()) return 0;
  const std::string& s = it->second;
  // Without a buffer the call reports the length, not counting the NUL.
  if (!psz) return DWORD(s.size());
  if (cchMax == 0) return 0;
  // cchMax includes the NUL: "Topic" with cchMax 4 is cut to "Top" and returns 3. The zero check
  // above keeps the subtraction from wrapping around.
  size_t n = std::min<size_t>(s.size(), cchMax - 1);
  std::memcpy(psz, s.data(), n);
  psz[n] = 0;
  return DWORD(n);
}

HCONV DdeConnect(DWORD idInst, HSZ hszService, HSZ hszTopic, CONVCONTEXT* pCC) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Logged before any check, so failed attempts show up too.
  Log().push_back(calllog::Call{"DdeConnect",
                                {Num(idInst), StringOf(hszService), StringOf(hszTopic),
                                 pCC ? Num(pCC->cb) : std::string("(null)"),
                                 pCC ? Num(unsigned(pCC->iCodePage)) : std::string("(null)")}});
  auto inst = DdeState().lastError.find(idInst);
  if (inst == DdeState().lastError.end()) return nullptr;
  if (!Ans().ddeServer) {
    // Kept for the next DdeGetLastError. An unknown instance has no slot for an error and just
    // gets null.
    inst->second = DMLERR_NO_CONV_ESTABLISHED;
    return nullptr;
  }
  uintptr_t h = DdeState().nextConv;
  DdeState().nextConv += 4;
  DdeState().convs[h] = idInst;
  return reinterpret_cast<HCONV>(h);
}

BOOL DdeDisconnect(HCONV hConv) {
  calllog::Record("DdeDisconnect", {Ptr(hConv)});
  std::lock_guard<std::mutex> lock(g_mutex);
  return DdeState().convs.erase(reinterpret_cast<uintptr_t>(hConv)) ? TRUE : FALSE;
}

HDDEDATA DdeClientTransaction(BYTE* pData, DWORD cbData, HCONV hConv, HSZ hszItem, UINT wFmt, UINT wType,
                              DWORD dwTimeout, DWORD* pdwResult) {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::string data;
  // A length of 0xFFFFFFFF marks pData as a data handle instead of bytes, so it is not read.
  // Otherwise the text ends at the first NUL or after cbData bytes, whichever comes first.
  if (pData && cbData != 0xFFFFFFFF) {
    const char* p = reinterpret_cast<const char*>(pData);
    data.assign(p, strnlen(p, cbData));
  }
  Log().push_back(calllog::Call{"DdeClientTransaction",
                                {data, Num(cbData), Ptr(hConv), StringOf(hszItem), Num(wFmt), Num(wType),
                                 Num(dwTimeout)}});
  auto conv = DdeState().convs.find(reinterpret_cast<uintptr_t>(hConv));
  if (conv == DdeState().convs.end()) return nullptr;
  if (!Ans().ddeTransaction) {
    // The error belongs to the instance, so it is found through the conversation's owner.
    DdeState().lastError[conv->second] = DMLERR_EXECACKTIMEOUT;
    return nullptr;
  }
  // An asynchronous request gets 1 as its transaction id, a synchronous one a status of 0.
  if (pdwResult) *pdwResult = dwTimeout == TIMEOUT_ASYNC ? 1 : 0;
  // Only a non-null success mark; there is no data behind it to read.
  return reinterpret_cast<HDDEDATA>(uintptr_t(1));
}

UINT DdeGetLastError(DWORD idInst) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = DdeState().lastError.find(idInst);
  if (it == DdeState().lastError.end()) return DMLERR_DLL_USAGE;
  UINT e = it->second;
  // Reading clears the error, so a second call in a row returns DMLERR_NO_ERROR.
  it->second = DMLERR_NO_ERROR;
  return e;
}

// ---- file versions -----------------------------------------------------------------------------
DWORD GetFileVersionInfoSizeA(LPCSTR file, DWORD* lpdwHandle) {
  calllog::Record("GetFileVersionInfoSizeA", {detail::ArgText(file)});
  if (lpdwHandle) *lpdwHandle = 0;
  VS_FIXEDFILEINFO info;
  if (!VersionOf(file, info)) return 0;
  // The block has a fixed size, the same for every file with a registered version.
  return DWORD(sizeof(VersionBlock));
}

BOOL GetFileVersionInfoA(LPCSTR file, DWORD, DWORD dwLen, LPVOID lpData) {
  calllog::Record("GetFileVersionInfoA", {detail::ArgText(file), Num(dwLen)});
  VS_FIXEDFILEINFO info;
  if (!VersionOf(file, info)) return FALSE;
  // A short buffer is refused outright, not filled in part.
  if (!lpData || dwLen < sizeof(VersionBlock)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // Starting from zeros keeps fileVersion terminated, as the strncpy below writes at most 47 of
  // its 48 bytes.
  VersionBlock b{};
  b.wLength = WORD(sizeof(VersionBlock));
  b.wValueLength = WORD(sizeof(VS_FIXEDFILEINFO));
  b.wType = 0;
  const char16_t key[] = u"VS_VERSION_INFO";
  std::memcpy(b.szKey, key, sizeof key);
  b.fixed = info;
  std::memcpy(b.magic, kBlockMagic, sizeof kBlockMagic);
  std::string text = VersionText(info);
  std::strncpy(b.fileVersion, text.c_str(), sizeof b.fileVersion - 1);
  std::memcpy(lpData, &b, sizeof b);
  return TRUE;
}

// Results point into pBlock, so they last only as long as the caller's buffer and are not freed
// separately. The block must be one filled by GetFileVersionInfoA, as magic is read at a fixed
// offset with no length to check.
BOOL VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, UINT* puLen) {
  if (!pBlock || !lpSubBlock || !lplpBuffer) return FALSE;
  auto* b = static_cast<const VersionBlock*>(pBlock);
  if (std::memcmp(b->magic, kBlockMagic, sizeof kBlockMagic) != 0) return FALSE;
  std::string sub = lpSubBlock;
  if (sub == "\\" || sub == "/") {
    *lplpBuffer = const_cast<VS_FIXEDFILEINFO*>(&b->fixed);
    if (puLen) *puLen = sizeof(VS_FIXEDFILEINFO);
    return TRUE;
  }
  std::string upper = detail::UpperAscii(sub);
  // The prefix is 16 characters long, and only the last segment is compared after it.
  // "\StringFileInfo\040904E4\FileVersion" therefore matches with any language code in the middle,
  // in any letter case; other value names fail.
  if (upper.rfind("\\STRINGFILEINFO\\", 0) == 0 && upper.size() > 16 &&
      upper.substr(upper.rfind('\\')) == "\\FILEVERSION") {
    *lplpBuffer = const_cast<char*>(b->fileVersion);
    if (puLen) *puLen = UINT(std::strlen(b->fileVersion) + 1);
    return TRUE;
  }
  return FALSE;
}

// ---- settings ----------------------------------------------------------------------------------
namespace settings {
void SetShellExecuteResult(INT_PTR result) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Ans().shellExecute = result;
}
void SetWinExecResult(UINT result) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Ans().winExec = result;
}
void SetWinHelpResult(BOOL result) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Ans().winHelp = result;
}
// Any value but DMLERR_NO_ERROR makes DdeInitializeA fail with it.
void SetDdeInitializeResult(UINT result) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Ans().ddeInit = result;
}
void SetDdeServerAvailable(bool available) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Ans().ddeServer = available;
}
void SetDdeTransactionSucceeds(bool succeeds) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Ans().ddeTransaction = succeeds;
}
void SetFileVersion(const std::string& path, WORD major, WORD minor, WORD release, WORD build) {
  VS_FIXEDFILEINFO f;
  // Major goes in the high half: 1 and 2 become 0x00010002. The product version gets the same
  // numbers as the file version.
  f.dwFileVersionMS = f.dwProductVersionMS = (DWORD(major) << 16) | minor;
  f.dwFileVersionLS = f.dwProductVersionLS = (DWORD(release) << 16) | build;
  std::string resolved = ResolvePathCase(path);
  std::lock_guard<std::mutex> lock(g_mutex);
  Versions()[resolved] = f;
}
void ClearFileVersions() {
  std::lock_guard<std::mutex> lock(g_mutex);
  Versions().clear();
}
}  // namespace settings

namespace detail {
void ResetRecorded() {
  std::lock_guard<std::mutex> lock(g_mutex);
  Log().clear();
  Ans() = Answers{};
  // This also restarts the counters, so handles and instance ids from before the reset can be
  // given out again.
  DdeState() = Dde{};
  Versions().clear();
}
}  // namespace detail

}  // namespace win
