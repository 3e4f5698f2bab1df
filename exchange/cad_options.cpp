/*
 * Keeps one set of exchange options in memory and carries it to and from an ini file. The unit
 * registration creates and loads the object at start-up, then saves and frees it at unload.
 * Loading starts from the defaults set by the constructor, so a missing file or key leaves a
 * usable value. The flag FileRefused links the two ends: a file too large to load is also not
 * overwritten.
 */
#include "cad_options.h"

#include <vcl/inifiles.h>
#include <vcl/sysutils.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "rt_settings.h"
#include "rt_units.h"

namespace ex {

namespace {

const char* const kExport = "ExportOptions";
const char* const kImport = "ImportOptions";

// The pointer is a local static, so it is ready at the first call, whatever order the static
// objects of the program are built in.
std::unique_ptr<TOptions>& Instance() {
  static std::unique_ptr<TOptions> options;
  return options;
}

void ReadInt(vcl::TIniFile& ini, const char* section, const char* key, int32_t& field) {
  field = ini.ReadInteger(section, key, field);
}

// The current value serves as default text, and the field changes only after a successful
// conversion, so a malformed number leaves it alone.
void ReadReal(vcl::TIniFile& ini, const char* section, const char* key, double& field) {
  std::string text = ini.ReadString(section, key, vcl::FloatToStr(field));
  double value;
  if (vcl::TryStrToFloat(text, value)) field = value;
}

// Stored as a number: 0 is false and any other value is true.
void ReadBool(vcl::TIniFile& ini, const char* section, const char* key, bool& field) {
  field = ini.ReadInteger(section, key, field ? 1 : 0) != 0;
}

void WriteReal(vcl::TIniFile& ini, const char* section, const char* key, double value) {
  ini.WriteString(section, key, vcl::FloatToStr(value));
}

void WriteBool(vcl::TIniFile& ini, const char* section, const char* key, bool value) {
  ini.WriteString(section, key, value ? "1" : "0");
}

const rt::UnitRegistration optionsUnit(
    rt::UnitOrder::Exchange, "CadOptions",
    [] {
      Instance() = std::make_unique<TOptions>();
      Instance()->LoadFromIni();
    },
    [] {
      // A file refused at load is left as it is.
      if (Instance() && !Instance()->FileRefused) Instance()->SaveToIni();
      // Freed only after the save, which reads the object.
      Instance().reset();
    });

}  // namespace

void TOptions::SetDefaults() {
  AcadVersion = 6;
  Format = 0;
  Units = 0;
  WidthSmallest = 0.0039;
  WidthSmall = 0.0118;
  WidthMedium = 0.0295;
  WidthLarge = 0.04;
  ExportTemplate = true;
  IgnoreSolid = true;
  ImportSmallest = 10;
  ImportSmall = 12;
  ImportMedium = 30;
  Scale = 1.0;
  ExplodeBlocks = true;
}

std::string OptionsFileName() { return rt::GetSettingsFolder() + vcl::PathDelim + "CadBridgeK4LX.ini"; }

void TOptions::LoadFromIni() {
  const std::string file = OptionsFileName();
  std::error_code ec;
  // The error code form does not throw. A missing file sets ec, so it is not refused and the
  // defaults stand.
  const auto size = std::filesystem::file_size(file, ec);
  // Exactly 1048576 bytes are still accepted; one byte more is refused.
  FileRefused = !ec && size > kMaxOptionsFileSize;
  if (FileRefused) {
    std::fprintf(stderr, "CadBridge: the options file '%s' is larger than %d KB; the default options are used.\n",
                 file.c_str(), int(kMaxOptionsFileSize / 1024));
    return;
  }
  vcl::TIniFile ini(file);
  ReadInt(ini, kExport, "AcadVersion", AcadVersion);
  // ReadInt needs a 32-bit field, so the one-byte Format goes through a local variable.
  int32_t format = Format;
  ReadInt(ini, kExport, "Format", format);
  Format = static_cast<uint8_t>(format);
  ReadInt(ini, kExport, "Units", Units);
  ReadReal(ini, kExport, "WidthSmallest", WidthSmallest);
  ReadReal(ini, kExport, "WidthSmall", WidthSmall);
  ReadReal(ini, kExport, "WidthMedium", WidthMedium);
  ReadReal(ini, kExport, "WidthLarge", WidthLarge);
  ReadBool(ini, kExport, "ExportTemplate", ExportTemplate);
  ReadBool(ini, kExport, "IgnoreSolid", IgnoreSolid);
  ReadInt(ini, kImport, "ImportSmallest", ImportSmallest);
  ReadInt(ini, kImport, "ImportSmall", ImportSmall);
  ReadInt(ini, kImport, "ImportMedium", ImportMedium);
  ReadReal(ini, kImport, "Scale", Scale);
  ReadBool(ini, kImport, "ExplodeBlocks", ExplodeBlocks);
}

// Uses the same sections and keys as LoadFromIni; a new option has to be added to both, or it is
// lost between sessions.
void TOptions::SaveToIni() const {
  vcl::TIniFile ini(OptionsFileName());
  ini.WriteInteger(kExport, "AcadVersion", AcadVersion);
  ini.WriteInteger(kExport, "Format", Format);
  ini.WriteInteger(kExport, "Units", Units);
  WriteReal(ini, kExport, "WidthSmallest", WidthSmallest);
  WriteReal(ini, kExport, "WidthSmall", WidthSmall);
  WriteReal(ini, kExport, "WidthMedium", WidthMedium);
  WriteReal(ini, kExport, "WidthLarge", WidthLarge);
  WriteBool(ini, kExport, "ExportTemplate", ExportTemplate);
  WriteBool(ini, kExport, "IgnoreSolid", IgnoreSolid);
  ini.WriteInteger(kImport, "ImportSmallest", ImportSmallest);
  ini.WriteInteger(kImport, "ImportSmall", ImportSmall);
  ini.WriteInteger(kImport, "ImportMedium", ImportMedium);
  WriteReal(ini, kImport, "Scale", Scale);
  WriteBool(ini, kImport, "ExplodeBlocks", ExplodeBlocks);
}

// Before start-up or after unload this makes an object with plain defaults, without reading the
// file. Start-up replaces the object and unload frees it, so do not keep the reference across
// either.
TOptions& Options() {
  if (!Instance()) Instance() = std::make_unique<TOptions>();
  return *Instance();
}

}  // namespace ex
