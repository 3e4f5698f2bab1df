/*
 * Checks module handles, exports, library loading and resources of the win layer. Modules come
 * from two sources: RegisterModule makes one from a name and a table of exports, and LoadLibraryA
 * opens a real shared library, here a copy of the system's math library under a Windows name. Both
 * kinds are then used through the same handle calls. The executable module and the settings are
 * shared by the process, so the fixture clears them after each test.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "win/kernel32.h"
#include "win_test_support.h"

using namespace win;

namespace {

// Serves as the function behind a registered export and as an address known to lie in this test
// program.
extern "C" int HostAnswer() { return 42; }

// Path of a real shared library on this machine, to load copies of it.
std::string MathLibrary() {
  Dl_info info{};
  // The typed pointer selects the double overload of cos, whose address dladdr then traces back to
  // its library file.
  double (*f)(double) = &::cos;
  if (!dladdr(reinterpret_cast<void*>(f), &info) || !info.dli_fname) return "";
  // Resolves symbolic links to the real file. When the library cannot be found the result is
  // empty, and the tests that need it skip.
  return std::filesystem::canonical(info.dli_fname).string();
}

class Modules : public ::testing::Test {
 protected:
  void TearDown() override {
    SetExecutableModule(nullptr);
    settings::Reset();
  }
};

TEST_F(Modules, RegisteredHostWithMissingExports) {
  // Registers a host with a single export, so looking up any other name has to fail like a missing
  // function in a real module.
  HMODULE host = RegisterModule("/opt/Tarvex/TARVEX.EXE", {{"ClientAPI_GetClientInterface",
                                                         reinterpret_cast<void*>(&HostAnswer)}});
  ASSERT_NE(host, nullptr);
  SetExecutableModule(host);
  // A null name stands for the executable, which is the registered host once SetExecutableModule
  // has been called.
  EXPECT_EQ(GetModuleHandleA(nullptr), host);
  FARPROC p = GetProcAddress(GetModuleHandleA(nullptr), "ClientAPI_GetClientInterface");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<int (*)()>(p)(), 42);
  EXPECT_EQ(GetProcAddress(host, "ClientAPI_GetPrefUseLuna"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_EQ(GetProcAddress(host, "clientapi_getclientinterface"), nullptr);  // exports keep their case
  char name[MAX_PATH];
  EXPECT_EQ(GetModuleFileNameA(nullptr, name, sizeof name), 22u);
  EXPECT_STREQ(name, "/opt/Tarvex/TARVEX.EXE");
  // Five characters hold "/opt" and its zero. A cut name returns the buffer size and not the full
  // 22, so the caller learns of the cut from the last error.
  EXPECT_EQ(GetModuleFileNameA(nullptr, name, 5), 5u);  // cut, with its zero
  EXPECT_STREQ(name, "/opt");
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // The file name alone is enough to find a module that was registered with its full path.
  EXPECT_EQ(GetModuleHandleA("tarvex.exe"), host);

  HMODULE workspace = RegisterModule("DovivizavUdiruzo.DLL", {});
  EXPECT_EQ(GetModuleHandleA("dovivizavudiruzo.dll"), workspace);
  EXPECT_EQ(GetModuleHandleA("DovivizavUdiruzo"), workspace);
  // A registered module is found by LoadLibraryA without a file on disk. The FreeLibrary below
  // balances this load before the module is unregistered.
  EXPECT_EQ(LoadLibraryA("DOVIVIZAVUDIRUZO.DLL"), workspace);
  EXPECT_TRUE(FreeLibrary(workspace));
  UnregisterModule(workspace);
  EXPECT_EQ(GetModuleHandleA("DovivizavUdiruzo.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);

  // The host is removed as executable before it is unregistered, so that a null name does not lead
  // to a module that is gone.
  SetExecutableModule(nullptr);
  EXPECT_NE(GetModuleHandleA(nullptr), host);
  UnregisterModule(host);
}

TEST_F(Modules, LoadsALibraryByPathInAnyCase) {
  std::string lib = MathLibrary();
  if (lib.empty()) GTEST_SKIP() << "no shared math library";
  wintest::TempDir dir;
  std::filesystem::create_directories(dir / "Host/System");
  std::filesystem::copy_file(lib, dir / "Host/System/VRX2.DLL");

  // SetErrorMode returns the mode it replaces, so the second call both restores the old mode and
  // shows that the first one took effect.
  UINT previous = SetErrorMode(SEM_NOOPENFILEERRORBOX);
  EXPECT_EQ(SetErrorMode(previous), UINT(SEM_NOOPENFILEERRORBOX));

  HMODULE m = LoadLibraryA((dir / "HOST/SYSTEM/vrx2.dll").c_str());
  ASSERT_NE(m, nullptr);
  // Older Windows code treats results below 32 as error codes, so a valid handle has to be at
  // least that large.
  EXPECT_GE(reinterpret_cast<uintptr_t>(m), 32u);
  EXPECT_EQ(LoadLibraryA((dir / "Host/System/VRX2.DLL").c_str()), m);  // same library, same handle
  EXPECT_EQ(LoadLibraryA((dir / "host/system/vrx2").c_str()), m);      // ".dll" is added
  auto cosine = reinterpret_cast<double (*)(double)>(GetProcAddress(m, "cos"));
  ASSERT_NE(cosine, nullptr);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(GetProcAddress(m, "edaNoSuchFunction"), nullptr);
  char name[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(m, name, sizeof name), 0u);
  // The path is the one on disk, not the spelling passed to LoadLibraryA. canonical is applied
  // because the temporary folder may itself be reached through a link.
  EXPECT_EQ(std::string(name), std::filesystem::canonical(dir / "Host/System/VRX2.DLL").string());
  // The three successful loads above each added a reference, so three calls succeed and the fourth
  // finds the handle invalid.
  EXPECT_TRUE(FreeLibrary(m));
  EXPECT_TRUE(FreeLibrary(m));
  EXPECT_TRUE(FreeLibrary(m));
  EXPECT_FALSE(FreeLibrary(m));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  EXPECT_EQ(LoadLibraryA((dir / "Host/System/MISSING.DLL").c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  // The file exists but cannot be loaded, which must give a different code from a missing file.
  wintest::WriteAll(dir / "Host/System/BROKEN.DLL", "not a library");
  EXPECT_EQ(LoadLibraryA((dir / "Host/System/broken.dll").c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
  // The text names the file as it is on disk, although it was asked for in lower case.
  EXPECT_NE(LoadLibraryErrorText().find("BROKEN.DLL"), std::string::npos) << LoadLibraryErrorText();
}

TEST_F(Modules, BareNamesSearchTheSystemFolder) {
  std::string lib = MathLibrary();
  if (lib.empty()) GTEST_SKIP() << "no shared math library";
  wintest::TempDir dir;
  // Makes the temporary folder the system folder, so a name without a path can be found there. The
  // fixture undoes this.
  settings::SetSystemDirectory(dir.path());
  std::filesystem::copy_file(lib, dir / "Engine.dll");
  HMODULE m = LoadLibraryA("ENGINE");  // ".dll" is added, case is ignored
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetModuleHandleA("engine.DLL"), m);
  EXPECT_NE(GetProcAddress(m, "sin"), nullptr);
  EXPECT_TRUE(FreeLibrary(m));
  EXPECT_EQ(LoadLibraryA("NoSuchEngine.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(Modules, ModuleOfAnAddress) {
  HMODULE self = nullptr;
  // With the address flag the name argument carries a pointer into the module. The second flag
  // leaves the reference count alone, so no FreeLibrary is needed.
  ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<LPCSTR>(&HostAnswer), &self));
  EXPECT_EQ(self, GetModuleHandleA(nullptr));  // this test program
  HMODULE lib = nullptr;
  ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&win::GetLastError),
                                 &lib));
  // This expects the win layer to be linked as a shared library; linked statically, its functions
  // would lie in the test program.
  EXPECT_NE(lib, self);
  char name[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(lib, name, sizeof name), 0u);
  EXPECT_NE(std::string(name).find("libwin"), std::string::npos) << name;
}

TEST_F(Modules, ResourcesPerModule) {
  HMODULE m = RegisterModule("Resources.dll", {});
  const char bytes[] = "BM-picture";
  // sizeof counts the terminating zero, so the resource has 11 bytes and can be compared as a
  // string below.
  RegisterResource(m, RT_RCDATA, "ACADWARNING", bytes, sizeof bytes);
  // A numeric name travels in the pointer value itself. These 3 bytes have no zero, so they are
  // compared with memcmp.
  RegisterResource(m, RT_BITMAP, reinterpret_cast<LPCSTR>(ULONG_PTR(101)), "xyz", 3);
  HRSRC r = FindResourceA(m, "AcadWarning", RT_RCDATA);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(SizeofResource(m, r), DWORD(sizeof bytes));
  EXPECT_STREQ(static_cast<const char*>(LockResource(LoadResource(m, r))), bytes);
  // "#101" is the text form of the number 101 and has to find the same resource.
  HRSRC byNumber = FindResourceA(m, "#101", RT_BITMAP);
  ASSERT_NE(byNumber, nullptr);
  EXPECT_EQ(std::memcmp(LockResource(LoadResource(m, byNumber)), "xyz", 3), 0);
  // Three failures are told apart: the type exists without this name, the module has no such type,
  // or the module has no resources at all.
  EXPECT_EQ(FindResourceA(m, "Other", RT_RCDATA), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(FindResourceA(m, "ACADWARNING", RT_DIALOG), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
  HMODULE empty = RegisterModule("Empty.dll", {});
  EXPECT_EQ(FindResourceA(empty, "X", RT_RCDATA), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
  UnregisterModule(empty);
  UnregisterModule(m);
}

}  // namespace
