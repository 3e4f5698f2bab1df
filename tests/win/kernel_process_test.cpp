/*
 * Checks process ending, last-error and message calls, and MulDiv against Windows results. Ending
 * a process would take the test runner with it, so RunChild forks first, and the parent judges the
 * child by its wait status and the text it left in a pipe. Last error is shared by the calls of a
 * thread, so a GetLastError check must directly follow the call it is about.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "win/kernel32.h"

using namespace win;

namespace {

// Runs `body` in a child whose standard output is captured; returns the exit status.
int RunChild(void (*body)(), std::string& out) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::dup2(fds[1], 1);
    // The body is meant to end the child itself; status 99 reveals one that returned.
    body();
    ::_exit(99);
  }
  ::close(fds[1]);
  // The write end had to be closed first, or read would wait forever for the end of the pipe.
  // Draining it before waitpid keeps a child from blocking on a full pipe.
  char buf[256];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

TEST(Process, TerminateFlushesOutputThenEndsWithTheCode) {
  std::string out;
  int status = RunChild(
      [] {
        std::printf("ShowDialogWithCaption withError message");  // still buffered: a pipe is not a terminal
        TerminateProcess(GetCurrentProcess(), 1);
      },
      out);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(out, "ShowDialogWithCaption withError message");
}

TEST(Process, TerminateRefusesOtherHandles) {
  EXPECT_FALSE(TerminateProcess(reinterpret_cast<HANDLE>(0x1234), 3));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Errors, LastErrorIsPerThreadAndMessagesAreWindowsTexts) {
  SetLastError(ERROR_ACCESS_DENIED);
  DWORD seen = 0;
  std::thread([&] { seen = GetLastError(); }).join();
  EXPECT_EQ(seen, 0u);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  char buf[256];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_FILE_NOT_FOUND,
                           0, buf, sizeof buf, nullptr);
  EXPECT_EQ(std::string(buf, n), "The system cannot find the file specified.\r\n");
  char* allocated = nullptr;
  // With ALLOCATE_BUFFER the buffer argument is the address of a pointer, and the caller frees the
  // result. 0x80070005 is error 5 wrapped as an HRESULT.
  n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, 0x80070005, 0,
                     reinterpret_cast<LPSTR>(&allocated), 0, nullptr);
  ASSERT_NE(allocated, nullptr);
  EXPECT_STREQ(allocated, "Access is denied.\r\n");
  LocalFree(allocated);
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0xDEAD, 0, buf, sizeof buf, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, buf, 10, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  // %1 takes the string, %2!d! formats 7 as an integer, %n becomes a line break and %% one percent
  // sign.
  DWORD_PTR args[] = {reinterpret_cast<DWORD_PTR>("VRX2.DLL"), 7};
  n = FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, "%1 failed (%2!d!)%n100%%", 0, 0,
                     buf, sizeof buf, reinterpret_cast<va_list*>(args));
  EXPECT_EQ(std::string(buf, n), "VRX2.DLL failed (7)\r\n100%");
}

}  // namespace

TEST(Arithmetic, MulDivRoundsHalvesAwayFromZeroAndRefusesWhatDoesNotFit) {
  EXPECT_EQ(win::MulDiv(5, 1, 2), 3);
  EXPECT_EQ(win::MulDiv(-5, 1, 2), -3);
  EXPECT_EQ(win::MulDiv(5, -1, -2), 3);
  EXPECT_EQ(win::MulDiv(7, 3, 4), 5);  // 5.25
  // The result would be 2^32, which does not fit, so -1 comes back as it does for a zero divisor.
  EXPECT_EQ(win::MulDiv(0x40000000, 8, 2), -1);
  EXPECT_EQ(win::MulDiv(1, 1, 0), -1);
  EXPECT_EQ(win::MulDiv(2000000000, 2000000000, 2000000000), 2000000000);  // no overflow in between
}
