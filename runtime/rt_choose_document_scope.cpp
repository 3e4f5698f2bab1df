/*
 * Describes a modal dialog as a tree of component descriptions, shows it and turns the chosen
 * radio item into a scope number. The form hands out the tree through FormDescription, and its
 * accessors find the components again by name, so a name changed in the tree must change in the
 * accessor too.
 */
#include "rt_choose_document_scope.h"

#include <memory>

#include "rt_form_description.h"
#include "rt_strings.h"
#include "winxp_buttons.h"
#include "xp_groups.h"
#include "xp_panels.h"

namespace rt {

namespace {

using namespace desc;

// isDefault picks which key property is set to true, so a button gets either Default or Cancel,
// not both. The modal result given for OK must be the mrOk that ChooseDocumentScope compares with.
vcl::TComponentDesc Button(const std::string& name, const std::string& caption, int left, bool isDefault,
                           int modalResult, int tabOrder) {
  return {"TXPBitBtn",
          name,
          {P("Left", I(left)), P("Top", I(180)), P("Width", I(75)), P("Height", I(25)), P("Caption", S(caption)),
           P(isDefault ? "Default" : "Cancel", B(true)), P("ModalResult", I(modalResult)), P("TabOrder", I(tabOrder)),
           P("Tag", I(2))},
          {}};
}

vcl::TComponentDesc ScopeDescription() {
  // The order of the items carries the meaning: item 0 becomes scope 1, item 2 becomes scope 3. A
  // reordered or inserted item changes the result for callers.
  vcl::TComponentDesc group{"TXPRadioGroup",
                            "Group_Reset",
                            {P("Left", I(11)), P("Top", I(9)), P("Width", I(364)), P("Height", I(137)),
                             P("Caption", S("Choose Document Scope")),
                             P("Items", List({"&Just this document",
                                                                        "All schematic documents in the current &project",
                                                                        "&All open schematic documents"})),
                             P("ItemIndex", I(0)), P("TabOrder", I(0))},
                            {}};
  vcl::TComponentDesc panel{"TXPExtPanel",
                            "MainTab",
                            {P("Left", I(12)), P("Top", I(14)), P("Width", I(389)), P("Height", I(161)),
                             P("TabOrder", I(0))},
                            {group}};
  // The heights fit together: the panel ends at 14 + 161 = 175, and the buttons run from 180 to
  // 205 within a client height of 214.
  return {"TChooseDocumentScopeForm",
          "ChooseDocumentScopeForm",
          {P("Left", I(0)), P("Top", I(0)), P("BorderStyle", Id("bsDialog")), P("Caption", S("Choose Document Scope")),
           P("ClientWidth", I(409)), P("ClientHeight", I(214)), P("Color", Id("clBtnFace")),
           P("Font.Name", S("MS Sans Serif")), P("Font.Height", I(-11)), P("Position", Id("poScreenCenter")),
           P("PixelsPerInch", I(96))},
          {panel, Button("Button_Ok", "OK", 245, true, 1, 1), Button("Button_Cancel", "Cancel", 325, false, 2, 2)}};
}

}  // namespace

const vcl::TComponentDesc* TChooseDocumentScopeForm::FormDescription() const {
  // Built on the first call and kept, so the returned pointer stays valid and the forms share one
  // description.
  static const vcl::TComponentDesc description = ScopeDescription();
  return &description;
}

// Null when the component is missing or is of another class; the other accessors work the same
// way.
ctl::TXPCustomExtPanel* TChooseDocumentScopeForm::MainTab() const {
  return dynamic_cast<ctl::TXPCustomExtPanel*>(FindComponent("MainTab"));
}
ctl::TXPCustomRadioGroup* TChooseDocumentScopeForm::Group_Reset() const {
  return dynamic_cast<ctl::TXPCustomRadioGroup*>(FindComponent("Group_Reset"));
}
ctl::TXPBitBtn* TChooseDocumentScopeForm::Button_Ok() const {
  return dynamic_cast<ctl::TXPBitBtn*>(FindComponent("Button_Ok"));
}
ctl::TXPBitBtn* TChooseDocumentScopeForm::Button_Cancel() const {
  return dynamic_cast<ctl::TXPBitBtn*>(FindComponent("Button_Cancel"));
}

int TChooseDocumentScopeForm::ChosenItem() const {
  // The panel's class must be linked wherever the form is: the description names it.
  if (!MainTab()) return -1;
  ctl::TXPCustomRadioGroup* group = Group_Reset();
  return group ? group->ItemIndex() : -1;
}

TChooseDocumentScopeForm* CreateChooseDocumentScopeForm(const std::string& caption) {
  auto* form = vcl::CreateForm<TChooseDocumentScopeForm>(nullptr);
  form->SetCaption(ShortStr(caption));
  return form;
}

uint8_t ChooseDocumentScope(const std::string& caption) {
  std::unique_ptr<TChooseDocumentScopeForm> form(CreateChooseDocumentScopeForm(caption));
  if (form->ShowModal() != vcl::mrOk) return 0;
  // Items 0 to 2 become 1 to 3, and -1 becomes 0, so OK without a choice reads the same as a
  // cancelled dialog.
  return static_cast<uint8_t>(form->ChosenItem() + 1);
}

}  // namespace rt
