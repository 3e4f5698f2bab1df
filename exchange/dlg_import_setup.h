// The drawing check before an import and the import setup dialog: how blocks come in, the three
// line-width thresholds and the import scale.
#pragma once
#include <cstdint>
#include <string>

#include "cad_options.h"
#include "rt_forms.h"

namespace ctl {
class TXPEdit;
class TXPRadioGroup;
class TXPGroupBox;
}  // namespace ctl

namespace ex {

enum class TDrawingCheck { Ok, NotADrawing, EngineMissing };

// Loads the drawing through the engine; `measurement` is its header's flag (0 imperial).
// `reason` is the engine's own text when the drawing did not load.
TDrawingCheck CheckDrawing(const std::string& path, int16_t& measurement, std::string* reason = nullptr);
// True when the drawing exists and the engine loaded it.
bool CheckAutoCadFile(const std::string& path, int16_t& measurement);

// The check (its failure shown to the user), then the dialog; true when the user confirmed.
bool RunImportSetupDialog(TOptions& options, const std::string& path);

class TDlgImportSetup : public rt::TServerDialog {
  VCL_CLASS(TDlgImportSetup, rt::TServerDialog)
 public:
  using TServerDialog::TServerDialog;
  const vcl::TComponentDesc* FormDescription() const override;

  void SetState_Controls(TOptions& options, int16_t measurement);
  // Every field is checked first; a wrong one gives a message naming it and changes nothing.
  // Empty when the options took the fields and were saved.
  std::string GetState_Controls();
  // The check alone: the message for the first wrong field, or empty.
  std::string Validate(TOptions& into) const;

  bool Metric() const { return FMeasurement != 0; }
  ctl::TXPRadioGroup* RGBlocks() const;
  ctl::TXPGroupBox* gbLineWidth() const;
  ctl::TXPEdit* Edit(const char* name) const;

 protected:
  // OK is refused while a field is wrong.
  bool CloseQuery() override;

 private:
  TOptions* FOptions = nullptr;
  int16_t FMeasurement = 0;
};

}  // namespace ex
