// System unit pieces: reference-counted interface objects and unit start-up and shut-down.
#pragma once
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include <win/com.h>

#include "vcl/exceptions.h"
#include "vcl/object.h"

namespace vcl {

// ---- Interfaced objects ----

// The reference count and QueryInterface of an object that implements interfaces. The count
// starts at 0; the last Release frees the object. Freeing it while references are held raises
// EInvalidPointer "Invalid pointer operation".
class TInterfacedObject : public TObject {
  VCL_CLASS(TInterfacedObject, TObject)
 public:
  int RefCount() const { return FRefCount.load(); }
  void BeforeDestruction() override;

 protected:
  win::HRESULT DoQueryInterface(const win::GUID& iid, void** obj);
  win::ULONG DoAddRef() { return static_cast<win::ULONG>(++FRefCount); }
  win::ULONG DoRelease();
  // Hands out the interface named by iid (counted by the caller); false when not implemented.
  virtual bool GetInterface(const win::GUID& iid, void** obj) = 0;

 private:
  std::atomic<int> FRefCount{0};
};

// TInterfacedObject implementing the interfaces Intfs...: QueryInterface answers each of them and
// IUnknown. A class whose interfaces inherit from others overrides GetInterface to add those.
template <class... Intfs>
class TInterfaced : public TInterfacedObject, public Intfs... {
 public:
  win::HRESULT QueryInterface(const win::GUID& iid, void** out) override { return DoQueryInterface(iid, out); }
  win::ULONG AddRef() override { return DoAddRef(); }
  win::ULONG Release() override { return DoRelease(); }

 protected:
  bool GetInterface(const win::GUID& iid, void** obj) override {
    return (Match<Intfs>(iid, obj) || ...) || MatchUnknown(iid, obj);
  }
  template <class I>
  bool Match(const win::GUID& iid, void** obj) {
    if (!(iid == win::IID_of<I>)) return false;
    *obj = static_cast<I*>(this);
    return true;
  }

 private:
  template <class First, class...>
  struct FirstOf {
    using type = First;
  };
  bool MatchUnknown(const win::GUID& iid, void** obj) {
    if (!(iid == win::IID_of<win::IUnknown>)) return false;
    *obj = static_cast<win::IUnknown*>(static_cast<typename FirstOf<Intfs...>::type*>(this));
    return true;
  }
};

// ---- Unit start-up and shut-down ----

using TUnitProc = std::function<void()>;

// Registers a unit's initialization and finalization (either may be empty). Units start in the
// order of `order`, then of registration (link order), and shut down in reverse. A unit registered
// after InitializeUnits starts at once. Returns true, so a static bool can register a unit.
bool RegisterUnit(const std::string& name, TUnitProc init, TUnitProc fini, int order = 0);
// Forgets a unit (a library being unloaded); a started one is finalized first.
void UnregisterUnit(const std::string& name);
// Runs every registered initialization once. When one raises, the units already started are
// finalized in reverse order and the exception passes on.
void InitializeUnits();
// Runs the finalization of every started unit, last started first; a raising one does not stop
// the others. Afterwards InitializeUnits may run again.
void FinalizeUnits();
bool UnitsInitialized();
// Names of the units in the order they started (for tests and diagnostics).
std::vector<std::string> InitializedUnitNames();

}  // namespace vcl
