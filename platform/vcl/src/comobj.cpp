// ComObj, interfaced objects and the unit start-up registry.
#include "vcl/comobj.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <random>
#include <vector>

#include "vcl/sysutils.h"
#include "vcl/system.h"
#include "win_link.h"

namespace vcl {

namespace {

// COM support and unit start-up share this code: HRESULTs become messages and exceptions, GUIDs
// are generated and parsed, and interfaced objects are counted and freed. The unit registry keeps
// registered units apart from started ones, so shut-down can run in reverse start order and
// start-up can be repeated. This table is the fallback for codes the system has no text for, and
// gives null for codes it does not list.
const char* KnownHResultText(win::HRESULT hr) {
  switch (static_cast<uint32_t>(hr)) {
    case 0x8000FFFF: return "Catastrophic failure";
    case 0x80004001: return "Not implemented";
    case 0x80004002: return "No such interface supported";
    case 0x80004003: return "Invalid pointer";
    case 0x80004004: return "Operation aborted";
    case 0x80004005: return "Unspecified error";
    case 0x8007000E: return "Not enough storage is available to complete this operation";
    case 0x80070057: return "The parameter is incorrect";
    case 0x80070005: return "Access is denied";
    case 0x80040154: return "Class not registered";
    case 0x800401F3: return "Invalid class string";
    default: return nullptr;
  }
}

}  // namespace

// Tries the system's text, then the table, then the Win32 code inside the HRESULT. An empty result
// means none was found, and OleError then shows the number.
std::string OleErrorMessage(win::HRESULT hr) {
  {
    char buf[256] = {};
    win::DWORD n = win::FormatMessageA(win::FORMAT_MESSAGE_FROM_SYSTEM | win::FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                       static_cast<win::DWORD>(hr), 0, buf, sizeof buf, nullptr);
    // System messages usually end in a period and line break, which the loop below strips.
    std::string s(buf, std::min<size_t>(n, sizeof buf - 1));
    while (!s.empty() && (static_cast<unsigned char>(s.back()) <= ' ' || s.back() == '.')) s.pop_back();
    if (!s.empty()) return s;
  }
  if (const char* t = KnownHResultText(hr)) return t;
  // Win32 codes wrapped as HRESULTs.
  if ((static_cast<uint32_t>(hr) & 0xFFFF0000u) == 0x80070000u) {
    // The low 16 bits are the Win32 code: 0x80070002 gives 2.
    std::string s = SysErrorMessage(static_cast<uint32_t>(hr) & 0xFFFF);
    if (s.rfind("Unknown error", 0) != 0) return s;
  }
  return {};
}

void OleError(win::HRESULT hr) {
  std::string msg = OleErrorMessage(hr);
  if (msg.empty()) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "OLE error %.8X", static_cast<unsigned>(hr));
    msg = buf;
  }
  throw EOleSysError(msg, hr);
}

void OleCheck(win::HRESULT hr) {
  // FAILED tests the sign bit, so success codes such as S_FALSE pass.
  if (win::FAILED(hr)) OleError(hr);
}

win::HRESULT CreateGUID(win::GUID& guid) {
  static std::mutex m;
  static std::mt19937_64 gen{std::random_device{}()};
  // The generator is shared by all callers and is not thread-safe by itself, so both draws happen
  // under the lock.
  std::lock_guard<std::mutex> lock(m);
  uint64_t a = gen(), b = gen();
  guid.Data1 = static_cast<uint32_t>(a);
  guid.Data2 = static_cast<uint16_t>(a >> 32);
  // Four random bits give way to the version: 0xABCD becomes 0x4BCD.
  guid.Data3 = static_cast<uint16_t>(((a >> 48) & 0x0FFF) | 0x4000);  // version 4
  for (int i = 0; i < 8; ++i) guid.Data4[i] = static_cast<uint8_t>(b >> (8 * i));
  guid.Data4[0] = static_cast<uint8_t>((guid.Data4[0] & 0x3F) | 0x80);  // variant 1
  return win::S_OK;
}

bool TryStringToGUID(const std::string& s, win::GUID& guid) {
  // 38 characters are 32 hex digits, four dashes and two braces.
  if (s.size() != 38 || s[0] != '{' || s[9] != '-' || s[14] != '-' || s[19] != '-' || s[24] != '-' || s[37] != '}')
    return false;
  auto hex = [&](size_t at, int n, uint32_t& out) {
    out = 0;
    for (int i = 0; i < n; ++i) {
      char c = s[at + static_cast<size_t>(i)];
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) return false;
      out = (out << 4) | static_cast<uint32_t>(d);
    }
    return true;
  };
  uint32_t v;
  // Parsing fills a local, so guid stays untouched when a later digit is bad.
  win::GUID g;
  if (!hex(1, 8, v)) return false;
  g.Data1 = v;
  if (!hex(10, 4, v)) return false;
  g.Data2 = static_cast<uint16_t>(v);
  if (!hex(15, 4, v)) return false;
  g.Data3 = static_cast<uint16_t>(v);
  for (int i = 0; i < 2; ++i) {
    if (!hex(20 + 2 * static_cast<size_t>(i), 2, v)) return false;
    g.Data4[i] = static_cast<uint8_t>(v);
  }
  for (int i = 0; i < 6; ++i) {
    if (!hex(25 + 2 * static_cast<size_t>(i), 2, v)) return false;
    g.Data4[2 + i] = static_cast<uint8_t>(v);
  }
  guid = g;
  return true;
}

