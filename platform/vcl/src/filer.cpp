// Published properties, the class registry and TReader.
#include "vcl/filer.h"

#include <algorithm>
#include <map>

namespace vcl {

// ---- Values ----

TPropValue TPropValue::Integer(int64_t v) {
  // Type tells the TReader methods which member holds the value; the other members keep their
  // defaults.
  TPropValue r;
  r.Type = vaInt;
  r.Int = v;
  return r;
}
TPropValue TPropValue::Float(double v) {
  TPropValue r;
  r.Type = vaExtended;
  r.Real = v;
  return r;
}
TPropValue TPropValue::String(std::string s) {
  TPropValue r;
  r.Type = vaString;
  r.Str = std::move(s);
  return r;
}
TPropValue TPropValue::Wide(std::u16string s) {
  TPropValue r;
  r.Type = vaWString;
  r.WStr = std::move(s);
  return r;
}
TPropValue TPropValue::Ident(std::string s) {
  TPropValue r;
  r.Type = vaIdent;
  r.Str = std::move(s);
  return r;
}
TPropValue TPropValue::Boolean(bool b) {
  TPropValue r;
  // The type itself carries the truth value, so no other member is set.
  r.Type = b ? vaTrue : vaFalse;
  return r;
}
TPropValue TPropValue::Set(std::vector<std::string> elements) {
  TPropValue r;
  r.Type = vaSet;
  r.Items = std::move(elements);
  return r;
}
TPropValue TPropValue::List(std::vector<std::string> strings) {
  TPropValue r;
  r.Type = vaList;
  r.Items = std::move(strings);
  return r;
}
TPropValue TPropValue::Binary(std::string bytes) {
  TPropValue r;
  r.Type = vaBinary;
  r.Data = std::move(bytes);
  return r;
}

// ---- Registries ----

namespace {

// The map is made on first use, so static initializers in other files can register properties
// whatever order they run in. Each class holds only its own entries; GetPropInfo adds the
// inherited ones.
std::map<const TClass*, std::vector<TPropInfo>>& Properties() {
  static std::map<const TClass*, std::vector<TPropInfo>> m;
  return m;
}

struct ClassEntry {
  const TClass* cls;
  TComponentFactory factory;
};

// Made on first use for the same reason as Properties().
std::vector<ClassEntry>& Classes() {
  static std::vector<ClassEntry> v;
  return v;
}

// Finds the entry regardless of case or appends an empty one. The reference must be used at once,
// because the next append to the same class can move the entries.
TPropInfo& PropSlot(const TClass* cls, const std::string& name) {
  auto& list = Properties()[cls];
  for (auto& p : list)
    if (SameText(p.Name, name)) return p;
  list.push_back(TPropInfo{name, cls, nullptr, nullptr, nullptr});
  return list.back();
}

}  // namespace

void RegisterPropertyReader(const TClass* cls, const std::string& name,
                            std::function<void(TPersistent*, TReader&)> read) {
  PropSlot(cls, name).Read = std::move(read);
}

// Leaves Read alone, so one property can have both a reader and an object getter, registered in
// either order.
void RegisterObjectPropertyGetter(const TClass* cls, const std::string& name,
                                  std::function<TPersistent*(TPersistent*)> get, const TClass* objectClass) {
  TPropInfo& p = PropSlot(cls, name);
  p.GetObject = std::move(get);
  p.ObjectClass = objectClass;
}

// Searches from the class up to the root, so the nearest registration wins. The pointer refers
// into the registry and lasts only until that class gains or loses entries.
const TPropInfo* GetPropInfo(const TClass* cls, const std::string& name) {
  for (const TClass* c = cls; c; c = c->parent) {
    auto it = Properties().find(c);
    if (it == Properties().end()) continue;
    for (const auto& p : it->second)
      if (SameText(p.Name, name)) return &p;
  }
  return nullptr;
}

// Lists ancestors' properties before those of derived classes, each class in order of
// registration.
std::vector<const TPropInfo*> GetPropList(const TClass* cls) {
  std::vector<const TClass*> chain;
  for (const TClass* c = cls; c; c = c->parent) chain.push_back(c);
  std::vector<const TPropInfo*> r;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    auto found = Properties().find(*it);
    if (found == Properties().end()) continue;
    // Comparing addresses keeps an entry only if it is the one a lookup from cls would find.
    for (const auto& p : found->second)
      if (GetPropInfo(cls, p.Name) == &p) r.push_back(&p);  // an override hides the ancestor's
  }
  return r;
}

// A class with the same name, ignoring case, takes over the existing entry, so a name never stands
// twice and the last registration wins.
void RegisterClass(const TClass* cls, TComponentFactory factory) {
  for (auto& e : Classes())
    if (SameText(e.cls->name, cls->name)) {
      e = {cls, std::move(factory)};
      return;
    }
  Classes().push_back({cls, std::move(factory)});
}

