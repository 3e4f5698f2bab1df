// Enhanced metafiles of the class library: TMetafile holds one, TMetafileCanvas records into one.
#pragma once
#include <cstdint>
#include <string>

#include "vcl/classes.h"
#include "vcl/graphics.h"
#include "win/emf.h"

namespace vcl {

class TMetafile : public TGraphic {
  VCL_CLASS(TMetafile, TGraphic)
 public:
  TMetafile() = default;
  ~TMetafile() override;

  // The metafile handle, owned by this object; null when empty.
  win::HENHMETAFILE Handle() const { return FHandle; }
  // Takes the handle over (the previous one is deleted).
  void SetHandle(win::HENHMETAFILE Value);
  // Gives the handle away: the caller owns it, this object is empty.
  win::HENHMETAFILE ReleaseHandle();
  void Clear() { SetHandle(nullptr); }
  // The picture frame in .01 mm; 0 when empty.
  int MMWidth() const;
  int MMHeight() const;
  // The number of records; 0 when empty.
  int RecordCount() const;

  // The frame drawn onto the rectangle.
  void Draw(TCanvas* ACanvas, const TRect& Rect) override;
  bool Empty() const override { return FHandle == nullptr; }
  // Screen pixels of the frame; setting them is not supported for recorded pictures.
  int Width() const override;
  int Height() const override;
  void SetWidth(int Value) override;
  void SetHeight(int Value) override;

  // From another metafile (a copy), or from the clipboard (TClipboard); raises EInvalidGraphic
  // "Unsupported clipboard format" when the clipboard holds no enhanced metafile.
  void Assign(TPersistent* Source) override;
  // Raises EInvalidGraphic "Invalid metafile" for data that is not an enhanced metafile; the
  // picture held before stays.
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;
  void LoadFromClipboardFormat(uint16_t AFormat, win::HANDLE AData, win::HPALETTE APalette = nullptr) override;
  // A copy of the metafile as CF_ENHMETAFILE, for the clipboard to own.
  void SaveToClipboardFormat(uint16_t& AFormat, win::HANDLE& AData, win::HPALETTE& APalette) override;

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
