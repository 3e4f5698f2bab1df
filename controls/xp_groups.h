// The library's group box (a frame with its caption set into the top edge, holding child
// controls) and the radio group built on it, which makes one radio button per item and lays them
// out in columns.
#pragma once
#include <memory>
#include <vector>

#include "vcl/classes.h"
#include "winxp_buttons.h"
#include "xp_controls.h"

namespace ctl {

class TXPCustomGroupBox : public TXPCustomControl {
  VCL_CLASS(TXPCustomGroupBox, TXPCustomControl)
 public:
  explicit TXPCustomGroupBox(vcl::TComponent* AOwner);

 protected:
  void AdjustClientRect(vcl::TRect& Rect) override;
  void CreateParams(vcl::TCreateParams& Params) override;
  void Paint() override;
  // The caption's place in the classic and skinned looks: (8, 0, 8 + w, h), hot-key markers removed.
  vcl::TRect CaptionRect();
  void PaintThemed(win::HDC DC);

  void CMEnabledChanged(vcl::TMessage& Message);
  void CMDialogChar(vcl::TMessage& Message);
  void CMTextChanged(vcl::TMessage& Message);
  void WMEraseBkgnd(vcl::TMessage& Message);
  void WMNCCalcSize(vcl::TMessage& Message);

 private:
  static bool registered_;
};

class TXPGroupBox : public TXPCustomGroupBox {
  VCL_CLASS(TXPGroupBox, TXPCustomGroupBox)
 public:
  using TXPCustomGroupBox::TXPCustomGroupBox;
};

class TXPCustomRadioGroup;

// A radio button that belongs to its group: made, captioned and placed by the group.
class TXPGroupButton : public TXPRadioButton {
  VCL_CLASS(TXPGroupButton, TXPRadioButton)
 public:
  explicit TXPGroupButton(TXPCustomRadioGroup* Group);
  ~TXPGroupButton() override;

 protected:
  void CNCommandGroup(vcl::TMessage& Message);
  void WMKeyDownGroup(vcl::TMessage& Message);
  void WMCharGroup(vcl::TMessage& Message);
  TXPCustomRadioGroup* FGroup;
  bool FInClick = false;

 private:
  static bool registered_;
};

class TXPCustomRadioGroup : public TXPCustomGroupBox {
  VCL_CLASS(TXPCustomRadioGroup, TXPCustomGroupBox)
 public:
  explicit TXPCustomRadioGroup(vcl::TComponent* AOwner);
  ~TXPCustomRadioGroup() override;

  vcl::TStrings* Items() { return FItems; }
  void SetItems(vcl::TStrings* Value);
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int Value);
  int Columns() const { return FColumns; }
  void SetColumns(int Value);
  int ButtonCount() const { return int(FButtons.size()); }
  TXPGroupButton* Buttons(int Index) const { return FButtons.at(size_t(Index)); }
  void SmoothDrawChanged() override;
  // The item whose caption (hot-key markers ignored) or number is Value, clicked as a user would.
  void AnswerInput(const std::string& Value) override;

 protected:
  friend class TXPGroupButton;
  void SetButtonCount(int Value);
  void UpdateButtons();
  void ArrangeButtons();
  void ButtonClick(vcl::TObject* Sender);
  void ItemsChange(vcl::TObject* Sender);
  void ReadState(vcl::TReader& Reader) override;
  void CreateHandle() override;

  void CMEnabledChangedGroup(vcl::TMessage& Message);
  void CMFontChanged(vcl::TMessage& Message);
  void WMSize(vcl::TMessage& Message);

  std::vector<TXPGroupButton*> FButtons;
  vcl::TStringList* FItems;
  int FItemIndex = -1;
  int FColumns = 1;
  bool FReading = false;
  bool FUpdating = false;

 private:
  static bool registered_;
};

class TXPRadioGroup : public TXPCustomRadioGroup {
  VCL_CLASS(TXPRadioGroup, TXPCustomRadioGroup)
 public:
  using TXPCustomRadioGroup::TXPCustomRadioGroup;
};

}  // namespace ctl
