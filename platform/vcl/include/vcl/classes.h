// Classes of the class library: lists, string lists, streams, persistent objects and components.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <win/com.h>

#include "vcl/exceptions.h"
#include "vcl/hooks.h"
#include "vcl/messages.h"
#include "vcl/object.h"
#include "vcl/set.h"
#include "vcl/sysutils.h"

namespace vcl {

using TNotifyEvent = std::function<void(TObject* Sender)>;

// A hidden window whose messages go to Method (none: default handling); DeallocateHWnd
// destroys it (the method still receives WM_DESTROY) and forgets the method.
win::HWND AllocateHWnd(TWndMethod Method);
void DeallocateHWnd(win::HWND Wnd);

// A window procedure that hands every message to Method and answers its Result, for replacing a
// window's procedure (SetWindowLongPtr with GWLP_WNDPROC). The number of live instances is bounded
// (EOutOfResources beyond it); FreeObjectInstance releases one (nullptr does nothing).
using TObjectInstance = win::LRESULT (*)(win::HWND, win::UINT, win::WPARAM, win::LPARAM);  // a WNDPROC
TObjectInstance MakeObjectInstance(TWndMethod Method);
void FreeObjectInstance(TObjectInstance Instance);

// ---- Pointer lists ----

enum TListNotification { lnAdded, lnExtracted, lnDeleted };
using TListSortCompare = std::function<int(void* a, void* b)>;

class TList : public TObject {
  VCL_CLASS(TList, TObject)
 public:
  TList() = default;
  TList(const TList&) = delete;
  TList& operator=(const TList&) = delete;
  ~TList() override;

  int Add(void* item);
  virtual void Clear();
  void Delete(int index);
  void Exchange(int index1, int index2);
  void* Extract(void* item);
  void* First() const;
  void* Last() const;
  int IndexOf(void* item) const;
  void Insert(int index, void* item);
  void Move(int curIndex, int newIndex);
  int Remove(void* item);
  void Pack();
  void Sort(const TListSortCompare& compare);

  int Count() const { return static_cast<int>(items_.size()); }
  void SetCount(int count);
  int Capacity() const { return static_cast<int>(items_.capacity()); }
  void SetCapacity(int capacity);
  void* Items(int index) const { return Get(index); }
  void SetItems(int index, void* item) { Put(index, item); }
  void* operator[](int index) const { return Get(index); }
  void** List() { return items_.data(); }

  [[noreturn]] static void Error(const std::string& msgFormat, int data);

 protected:
  void* Get(int index) const;
  void Put(int index, void* item);
  // Runs after an item was added and before one is removed.
  virtual void Notify(void* ptr, TListNotification action);

 private:
  void CheckIndex(int index) const;
  std::vector<void*> items_;
};

// A list of objects that frees them when they leave the list (with OwnsObjects).
class TObjectList : public TList {
  VCL_CLASS(TObjectList, TList)
 public:
  explicit TObjectList(bool ownsObjects = true) : OwnsObjects(ownsObjects) {}
  ~TObjectList() override { Clear(); }
  int Add(TObject* obj) { return TList::Add(obj); }
  int IndexOf(TObject* obj) const { return TList::IndexOf(obj); }
  int Remove(TObject* obj) { return TList::Remove(obj); }
  TObject* Items(int index) const { return static_cast<TObject*>(Get(index)); }
  TObject* operator[](int index) const { return Items(index); }
  bool OwnsObjects;

 protected:
  void Notify(void* ptr, TListNotification action) override;
};

// A list of interface references; it holds one reference per item.
class TInterfaceList : public TObject {
  VCL_CLASS(TInterfaceList, TObject)
 public:
  using Item = win::ComPtr<win::IUnknown>;
  int Add(win::IUnknown* item);
  int Add(const Item& item) { return Add(item.get()); }
  void Clear() { items_.clear(); }
  void Delete(int index);
  void Exchange(int index1, int index2);
  Item First() const;
  Item Last() const;
  int IndexOf(win::IUnknown* item) const;
  void Insert(int index, win::IUnknown* item);
  int Remove(win::IUnknown* item);
  int Count() const { return static_cast<int>(items_.size()); }
  Item Items(int index) const;
  void SetItems(int index, win::IUnknown* item);
  Item operator[](int index) const { return Items(index); }
  void Lock() {}
  void Unlock() {}

