// COM error objects and the per-thread error information.
#include <atomic>
#include <string>

#include "win/oleauto.h"

namespace win {
namespace {

// Implements COM error objects and keeps one pending error per thread. A single object carries two
// interfaces: a creator fills it in through ICreateErrorInfo, then obtains IErrorInfo from
// QueryInterface and passes that to SetErrorInfo, which stores it in the thread's slot.
// GetErrorInfo empties that slot again, so a stored error is delivered once and only on the thread
// that set it.
class ErrorObject final : public ICreateErrorInfo, public IErrorInfo {
 public:
  HRESULT QueryInterface(const GUID& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // IUnknown is answered through the ICreateErrorInfo base each time, because COM identity needs
    // the same pointer for every such query.
    if (iid == IID_of<IUnknown> || iid == IID_of<ICreateErrorInfo>) {
      *out = static_cast<ICreateErrorInfo*>(this);
    } else if (iid == IID_of<IErrorInfo>) {
      *out = static_cast<IErrorInfo*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

  HRESULT SetGUID(const GUID& guid) override {
    guid_ = guid;
    return S_OK;
  }
  HRESULT SetSource(const std::u16string& s) override {
    source_ = s;
    return S_OK;
  }
  HRESULT SetDescription(const std::u16string& s) override {
    description_ = s;
    return S_OK;
  }
  HRESULT SetHelpFile(const std::u16string& s) override {
    helpFile_ = s;
    return S_OK;
  }
  HRESULT SetHelpContext(DWORD c) override {
    helpContext_ = c;
    return S_OK;
  }

  HRESULT GetGUID(GUID* guid) override {
    if (!guid) return E_INVALIDARG;
    *guid = guid_;
    return S_OK;
  }
  HRESULT GetSource(std::u16string& s) override {
    s = source_;
    return S_OK;
  }
  HRESULT GetDescription(std::u16string& s) override {
    s = description_;
    return S_OK;
  }
  HRESULT GetHelpFile(std::u16string& s) override {
    s = helpFile_;
    return S_OK;
  }
  HRESULT GetHelpContext(DWORD* c) override {
    if (!c) return E_INVALIDARG;
    *c = helpContext_;
    return S_OK;
  }

 private:
  ~ErrorObject() = default;
  // Starts at 1: that reference belongs to whoever called CreateErrorInfo.
  std::atomic<ULONG> refs_{1};
  GUID guid_;
  std::u16string source_, description_, helpFile_;
  DWORD helpContext_ = 0;
};

thread_local ComPtr<IErrorInfo> t_errorInfo;

}  // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** ppcerrinfo) {
  if (!ppcerrinfo) return E_INVALIDARG;
  *ppcerrinfo = new ErrorObject();
  return S_OK;
}

HRESULT SetErrorInfo(ULONG, IErrorInfo* perrinfo) {
  t_errorInfo = ComPtr<IErrorInfo>(perrinfo);
  return S_OK;
}

HRESULT GetErrorInfo(ULONG, IErrorInfo** pperrinfo) {
  if (!pperrinfo) return E_INVALIDARG;
  *pperrinfo = t_errorInfo.Detach();
  return *pperrinfo ? S_OK : S_FALSE;
}

}  // namespace win
