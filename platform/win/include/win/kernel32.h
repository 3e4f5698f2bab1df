// Kernel calls of the Windows API stand-in: modules and resources, errors, processes, files,
// private profiles (INI files), the environment and system information.
#pragma once
#include <cstdarg>
#include <map>
#include <string>
#include <vector>

#include "win/types.h"

namespace win {

constexpr DWORD MAX_PATH = 260;

// ---- error codes -------------------------------------------------------------------------------
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD NO_ERROR = 0;
constexpr DWORD ERROR_INVALID_FUNCTION = 1;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_DATA = 13;
constexpr DWORD ERROR_OUTOFMEMORY = 14;
constexpr DWORD ERROR_NO_MORE_FILES = 18;
constexpr DWORD ERROR_WRITE_FAULT = 29;
constexpr DWORD ERROR_READ_FAULT = 30;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_HANDLE_EOF = 38;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_BUFFER_OVERFLOW = 111;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_CALL_NOT_IMPLEMENTED = 120;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
constexpr DWORD ERROR_BAD_PATHNAME = 161;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_BAD_EXE_FORMAT = 193;
constexpr DWORD ERROR_ENVVAR_NOT_FOUND = 203;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr DWORD ERROR_MORE_DATA = 234;
constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
constexpr DWORD ERROR_DIRECTORY = 267;
constexpr DWORD ERROR_PARTIAL_COPY = 299;
constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;
constexpr DWORD ERROR_NOACCESS = 998;
constexpr DWORD ERROR_INVALID_ADDRESS = 487;
constexpr DWORD ERROR_INVALID_FLAGS = 1004;
constexpr DWORD ERROR_BADDB = 1009;
constexpr DWORD ERROR_BADKEY = 1010;
constexpr DWORD ERROR_CANTOPEN = 1011;
constexpr DWORD ERROR_CANTREAD = 1012;
constexpr DWORD ERROR_CANTWRITE = 1013;
constexpr DWORD ERROR_KEY_DELETED = 1018;
constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

DWORD GetLastError();
void SetLastError(DWORD code);

// ---- messages of system codes ------------------------------------------------------------------
constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x00000400;
constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x00000800;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
constexpr DWORD FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x00002000;
constexpr DWORD FORMAT_MESSAGE_MAX_WIDTH_MASK = 0x000000FF;

// System messages end with "\r\n" as on Windows. With FORMAT_MESSAGE_ALLOCATE_BUFFER, lpBuffer is
// a char** that receives a buffer to free with LocalFree. Inserts (%1 ...) are left as they are.
DWORD FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId, LPSTR lpBuffer,
                     DWORD nSize, va_list* Arguments);
using HLOCAL = HANDLE;
constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_ZEROINIT = 0x0040;
HLOCAL LocalAlloc(UINT uFlags, size_t uBytes);
HLOCAL LocalFree(HLOCAL hMem);

// ---- processes ---------------------------------------------------------------------------------
HANDLE GetCurrentProcess();  // the pseudo-handle (HANDLE)-1
DWORD GetCurrentProcessId();
DWORD GetCurrentThreadId();
// The current process: flushes C and C++ standard streams, then ends at once with the code.
// Any other handle fails with ERROR_INVALID_HANDLE.
BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode);
[[noreturn]] void ExitProcess(UINT uExitCode);
LPSTR GetCommandLineA();

// ---- memory of the own process (code patches) --------------------------------------------------
constexpr DWORD PAGE_NOACCESS = 0x01;
constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD PAGE_READWRITE = 0x04;
constexpr DWORD PAGE_WRITECOPY = 0x08;
constexpr DWORD PAGE_EXECUTE = 0x10;
constexpr DWORD PAGE_EXECUTE_READ = 0x20;
constexpr DWORD PAGE_EXECUTE_READWRITE = 0x40;

// Only the current process. Writing lifts the pages' write protection for the copy, puts it back
// and flushes the instruction cache, as Windows does for code pages; memory that is not mapped
// fails with ERROR_NOACCESS and nothing is written.
BOOL WriteProcessMemory(HANDLE hProcess, LPVOID lpBaseAddress, LPCVOID lpBuffer, size_t nSize,
                        size_t* lpNumberOfBytesWritten);
