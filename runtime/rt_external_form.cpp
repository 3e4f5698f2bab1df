/*
 * Wraps VCL forms in reference-counted objects through which the host places, shows, focuses and
 * frees them inside its own windows. Apart from QueryInterface, AddRef and Release, the interface
 * calls run in HostCall, so an exception is reported and comes back as E_UNEXPECTED instead of
 * crossing into the host. The usual sequence is SetHolder with a holder, then ShowInParent, which
 * asks that holder for the parent window; Detach, or SetHolder with null, takes the form out
 * again. The last Release destroys the wrapper, which deletes the form at once or leaves that to a
 * later message.
 */
#include "rt_external_form.h"

#include <vector>

#include <vcl/classes.h>
#include <vcl/comobj.h>
#include <win/user32.h>

#include "rt_exception_routing.h"
#include "rt_host.h"
#include "rt_server_implementation.h"
#include "rt_strings.h"
#include "rt_units.h"

namespace rt {

namespace {

// A hidden window and the form it frees when its posted message arrives.
class TDelayedDestroyer {
 public:
  explicit TDelayedDestroyer(vcl::TForm* form);
  ~TDelayedDestroyer();
  void FreeForm();

 private:
  void WndProc(vcl::TMessage& message);
  win::HWND window_ = nullptr;
  vcl::TForm* form_;
};

// The list is allocated once and never freed, so it can still be used while other static objects
// are being destroyed at unload.
std::vector<TDelayedDestroyer*>& Pending() {
  static auto* list = new std::vector<TDelayedDestroyer*>;
  return *list;
}

// The destroyer joins the list before the message is posted, so DestroyPendingFormsNow can find it
// even if that message is never dispatched.
TDelayedDestroyer::TDelayedDestroyer(vcl::TForm* form) : form_(form) {
  window_ = vcl::AllocateHWnd([this](vcl::TMessage& m) { WndProc(m); });
  Pending().push_back(this);
  win::PostMessageA(window_, WM_DESTROYFORMLATER, 0, 0);
}

TDelayedDestroyer::~TDelayedDestroyer() {
  auto& p = Pending();
  std::erase(p, this);
  if (window_) vcl::DeallocateHWnd(window_);
}

// Clears form_ before deleting, so a second call, or one made while the form's destructor runs,
// deletes nothing twice.
void TDelayedDestroyer::FreeForm() {
  vcl::TForm* form = form_;
  form_ = nullptr;
  delete form;
}

void TDelayedDestroyer::WndProc(vcl::TMessage& message) {
  if (message.Msg == WM_DESTROYFORMLATER) {
    FreeForm();
    // The destructor removes this object from the list and frees its window, so no member may be
    // touched after this line; hence the immediate return.
    delete this;
    return;
  }
  message.Result = win::DefWindowProcA(window_, message.Msg, message.WParam, message.LParam);
}

}  // namespace

// The new object is held by the pending list and deletes itself when its message arrives. The form
// belongs to it from here on, and the caller must not delete the form.
void DestroyFormLater(vcl::TForm* form) { new TDelayedDestroyer(form); }

int PendingDelayedDestroyers() { return static_cast<int>(Pending().size()); }

void DestroyPendingFormsNow() {
  // The list is read afresh on each pass because deleting a destroyer erases it from the list, and
  // a form's destructor may queue another form meanwhile. Deletion therefore runs from the newest
  // entry to the oldest.
  while (!Pending().empty()) {
    TDelayedDestroyer* d = Pending().back();
    d->FreeForm();
    delete d;  // the window goes, and with it the message still queued for it
  }
}

// ---- TExternalForm ----

TExternalForm::TExternalForm(vcl::TForm* form, bool ownsForm) : ownsForm_(ownsForm), form_(form) {
  if (form_) {
    // The form becomes the content of a host window, so it loses its own frame, and its activation
    // handler is replaced by one that does nothing.
    form_->SetBorderStyle(vcl::bsNone);
    form_->OnActivate = &TExternalForm::IgnoreActivate;
  }
}

// Frees the form in one of three ways. It is deleted at once when there is no host client, the
// host is shutting down, or the wrapper owns it. Otherwise the host may still be inside a call
// that involves the form, so freeing waits for a message: to the form's own window if it has one,
// else to the hidden window of DestroyFormLater.
TExternalForm::~TExternalForm() {
  holder_.Detach();  // not called: the host may have let it go already
  if (!form_) return;
  vcl::TForm* form = form_;
  // Cleared before the host is called, so a call that comes back into this wrapper finds no form.
  form_ = nullptr;
  win::ComPtr<IClient> client = GetClient();
  bool shuttingDown = false;
  if (client) {
    try {
      OleCheck(client->GetShuttingDown(shuttingDown));
    } catch (...) {
      shuttingDown = true;  // a destructor cannot raise: the form goes at once
    }
  }
  if (!client || shuttingDown || ownsForm_)
    delete form;
  else if (form->HandleAllocated())
    form->Release();
  else
    DestroyFormLater(form);
}

// The count is kept in a local because the object, and refCount_ with it, is gone after the
// delete.
win::ULONG TExternalForm::Release() {
  win::ULONG n = --refCount_;
  if (n == 0) delete this;
  return n;
}

HRESULT TExternalForm::QueryInterface(const win::GUID& iid, void** out) {
  if (!out) return win::E_POINTER;
  *out = nullptr;
  if (iid == win::IID_of<win::IUnknown> || iid == win::IID_of<hostapi::IExternalForm>) {
    *out = static_cast<hostapi::IExternalForm*>(this);
    AddRef();
    return win::S_OK;
  }
  return win::E_NOINTERFACE;
}

// OnHide is called by hand and first, while the form still has its window. The window is then
// destroyed before the form is marked invisible and loses its parent. The form object itself
// survives and can be shown again by ShowInParent.
void TExternalForm::DoDetach() {
  if (!form_) return;
  if (form_->OnHide) form_->OnHide(form_);
  form_->DestroyHandle();
  form_->SetVisible(false);
  form_->SetParentWindow(nullptr);
}

// A null holder means the host is letting the form go, so the form is detached as well. A non-null
// holder is just stored; nothing is shown until ShowInParent.
HRESULT TExternalForm::SetHolder(hostapi::IExternalFormHolder* holder) {
  return HostCall([&] {
    holder_ = win::ComPtr<hostapi::IExternalFormHolder>(holder);
    if (form_ && !holder) DoDetach();
  });
}

HRESULT TExternalForm::ShowInParent() {
  return HostCall([&] {
    if (!form_) return;
    // The position is read before the parent changes and set again at the end, so moving into the
    // holder's window cannot shift the form. Width and height are read at the end and so keep
    // whatever size the form has by then.
    int left = form_->Left(), top = form_->Top();
    if (holder_) {
      win::HWND parent = nullptr;
      OleCheck(holder_->GetParentWindow(parent));
      form_->SetParentWindow(parent);
      form_->SetVisible(true);
    } else {
      form_->SetVisible(false);
    }
    form_->SetBounds(left, top, form_->Width(), form_->Height());
  });
}

HRESULT TExternalForm::Detach() {
  return HostCall([&] { DoDetach(); });
}

// Without a form the four outputs stay as the caller passed them, and the result is still S_OK.
HRESULT TExternalForm::GetBounds(int32_t& left, int32_t& top, int32_t& width, int32_t& height) {
  return HostCall([&] {
    if (!form_) return;
    left = form_->Left();
    top = form_->Top();
    width = form_->Width();
    height = form_->Height();
  });
}

HRESULT TExternalForm::GetCaption(std::u16string& caption) {
  return HostCall([&] { caption = form_ ? AnsiToWide(form_->Caption()) : std::u16string(); });
}

HRESULT TExternalForm::GetHandle(win::HWND& handle) {
  return HostCall([&] {
    handle = nullptr;
    // Reading Handle() would create a window that does not exist yet, so HandleAllocated is asked
    // first and the host gets null instead.
    if (form_ && form_->HandleAllocated()) handle = form_->Handle();
  });
}

HRESULT TExternalForm::Hide() {
  return HostCall([&] {
    if (form_) form_->Hide();
  });
}

HRESULT TExternalForm::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  return HostCall([&] {
    if (form_) form_->SetBounds(left, top, width, height);
  });
}

