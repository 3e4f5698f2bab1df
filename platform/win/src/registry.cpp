// The registry: an in-memory tree of keys with per-key access limits, kept in a text file on
// request.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kernel_internal.h"
#include "win/advapi32.h"
#include "win/kernel32.h"
#include "win/winnls.h"

namespace win {
namespace {

// Keeps a registry in memory as a tree of Key objects under fixed roots and serves the Reg calls
// from it. A call locks g_mutex, turns its handle into a key with Resolve, checks the rights
// granted when the handle was opened, and then reads or changes the key. Most of the changing
// calls finish with Changed, which rewrites the backing file if one is set. Save and Load use a
// line format of keys, limits and values, and Load replaces the tree only after the whole text has
// been accepted. Handles share ownership of their keys, so a deleted key lives on, marked, until
// its handles are closed.
constexpr REGSAM kUnlimited = 0xFFFFFFFF;
// Generic rights as Windows defines them. Normalise replaces them with registry rights before
// anything is compared.
constexpr DWORD kGenericRead = 0x80000000, kGenericWrite = 0x40000000, kGenericExecute = 0x20000000,
                kGenericAll = 0x10000000;

// An empty name denotes the key's default value. The data is kept as raw bytes, with no terminator
// added or checked.
struct Value {
  std::string name;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

// Windows' own limit on the depth of a key tree.
constexpr size_t kMaxDepth = 512;

// A parent owns its children through shared pointers, and open handles share that ownership. The
// name keeps the spelling it was created with, while lookups use the upper-case map key.
struct Key {
  std::string name;
  // Null for a root. This pointer does not own, so it may outlive the parent once the key is
  // deleted; Resolve refuses deleted keys before anyone follows it.
  Key* parent = nullptr;
  std::map<std::string, std::shared_ptr<Key>> children;  // by upper-case name
  // Kept in the order of creation, which is also the order in which RegEnumValueA numbers them.
  std::vector<Value> values;
  // The most that a request for this key can be granted. kUnlimited has every bit set, so it
  // refuses nothing.
  REGSAM limit = kUnlimited;
  bool deleted = false;
  FILETIME written;

