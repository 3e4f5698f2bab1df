/*
 * Lets the user choose release, format, units and template for an export and writes the choice
 * back into the caller's TOptions. The form is described as nested data, which FormDescription
 * hands to the form framework; the code then finds its controls by name. SetState_Controls must
 * run before the dialog is shown: it keeps a pointer to the options and notes which item each
 * combo showed. After OK, GetState_Controls compares the combos with those notes, converts the
 * line widths if the units changed, and saves.
 */
#include "dlg_export_setup.h"

#include <memory>

#include <vcl/sysutils.h>

#include "rt_form_description.h"
#include "winxp_buttons.h"
#include "xp_combo.h"
#include "xp_groups.h"
#include "xp_page_control.h"

namespace ex {

namespace {

using namespace rt::desc;
using vcl::TComponentDesc;

TComponentDesc Label(const std::string& name, int left, const std::string& caption) {
  return {"TLabel", name, {P("Left", I(left)), P("Top", I(20)), P("Caption", S(caption)), P("Transparent", B(true))}, {}};
}

// The combo is described without items; SetState_Controls adds them at run time. A `lines` of 0
// leaves DropDownCount out, so the control keeps its own default, as cbVersion does.
TComponentDesc Combo(const std::string& name, int left, int tabOrder, int lines) {
  std::vector<vcl::TPropertyDesc> props{P("Left", I(left)), P("Top", I(36)), P("Width", I(100)), P("Height", I(21)),
                                        P("Style", Id("csDropDown")), P("TabOrder", I(tabOrder))};
  if (lines) props.push_back(P("DropDownCount", I(lines)));
  return {"TXPComboBox", name, props, {}};
}

// A button gets either Default or Cancel set, never both, so Enter presses the one and Esc the
// other. The modalResult is what ShowModal returns: 1 is mrOk, which RunExportSetupDialog tests
// for.
TComponentDesc Button(const std::string& name, const std::string& caption, int left, bool isDefault, int modalResult,
                      int tabOrder) {
  return {"TXPBitBtn",
          name,
          {P("Left", I(left)), P("Top", I(213)), P("Width", I(75)), P("Height", I(24)), P("Caption", S(caption)),
           P(isDefault ? "Default" : "Cancel", B(true)), P("ModalResult", I(modalResult)), P("TabOrder", I(tabOrder))},
          {}};
}

// Built from the inside out, as each parent takes its children by value. The names are a contract:
// the combos and ckbExportTemplate are looked up by these strings, and ActivePage must name the
// tab sheet. A renamed control still compiles, but its lookup gives null and its option silently
// stays as it was.
TComponentDesc ExportDescription() {
  TComponentDesc options{"TXPGroupBox",
                         "GroupBox2",
                         {P("Left", I(6)), P("Top", I(7)), P("Width", I(371)), P("Height", I(69)),
                          P("Caption", S(" Options ")), P("TabOrder", I(0))},
                         {Label("Label2", 11, "AutoCAD Version"), Label("Label3", 135, "Format"),
                          Label("Label4", 259, "Units"), Combo("cbVersion", 11, 0, 0), Combo("cbFormat", 135, 1, 3),
                          Combo("cbUnits", 259, 2, 3)}};
  TComponentDesc schematic{"TXPGroupBox",
                           "GroupBox4",
                           {P("Left", I(6)), P("Top", I(81)), P("Width", I(371)), P("Height", I(80)),
                            P("Caption", S(" Schematic Options ")), P("TabOrder", I(1))},
                           {{"TXPCheckBox",
                             "ckbExportTemplate",
                             {P("Left", I(16)), P("Top", I(24)), P("Width", I(145)), P("Height", I(20)),
                              P("Caption", S("Include &Template")), P("TabOrder", I(0))},
                             {}}}};
  TComponentDesc sheet{"TWinXPTabSheet", "TabSheet1", {P("Caption", S("Setup"))}, {options, schematic}};
  TComponentDesc pages{"TWinXPPageControl",
                       "PageControl1",
                       {P("Left", I(8)), P("Top", I(8)), P("Width", I(393)), P("Height", I(196)),
                        P("ActivePage", Id("TabSheet1")), P("TabOrder", I(0))},
                       {sheet}};
  return {"TDlgExportSetup",
          "DlgExportSetup",
          {P("Left", I(0)), P("Top", I(0)), P("BorderStyle", Id("bsDialog")), P("Caption", S("Export to AutoCAD")),
           P("ClientWidth", I(410)), P("ClientHeight", I(244)), P("Color", Id("clBtnFace")),
           P("Font.Name", S("MS Sans Serif")), P("Font.Height", I(-11)), P("Font.Color", Id("clBlack")),
           P("Position", Id("poScreenCenter")), P("PixelsPerInch", I(96))},
          {pages, Button("butOK", "OK", 245, true, 1, 1), Button("butCancel", "Cancel", 327, false, 2, 2)}};
}

}  // namespace

bool RunExportSetupDialog(TOptions& options) {
  // The form has no owner, so the unique_ptr alone frees it. Any result but mrOk returns before
  // GetState_Controls, which leaves the options untouched.
  std::unique_ptr<TDlgExportSetup> dialog(vcl::CreateForm<TDlgExportSetup>(nullptr));
  dialog->SetState_Controls(options);
  if (dialog->ShowModal() != vcl::mrOk) return false;
  dialog->GetState_Controls();
  return true;
}

const vcl::TComponentDesc* TDlgExportSetup::FormDescription() const {
  // Built at the first call and kept until the program ends, so the returned pointer stays valid
  // for every form made from it.
  static const vcl::TComponentDesc description = ExportDescription();
  return &description;
}

// Null when no control has this name or it is of another class; callers test for that.
ctl::TXPComboBox* TDlgExportSetup::Combo(const char* name) const {
  return dynamic_cast<ctl::TXPComboBox*>(FindComponent(name));
}
ctl::TXPCheckBox* TDlgExportSetup::ckbExportTemplate() const {
  return dynamic_cast<ctl::TXPCheckBox*>(FindComponent("ckbExportTemplate"));
}

// Call it once for each form: the items are appended, not replaced. The options must outlive the
// dialog's use, because only their address is kept.
void TDlgExportSetup::SetState_Controls(TOptions& options) {
  FOptions = &options;
  auto fill = [&](const char* name, std::initializer_list<const char*> items, int index) {
    ctl::TXPComboBox* c = Combo(name);
    if (!c) return -1;
    for (const char* item : items) c->Items()->Add(item);
    c->SetItemIndex(index);
    // The index is read back rather than assumed, so what is noted is what the control really
    // shows, even if the stored option matches no item.
    return c->ItemIndex();
  };
  FShownVersion = fill("cbVersion",
       {"Version 2.5", "Version 2.6", "Release 9", "Release 10", "Release 11 & 12", "Release 13", "Release 14",
        "Release 2000"},
       options.AcadVersion);
  FShownFormat = fill("cbFormat", {"DWG", "DXF"}, options.Format);
  FShownUnits = fill("cbUnits", {"Imperial", "Metric"}, options.Units);
  if (auto* box = ckbExportTemplate()) box->SetChecked(options.ExportTemplate);
}

// The combo decides the direction, not the stored option, so the width passed in must still be in
// the other unit. With Metric chosen 10 becomes 254; with Imperial chosen 254 becomes 10.
double TDlgExportSetup::ConvertWidth(double width) const {
  ctl::TXPComboBox* units = Combo("cbUnits");
  return units && units->ItemIndex() != 0 ? width * 25.4 : width / 25.4;
}

void TDlgExportSetup::GetState_Controls() {
  if (!FOptions) return;
  TOptions& o = *FOptions;
  // Gives the new item's index, or `previous` when nothing valid was newly chosen. Comparing with
  // `shown` keeps a stored value that the combo could not show from being overwritten merely
  // because the user pressed OK.
  auto index = [&](const char* name, int shown, int previous) {
    ctl::TXPComboBox* c = Combo(name);
    const int i = c ? c->ItemIndex() : -1;
    // the text shown must be the item itself, not only begin like it
    if (i < 0 || i == shown || i >= c->Items()->Count() || !vcl::SameText(c->Text(), c->Items()->Strings(i)))
      return previous;
    return i;
  };
  const int units = index("cbUnits", FShownUnits, o.Units);
  // The widths are converted only when the units really change; doing it at each OK would scale
  // them by 25.4 again and again. A difference also proves that the combo holds a valid item,
  // which ConvertWidth relies on.
  if (units != o.Units) {
    for (double* w : {&o.WidthSmallest, &o.WidthSmall, &o.WidthMedium, &o.WidthLarge}) *w = ConvertWidth(*w);
    o.Units = units;
  }
  o.AcadVersion = index("cbVersion", FShownVersion, o.AcadVersion);
  o.Format = static_cast<uint8_t>(index("cbFormat", FShownFormat, o.Format));
  if (auto* box = ckbExportTemplate()) o.ExportTemplate = box->Checked();
  // Saved last, so that the file receives all the fields together with the converted widths.
  o.SaveToIni();
}

}  // namespace ex
