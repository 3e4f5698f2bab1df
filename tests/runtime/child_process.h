// Runs code that ends the process (test mode) in a child and hands back its exit code and
// standard output; test mode itself.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <win/advapi32.h>

namespace testing_child {

struct Outcome {
  bool exited = false;
  int code = -1;
  std::string out;
};

// Test mode: the key under the local machine, opened with full access.
inline void EnterTestMode() {
  win::HKEY key = nullptr;
  win::RegCreateKeyExA(win::HKEY_LOCAL_MACHINE, "Software\\Tarvex\\TestMode", 0, nullptr, 0, win::KEY_ALL_ACCESS,
                       nullptr, &key, nullptr);
  win::RegCloseKey(key);
}

inline Outcome RunInChild(const std::function<void()>& body) {
  Outcome o;
  int fds[2];
  if (pipe(fds) != 0) return o;
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    body();
    std::_Exit(99);  // the body was to end the process itself
  }
  close(fds[1]);
  char buf[256];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) o.out.append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  o.exited = WIFEXITED(status);
  o.code = o.exited ? WEXITSTATUS(status) : -1;
  return o;
}

}  // namespace testing_child