BOOL ReadProcessMemory(HANDLE hProcess, LPCVOID lpBaseAddress, LPVOID lpBuffer, size_t nSize,
                       size_t* lpNumberOfBytesRead);
BOOL FlushInstructionCache(HANDLE hProcess, LPCVOID lpBaseAddress, size_t dwSize);
BOOL VirtualProtect(LPVOID lpAddress, size_t dwSize, DWORD flNewProtect, DWORD* lpflOldProtect);

// ---- modules -----------------------------------------------------------------------------------
constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
constexpr UINT SEM_NOGPFAULTERRORBOX = 0x0002;
constexpr UINT SEM_NOALIGNMENTFAULTEXCEPT = 0x0004;
constexpr UINT SEM_NOOPENFILEERRORBOX = 0x8000;
UINT SetErrorMode(UINT uMode);  // stores the mode, returns the previous one
UINT GetErrorMode();

constexpr DWORD DONT_RESOLVE_DLL_REFERENCES = 0x00000001;
constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x00000002;
constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x00000008;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_PIN = 0x00000001;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x00000002;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x00000004;

// A name with a folder is loaded from exactly that path (each component matched without case
// when the exact path does not exist). A bare name is found, in order, among the registered
// modules and the loaded modules, beside the executable, in the system folder, the Windows
// folder, the current folder, then along PATH; a name without extension gets ".dll". Names
// compare without case. The same library loaded twice gives the same handle; each load needs its
// FreeLibrary. Flags of LoadLibraryExA are ignored.
HMODULE LoadLibraryA(LPCSTR lpLibFileName);
HMODULE LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
BOOL FreeLibrary(HMODULE hLibModule);
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
// nullptr: the process's executable, or the registered module standing in for it.
HMODULE GetModuleHandleA(LPCSTR lpModuleName);
// FROM_ADDRESS: the module holding the address (lpModuleName is then the address).
BOOL GetModuleHandleExA(DWORD dwFlags, LPCSTR lpModuleName, HMODULE* phModule);
DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
// Nothing to switch off here: TRUE for any module handle.
BOOL DisableThreadLibraryCalls(HMODULE hLibModule);
// The loader's own message for the last load of this thread that failed with ERROR_BAD_EXE_FORMAT
// (a missing dependency, a missing symbol, not a library); "" otherwise. For diagnostics only.
std::string LoadLibraryErrorText();

// A module held in process: its exports are the given symbols. The name is what GetModuleHandleA
// and LoadLibraryA match (its file part, without case) and what GetModuleFileNameA answers; a
// name with a folder makes that folder the module's folder. Registering a name twice replaces
// the symbols of the first module and returns its handle.
HMODULE RegisterModule(const char* name, std::map<std::string, void*> symbols);
// Removes a registered module; its handle becomes invalid.
void UnregisterModule(HMODULE module);
// Makes a registered module answer GetModuleHandleA(nullptr) and GetModuleFileNameA(nullptr);
// nullptr restores the real executable.
void SetExecutableModule(HMODULE module);

// ---- resources ---------------------------------------------------------------------------------
// Resource types as numbers (MAKEINTRESOURCEA and IS_INTRESOURCE are in win/user32.h).
inline LPCSTR const RT_CURSOR = reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(1));
inline LPCSTR const RT_BITMAP = reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(2));
inline LPCSTR const RT_ICON = reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(3));
inline LPCSTR const RT_MENU = reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(4));
inline LPCSTR const RT_DIALOG = reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(5));
inline LPCSTR const RT_STRING = reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(6));
inline LPCSTR const RT_FONTDIR = reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(7));
inline LPCSTR const RT_FONT = reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(8));
inline LPCSTR const RT_ACCELERATOR = reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(9));
inline LPCSTR const RT_RCDATA = reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(10));
inline LPCSTR const RT_MESSAGETABLE = reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(11));
inline LPCSTR const RT_GROUP_CURSOR = reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(12));
inline LPCSTR const RT_GROUP_ICON = reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(14));
inline LPCSTR const RT_VERSION = reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(16));

