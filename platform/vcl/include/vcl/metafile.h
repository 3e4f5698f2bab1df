// Enhanced metafiles of the class library: TMetafile holds one, TMetafileCanvas records into one.
#pragma once
#include <cstdint>
#include <string>

#include "vcl/classes.h"
#include "win/emf.h"

namespace vcl {

class TMetafile : public TPersistent {
  VCL_CLASS(TMetafile, TPersistent)
 public:
  TMetafile() = default;
  ~TMetafile() override;
  TMetafile(const TMetafile&) = delete;
  TMetafile& operator=(const TMetafile&) = delete;

  // The metafile handle, owned by this object; null when empty.
  win::HENHMETAFILE Handle() const { return FHandle; }
  // Takes the handle over (the previous one is deleted).
  void SetHandle(win::HENHMETAFILE Value);
  // Gives the handle away: the caller owns it, this object is empty.
  win::HENHMETAFILE ReleaseHandle();
  bool Empty() const { return FHandle == nullptr; }
  void Clear() { SetHandle(nullptr); }
  // The picture frame in .01 mm; 0 when empty.
  int MMWidth() const;
  int MMHeight() const;
  // The number of records; 0 when empty.
  int RecordCount() const;

  // From another metafile (a copy), or from the clipboard (TClipboard); raises EInvalidGraphic
  // "Unsupported clipboard format" when the clipboard holds no enhanced metafile.
  void Assign(TPersistent* Source) override;
  // Raises EInvalidGraphic "Invalid metafile" for data that is not an enhanced metafile.
  void LoadFromStream(TStream* Stream);
  void SaveToStream(TStream* Stream) const;
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName) const;
  void LoadFromClipboardFormat(uint16_t AFormat, win::HANDLE AData);

 private:
  win::HENHMETAFILE FHandle = nullptr;
};

// A DC that records into the metafile; the metafile gets the picture when the canvas is freed.
class TMetafileCanvas : public TObject {
  VCL_CLASS(TMetafileCanvas, TObject)
 public:
  TMetafileCanvas(TMetafile* AMetafile, win::HDC ReferenceDevice);
  ~TMetafileCanvas() override;
  TMetafileCanvas(const TMetafileCanvas&) = delete;
  TMetafileCanvas& operator=(const TMetafileCanvas&) = delete;
  win::HDC Handle() const { return FHandle; }

 private:
  TMetafile* FMetafile;
  win::HDC FHandle;
};

}  // namespace vcl