  Key() = default;
  // A copy would leave the children pointing at the old parent.
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  // Frees the subtree without recursion: a deep tree must not exhaust the stack.
  ~Key() {
    std::vector<std::shared_ptr<Key>> pending;
    // Moves a key's children to the pending list, so the key has none left when it is destroyed.
    auto detach = [&pending](Key& k) {
      for (auto& c : k.children) pending.push_back(std::move(c.second));
      k.children.clear();
    };
    detach(*this);
    while (!pending.empty()) {
      std::shared_ptr<Key> k = std::move(pending.back());
      pending.pop_back();
      // A count of one means that this list holds the last reference, so the key is about to die.
      // A key that a handle still holds keeps its children and frees them later in the same way.
      if (k.use_count() == 1) detach(*k);
    }
  }
};

size_t Depth(const Key& k) {
  size_t d = 0;
  for (const Key* p = k.parent; p; p = p->parent) ++d;
  return d;
}

// The rights are fixed when the handle is made; a later SetKeyAccess does not change them.
struct OpenKey {
  std::shared_ptr<Key> key;
  REGSAM granted = 0;
};

struct Root {
  HKEY handle;
  const char* name;
};
// The names also serve as the first part of key paths in the saved file, and the order here is the
// order in which Save writes the roots.
const Root kRoots[] = {{HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},
                       {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
                       {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
                       {HKEY_USERS, "HKEY_USERS"},
                       {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG"}};

struct Registry {
  std::map<HKEY, std::shared_ptr<Key>> roots;
  std::map<HKEY, OpenKey> handles;
  // Only ever grows, even across Reset, so a closed handle does not come back as another key.
  uintptr_t nextHandle = 0x2000;
  // Empty while changes are kept in memory only.
  std::string backingFile;
};

// Recursive because calls build on each other while holding it: RegQueryValueA opens and reads
// through the public calls, and a change leads to Save, which locks again.
std::recursive_mutex g_mutex;

FILETIME Now() {
  auto t = std::chrono::system_clock::now().time_since_epoch();
  // FILETIME counts steps of 100 nanoseconds since 1601, so microseconds are multiplied by 10 and
  // the distance from 1601 to 1970 is added.
  uint64_t v = uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(t).count()) * 10 +
               116444736000000000ULL;
  FILETIME ft;
  ft.dwLowDateTime = DWORD(v);
  ft.dwHighDateTime = DWORD(v >> 32);
  return ft;
}

using Roots = std::map<HKEY, std::shared_ptr<Key>>;

// Start-up, Reset and Load all begin from this, so every root is present and Save can look each
// one up without a test.
Roots FreshRoots() {
  Roots roots;
  for (const auto& r : kRoots) {
    auto k = std::make_shared<Key>();
    k->name = r.name;
    k->written = Now();
    roots[r.handle] = k;
  }
  return roots;
}

Registry& Reg() {
  static Registry r = [] {
    Registry reg;
    reg.roots = FreshRoots();
    return reg;
  }();
  return r;
}

// Gives the map key for a name. It folds through AnsiUpper, as SameText does, so key names and
// value names follow the same rule.
std::string Upper(const std::string& s) {
  std::string u = s;
  for (char& c : u) c = char(AnsiUpper(static_cast<unsigned char>(c)));
  return u;
}

// Empty pieces are dropped, so leading, doubled and trailing separators do no harm: "\Soft\\App"
// gives Soft and App. A null or empty path gives no parts and so names the starting key itself.
std::vector<std::string> SplitPath(const char* sub) {
  std::vector<std::string> parts;
  if (!sub) return parts;
  std::string s = sub;
  size_t start = 0;
  while (start <= s.size()) {
    size_t end = s.find('\\', start);
    if (end == std::string::npos) end = s.size();
    if (end > start) parts.push_back(s.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Marks the whole subtree so that handles to keys far below also stop working. It uses a list
// instead of recursion, as the destructor does, and neither detaches nor frees anything.
void MarkDeleted(Key& top) {
  std::vector<Key*> pending{&top};
  while (!pending.empty()) {
    Key* k = pending.back();
    pending.pop_back();
    k->deleted = true;
    for (auto& c : k->children) pending.push_back(c.second.get());
  }
}

// The key behind a handle; null with the error set when there is none.
OpenKey* Resolve(HKEY h, LSTATUS& err) {
  Registry& r = Reg();
  auto it = r.handles.find(h);
  if (it != r.handles.end()) {
    // The entry stays in the table, so the caller still has to close the handle.
    if (it->second.key->deleted) {
      err = LSTATUS(ERROR_KEY_DELETED);
      return nullptr;
    }
    return &it->second;
  }
  // One shared object serves all roots, and the next root lookup overwrites it. The returned
  // pointer may therefore be used only under g_mutex and not across another Resolve call.
  static OpenKey rootKey;
  auto rt = r.roots.find(h);
  if (rt != r.roots.end()) {
    rootKey.key = rt->second;
    // A predefined root handle carries every right, without a look at the key's limit.
    rootKey.granted = KEY_ALL_ACCESS;
    return &rootKey;
  }
  err = LSTATUS(ERROR_INVALID_HANDLE);
  return nullptr;
}

REGSAM Normalise(REGSAM sam) {
  // The two WOW64 flags choose between registry views on Windows. There is a single tree here, so
  // they are dropped.
  REGSAM out = sam & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY | kGenericRead | kGenericWrite | kGenericExecute | kGenericAll);
  if (sam & kGenericRead) out |= KEY_READ;
  if (sam & kGenericWrite) out |= KEY_WRITE;
  if (sam & kGenericExecute) out |= KEY_EXECUTE;
  if (sam & kGenericAll) out |= KEY_ALL_ACCESS;
  return out;
}

// Rights to grant for a request on a key, or false when its limit forbids them.
bool Grant(const Key& k, REGSAM sam, REGSAM& granted) {
  REGSAM want = Normalise(sam);
  // Such a request is never refused. It receives whatever the limit allows, and any other bits in
  // it are ignored.
  if (want & MAXIMUM_ALLOWED) {
    granted = k.limit == kUnlimited ? KEY_ALL_ACCESS : k.limit;
    return true;
  }
  // Refuses when any wanted bit lies outside the limit: a key limited to KEY_READ rejects
  // KEY_SET_VALUE. SYNCHRONIZE is always let through. On refusal granted is left as it was.
  if (want & ~(k.limit | SYNCHRONIZE)) return false;
  granted = want;
  return true;
}

HKEY NewHandle(std::shared_ptr<Key> key, REGSAM granted) {
  Registry& r = Reg();
  HKEY h = reinterpret_cast<HKEY>(r.nextHandle);
  r.nextHandle += 4;
  // The table now shares ownership of the key, which keeps it alive until the handle is closed.
  r.handles[h] = OpenKey{std::move(key), granted};
  return h;
}

Value* FindValue(Key& k, const char* name) {
  // A null name and an empty one both mean the default value.
  std::string n = name ? name : "";
  for (auto& v : k.values)
    if (detail::SameText(v.name, n)) return &v;
  return nullptr;
}

// Writes the complete registry, not just the change, and expects the caller to hold g_mutex. The
// result of Save is not passed on: the change stays in memory whatever happens to the file.
void Changed() {
  Registry& r = Reg();
  if (!r.backingFile.empty()) registry::Save(r.backingFile);
}

LSTATUS Fail(DWORD code) { return LSTATUS(code); }

// ---- text form ---------------------------------------------------------------------------------
std::string Escape(const std::string& s) {
  std::string out;
  // Room for the percent sign, two digits and the terminator.
  char buf[4];
  for (unsigned char c : s) {
    // Control characters are encoded so that a tab or line end in a name cannot be taken for a
    // separator, and the percent sign so that decoding is unambiguous. A tab becomes %09 and "50%"
    // becomes "50%25". Bytes from 0x80 up are written as they are.
    if (c < 0x20 || c == '%' || c == 0x7F) {
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    } else {
      out.push_back(char(c));
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reverses Escape: "a%41" gives "aA". A percent sign without two hex digits after it is an error,
// and out then holds the part decoded so far.
bool Unescape(const std::string& s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out.push_back(s[i]);
      continue;
    }
    if (i + 2 >= s.size()) return false;
    int a = HexDigit(s[i + 1]), b = HexDigit(s[i + 2]);
    if (a < 0 || b < 0) return false;
    out.push_back(char(a * 16 + b));
    i += 2;
  }
  return true;
}

// Writes a key and its subtree, parents before children, in name order.
void Write(std::ostringstream& os, const Key& top, const std::string& topPath) {
  std::vector<std::pair<const Key*, std::string>> pending{{&top, topPath}};
  while (!pending.empty()) {
    // The entry is moved out before pop_back destroys it.
    auto [k, path] = std::move(pending.back());
    pending.pop_back();
    // K starts a key, an L line may follow with its limit, then one V line for each value: name,
    // type in decimal and data in hex, separated by tabs. Write times are not stored.
    os << "K " << Escape(path) << "\n";
    if (k->limit != kUnlimited) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%08X", unsigned(k->limit));
      os << "L " << buf << "\n";
    }
    for (const auto& v : k->values) {
      os << "V " << Escape(v.name) << "\t" << v.type << "\t";
      static const char* hex = "0123456789ABCDEF";
      for (BYTE b : v.data) os << hex[b >> 4] << hex[b & 15];
      os << "\n";
    }
    // The list is emptied from its end, so pushing the children in reverse makes them come out in
    // name order, each with its subtree before the next.
    for (auto c = k->children.rbegin(); c != k->children.rend(); ++c)
      pending.emplace_back(c->second.get(), path + "\\" + c->second->name);
  }
}

}  // namespace

// ---- the calls ---------------------------------------------------------------------------------
LSTATUS RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, HKEY* phkResult) {
  if (!phkResult) return Fail(ERROR_INVALID_PARAMETER);
  *phkResult = nullptr;
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  LSTATUS err = 0;
  // Resolve can return its shared root entry, so the key pointer is copied out of it before the
  // walk.
  OpenKey* base = Resolve(hKey, err);
  if (!base) return err;
  std::shared_ptr<Key> k = base->key;
  for (const auto& part : SplitPath(lpSubKey)) {
    auto it = k->children.find(Upper(part));
    if (it == k->children.end()) return Fail(ERROR_FILE_NOT_FOUND);
    k = it->second;
  }
  REGSAM granted = 0;
  // Only the limit of the key reached is checked; the keys passed on the way need no rights.
  if (!Grant(*k, samDesired, granted)) return Fail(ERROR_ACCESS_DENIED);
  *phkResult = NewHandle(k, granted);
  return ERROR_SUCCESS;
}

LSTATUS RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, HKEY* phkResult) {
  // Asking for the maximum means that a limited key opens with fewer rights instead of being
  // refused.
  return RegOpenKeyExA(hKey, lpSubKey, 0, MAXIMUM_ALLOWED, phkResult);
}

LSTATUS RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM samDesired, const void*,
                        HKEY* phkResult, DWORD* lpdwDisposition) {
  if (!phkResult || !lpSubKey) return Fail(ERROR_INVALID_PARAMETER);
  *phkResult = nullptr;
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  LSTATUS err = 0;
  OpenKey* base = Resolve(hKey, err);
  if (!base) return err;
  std::vector<std::string> parts = SplitPath(lpSubKey);
  // Check before changing anything, so a refusal creates nothing.
  std::shared_ptr<Key> k = base->key;
  // Counts the leading parts that exist already; k ends at the deepest of them. For A\B\C with
  // only A present, existing is 1 and two keys are to be created.
  size_t existing = 0;
  for (; existing < parts.size(); ++existing) {
    auto it = k->children.find(Upper(parts[existing]));
    if (it == k->children.end()) break;
    k = it->second;
  }
  bool creates = existing < parts.size();
  // From a root, 512 new levels pass and 513 are refused.
  if (creates && Depth(*k) + parts.size() - existing > kMaxDepth) return Fail(ERROR_INVALID_PARAMETER);
  if (creates) {
    // The handle's own right matters only when the first new key goes directly below the handle's
    // key. The limit of the key that receives it is checked in every case.
    if (existing == 0 && !(base->granted & KEY_CREATE_SUB_KEY)) return Fail(ERROR_ACCESS_DENIED);
    if (!(k->limit & KEY_CREATE_SUB_KEY)) return Fail(ERROR_ACCESS_DENIED);
  } else {
    REGSAM g = 0;
    // Tried here with a throwaway result, so that a refusal comes before any change.
    if (!Grant(*k, samDesired, g)) return Fail(ERROR_ACCESS_DENIED);
  }
  for (size_t i = existing; i < parts.size(); ++i) {
    auto child = std::make_shared<Key>();
    child->name = parts[i];
    child->parent = k.get();
    child->written = Now();
    // The map entry owns the child, while the child's parent pointer does not own back. The local
    // k keeps the current key alive during the walk.
    k->children[Upper(parts[i])] = child;
    k->written = Now();
    k = child;
  }
  REGSAM granted = 0;
  // Cannot fail at this point: an existing key passed the same test above, and a new key has no
  // limit.
  Grant(*k, samDesired, granted);
  *phkResult = NewHandle(k, granted);
  if (lpdwDisposition) *lpdwDisposition = creates ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  // Opening an existing key alters nothing, so the file is not rewritten.
  if (creates) Changed();
  return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, HKEY* phkResult) {
  // A null path becomes an empty one, which yields a second handle to hKey itself.
  return RegCreateKeyExA(hKey, lpSubKey ? lpSubKey : "", 0, nullptr, 0, MAXIMUM_ALLOWED, nullptr, phkResult,
                         nullptr);
}

LSTATUS RegCloseKey(HKEY hKey) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  Registry& r = Reg();
  // Closing a predefined root succeeds without effect, and it stays usable.
  if (r.roots.count(hKey)) return ERROR_SUCCESS;
  // Does not go through Resolve, so a handle to a deleted key can still be closed. If it was the
  // last reference, the key is freed here.
  if (!r.handles.erase(hKey)) return Fail(ERROR_INVALID_HANDLE);
  return ERROR_SUCCESS;
}

LSTATUS RegFlushKey(HKEY hKey) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  LSTATUS err = 0;
  if (!Resolve(hKey, err)) return err;
  Changed();
  return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, DWORD*, DWORD* lpType, BYTE* lpData, DWORD* lpcbData) {
  if (lpData && !lpcbData) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  LSTATUS err = 0;
  OpenKey* ok = Resolve(hKey, err);
  if (!ok) return err;
  if (!(ok->granted & KEY_QUERY_VALUE)) return Fail(ERROR_ACCESS_DENIED);
  Value* v = FindValue(*ok->key, lpValueName);
  if (!v) return Fail(ERROR_FILE_NOT_FOUND);
  // Set before the size is checked, so the caller learns the type even with ERROR_MORE_DATA.
  if (lpType) *lpType = v->type;
  DWORD size = DWORD(v->data.size());
  if (lpData) {
    // The data is copied whole or not at all. A null lpData skips this and just asks for the size.
    if (*lpcbData < size) {
      *lpcbData = size;
      return Fail(ERROR_MORE_DATA);
    }
    if (size) std::memcpy(lpData, v->data.data(), size);
  }
  if (lpcbData) *lpcbData = size;
  return ERROR_SUCCESS;
}

LSTATUS RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  if (cbData && !lpData) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  LSTATUS err = 0;
  OpenKey* ok = Resolve(hKey, err);
  if (!ok) return err;
  if (!(ok->granted & KEY_SET_VALUE)) return Fail(ERROR_ACCESS_DENIED);
  Value* v = FindValue(*ok->key, lpValueName);
  if (!v) {
    ok->key->values.push_back(Value{lpValueName ? lpValueName : "", dwType, {}});
    // Taken again from the vector, since push_back may have moved its elements.
    v = &ok->key->values.back();
  }
  // Setting an existing value replaces type and data but keeps its position and the original
  // spelling of its name.
  v->type = dwType;
  v->data.assign(lpData, lpData + cbData);
  ok->key->written = Now();
  Changed();
  return ERROR_SUCCESS;
}

LSTATUS RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  LSTATUS err = 0;
  OpenKey* ok = Resolve(hKey, err);
  if (!ok) return err;
  if (!(ok->granted & KEY_SET_VALUE)) return Fail(ERROR_ACCESS_DENIED);
  Value* v = FindValue(*ok->key, lpValueName);
  if (!v) return Fail(ERROR_FILE_NOT_FOUND);
  auto& vals = ok->key->values;
  // Turns the pointer back into an index. Later values move down by one, so a caller that deletes
  // while enumerating should run from the highest index.
  vals.erase(vals.begin() + (v - vals.data()));
  ok->key->written = Now();
  Changed();
  return ERROR_SUCCESS;
}

