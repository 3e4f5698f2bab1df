/*
 * Passes component classes and property readers on to the VCL and remembers each class, so that
 * the registrations are withdrawn when the program ends.
 */
#include "xp_registry.h"

#include <vector>

namespace ctl {

namespace {
struct TRegistrations {
  std::vector<const vcl::TClass*> classes, properties;
  ~TRegistrations() {
    for (const vcl::TClass* c : classes) vcl::UnregisterClass(c);
    for (const vcl::TClass* c : properties) vcl::UnregisterProperties(c);
  }
};
TRegistrations& Registrations() {
  // Built on first use, so static initialisers in other source files can register in any order.
  static TRegistrations r;
  return r;
}
}  // namespace

void XPRegisterClass(const vcl::TClass* Cls, vcl::TComponentFactory Factory) {
  Registrations().classes.push_back(Cls);
  vcl::RegisterClass(Cls, std::move(Factory));
}

void XPRegisterPropertyReader(const vcl::TClass* Cls, const std::string& Name,
                              std::function<void(vcl::TPersistent*, vcl::TReader&)> Read) {
  // Pushed once per property: a class with three readers is listed, and later unregistered, three
  // times.
  Registrations().properties.push_back(Cls);
  vcl::RegisterPropertyReader(Cls, Name, std::move(Read));
}

void XPRegisterObjectPropertyGetter(const vcl::TClass* Cls, const std::string& Name,
                                    std::function<vcl::TPersistent*(vcl::TPersistent*)> Get,
                                    const vcl::TClass* ObjectClass) {
  Registrations().properties.push_back(Cls);
  vcl::RegisterObjectPropertyGetter(Cls, Name, std::move(Get), ObjectClass);
}

}  // namespace ctl
