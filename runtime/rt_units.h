// Start-up and shut-down of the library's units, in link order.
#pragma once
#include <functional>

namespace rt {

// Link order of the units: lower numbers start first and shut down last.
namespace UnitOrder {
inline constexpr int VfsBinding = 100;
inline constexpr int ClientBinding = 110;
inline constexpr int GlobalHolders = 120;
inline constexpr int RuntimeSettings = 130;
inline constexpr int Runtime = 150;
inline constexpr int Controls = 200;
inline constexpr int Exchange = 300;
}  // namespace UnitOrder

// A static object of this type registers a unit of the library.
struct UnitRegistration {
  UnitRegistration(int order, const char* name, std::function<void()> init, std::function<void()> fini);
};

// Runs every unit's start-up once, by order (then by name); a second call does nothing. A start-up that
// raises is reported on standard error and its unit left out.
void InitializeUnits();
// Runs the shut-down of every started unit in reverse order.
void FinalizeUnits();
bool UnitsInitialized();

}  // namespace rt