LSTATUS RegQueryValueA(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, LONG* lpcbData) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  HKEY key = hKey;
  // Without a subkey the call works on hKey itself and opens nothing.
  if (lpSubKey && *lpSubKey) {
    if (LSTATUS e = RegOpenKeyExA(hKey, lpSubKey, 0, KEY_QUERY_VALUE, &key)) return e;
  }
  DWORD type = 0, size = lpcbData ? DWORD(*lpcbData) : 0;
  LSTATUS e = RegQueryValueExA(key, "", nullptr, &type, reinterpret_cast<BYTE*>(lpData), &size);
  if (e == LSTATUS(ERROR_FILE_NOT_FOUND)) {  // no default value: an empty text
    e = ERROR_SUCCESS;
    // A missing default value reads as an empty text, whose single byte is the terminator.
    size = 1;
    if (lpData && lpcbData && *lpcbData >= 1) lpData[0] = 0;
    else if (lpData) e = LSTATUS(ERROR_MORE_DATA);
  } else if (e == ERROR_SUCCESS && type != REG_SZ && type != REG_EXPAND_SZ) {
    // This older call returns text only; a default value of another type is an error.
    e = LSTATUS(ERROR_INVALID_DATA);
  }
  // The two differ only when a subkey was opened above, and then that temporary handle must be
  // closed on every outcome.
  if (key != hKey) RegCloseKey(key);
  if (lpcbData) *lpcbData = LONG(size);
  return e;
}

