/*
 * Checks TRegistry and TRegistryIniFile against the registry behind the win layer, which the
 * fixture resets around every test. TRegistry opens a current key, and relative names are then
 * resolved against it. TRegistryIniFile lays an ini view over one key, with sections as sub-keys
 * and entries as values, so several tests write through one class and read through the other.
 * SetKeyAccess narrows the rights on a key after it has been filled, to show which calls still
 * work with read access alone.
 */
#include <gtest/gtest.h>

#include <win/advapi32.h>

#include "vcl/registry.h"

using namespace vcl;

namespace {

// Resetting on both sides means a test neither inherits keys or access limits nor passes them on.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override { win::registry::Reset(); }
  void TearDown() override { win::registry::Reset(); }
};

std::vector<std::string> Items(TStrings& s) {
  std::vector<std::string> r;
  for (int i = 0; i < s.Count(); ++i) r.push_back(s[i]);
  return r;
}

// Runs f and returns the message of the registry exception it raised; an exception of another type
// passes through and fails the test.
template <class F>
std::string RegistryError(F f) {
  try {
    f();
  } catch (const ERegistryException& e) {
    return e.Message;
  }
  return "no exception";
}

}  // namespace

TEST_F(Registry, ValuesOfEachKind) {
  TRegistry reg;
  EXPECT_EQ(reg.RootKey(), win::HKEY_CURRENT_USER);
  EXPECT_EQ(reg.Access(), win::KEY_ALL_ACCESS);
  // Without permission to create, a missing key is reported by the result and not by an exception.
  EXPECT_FALSE(reg.OpenKey("Software\\Test", false));
  ASSERT_TRUE(reg.OpenKey("Software\\Test", true));
  EXPECT_EQ(reg.CurrentPath(), "Software\\Test");
  reg.WriteString("Name", "value");
  reg.WriteInteger("Count", -3);
  reg.WriteBool("Flag", true);
  reg.WriteFloat("Real", 2.5);
  EXPECT_EQ(reg.ReadString("Name"), "value");
  EXPECT_EQ(reg.ReadInteger("Count"), -3);
  EXPECT_TRUE(reg.ReadBool("Flag"));
  EXPECT_DOUBLE_EQ(reg.ReadFloat("Real"), 2.5);
  EXPECT_EQ(reg.GetDataType("Count"), rdInteger);
  // Value names match without case.
  EXPECT_TRUE(reg.ValueExists("name"));
  // Absent values are treated differently by type: a string reads as empty, while an integer has
  // no neutral result and raises.
  EXPECT_EQ(reg.ReadString("Absent"), "");
  EXPECT_EQ(RegistryError([&] { reg.ReadInteger("Absent"); }), "Failed to get data for 'Absent'");
  // No conversion takes place between kinds, even where the text might hold a number; compare the
  // ini view, which does accept integer text.
  EXPECT_EQ(RegistryError([&] { reg.ReadInteger("Name"); }), "Invalid data type for 'Name'");
  EXPECT_EQ(RegistryError([&] { reg.ReadString("Count"); }), "Invalid data type for 'Count'");
  TStringList names;
  reg.GetValueNames(&names);
  // The names come back in the order they were written, not sorted.
  EXPECT_EQ(Items(names), (std::vector<std::string>{"Name", "Count", "Flag", "Real"}));
  EXPECT_TRUE(reg.DeleteValue("Name"));
  EXPECT_FALSE(reg.ValueExists("Name"));
  reg.CloseKey();
  // After CloseKey there is no current key to write to, so the value is refused instead of landing
  // in the root.
  EXPECT_EQ(RegistryError([&] { reg.WriteString("x", "y"); }), "Failed to set data for 'x'");
}

TEST_F(Registry, RelativeAndAbsolutePathsAndDeletingTrees) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software", true));
  ASSERT_TRUE(reg.OpenKey("Vendor\\Product", true));  // relative to the current key
  EXPECT_EQ(reg.CurrentPath(), "Software\\Vendor\\Product");
  ASSERT_TRUE(reg.OpenKey("\\Software", false));  // from the root
  EXPECT_EQ(reg.CurrentPath(), "Software");
  // Checked against the current key, Software; the leading backslash in the next call makes it
  // start from the root instead.
  EXPECT_TRUE(reg.KeyExists("Vendor\\Product"));
  EXPECT_TRUE(reg.KeyExists("\\Software\\Vendor"));
  EXPECT_FALSE(reg.KeyExists("Other"));
  // Relative again, so the current key becomes Software\Vendor and its one sub-key is Product.
  ASSERT_TRUE(reg.OpenKey("Vendor", false));
  EXPECT_TRUE(reg.HasSubKeys());
  TStringList keys;
  reg.GetKeyNames(&keys);
  EXPECT_EQ(Items(keys), (std::vector<std::string>{"Product"}));
  // With no key open, the relative path in DeleteKey starts at the root key.
  reg.CloseKey();
  EXPECT_TRUE(reg.DeleteKey("Software\\Vendor"));  // with its sub-key
  EXPECT_FALSE(reg.KeyExists("Software\\Vendor"));
}

