// Reading components from a form description: published properties registered by name per
// class, the class registry, and TReader.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vcl/classes.h"
#include "vcl/hooks.h"

namespace vcl {

// ---- Form descriptions ----

enum TValueType { vaNull, vaInt, vaExtended, vaString, vaWString, vaIdent, vaFalse, vaTrue, vaSet, vaList, vaBinary };

// One property value of a form description.
struct TPropValue {
  TValueType Type = vaNull;
  int64_t Int = 0;
  double Real = 0;
  std::string Str;               // string, identifier
  std::u16string WStr;           // wide string
  std::vector<std::string> Items;  // set elements, list strings
  std::string Data;              // binary data

  static TPropValue Integer(int64_t v);
  static TPropValue Float(double v);
  static TPropValue String(std::string s);
  static TPropValue Wide(std::u16string s);
  static TPropValue Ident(std::string s);
  static TPropValue Boolean(bool b);
  static TPropValue Set(std::vector<std::string> elements);
  static TPropValue List(std::vector<std::string> strings);
  static TPropValue Binary(std::string bytes);
};

// "Name = value"; the name may pass through object properties ("Font.Name").
struct TPropertyDesc {
  std::string Name;
  TPropValue Value;
};

// A component with its published properties and the components it contains, as a form file has it.
struct TComponentDesc {
  std::string ClassName;
  std::string Name;
  std::vector<TPropertyDesc> Properties;
  std::vector<TComponentDesc> Children;
};

// ---- Published properties ----

class TReader;

struct TPropInfo {
  std::string Name;
  const TClass* Owner = nullptr;  // the class that publishes it
  // Reads the property's value from the reader into the instance (value properties).
  std::function<void(TPersistent* instance, TReader& reader)> Read;
  // The object a class-typed property holds ("Font"), and that object's class.
  std::function<TPersistent*(TPersistent* instance)> GetObject;
  const TClass* ObjectClass = nullptr;
};

void RegisterPropertyReader(const TClass* cls, const std::string& name,
                            std::function<void(TPersistent*, TReader&)> read);
void RegisterObjectPropertyGetter(const TClass* cls, const std::string& name,
                                  std::function<TPersistent*(TPersistent*)> get, const TClass* objectClass);
// The property of the class or of an ancestor, names compared without case; nullptr when none.
const TPropInfo* GetPropInfo(const TClass* cls, const std::string& name);
// Forgets the properties the class itself publishes (a library that registered them is unloaded).
void UnregisterProperties(const TClass* cls);
// Every published property of the class, ancestors' first.
std::vector<const TPropInfo*> GetPropList(const TClass* cls);

template <class T, class F>
void RegisterProperty(const std::string& name, F read) {
  RegisterPropertyReader(T::StaticClass(), name,
                         [read](TPersistent* p, TReader& r) { read(*static_cast<T*>(p), r); });
}

template <class T, class P, class F>
void RegisterObjectProperty(const std::string& name, F get) {
  RegisterObjectPropertyGetter(
      T::StaticClass(), name, [get](TPersistent* p) -> TPersistent* { return get(*static_cast<T*>(p)); },
      P::StaticClass());
}

// ---- Classes by name ----

using TComponentFactory = std::function<TComponent*(TComponent* owner)>;

void RegisterClass(const TClass* cls, TComponentFactory factory);
template <class T>
void RegisterComponentClass() {
  RegisterClass(T::StaticClass(), [](TComponent* owner) -> TComponent* { return new T(owner); });
}
// Forgets the class (a library that registered it is unloaded).
void UnregisterClass(const TClass* cls);
// nullptr when no class of that name is registered.
const TClass* GetClass(const std::string& name);
// Raises EClassNotFound "Class %s not found".
const TClass* FindClass(const std::string& name);
TComponent* CreateComponent(const std::string& className, TComponent* owner);

// ---- The reader ----

class TFiler : public TObject {
  VCL_CLASS(TFiler, TObject)
 public:
  TComponent* Root() const { return FRoot; }
  TComponent* LookupRoot() const { return FRoot; }

 protected:
  TComponent* FRoot = nullptr;
};

// Reads a form description into a root component: the root's properties, then each contained
// component (created with the root as owner, its parent the component it is nested in), then
// Loaded for every component read. Strings go through ReadString / ReadWideString.
class TReader : public TFiler {
  VCL_CLASS(TReader, TFiler)
 public:
  // Raises EReadError (unknown property, invalid value) or EClassNotFound; components made
  // before the error are freed again, the root keeps what was read.
  void ReadRootComponent(TComponent* root, const TComponentDesc& desc);
  TComponent* ReadComponent(const TComponentDesc& desc);

  // The component's data: its properties, then its children.
  void ReadData(TComponent* instance);
  // The current property, on the instance (or an object property of it).
  void ReadProperty(TPersistent* instance);

  // Values of the current property.
  std::string ReadString();
  std::u16string ReadWideString();
  int64_t ReadInteger();
  double ReadFloat();
  bool ReadBoolean();
  std::string ReadIdent();
  std::vector<std::string> ReadSet();
  // The strings of a list value, each read through ReadString.
  std::vector<std::string> ReadStringList();
  std::string ReadBinary();
  const TPropValue& CurrentValue() const { return *FValue; }
  TValueType NextValue() const { return FValue ? FValue->Type : vaNull; }

  TComponent* Owner() const { return FOwner; }
  TComponent* Parent() const { return FParent; }
  void SetParent(TComponent* p) { FParent = p; }
  // The property being read and the description of the component being read.
  const std::string& PropName() const { return FPropName; }
  const TComponentDesc* CurrentDesc() const { return FDesc; }

  TNotifyEvent OnError;

 private:
  friend void hooks::ReaderReadData(TReader*, TComponent*);
  friend void hooks::ReaderReadProperty(TReader*, TPersistent*);
  friend std::string hooks::ReaderReadString(TReader*);
  friend std::u16string hooks::ReaderReadWideString(TReader*);
  [[noreturn]] void InvalidValue() const;
  TComponent* FOwner = nullptr;
  TComponent* FParent = nullptr;
  const TComponentDesc* FDesc = nullptr;
  const TPropertyDesc* FProp = nullptr;
  const TPropValue* FValue = nullptr;
  std::string FPropName;
  std::vector<TComponent*> FLoaded;
};

}  // namespace vcl