// Adds a resource to a module (nullptr: the executable). Type and name are texts (compared without
// case; "#12" equals the number 12) or numbers (MAKEINTRESOURCEA). The bytes are copied.
// Registering the same type and name again replaces the data.
void RegisterResource(HMODULE module, LPCSTR lpType, LPCSTR lpName, const void* data, DWORD size);
HRSRC FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType);
HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);
LPVOID LockResource(HGLOBAL hResData);
BOOL FreeResource(HGLOBAL hResData);

// ---- files -------------------------------------------------------------------------------------
constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD GENERIC_EXECUTE = 0x20000000;
constexpr DWORD GENERIC_ALL = 0x10000000;
constexpr DWORD FILE_SHARE_READ = 0x00000001;
constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
constexpr DWORD FILE_SHARE_DELETE = 0x00000004;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x00000100;
constexpr DWORD FILE_FLAG_DELETE_ON_CLOSE = 0x04000000;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x00000002;

struct SECURITY_ATTRIBUTES {
  DWORD nLength = sizeof(SECURITY_ATTRIBUTES);
  LPVOID lpSecurityDescriptor = nullptr;
  BOOL bInheritHandle = FALSE;
};
struct OVERLAPPED;

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes = 0;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh = 0;
  DWORD nFileSizeLow = 0;
  DWORD dwReserved0 = 0;
  DWORD dwReserved1 = 0;
  CHAR cFileName[MAX_PATH] = {};
  CHAR cAlternateFileName[14] = {};
};

// The path as given when it exists; otherwise each component that does not exist as written is
// matched without regard to ASCII letter case in its folder. Components past the first one that
// matches nothing are kept as written, so the result also serves to create a new file.
std::string ResolvePathCase(const std::string& path);

// Paths are passed to the file system as their bytes.
HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   SECURITY_ATTRIBUTES* lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, DWORD* lpNumberOfBytesRead,
              OVERLAPPED* lpOverlapped);
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, DWORD* lpNumberOfBytesWritten,
               OVERLAPPED* lpOverlapped);
BOOL CloseHandle(HANDLE hObject);
DWORD GetFileSize(HANDLE hFile, DWORD* lpFileSizeHigh);
DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LONG* lpDistanceToMoveHigh, DWORD dwMoveMethod);
BOOL SetEndOfFile(HANDLE hFile);
BOOL FlushFileBuffers(HANDLE hFile);
BOOL DeleteFileA(LPCSTR lpFileName);
BOOL MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName);
BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);
BOOL CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists);
DWORD GetFileAttributesA(LPCSTR lpFileName);
BOOL SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes);
BOOL CreateDirectoryA(LPCSTR lpPathName, SECURITY_ATTRIBUTES* lpSecurityAttributes);
BOOL RemoveDirectoryA(LPCSTR lpPathName);
// The pattern's folder is found as ResolvePathCase finds it; its last component may hold * and ?,
// matched without case ("*.*" matches every name). "." and ".." are listed as Windows lists them.
HANDLE FindFirstFileA(LPCSTR lpFileName, WIN32_FIND_DATAA* lpFindFileData);
BOOL FindNextFileA(HANDLE hFindFile, WIN32_FIND_DATAA* lpFindFileData);
BOOL FindClose(HANDLE hFindFile);
DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);  // with a trailing '/'
UINT GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName);
DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer);
BOOL SetCurrentDirectoryA(LPCSTR lpPathName);
// There are no short names here: both answer the path of an existing file as ResolvePathCase finds it.
DWORD GetLongPathNameA(LPCSTR lpszShortPath, LPSTR lpszLongPath, DWORD cchBuffer);
DWORD GetShortPathNameA(LPCSTR lpszLongPath, LPSTR lpszShortPath, DWORD cchBuffer);
DWORD GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart);
// Searches lpPath (PATH-separated folders), or the executable's folder, the current folder, the
// system and Windows folders and PATH when it is nullptr.
DWORD SearchPathA(LPCSTR lpPath, LPCSTR lpFileName, LPCSTR lpExtension, DWORD nBufferLength, LPSTR lpBuffer,
                  LPSTR* lpFilePart);