TEST_F(Registry, FullAccessFailsWhereOnlyReadingIsGranted) {
  {
    TRegistry make;
    make.SetRootKey(win::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(make.OpenKey("\\Software\\Tarvex\\TestMode", true));
  }
  win::registry::SetKeyAccess(win::HKEY_LOCAL_MACHINE, "Software\\Tarvex\\TestMode", win::KEY_READ);
  TRegistry reg(win::KEY_ALL_ACCESS);
  reg.SetRootKey(win::HKEY_LOCAL_MACHINE);
  // The object asks for the full access it was constructed with, which is more than the key now
  // grants.
  EXPECT_FALSE(reg.OpenKey("\\Software\\Tarvex\\TestMode", false));
  // Testing for existence needs no write access, so it succeeds where OpenKey just failed.
  EXPECT_TRUE(reg.KeyExists("\\Software\\Tarvex\\TestMode"));
  EXPECT_TRUE(reg.OpenKeyReadOnly("\\Software\\Tarvex\\TestMode"));
  // Opening read-only applies to that one call and leaves the object's own access setting as it
  // was.
  EXPECT_EQ(reg.Access(), win::KEY_ALL_ACCESS);
}

TEST_F(Registry, IniViewKeepsSectionsAsSubKeys) {
  const std::string formsKey = "Software\\Tarvex2004\\Ormvale\\Forms";
  {
    TRegistryIniFile ini(formsKey);
    ini.WriteInteger("TExportSetupForm", "Width", 420);
    ini.WriteString("TExportSetupForm", "Caption", "x");
    ini.WriteBool("Warnings", "EnableAcrobatVersionPopup", false);
  }
  TRegistry reg;
  // Reads the section through plain TRegistry, proving that it is a real sub-key of the forms key.
  ASSERT_TRUE(reg.OpenKey(formsKey + "\\TExportSetupForm", false));
  EXPECT_EQ(reg.ReadInteger("Width"), 420);
  reg.WriteString("Height", "300");  // integer text in a string value
  reg.CloseKey();

  TRegistryIniFile ini(formsKey);
  EXPECT_EQ(ini.ReadInteger("TExportSetupForm", "Width", 0), 420);
  // The ini view converts the text "300" to a number, where TRegistry.ReadInteger would raise on a
  // string value.
  EXPECT_EQ(ini.ReadInteger("TExportSetupForm", "Height", 0), 300);
  EXPECT_EQ(ini.ReadInteger("TExportSetupForm", "Left", -1), -1);
  // A missing section gives the default just as a missing value does.
  EXPECT_EQ(ini.ReadInteger("NoSuchForm", "Width", 7), 7);
  EXPECT_FALSE(ini.ReadBool("Warnings", "EnableAcrobatVersionPopup", true));
  EXPECT_EQ(ini.ReadString("TExportSetupForm", "Missing", "d"), "d");
  TStringList l;
  ini.ReadSections(&l);
  EXPECT_EQ(Items(l), (std::vector<std::string>{"TExportSetupForm", "Warnings"}));
  ini.ReadSectionValues("TExportSetupForm", &l);
  // The integer and both strings are all rendered as Name=Value text, in the order they were
  // written.
  EXPECT_EQ(Items(l), (std::vector<std::string>{"Width=420", "Caption=x", "Height=300"}));
  ini.DeleteKey("TExportSetupForm", "Caption");
  EXPECT_FALSE(ini.ValueExists("TExportSetupForm", "Caption"));
  ini.EraseSection("Warnings");
  EXPECT_FALSE(ini.SectionExists("Warnings"));
}

TEST_F(Registry, IniViewOfAKeyWithoutWriteAccessReadsItAndRefusesWrites) {
  const std::string formsKey = "Software\\Locked\\Forms";
  {
    TRegistryIniFile ini(formsKey);
    ini.WriteInteger("TForm1", "Width", 300);
    TRegistry root;  // a same-named key at the top must never be read instead
    ASSERT_TRUE(root.OpenKey("\\TForm1", true));
    root.WriteInteger("Width", 1);
  }
  win::registry::SetKeyAccess(win::HKEY_CURRENT_USER, formsKey, win::KEY_READ);
  // The section's sub-key is limited as well, because access is set for each key separately.
  win::registry::SetKeyAccess(win::HKEY_CURRENT_USER, formsKey + "\\TForm1", win::KEY_READ);
  TRegistryIniFile ini(formsKey);
  // 300 is the value under the forms key; 1 would mean the lookup had slipped to the top-level
  // TForm1, and 5 that the read had failed.
  EXPECT_EQ(ini.ReadInteger("TForm1", "Width", 5), 300);
  EXPECT_THROW(ini.WriteInteger("TForm1", "Width", 9), ERegistryException);
  // The refused write left the stored value unchanged.
  EXPECT_EQ(ini.ReadInteger("TForm1", "Width", 5), 300);

  // With the parent read-only, the missing key Other can't be created beneath it.
  win::registry::SetKeyAccess(win::HKEY_CURRENT_USER, "Software\\Locked", win::KEY_READ);
  TRegistryIniFile unopened("Software\\Locked\\Other");
  // Construction does not raise even though the key could not be opened; reads then fall back to
  // the default and writes raise.
  EXPECT_EQ(unopened.ReadInteger("TForm1", "Width", 5), 5);
  EXPECT_THROW(unopened.WriteInteger("TForm1", "Width", 9), ERegistryException);
}