 private:
  void CheckIndex(int index) const;
  std::vector<Item> items_;
};

// Handlers called in the order they were added (change listeners). Each is added under a key,
// the object it belongs to, by which it is removed again.
template <class... Args>
class TMethodList {
 public:
  using Method = std::function<void(Args...)>;
  void Add(const void* key, Method method) {
    for (auto& e : items_)
      if (e.first == key) {
        e.second = std::move(method);
        return;
      }
    items_.emplace_back(key, std::move(method));
  }
  void Remove(const void* key) {
    for (size_t i = 0; i < items_.size(); ++i)
      if (items_[i].first == key) {
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
  }
  int Count() const { return static_cast<int>(items_.size()); }
  // Calls every handler; one removed or added while they run is not called this time.
  void CallMethods(Args... args) const {
    auto copy = items_;
    for (const auto& e : copy)
      if (e.second) e.second(args...);
  }

 private:
  std::vector<std::pair<const void*, Method>> items_;
};

// ---- Persistent objects ----

class TPersistent : public TObject {
  VCL_CLASS(TPersistent, TObject)
 public:
  // Copies from Source; the base asks Source to AssignTo this object.
  virtual void Assign(TPersistent* Source);
  virtual std::string GetNamePath() const { return ClassName(); }

 protected:
  virtual void AssignTo(TPersistent* Dest);
  // Raises EConvertError "Cannot assign a <source> to a <this>".
  [[noreturn]] void AssignError(TPersistent* Source);
};

// ---- Streams ----

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };
inline constexpr int soFromBeginning = 0;
inline constexpr int soFromCurrent = 1;
inline constexpr int soFromEnd = 2;

class TStream : public TObject {
  VCL_CLASS(TStream, TObject)
 public:
  virtual int32_t Read(void* buffer, int32_t count) = 0;
  virtual int32_t Write(const void* buffer, int32_t count) = 0;
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  // Raise EReadError "Stream read error" / EWriteError "Stream write error" on a short transfer.
  void ReadBuffer(void* buffer, int32_t count);
  void WriteBuffer(const void* buffer, int32_t count);
  // Copies count bytes from source (count 0: all of source from its start).
  int64_t CopyFrom(TStream* source, int64_t count);

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t pos) { Seek(pos, soBeginning); }
  virtual int64_t Size();
  virtual void SetSize(int64_t newSize);
};

class THandleStream : public TStream {
  VCL_CLASS(THandleStream, TStream)
 public:
  explicit THandleStream(THandle handle) : FHandle(handle) {}
  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t newSize) override;
  THandle Handle() const { return FHandle; }

 protected:
  THandle FHandle;
};

inline constexpr uint16_t fmCreate = 0xFF00;
inline constexpr uint16_t fmOpenRead = 0x0000;
inline constexpr uint16_t fmOpenWrite = 0x0001;
inline constexpr uint16_t fmOpenReadWrite = 0x0002;
inline constexpr uint16_t fmShareCompat = 0x0000;
inline constexpr uint16_t fmShareExclusive = 0x0010;
inline constexpr uint16_t fmShareDenyWrite = 0x0020;
inline constexpr uint16_t fmShareDenyRead = 0x0030;
inline constexpr uint16_t fmShareDenyNone = 0x0040;

class TFileStream : public THandleStream {
  VCL_CLASS(TFileStream, THandleStream)
 public:
  // Raises EFCreateError / EFOpenError when the file cannot be created or opened.
  TFileStream(const std::string& fileName, uint16_t mode);
  ~TFileStream() override;
  const std::string& FileName() const { return FFileName; }