win::GUID StringToGUID(const std::string& s) {
  win::GUID g;
  if (!TryStringToGUID(s, g)) throw EConvertError("'" + s + "' is not a valid GUID value");
  return g;
}

bool IsEqualGUID(const win::GUID& a, const win::GUID& b) { return a == b; }

// ---- TInterfacedObject ----

void TInterfacedObject::BeforeDestruction() {
  // DoRelease has already brought the count to 0 when it deletes, so only a direct free with
  // references outstanding raises.
  if (FRefCount.load() != 0) throw EInvalidPointer("Invalid pointer operation");
}

win::HRESULT TInterfacedObject::DoQueryInterface(const win::GUID& iid, void** obj) {
  if (!obj) return win::E_POINTER;
  *obj = nullptr;
  if (!GetInterface(iid, obj)) return win::E_NOINTERFACE;
  // GetInterface only sets the pointer; the reference the caller must release is counted here.
  DoAddRef();
  return win::S_OK;
}

win::ULONG TInterfacedObject::DoRelease() {
  // The result is kept in a local because the object may be gone by the return, and because only
  // one thread can see the decrement reach 0.
  int n = --FRefCount;
  if (n == 0) delete this;
  return static_cast<win::ULONG>(n);
}

// ---- Units ----

namespace {

struct UnitEntry {
  std::string name;
  TUnitProc init;
  TUnitProc fini;
  int order;
  size_t seq;
};

struct UnitRegistry {
  std::vector<UnitEntry> units;
  std::vector<UnitEntry> started;  // in start order
  bool initialized = false;
  size_t nextSeq = 0;
};

// A function-local static exists from its first use, so static initializers elsewhere can register
// units in any order.
UnitRegistry& Units() {
  static UnitRegistry r;
  return r;
}

}  // namespace

bool RegisterUnit(const std::string& name, TUnitProc init, TUnitProc fini, int order) {
  UnitRegistry& r = Units();
  UnitEntry e{name, std::move(init), std::move(fini), order, r.nextSeq++};
  if (r.initialized) {
    // If init raises, the unit is recorded neither as started nor as registered.
    if (e.init) e.init();
    r.started.push_back(e);
  }
  r.units.push_back(std::move(e));
  return true;
}

void UnregisterUnit(const std::string& name) {
  UnitRegistry& r = Units();
  // Walking backwards by index keeps the remaining positions valid after an erase, and finalizes
  // units of the same name last started first.
  for (size_t i = r.started.size(); i > 0; --i) {
    if (r.started[i - 1].name != name) continue;
    UnitEntry u = std::move(r.started[i - 1]);
    r.started.erase(r.started.begin() + static_cast<std::ptrdiff_t>(i - 1));
    if (u.fini) u.fini();
  }
  r.units.erase(std::remove_if(r.units.begin(), r.units.end(), [&](const UnitEntry& u) { return u.name == name; }),
                r.units.end());
}

void InitializeUnits() {
  UnitRegistry& r = Units();
  if (r.initialized) return;
  // Works on a copy, since an init may register further units and grow r.units.
  std::vector<UnitEntry> order = r.units;
  // Orders 0, -1, 0 registered in that sequence start as second, first, third.
  std::stable_sort(order.begin(), order.end(), [](const UnitEntry& a, const UnitEntry& b) {
    return a.order != b.order ? a.order < b.order : a.seq < b.seq;
  });
  // Set before the loop, so a unit registered from within an init starts at once and a nested
  // InitializeUnits returns.
  r.initialized = true;
  for (auto& u : order) {
    try {
      if (u.init) u.init();
    } catch (...) {
      // The failing unit is not yet in started, so its own finalization is not run.
      FinalizeUnits();
      throw;
    }
    r.started.push_back(u);
  }
}

void FinalizeUnits() {
  UnitRegistry& r = Units();
  while (!r.started.empty()) {
    UnitEntry u = std::move(r.started.back());
    // Removed before fini runs, so a nested FinalizeUnits cannot finalize it twice.
    r.started.pop_back();
    try {
      if (u.fini) u.fini();
    } catch (...) {
      // A unit that fails to shut down does not keep the others from doing so.
    }
  }
  // The units list is kept, which is what lets InitializeUnits start everything again.
  r.initialized = false;
}

bool UnitsInitialized() { return Units().initialized; }

std::vector<std::string> InitializedUnitNames() {
  std::vector<std::string> names;
  for (const auto& u : Units().started) names.push_back(u.name);
  return names;
}

}  // namespace vcl