HRESULT TExternalForm::FocusIfPossible() {
  return HostCall([&] {
    // SetFocus raises an exception on a form that cannot take the focus; these tests turn that
    // case into a quiet S_OK.
    if (form_ && form_->Visible() && form_->Enabled() && form_->CanFocus()) form_->SetFocus();
  });
}

HRESULT TExternalForm::Show() {
  return HostCall([&] {
    if (form_) form_->Show();
  });
}

// Takes the first control in tab order that has TabStop set. Visibility and enabled state are not
// tested here. Null means there is no form or no such control.
vcl::TWinControl* TExternalForm::FindFirstTabStop() {
  if (!form_) return nullptr;
  std::vector<vcl::TWinControl*> list;
  form_->GetTabOrderList(list);
  for (vcl::TWinControl* c : list)
    if (c->TabStop()) return c;
  return nullptr;
}

HRESULT TExternalForm::FocusFirstControl() {
  return HostCall([&] {
    if (vcl::TWinControl* c = FindFirstTabStop()) c->SetFocus();
  });
}

// ---- TOptionsPage ----

HRESULT TOptionsPage::QueryInterface(const win::GUID& iid, void** out) {
  // A null out falls through to the base method, which answers E_POINTER.
  if (out && iid == win::IID_of<hostapi::IOptionsPage>) {
    *out = static_cast<hostapi::IOptionsPage*>(this);
    AddRef();
    return win::S_OK;
  }
  return TExternalForm::QueryInterface(iid, out);
}