 private:
  std::string FFileName;
};

class TCustomMemoryStream : public TStream {
  VCL_CLASS(TCustomMemoryStream, TStream)
 public:
  int32_t Read(void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SaveToStream(TStream* stream);
  void SaveToFile(const std::string& fileName);
  void* Memory() const { return FMemory; }
  int64_t Size() override { return FSize; }

 protected:
  void SetPointer(void* ptr, int64_t size) {
    FMemory = ptr;
    FSize = size;
  }
  void* FMemory = nullptr;
  int64_t FSize = 0;
  int64_t FPosition = 0;
};

class TMemoryStream : public TCustomMemoryStream {
  VCL_CLASS(TMemoryStream, TCustomMemoryStream)
 public:
  TMemoryStream() = default;
  ~TMemoryStream() override;
  void Clear();
  void LoadFromStream(TStream* stream);
  void LoadFromFile(const std::string& fileName);
  void SetSize(int64_t newSize) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int64_t Capacity() const { return FCapacity; }
  void SetCapacity(int64_t newCapacity);

 private:
  int64_t FCapacity = 0;
};

// A read-only stream over memory it does not own.
class TPointerStream : public TCustomMemoryStream {
  VCL_CLASS(TPointerStream, TCustomMemoryStream)
 public:
  TPointerStream(const void* ptr, int64_t size) { SetPointer(const_cast<void*>(ptr), size); }
  int32_t Write(const void*, int32_t) override;
};

class TStringStream : public TStream {
  VCL_CLASS(TStringStream, TStream)
 public:
  explicit TStringStream(std::string s = {}) : FDataString(std::move(s)) {}
  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t newSize) override;
  int64_t Size() override { return static_cast<int64_t>(FDataString.size()); }
  std::string ReadString(int32_t count);
  void WriteString(const std::string& s);
  const std::string& DataString() const { return FDataString; }

 private:
  std::string FDataString;
  int64_t FPosition = 0;
};

// A resource of a module as a read-only stream; raises EResNotFound "Resource %s not found".
class TResourceStream : public TCustomMemoryStream {
  VCL_CLASS(TResourceStream, TCustomMemoryStream)
 public:
  TResourceStream(win::HINSTANCE instance, const std::string& resName, const char* resType);
  // The integer-id form (MAKEINTRESOURCE); resType as win::RT_RCDATA.
  TResourceStream(win::HINSTANCE instance, int resId, const char* resType);
  int32_t Write(const void*, int32_t) override;

 private:
  void Initialize(win::HINSTANCE instance, const char* name, const char* type, const std::string& shownName);
};

// ---- String lists ----

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList;
using TStringListSortCompare = std::function<int(TStringList* list, int index1, int index2)>;

class TStrings : public TPersistent {
  VCL_CLASS(TStrings, TPersistent)
 public:
  TStrings() = default;
  TStrings(const TStrings&) = delete;
  TStrings& operator=(const TStrings&) = delete;

  virtual int Add(const std::string& S);
  virtual int AddObject(const std::string& S, TObject* AObject);
  void Append(const std::string& S) { Add(S); }
  virtual void AddStrings(TStrings* Strings);
  void Assign(TPersistent* Source) override;
  void BeginUpdate();
  void EndUpdate();
  virtual void Clear() = 0;
  virtual void Delete(int Index) = 0;
  virtual void Exchange(int Index1, int Index2);
  bool Equals(TStrings* Strings);
  virtual int IndexOf(const std::string& S);
  int IndexOfName(const std::string& Name);
  int IndexOfObject(TObject* AObject);
  virtual void Insert(int Index, const std::string& S) = 0;
  virtual void InsertObject(int Index, const std::string& S, TObject* AObject);
  virtual void Move(int CurIndex, int NewIndex);
  virtual void LoadFromFile(const std::string& FileName);
  virtual void LoadFromStream(TStream* Stream);
  virtual void SaveToFile(const std::string& FileName);
  virtual void SaveToStream(TStream* Stream);

