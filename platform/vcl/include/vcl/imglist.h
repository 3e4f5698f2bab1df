// ImgList unit of the class library: lists of same-sized images with masks.
#pragma once
#include <vector>

#include "vcl/graphics.h"

namespace vcl {

enum TDrawingStyle { dsFocus, dsSelected, dsNormal, dsTransparent };
enum TImageType { itImage, itMask };

class TCustomImageList : public TComponent {
  VCL_CLASS(TCustomImageList, TComponent)
 public:
  explicit TCustomImageList(TComponent* AOwner) : TComponent(AOwner) {}
  TCustomImageList(TComponent* AOwner, int AWidth, int AHeight) : TComponent(AOwner), FWidth(AWidth), FHeight(AHeight) {}
  ~TCustomImageList() override;

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // Changing the size clears the list.
  void SetWidth(int Value);
  void SetHeight(int Value);
  int Count() const { return int(FImages.size()); }
  bool Masked = true;
  TColor BkColor = clNone;

  // The image is cut into images of the list's width (left to right); the mask (white:
  // transparent) may be nullptr. Returns the index of the first image added.
  int Add(TBitmap* Image, TBitmap* Mask);
  // Pixels of MaskColor are transparent.
  int AddMasked(TBitmap* Image, TColor MaskColor);
  int AddIcon(TIcon* Image);
  void Delete(int Index);
  void Clear();
  void Replace(int Index, TBitmap* Image, TBitmap* Mask);
  void Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled = true);
  void DrawStyled(TCanvas* Canvas, int X, int Y, int Index, TDrawingStyle Style, TImageType Type, bool Enabled);
  // The image (opaque, transparent pixels in BkColor or the system window colour) into Image.
  void GetBitmap(int Index, TBitmap* Image);
  TNotifyEvent OnChange;

 protected:
  void Change();

 private:
  void CheckIndex(int Index) const;
  // Premultiplied 32-bit images of the list's size.
  std::vector<TBitmap*> FImages;
  int FWidth = 16;
  int FHeight = 16;
};

class TImageList : public TCustomImageList {
  VCL_CLASS(TImageList, TCustomImageList)
 public:
  using TCustomImageList::TCustomImageList;
};

}  // namespace vcl
