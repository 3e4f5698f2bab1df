// The keys of the plug-in's options file that --set may change: their defaults, meanings and
// allowed values, so that a misspelt key or an impossible value stops the run before it starts.
#include <cmath>
#include <cstdio>
#include <string>

#include "cli.h"
#include "vcl/sysutils.h"

namespace cadhost {
namespace {

// Holds one table of the settable keys and serves two requests from it: printing the list, and
// checking a SECTION.KEY together with its value. The check finds the row first and then tests the
// value by the row's kind, throwing UsageError at the first failure, so a plain return means that
// both were accepted. The texts of those errors are built from the same rows. Nothing here stores
// the value or touches the options file.
enum class ValueKind { Integer, Real, Boolean };

// low and high are read for Integer rows only; the limits of the other kinds are written into
// CheckSetOption.
struct OptionKey {
  const char* section;
  const char* key;
  // Printed as it stands and never run through the check, so a changed default has to be kept
  // within the row's limits by hand.
  const char* fallback;
  const char* meaning;
  ValueKind kind;
  int low = 0, high = 0;  // the allowed range of an integer
};

const OptionKey kKeys[] = {
    {"ExportOptions", "AcadVersion", "6", "release of exported drawings: 0 Version 2.5, 1 Version 2.6, 2 Release 9, "
     "3 Release 10, 4 Release 11 & 12, 5 Release 13, 6 Release 14, 7 Release 2000", ValueKind::Integer, 0, 7},
    {"ExportOptions", "Format", "0", "format of exported drawings: 0 DWG (written for Release 13, 14 and 2000), 1 DXF", ValueKind::Integer, 0, 1},
    {"ExportOptions", "Units", "0", "units of exported drawings: 0 inch, 1 mm", ValueKind::Integer, 0, 1},
    {"ExportOptions", "WidthSmallest", "0.0039", "exported width of the smallest line width, in Units", ValueKind::Real},
    {"ExportOptions", "WidthSmall", "0.0118", "exported width of the small line width, in Units", ValueKind::Real},
    {"ExportOptions", "WidthMedium", "0.0295", "exported width of the medium line width, in Units", ValueKind::Real},
    {"ExportOptions", "WidthLarge", "0.04", "exported width of the large line width, in Units", ValueKind::Real},
    {"ExportOptions", "ExportTemplate", "1", "export the sheet template too (1) or not (0)", ValueKind::Boolean},
    {"ExportOptions", "IgnoreSolid", "1", "kept in the file; nothing reads it", ValueKind::Boolean},
    {"ImportOptions", "ImportSmallest", "10", "imported lines thinner than this (mil) get the smallest width",
     ValueKind::Integer, 0, 1000000},
    {"ImportOptions", "ImportSmall", "12", "imported lines thinner than this (mil) get the small width",
     ValueKind::Integer, 0, 1000000},
    {"ImportOptions", "ImportMedium", "30", "imported lines thinner than this (mil) get the medium width, "
     "others the large", ValueKind::Integer, 0, 1000000},
    {"ImportOptions", "Scale", "1", "import scale factor, a positive number", ValueKind::Real},
    {"ImportOptions", "ExplodeBlocks", "1", "import blocks as primitives (1) or as library components (0)",
     ValueKind::Boolean},
};

// Letter case does not count: exportoptions.units finds ExportOptions.Units.
bool Same(const std::string& a, const char* b) { return vcl::SameText(a, b); }

// Each entry brings its own separator in front, a space for the first and a comma for the rest, so
// the list can directly follow the colon of the error message.
std::string KnownKeys() {
  std::string list;
  for (const auto& k : kKeys) list += std::string(list.empty() ? " " : ", ") + k.section + "." + k.key;
  return list;
}

// Words the tests of CheckSetOption for the user, so the two must change together. Units, with the
// range 0 to 1, gives "an integer from 0 to 1".
std::string Allowed(const OptionKey& k) {
  switch (k.kind) {
    case ValueKind::Integer: return "an integer from " + std::to_string(k.low) + " to " + std::to_string(k.high);
    case ValueKind::Boolean: return "1 or 0";
    case ValueKind::Real:
      return std::string(Same(k.key, "Scale") ? "a positive number" : "a number of zero or more") + ", written with '" +
             vcl::DecimalSeparator + "' as decimal separator";
  }
  return {};
}

}  // namespace

void PrintOptionKeys(std::FILE* out) {
  std::fprintf(out, "keys of --set (SECTION.KEY, default, meaning):\n");
  for (const auto& k : kKeys) std::fprintf(out, "  %s.%s=%s\n      %s\n", k.section, k.key, k.fallback, k.meaning);
}

void CheckSetOption(const std::string& sectionKey, const std::string& value) {
  // Splits at the first dot. Without one, find answers npos: section is the whole text and,
  // because npos + 1 wraps to 0, key is too, so "Units" alone is reported as an unknown section.
  const size_t dot = sectionKey.find('.');
  const std::string section = sectionKey.substr(0, dot), key = sectionKey.substr(dot + 1);
  const OptionKey* found = nullptr;
  // Tells two mistakes apart for the message: ImportOptions.Sale has a known section and a wrong
  // key, Import.Scale a wrong section.
  bool sectionKnown = false;
  for (const auto& k : kKeys) {
    if (!Same(section, k.section)) continue;
    sectionKnown = true;
    if (Same(key, k.key)) found = &k;
  }
  if (!found)
    throw UsageError{"--set " + sectionKey + ": the options file has no " +
                         (sectionKnown ? "key " + key + " in section " + section : "section " + section) +
                         "; its keys are:" + KnownKeys(),
                     false};
  bool ok = false;
  switch (found->kind) {
    case ValueKind::Integer: {
      int v = 0;
      // The range is looked at only once the text has parsed as an integer: for AcadVersion 7
      // passes, while 8 and 7.5 are refused.
      ok = vcl::TryStrToInt(value, v) && v >= found->low && v <= found->high;
      break;
    }
    case ValueKind::Boolean: ok = value == "0" || value == "1"; break;
    case ValueKind::Real: {
      double v = 0;
      // Infinity would pass either comparison, hence isfinite. Scale alone must be above zero; the
      // widths may be 0.
      ok = vcl::TryStrToFloat(value, v) && std::isfinite(v) && (Same(key, "Scale") ? v > 0 : v >= 0);
      break;
    }
  }
  if (!ok)
    throw UsageError{"--set " + std::string(found->section) + "." + found->key + "=" + value + ": the value must be " +
                         Allowed(*found),
                     false};
}

}  // namespace cadhost