  int Count() const { return GetCount(); }
  int Capacity() const { return GetCapacity(); }
  std::string Strings(int Index) const { return Get(Index); }
  void SetStrings(int Index, const std::string& S) { Put(Index, S); }
  std::string operator[](int Index) const { return Get(Index); }
  TObject* Objects(int Index) const { return GetObject(Index); }
  void SetObjects(int Index, TObject* AObject) { PutObject(Index, AObject); }
  std::string Names(int Index) const;
  std::string Values(const std::string& Name);
  void SetValues(const std::string& Name, const std::string& Value);
  std::string ValueFromIndex(int Index) const;
  void SetValueFromIndex(int Index, const std::string& Value);
  std::string Text() const { return GetTextStr(); }
  void SetText(const std::string& Text) { SetTextStr(Text); }
  std::string CommaText() const;
  void SetCommaText(const std::string& Value);
  std::string DelimitedText() const;
  void SetDelimitedText(const std::string& Value);
  char Delimiter() const { return FDelimiter; }
  void SetDelimiter(char c) { FDelimiter = c; }
  char QuoteChar() const { return FQuoteChar; }
  void SetQuoteChar(char c) { FQuoteChar = c; }
  char NameValueSeparator() const { return FNameValueSeparator; }
  void SetNameValueSeparator(char c) { FNameValueSeparator = c; }
  bool StrictDelimiter() const { return FStrictDelimiter; }
  void SetStrictDelimiter(bool b) { FStrictDelimiter = b; }
  const std::string& LineBreak() const { return FLineBreak; }
  void SetLineBreak(const std::string& s) { FLineBreak = s; }
  int UpdateCount() const { return FUpdateCount; }
  virtual void SetCapacity(int NewCapacity);

 protected:
  [[noreturn]] void Error(const std::string& msgFormat, int data) const;
  std::string ExtractName(const std::string& S) const;
  virtual std::string Get(int Index) const = 0;
  virtual int GetCapacity() const { return GetCount(); }
  virtual int GetCount() const = 0;
  virtual TObject* GetObject(int Index) const;
  virtual std::string GetTextStr() const;
  virtual void Put(int Index, const std::string& S);
  virtual void PutObject(int Index, TObject* AObject);
  virtual void SetTextStr(const std::string& Value);
  virtual void SetUpdateState(bool Updating);
  virtual int CompareStrings(const std::string& S1, const std::string& S2) const;

 private:
  int FUpdateCount = 0;
  char FDelimiter = ',';
  char FQuoteChar = '"';
  char FNameValueSeparator = '=';
  bool FStrictDelimiter = false;
  std::string FLineBreak = sLineBreak;
};

class TStringList : public TStrings {
  VCL_CLASS(TStringList, TStrings)
 public:
  explicit TStringList(bool ownsObjects = false) : FOwnsObjects(ownsObjects) {}
  ~TStringList() override;

