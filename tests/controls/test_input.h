// Test helpers of the controls driven by input: the manual clock and the pictures folder.
#pragma once
#include <string>

#include "win/kernel32.h"
#include "win/user32.h"

namespace ctltest {

// Keeps the clock manual for one test and puts the mode back.
struct ManualClock {
  bool was = win::clock::IsManual();
  ManualClock() { win::clock::SetManual(true); }
  ~ManualClock() { win::clock::SetManual(was); }
};

// The folder for pictures to look at (made when missing): bin/pictures.
inline std::string PictureDir() {
  std::string dir = std::string(CB_BIN_DIR) + "/pictures";
  win::CreateDirectoryA(dir.c_str(), nullptr);
  return dir;
}

}  // namespace ctltest
