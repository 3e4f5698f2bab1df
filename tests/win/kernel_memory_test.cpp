/*
 * Checks writes into the process's own memory and the error object kept per thread. The memory
 * tests map pages with mmap, set their protection with mprotect, write through WriteProcessMemory
 * and then read the kernel's own page list through Perms. A write has to get past read-only
 * protection, put that protection back, and happen either completely or not at all. The last test
 * passes an error object through SetErrorInfo and GetErrorInfo.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "win/kernel32.h"
#include "win/oleauto.h"

using namespace win;

namespace {

// The permissions /proc/self/maps gives the page holding `p`, e.g. "r-xp".
std::string Perms(const void* p) {
  FILE* f = std::fopen("/proc/self/maps", "r");
  char line[512];
  std::string out;
  // If the file cannot be opened the result stays empty, and the comparisons with "r-x" and the
  // like then fail instead of passing by accident.
  while (f && std::fgets(line, sizeof line, f)) {
    unsigned long a, b;
    char perms[8];
    // The end address of a range is exclusive, so a page that starts where another range ends is
    // matched to its own line.
    if (std::sscanf(line, "%lx-%lx %7s", &a, &b, perms) == 3 && uintptr_t(p) >= a && uintptr_t(p) < b) out = perms;
  }
  if (f) std::fclose(f);
  return out;
}

TEST(OwnMemory, PatchesCodePagesAndRestoresTheirProtection) {
  const size_t page = size_t(::sysconf(_SC_PAGESIZE));
  void* code = ::mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(code, MAP_FAILED);
  ASSERT_EQ(::mprotect(code, page, PROT_READ | PROT_EXEC), 0);
  // Confirms the starting state. Without it, the same check after the write could not show that
  // protection was lifted and restored.
  EXPECT_EQ(Perms(code).substr(0, 3), "r-x");

  const unsigned char body[] = {0xB8, 0x07, 0x00, 0x00, 0x00, 0xC3};  // mov eax, 7; ret
  size_t written = 0;
  ASSERT_TRUE(WriteProcessMemory(GetCurrentProcess(), code, body, sizeof body, &written));
  EXPECT_EQ(written, sizeof body);
  EXPECT_EQ(std::memcmp(code, body, sizeof body), 0);
  EXPECT_EQ(Perms(code).substr(0, 3), "r-x");  // write protection is back
#if defined(__x86_64__)
  // The bytes are x86-64 instructions, so they are run only on that processor.
  EXPECT_EQ(reinterpret_cast<int (*)()>(code)(), 7);
  const unsigned char other[] = {0xB8, 0x2A, 0x00, 0x00, 0x00, 0xC3};  // mov eax, 42; ret
  // Patches code that has already run. Getting 42 shows that the new bytes are executed and not
  // the earlier ones.
  ASSERT_TRUE(WriteProcessMemory(GetCurrentProcess(), code, other, sizeof other, &written));
  EXPECT_EQ(reinterpret_cast<int (*)()>(code)(), 42);
#endif
  unsigned char back[6] = {};
  size_t read = 0;
  ASSERT_TRUE(ReadProcessMemory(GetCurrentProcess(), code, back, sizeof back, &read));
  EXPECT_EQ(read, sizeof back);

  DWORD old = 0;
  // Protection applies to whole pages, so a size of 1 changes the entire page. The old value is
  // the Windows constant for r-x.
  ASSERT_TRUE(VirtualProtect(code, 1, PAGE_EXECUTE_READWRITE, &old));
  EXPECT_EQ(old, PAGE_EXECUTE_READ);
  EXPECT_EQ(Perms(code).substr(0, 3), "rwx");
  ::munmap(code, page);

  // Memory that is not mapped: nothing is written. (Under a sanitizer's allocator the page may be
  // mapped again at once; then there is nothing to check.)
  if (::msync(code, page, MS_ASYNC) != 0 && errno == ENOMEM) {
    // written still holds 6 from an earlier call, so the 0 below shows that the failing call sets
    // it.
    EXPECT_FALSE(WriteProcessMemory(GetCurrentProcess(), code, body, sizeof body, &written));
    EXPECT_EQ(GetLastError(), ERROR_NOACCESS);
    EXPECT_EQ(written, 0u);
  }
  // back is writable memory, so only the handle, which is not this process, can be the reason for
  // the failure.
  EXPECT_FALSE(WriteProcessMemory(reinterpret_cast<HANDLE>(0x44), back, body, 1, &written));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(OwnMemory, WriteSpanningTwoMappingsWithDifferentProtection) {
  const size_t page = size_t(::sysconf(_SC_PAGESIZE));
  auto* two = static_cast<unsigned char*>(
      ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(two, MAP_FAILED);
  ASSERT_EQ(::mprotect(two + page, page, PROT_READ), 0);
  const char text[] = "across";
  // Three bytes, "acr", go to the first page and "oss" to the read-only second one. Each page must
  // get its own protection back, not that of its neighbour.
  ASSERT_TRUE(WriteProcessMemory(GetCurrentProcess(), two + page - 3, text, 6, nullptr));
  EXPECT_EQ(std::memcmp(two + page - 3, text, 6), 0);
  EXPECT_EQ(Perms(two).substr(0, 3), "rw-");
  EXPECT_EQ(Perms(two + page).substr(0, 3), "r--");
  ::munmap(two, 2 * page);
}

// A write that runs into a page that is not mapped writes nothing at all, also not the part
// that would fit.
TEST(OwnMemory, WriteIntoAHoleLeavesTheMappedPartAlone) {
  const size_t page = size_t(::sysconf(_SC_PAGESIZE));
  auto* three = static_cast<unsigned char*>(
      ::mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(three, MAP_FAILED);
  // Removing the middle page leaves a hole between two mapped pages.
  ASSERT_EQ(::munmap(three + page, page), 0);
  ASSERT_EQ(::mprotect(three, page, PROT_READ | PROT_EXEC), 0);
  // msync fails with ENOMEM for unmapped memory, which shows that the hole is still there. If
  // something else has taken the page, the write could succeed and the test would prove nothing.
  if (::msync(three + page, page, MS_ASYNC) == 0 || errno != ENOMEM) {
    ::munmap(three, 3 * page);
    GTEST_SKIP() << "the hole was mapped again at once";
  }
  const char text[] = "hole";
  // Starts at a value the call would not produce, so the 0 below must have been stored by it.
  size_t written = 9;
  // Two bytes would fit before the hole and two would fall into it.
  EXPECT_FALSE(WriteProcessMemory(GetCurrentProcess(), three + page - 2, text, 4, &written));
  EXPECT_EQ(GetLastError(), ERROR_NOACCESS);
  EXPECT_EQ(written, 0u);
  // New anonymous pages are filled with zeros, so a zero here means that "ho" was not written.
  EXPECT_EQ(three[page - 2], 0);
  EXPECT_EQ(three[page - 1], 0);
  EXPECT_EQ(Perms(three).substr(0, 3), "r-x");
  // within the page before the hole it is written
  ASSERT_TRUE(WriteProcessMemory(GetCurrentProcess(), three + page - 4, text, 4, &written));
  // These are the last four bytes of the page, so the write ends exactly where the hole begins and
  // must be accepted.
  EXPECT_EQ(std::memcmp(three + page - 4, text, 4), 0);
  EXPECT_EQ(Perms(three).substr(0, 3), "r-x");
  ::munmap(three, page);
  ::munmap(three + 2 * page, page);
}

TEST(ErrorInfo, PerThreadObjectHandedOverOnce) {
  ICreateErrorInfo* create = nullptr;
  ASSERT_EQ(CreateErrorInfo(&create), S_OK);
  // Attach takes over the reference that CreateErrorInfo returned without adding another, so it is
  // released once.
  ComPtr<ICreateErrorInfo> c = ComPtr<ICreateErrorInfo>::Attach(create);
  c->SetSource(u"CadBridge.so");
  c->SetDescription(u"Drawing not found");
  ComPtr<IErrorInfo> info = c.As<IErrorInfo>();
  ASSERT_TRUE(info);
  ASSERT_EQ(SetErrorInfo(0, info.get()), S_OK);

  IErrorInfo* got = nullptr;
  // The thread is joined before this thread takes the object, so its S_FALSE cannot come from the
  // object being gone already.
  std::thread([&] {
    IErrorInfo* other = nullptr;
    EXPECT_EQ(GetErrorInfo(0, &other), S_FALSE);  // another thread has none
  }).join();
  ASSERT_EQ(GetErrorInfo(0, &got), S_OK);
  ComPtr<IErrorInfo> held = ComPtr<IErrorInfo>::Attach(got);
  std::u16string text;
  held->GetSource(text);
  EXPECT_EQ(text, u"CadBridge.so");
  held->GetDescription(text);
  EXPECT_EQ(text, u"Drawing not found");
  // The first GetErrorInfo emptied the slot. held still owns the object, while got is set back to
  // null.
  EXPECT_EQ(GetErrorInfo(0, &got), S_FALSE);  // taken
  EXPECT_EQ(got, nullptr);
}

}  // namespace
