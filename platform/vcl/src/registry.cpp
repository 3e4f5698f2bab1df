// TRegistry and TRegistryIniFile.
#include "vcl/registry.h"

#include <cstring>
#include <vector>

#include "win_link.h"


namespace vcl {

namespace {

constexpr win::LONG kSuccess = win::ERROR_SUCCESS;
constexpr uint32_t kKeyQueryValue = win::KEY_QUERY_VALUE;
constexpr uint32_t kKeyEnumerateSubKeys = win::KEY_ENUMERATE_SUB_KEYS;
constexpr uint32_t kKeyNotify = win::KEY_NOTIFY;
constexpr uint32_t kReadControl = win::STANDARD_RIGHTS_READ;
constexpr uint32_t kKeyRead = win::KEY_READ;
constexpr uint32_t kKeyAllAccess = win::KEY_ALL_ACCESS;
constexpr win::DWORD kRegSz = win::REG_SZ, kRegExpandSz = win::REG_EXPAND_SZ, kRegBinary = win::REG_BINARY,
                    kRegDword = win::REG_DWORD;

win::HKEY CurrentUser() { return win::HKEY_CURRENT_USER; }

TRegDataType DataTypeToRegData(win::DWORD t) {
  switch (t) {
    case kRegSz: return rdString;
    case kRegExpandSz: return rdExpandString;
    case kRegDword: return rdInteger;
    case kRegBinary: return rdBinary;
    default: return rdUnknown;
  }
}

win::DWORD RegDataToDataType(TRegDataType d) {
  switch (d) {
    case rdString: return kRegSz;
    case rdExpandString: return kRegExpandSz;
    case rdInteger: return kRegDword;
    case rdBinary: return kRegBinary;
    // Zero is REG_NONE, so rdUnknown data is written without a type.
    default: return 0;
  }
}

// A leading backslash means a path from the root key. An empty name counts as relative and so
// stands for the current key.
bool IsRelative(const std::string& key) { return key.empty() || key[0] != '\\'; }

[[noreturn]] void ReadError(const std::string& name) {
  throw ERegistryException(Format("Invalid data type for '%s'", name));
}

}  // namespace

TRegistry::TRegistry() : TRegistry(kKeyAllAccess) {}

TRegistry::TRegistry(uint32_t AAccess) : FRootKey(CurrentUser()), FAccess(AAccess) {}

TRegistry::~TRegistry() { CloseKey(); }

// Unless LazyWrite is set, changes are flushed to disk before the handle goes. Afterwards
// GetBaseKey falls back to the root key.
void TRegistry::CloseKey() {
  if (!FCurrentKey) return;
  if (!LazyWrite) win::RegFlushKey(FCurrentKey);
  win::RegCloseKey(FCurrentKey);
  FCurrentKey = nullptr;
  FCurrentPath.clear();
}

// The open key lies under the old root, so it is closed along with the change.
void TRegistry::SetRootKey(win::HKEY Value) {
  if (FRootKey == Value) return;
  FRootKey = Value;
  CloseKey();
}

// Takes ownership of Value. The old key is closed first, so Value must already be open. Path must
// not refer to FCurrentPath, which CloseKey clears before the assignment.
void TRegistry::ChangeKey(win::HKEY Value, const std::string& Path) {
  CloseKey();
  FCurrentKey = Value;
  FCurrentPath = Path;
}

win::HKEY TRegistry::GetBaseKey(bool Relative) const {
  return (!FCurrentKey || !Relative) ? FRootKey : FCurrentKey;
}

// On success the new key replaces the current one; on failure the current key stays open. With
// "Software" open, the name "App" leads to the path "Software\App", while "\App" starts again from
// the root and gives "App".
bool TRegistry::OpenKey(const std::string& Key, bool CanCreate) {
  std::string s = Key;
  bool relative = IsRelative(s);
  // The registry calls expect a path without a leading backslash.
  if (!relative) s.erase(0, 1);
  win::HKEY temp = nullptr;
  bool result;
  // An empty path names the base key itself, so there is nothing to create and a plain open will
  // do.
  if (!CanCreate || s.empty()) {
    result = win::RegOpenKeyExA(GetBaseKey(relative), s.c_str(), 0, FAccess, &temp) == kSuccess;
  } else {
    win::DWORD disposition = 0;
    result = win::RegCreateKeyExA(GetBaseKey(relative), s.c_str(), 0, nullptr, 0, FAccess, nullptr, &temp,
                                  &disposition) == kSuccess;
  }
  if (result) {
    // The full path must be built before ChangeKey, which clears FCurrentPath.
    if (FCurrentKey && relative) s = FCurrentPath + "\\" + s;
    ChangeKey(temp, s);
  }
  return result;
}

// Tries ever smaller sets of rights: full read, then the same without the right to read the
// security descriptor, then only querying values. OpenKey takes its rights from FAccess, so that
// field is changed for each try and put back at the end.
bool TRegistry::OpenKeyReadOnly(const std::string& Key) {
  uint32_t old = FAccess;
  bool result = false;
  for (uint32_t access : {kKeyRead, kKeyQueryValue | kKeyEnumerateSubKeys | kKeyNotify, kKeyQueryValue}) {
    FAccess = access;
    result = OpenKey(Key, false);
    if (result) break;
  }
  FAccess = old;
  return result;
}

// Creates the key without making it current, so the new handle is closed at once. A key that
// exists already counts as success. Failure throws, so a return is always true.
bool TRegistry::CreateKey(const std::string& Key) {
  std::string s = Key;
  bool relative = IsRelative(s);
  if (!relative) s.erase(0, 1);
  win::HKEY temp = nullptr;
  win::DWORD disposition = 0;
  bool result = win::RegCreateKeyExA(GetBaseKey(relative), s.c_str(), 0, nullptr, 0, FAccess, nullptr, &temp,
                                     &disposition) == kSuccess;
  if (!result) throw ERegistryException(Format("Failed to create key %s", Key));
  win::RegCloseKey(temp);
  return true;
}

// The caller must close the handle returned; null means the key could not be opened. The rights
// asked for are those in FAccess, which KeyExists and SectionKey change around the call.
win::HKEY TRegistry::GetKey(const std::string& Key) {
  std::string s = Key;
  bool relative = IsRelative(s);
  if (!relative) s.erase(0, 1);
  win::HKEY result = nullptr;
  if (win::RegOpenKeyExA(GetBaseKey(relative), s.c_str(), 0, FAccess, &result) != kSuccess) return nullptr;
  return result;
}

bool TRegistry::KeyExists(const std::string& Key) {
  uint32_t old = FAccess;
  // Read rights are enough for the test, so a key that the user may not write is still found.
  FAccess = kReadControl | kKeyQueryValue | kKeyEnumerateSubKeys;
  win::HKEY k = GetKey(Key);
  FAccess = old;
  if (k) win::RegCloseKey(k);
  return k != nullptr;
}

// Deletes the whole tree below Key, deepest keys first. For "A" with a sub-key "B", A becomes the
// current key for a while, the recursive call deletes "B" relative to it, and A itself follows
// once the old current key is back.
bool TRegistry::DeleteKey(const std::string& Key) {
  std::string s = Key;
  bool relative = IsRelative(s);
  if (!relative) s.erase(0, 1);
  win::HKEY old = FCurrentKey;
  win::HKEY del = GetKey(Key);
  if (del) {
    // Sub-keys go first: the registry keeps a key that still has some.
    FCurrentKey = del;
    try {
      // The names are collected before the first deletion, because deleting while enumerating by
      // index would shift the keys still to come.
      TStringList names;
      GetKeyNames(&names);
      for (int i = names.Count() - 1; i >= 0; --i) DeleteKey(names[i]);
    } catch (...) {
      // Without this the object would be left with a current key that is closed on the next line.
      FCurrentKey = old;
      win::RegCloseKey(del);
      throw;
    }
    FCurrentKey = old;
    win::RegCloseKey(del);
  }
  return win::RegDeleteKeyA(GetBaseKey(relative), s.c_str()) == kSuccess;
}

bool TRegistry::DeleteValue(const std::string& Name) {
  return FCurrentKey && win::RegDeleteValueA(FCurrentKey, Name.c_str()) == kSuccess;
}

// Asks for type and size only, by passing no data buffer. Value is reset first, so after a false
// return it holds no details of another value.
bool TRegistry::GetDataInfo(const std::string& ValueName, TRegDataInfo& Value) {
  Value = {};
  if (!FCurrentKey) return false;
  win::DWORD type = 0, size = 0;
  if (win::RegQueryValueExA(FCurrentKey, ValueName.c_str(), nullptr, &type, nullptr, &size) != kSuccess) return false;
  Value.RegData = DataTypeToRegData(type);
  Value.DataSize = static_cast<int>(size);
  return true;
}

// Returns -1 for a missing value, which sets it apart from an existing value of 0 bytes.
int TRegistry::GetDataSize(const std::string& ValueName) {
  TRegDataInfo info;
  return GetDataInfo(ValueName, info) ? info.DataSize : -1;
}

TRegDataType TRegistry::GetDataType(const std::string& ValueName) {
  TRegDataInfo info;
  return GetDataInfo(ValueName, info) ? info.RegData : rdUnknown;
}

bool TRegistry::GetKeyInfo(TRegKeyInfo& Value) {
  Value = {};
  if (!FCurrentKey) return false;
  win::DWORD subKeys = 0, maxSubKey = 0, values = 0, maxValueName = 0, maxValue = 0;
  if (win::RegQueryInfoKeyA(FCurrentKey, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &values,
                            &maxValueName, &maxValue, nullptr, nullptr) != kSuccess)
    return false;
  Value.NumSubKeys = static_cast<int>(subKeys);
  Value.MaxSubKeyLen = static_cast<int>(maxSubKey);
  Value.NumValues = static_cast<int>(values);
  Value.MaxValueLen = static_cast<int>(maxValueName);
  Value.MaxDataLen = static_cast<int>(maxValue);
  return true;
}

// Strings is emptied even when no key is open, so old names never survive a failed call.
void TRegistry::GetKeyNames(TStrings* Strings) {
  Strings->Clear();
  TRegKeyInfo info;
  if (!GetKeyInfo(info)) return;
  // The reported maximum leaves out the terminating NUL, which the buffer must also hold. A
  // longest name of 5 characters gives 7 bytes.
  std::vector<char> buf(static_cast<size_t>(info.MaxSubKeyLen) + 2);
  for (int i = 0; i < info.NumSubKeys; ++i) {
    // The call overwrites len with the length of the name it found, so the full buffer size has to
    // be set again on each pass.
    win::DWORD len = static_cast<win::DWORD>(buf.size());
    if (win::RegEnumKeyExA(FCurrentKey, static_cast<win::DWORD>(i), buf.data(), &len, nullptr, nullptr, nullptr,
                           nullptr) != kSuccess)
      break;
    Strings->Add(std::string(buf.data(), len));
  }
}

void TRegistry::GetValueNames(TStrings* Strings) {
  Strings->Clear();
  TRegKeyInfo info;
  if (!GetKeyInfo(info)) return;
  std::vector<char> buf(static_cast<size_t>(info.MaxValueLen) + 2);
  for (int i = 0; i < info.NumValues; ++i) {
    win::DWORD len = static_cast<win::DWORD>(buf.size());
    if (win::RegEnumValueA(FCurrentKey, static_cast<win::DWORD>(i), buf.data(), &len, nullptr, nullptr, nullptr,
                           nullptr) != kSuccess)
      break;
    Strings->Add(std::string(buf.data(), len));
  }
}

bool TRegistry::HasSubKeys() {
  TRegKeyInfo info;
  return GetKeyInfo(info) && info.NumSubKeys > 0;
}

bool TRegistry::ValueExists(const std::string& Name) {
  TRegDataInfo info;
  return GetDataInfo(Name, info);
}

// Returns the number of bytes read. A buffer that is too small makes the query fail and throws,
// just as a missing value or a closed key does.
int TRegistry::GetData(const std::string& Name, void* Buffer, int BufSize, TRegDataType& RegData) {
  win::DWORD type = 0, size = static_cast<win::DWORD>(BufSize);
  if (!FCurrentKey ||
      win::RegQueryValueExA(FCurrentKey, Name.c_str(), nullptr, &type, static_cast<win::BYTE*>(Buffer), &size) !=
          kSuccess)
    throw ERegistryException(Format("Failed to get data for '%s'", Name));
  RegData = DataTypeToRegData(type);
  return static_cast<int>(size);
}

void TRegistry::PutData(const std::string& Name, const void* Buffer, int BufSize, TRegDataType RegData) {
  if (!FCurrentKey ||
      win::RegSetValueExA(FCurrentKey, Name.c_str(), 0, RegDataToDataType(RegData),
                          static_cast<const win::BYTE*>(Buffer), static_cast<win::DWORD>(BufSize)) != kSuccess)
    throw ERegistryException(Format("Failed to set data for '%s'", Name));
}

// A missing or empty value gives an empty string, while a value that isn't text throws.
std::string TRegistry::ReadString(const std::string& Name) {
  int len = GetDataSize(Name);
  if (len <= 0) return {};
  std::string r(static_cast<size_t>(len), '\0');
  TRegDataType t;
  int got = GetData(Name, r.data(), len, t);
  if (t != rdString && t != rdExpandString) ReadError(Name);
  r.resize(static_cast<size_t>(got));
  // The stored size normally counts the terminating NUL: "abc" arrives as 4 bytes and is cut to 3
  // here. Text stored without a NUL is kept whole.
  size_t z = r.find('\0');
  if (z != std::string::npos) r.resize(z);
  return r;
}

void TRegistry::WriteString(const std::string& Name, const std::string& Value) {
  // The extra byte stores the terminating NUL, which REG_SZ data is expected to include.
  PutData(Name, Value.c_str(), static_cast<int>(Value.size()) + 1, rdString);
}

void TRegistry::WriteExpandString(const std::string& Name, const std::string& Value) {
  PutData(Name, Value.c_str(), static_cast<int>(Value.size()) + 1, rdExpandString);
}

// Checking the type first lets a long string value be reported as a wrong type and not as a failed
// read. A missing value passes this check and makes GetData throw.
int TRegistry::ReadInteger(const std::string& Name) {
  TRegDataInfo info;
  if (GetDataInfo(Name, info) && info.RegData != rdInteger) ReadError(Name);
  int32_t v = 0;
  TRegDataType t;
  GetData(Name, &v, sizeof v, t);
  if (t != rdInteger) ReadError(Name);
  return v;
}

void TRegistry::WriteInteger(const std::string& Name, int Value) {
  int32_t v = Value;
  PutData(Name, &v, sizeof v, rdInteger);
}

bool TRegistry::ReadBool(const std::string& Name) { return ReadInteger(Name) != 0; }
void TRegistry::WriteBool(const std::string& Name, bool Value) { WriteInteger(Name, Value ? 1 : 0); }

// A double is kept as its 8 raw bytes, so both the binary type and the exact size must match. A
// missing value throws from GetData.
double TRegistry::ReadFloat(const std::string& Name) {
  TRegDataInfo info;
  if (GetDataInfo(Name, info) && (info.RegData != rdBinary || info.DataSize != static_cast<int>(sizeof(double))))
    ReadError(Name);
  double v = 0;
  TRegDataType t;
  int len = GetData(Name, &v, sizeof v, t);
  if (t != rdBinary || len != static_cast<int>(sizeof v)) ReadError(Name);
  return v;
}

void TRegistry::WriteFloat(const std::string& Name, double Value) { PutData(Name, &Value, sizeof Value, rdBinary); }

// Returns the bytes read, or 0 for a missing value. Data larger than BufSize throws and is never
// cut short. Registry types that DataTypeToRegData doesn't map arrive as rdUnknown and are read as
// raw bytes.
int TRegistry::ReadBinaryData(const std::string& Name, void* Buffer, int BufSize) {
  TRegDataInfo info;
  if (!GetDataInfo(Name, info)) return 0;
  if (info.RegData != rdBinary && info.RegData != rdUnknown) ReadError(Name);
  if (info.DataSize > BufSize) ReadError(Name);
  TRegDataType t;
  return GetData(Name, Buffer, info.DataSize, t);
}

void TRegistry::WriteBinaryData(const std::string& Name, const void* Buffer, int BufSize) {
  PutData(Name, Buffer, BufSize, rdBinary);
}

// ---- TRegistryIniFile ----

TRegistryIniFile::TRegistryIniFile(const std::string& FileName) : TRegistryIniFile(FileName, kKeyAllAccess) {}

TRegistryIniFile::TRegistryIniFile(const std::string& FileName, uint32_t AAccess)
    : TCustomIniFile(FileName), FReg(AAccess) {
  // A key that cannot be opened for writing is still read; one that cannot be opened at all
  // gives defaults, never the values of another key.
  FOpened = FReg.OpenKey(FileName, true) || FReg.OpenKeyReadOnly(FileName);
}

TRegistryIniFile::~TRegistryIniFile() = default;

// Opens the section without creating it and returns null if that fails. The caller owns the
// handle, and InSection closes it. FReg's access is narrowed only for this one call, so later
// writes still ask for the full rights.
win::HKEY TRegistryIniFile::SectionKey(const std::string& Section, bool write) {
  if (!FOpened) return nullptr;
  // Reading needs no more than read access to the section's key.
  uint32_t access = FReg.Access();
  if (!write) FReg.SetAccess(kKeyRead);
  win::HKEY key = FReg.GetKey(Section);
  FReg.SetAccess(access);
  return key;
}

void TRegistryIniFile::CreateSection(const std::string& Section) {
  if (!FOpened) throw ERegistryException(Format("Failed to create key %s", FFileName));
  FReg.CreateKey(Section);
}

// Runs body with key as FReg's current key, so calls inside it work on the section directly. It
// takes over key: on both ways out the old key is put back first and key is closed after that, so
// FReg isn't left with a closed handle.
void TRegistryIniFile::InSection(win::HKEY key, const std::function<void()>& body) {
  win::HKEY old = FReg.CurrentKey();
  FReg.SetCurrentKey(key);
  try {
    body();
  } catch (...) {
    FReg.SetCurrentKey(old);
    win::RegCloseKey(key);
    throw;
  }
  FReg.SetCurrentKey(old);
  win::RegCloseKey(key);
}

// Default is returned when the section or the value is missing.
std::string TRegistryIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                         const std::string& Default) {
  std::string r = Default;
  if (win::HKEY key = SectionKey(Section))
    InSection(key, [&] {
      TRegDataInfo info;
      if (!FReg.GetDataInfo(Ident, info)) return;
      // A DWORD value reads as its decimal text.
      r = info.RegData == rdInteger ? IntToStr(FReg.ReadInteger(Ident)) : FReg.ReadString(Ident);
    });
  return r;
}

void TRegistryIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
  // SectionKey only opens, so the section must exist before it is called. This also throws if the
  // base key was never opened.
  CreateSection(Section);
  if (win::HKEY key = SectionKey(Section, true)) InSection(key, [&] { FReg.WriteString(Ident, Value); });
}

// Text is converted, so "12" gives 12 and "abc" gives Default. A type other than string or DWORD
// throws from FReg.ReadInteger.
int TRegistryIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int Default) {
  int r = Default;
  if (win::HKEY key = SectionKey(Section))
    InSection(key, [&] {
      TRegDataInfo info;
      if (FReg.GetDataInfo(Ident, info)) {
        if (info.RegData == rdString)
          r = StrToIntDef(FReg.ReadString(Ident), Default);
        else
          r = FReg.ReadInteger(Ident);
      }
    });
  return r;
}

// Keeps the type already stored: writing 7 over a string value stores the text "7". A new value
// becomes a DWORD.
void TRegistryIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int Value) {
  CreateSection(Section);
  if (win::HKEY key = SectionKey(Section, true))
    InSection(key, [&] {
      TRegDataInfo info;
      if (FReg.GetDataInfo(Ident, info) && info.RegData == rdString)
        FReg.WriteString(Ident, IntToStr(Value));
      else
        FReg.WriteInteger(Ident, Value);
    });
}

