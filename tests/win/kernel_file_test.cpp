/*
 * Checks the Windows file, folder, environment and version calls of the win layer on a POSIX file
 * system. Names have to be found whatever their letter case, and results have to carry Windows
 * return values and last-error codes. The file tests fill a TempDir and inspect it through
 * std::filesystem and the wintest helpers, which gives a view of the disk apart from the calls
 * under test. Tests that change the shared settings run in a fixture that resets them.
 * GetLastError is read right after the call it belongs to, because a later call can replace it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "win/advapi32.h"
#include "win/kernel32.h"
#include "win_test_support.h"

using namespace win;

namespace {

TEST(PathCase, ExactPathFirstThenEachComponentWithoutCase) {
  wintest::TempDir dir;
  std::filesystem::create_directories(dir / "Host/System");
  wintest::WriteAll(dir / "Host/System/VRX2.dll", "x");
  EXPECT_EQ(ResolvePathCase(dir / "Host/System/VRX2.dll"), dir / "Host/System/VRX2.dll");
  EXPECT_EQ(ResolvePathCase(dir / "HOST/SYSTEM/VRX2.DLL"), dir / "Host/System/VRX2.dll");
  // Past the first component that matches nothing, the rest stays as written.
  EXPECT_EQ(ResolvePathCase(dir / "HOST/SYSTEM/New/File.TXT"), dir / "Host/System/New/File.TXT");
  // VRX2.dll does exist under Host/System, but "missing" matches nothing, so matching stops there
  // and the file name keeps its capitals.
  EXPECT_EQ(ResolvePathCase(dir / "host/missing/VRX2.DLL"), dir / "Host/missing/VRX2.DLL");
  char longName[MAX_PATH];
  // On success the return value is the length without the terminating zero, which is why it equals
  // size() of the real path.
  EXPECT_EQ(GetLongPathNameA((dir / "HOST/SYSTEM/VRX2.DLL").c_str(), longName, MAX_PATH),
            DWORD((dir / "Host/System/VRX2.dll").size()));
  EXPECT_EQ(std::string(longName), dir / "Host/System/VRX2.dll");
  // Unlike ResolvePathCase, which hands back the unmatched rest, this call fails with 0 when a
  // component does not exist.
  EXPECT_EQ(GetLongPathNameA((dir / "host/missing/VRX2.DLL").c_str(), longName, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // An exact match wins over a case-insensitive one.
  wintest::WriteAll(dir / "Host/System/vrx2.DLL", "y");
  // Two files now differ only in case, so a lookup that went straight to the case-insensitive
  // search could return VRX2.dll instead.
  EXPECT_EQ(ResolvePathCase(dir / "Host/System/vrx2.DLL"), dir / "Host/System/vrx2.DLL");
  // Relative paths resolve from the current folder.
  char cwd[4096];
  // The current folder belongs to the whole process. It is saved here and put back at the end, so
  // that later tests do not start inside this temporary folder.
  ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  EXPECT_EQ(ResolvePathCase("host/SYSTEM"), "Host/System");
  ASSERT_EQ(::chdir(cwd), 0);
}

TEST(Files, CreateReadWriteSeekThroughAnyCase) {
  wintest::TempDir dir;
  std::filesystem::create_directories(dir / "Data");
  // The folder is found as "Data" although it is written "DATA". The file does not exist yet, so
  // its name is taken as written, and the ReadAll of "Data/Out.bin" below confirms both.
  std::string name = dir / "DATA/Out.bin";
  HANDLE h = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // CREATE_ALWAYS reports through the last error whether it replaced a file. ERROR_SUCCESS means
  // the file is new.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
  EXPECT_EQ(n, 11u);
  EXPECT_EQ(GetFileSize(h, nullptr), 11u);
  // Five bytes back from the end of 11 gives position 6, the "w" of "world". The next read
  // therefore gets 5 bytes although the buffer has room for 16.
  EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_END), 6u);
  char buf[16] = {};
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "world");
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));  // end of file: success with nothing read
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  // The failure value could also be the low half of a valid large position, so the last error is
  // what confirms the failure.
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  SetFilePointer(h, 5, nullptr, FILE_BEGIN);
  // The file is cut at the current position, so the seek to 5 has to come first. "hello world"
  // becomes "hello".
  ASSERT_TRUE(SetEndOfFile(h));
  ASSERT_TRUE(CloseHandle(h));
  // The first close ended the handle's life, so a second one must be refused and not succeed
  // silently.
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(wintest::ReadAll(dir / "Data/Out.bin"), "hello");

  h = CreateFileA((dir / "data/out.BIN").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The handle was opened with GENERIC_READ only, so the write has to fail even though the file
  // itself is writable.
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(h);

  // CREATE_NEW must see "Out.bin" as the same name as "out.bin". A case-sensitive check would
  // create a second file beside it.
  EXPECT_EQ(CreateFileA((dir / "data/out.bin").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  // A missing file in an existing folder and a missing folder give different codes. Callers can
  // tell from them whether the folder has to be created.
  EXPECT_EQ(CreateFileA((dir / "data/none.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(CreateFileA((dir / "nofolder/x.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // OPEN_ALWAYS succeeds on an existing file and still sets ERROR_ALREADY_EXISTS, so a nonzero
  // last error does not mean failure here.
  h = CreateFileA((dir / "DATA/OUT.BIN").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  CloseHandle(h);
}

// The steps build on each other: a.txt is copied over b.txt, moved to c.txt and then moved onto
// b.txt, which leaves b.txt as the only file for the later checks.
TEST(Files, CopyMoveDeleteAndAttributes) {
  wintest::TempDir dir;
  wintest::WriteAll(dir / "a.txt", "alpha");
  wintest::WriteAll(dir / "b.txt", "beta");
  // The last argument is "fail if the target exists": TRUE protects b.txt, and FALSE below
  // overwrites it.
  EXPECT_FALSE(CopyFileA((dir / "A.TXT").c_str(), (dir / "b.txt").c_str(), TRUE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_TRUE(CopyFileA((dir / "A.TXT").c_str(), (dir / "b.txt").c_str(), FALSE));
  EXPECT_EQ(wintest::ReadAll(dir / "b.txt"), "alpha");
  // "B.txt" has to count as the existing b.txt. A plain move does not replace a target; that takes
  // MOVEFILE_REPLACE_EXISTING.
  EXPECT_FALSE(MoveFileA((dir / "a.txt").c_str(), (dir / "B.txt").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(MoveFileA((dir / "a.txt").c_str(), (dir / "c.txt").c_str()));
  EXPECT_TRUE(MoveFileExA((dir / "c.txt").c_str(), (dir / "b.txt").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetFileAttributesA((dir / "A.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA((dir / "B.TXT").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_NE(GetFileAttributesA(dir.path().c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_TRUE(CreateDirectoryA((dir / "Sub").c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryA((dir / "SUB").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // Only the last component is created. The parent "x" is missing, so the call fails and does not
  // build the whole chain.
  EXPECT_FALSE(CreateDirectoryA((dir / "x/y").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // DeleteFileA removes files only, so the folder Sub, found here as "sub", is refused.
  EXPECT_FALSE(DeleteFileA((dir / "sub").c_str()));
  EXPECT_TRUE(DeleteFileA((dir / "b.TXT").c_str()));
  EXPECT_FALSE(DeleteFileA((dir / "b.txt").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(Files, ReadOnlyAttributeProtectsTheFile) {
  wintest::TempDir dir;
  std::string f = dir / "opts.ini";
  wintest::WriteAll(f, "[S]\r\nk=1\r\n");
  ASSERT_TRUE(SetFileAttributesA(f.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_NE(GetFileAttributesA(f.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(CreateFileA(f.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DeleteFileA(f.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // Changing an ini value means writing the file, so the attribute has to stop this call too. The
  // ReadAll below shows that the bytes stayed the same.
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "2", f.c_str()));
  EXPECT_FALSE(CopyFileA(f.c_str(), f.c_str(), FALSE));
  EXPECT_EQ(wintest::ReadAll(f), "[S]\r\nk=1\r\n");
  HANDLE h = CreateFileA(f.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  // The attribute has to be cleared first, otherwise the write and the delete that follow would be
  // refused like those above.
  ASSERT_TRUE(SetFileAttributesA(f.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(WritePrivateProfileStringA("S", "k", "2", f.c_str()));
  EXPECT_TRUE(DeleteFileA(f.c_str()));
}

TEST(Files, FindPatternsIgnoreCase) {
  wintest::TempDir dir;
  std::filesystem::create_directories(dir / "Lib");
  // Each file contains its own name, so its expected size is the length of that name.
  for (const char* n : {"One.DXF", "two.dxf", "three.dwg", "noext"}) wintest::WriteAll(dir / (std::string("Lib/") + n), n);
  // Gathers the names that match a pattern. A set is used because the order in which a folder
  // lists its entries is not fixed.
  auto find = [&](const std::string& pattern) {
    std::set<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(pattern.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    // FindFirstFileA has already filled fd with the first match, so it is stored before
    // FindNextFileA overwrites it.
    do names.insert(fd.cFileName);
    while (FindNextFileA(h, &fd));
    // This tells a normal end of the list from a real error, and it is read before FindClose can
    // change it.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    return names;
  };
  EXPECT_EQ(find(dir / "LIB/*.dxf"), (std::set<std::string>{"One.DXF", "two.dxf"}));
  // "*.*" matches every entry, including "noext", which has no dot, and the two folder entries "."
  // and "..".
  EXPECT_EQ(find(dir / "lib/*.*"), (std::set<std::string>{".", "..", "One.DXF", "two.dxf", "three.dwg", "noext"}));
  EXPECT_EQ(find(dir / "lib/t??.*"), (std::set<std::string>{"two.dxf"}));
  EXPECT_EQ(find(dir / "lib/NOEXT"), (std::set<std::string>{"noext"}));
  WIN32_FIND_DATAA fd;
  // No match in an existing folder gives ERROR_FILE_NOT_FOUND, while a missing folder gives
  // ERROR_PATH_NOT_FOUND.
  EXPECT_EQ(FindFirstFileA((dir / "lib/*.pdf").c_str(), &fd), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FindFirstFileA((dir / "nolib/*").c_str(), &fd), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  HANDLE h = FindFirstFileA((dir / "lib/one.dxf").c_str(), &fd);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // "One.DXF" has 7 characters and was written as the file's content, hence 7 bytes.
  EXPECT_EQ(fd.nFileSizeLow, 7u);
  FindClose(h);
}

TEST(Files, FolderQueries) {
  char buf[MAX_PATH];
  DWORD n = GetTempPathA(sizeof buf, buf);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(buf[n - 1], '/');
  // On success the length leaves out the zero, but for a short buffer the result is the size to
  // allocate, one more than n.
  EXPECT_EQ(GetTempPathA(1, buf), n + 1);  // the size needed

  char* part = nullptr;
  // "b/.." cancels out and "." is dropped, leaving 13 characters. part points into buf at the last
  // component, so it is checked before buf is used again.
  n = GetFullPathNameA("/a/b/../c/./file.txt", sizeof buf, buf, &part);
  EXPECT_STREQ(buf, "/a/c/file.txt");
  EXPECT_EQ(n, 13u);
  ASSERT_NE(part, nullptr);
  EXPECT_STREQ(part, "file.txt");
  char cwd[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryA(sizeof cwd, cwd), 0u);
  GetFullPathNameA("x.dxf", sizeof buf, buf, nullptr);
  EXPECT_EQ(std::string(buf), std::string(cwd) + "/x.dxf");

  wintest::TempDir dir;
  // With 0 as the number the function picks one itself and creates the file, which is why it
  // exists afterwards. Only three characters of the prefix are used, so "wine" gives "win".
  UINT unique = GetTempFileNameA(dir.path().c_str(), "wine", 0, buf);
  ASSERT_NE(unique, 0u);
  EXPECT_TRUE(std::filesystem::exists(buf));
  EXPECT_EQ(std::filesystem::path(buf).filename().string().substr(0, 3), "win");

  std::filesystem::create_directories(dir / "Bin");
  wintest::WriteAll(dir / "Bin/VRXINIT.DAT", "x");
  // The list is separated by colons. Its first folder does not exist and must be passed over
  // without ending the search.
  std::string list = "/nonexistent:" + (dir / "bin");
  n = SearchPathA(list.c_str(), "vrxinit.dat", nullptr, sizeof buf, buf, &part);
  EXPECT_EQ(std::string(buf, n), dir / "Bin/VRXINIT.DAT");
  EXPECT_EQ(SearchPathA(list.c_str(), "missing.dat", nullptr, sizeof buf, buf, nullptr), 0u);
}

// Puts the shared settings back after each test, also when an ASSERT leaves the test early, so a
// changed name or version does not reach the next one.
class Environment : public ::testing::Test {
 protected:
  void TearDown() override { settings::Reset(); }
};

TEST_F(Environment, VariablesAndNames) {
  ASSERT_TRUE(SetEnvironmentVariableA("CB_TEST_VAR", "value"));
  char buf[8];
  EXPECT_EQ(GetEnvironmentVariableA("CB_TEST_VAR", buf, sizeof buf), 5u);
  EXPECT_STREQ(buf, "value");
  EXPECT_EQ(GetEnvironmentVariableA("cb_test_var", buf, sizeof buf), 5u);  // names ignore case
  // "value" needs 5 characters and a zero. With room for only 5 the call returns 6, whereas a
  // buffer that fits gives 5.
  EXPECT_EQ(GetEnvironmentVariableA("CB_TEST_VAR", buf, 5), 6u);           // size needed with its zero
  char exp[64];
  // An unknown variable stays as written, percent signs included: 1 + 5 + 1 + 6 characters and the
  // zero make 14.
  EXPECT_EQ(ExpandEnvironmentStringsA("x%CB_TEST_VAR%y%NOPE%", exp, sizeof exp), 14u);
  EXPECT_STREQ(exp, "xvaluey%NOPE%");
  // A null value deletes the variable. The length 0 alone could also mean an empty value, so the
  // last error is checked as well.
  ASSERT_TRUE(SetEnvironmentVariableA("CB_TEST_VAR", nullptr));
  EXPECT_EQ(GetEnvironmentVariableA("CB_TEST_VAR", buf, sizeof buf), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);

  settings::SetComputerName("WORKSTATION");
  char name[32];
  // Four characters are too few for the 11 letters and the zero. The failed call stores 12 in
  // size, which the second call takes as its buffer size; on success size becomes 11, without the
  // zero.
  DWORD size = 4;
  EXPECT_FALSE(GetComputerNameA(name, &size));
  EXPECT_EQ(size, 12u);
  ASSERT_TRUE(GetComputerNameA(name, &size));
  EXPECT_STREQ(name, "WORKSTATION");
  EXPECT_EQ(size, 11u);
  settings::SetUserName("designer");
  size = sizeof name;
  ASSERT_TRUE(GetUserNameA(name, &size));
  EXPECT_EQ(size, 9u);  // counts the zero
  settings::SetCommandLine("cadhost run X");
  EXPECT_STREQ(GetCommandLineA(), "cadhost run X");
  settings::Reset();
  EXPECT_STRNE(GetCommandLineA(), "cadhost run X");
}

TEST_F(Environment, VersionAndFolders) {
  OSVERSIONINFOA v;
  ASSERT_TRUE(GetVersionExA(&v));
  EXPECT_EQ(v.dwMajorVersion, 5u);
  EXPECT_EQ(v.dwMinorVersion, 1u);
  EXPECT_EQ(v.dwBuildNumber, 2600u);
  EXPECT_EQ(v.dwPlatformId, VER_PLATFORM_WIN32_NT);
  OSVERSIONINFOEXA ex;
  // The larger structure is passed through a pointer to the smaller one, so its size field is what
  // tells the call that the service pack fields may be filled.
  ASSERT_TRUE(GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&ex)));
  EXPECT_EQ(ex.wServicePackMajor, 3);
  // A size of 10 fits neither structure, so the call has to refuse it.
  v.dwOSVersionInfoSize = 10;
  EXPECT_FALSE(GetVersionExA(&v));
  settings::SetVersion(6, 0, 6000);
  v.dwOSVersionInfoSize = sizeof v;
  ASSERT_TRUE(GetVersionExA(&v));
  EXPECT_EQ(v.dwMajorVersion, 6u);
  // The low byte holds the major version and the next byte the minor one, so 6.0 reads as 0x0006.
  EXPECT_EQ(GetVersion() & 0xFFFF, 0x0006u);

  char buf[MAX_PATH];
  UINT n = GetWindowsDirectoryA(buf, sizeof buf);
  ASSERT_GT(n, 0u);
  EXPECT_TRUE(std::filesystem::is_directory(buf));
  EXPECT_EQ(GetWindowsDirectoryA(buf, 2), n + 1);
  settings::SetSystemDirectory("/opt/win/system32");
  GetSystemDirectoryA(buf, sizeof buf);
  EXPECT_STREQ(buf, "/opt/win/system32");
}

}  // namespace
