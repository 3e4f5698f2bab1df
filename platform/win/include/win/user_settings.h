// Settings of the window manager stand-in: monitors, system metrics and system parameters.
#pragma once
#include <vector>

#include "win/types.h"

namespace win::settings {

struct MonitorSetting {
  RECT rect;  // screen coordinates
  RECT work;  // work area (the screen less the task bar)
};

// The first monitor is the primary one. The default: one 1024x768 monitor with a 30-pixel task bar
// at the bottom. An empty list restores the default.
void SetMonitors(const std::vector<MonitorSetting>& monitors);
std::vector<MonitorSetting> GetMonitors();

// Overrides one GetSystemMetrics value (the classic desktop's otherwise).
void SetSystemMetric(int index, int value);
// A BOOL or UINT answer of SystemParametersInfoA (SPI_GETDRAGFULLWINDOWS, SPI_GETWHEELSCROLLLINES ...).
void SetSystemParameter(unsigned action, unsigned value);
// Window frames in the visual style (a gradient caption with flat buttons and a flat border) rather
// than the classic 3D look; the class library's theme services switch it with themes. Not reset.
void SetVisualStyles(bool on);
bool VisualStyles();
// Whether a window that stops answering is replaced by a ghost window (on until the process calls
// DisableProcessWindowsGhosting; not reset).
bool WindowsGhosting();
void SetWindowsGhosting(bool on);
// Back to the defaults: monitors, metrics, parameters, double-click time, caret blink time.
void ResetSettings();

}  // namespace win::settings