void TRegistryIniFile::ReadSection(const std::string& Section, TStrings* Strings) {
  Strings->Clear();
  if (win::HKEY key = SectionKey(Section)) InSection(key, [&] { FReg.GetValueNames(Strings); });
}

// Sections are the sub-keys directly below the key opened in the constructor.
void TRegistryIniFile::ReadSections(TStrings* Strings) {
  if (FOpened)
    FReg.GetKeyNames(Strings);
  else
    Strings->Clear();
}

void TRegistryIniFile::ReadSectionValues(const std::string& Section, TStrings* Strings) {
  // The names go into a separate list, since ReadSection fills its target with bare names and
  // Strings needs name and value pairs. ReadString then opens the section anew for each name.
  TStringList names;
  ReadSection(Section, &names);
  Strings->BeginUpdate();
  try {
    Strings->Clear();
    for (int i = 0; i < names.Count(); ++i)
      Strings->Add(names[i] + Strings->NameValueSeparator() + ReadString(Section, names[i], ""));
  } catch (...) {
    // EndUpdate must match BeginUpdate on this path too, or Strings would stay in its updating
    // state.
    Strings->EndUpdate();
    throw;
  }
  Strings->EndUpdate();
}

// Sub-keys of the section go too. A section that doesn't exist is passed over without an error.
void TRegistryIniFile::EraseSection(const std::string& Section) {
  if (FOpened) FReg.DeleteKey(Section);
}

void TRegistryIniFile::DeleteKey(const std::string& Section, const std::string& Ident) {
  if (win::HKEY key = SectionKey(Section, true)) InSection(key, [&] { FReg.DeleteValue(Ident); });
}

}  // namespace vcl
