/*
 * Checks that a drawing can be read, then asks how to import it. CheckDrawing runs a short engine
 * session of its own: find the files, load the library, start, load the drawing, read its
 * measurement flag, close. That flag decides whether the dialog shows the line widths in
 * millimetres or mil, while the options hold them in whole mil throughout. Validate is the single
 * gate back into the options: CloseQuery runs it on a throwaway copy to keep a wrong dialog open,
 * and GetState_Controls runs it again before it commits and saves.
 */
#include "dlg_import_setup.h"

#include <climits>
#include <cmath>
#include <memory>

#include <vcl/stdctrls.h>
#include <vcl/sysutils.h>

#include "dwg_engine.h"
#include "dwg_records.h"
#include "rt_form_description.h"
#include "rt_settings.h"
#include "rt_strings.h"
#include "xp_edits2.h"
#include "xp_groups.h"
#include "xp_page_control.h"
#include "winxp_buttons.h"

namespace ex {

namespace {

using namespace rt::desc;
using vcl::TComponentDesc;

TComponentDesc Label(const std::string& name, int left, int top, const std::string& caption) {
  return {"TLabel", name, {P("Left", I(left)), P("Top", I(top)), P("Caption", S(caption)), P("Transparent", B(true))}, {}};
}

TComponentDesc Edit(const std::string& name, int left, int top, int tabOrder) {
  return {"TXPEdit", name,
          {P("Left", I(left)), P("Top", I(top)), P("Width", I(169)), P("Height", I(21)), P("TabOrder", I(tabOrder))},
          {}};
}

// As the modal result of OK is 1 (mrOk), CloseQuery checks the fields for this button only; Cancel
// closes with whatever they hold.
TComponentDesc DialogButton(const std::string& name, const std::string& caption, int left, int top, bool isDefault,
                            int modalResult, int tabOrder) {
  return {"TXPBitBtn",
          name,
          {P("Left", I(left)), P("Top", I(top)), P("Width", I(75)), P("Height", I(24)), P("Caption", S(caption)),
           P(isDefault ? "Default" : "Cancel", B(true)), P("ModalResult", I(modalResult)), P("TabOrder", I(tabOrder))},
          {}};
}

// The names are what RGBlocks, gbLineWidth and Edit look up, so they must change together with
// those calls. Large has a fixed label instead of an edit: the three thresholds already bound it,
// as whatever is wider than Medium. ItemIndex 0 is the starting choice that SetState_Controls
// counts on.
TComponentDesc ImportDescription() {
  TComponentDesc blocks{"TXPRadioGroup",
                        "RGBlocks",
                        {P("Left", I(8)), P("Top", I(5)), P("Width", I(257)), P("Height", I(66)),
                         P("Caption", S(" Blocks ")),
                         P("Items", List({"Import as &components", "Import as &primitives"})), P("ItemIndex", I(0)),
                         P("TabOrder", I(0))},
                        {}};
  TComponentDesc widths{"TXPGroupBox",
                        "gbLineWidth",
                        {P("Left", I(8)), P("Top", I(79)), P("Width", I(257)), P("Height", I(129)), P("TabOrder", I(1))},
                        {Label("Label1", 12, 24, "Smallest"), Label("Label2", 12, 51, "Small"),
                         Label("Label3", 12, 80, "Medium"), Label("Label6", 12, 106, "Large"),
                         Label("Label5", 72, 106, "Greater than medium line width"), Edit("ebSmallest", 72, 24, 0),
                         Edit("ebSmall", 72, 51, 1), Edit("ebMedium", 72, 80, 2)}};
  TComponentDesc sheet{"TWinXPTabSheet", "TabSheet1", {P("Caption", S("Setup"))},
                       {blocks, widths, Label("Label7", 22, 223, "Scale"), Edit("ebScale", 80, 219, 2)}};
  TComponentDesc pages{"TWinXPPageControl",
                       "PageControl1",
                       {P("Left", I(8)), P("Top", I(8)), P("Width", I(282)), P("Height", I(277)),
                        P("ActivePage", Id("TabSheet1")), P("TabOrder", I(0))},
                       {sheet}};
  return {"TDlgImportSetup",
          "DlgImportSetup",
          {P("Left", I(0)), P("Top", I(0)), P("BorderStyle", Id("bsDialog")),
           P("Caption", S(" Import from AutoCAD")), P("ClientWidth", I(293)), P("ClientHeight", I(321)),
           P("Color", Id("clBtnFace")), P("Font.Name", S("MS Sans Serif")), P("Font.Height", I(-11)),
           P("Font.Color", Id("clBlack")), P("Position", Id("poScreenCenter")), P("PixelsPerInch", I(96))},
          {pages, DialogButton("Button3", "OK", 132, 293, true, 1, 1),
           DialogButton("Button2", "Cancel", 215, 293, false, 2, 2)}};
}

// A mil is a thousandth of an inch and an inch is 25.4 mm, so 1 mm is about 39.37 mil.
constexpr double kMilPerMm = 1000 / 25.4;

}  // namespace

// ---- the drawing check ----------------------------------------------------------------------

TDrawingCheck CheckDrawing(const std::string& path, int16_t& measurement, std::string* reason) {
  // Tested before the engine is touched, so a wrong path is reported as such even where the engine
  // is not installed. In this case `reason` stays as the caller passed it.
  if (!vcl::FileExists(path)) return TDrawingCheck::NotADrawing;
  std::string library = kEngineLibraryName, data = kEngineDataName;
  if (!FindSupportFile(library) || !FindSupportFile(data)) return TDrawingCheck::EngineMissing;
  // Loading fails in two ways: a library lacking a function raises, while one that does not load
  // at all returns quietly. Hence both the catch and the DwgEngineLoaded test after it.
  try {
    LoadDwgEngine(library);
  } catch (const vcl::Exception&) {
    return TDrawingCheck::EngineMissing;
  }
  if (!DwgEngineLoaded()) return TDrawingCheck::EngineMissing;
  int16_t ignored = 0;
  if (eda::edaInitAd2(data.c_str(), 0, &ignored) != 1) return TDrawingCheck::EngineMissing;
  // Declared only after the engine has started, so a failed start is not closed, while each later
  // return is. The destructor swallows exceptions because an engine call raises when its entry is
  // not bound, and an exception leaving a destructor ends the program.
  struct TClose {
    ~TClose() {
      try {
        eda::edaCloseAd2();
      } catch (...) {
      }
    }
  } close;
  eda::edaSetupDwgRead();
  eda::edaSetupDxfRead();
  const uint32_t drawing = eda::edaLoadFile(path.c_str(), 2, 0);
  if (drawing == 0) {
    if (reason) {
      // The text is copied into the caller's string before the return, since leaving the function
      // closes the engine that supplied it.
      const char* text = eda::edaErrorStr(eda::edaError());
      *reason = text ? text : "";
    }
    return TDrawingCheck::NotADrawing;
  }
  // The flag is copied out while the drawing is still open. Without a header the drawing counts as
  // imperial (0). `measurement` is written on this path alone, so callers should read it only
  // after Ok.
  const auto* header = static_cast<const dwg::DrawingHeader*>(eda::edaHeaderPointer(drawing));
  measurement = header ? header->Measurement : 0;
  eda::edaCloseFile(drawing);
  return TDrawingCheck::Ok;
}

bool CheckAutoCadFile(const std::string& path, int16_t& measurement) {
  return CheckDrawing(path, measurement) == TDrawingCheck::Ok;
}

// False covers a failed check, a cancelled dialog and fields that were refused; in all three the
// options are unchanged.
bool RunImportSetupDialog(TOptions& options, const std::string& path) {
  int16_t measurement = 0;
  std::string reason;
  switch (CheckDrawing(path, measurement, &reason)) {
    case TDrawingCheck::EngineMissing:
      rt::ShowErrorDialog(kComponentMissing);
      return false;
    case TDrawingCheck::NotADrawing:
      // the engine's own reason follows the message
      rt::ShowErrorDialog(vcl::Format("'%s' does not exist or is not a valid AutoCAD file.", rt::PathToAnsi(path)) +
                          (reason.empty() ? std::string() : " " + reason + "."));
      return false;
    case TDrawingCheck::Ok:
      break;
  }
  std::unique_ptr<TDlgImportSetup> dialog(vcl::CreateForm<TDlgImportSetup>(nullptr));
  dialog->SetState_Controls(options, measurement);
  if (dialog->ShowModal() != vcl::mrOk) return false;
  // An empty message means that the options were taken and saved.
  return dialog->GetState_Controls().empty();
}

// ---- the dialog -----------------------------------------------------------------------------

const vcl::TComponentDesc* TDlgImportSetup::FormDescription() const {
  static const vcl::TComponentDesc description = ImportDescription();
  return &description;
}

ctl::TXPRadioGroup* TDlgImportSetup::RGBlocks() const {
  return dynamic_cast<ctl::TXPRadioGroup*>(FindComponent("RGBlocks"));
}
ctl::TXPGroupBox* TDlgImportSetup::gbLineWidth() const {
  return dynamic_cast<ctl::TXPGroupBox*>(FindComponent("gbLineWidth"));
}
ctl::TXPEdit* TDlgImportSetup::Edit(const char* name) const {
  return dynamic_cast<ctl::TXPEdit*>(FindComponent(name));
}

void TDlgImportSetup::SetState_Controls(TOptions& options, int16_t measurement) {
  // Both members are set first: Metric(), used for the caption and the widths below, reads
  // FMeasurement, and GetState_Controls later writes through FOptions.
  FOptions = &options;
  FMeasurement = measurement;
  if (auto* group = gbLineWidth())
    group->SetCaption(Metric() ? " AutoCAD to Kelmor Line Width Mapping (mm) "
                               : " AutoCAD to Kelmor Line Width Mapping (mil) ");
  const std::pair<const char*, int32_t> widths[] = {
      {"ebSmallest", options.ImportSmallest}, {"ebSmall", options.ImportSmall}, {"ebMedium", options.ImportMedium}};
  // The stored mil are shown in the drawing's own unit: 10 mil appears as 0.254 in a metric
  // drawing and as 10 in an imperial one.
  for (const auto& [name, mil] : widths)
    if (auto* edit = Edit(name))
      edit->SetText(Metric() ? vcl::FloatToStr(mil * 25.4 / 1000) : vcl::IntToStr(mil));
  if (auto* edit = Edit("ebScale")) edit->SetText(vcl::FloatToStr(options.Scale));
  // No else is needed on a new form, as its description already selects item 0.
  if (options.ExplodeBlocks)
    if (auto* group = RGBlocks()) group->SetItemIndex(1);
}

// `into` is written only after the last check has passed, so a returned message means that it is
// unchanged. A missing edit reads as empty text and is refused like an empty field.
std::string TDlgImportSetup::Validate(TOptions& into) const {
  const char* unit = Metric() ? "millimetres" : "mil";
  const std::pair<const char*, const char*> widths[] = {
      {"ebSmallest", "Smallest"}, {"ebSmall", "Small"}, {"ebMedium", "Medium"}};
  int32_t mil[3] = {};
  for (int i = 0; i < 3; ++i) {
    ctl::TXPEdit* edit = Edit(widths[i].first);
    const std::string text = edit ? vcl::Trim(edit->GetText()) : std::string();
    const std::string wrong =
        vcl::Format("The %s line width '%s' is not valid: it must be a number of %s from 0 up", widths[i].second,
                    text, unit);
    if (Metric()) {
      double mm = 0;
      // The upper limit is tested in mil, before the cast below, because converting a double
      // beyond the int32_t range is undefined. NaN and infinity are refused for the same reason.
      if (!vcl::TryStrToFloat(text, mm) || !std::isfinite(mm) || mm < 0 || mm * kMilPerMm > double(INT32_MAX))
        return wrong + ".";
      // Rounded, not cut: 0.25 mm is 9.84 mil and becomes 10. Cutting could also lose a mil when a
      // shown value such as 0.254 comes back a hair below 10.
      mil[i] = static_cast<int32_t>(std::nearbyint(mm * kMilPerMm));
    } else {
      int value = 0;
      if (!vcl::TryStrToInt(text, value) || value < 0) return wrong + ", a whole number.";
      mil[i] = value;
    }
  }
  // Equal neighbours are allowed: 5, 5, 10 passes and 5, 4, 10 does not. The comparison is made in
  // mil, after rounding.
  if (mil[0] > mil[1] || mil[1] > mil[2])
    return "The line widths are not in order: Smallest must not be greater than Small, nor Small than Medium.";
  ctl::TXPEdit* scaleEdit = Edit("ebScale");
  const std::string scaleText = scaleEdit ? vcl::Trim(scaleEdit->GetText()) : std::string();
  double scale = 0;
  if (!vcl::TryStrToFloat(scaleText, scale) || !std::isfinite(scale) || scale <= 0)
    return vcl::Format("The scale '%s' is not valid: it must be a number greater than 0.", scaleText);
  into.ImportSmallest = mil[0];
  into.ImportSmall = mil[1];
  into.ImportMedium = mil[2];
  into.Scale = scale;
  ctl::TXPRadioGroup* blocks = RGBlocks();
  into.ExplodeBlocks = blocks && blocks->ItemIndex() == 1;
  return {};
}

// Works on a copy and assigns it back whole, so a refused field leaves both the options and the
// saved settings as they were.
std::string TDlgImportSetup::GetState_Controls() {
  if (!FOptions) return "The dialog has no options";
  TOptions accepted = *FOptions;
  std::string wrong = Validate(accepted);
  if (!wrong.empty()) return wrong;
  *FOptions = accepted;
  FOptions->SaveToIni();
  return {};
}

// Returning false keeps the dialog open, so the user can correct the field with the other entries
// intact. `trial` is dropped: storing the values is left to GetState_Controls, after the dialog
// has closed.
bool TDlgImportSetup::CloseQuery() {
  if (ModalResult == vcl::mrOk && FOptions) {
    TOptions trial = *FOptions;
    const std::string wrong = Validate(trial);
    if (!wrong.empty()) {
      rt::ShowErrorDialog(wrong);
      return false;
    }
  }
  return TServerDialog::CloseQuery();
}

}  // namespace ex
