// The dialog bases every dialog of the plug-in derives from: the host's dialog font, the host's
// main window as owner, centring on the active window's monitor, the control library's themed
// frame, placement memory for resizable dialogs, Tab focus movement that works with owner-drawn
// controls, and test mode (a modal dialog becomes one line on standard output).
#pragma once
#include <functional>
#include <memory>
#include <string>

#include <vcl/classes.h>
#include <vcl/forms.h>

namespace rt {

class TFormWithHelp : public vcl::TForm {
  VCL_CLASS(TFormWithHelp, vcl::TForm)
 public:
  explicit TFormWithHelp(vcl::TComponent* AOwner);
  ~TFormWithHelp() override;

  void CreateNew(vcl::TComponent* AOwner) override;
  void Loaded() override;
  // In test mode: "Running modal dialog CLASS CAPTION" on standard output, then exit code 1.
  vcl::TModalResult ShowModal() override;

  // Context help (topic maps and F1 are filled in by the help unit).
  virtual std::string GetHelpTopic() { return {}; }
  virtual std::string GetHelpKeyword() { return {}; }
  virtual bool ShowContextHelp() { return false; }
  virtual bool UseHostDialogFont();
  virtual bool UseSystemLocaleLanguage();
  virtual void ApplyHostDialogFont(vcl::TFont* Font);

  // Gives every published font of the component, its child controls and the components it owns
  // the host dialog font (only while the host font is used).
  void ApplyFonts(vcl::TComponent* Component);
  bool HostFontUsed() const { return FHostFontUsed; }
  bool SystemLocaleLanguage() const { return FSystemLocaleLanguage; }
  vcl::TFont* HostDialogFont() const { return FHostDialogFont.get(); }
  bool HelpEnabled() const { return FHelpEnabled; }

 protected:
  std::unique_ptr<vcl::TStringList> FChmTopicMap, FChmTopicReferences, FWhatsThisTopicMap, FWhatsThisTopicReferences;
  bool FF1Handled = false;
  bool FHelpEnabled = false;
  bool FHostFontUsed = false;
  bool FSystemLocaleLanguage = false;
  std::unique_ptr<vcl::TFont> FHostDialogFont;
};

class TServerDialog : public TFormWithHelp {
  VCL_CLASS(TServerDialog, TFormWithHelp)
 public:
  using TFormWithHelp::TFormWithHelp;

  // The class library's constructor, then the themed frame, centring and remembered placement.
  void Create(vcl::TComponent* AOwner) override;
  void Loaded() override;
  bool CloseQuery() override;

  virtual vcl::TBorderIcons GetBorderIcons() { return vcl::TBorderIcons{vcl::biSystemMenu, vcl::biHelp}; }
  virtual bool RememberPlacement() { return true; }
  virtual bool OwnedByHostWindow() { return true; }
  virtual bool HasContextHelpButton() { return true; }

  void CenterOnActiveMonitor();
  void RestorePlacement();
  void SavePlacement();
  bool DesignedResizable() const { return FDesignedResizable; }

 protected:
  void CreateParams(vcl::TCreateParams& Params) override;
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

  void WMNCCreate(vcl::TMessage& Message);
  void CMShowingChanged(vcl::TMessage& Message);
  void CMDialogKey(vcl::TMessage& Message);
  void CMControlChange(vcl::TMessage& Message);

 private:
  bool IsResizable() const;
  friend struct ServerDialogAccess;
  bool FDesignedResizable = false;
};

// Copies the host's dialog font into the font when the host reports a valid one.
void ApplyHostDialogFont(vcl::TFont* Font);
bool HostDialogFontValid();
// Centres the form on the full rectangle of the active window's monitor (nothing without one).
void CenterFormOnActiveMonitor(vcl::TCustomForm* Form);
// The library's showing step without its positioning: for a form that is placed already.
void ShowFormUnpositioned(vcl::TCustomForm* Form);

// The control library's themed frame: its unit installs the procedure that attaches the frame
// to a dialog (it acts only in the look mode that asks for it); without one nothing happens.
using TAttachThemeFormProc = std::function<void(vcl::TCustomForm* Form)>;
void SetAttachThemeFormProc(TAttachThemeFormProc Proc);
void AttachThemeForm(vcl::TCustomForm* Form);

}  // namespace rt