LSTATUS RegSetValueA(HKEY hKey, LPCSTR lpSubKey, DWORD dwType, LPCSTR lpData, DWORD) {
  if (dwType != REG_SZ || !lpData) return LSTATUS(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  HKEY key = hKey;
  if (lpSubKey && *lpSubKey) {
    if (LSTATUS e = RegCreateKeyExA(hKey, lpSubKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr)) return e;
  }
  // The length is taken from the text and not from the caller, and the terminator is stored too:
  // "abc" takes 4 bytes.
  LSTATUS e = RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(lpData), DWORD(std::strlen(lpData) + 1));
  if (key != hKey) RegCloseKey(key);
  return e;
}

// Walks to a key without making a handle or checking rights. The caller must hold g_mutex; out
// shares ownership, so the key survives being detached.
static LSTATUS FindSub(HKEY hKey, LPCSTR lpSubKey, std::shared_ptr<Key>& out) {
  LSTATUS err = 0;
  OpenKey* base = Resolve(hKey, err);
  if (!base) return err;
  std::shared_ptr<Key> k = base->key;
  for (const auto& part : SplitPath(lpSubKey)) {
    auto it = k->children.find(Upper(part));
    if (it == k->children.end()) return Fail(ERROR_FILE_NOT_FOUND);
    k = it->second;
  }
  out = k;
  return ERROR_SUCCESS;
}

