// File names, files, folders and operating-system errors of SysUtils.
// Names go to the file system as their bytes, as the Windows stand-in passes them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "vcl/sysutils.h"
#include "win_link.h"

namespace vcl {

namespace {

// Several errno values share one Windows code, so the way back is not unique: EACCES, EPERM,
// EISDIR and EROFS all become 5. Each code returned here also has a text in KnownErrorText, which
// a new mapping should get as well.
uint32_t ErrnoToWin(int e, bool path = false) {
  switch (e) {
    case 0: return 0;
    case ENOENT: return path ? 3 : 2;
    case ENOTDIR: return 3;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return 5;
    case EBADF: return 6;
    case ENOMEM: return 8;
    case EBUSY:
    case ETXTBSY: return 32;
    case EEXIST: return 80;
    case EINVAL: return 87;
    case ENOSPC: return 112;
    case ENAMETOOLONG: return 206;
    case ENOTEMPTY: return 145;
    case EXDEV: return 17;
    default: return 31;  // a device attached to the system is not functioning
  }
}

void SetError(uint32_t code) {
  win::SetLastError(code);
}

// Must directly follow the failed call, since a later library call may change errno. The code
// stored here is what GetLastOSError returns.
void SetErrno() { SetError(ErrnoToWin(errno)); }

// Returns its argument by reference. With a temporary, as in most calls here, the result is valid
// only to the end of the full expression and must not be kept.
const std::string& Os(const std::string& path) { return path; }

bool Exists(const std::string& ansi) {
  struct stat st;
  // lstat does not follow links, so a link whose target is gone still counts as existing and
  // RenameFile will not replace it.
  return ::lstat(Os(ansi).c_str(), &st) == 0;
}

struct StatResult {
  bool ok;
  bool dir;
};

// Follows links and tells files from folders. Any failure, including a missing permission on the
// way, looks the same as a path that does not exist.
StatResult StatFollow(const std::string& ansi) {
  struct stat st;
  if (::stat(Os(ResolveFileCase(ansi)).c_str(), &st) != 0) return {false, false};
  return {true, S_ISDIR(st.st_mode)};
}

// Fallback for SysErrorMessage. nullptr means the code is not in the table and the caller has to
// make up a text.
const char* KnownErrorText(uint32_t code) {
  switch (code) {
    case 0: return "The operation completed successfully.";
    case 1: return "Incorrect function.";
    case 2: return "The system cannot find the file specified.";
    case 3: return "The system cannot find the path specified.";
    case 4: return "The system cannot open the file.";
    case 5: return "Access is denied.";
    case 6: return "The handle is invalid.";
    case 8: return "Not enough storage is available to process this command.";
    case 14: return "Not enough storage is available to complete this operation.";
    case 15: return "The system cannot find the drive specified.";
    case 17: return "The system cannot move the file to a different disk drive.";
    case 18: return "There are no more files.";
    case 31: return "A device attached to the system is not functioning.";
    case 32: return "The process cannot access the file because it is being used by another process.";
    case 80: return "The file exists.";
    case 87: return "The parameter is incorrect.";
    case 112: return "There is not enough space on the disk.";
    case 122: return "The data area passed to a system call is too small.";
    case 123: return "The filename, directory name, or volume label syntax is incorrect.";
    case 126: return "The specified module could not be found.";
    case 127: return "The specified procedure could not be found.";
    case 145: return "The directory is not empty.";
    case 183: return "Cannot create a file when that file already exists.";
    case 206: return "The filename or extension is too long.";
    case 259: return "No more data is available.";
    case 1812: return "The specified image file did not contain a resource section.";
    case 1813: return "The specified resource type cannot be found in the image file.";
    case 1814: return "The specified resource name cannot be found in the image file.";
    default: return nullptr;
  }
}

}  // namespace

// ---- File names ----

std::string ChangeFileExt(const std::string& fileName, const std::string& ext) {
  // LastDelimiter counts from 1 and gives 0 for no match, hence the i - 1 throughout. The path
  // delimiters are searched too, so that a dot in a folder name is not taken: "dir.old/name" with
  // ".txt" becomes "dir.old/name.txt".
  int i = LastDelimiter(std::string(".") + PathDelim + DriveDelim, fileName);
  if (i == 0 || fileName[static_cast<size_t>(i - 1)] != '.') return fileName + ext;
  return fileName.substr(0, static_cast<size_t>(i - 1)) + ext;
}

std::string ExtractFileName(const std::string& fileName) {
  int i = LastDelimiter(std::string(1, PathDelim) + DriveDelim, fileName);
  // Without a delimiter i is 0 and the whole name is returned; a name ending in a delimiter gives
  // an empty string.
  return fileName.substr(static_cast<size_t>(i));
}

std::string ExtractFilePath(const std::string& fileName) {
  int i = LastDelimiter(std::string(1, PathDelim) + DriveDelim, fileName);
  // Keeps the final delimiter, so this and ExtractFileName together give back the original string.
  return fileName.substr(0, static_cast<size_t>(i));
}

std::string ExtractFileDir(const std::string& fileName) {
  const std::string delims = std::string(1, PathDelim) + DriveDelim;
  int i = LastDelimiter(delims, fileName);
  // Drops the final delimiter except where it is the root or follows another one: "/a/b" gives
  // "/a", but "/a" gives "/" and "//server" gives "//".
  if (i > 1 && fileName[static_cast<size_t>(i - 1)] == PathDelim && !IsDelimiter(delims, fileName, i - 1)) --i;
  return fileName.substr(0, static_cast<size_t>(i));
}

std::string ExtractFileExt(const std::string& fileName) {
  int i = LastDelimiter(std::string(".") + PathDelim + DriveDelim, fileName);
  // The dot is part of the result. A name that starts with its only dot, such as ".profile", is
  // all extension.
  if (i > 0 && fileName[static_cast<size_t>(i - 1)] == '.') return fileName.substr(static_cast<size_t>(i - 1));
  return {};
}

std::string ExtractFileDrive(const std::string& fileName) {
  // Only the network form "//server/share" has a drive part here.
  if (fileName.size() >= 2 && fileName[0] == PathDelim && fileName[1] == PathDelim) {
    size_t server = fileName.find(PathDelim, 2);
    // "//server" without a share and "///" without a server name have no drive part.
    if (server == std::string::npos || server == 2) return {};
    size_t share = fileName.find(PathDelim, server + 1);
    // If nothing follows the share, find gives npos and substr returns the whole name.
    return fileName.substr(0, share);
  }
  return {};
}

std::string IncludeTrailingPathDelimiter(const std::string& s) {
  if (!s.empty() && s.back() == PathDelim) return s;
  return s + PathDelim;
}

std::string ExcludeTrailingPathDelimiter(const std::string& s) {
  if (!s.empty() && s.back() == PathDelim) return s.substr(0, s.size() - 1);
  return s;
}

std::string IncludeTrailingBackslash(const std::string& s) { return IncludeTrailingPathDelimiter(s); }
std::string ExcludeTrailingBackslash(const std::string& s) { return ExcludeTrailingPathDelimiter(s); }

// Makes the name absolute and removes "." and ".." by text alone, without asking the file system,
// so links are not resolved. "/a/./b/../c/" becomes "/a/c/".
std::string ExpandFileName(const std::string& fileName) {
  if (fileName.empty()) return {};
  std::string full = fileName[0] == PathDelim ? fileName : IncludeTrailingPathDelimiter(GetCurrentDir()) + fileName;
  std::vector<std::string> parts;
  size_t start = 0;
  // Runs up to and including full.size(), so the last part is handled like the others; the empty
  // part after a trailing delimiter is skipped.
  while (start <= full.size()) {
    size_t end = full.find(PathDelim, start);
    if (end == std::string::npos) end = full.size();
    std::string part = full.substr(start, end - start);
    if (part == "..") {
      // At the root there is nothing left to remove, so a further ".." is ignored.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string r;
  for (const auto& p : parts) r += PathDelim + p;
  if (r.empty()) r = std::string(1, PathDelim);
  // A trailing delimiter in the input is kept, but the root does not get a second one.
  if (full.back() == PathDelim && r.back() != PathDelim) r += PathDelim;
  return r;
}

std::string ResolveFileCase(const std::string& path) { return win::ResolvePathCase(path); }

// ---- Files and folders ----

bool FileExists(const std::string& fileName) {
  StatResult s = StatFollow(fileName);
  // A folder is not a file here, so this returns false for one.
  return s.ok && !s.dir;
}

bool DirectoryExists(const std::string& dir) {
  StatResult s = StatFollow(dir);
  return s.ok && s.dir;
}

bool CreateDir(const std::string& dir) {
  // The trailing delimiter goes first, so that the name resolved is that of the folder itself.
  std::string d = ResolveFileCase(ExcludeTrailingPathDelimiter(dir));
  if (::mkdir(Os(d).c_str(), 0777) == 0) return true;
  SetErrno();
  return false;
}

// Creates the missing parents first by calling itself on the parent, and stops at a folder that
// exists. For "/a/b" with only "/a" present, the inner call returns at once and then "/a/b" is
// made.
bool ForceDirectories(const std::string& dir) {
  if (dir.empty()) throw EInOutError("Unable to create directory");
  std::string d = ExcludeTrailingPathDelimiter(ExpandFileName(dir));
  // The root becomes empty once its delimiter is removed, and it needs no creating.
  if (d.empty() || DirectoryExists(d)) return true;
  std::string parent = ExtractFileDir(d);
  if (parent != d && !parent.empty() && !ForceDirectories(parent)) return false;
  // The second test accepts a folder that someone else created between the check above and mkdir.
  return CreateDir(d) || DirectoryExists(d);
}

bool RemoveDir(const std::string& dir) {
  if (::rmdir(Os(ResolveFileCase(dir)).c_str()) == 0) return true;
  SetErrno();
  return false;
}

bool DeleteFile(const std::string& fileName) {
  std::string p = ResolveFileCase(fileName);
  struct stat st;
  // lstat looks at the entry itself, so a link to a folder can be deleted while a real folder is
  // refused with access denied.
  if (::lstat(Os(p).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    SetError(5);
    return false;
  }
  if (::unlink(Os(p).c_str()) == 0) return true;
  SetErrno();
  return false;
}

bool RenameFile(const std::string& oldName, const std::string& newName) {
  std::string from = ResolveFileCase(oldName);
  std::string to = ResolveFileCase(newName);
  // Windows does not replace an existing file here.
  if (Exists(to) && AnsiUpperCase(from) != AnsiUpperCase(to)) {
    SetError(183);
    return false;
  }
  // rename would silently replace an existing target, which is why the test above has to come
  // first. Names that differ only in case pass that test.
  if (::rename(Os(from).c_str(), Os(to).c_str()) == 0) return true;
  SetErrno();
  return false;
}

std::string GetCurrentDir() {
  char buf[PATH_MAX];
  if (!::getcwd(buf, sizeof buf)) return {};
  return buf;
}

bool SetCurrentDir(const std::string& dir) {
  if (::chdir(Os(ResolveFileCase(dir)).c_str()) == 0) return true;
  SetErrno();
  return false;
}

int64_t FileAge(const std::string& fileName) {
  struct stat st;
  // Folders give -1 just like missing files; otherwise the result is the modification time in
  // seconds since 1970.
  if (::stat(Os(ResolveFileCase(fileName)).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_mtime);
}

THandle FileOpen(const std::string& fileName, uint32_t mode) {
  static const int access[3] = {O_RDONLY, O_WRONLY, O_RDWR};
  // The low two bits index the access table, which has three entries, so the value 3 is refused as
  // an invalid parameter.
  if ((mode & 3) > 2) {
    SetError(87);
    return INVALID_FILE_HANDLE;
  }
  std::string p = ResolveFileCase(fileName);
  int fd = ::open(Os(p).c_str(), access[mode & 3] | O_CLOEXEC);
  if (fd < 0) {
    SetErrno();
    return INVALID_FILE_HANDLE;
  }
  struct stat st;
  // The system lets a folder be opened for reading, so it is caught here and reported as access
  // denied, after its descriptor is closed.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    SetError(5);
    return INVALID_FILE_HANDLE;
  }
  return fd;
}

THandle FileCreate(const std::string& fileName) {
  std::string p = ResolveFileCase(fileName);
  // An existing file is emptied. The process's umask takes its bits off 0666.
  int fd = ::open(Os(p).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    SetErrno();
    return INVALID_FILE_HANDLE;
  }
  return fd;
}

// Goes on until count bytes have arrived, since one read may return fewer. A smaller result means
// the end of the file or an error after some data; -1 is returned only if nothing was read.
int32_t FileRead(THandle handle, void* buffer, int32_t count) {
  if (count <= 0) return 0;
  int32_t total = 0;
  auto* p = static_cast<char*>(buffer);
  while (total < count) {
    ssize_t n = ::read(handle, p + total, static_cast<size_t>(count - total));
    if (n < 0) {
      // A signal interrupted the call before any data moved, so it is simply tried again.
      if (errno == EINTR) continue;
      SetErrno();
      return total > 0 ? total : -1;
    }
    if (n == 0) break;
    total += static_cast<int32_t>(n);
  }
  return total;
}

// Repeats partial writes until everything is out. After an error part way it returns the bytes
// already written, so callers must compare the result with count.
int32_t FileWrite(THandle handle, const void* buffer, int32_t count) {
  if (count <= 0) return 0;
  int32_t total = 0;
  auto* p = static_cast<const char*>(buffer);
  while (total < count) {
    ssize_t n = ::write(handle, p + total, static_cast<size_t>(count - total));
    if (n < 0) {
      if (errno == EINTR) continue;
      SetErrno();
      return total > 0 ? total : -1;
    }
    total += static_cast<int32_t>(n);
  }
  return total;
}

int64_t FileSeek(THandle handle, int64_t offset, int origin) {
  static const int whence[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
  // Keeps the table index within its three entries; no system call is made for any other origin.
  if (origin < 0 || origin > 2) return -1;
  off_t r = ::lseek(handle, static_cast<off_t>(offset), whence[origin]);
  if (r < 0) SetErrno();
  return r;
}

void FileClose(THandle handle) {
  // Accepts a negative handle, as open returns on failure, and does nothing with it.
  if (handle >= 0) ::close(handle);
}

// ---- Errors ----

std::string SysErrorMessage(uint32_t errorCode) {
  std::string s;
  {
    char buf[256] = {};
    win::DWORD n = win::FormatMessageA(win::FORMAT_MESSAGE_FROM_SYSTEM | win::FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                       errorCode, 0, buf, sizeof buf, nullptr);
    // The length is limited to one less than the buffer. A failed call returns 0 and leaves s
    // empty, which leads to the fallback.
    s.assign(buf, n < sizeof buf ? n : sizeof buf - 1);
  }
  if (s.empty()) {
    const char* t = KnownErrorText(errorCode);
    s = t ? t : "Unknown error " + IntToStr(errorCode);
  }
  while (!s.empty() && (static_cast<unsigned char>(s.back()) <= ' ' || s.back() == '.')) s.pop_back();
  return s;
}

uint32_t GetLastOSError() { return win::GetLastError(); }

// The code is fetched before anything else runs, as later calls could overwrite it.
void RaiseLastOSError() { RaiseLastOSError(GetLastOSError()); }

void RaiseLastOSError(uint32_t lastErr) {
  if (lastErr != 0) {
    // For code 5 with the table's text the second line reads "Access is denied", because
    // SysErrorMessage strips the final full stop.
    EOSError e(Format("System Error.  Code: %d.\r\n%s", static_cast<int64_t>(lastErr), SysErrorMessage(lastErr)));
    e.ErrorCode = lastErr;
    throw e;
  }
  // With no code recorded there is nothing to look up, so the message is general and ErrorCode is
  // not set here.
  throw EOSError("A call to an OS function failed");
}

void OSCheck(bool retVal) {
  // Call it directly on the result of the system call, while the last error still belongs to that
  // call.
  if (!retVal) RaiseLastOSError();
}

void Abort() { throw EAbort("Operation aborted"); }

void Assert(bool condition, const std::string& message, std::source_location where) {
  if (condition) return;
  std::string m = message.empty() ? "Assertion failed" : message;
  // The place comes from the where argument, so the message names the source file and line it
  // holds.
  throw EAssertionFailed(m + " (" + where.file_name() + ", line " + std::to_string(where.line()) + ")");
}

}  // namespace vcl
