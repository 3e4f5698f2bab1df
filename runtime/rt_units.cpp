#include "rt_units.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace rt {

namespace {

struct Unit {
  int order;
  std::string name;
  std::function<void()> init;
  std::function<void()> fini;
};

struct Registry {
  std::vector<Unit> units;
  std::vector<const Unit*> started;
  bool initialized = false;
};

// Never destroyed: shut-down may run after the library's static objects are gone.
Registry& Units() {
  static Registry* r = new Registry;
  return *r;
}

void FinalizeAtExit() { FinalizeUnits(); }

}  // namespace

UnitRegistration::UnitRegistration(int order, const char* name, std::function<void()> init,
                                   std::function<void()> fini) {
  Units().units.push_back(Unit{order, name, std::move(init), std::move(fini)});
}

void InitializeUnits() {
  Registry& r = Units();
  if (r.initialized) return;
  r.initialized = true;
  std::stable_sort(r.units.begin(), r.units.end(), [](const Unit& a, const Unit& b) {
    return a.order != b.order ? a.order < b.order : a.name < b.name;
  });
  for (const Unit& u : r.units) {
    // A unit that fails to start is left out (its shut-down does not run); the others still start,
    // since an exception must not leave the library's loading.
    try {
      if (u.init) u.init();
      r.started.push_back(&u);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: start-up failed: %s\n", u.name.c_str(), e.what());
    } catch (...) {
      std::fprintf(stderr, "%s: start-up failed\n", u.name.c_str());
    }
  }
  // A host that exits with the library loaded destroys static objects (its own and those the
  // units made while starting) in the reverse order of their making, and runs the library's unload
  // hook only after all of them. Registered now, the shut-down runs before every object made so
  // far is destroyed; when the library is freed first, it runs then, and once only.
  static bool registered = false;
  if (!registered) registered = std::atexit(FinalizeAtExit) == 0;
}

void FinalizeUnits() {
  Registry& r = Units();
  while (!r.started.empty()) {
    const Unit* u = r.started.back();
    r.started.pop_back();
    try {
      if (u->fini) u->fini();
    } catch (...) {
      // shut-down goes on with the other units
    }
  }
  r.initialized = false;
}

bool UnitsInitialized() { return Units().initialized; }

}  // namespace rt