static void Detach(const std::shared_ptr<Key>& k) {
  // Open handles into the subtree report ERROR_KEY_DELETED from here on. Marking comes first,
  // while the subtree is still complete.
  MarkDeleted(*k);
  if (k->parent) {
    k->parent->children.erase(Upper(k->name));
    k->parent->written = Now();
  }
}

LSTATUS RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
  if (!lpSubKey) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  std::shared_ptr<Key> k;
  if (LSTATUS e = FindSub(hKey, lpSubKey, k)) return e;
  // Refuses a root, a key that still has subkeys, and a key whose limit lacks DELETE.
  // RegDeleteTreeA is the call that removes subkeys as well.
  if (!k->parent || !k->children.empty() || !(k->limit & DELETE)) return Fail(ERROR_ACCESS_DENIED);
  Detach(k);
  Changed();
  return ERROR_SUCCESS;
}

LSTATUS RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  std::shared_ptr<Key> k;
  if (LSTATUS e = FindSub(hKey, lpSubKey, k)) return e;
  // A named subkey goes together with everything below it. Without a name hKey stays and only its
  // subkeys and values are removed.
  if (lpSubKey && *lpSubKey) {
    if (!k->parent) return Fail(ERROR_ACCESS_DENIED);
    Detach(k);
  } else {
    // The subkeys must be marked before clear drops them, or handles that still hold them would go
    // on working.
    for (auto& c : k->children) MarkDeleted(*c.second);
    k->children.clear();
    k->values.clear();
  }
  Changed();
  return ERROR_SUCCESS;
}

