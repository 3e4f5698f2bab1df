// Shared pieces of the stand-in's kernel, registry and shell sources.
#pragma once
#include <string>

#include "win/types.h"

namespace win::detail {

// Per-user folder of the stand-in under the temporary folder ("/tmp/cadbridge-<uid>").
std::string StandInRoot();
// mkdir -p; true when the folder exists afterwards.
bool MakeFolders(const std::string& path);
bool IsFolder(const std::string& path);
bool Exists(const std::string& path);
// A file whose owner may not write it: Windows' read-only attribute (honoured even for root).
bool IsReadOnly(const std::string& path);
// Folder and file parts of a '/' path ("" folder for a bare name).
std::string FolderOf(const std::string& path);
std::string FileNameOf(const std::string& path);
std::string HomeFolder();
// Writes the bytes to a temporary file beside `path` and renames it over `path`; sets the last
// error and returns false on failure, leaving `path` untouched.
bool WriteFileAtomically(const std::string& path, const std::string& bytes);
bool ReadWholeFile(const std::string& path, std::string& bytes);
// Last error for an errno value.
DWORD ErrorFromErrno(int err);
// ASCII case-insensitive equality.
bool SameText(const std::string& a, const std::string& b);
std::string UpperAscii(std::string s);
// Text of a possibly null argument for the call log.
std::string ArgText(const char* s);

void ResetLocale();
void ResetShell();
void ResetRecorded();

}  // namespace win::detail
