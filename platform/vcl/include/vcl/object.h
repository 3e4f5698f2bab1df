// TObject with class identity: every class knows its name and its parent.
#pragma once
#include <string>

namespace vcl {

class TObject;

// The identity of one class: its name and its parent's identity.
struct TClass {
  const char* name;
  const TClass* parent;

  bool InheritsFrom(const TClass* other) const {
    for (const TClass* c = this; c; c = c->parent)
      if (c == other) return true;
    return false;
  }
  // True when this class or an ancestor carries the name (compared without case).
  bool InheritsFromName(const std::string& ancestor) const;
};

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
  virtual ~TObject() = default;

  static const TClass* StaticClass() {
    static const TClass c{"TObject", nullptr};
    return &c;
  }
  virtual const TClass* ClassType() const { return StaticClass(); }
  std::string ClassName() const { return ClassType()->name; }
  const TClass* ClassParent() const { return ClassType()->parent; }
  bool InheritsFrom(const TClass* c) const { return ClassType()->InheritsFrom(c); }
  template <class T>
  bool Is() const {
    return ClassType()->InheritsFrom(T::StaticClass());
  }

  // Hooks around construction and destruction, as the class library calls them through Free.
  virtual void AfterConstruction() {}
  virtual void BeforeDestruction() {}
  // Destroys the object (created with new): BeforeDestruction, then the destructor.
  void Free() {
    BeforeDestruction();
    delete this;
  }
};

}  // namespace vcl

// Inside a class body: declares its identity with the given parent class.
#define VCL_CLASS(Name, Parent)                                           \
 public:                                                                  \
  static const ::vcl::TClass* StaticClass() {                             \
    static const ::vcl::TClass c{#Name, Parent::StaticClass()};           \
    return &c;                                                            \
  }                                                                       \
  const ::vcl::TClass* ClassType() const override { return StaticClass(); }