LSTATUS RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD* lpcchName, DWORD*, LPSTR lpClass,
                      DWORD* lpcchClass, FILETIME* lpftLastWriteTime) {
  if (!lpName || !lpcchName) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  LSTATUS err = 0;
  OpenKey* ok = Resolve(hKey, err);
  if (!ok) return err;
  if (!(ok->granted & KEY_ENUMERATE_SUB_KEYS)) return Fail(ERROR_ACCESS_DENIED);
  auto& ch = ok->key->children;
  // This is how a caller that counts up from 0 learns that it has seen all subkeys.
  if (dwIndex >= ch.size()) return Fail(ERROR_NO_MORE_ITEMS);
  // Indexes follow the order of the upper-case names, so a key added or removed between calls
  // shifts those after it. Each call walks from the start of the map.
  auto it = std::next(ch.begin(), long(dwIndex));
  const std::string& name = it->second->name;
  // The buffer needs room for the terminator, but the length returned leaves it out: "App" needs 4
  // and reports 3. On failure the caller's size is unchanged.
  if (*lpcchName <= name.size()) return Fail(ERROR_MORE_DATA);
  std::memcpy(lpName, name.c_str(), name.size() + 1);
  *lpcchName = DWORD(name.size());
  // No class is stored for keys, so it always reads as empty.
  if (lpClass && lpcchClass && *lpcchClass) lpClass[0] = 0;
  if (lpcchClass) *lpcchClass = 0;
  if (lpftLastWriteTime) *lpftLastWriteTime = it->second->written;
  return ERROR_SUCCESS;
}

LSTATUS RegEnumKeyA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName) {
  // The call needs a variable to report the length in; this caller gets the name alone.
  DWORD n = cchName;
  return RegEnumKeyExA(hKey, dwIndex, lpName, &n, nullptr, nullptr, nullptr, nullptr);
}

LSTATUS RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, DWORD* lpcchValueName, DWORD*, DWORD* lpType,
                      BYTE* lpData, DWORD* lpcbData) {
  if (!lpValueName || !lpcchValueName || (lpData && !lpcbData)) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  LSTATUS err = 0;
  OpenKey* ok = Resolve(hKey, err);
  if (!ok) return err;
  if (!(ok->granted & KEY_QUERY_VALUE)) return Fail(ERROR_ACCESS_DENIED);
  auto& vals = ok->key->values;
  if (dwIndex >= vals.size()) return Fail(ERROR_NO_MORE_ITEMS);
  const Value& v = vals[dwIndex];
  if (*lpcchValueName <= v.name.size()) return Fail(ERROR_MORE_DATA);
  std::memcpy(lpValueName, v.name.c_str(), v.name.size() + 1);
  *lpcchValueName = DWORD(v.name.size());
  if (lpType) *lpType = v.type;
  DWORD size = DWORD(v.data.size());
  if (lpData) {
    // The name, its length and the type have already been written by now, so with ERROR_MORE_DATA
    // the caller still has them along with the size needed.
    if (*lpcbData < size) {
      *lpcbData = size;
      return Fail(ERROR_MORE_DATA);
    }
    if (size) std::memcpy(lpData, v.data.data(), size);
  }
  if (lpcbData) *lpcbData = size;
  return ERROR_SUCCESS;
}

