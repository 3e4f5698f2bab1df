// Classes and published properties that the library registers with the class library for form
// descriptions, taken out again when the library is unloaded (their readers live in its code).
#pragma once
#include <string>

#include "vcl/filer.h"

namespace ctl {

void XPRegisterClass(const vcl::TClass* Cls, vcl::TComponentFactory Factory);
void XPRegisterPropertyReader(const vcl::TClass* Cls, const std::string& Name,
                              std::function<void(vcl::TPersistent*, vcl::TReader&)> Read);

void XPRegisterObjectPropertyGetter(const vcl::TClass* Cls, const std::string& Name,
                                    std::function<vcl::TPersistent*(vcl::TPersistent*)> Get,
                                    const vcl::TClass* ObjectClass);

template <class T, class P, class F>
void XPRegisterObjectProperty(const std::string& Name, F Get) {
  XPRegisterObjectPropertyGetter(
      T::StaticClass(), Name, [Get](vcl::TPersistent* p) -> vcl::TPersistent* { return Get(*static_cast<T*>(p)); },
      P::StaticClass());
}

template <class T>
void XPRegisterComponentClass() {
  XPRegisterClass(T::StaticClass(), [](vcl::TComponent* owner) -> vcl::TComponent* { return new T(owner); });
}

template <class T, class F>
void XPRegisterProperty(const std::string& Name, F Read) {
  XPRegisterPropertyReader(T::StaticClass(), Name,
                           [Read](vcl::TPersistent* p, vcl::TReader& r) { Read(*static_cast<T*>(p), r); });
}

}  // namespace ctl
