// File-version calls of the Windows API stand-in. Versions are settings per file; a file that
// exists without a set version has no version resource (ERROR_RESOURCE_DATA_NOT_FOUND).
#pragma once
#include <string>

#include "win/types.h"

namespace win {

struct VS_FIXEDFILEINFO {
  DWORD dwSignature = 0xFEEF04BD;
  DWORD dwStrucVersion = 0x00010000;
  DWORD dwFileVersionMS = 0;
  DWORD dwFileVersionLS = 0;
  DWORD dwProductVersionMS = 0;
  DWORD dwProductVersionLS = 0;
  DWORD dwFileFlagsMask = 0x3F;
  DWORD dwFileFlags = 0;
  DWORD dwFileOS = 0x00040004;  // VOS_NT_WINDOWS32
  DWORD dwFileType = 1;         // VFT_APP
  DWORD dwFileSubtype = 0;
  DWORD dwFileDateMS = 0;
  DWORD dwFileDateLS = 0;
};

// Calls are recorded in the call log (win/calllog.h).
DWORD GetFileVersionInfoSizeA(LPCSTR lptstrFilename, DWORD* lpdwHandle);
BOOL GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
// "\" gives the VS_FIXEDFILEINFO; "\StringFileInfo\040904E4\FileVersion" (any language block)
// the version as "a.b.c.d".
BOOL VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, UINT* puLen);

namespace settings {
// The version of a file, matched by its path as ResolvePathCase resolves it.
void SetFileVersion(const std::string& path, WORD major, WORD minor, WORD release, WORD build);
void ClearFileVersions();
}  // namespace settings

}  // namespace win