LSTATUS RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, DWORD* lpcchClass, DWORD*, DWORD* lpcSubKeys,
                         DWORD* lpcbMaxSubKeyLen, DWORD* lpcbMaxClassLen, DWORD* lpcValues,
                         DWORD* lpcbMaxValueNameLen, DWORD* lpcbMaxValueLen, DWORD* lpcbSecurityDescriptor,
                         FILETIME* lpftLastWriteTime) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  LSTATUS err = 0;
  OpenKey* ok = Resolve(hKey, err);
  if (!ok) return err;
  if (!(ok->granted & KEY_QUERY_VALUE)) return Fail(ERROR_ACCESS_DENIED);
  const Key& k = *ok->key;
  if (lpClass && lpcchClass && *lpcchClass) lpClass[0] = 0;
  if (lpcchClass) *lpcchClass = 0;
  if (lpcSubKeys) *lpcSubKeys = DWORD(k.children.size());
  // Name lengths leave out the terminator: with the subkeys App and Config this gives 6, so a
  // buffer needs 7.
  if (lpcbMaxSubKeyLen) {
    size_t m = 0;
    for (const auto& c : k.children) m = std::max(m, c.second->name.size());
    *lpcbMaxSubKeyLen = DWORD(m);
  }
  if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
  if (lpcValues) *lpcValues = DWORD(k.values.size());
  // Both maxima stay 0 for a key without values.
  size_t mn = 0, md = 0;
  for (const auto& v : k.values) {
    mn = std::max(mn, v.name.size());
    md = std::max(md, v.data.size());
  }
  if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = DWORD(mn);
  if (lpcbMaxValueLen) *lpcbMaxValueLen = DWORD(md);
  if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
  if (lpftLastWriteTime) *lpftLastWriteTime = k.written;
  return ERROR_SUCCESS;
}

namespace registry {

// Sets a key's limit, creating missing keys on the way. An unknown root is ignored. Handles that
// are already open keep the rights they were granted.
void SetKeyAccess(HKEY root, const std::string& path, REGSAM mask) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  auto rt = Reg().roots.find(root);
  if (rt == Reg().roots.end()) return;
  std::shared_ptr<Key> k = rt->second;
  for (const auto& part : SplitPath(path.c_str())) {
    auto it = k->children.find(Upper(part));
    if (it == k->children.end()) {
      auto child = std::make_shared<Key>();
      child->name = part;
      child->parent = k.get();
      child->written = Now();
      it = k->children.emplace(Upper(part), child).first;
    }
    k = it->second;
  }
  // A mask with all registry rights is stored as kUnlimited, so the key then has no L line in the
  // file.
  k->limit = (mask & KEY_ALL_ACCESS) == KEY_ALL_ACCESS ? kUnlimited : Normalise(mask);
  Changed();
}

void Reset() {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  Registry& r = Reg();
  for (auto& root : r.roots) MarkDeleted(*root.second);
  r.roots = FreshRoots();
  // Old handles now give ERROR_INVALID_HANDLE, not ERROR_KEY_DELETED, because they are no longer
  // in the table.
  r.handles.clear();
  // Forgets the backing file without writing to it, so its content on disk stays as it was.
  r.backingFile.clear();
}

bool Save(const std::string& path, std::string* error) {
  std::ostringstream os;
  {
    // Held while the text is built, so the file shows one consistent state; this function then
    // writes from the finished text.
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    os << "CADREG 1\n";
    for (const auto& root : kRoots) Write(os, *Reg().roots[root.handle], root.name);
  }
  if (!detail::WriteFileAtomically(path, os.str())) {
    if (error) *error = "cannot write the registry file " + path;
    return false;
  }
  return true;
}

