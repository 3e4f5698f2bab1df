// The exchange options and their file "CadBridgeK4LX.ini" in the settings folder.
#pragma once
#include <cstdint>
#include <string>

namespace ex {

class TOptions {
 public:
  TOptions() { SetDefaults(); }

  int32_t AcadVersion;
  uint8_t Format;
  int32_t Units;
  double WidthSmallest;
  double WidthSmall;
  double WidthMedium;
  double WidthLarge;
  bool ExportTemplate;
  bool IgnoreSolid;
  int32_t ImportSmallest;
  int32_t ImportSmall;
  int32_t ImportMedium;
  double Scale;
  bool ExplodeBlocks;

  // Set when the options file was too large to be read: the defaults stand, and the file is not written
  // at unload.
  bool FileRefused = false;

  void SetDefaults();
  // Reads every key, each with the field's current value as default. A key whose text does not
  // convert keeps the current value; the other keys are still read.
  void LoadFromIni();
  void SaveToIni() const;
};

// An options file holds a few hundred bytes; one larger than this is not read.
constexpr uintmax_t kMaxOptionsFileSize = 1024 * 1024;

// "CadBridgeK4LX.ini" in the settings folder (the folder is created when missing).
std::string OptionsFileName();

// The single options object of the library (created at start-up).
TOptions& Options();

}  // namespace ex
