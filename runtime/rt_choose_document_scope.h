// The document-scope dialog: this document, the documents of its project, or every open one.
#pragma once
#include <cstdint>
#include <string>

#include "rt_forms.h"

namespace ctl {
class TXPBitBtn;
class TXPCustomExtPanel;
class TXPCustomRadioGroup;
}  // namespace ctl

namespace rt {

// The scope values: 0 cancelled (or no choice), 1 this document, 2 the project's documents of
// the kind, 3 every open document of the kind.
uint8_t ChooseDocumentScope(const std::string& caption);

class TChooseDocumentScopeForm : public TServerDialog {
  VCL_CLASS(TChooseDocumentScopeForm, TServerDialog)
 public:
  using TServerDialog::TServerDialog;
  const vcl::TComponentDesc* FormDescription() const override;
  // The radio group's item index (-1: none chosen).
  int ChosenItem() const;
  ctl::TXPCustomExtPanel* MainTab() const;
  ctl::TXPCustomRadioGroup* Group_Reset() const;
  ctl::TXPBitBtn* Button_Ok() const;
  ctl::TXPBitBtn* Button_Cancel() const;
};

// The dialog with its caption set, unshown (the caller frees it).
TChooseDocumentScopeForm* CreateChooseDocumentScopeForm(const std::string& caption);

}  // namespace rt
