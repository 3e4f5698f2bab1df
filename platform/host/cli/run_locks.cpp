// Locks that serialise runs on the same documents and settings folder: one lock file per path
// under the temporary folder, held with flock for the run's whole length. The holder writes its
// process id into the file, so a run that has to wait can say whom it waits for.
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "cli.h"

namespace fs = std::filesystem;

namespace cadhost {
namespace {

// The absolute, normalised path a lock stands for (symbolic links of the folder resolved).
std::string LockedPath(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec).lexically_normal();
  fs::path folder = fs::weakly_canonical(p.parent_path(), ec);
  return (ec ? p : folder / p.filename()).string();
}

fs::path LockFolder() {
  std::error_code ec;
  fs::path dir = fs::temp_directory_path(ec) / ("cadhost-locks-" + std::to_string(::getuid()));
  fs::create_directories(dir, ec);
  return dir;
}

std::string LockFileName(const std::string& path) {
  // FNV-1a of the path: a short, stable name for any path
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : path) h = (h ^ c) * 1099511628211ull;
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.lock", static_cast<unsigned long long>(h));
  return name;
}

}  // namespace

RunLocks::~RunLocks() {
  for (auto it = fds_.rbegin(); it != fds_.rend(); ++it) ::close(*it);  // closing releases the lock
}

void RunLocks::Take(std::vector<std::string> paths, bool quiet) {
  for (auto& p : paths) p = LockedPath(p);
  // one order for every run, so two runs never wait for each other
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  const fs::path folder = LockFolder();
  for (const auto& path : paths) {
    const std::string file = (folder / LockFileName(path)).string();
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
      std::fprintf(stderr, "cadhost: cannot lock %s; running without the lock\n", path.c_str());
      continue;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (!quiet) {
        char holder[32] = {};
        ssize_t n = ::pread(fd, holder, sizeof holder - 1, 0);
        std::fprintf(stderr, "cadhost: waiting for %s, in use by cadhost process %s\n", path.c_str(),
                     n > 0 ? holder : "(unknown)");
      }
      while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
    const std::string pid = std::to_string(::getpid());
    if (::ftruncate(fd, 0) == 0) {
      ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);  // only for messages
      (void)written;
    }
    fds_.push_back(fd);
  }
}

}  // namespace cadhost
