// Forms that the host places inside its own windows: options pages and their wrappers.
#pragma once
#include <atomic>

#include <hostapi/interfaces.h>
#include <vcl/forms.h>
#include <win/com.h>

#include "rt_forms.h"

namespace rt {

using win::HRESULT;

// The message the hidden window of a delayed destroyer posts to itself.
constexpr win::UINT WM_DESTROYFORMLATER = 0xB021;

// The reference count starts at zero, so the creator must take a reference before passing the
// object through code that adds and releases one; otherwise that Release deletes it. Once the
// count returns to zero the object deletes itself, and the form is disposed of by the destructor.
class TExternalForm : public hostapi::IExternalForm {
 public:
  TExternalForm(vcl::TForm* form, bool ownsForm);
  virtual ~TExternalForm();
  TExternalForm(const TExternalForm&) = delete;
  TExternalForm& operator=(const TExternalForm&) = delete;

  // Null when the wrapper was made without a form, and during destruction.
  vcl::TForm* Form() const { return form_; }

  HRESULT QueryInterface(const win::GUID& iid, void** out) override;
  win::ULONG AddRef() override { return ++refCount_; }
  win::ULONG Release() override;

  HRESULT SetHolder(hostapi::IExternalFormHolder* holder) override;
  HRESULT ShowInParent() override;
  HRESULT Detach() override;
  HRESULT GetBounds(int32_t& left, int32_t& top, int32_t& width, int32_t& height) override;
  HRESULT GetCaption(std::u16string& caption) override;
  HRESULT GetHandle(win::HWND& handle) override;
  HRESULT Hide() override;
  HRESULT SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
  HRESULT FocusIfPossible() override;
  HRESULT Show() override;
  HRESULT FocusFirstControl() override;

  // Stands in for the form's OnActivate handler.
  static void IgnoreActivate(vcl::TObject*) {}
  vcl::TWinControl* FindFirstTabStop();

 protected:
  // The shared body of Detach and SetHolder(null). It has no HostCall of its own, so call it from
  // inside one.
  void DoDetach();

 private:
  // True deletes the form together with the wrapper. False still frees it, but through a posted
  // message while the host is running, so the form may outlive the wrapper for a while.
  bool ownsForm_;
  vcl::TForm* form_;
  // Holds a reference during normal use, but the destructor drops the pointer without releasing
  // it.
  win::ComPtr<hostapi::IExternalFormHolder> holder_;
  // Atomic, so AddRef and Release may come from different threads; the form itself has no such
  // protection.
  std::atomic<win::ULONG> refCount_{0};
};

// A form that is an options page: it implements IOptionsPage itself.
class TOptionsPage : public TExternalForm, public hostapi::IOptionsPage {
 public:
  // Passes true for ownership, so the page form is deleted immediately when the last reference
  // goes.
  explicit TOptionsPage(vcl::TForm* form) : TExternalForm(form, true) {}

  HRESULT QueryInterface(const win::GUID& iid, void** out) override;
  // Both base interfaces bring their own AddRef and Release. Routing them to TExternalForm keeps
  // one count for the object, whichever interface pointer the host holds.
  win::ULONG AddRef() override { return TExternalForm::AddRef(); }
  win::ULONG Release() override { return TExternalForm::Release(); }

  HRESULT GetModified(bool& modified) override;
  HRESULT SetModified(bool modified) override;
  HRESULT LoadOptions() override;
  HRESULT SaveOptions() override;
  HRESULT GetHelpContext(int32_t& context) override;
  HRESULT SetDefaults() override;
  HRESULT CancelChanges() override;

 private:
  // Raises EInvalidCast when the form does not implement IOptionsPage, so use it inside HostCall.
  hostapi::IOptionsPage* PageOf();
};

class TDocumentOptionsView;

// A form that the host shows as a document-options view; the view forwards to it.
class TDocumentOptionsForm : public TFormWithHelp {
  VCL_CLASS(TDocumentOptionsForm, TFormWithHelp)
 public:
  using TFormWithHelp::TFormWithHelp;
  // Set by the view's constructor and not owned by the form.
  TDocumentOptionsView* View = nullptr;

  // The defaults let a form override just what it needs: an unchanged form reports no
  // modifications, can be applied, and ignores load, save and option calls. GetOption leaves its
  // output alone, which the view returns as an empty string.
  virtual void SetDocumentKind(const std::string&) {}
  virtual bool GetModified() { return false; }
  virtual void LoadOptions() {}
  virtual void SaveOptions() {}
  virtual bool GetCanApply() { return true; }
  virtual void SetDefaults() {}
  virtual void CancelChanges() {}
  virtual void SetOption(const std::string&, const std::string&) {}
  virtual void GetOption(const std::string&, std::string&) {}
};

// The view does not own its form.
class TDocumentOptionsView : public TExternalForm, public hostapi::IDocumentOptionsView {
 public:
  // Also sets the form's View to this object, so a form serves one view at a time.
  explicit TDocumentOptionsView(TDocumentOptionsForm* form);
  TDocumentOptionsForm* OptionsForm() const { return optionsForm_; }

  HRESULT QueryInterface(const win::GUID& iid, void** out) override;
  win::ULONG AddRef() override { return TExternalForm::AddRef(); }
  win::ULONG Release() override { return TExternalForm::Release(); }

  // These forwards give the placement calls one body in TExternalForm, whichever of the two
  // interface bases the call comes through.
  HRESULT SetHolder(hostapi::IExternalFormHolder* h) override { return TExternalForm::SetHolder(h); }
  HRESULT ShowInParent() override { return TExternalForm::ShowInParent(); }
  HRESULT Detach() override { return TExternalForm::Detach(); }
  HRESULT GetBounds(int32_t& l, int32_t& t, int32_t& w, int32_t& h) override {
    return TExternalForm::GetBounds(l, t, w, h);
  }
  HRESULT GetCaption(std::u16string& c) override { return TExternalForm::GetCaption(c); }
  HRESULT GetHandle(win::HWND& h) override { return TExternalForm::GetHandle(h); }
  HRESULT Hide() override { return TExternalForm::Hide(); }
  HRESULT SetBounds(int32_t l, int32_t t, int32_t w, int32_t h) override {
    return TExternalForm::SetBounds(l, t, w, h);
  }
  HRESULT FocusIfPossible() override { return TExternalForm::FocusIfPossible(); }
  HRESULT Show() override { return TExternalForm::Show(); }
  HRESULT FocusFirstControl() override { return TExternalForm::FocusFirstControl(); }

  HRESULT SetDocumentKind(const std::u16string& kind) override;
  HRESULT GetModified(bool& modified) override;
  HRESULT LoadOptions() override;
  HRESULT SaveOptions() override;
  HRESULT GetCanApply(bool& canApply) override;
  HRESULT SetDefaults() override;
  HRESULT CancelChanges() override;
  HRESULT SetOption(const std::u16string& name, const std::u16string& value) override;
  HRESULT GetOption(const std::u16string& name, std::u16string& value) override;

 private:
  // The same object as Form(), kept under its own class so that calls need no cast.
  TDocumentOptionsForm* optionsForm_;
};

// Frees the form once the thread's message loop handles the posted message. At unload the forms
// still waiting are freed at once, with their hidden windows.
void DestroyFormLater(vcl::TForm* form);
// Counts the forms whose message has not been handled yet.
int PendingDelayedDestroyers();
// Does not wait for messages: the forms are deleted before it returns, so no code may still be
// using them.
void DestroyPendingFormsNow();

}  // namespace rt