void UnregisterClass(const TClass* cls) {
  auto& v = Classes();
  // Compares the class, not its name: if another class has taken over the name, its entry stays.
  v.erase(std::remove_if(v.begin(), v.end(), [cls](const ClassEntry& e) { return e.cls == cls; }), v.end());
}

void UnregisterProperties(const TClass* cls) { Properties().erase(cls); }

const TClass* GetClass(const std::string& name) {
  for (const auto& e : Classes())
    if (SameText(e.cls->name, name)) return e.cls;
  return nullptr;
}

// For callers that need the class; GetClass returns nullptr for an unknown name instead of
// throwing.
const TClass* FindClass(const std::string& name) {
  const TClass* c = GetClass(name);
  if (!c) throw EClassNotFound(Format("Class %s not found", name));
  return c;
}

TComponent* CreateComponent(const std::string& className, TComponent* owner) {
  for (const auto& e : Classes())
    if (SameText(e.cls->name, className)) return e.factory(owner);
  throw EClassNotFound(Format("Class %s not found", className));
}

// TComponent publishes Tag (its Name comes with the description).
namespace {
const bool componentProperties = [] {
  RegisterProperty<TComponent>("Tag", [](TComponent& c, TReader& r) { c.Tag = static_cast<intptr_t>(r.ReadInteger()); });
  return true;
}();
}  // namespace

// ---- TComponent::ReadState ----

void TComponent::ReadState(TReader& Reader) { Reader.ReadData(this); }

// ---- TReader ----

void TReader::InvalidValue() const { throw EReadError("Invalid property value"); }

// Reads a whole tree into an existing root. All components made on the way are owned by the root
// and collected in FLoaded. Loaded is called only when the tree is complete, so a component can
// then rely on its siblings and their properties.
void TReader::ReadRootComponent(TComponent* root, const TComponentDesc& desc) {
  FRoot = root;
  FOwner = root;
  FParent = nullptr;
  FLoaded.clear();
  root->SetLoading(true);
  FLoaded.push_back(root);
  const TComponentDesc* outer = FDesc;
  FDesc = &desc;
  try {
    if (!desc.Name.empty() && desc.Name != root->Name()) root->SetName(desc.Name);
    root->ReadState(*this);
  } catch (...) {
    FDesc = outer;
    // After a failure the components still in the list leave the loading state, but Loaded is not
    // called on them.
    for (TComponent* c : FLoaded) c->SetLoading(false);
    FLoaded.clear();
    throw;
  }
  FDesc = outer;
  std::vector<TComponent*> loaded;
  // The list is moved out first, so a Loaded method that changes FLoaded does not disturb this
  // loop. The root comes first and each parent before its children.
  loaded.swap(FLoaded);
  for (TComponent* c : loaded) {
    c->SetComponentState(csReading, false);
    c->Loaded();
  }
}

// Creates one child by class name and reads it, with its own children, through ReadState. FDesc
// points to its description meanwhile and is put back on both ways out.
TComponent* TReader::ReadComponent(const TComponentDesc& desc) {
  TComponent* c = CreateComponent(desc.ClassName, FOwner);
  const TComponentDesc* outer = FDesc;
  FDesc = &desc;
  try {
    c->SetLoading(true);
    // Added before ReadState, which adds the nested components, so that parents stand ahead of
    // their children.
    FLoaded.push_back(c);
    if (!desc.Name.empty()) c->SetName(desc.Name);
    c->ReadState(*this);
  } catch (...) {
    FDesc = outer;
    // Must precede the delete, or the cleanup in ReadRootComponent would touch a freed component.
    FLoaded.erase(std::remove(FLoaded.begin(), FLoaded.end(), c), FLoaded.end());
    // Components it contained were made with the same owner; the owner frees them.
    delete c;
    throw;
  }
  FDesc = outer;
  return c;
}

// ReadData sets up each property for ReadProperty and then calls ReadComponent for each child,
// which comes back here through ReadState.
void TReader::ReadData(TComponent* instance) { hooks::ReaderReadData(this, instance); }
void TReader::ReadProperty(TPersistent* instance) { hooks::ReaderReadProperty(this, instance); }
std::string TReader::ReadString() { return hooks::ReaderReadString(this); }
std::u16string TReader::ReadWideString() { return hooks::ReaderReadWideString(this); }

int64_t TReader::ReadInteger() {
  if (NextValue() != vaInt) InvalidValue();
  return FValue->Int;
}