// Casts across from the form to the interface its class must also implement. No form gives null,
// which callers treat as nothing to do; a form of the wrong class raises, which HostCall turns
// into E_UNEXPECTED.
hostapi::IOptionsPage* TOptionsPage::PageOf() {
  if (!Form()) return nullptr;
  auto* page = dynamic_cast<hostapi::IOptionsPage*>(Form());
  if (!page) throw vcl::EInvalidCast("The page form is no options page");
  return page;
}

HRESULT TOptionsPage::GetModified(bool& modified) {
  return HostCall([&] {
    modified = false;
    // OleCheck turns a failure code from the page into an exception, so the host sees E_UNEXPECTED
    // and not the page's own code. The other page calls work the same way.
    if (auto* p = PageOf()) OleCheck(p->GetModified(modified));
  });
}
HRESULT TOptionsPage::SetModified(bool modified) {
  return HostCall([&] {
    if (auto* p = PageOf()) OleCheck(p->SetModified(modified));
  });
}
HRESULT TOptionsPage::LoadOptions() {
  return HostCall([&] {
    if (auto* p = PageOf()) OleCheck(p->LoadOptions());
  });
}
HRESULT TOptionsPage::SaveOptions() {
  return HostCall([&] {
    if (auto* p = PageOf()) OleCheck(p->SaveOptions());
  });
}
HRESULT TOptionsPage::GetHelpContext(int32_t& context) {
  return HostCall([&] {
    // The answer when there is no form, and the starting value the page sees.
    context = -1;
    if (auto* p = PageOf()) OleCheck(p->GetHelpContext(context));
  });
}
HRESULT TOptionsPage::SetDefaults() {
  return HostCall([&] {
    if (auto* p = PageOf()) OleCheck(p->SetDefaults());
  });
}
HRESULT TOptionsPage::CancelChanges() {
  return HostCall([&] {
    if (auto* p = PageOf()) OleCheck(p->CancelChanges());
  });
}

// ---- TDocumentOptionsView ----

namespace {
// Runs while the base constructor's arguments are evaluated, so View is already set when that
// constructor changes the form's border. A null form is passed through.
TDocumentOptionsForm* WithView(TDocumentOptionsForm* form, TDocumentOptionsView* view) {
  if (form) form->View = view;
  return form;
}
}  // namespace

TDocumentOptionsView::TDocumentOptionsView(TDocumentOptionsForm* form)
    : TExternalForm(WithView(form, this), false), optionsForm_(form) {}

HRESULT TDocumentOptionsView::QueryInterface(const win::GUID& iid, void** out) {
  if (out && iid == win::IID_of<hostapi::IDocumentOptionsView>) {
    *out = static_cast<hostapi::IDocumentOptionsView*>(this);
    AddRef();
    return win::S_OK;
  }
  return TExternalForm::QueryInterface(iid, out);
}

HRESULT TDocumentOptionsView::SetDocumentKind(const std::u16string& kind) {
  return HostCall([&] {
    if (optionsForm_) optionsForm_->SetDocumentKind(WideToAnsi(kind));
  });
}
HRESULT TDocumentOptionsView::GetModified(bool& modified) {
  return HostCall([&] {
    // Without a form the output keeps the caller's value, unlike TOptionsPage::GetModified, which
    // sets false first. GetCanApply behaves the same way.
    if (optionsForm_) modified = optionsForm_->GetModified();
  });
}
HRESULT TDocumentOptionsView::LoadOptions() {
  return HostCall([&] {
    if (optionsForm_) optionsForm_->LoadOptions();
  });
}
HRESULT TDocumentOptionsView::SaveOptions() {
  return HostCall([&] {
    if (optionsForm_) optionsForm_->SaveOptions();
  });
}
HRESULT TDocumentOptionsView::GetCanApply(bool& canApply) {
  return HostCall([&] {
    if (optionsForm_) canApply = optionsForm_->GetCanApply();
  });
}
HRESULT TDocumentOptionsView::SetDefaults() {
  return HostCall([&] {
    if (optionsForm_) optionsForm_->SetDefaults();
  });
}
HRESULT TDocumentOptionsView::CancelChanges() {
  return HostCall([&] {
    if (optionsForm_) optionsForm_->CancelChanges();
  });
}
HRESULT TDocumentOptionsView::SetOption(const std::u16string& name, const std::u16string& value) {
  return HostCall([&] {
    if (optionsForm_) optionsForm_->SetOption(WideToAnsi(name), WideToAnsi(value));
  });
}
HRESULT TDocumentOptionsView::GetOption(const std::u16string& name, std::u16string& value) {
  return HostCall([&] {
    // Emptied first, so a missing form, or a form that does not fill in the option, gives an empty
    // string and not the caller's old text.
    value.clear();
    if (!optionsForm_) return;
    std::string v;
    optionsForm_->GetOption(WideToAnsi(name), v);
    value = AnsiToWide(v);
  });
}

namespace {
// The forms still waiting go with the library: their hidden windows' procedure is in this code.
const UnitRegistration externalFormsUnit(UnitOrder::Runtime, "RtExternalForms", nullptr,
                                         [] { DestroyPendingFormsNow(); });
}  // namespace

}  // namespace rt
