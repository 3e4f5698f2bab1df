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
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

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

// A large file written from its start: a helper thread asks the system to start writing each `step`
// bytes out to the disk (a call that may wait for the disk), so that the flush at the end of the
// save waits for little and the writing thread for nothing.
class WriteBehind {
 public:
  explicit WriteBehind(int fd, off_t step = off_t(4) << 20) : fd_(fd), step_(step) {}
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;
  ~WriteBehind() { Finish(); }
  // Writes all bytes after those written so far; 0 or the errno value.
  int Write(const char* data, size_t size) {
    if (int e = WriteAllBytes(fd_, data, size)) return e;
    written_ += static_cast<off_t>(size);
    if (written_ - asked_ >= step_) {
      std::lock_guard<std::mutex> lock(m_);
      asked_ = written_;
      if (!helper_.joinable() && !noHelper_) {
        try {
          helper_ = std::thread([this] { StartWriting(); });
        } catch (const std::system_error&) {
          noHelper_ = true;  // the flush at the end writes it all
        }
      }
      cv_.notify_one();
    }
    return 0;
  }
  void Finish() {
    {
      std::lock_guard<std::mutex> lock(m_);
      done_ = true;
      cv_.notify_one();
    }
    if (helper_.joinable()) helper_.join();
  }

 private:
  void StartWriting() {
    off_t from = 0;
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
      cv_.wait(lock, [&] { return done_ || asked_ > from; });
      if (done_) return;
      const off_t to = asked_;
      lock.unlock();
      ::sync_file_range(fd_, from, to - from, SYNC_FILE_RANGE_WRITE);
      lock.lock();
      from = to;
    }
  }
  const int fd_;
  const off_t step_;
  off_t written_ = 0;
  std::mutex m_;
  std::condition_variable cv_;
  off_t asked_ = 0;  // the helper starts the writing out up to here
  bool done_ = false, noHelper_ = false;
  std::thread helper_;
};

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
