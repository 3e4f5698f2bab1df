// Saving a file so that a failure never leaves it half-written: the bytes go to one temporary
// beside the target, named after it ("<target>.saving"), which then replaces the target. A save
// that fails, or a process killed while saving, leaves the target as it was; the temporary it
// left is truncated and reused by the next save of the same target, so no orphans pile up.
// Header-only and free of other project code, so every layer (the engine included) shares it.
#pragma once
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace cb {

// The one temporary name a save of `target` uses.
inline std::string SaveTemporaryName(const std::string& target) { return target + ".saving"; }

// The system's words for an errno value ("No space left on device").
inline std::string SaveErrorText(int err) { return std::strerror(err); }

// Writes all bytes to fd; 0 or the errno value.
inline int WriteAllBytes(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += n;
    size -= size_t(n);
  }
  return 0;
}

// Saves `target` through `write(int fd)`, which writes the whole content and answers 0 or an
// errno value. Answers 0, or the errno value of the step that failed (the target is then
// untouched and the temporary removed). Two saves of one target at once take turns on the
// temporary; the file keeps the target's permission bits when it exists.
template <class Write>
int SaveFileWith(const std::string& target, Write&& write) {
  const std::string tmp = SaveTemporaryName(target);
  int fd = -1;
  for (;;) {
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    if (::flock(fd, LOCK_EX) != 0) {
      const int e = errno;
      ::close(fd);
      return e;
    }
    // Another save may have renamed or removed the temporary while this one waited for it.
    struct stat held, named;
    if (::fstat(fd, &held) == 0 && ::stat(tmp.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev)
      break;
    ::close(fd);
  }
  auto fail = [&](int e) {
    ::unlink(tmp.c_str());
    ::close(fd);
    return e;
  };
  if (::ftruncate(fd, 0) != 0) return fail(errno);
  if (int e = write(fd)) return fail(e);
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
  if (::fsync(fd) != 0 && errno != EINVAL) return fail(errno);
  if (::rename(tmp.c_str(), target.c_str()) != 0) return fail(errno);
  if (::close(fd) != 0) return errno;
  return 0;
}

// Saves `target` with the given bytes; 0 or the errno value.
inline int SaveFileBytes(const std::string& target, std::string_view bytes) {
  return SaveFileWith(target, [&](int fd) { return WriteAllBytes(fd, bytes.data(), bytes.size()); });
}

// Saves `target` through `write(FILE*)`, which answers false when it could not write everything.
template <class Write>
int SaveFileStdio(const std::string& target, Write&& write) {
  return SaveFileWith(target, [&](int fd) -> int {
    const int copy = ::dup(fd);
    if (copy < 0) return errno;
    FILE* f = ::fdopen(copy, "wb");
    if (!f) {
      const int e = errno;
      ::close(copy);
      return e;
    }
    errno = 0;
    bool ok = write(f);
    ok = std::fflush(f) == 0 && ok;
    int e = ok ? 0 : (errno ? errno : EIO);
    if (std::fclose(f) != 0 && !e) e = errno ? errno : EIO;
    return e;
  });
}

}  // namespace cb
