// The export setup dialog: release, format and units of exported drawings, and the template.
#pragma once
#include "cad_options.h"
#include "rt_forms.h"

namespace ctl {
class TXPComboBox;
class TXPCheckBox;
}  // namespace ctl

namespace ex {

// True when the user confirmed with OK (the options are then saved).
bool RunExportSetupDialog(TOptions& options);

class TDlgExportSetup : public rt::TServerDialog {
  VCL_CLASS(TDlgExportSetup, rt::TServerDialog)
 public:
  using TServerDialog::TServerDialog;
  const vcl::TComponentDesc* FormDescription() const override;

  void SetState_Controls(TOptions& options);
  // A combo left as it was shown, or whose typed text names no item, keeps the option's value.
  void GetState_Controls();
  // The width in the units now chosen: times 25.4 for metric, divided by 25.4 for imperial.
  double ConvertWidth(double width) const;

  ctl::TXPComboBox* Combo(const char* name) const;
  ctl::TXPCheckBox* ckbExportTemplate() const;

 private:
  TOptions* FOptions = nullptr;
  int FShownVersion = -1, FShownFormat = -1, FShownUnits = -1;
};

}  // namespace ex
