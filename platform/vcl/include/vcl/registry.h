// TRegistry and TRegistryIniFile over the Windows stand-in's registry. Key paths use '\';
// a path starting with '\' starts at the root key, any other one at the current key.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "vcl/inifiles.h"

namespace vcl {

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

struct TRegDataInfo {
  TRegDataType RegData = rdUnknown;
  int DataSize = 0;
};

struct TRegKeyInfo {
  int NumSubKeys = 0;
  int MaxSubKeyLen = 0;
  int NumValues = 0;
  int MaxValueLen = 0;
  int MaxDataLen = 0;
};

// Failures to read or write a value raise ERegistryException ("Failed to get data for 'X'",
// "Failed to set data for 'X'", "Invalid data type for 'X'"); opening a key answers false.
class TRegistry : public TObject {
  VCL_CLASS(TRegistry, TObject)
 public:
  // Root HKEY_CURRENT_USER, access KEY_ALL_ACCESS.
  TRegistry();
  explicit TRegistry(uint32_t AAccess);
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;
  ~TRegistry() override;

  void CloseKey();
  bool CreateKey(const std::string& Key);
  bool DeleteKey(const std::string& Key);
  bool DeleteValue(const std::string& Name);
  bool GetDataInfo(const std::string& ValueName, TRegDataInfo& Value);
  int GetDataSize(const std::string& ValueName);
  TRegDataType GetDataType(const std::string& ValueName);
  bool GetKeyInfo(TRegKeyInfo& Value);
  void GetKeyNames(TStrings* Strings);
  void GetValueNames(TStrings* Strings);
  bool HasSubKeys();
  bool KeyExists(const std::string& Key);
  bool OpenKey(const std::string& Key, bool CanCreate);
  bool OpenKeyReadOnly(const std::string& Key);
  bool ValueExists(const std::string& Name);

  std::string ReadString(const std::string& Name);
  void WriteString(const std::string& Name, const std::string& Value);
  void WriteExpandString(const std::string& Name, const std::string& Value);
  int ReadInteger(const std::string& Name);
  void WriteInteger(const std::string& Name, int Value);
  bool ReadBool(const std::string& Name);
  void WriteBool(const std::string& Name, bool Value);
  double ReadFloat(const std::string& Name);
  void WriteFloat(const std::string& Name, double Value);
  int ReadBinaryData(const std::string& Name, void* Buffer, int BufSize);
  void WriteBinaryData(const std::string& Name, const void* Buffer, int BufSize);

  win::HKEY CurrentKey() const { return FCurrentKey; }
  const std::string& CurrentPath() const { return FCurrentPath; }
  win::HKEY RootKey() const { return FRootKey; }
  void SetRootKey(win::HKEY Value);
  uint32_t Access() const { return FAccess; }
  void SetAccess(uint32_t Value) { FAccess = Value; }
  bool LazyWrite = true;

 protected:
  void ChangeKey(win::HKEY Value, const std::string& Path);
  win::HKEY GetBaseKey(bool Relative) const;
  int GetData(const std::string& Name, void* Buffer, int BufSize, TRegDataType& RegData);
  win::HKEY GetKey(const std::string& Key);
  void PutData(const std::string& Name, const void* Buffer, int BufSize, TRegDataType RegData);
  void SetCurrentKey(win::HKEY Value) { FCurrentKey = Value; }
  friend class TRegistryIniFile;

 private:
  win::HKEY FCurrentKey = nullptr;
  win::HKEY FRootKey;
  std::string FCurrentPath;
  uint32_t FAccess;
};

// An INI-file view of a registry key: sections are its subkeys, entries their values.
// Creating it opens (and makes) the key FileName under HKEY_CURRENT_USER; a key that only grants
// reading is read, and writing to it raises ERegistryException.
class TRegistryIniFile : public TCustomIniFile {
  VCL_CLASS(TRegistryIniFile, TCustomIniFile)
 public:
  explicit TRegistryIniFile(const std::string& FileName);
  TRegistryIniFile(const std::string& FileName, uint32_t AAccess);
  ~TRegistryIniFile() override;

  // A DWORD value reads as its decimal text.
  std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) override;
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) override;
  // A string value is read as integer text; a DWORD value as it is.
  int ReadInteger(const std::string& Section, const std::string& Ident, int Default) override;
  void WriteInteger(const std::string& Section, const std::string& Ident, int Value) override;
  void ReadSection(const std::string& Section, TStrings* Strings) override;
  void ReadSections(TStrings* Strings) override;
  void ReadSectionValues(const std::string& Section, TStrings* Strings) override;
  void EraseSection(const std::string& Section) override;
  void DeleteKey(const std::string& Section, const std::string& Ident) override;
  void UpdateFile() override {}
  TRegistry* RegIniFile() { return &FReg; }

 private:
  // Runs body with the section's opened key as the current key, then closes it.
  void InSection(win::HKEY key, const std::function<void()>& body);
  win::HKEY SectionKey(const std::string& Section, bool write = false);
  void CreateSection(const std::string& Section);
  TRegistry FReg;
  bool FOpened = false;
};

}  // namespace vcl