  int Add(const std::string& S) override;
  int AddObject(const std::string& S, TObject* AObject) override;
  void Assign(TPersistent* Source) override;
  void Clear() override;
  void Delete(int Index) override;
  void Exchange(int Index1, int Index2) override;
  // Binary search of a sorted list: true when found; Index is the place of S either way.
  virtual bool Find(const std::string& S, int& Index);
  int IndexOf(const std::string& S) override;
  void Insert(int Index, const std::string& S) override;
  void InsertObject(int Index, const std::string& S, TObject* AObject) override;
  // Keeps the object with its string (an owned object is not freed on the way).
  void Move(int CurIndex, int NewIndex) override;
  virtual void Sort();
  virtual void CustomSort(const TStringListSortCompare& Compare);

  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates d) { FDuplicates = d; }
  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value);
  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool b) { FOwnsObjects = b; }

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

  void SetCapacity(int NewCapacity) override;

 protected:
  virtual void Changed();
  virtual void Changing();
  std::string Get(int Index) const override;
  int GetCapacity() const override { return static_cast<int>(FList.capacity()); }
  int GetCount() const override { return static_cast<int>(FList.size()); }
  TObject* GetObject(int Index) const override;
  void Put(int Index, const std::string& S) override;
  void PutObject(int Index, TObject* AObject) override;
  void SetUpdateState(bool Updating) override;
  virtual void InsertItem(int Index, const std::string& S, TObject* AObject);
  int CompareStrings(const std::string& S1, const std::string& S2) const override;
  // Swaps two entries without notifications (for sorting).
  void ExchangeItems(int Index1, int Index2);

 private:
  struct TStringItem {
    std::string FString;
    TObject* FObject = nullptr;
  };
  void CheckIndex(int Index) const;
  std::vector<TStringItem> FList;
  bool FSorted = false;
  bool FCaseSensitive = false;
  bool FOwnsObjects = false;
  TDuplicates FDuplicates = dupIgnore;
};

// ---- Components ----

enum TOperation { opInsert, opRemove };

class TComponent;
class TReader;

enum TComponentStateItem {
  csLoading,
  csReading,
  csWriting,
  csDestroying,
  csDesigning,
  csAncestor,
  csUpdating,
  csFixups,
  csFreeNotification,
  csInline,
  csDesignInstance
};
using TComponentState = TSet<TComponentStateItem>;

enum TComponentStyleItem { csInheritable, csCheckPropAvail, csSubComponent, csTransient };
using TComponentStyle = TSet<TComponentStyleItem>;

class TComponent : public TPersistent {
  VCL_CLASS(TComponent, TPersistent)
 public:
  // With an owner the component joins its owner's Components and is freed with it.
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  void BeforeDestruction() override;

  TComponent* Owner() const { return FOwner; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int Index) const;
  int ComponentIndex() const;
  void SetComponentIndex(int Value);
  const TComponentState& ComponentState() const { return FComponentState; }
  const TComponentStyle& ComponentStyle() const { return FComponentStyle; }
  const std::string& Name() const { return FName; }
  // Raises EComponentError for a name that is no identifier or that the owner already has.
  virtual void SetName(const std::string& NewName);
  std::string GetNamePath() const override { return FName; }
  intptr_t Tag = 0;

  void DestroyComponents();
  void Destroying();
  TComponent* FindComponent(const std::string& AName) const;
  // Asks for a Notification(this, opRemove) on AComponent when this component is freed, and back.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);
  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);
  virtual TPersistent* GetParentComponent() const { return nullptr; }
  virtual bool HasParent() const { return false; }

  // Loading from a form description: SetLoading marks csLoading/csReading; Loaded clears them.
  void SetLoading(bool loading);
  virtual void Loaded();
  void SetDesigning(bool Value, bool SetChildren = true);

 protected:
  friend class TReader;
  // Reads the component's data (the base: Reader.ReadData(this)); a control first takes
  // Reader.Parent() as its parent.
  virtual void ReadState(TReader& Reader);
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  virtual void ValidateRename(TComponent* AComponent, const std::string& CurName, const std::string& NewName);
  virtual void ValidateInsert(TComponent*) {}
  virtual void ValidateContainer(TComponent* AComponent);
  void ChangeName(const std::string& NewName) { FName = NewName; }
  void SetComponentState(TComponentStateItem item, bool on);
  TComponentStyle FComponentStyle{csInheritable};

 private:
  friend void hooks::InsertComponent(TComponent* self, TComponent* component);
  void Insert(TComponent* AComponent);
  void Remove(TComponent* AComponent);
  void RemoveNotification(TComponent* AComponent);
  TComponent* FOwner = nullptr;
  std::string FName;
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FFreeNotifies;
  TComponentState FComponentState;
};

}  // namespace vcl
