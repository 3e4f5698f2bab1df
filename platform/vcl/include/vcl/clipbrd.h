// The clipboard of the class library.
#pragma once
#include <cstdint>
#include <string>

#include "vcl/classes.h"
#include "win/types.h"

namespace vcl {

class TClipboard : public TPersistent {
  VCL_CLASS(TClipboard, TPersistent)
 public:
  // Opens the clipboard (nested opens are counted); raises Exception "Cannot open clipboard"
  // when another window has it open.
  void Open();
  void Close();
  void Clear();
  bool HasFormat(uint16_t Format) const;
  // The data handle of the format, owned by the clipboard; null when absent.
  win::HANDLE GetAsHandle(uint16_t Format);
  // Puts a handle on the clipboard, which owns it from then on.
  void SetAsHandle(uint16_t Format, win::HANDLE Value);
  std::string AsText();
  void SetAsText(const std::string& Value);
  // From a graphic (a TMetafile: a copy of its metafile) in its clipboard format.
  void Assign(TPersistent* Source) override;

 protected:
  void AssignTo(TPersistent* Dest) override;

 private:
  int FOpenRefCount = 0;
};

// The process's clipboard object.
TClipboard* Clipboard();

}  // namespace vcl