double TReader::ReadFloat() {
  // An integer is accepted where a float is expected, so 5 reads as 5.0. Asking for the type twice
  // requires that NextValue only looks at the value and does not move on.
  if (NextValue() == vaInt) return static_cast<double>(FValue->Int);
  if (NextValue() != vaExtended) InvalidValue();
  return FValue->Real;
}

bool TReader::ReadBoolean() {
  if (NextValue() == vaTrue) return true;
  if (NextValue() == vaFalse) return false;
  InvalidValue();
}

// Booleans and nil have value types of their own, so they are turned back into the words an
// identifier reader expects.
std::string TReader::ReadIdent() {
  switch (NextValue()) {
    case vaIdent: return FValue->Str;
    case vaTrue: return "True";
    case vaFalse: return "False";
    case vaNull: return "nil";
    default: InvalidValue();
  }
}

std::vector<std::string> TReader::ReadSet() {
  if (NextValue() != vaSet) InvalidValue();
  return FValue->Items;
}

// Passes every item through ReadString by making it the current value for a moment, so items are
// handled like any other string. FValue must be put back on both ways out, because v is gone after
// each pass.
std::vector<std::string> TReader::ReadStringList() {
  if (NextValue() != vaList) InvalidValue();
  const TPropValue* list = FValue;
  std::vector<std::string> r;
  for (const auto& item : list->Items) {
    TPropValue v = TPropValue::String(item);
    FValue = &v;
    try {
      r.push_back(ReadString());
    } catch (...) {
      FValue = list;
      throw;
    }
  }
  FValue = list;
  return r;
}

std::string TReader::ReadBinary() {
  if (NextValue() != vaBinary) InvalidValue();
  return FValue->Data;
}

namespace hooks {

__attribute__((noinline, used)) void ReaderReadData(TReader* reader, TComponent* instance) {
  // Kept in a local because reading the children changes FDesc for a time.
  const TComponentDesc* desc = reader->FDesc;
  if (!desc) return;
  for (const auto& prop : desc->Properties) {
    reader->FProp = &prop;
    reader->FValue = &prop.Value;
    reader->FPropName = prop.Name;
    reader->ReadProperty(instance);
  }
  // Cleared before the children are read, so no property of this component is still current.
  reader->FProp = nullptr;
  reader->FValue = nullptr;
  reader->FPropName.clear();
  TComponent* outerParent = reader->FParent;
  // Children read from here on see this component as their parent; the outer parent returns even
  // when one fails.
  reader->FParent = instance;
  try {
    for (const auto& child : desc->Children) reader->ReadComponent(child);
  } catch (...) {
    reader->FParent = outerParent;
    throw;
  }
  reader->FParent = outerParent;
}

// Follows a dotted name from object to object. For "Font.Size", when no reader has the whole name,
// "Font" yields its object through GetObject, start moves to 5 and "Size" is read on that object.
__attribute__((noinline, used)) void ReaderReadProperty(TReader* reader, TPersistent* instance) {
  const std::string& name = reader->FPropName;
  TPersistent* target = instance;
  size_t start = 0;
  while (true) {
    // A name registered whole ("Items.Strings") wins over a path through object properties.
    if (const TPropInfo* whole = GetPropInfo(target->ClassType(), name.substr(start)); whole && whole->Read) {
      whole->Read(target, *reader);
      return;
    }
    size_t dot = name.find('.', start);
    std::string part = name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    // Looked up from the actual class of the object reached so far, so the properties of a derived
    // class are found too.
    const TPropInfo* info = GetPropInfo(target->ClassType(), part);
    if (!info) throw EReadError(Format("Property %s does not exist", name));
    if (dot == std::string::npos) {
      if (!info->Read) throw EReadError(Format("Property %s does not exist", name));
      info->Read(target, *reader);
      return;
    }
    // A part before a dot must lead to an object. A missing getter and a null object are reported
    // like an unknown property, with the full name.
    if (!info->GetObject) throw EReadError(Format("Property %s does not exist", name));
    target = info->GetObject(target);
    if (!target) throw EReadError(Format("Property %s does not exist", name));
    start = dot + 1;
  }
}

// Either kind of string satisfies either reader: wide text is converted here, narrow text in
// ReaderReadWideString. Any other type is an error.
__attribute__((noinline, used)) std::string ReaderReadString(TReader* reader) {
  switch (reader->NextValue()) {
    case vaString: return reader->FValue->Str;
    case vaWString: return WideToAnsi(reader->FValue->WStr);
    default: reader->InvalidValue();
  }
}

__attribute__((noinline, used)) std::u16string ReaderReadWideString(TReader* reader) {
  switch (reader->NextValue()) {
    case vaWString: return reader->FValue->WStr;
    case vaString: return AnsiToWide(reader->FValue->Str);
    default: reader->InvalidValue();
  }
}

}  // namespace hooks

}  // namespace vcl
