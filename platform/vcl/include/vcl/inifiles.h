// INI files of the class library: TIniFile over the Windows private-profile calls, TMemIniFile
// in memory.
#pragma once
#include <memory>
#include <string>

#include "vcl/classes.h"

namespace vcl {

class TCustomIniFile : public TObject {
  VCL_CLASS(TCustomIniFile, TObject)
 public:
  explicit TCustomIniFile(std::string fileName) : FFileName(std::move(fileName)) {}
  const std::string& FileName() const { return FFileName; }

  bool SectionExists(const std::string& Section);
  virtual std::string ReadString(const std::string& Section, const std::string& Ident,
                                 const std::string& Default) = 0;
  virtual void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) = 0;
  // Decimal or hexadecimal ("$1F", "0x1F") text; anything else gives Default.
  virtual int ReadInteger(const std::string& Section, const std::string& Ident, int Default);
  virtual void WriteInteger(const std::string& Section, const std::string& Ident, int Value);
  // An integer: 0 is false, anything else true.
  virtual bool ReadBool(const std::string& Section, const std::string& Ident, bool Default);
  // Written as "1" or "0".
  virtual void WriteBool(const std::string& Section, const std::string& Ident, bool Value);
  // Text in the locale's format; empty or unconvertible text gives Default.
  virtual double ReadFloat(const std::string& Section, const std::string& Name, double Default);
  virtual void WriteFloat(const std::string& Section, const std::string& Name, double Value);
  virtual void ReadSection(const std::string& Section, TStrings* Strings) = 0;
  virtual void ReadSections(TStrings* Strings) = 0;
  virtual void ReadSectionValues(const std::string& Section, TStrings* Strings) = 0;
  virtual void EraseSection(const std::string& Section) = 0;
  virtual void DeleteKey(const std::string& Section, const std::string& Ident) = 0;
  virtual void UpdateFile() = 0;
  virtual bool ValueExists(const std::string& Section, const std::string& Ident);

 protected:
  std::string FFileName;
};

// Every call reads or writes the file through the private-profile calls; nothing is cached.
// A write that fails raises EIniFileException "Unable to write to <file>".
class TIniFile : public TCustomIniFile {
  VCL_CLASS(TIniFile, TCustomIniFile)
 public:
  explicit TIniFile(const std::string& fileName) : TCustomIniFile(fileName) {}
  ~TIniFile() override;
  std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) override;
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) override;
  void ReadSection(const std::string& Section, TStrings* Strings) override;
  void ReadSections(TStrings* Strings) override;
  void ReadSectionValues(const std::string& Section, TStrings* Strings) override;
  void EraseSection(const std::string& Section) override;
  void DeleteKey(const std::string& Section, const std::string& Ident) override;
  void UpdateFile() override;
};

// The whole file in memory: read at creation, written by UpdateFile.
class TMemIniFile : public TCustomIniFile {
  VCL_CLASS(TMemIniFile, TCustomIniFile)
 public:
  explicit TMemIniFile(const std::string& fileName);
  ~TMemIniFile() override;
  void Clear();
  void GetStrings(TStrings* List);
  void SetStrings(TStrings* List);
  void Rename(const std::string& FileName, bool Reload);
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value);

  std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) override;
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) override;
  void ReadSection(const std::string& Section, TStrings* Strings) override;
  void ReadSections(TStrings* Strings) override;
  void ReadSectionValues(const std::string& Section, TStrings* Strings) override;
  void EraseSection(const std::string& Section) override;
  void DeleteKey(const std::string& Section, const std::string& Ident) override;
  // Writes the file; the file is replaced only once the new text is complete.
  void UpdateFile() override;

 private:
  TStringList* AddSection(const std::string& Section);
  void LoadValues();
  std::unique_ptr<TStringList> FSections;
  bool FCaseSensitive = false;
};

}  // namespace vcl
