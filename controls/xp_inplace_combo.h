// The wide-text in-place combo box: the library's combo box as an in-place editor, always in the
// classic geometry, its buttons drawn the classic way in every look.
#pragma once
#include "xp_combo.h"
#include "xp_inplace.h"

namespace ctl {

class TXPDXCustomComboBox : public TXPCustomComboBox, public TXPInplaceEditor {
  VCL_CLASS(TXPDXCustomComboBox, TXPCustomComboBox)
 public:
  explicit TXPDXCustomComboBox(vcl::TComponent* AOwner);

  TXPLookMode LookMode() override { return xlmClassic; }
  void SetTransparent(bool Value) override;
  void PaintButton(TXPEditButton* Btn) override;

 protected:
  void Change() override { InplaceChange(); }
  void Loaded() override;
  int DropWidthExtra() const override { return 8; }
  bool HidesHintsWhileOpen() const override { return false; }
  vcl::TPoint DropDownOrigin() override;
};

class TXPDXCombobox : public TXPDXCustomComboBox {
  VCL_CLASS(TXPDXCombobox, TXPDXCustomComboBox)
 public:
  using TXPDXCustomComboBox::TXPDXCustomComboBox;
};

}  // namespace ctl