// ---- private profiles (INI files) --------------------------------------------------------------
// A file name without a folder names a file in the Windows folder. The file is read at every call
// and written through a temporary file that replaces it, as "[Section]\r\nkey=value\r\n" lines.
DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                               DWORD nSize, LPCSTR lpFileName);
UINT GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName);
BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName);
DWORD GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);
BOOL WritePrivateProfileSectionA(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName);
DWORD GetPrivateProfileSectionNamesA(LPSTR lpszReturnBuffer, DWORD nSize, LPCSTR lpFileName);

// Values of a profile held in memory for this process only: every read sees them as if they were
// in the file, which is never changed by them. A write that repeats such a value leaves the file
// alone; a write of another value (or a delete) ends the override and reaches the file.
namespace profile_overrides {
void Set(const std::string& file, const std::string& section, const std::string& key, const std::string& value);
void Clear();
}  // namespace profile_overrides

// ---- environment and system --------------------------------------------------------------------
DWORD GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize);
BOOL SetEnvironmentVariableA(LPCSTR lpName, LPCSTR lpValue);
DWORD ExpandEnvironmentStringsA(LPCSTR lpSrc, LPSTR lpDst, DWORD nSize);

constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;
BOOL GetComputerNameA(LPSTR lpBuffer, DWORD* nSize);

UINT GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize);
UINT GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize);

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
constexpr BYTE VER_NT_WORKSTATION = 1;
struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
  DWORD dwMajorVersion = 0;
  DWORD dwMinorVersion = 0;
  DWORD dwBuildNumber = 0;
  DWORD dwPlatformId = 0;
  CHAR szCSDVersion[128] = {};
};
struct OSVERSIONINFOEXA {
  DWORD dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
  DWORD dwMajorVersion = 0;
  DWORD dwMinorVersion = 0;
  DWORD dwBuildNumber = 0;
  DWORD dwPlatformId = 0;
  CHAR szCSDVersion[128] = {};
  WORD wServicePackMajor = 0;
  WORD wServicePackMinor = 0;
  WORD wSuiteMask = 0;
  BYTE wProductType = 0;
  BYTE wReserved = 0;
};
// dwOSVersionInfoSize must be the size of one of the two structures.
BOOL GetVersionExA(OSVERSIONINFOA* lpVersionInformation);
DWORD GetVersion();

// nNumber * nNumerator / nDenominator in 64 bits, rounded half away from zero; -1 when the
// denominator is 0 or the result does not fit in 32 bits.
int MulDiv(int nNumber, int nNumerator, int nDenominator);

// WinExec is recorded in the call log (win/calllog.h) and answers the set result (default 33).
UINT WinExec(LPCSTR lpCmdLine, UINT uCmdShow);

// Settings of the stand-in that tests and hosts change.
namespace settings {
// Defaults: a folder "WINDOWS" with "system32" below it, under a per-user folder in the temporary
// folder; created when first asked for.
void SetWindowsDirectory(const std::string& path);
void SetSystemDirectory(const std::string& path);
std::string WindowsDirectory();
std::string SystemDirectory();
// Classic desktop default: 5.1 build 2600 "Service Pack 3".
void SetVersion(DWORD major, DWORD minor, DWORD build, const std::string& csdVersion = "");
// Default: the host name, upper case, at most 15 characters.
void SetComputerName(const std::string& name);
// Default: the login name.
void SetUserName(const std::string& name);
std::string UserName();
// Default: the real command line of the process.
void SetCommandLine(const std::string& commandLine);
// Answer of WinExec.
void SetWinExecResult(UINT result);
// Back to the defaults: folders, version, names, command line, answers, locale (win/winnls.h) and
// special folders (win/shell32.h). The registry has its own Reset (win/advapi32.h).
void Reset();
}  // namespace settings

}  // namespace win