// Reads everything into a separate tree and swaps it in at the end, so a faulty file leaves the
// current registry untouched.
bool Load(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = path + ": " + why;
    // Replaces the more specific code that ReadWholeFile may have set; the error text still tells
    // the cases apart.
    SetLastError(ERROR_BADDB);
    return false;
  };
  std::string text;
  if (!detail::ReadWholeFile(path, text)) return fail("cannot read the file");
  Roots roots = FreshRoots();
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  std::shared_ptr<Key> current;
  std::unordered_map<const Key*, std::unordered_set<std::string>> seen;  // upper-case value names
  bool header = false;
  while (std::getline(in, line)) {
    ++lineNo;
    // Accepts files with Windows line ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string where = "line " + std::to_string(lineNo) + ": ";
    if (!header) {
      if (line != "CADREG 1") return fail("not a registry file");
      header = true;
      continue;
    }
    if (line.empty()) continue;
    if (line.size() < 2 || line[1] != ' ') return fail(where + "malformed line");
    std::string rest;
    if (line[0] == 'K') {
      if (!Unescape(line.substr(2), rest)) return fail(where + "bad escape");
      std::vector<std::string> parts = SplitPath(rest.c_str());
      if (parts.empty()) return fail(where + "empty key path");
      // The parts include the root's name, hence one more than the depth limit.
      if (parts.size() > kMaxDepth + 1) return fail(where + "key nested deeper than " + std::to_string(kMaxDepth) + " levels");
      std::shared_ptr<Key> k;
      for (const auto& r : kRoots)
        if (parts[0] == r.name) k = roots[r.handle];
      if (!k) return fail(where + "unknown root " + parts[0]);
      // Missing parents are created, so a file need not list them. A key listed twice continues
      // the first one.
      for (size_t i = 1; i < parts.size(); ++i) {
        auto it = k->children.find(Upper(parts[i]));
        if (it == k->children.end()) {
          auto child = std::make_shared<Key>();
          child->name = parts[i];
          child->parent = k.get();
          child->written = Now();
          it = k->children.emplace(Upper(parts[i]), child).first;
        }
        k = it->second;
      }
      // The L and V lines that follow apply to this key until the next K line.
      current = k;
    } else if (line[0] == 'L') {
      if (!current) return fail(where + "limit outside a key");
      char* end = nullptr;
      unsigned long v = std::strtoul(line.c_str() + 2, &end, 16);
      // Both an empty number and characters after it are rejected.
      if (end == line.c_str() + 2 || *end) return fail(where + "bad limit");
      current->limit = REGSAM(v);
    } else if (line[0] == 'V') {
      if (!current) return fail(where + "value outside a key");
      size_t t1 = line.find('\t', 2);
      // If the first tab is missing, npos is passed on, and a single test covers both. Tabs inside
      // names are no problem, as Escape writes them as %09.
      size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
      if (t2 == std::string::npos) return fail(where + "malformed value");
      Value v;
      if (!Unescape(line.substr(2, t1 - 2), v.name)) return fail(where + "bad escape");
      std::string type = line.substr(t1 + 1, t2 - t1 - 1);
      char* end = nullptr;
      v.type = DWORD(std::strtoul(type.c_str(), &end, 10));
      if (type.empty() || *end) return fail(where + "bad type");
      std::string hex = line.substr(t2 + 1);
      // Each byte takes two digits, so "4100" gives 0x41 and 0x00. Empty data is valid.
      if (hex.size() % 2) return fail(where + "bad data");
      for (size_t i = 0; i < hex.size(); i += 2) {
        int a = HexDigit(hex[i]), b = HexDigit(hex[i + 1]);
        if (a < 0 || b < 0) return fail(where + "bad data");
        v.data.push_back(BYTE(a * 16 + b));
      }
      // a set per load: a key of many values is read in linear time
      if (!seen[current.get()].insert(Upper(v.name)).second)
        return fail(where + "value given twice");
      current->values.push_back(std::move(v));
    } else {
      return fail(where + "malformed line");
    }
  }
  // Reached without a header only when the text had no lines at all.
  if (!header) return fail("not a registry file");
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  Registry& r = Reg();
  // Handles opened on the old tree now report ERROR_KEY_DELETED and must be opened again, while
  // the predefined roots lead to the new tree.
  for (auto& root : r.roots) MarkDeleted(*root.second);
  r.roots = std::move(roots);
  return true;
}

// An empty path turns saving off. An existing file replaces the registry's content; if there is
// none, the present content is kept and written at the next change.
bool SetBackingFile(const std::string& path, std::string* error) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  // Cleared first, so after a failed load no later change can overwrite the file that could not be
  // read.
  Reg().backingFile.clear();
  if (path.empty()) return true;
  if (detail::Exists(path) && !Load(path, error)) return false;
  Reg().backingFile = path;
  return true;
}

}  // namespace registry
}  // namespace win
