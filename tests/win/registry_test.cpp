/*
 * Drives the registry calls against a registry held in the process, together with the registry::
 * functions that reset it, limit access, save and load it as text, and tie it to a file. Tests
 * create or open a key, work through the handle and close it, then often reopen by another
 * spelling of the path to show that names ignore case. The save and load tests reset the registry
 * in between, so what is found afterwards can have come from the file alone. Bad files are loaded
 * over a known state, which must survive.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "win/advapi32.h"
#include "win/kernel32.h"
#include "win_test_support.h"

using namespace win;

namespace {

// The registry is shared by the whole process. Resetting before and after each test keeps keys,
// access limits and a backing file from leaking into the next one.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override { registry::Reset(); }
  void TearDown() override { registry::Reset(); }

  // The stored size includes the terminating zero, as REG_SZ data should; the size checks in later
  // tests count on it.
  static void SetString(HKEY key, const char* name, const std::string& value) {
    ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             DWORD(value.size() + 1)),
              LSTATUS(ERROR_SUCCESS));
  }
  // Any failure reads as "<missing>", including a value too long for the buffer. The buffer starts
  // zeroed, so a shorter value stored without its zero still ends properly.
  static std::string GetString(HKEY key, const char* name) {
    char buf[256] = {};
    DWORD size = sizeof buf, type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) != ERROR_SUCCESS)
      return "<missing>";
    return buf;
  }
};

TEST_F(Registry, AccessLimitRefusesFullAccessButAllowsReading) {
  // Nothing creates this key explicitly: setting the limit is enough for the read-only open below
  // to find it.
  registry::SetKeyAccess(HKEY_LOCAL_MACHINE, "Software\\Tarvex\\TestMode", KEY_READ);
  HKEY key = nullptr;
  // Asking for more than the limit refuses the whole open; the rights are not silently cut down to
  // reading. The leading backslash is accepted, or the answer would be that the key was not found.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "\\Software\\Tarvex\\TestMode", 0, KEY_READ | KEY_WRITE, &key),
            LSTATUS(ERROR_ACCESS_DENIED));
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Tarvex\\TestMode", 0, KEY_ALL_ACCESS, &key),
            LSTATUS(ERROR_ACCESS_DENIED));
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\TARVEX\\testmode", 0, KEY_READ, &key),
            LSTATUS(ERROR_SUCCESS));
  // A read handle cannot write, and creating over the limit fails without creating anything.
  DWORD one = 1;
  EXPECT_EQ(RegSetValueExA(key, "x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), LSTATUS(ERROR_ACCESS_DENIED));
  HKEY sub = nullptr;
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Tarvex\\TestMode\\Child", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &sub, nullptr),
            LSTATUS(ERROR_ACCESS_DENIED));
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Tarvex\\TestMode\\Child", 0, KEY_READ, &sub),
            LSTATUS(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(RegCloseKey(key), LSTATUS(ERROR_SUCCESS));

  // Lifting the limit makes full access work.
  registry::SetKeyAccess(HKEY_LOCAL_MACHINE, "Software\\Tarvex\\TestMode", KEY_ALL_ACCESS);
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Tarvex\\TestMode", 0, KEY_READ | KEY_WRITE, &key),
            LSTATUS(ERROR_SUCCESS));
  RegCloseKey(key);
}

TEST_F(Registry, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  // One call creates the whole path. The disposition tells a new key from one that was there,
  // which the second create uses to show that another spelling reaches the same key.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Tarvex2004\\Preference Location", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, &disposition),
            LSTATUS(ERROR_SUCCESS));
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  SetString(key, "Application", "Profile2");
  SetString(key, "APPLICATION", "Profile3");  // same value
  RegCloseKey(key);

  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\tarvex2004\\preference location", 0, nullptr, 0, KEY_READ,
                            nullptr, &key, &disposition),
            LSTATUS(ERROR_SUCCESS));
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  EXPECT_EQ(GetString(key, "application"), "Profile3");
  char name[64];
  DWORD n = sizeof name;
  // Enumeration returns the spelling of the first write, though the second write replaced the
  // data. Index 1 then finds no more items, so the two spellings did not make two values.
  ASSERT_EQ(RegEnumValueA(key, 0, name, &n, nullptr, nullptr, nullptr, nullptr), LSTATUS(ERROR_SUCCESS));
  EXPECT_STREQ(name, "Application");
  n = sizeof name;
  EXPECT_EQ(RegEnumValueA(key, 1, name, &n, nullptr, nullptr, nullptr, nullptr), LSTATUS(ERROR_NO_MORE_ITEMS));
  RegCloseKey(key);

  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key), LSTATUS(ERROR_SUCCESS));
  // The size argument goes in as the room available and comes back as the name length without its
  // zero, so it is set again before each call.
  n = sizeof name;
  ASSERT_EQ(RegEnumKeyExA(key, 0, name, &n, nullptr, nullptr, nullptr, nullptr), LSTATUS(ERROR_SUCCESS));
  EXPECT_STREQ(name, "Tarvex2004");
  EXPECT_EQ(n, 10u);
  RegCloseKey(key);
}

TEST_F(Registry, ValueSizesTypesAndShortBuffers) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\T", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            LSTATUS(ERROR_SUCCESS));
  DWORD v = 0x12345678;
  ASSERT_EQ(RegSetValueExA(key, "EnableAcrobatVersionPopup", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
            LSTATUS(ERROR_SUCCESS));
  // The literal adds one more zero to the two written out, giving the double zero that ends a
  // REG_MULTI_SZ: 4 + 4 + 1 = 9 bytes.
  const char multi[] = "one\0two\0";
  ASSERT_EQ(RegSetValueExA(key, "List", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi), sizeof multi),
            LSTATUS(ERROR_SUCCESS));
  // A null name means the key's default value; the query below reaches the same value through an
  // empty name.
  SetString(key, nullptr, "default text");

  DWORD type = 0, out = 0, size = sizeof out;
  ASSERT_EQ(RegQueryValueExA(key, "enableacrobatversionpopup", nullptr, &type, reinterpret_cast<BYTE*>(&out), &size),
            LSTATUS(ERROR_SUCCESS));
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(out, v);

  char small[4];
  size = sizeof small;
  // The text has 12 characters and a zero. Four bytes are too few, so the call fails but still
  // reports the 13 needed.
  EXPECT_EQ(RegQueryValueExA(key, "", nullptr, &type, reinterpret_cast<BYTE*>(small), &size), LSTATUS(ERROR_MORE_DATA));
  EXPECT_EQ(size, 13u);
  size = 0;
  // Without a data pointer the call is a size query and succeeds, even though the size passed in
  // is 0.
  EXPECT_EQ(RegQueryValueExA(key, "List", nullptr, &type, nullptr, &size), LSTATUS(ERROR_SUCCESS));
  EXPECT_EQ(size, DWORD(sizeof multi));
  EXPECT_EQ(type, REG_MULTI_SZ);

  DWORD values = 0, maxName = 0, maxData = 0;
  ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, &maxName, &maxData,
                             nullptr, nullptr),
            LSTATUS(ERROR_SUCCESS));
  EXPECT_EQ(values, 3u);
  // The longest name is EnableAcrobatVersionPopup with 25 characters, counted without a zero. The
  // largest data is the default text with 13 bytes, its zero included, against 9 for the list and
  // 4 for the number.
  EXPECT_EQ(maxName, 25u);
  EXPECT_EQ(maxData, 13u);

  EXPECT_EQ(RegDeleteValueA(key, "LIST"), LSTATUS(ERROR_SUCCESS));
  EXPECT_EQ(RegDeleteValueA(key, "List"), LSTATUS(ERROR_FILE_NOT_FOUND));
  RegCloseKey(key);
}

TEST_F(Registry, OldFormsReadAndWriteDefaultValues) {
  // The old call creates the missing keys on the way and takes the text's own length; the 0 passed
  // as size does not cut it.
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "acrobat\\Shell\\Open\\Command", REG_SZ, "\"C:\\AcroRd32.exe\" \"%1\"", 0),
            LSTATUS(ERROR_SUCCESS));
  char buf[64];
  LONG size = sizeof buf;
  ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "ACROBAT\\shell\\open\\command", buf, &size), LSTATUS(ERROR_SUCCESS));
  EXPECT_STREQ(buf, "\"C:\\AcroRd32.exe\" \"%1\"");
  EXPECT_EQ(size, 23);  // with its zero
  size = sizeof buf;
  // A key that exists without a default value gives success and an empty text, while a missing key
  // is an error. Creating the Command path made the key "acrobat" but gave it no value.
  ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "acrobat", buf, &size), LSTATUS(ERROR_SUCCESS));  // no default value
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, ".PDF", buf, &size), LSTATUS(ERROR_FILE_NOT_FOUND));
}

TEST_F(Registry, DeletingKeys) {
  HKEY key = nullptr, child = nullptr;
  // Creating Sub also creates its parent, which then has a sub-key and so cannot be deleted first.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "PDF.PdfCtrl.5\\Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child,
                            nullptr),
            LSTATUS(ERROR_SUCCESS));
  // A key with sub-keys is not deleted.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "PDF.PdfCtrl.5"), LSTATUS(ERROR_ACCESS_DENIED));
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "pdf.pdfctrl.5\\SUB"), LSTATUS(ERROR_SUCCESS));
  // The open handle of a deleted key answers that it was deleted.
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(child, "", nullptr, nullptr, nullptr, &size), LSTATUS(ERROR_KEY_DELETED));
  // The handle still has to be closed, although its key is gone.
  RegCloseKey(child);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "PDF.PdfCtrl.5"), LSTATUS(ERROR_SUCCESS));
  EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "PDF.PdfCtrl.5", 0, KEY_READ, &key), LSTATUS(ERROR_FILE_NOT_FOUND));

  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "A\\B\\C", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            LSTATUS(ERROR_SUCCESS));
  RegCloseKey(key);
  // Unlike RegDeleteKeyA, this call takes the key together with everything below it.
  EXPECT_EQ(RegDeleteTreeA(HKEY_CLASSES_ROOT, "A"), LSTATUS(ERROR_SUCCESS));
  EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "A", 0, KEY_READ, &key), LSTATUS(ERROR_FILE_NOT_FOUND));
}

TEST_F(Registry, SaveAndLoadRoundTripAndADamagedFileChangesNothing) {
  wintest::TempDir dir;
  HKEY key = nullptr;
  // The file format separates fields by tabs and records by line ends, so a tab, a percent sign
  // and, below, a newline in names show that saving escapes them.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Odd%Name\\Tab\there", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            LSTATUS(ERROR_SUCCESS));
  // The bytes include a zero and a newline, so data that was treated as text would come back short
  // or split.
  const BYTE binary[] = {0, 1, 0xFF, '\n', '%'};
  ASSERT_EQ(RegSetValueExA(key, "bin\nary", 0, REG_BINARY, binary, sizeof binary), LSTATUS(ERROR_SUCCESS));
  SetString(key, "", "caf\xE9");
  RegCloseKey(key);
  // Limits belong to what is saved: after the load, full access to this key must be refused again.
  registry::SetKeyAccess(HKEY_LOCAL_MACHINE, "Software\\Tarvex\\TestMode", KEY_READ);
  ASSERT_TRUE(registry::Save(dir / "reg.txt"));

  registry::Reset();
  ASSERT_TRUE(registry::Load(dir / "reg.txt"));
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\odd%name\\TAB\there", 0, KEY_READ, &key),
            LSTATUS(ERROR_SUCCESS));
  EXPECT_EQ(GetString(key, nullptr), "caf\xE9");
  BYTE back[8];
  DWORD size = sizeof back, type = 0;
  ASSERT_EQ(RegQueryValueExA(key, "bin\nary", nullptr, &type, back, &size), LSTATUS(ERROR_SUCCESS));
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(std::vector<BYTE>(back, back + size), std::vector<BYTE>(binary, binary + sizeof binary));
  RegCloseKey(key);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Tarvex\\TestMode", 0, KEY_ALL_ACCESS, &key),
            LSTATUS(ERROR_ACCESS_DENIED));

  std::string good = wintest::ReadAll(dir / "reg.txt");
  // The four bad files have a wrong header, data that is not hexadecimal, an unknown record
  // letter, and half a file followed by an unknown root. Three of them start with text from a good
  // save, so a loader that applied records while reading would leave changes behind.
  for (const std::string& bad : {std::string("not a registry\n"), good + "V x\t4\tZZ\n", good + "Q what\n",
                                 good.substr(0, good.size() / 2) + "\nK HKEY_NOWHERE\\x\n"}) {
    wintest::WriteAll(dir / "bad.txt", bad);
    std::string error;
    EXPECT_FALSE(registry::Load(dir / "bad.txt", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Odd%Name\\Tab\there", 0, KEY_READ, &key),
              LSTATUS(ERROR_SUCCESS))
        << "a failed load must keep the registry";
    RegCloseKey(key);
  }
}

TEST_F(Registry, KeyTreesAreBoundedAt512Levels) {
  wintest::TempDir dir;
  // Builds a path of the given number of levels, all with the same name: chain(3) is k\k\k.
  auto chain = [](size_t levels) {
    std::string path;
    for (size_t i = 0; i < levels; ++i) path += i ? "\\k" : "k";
    return path;
  };
  HKEY key = nullptr;
  // 513 is one level too many. The check has to come before the first key is made, since the open
  // below must not find even the top one.
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, chain(513).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            LSTATUS(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "k", 0, KEY_READ, &key), LSTATUS(ERROR_FILE_NOT_FOUND))
      << "a refused create makes nothing";
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, chain(512).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            LSTATUS(ERROR_SUCCESS));
  SetString(key, "deep", "yes");
  RegCloseKey(key);
  ASSERT_TRUE(registry::Save(dir / "reg.txt"));
  registry::Reset();
  ASSERT_TRUE(registry::Load(dir / "reg.txt"));
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, chain(512).c_str(), 0, KEY_READ, &key), LSTATUS(ERROR_SUCCESS));
  EXPECT_EQ(GetString(key, "deep"), "yes");
  RegCloseKey(key);

  // A file far deeper than any tree the calls can make is refused whole.
  wintest::WriteAll(dir / "deep.txt", "CADREG 1\nK HKEY_CURRENT_USER\\" + chain(200000) + "\nV v\t1\t00\n");
  std::string error;
  EXPECT_FALSE(registry::Load(dir / "deep.txt", &error));
  EXPECT_NE(error.find("deeper than 512"), std::string::npos) << error;
  // The tree loaded before is still there after the refused load.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, chain(512).c_str(), 0, KEY_READ, &key), LSTATUS(ERROR_SUCCESS));
  RegCloseKey(key);
}

// Loading checks each value name once against the key's others: a key of many values loads in linear
// time (100,000 values took 46 s), and a name given twice, in any case or under a repeated key line, is
// still refused.
TEST_F(Registry, AKeyOfManyValuesLoadsAndARepeatedNameIsRefused) {
  wintest::TempDir dir;
  std::string text = "CADREG 1\nK HKEY_CURRENT_USER\\Software\\Many\n";
  // Type 1 is REG_SZ and the data is hexadecimal with its zero: odd numbers hold 6100, which is
  // "a", and even ones 6200, which is "b". The two reads below check one of each, from the end and
  // the start of the list.
  for (int i = 0; i < 100000; ++i) text += "V v" + std::to_string(i) + "\t1\t" + (i % 2 ? "6100" : "6200") + "\n";
  wintest::WriteAll(dir / "many.txt", text);
  ASSERT_TRUE(registry::Load(dir / "many.txt"));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Many", 0, KEY_READ, &key), LSTATUS(ERROR_SUCCESS));
  EXPECT_EQ(GetString(key, "v99999"), "a");
  EXPECT_EQ(GetString(key, "V0"), "b");
  RegCloseKey(key);
  // Both tails repeat a name from the long list. The first does so under the open key in another
  // case; the second opens the key again by another spelling, so names must be checked against the
  // key, not just the current block of lines.
  for (const char* tail : {"V V17\t1\t00\n", "K HKEY_CURRENT_USER\\software\\MANY\nV v5\t1\t00\n"}) {
    wintest::WriteAll(dir / "twice.txt", text + tail);
    std::string error;
    EXPECT_FALSE(registry::Load(dir / "twice.txt", &error)) << tail;
    EXPECT_NE(error.find("value given twice"), std::string::npos) << error;
  }
}

// The settings fuzzer's kept corpus (any bytes): as a registry file each loads and saves, or is
// refused with a reason and changes nothing; as an options file each reads.
TEST_F(Registry, FuzzCorpusLoadsOrIsRefused) {
  wintest::TempDir dir;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Kept", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            LSTATUS(ERROR_SUCCESS));
  RegCloseKey(key);
  // This snapshot holds the one key that each refusal is checked against, so it is taken before
  // any corpus file is loaded.
  const std::string kept = dir / "kept.txt";
  ASSERT_TRUE(registry::Save(kept));
  const std::filesystem::path folder = std::filesystem::path(CB_SOURCE_DIR) / "tests" / "data" / "settings" / "fuzz" / "corpus";
  int files = 0, loaded = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    ++files;
    std::string error;
    if (registry::Load(entry.path().string(), &error)) {
      ++loaded;
      EXPECT_TRUE(registry::Save(dir / "again.txt")) << entry.path();
      // A successful load replaced the registry. Without restoring the snapshot, the next refused
      // file would be blamed for the missing key.
      ASSERT_TRUE(registry::Load(kept));
    } else {
      EXPECT_FALSE(error.empty()) << entry.path();
      EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Kept", 0, KEY_READ, &key), LSTATUS(ERROR_SUCCESS))
          << entry.path();
      RegCloseKey(key);
    }
    // The names are not checked, since the input can be any bytes; the read just has to come back
    // within the buffer it was given.
    char names[4096];
    GetPrivateProfileSectionNamesA(names, sizeof names, entry.path().c_str());
  }
  // These two guard the loop itself: an empty folder, or a loader that refused everything, would
  // otherwise pass.
  EXPECT_GT(files, 50);
  EXPECT_GT(loaded, 0);
}

TEST_F(Registry, BackingFileKeepsEveryChange) {
  wintest::TempDir dir;
  // The file does not exist yet, and that is no failure. From here on changes reach it without a
  // call to Save.
  ASSERT_TRUE(registry::SetBackingFile(dir / "user.reg"));
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Tarvex2004\\Ormvale\\Forms", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            LSTATUS(ERROR_SUCCESS));
  DWORD zero = 0;
  ASSERT_EQ(RegSetValueExA(key, "EnableAcrobatVersionPopup", 0, REG_DWORD, reinterpret_cast<BYTE*>(&zero), 4),
            LSTATUS(ERROR_SUCCESS));
  RegCloseKey(key);

  registry::Reset();  // forgets the file, as a new process would
  // Naming the file again now loads what it holds, which is the one way the key can be back after
  // the reset.
  ASSERT_TRUE(registry::SetBackingFile(dir / "user.reg"));
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Tarvex2004\\Ormvale\\Forms", 0, KEY_READ, &key),
            LSTATUS(ERROR_SUCCESS));
  // The variable starts at 7 because the stored value is 0; a query that wrote nothing would
  // otherwise look right.
  DWORD v = 7, size = 4;
  EXPECT_EQ(RegQueryValueExA(key, "EnableAcrobatVersionPopup", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size),
            LSTATUS(ERROR_SUCCESS));
  EXPECT_EQ(v, 0u);
  RegCloseKey(key);
}

}  // namespace
