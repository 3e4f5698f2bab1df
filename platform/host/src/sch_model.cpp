// The schematic object model: kinds, defaults, containers, geometry and iterators.
#include "host/sch_model.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
// With the address sanitizer on, Get and Put below hand over to the global allocator; a free list
// would otherwise reuse memory at once and hide a late access. GCC announces the sanitizer with a
// macro, Clang through __has_feature.
#define HOST_SCH_PLAIN_NEW 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test stands in an #if of its own because a preprocessor without __has_feature could not
// parse the call, even behind a defined() check on the same line.
#define HOST_SCH_PLAIN_NEW 1
#endif
#endif

#include "sch_record.h"

namespace host {

using sch_detail::Rec;

namespace {

// Objects alive, counted in slots a thread each (threads reading parts of a file side by side
// would otherwise share one counter's cache line); the count is their sum.
struct alignas(64) LiveSlot {
  // A single slot may go below zero: an object made on one thread and released on another adds to
  // one slot and subtracts from the other. Just the sum over the slots has a meaning.
  std::atomic<int64_t> n{0};
};
constexpr size_t kLiveSlots = 16;
LiveSlot g_live[kLiveSlots];
std::atomic<size_t> g_nextLiveSlot{0};
LiveSlot& MyLiveSlot() {
  // A thread takes its slot once, round robin, and keeps it. The seventeenth thread shares slot 0
  // with the first, which costs some speed but no accuracy, as the slots are atomic.
  thread_local LiveSlot* slot __attribute__((tls_model("initial-exec"))) = &g_live[g_nextLiveSlot++ % kLiveSlots];
  return *slot;
}

// The position in this table is the kind number, read directly by SchKindName and searched by
// SchKindByName, so an entry inserted or moved renames the kinds after it. Index 4 is "Rectangle",
// index 60 "LastObjectId".
const char* const kKindNames[61] = {
    "FirstObjectID", "ClipBoardContainer", "Note", "Probe", "Rectangle", "Line", "ConnectionLine",
    "BusEntry", "Arc", "EllipticalArc", "RoundRectangle", "Image", "Pie", "TextFrame", "Ellipse",
    "Junction", "Polygon", "Polyline", "Wire", "Bus", "Bezier", "Label", "NetLabel", "Designator",
    "SchComponent", "Parameter", "ParameterSet", "ParameterList", "SheetName", "SheetFileName", "Sheet",
    "SchLib", "Symbol", "NoERC", "ErrorMarker", "Pin", "Port", "PowerObject", "SheetEntry", "SheetSymbol",
    "Template", "TaskHolder", "MapDefiner", "ImplementationMap", "Implementation", "ImplementationsList",
    "CrossSheetConnector", "CompileMask", "BusSystemComponent", "BusSystemLink", "BusSystemDesignator",
    "HarnessConnector", "HarnessEntry", "HarnessConnectorType", "SignalHarness", "BusSystemPort",
    "HighLevelCodeSymbol", "HighLevelCodeEntry", "BusSystemPinGroup", "Blanket", "LastObjectId"};

// Sets the bits a to b, both included: Range(2, 5) gives 0x3C. The one is widened to TObjectSet
// before the shift because kinds run past 31, too far for an int.
constexpr TObjectSet Range(int a, int b) {
  TObjectSet s = 0;
  for (int i = a; i <= b; ++i) s |= TObjectSet(1) << i;
  return s;
}
// A bit for each kind that IsPlaceableKind accepts. The gaps are 0, 1, 6, 27, 31, 40, 42 to 45, 58
// and 60; by the table above, 31 is "SchLib" and 40 "Template".
constexpr TObjectSet kPlaceable =
    Range(2, 5) | Range(7, 26) | Range(28, 30) | Range(32, 39) | Range(41, 41) | Range(46, 57) | Range(59, 59);

bool In(int32_t kind, std::initializer_list<int32_t> kinds) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// The kinds whose interfaces show a corner.
bool HasCorner(int32_t kind) { return kind == eRectangle || kind == eRoundRectangle || kind == eLine; }

// Pins a coordinate to the nearest 32-bit limit instead of letting it wrap, which would throw a
// far point to the opposite side of the drawing.
int32_t Saturate(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The sum is taken in 64 bits and then limited, so X = 2147483647 moved by 10 stays at 2147483647.
TLocation Offset(TLocation a, TLocation d) { return {Saturate(int64_t(a.X) + d.X), Saturate(int64_t(a.Y) + d.Y)}; }

// Angles are in degrees. The result is not brought back under 360 here; SchObject::Turn does that
// for both angles of an arc together.
double TurnAngle(double a, int32_t turns) { return a + 90.0 * turns; }

class SchIterator;
// The iterators alive, so DestroyIterator can tell ours from others.
std::vector<SchIterator*>& Iterators() {
  // These pointers own nothing. The constructor and destructor of SchIterator keep the list in
  // step with the iterators alive, so an address found here can be called.
  static std::vector<SchIterator*> v;
  return v;
}

// Walks a list gathered in one go by FirstObject, so objects added or removed during the walk do
// not disturb it. The count starts at zero: whoever makes an iterator must call AddRef before
// handing it out.
class SchIterator final : public ISch_Iterator {
 public:
  explicit SchIterator(SchObject* container) : container_(container) { Iterators().push_back(this); }
  // The address must leave the list with the object; otherwise DestroyIterator could match it
  // later and call into freed memory.
  ~SchIterator() { std::erase(Iterators(), this); }

  HRESULT QueryInterface(const win::GUID& iid, void** out) override {
    if (!out) return win::E_POINTER;
    if (iid == win::IID_of<win::IUnknown> || iid == win::IID_of<ISch_Iterator>) {
      *out = static_cast<ISch_Iterator*>(this);
      // The pointer handed out carries a reference of its own, which the caller gives back with
      // Release.
      AddRef();
      return win::S_OK;
    }
    *out = nullptr;
    return win::E_NOINTERFACE;
  }
  win::ULONG AddRef() override { return ++refs_; }
  win::ULONG Release() override {
    // The new count is kept in a local because refs_ is gone once the object has deleted itself.
    win::ULONG r = --refs_;
    if (r == 0) delete this;
    return r;
  }
  HRESULT SetIterationDepth(int32_t depth) override {
    // A result other than zero from Rec ends the call here, before anything has changed. The
    // interface methods in this file follow the same pattern, so a call refused by Rec leaves the
    // object as it was.
    if (HRESULT hr = Rec("ISch_Iterator", "SetIterationDepth", depth)) return hr;
    depth_ = depth;
    return win::S_OK;
  }
  HRESULT AddFilterObjectSet(TObjectSet kinds) override {
    if (HRESULT hr = Rec("ISch_Iterator", "AddFilterObjectSet", kinds)) return hr;
    // Sets add up over several calls: one call with wires and one with buses lets both through.
    // There is no way back to a narrower set on the same iterator.
    filter_ |= kinds;
    // Kept apart from filter_ because an empty set given on purpose lets nothing through, while
    // CollectObjects takes a zero set to mean all kinds.
    filtered_ = true;
    return win::S_OK;
  }
  // There is nothing left to do but record the call: the filter is read from filter_ when
  // FirstObject gathers the objects.
  HRESULT ApplyFilter() override { return Rec("ISch_Iterator", "ApplyFilter"); }
  HRESULT FirstObject(ISch_BasicContainer** object) override {
    if (!object) return win::E_POINTER;
    *object = nullptr;
    if (HRESULT hr = Rec("ISch_Iterator", "FirstObject")) return hr;
    // A new pass starts from nothing and drops the references of the last one. Changes to depth,
    // filter or container therefore show after the next FirstObject, not in the middle of a walk.
    items_.clear();
    if (!destroyed_ && container_) {
      // A filter that names no kind lets nothing through; no filter lets everything through.
      if (!filtered_ || filter_ != 0) items_ = CollectObjects(*container_, depth_, filtered_ ? filter_ : 0);
    }
    // Back to the start also when nothing was gathered; Step then finds the end at once and leaves
    // the null the caller has set.
    next_ = 0;
    return Step(object);
  }
  HRESULT NextObject(ISch_BasicContainer** object) override {
    if (!object) return win::E_POINTER;
    *object = nullptr;
    if (HRESULT hr = Rec("ISch_Iterator", "NextObject")) return hr;
    return Step(object);
  }
  HRESULT Step(ISch_BasicContainer** object) {
    // The end of the list is no error: the answer is S_OK with the pointer left null, and callers
    // have to test the pointer to stop.
    if (destroyed_ || next_ >= items_.size()) return win::S_OK;
    // The raw pointer is good here because items_ still holds a reference; the caller gets another
    // one, so the object stays alive past the next FirstObject.
    SchObject* o = items_[next_++].get();
    *object = o->Face();
    (*object)->AddRef();
    return win::S_OK;
  }
  // Cuts the iterator off from its objects but does not free it: references to it may still be
  // held. From then on FirstObject and NextObject answer S_OK with null.
  void Destroy() {
    destroyed_ = true;
    items_.clear();
    container_ = nullptr;
  }

 private:
  std::atomic<win::ULONG> refs_{0};
  // A counted reference, so the container cannot go away while an iterator on it is in use;
  // Destroy gives it up early.
  SchPtr container_;
  int32_t depth_ = eIterateAllLevels;
  TObjectSet filter_ = 0;
  bool filtered_ = false;
  bool destroyed_ = false;
  // Holds references, so an object removed from its container during the walk is still alive when
  // its turn comes.
  std::vector<SchPtr> items_;
  size_t next_ = 0;
};

// Holds a copy of one connection point, so it stays readable after the array it came from has been
// released and after the sheet has changed.
class SchConnection final : public ISch_Connection {
 public:
  explicit SchConnection(const SchConnectionPoint& p) : p_(p) {}
  HRESULT QueryInterface(const win::GUID& iid, void** out) override {
    if (!out) return win::E_POINTER;
    if (iid == win::IID_of<win::IUnknown> || iid == win::IID_of<ISch_Connection>) {
      *out = static_cast<ISch_Connection*>(this);
      AddRef();
      return win::S_OK;
    }
    *out = nullptr;
    return win::E_NOINTERFACE;
  }
  win::ULONG AddRef() override { return ++refs_; }
  win::ULONG Release() override {
    win::ULONG r = --refs_;
    if (r == 0) delete this;
    return r;
  }
  HRESULT GetLocation(TLocation& l) override {
    if (HRESULT hr = Rec("ISch_Connection", "GetLocation")) return hr;
    l = p_.location;
    return win::S_OK;
  }
  // This is the number of arms counted by ComputeConnections, not of distinct objects: one wire
  // running through the point adds 2.
  HRESULT GetObjectCount(int32_t& c) override {
    if (HRESULT hr = Rec("ISch_Connection", "GetObjectCount")) return hr;
    c = p_.objectCount;
    return win::S_OK;
  }
  HRESULT GetIsManual(bool& m) override {
    if (HRESULT hr = Rec("ISch_Connection", "GetIsManual")) return hr;
    m = p_.manual;
    return win::S_OK;
  }

 private:
  std::atomic<win::ULONG> refs_{0};
  SchConnectionPoint p_;
};

// Keeps the points as computed when the array was asked for. Later edits of the sheet do not reach
// it; a caller asks the sheet again for fresh ones.
class ConnectionsArray final : public IConnectionsArray {
 public:
  explicit ConnectionsArray(std::vector<SchConnectionPoint> points) : points_(std::move(points)) {}
  HRESULT QueryInterface(const win::GUID& iid, void** out) override {
    if (!out) return win::E_POINTER;
    if (iid == win::IID_of<win::IUnknown> || iid == win::IID_of<IConnectionsArray>) {
      *out = static_cast<IConnectionsArray*>(this);
      AddRef();
      return win::S_OK;
    }
    *out = nullptr;
    return win::E_NOINTERFACE;
  }
  win::ULONG AddRef() override { return ++refs_; }
  win::ULONG Release() override {
    win::ULONG r = --refs_;
    if (r == 0) delete this;
    return r;
  }
  HRESULT GetCount(int32_t& c) override {
    if (HRESULT hr = Rec("IConnectionsArray", "GetCount")) return hr;
    c = static_cast<int32_t>(points_.size());
    return win::S_OK;
  }
  // Counts from 0, unlike GetVertex, which counts from 1. Two calls with the same index give two
  // separate objects with equal contents, so their pointers must not be compared.
  HRESULT GetItem(int32_t index, ISch_Connection** item) override {
    if (!item) return win::E_POINTER;
    *item = nullptr;
    if (HRESULT hr = Rec("IConnectionsArray", "GetItem", index)) return hr;
    if (index < 0 || index >= static_cast<int32_t>(points_.size())) return win::E_INVALIDARG;
    *item = new SchConnection(points_[index]);
    (*item)->AddRef();
    return win::S_OK;
  }

 private:
  std::atomic<win::ULONG> refs_{0};
  std::vector<SchConnectionPoint> points_;
};

// The bound SetVerticesCount applies to a count from a caller, before any memory is asked for.
constexpr int32_t kMaxVertices = 65535;

}  // namespace

// ---- tables -----------------------------------------------------------------------------------

const char* SchKindName(int32_t kind) { return kind >= 0 && kind <= 60 ? kKindNames[kind] : ""; }

// Compares exactly, with case, and gives -1 for an unknown name. The end markers of the table are
// found too: "LastObjectId" gives 60, which IsPlaceableKind refuses.
int32_t SchKindByName(const std::string& name) {
  for (int32_t i = 0; i <= 60; ++i)
    if (name == kKindNames[i]) return i;
  return -1;
}

// The range test comes first because a shift by a negative number or by 64 and more is undefined.
// Kind 6 passes the range but its bit is clear, so it is refused.
bool IsPlaceableKind(int32_t kind) { return kind >= 0 && kind < 64 && (kPlaceable >> kind) & 1; }

// A class outside 0 to 3 gets width 0, the same as the smallest class.
int32_t LineWidthOfClass(int32_t size) {
  static const int32_t w[4] = {0, 100'000, 300'000, 500'000};
  return size >= 0 && size <= 3 ? w[size] : 0;
}

// An unknown size falls back to the second entry, 300'000, rather than to zero, so the junction
// still has a radius.
int32_t JunctionRadiusOfSize(int32_t size) {
  static const int32_t r[4] = {200'000, 300'000, 500'000, 1'000'000};
  return size >= 0 && size <= 3 ? r[size] : r[1];
}

namespace {
struct StyleEntry {
  const char* name;
  double w, h;  // inches
};
// The position is the style number, and the loops and range tests run up to eSheetLetter, so a new
// style needs a matching number. Metric sheets are written as millimetres divided by 25.4.
const StyleEntry kStyles[] = {{"A4", 297 / 25.4, 210 / 25.4}, {"A3", 420 / 25.4, 297 / 25.4},
                              {"A2", 594 / 25.4, 420 / 25.4}, {"A1", 841 / 25.4, 594 / 25.4},
                              {"A0", 1189 / 25.4, 841 / 25.4}, {"A", 11, 8.5},
                              {"B", 17, 11},                   {"C", 22, 17},
                              {"D", 34, 22},                   {"E", 44, 34},
                              {"Letter", 11, 8.5}};
}  // namespace

SheetSize SheetStyleSize(int32_t style) {
  // A style out of range is measured as an A sheet, so callers get a usable size in any case.
  // SheetStyleName answers the same number with an empty string instead.
  if (style < 0 || style > eSheetLetter) style = eSheetA;
  // Inches become ten-millionths of an inch, rounded to the nearest: A4 is 297 / 25.4 inches wide,
  // which gives 116929134, and 210 / 25.4 high, which gives 82677165.
  return {static_cast<int32_t>(std::nearbyint(kStyles[style].w * 1e7)),
          static_cast<int32_t>(std::nearbyint(kStyles[style].h * 1e7))};
}

const char* SheetStyleName(int32_t style) {
  return style >= 0 && style <= eSheetLetter ? kStyles[style].name : "";
}

// "A" and "Letter" have the same measures but stay different styles, so the name, not the size,
// decides the number. An unknown name gives -1.
int32_t SheetStyleByName(const std::string& name) {
  for (int32_t i = 0; i <= eSheetLetter; ++i)
    if (name == kStyles[i].name) return i;
  return -1;
}

// Turns p about c counter-clockwise, with y upwards. The point (3, 1) about (1, 1) has dx = 2, dy
// = 0; one turn makes that 0 and 2, so the result is (1, 3).
TLocation RotateQuarterTurns(TLocation p, TLocation c, int32_t turns) {
  // Differences are taken in 64 bits since two 32-bit coordinates can lie further apart than an
  // int holds.
  int64_t dx = int64_t(p.X) - c.X, dy = int64_t(p.Y) - c.Y;
  int64_t rx = dx, ry = dy;
  // Brings any number of turns into 0 to 3. The remainder of a negative number is negative in C++,
  // hence the added 4: -1 becomes 3, a quarter turn clockwise.
  switch (((turns % 4) + 4) % 4) {
    case 1: rx = -dy, ry = dx; break;
    case 2: rx = -dx, ry = -dy; break;
    case 3: rx = dy, ry = -dx; break;
    default: break;
  }
  return {Saturate(c.X + rx), Saturate(c.Y + ry)};
}

// Orientation 0 points right, 1 up, 2 left and 3 down: from (100, 200) with length 50 and
// orientation 1 the end is (100, 250). The result stays in 64 bits unclamped, and a caller that
// needs a TLocation limits it itself.
void PinEnd(TLocation from, int32_t length, int32_t orientation, int64_t& x, int64_t& y) {
  static const int dx[4] = {1, 0, -1, 0}, dy[4] = {0, 1, 0, -1};
  const int q = ((orientation % 4) + 4) % 4;
  x = int64_t(from.X) + int64_t(dx[q]) * length;
  y = int64_t(from.Y) + int64_t(dy[q]) * length;
}

// ---- text -------------------------------------------------------------------------------------

std::string ToUtf8(const std::u16string& s) {
  std::string out;
  // One byte a unit is enough for ASCII; other text lets the string grow.
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    // A high half counts as part of a pair when a low half follows it. For D83D DE00 the sum is
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      // The low half has been used up with the high one; without this step it would be read again
      // as a stray half.
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // A half without its partner has no UTF-8 form, so U+FFFD is written in its place and the
      // text goes on.
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Turns bytes that do not form a sequence into U+FFFD instead of failing, so any input gives a
// string.
std::u16string FromUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && uint8_t(s[i]) < 0x80) ++i;
  std::u16string out(s.begin(), s.begin() + static_cast<ptrdiff_t>(i));  // the ASCII ahead, as it is
  // Most short-cut value lies here: a text of ASCII alone is done after one copy, without the
  // decoder below.
  if (i == s.size()) return out;
  out.reserve(s.size());
  // Tests the bound before the byte, so a sequence cut off at the end of the text is seen as
  // incomplete and nothing past the end is read.
  auto cont = [&](size_t k) { return k < s.size() && (uint8_t(s[k]) & 0xC0) == 0x80; };
  while (i < s.size()) {
    uint8_t b = uint8_t(s[i]);
    uint32_t c = 0xFFFD;
    // The start values stand for a byte that fits no pattern: one replacement character, one byte
    // used. A text ending in E2 82 therefore gives two replacements, and a good character after a
    // bad byte is not swallowed.
    size_t n = 1;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0 && cont(i + 1)) {
      c = ((b & 0x1F) << 6) | (uint8_t(s[i + 1]) & 0x3F);
      n = 2;
    } else if ((b & 0xF0) == 0xE0 && cont(i + 1) && cont(i + 2)) {
      c = ((b & 0x0F) << 12) | ((uint8_t(s[i + 1]) & 0x3F) << 6) | (uint8_t(s[i + 2]) & 0x3F);
      n = 3;
    } else if ((b & 0xF8) == 0xF0 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
      c = ((b & 0x07) << 18) | ((uint8_t(s[i + 1]) & 0x3F) << 12) | ((uint8_t(s[i + 2]) & 0x3F) << 6) |
          (uint8_t(s[i + 3]) & 0x3F);
      n = 4;
    }
    i += n;
    if (c >= 0x10000 && c <= 0x10FFFF) {
      // Splits a character beyond 16 bits into two halves: 0x1F600 less 0x10000 is 0xF600, whose
      // upper ten bits 0x3D give D83D and lower ten bits 0x200 give DE00.
      c -= 0x10000;
      out += char16_t(0xD800 + (c >> 10));
      out += char16_t(0xDC00 + (c & 0x3FF));
    } else {
      // Four-byte patterns can spell numbers above 0x10FFFF; these become one U+FFFD for the whole
      // sequence.
      out += char16_t(c > 0x10FFFF ? 0xFFFD : c);
    }
  }
  return out;
}

// ---- SchObject --------------------------------------------------------------------------------

// ---- the objects' interfaces ------------------------------------------------------------------

namespace {

// Objects are many and of a few sizes: they are carved from large runs of memory of their own
// (huge pages where the system offers them, so that a document of many objects takes few page
// faults), with a free list for each size. The memory is kept for later objects.
class NodeMemory {
 public:
  // Looks for memory from the cheapest source to the dearest: the thread's own free list, a
  // handful from the shared list, the thread's own run, a run left over by others, and last a new
  // piece of the shared run. The middle steps take the mutex.
  static void* Get(size_t size) {
#if HOST_SCH_PLAIN_NEW
    return ::operator new(size);  // the sanitizer sees every object
#else
    NodeMemory& m = Instance();
    const size_t k = Class(size);
    const size_t bytes = k * kGrain;
    Local& mine = local_;
    // freed objects first (a few taken at a time), new ones from this thread's own run of memory
    if (!mine.free[k] && m.free_[k].load(std::memory_order_relaxed)) {
      // The look before the lock saves taking it when the shared list is empty. The list must be
      // read again under it, since another thread may have emptied it in between.
      std::lock_guard<std::mutex> lock(m.mutex_);
      Free* f = m.free_[k].load(std::memory_order_relaxed);
      Free* last = f;
      // Moves last on to the thirty-second object at most, so one lock serves up to 32 requests
      // without draining the list for other threads.
      for (int i = 1; last && last->next && i < kTakeFree; ++i) last = last->next;
      if (last) {
        // Cuts the chain after last: the rest stays shared, the front part becomes this thread's
        // own. Forgetting the null would leave both sides handing out the same objects.
        m.free_[k].store(last->next, std::memory_order_relaxed);
        last->next = nullptr;
        mine.free[k] = f;
      }
    }
    if (Free* f = mine.free[k]) {
      mine.free[k] = f->next;
      return f;
    }
    // A thread that has no run yet has both pointers null, so the room is 0 and the first request
    // comes through here as well.
    if (static_cast<size_t>(mine.end - mine.next) < bytes) {
      std::lock_guard<std::mutex> lock(m.mutex_);
      // The tail too short for this request may still serve a smaller one, so it goes to the spare
      // runs rather than being lost.
      if (mine.next != mine.end) m.spare_.push_back({mine.next, mine.end});
      mine.next = mine.end = nullptr;
      for (size_t i = 0; i < m.spare_.size(); ++i)
        if (static_cast<size_t>(m.spare_[i].second - m.spare_[i].first) >= bytes) {
          // The spare run is taken whole, not just the bytes needed; what is over serves this
          // thread's next objects.
          mine.next = m.spare_[i].first, mine.end = m.spare_[i].second;
          m.spare_.erase(m.spare_.begin() + static_cast<ptrdiff_t>(i));
          break;
        }
      if (!mine.next) {
        // The largest size is 1016 bytes, so this comes to 64 KB. Runs from Grow are multiples of
        // that, which means the shared run is used up exactly and nothing is left behind when Grow
        // replaces it.
        const size_t take = std::max(kLocalRun, bytes);
        if (static_cast<size_t>(m.end_ - m.next_) < take) m.Grow(take);
        mine.next = m.next_;
        mine.end = m.next_ + take;
        m.next_ += take;
        // Asked after next_ has moved on, because the helper's target is worked out from the new
        // position.
        m.AskAhead();
      }
    }
    // Handing out from the run is a plain step forward. Sizes are rounded up to eight bytes, which
    // keeps the next object aligned.
    void* p = mine.next;
    mine.next += bytes;
    return p;
#endif
  }
  // The size must be the one given to Get: blocks carry no note of their size, and a different one
  // would file the block under the wrong free list.
  static void Put(void* p, size_t size) {
#if HOST_SCH_PLAIN_NEW
    (void)size;
    ::operator delete(p);
#else
    NodeMemory& m = Instance();
    const size_t k = Class(size);
    // Freed objects go to the shared list, not the thread's own, so that one thread can reuse what
    // another frees. This costs a lock for each object; Get makes up for it by taking many at a
    // time.
    std::lock_guard<std::mutex> lock(m.mutex_);
    Free* f = static_cast<Free*>(p);
    // The link is written into the freed block itself, over the object's first bytes.
    f->next = m.free_[k].load(std::memory_order_relaxed);
    m.free_[k].store(f, std::memory_order_relaxed);
#endif
  }

 private:
  // Lies inside the freed memory, so the smallest block has to be as large as a pointer; kGrain of
  // eight bytes sees to that on a 64-bit system.
  struct Free {
    Free* next;
  };
  static constexpr size_t kGrain = 8, kClasses = 128;
  static constexpr size_t kLocalRun = size_t(64) << 10;  // what a thread takes at a time
  static constexpr int kTakeFree = 32;

 public:
  // 127 * 8 = 1016 bytes. SchVertices compares with this both when it allocates and when it frees,
  // to choose between this memory and the global allocator.
  static constexpr size_t kLargest = (kClasses - 1) * kGrain;

 private:
  static size_t Class(size_t size) {
    // Rounds up to steps of eight bytes: an object of 72 bytes is class 9, one of 73 bytes class
    // 10 and gets 80.
    const size_t k = (size + kGrain - 1) / kGrain;
    if (k >= kClasses) std::abort();  // no object is that large
    return k;
  }
  static NodeMemory& Instance() {
    static NodeMemory* m = new NodeMemory;  // never freed: objects may outlive static destruction
    return *m;
  }
  // Must be called with mutex_ held. The run grows with what has been given: 2 MB, 2, 4, 8, 16, 32
  // and from then on 64 MB at a time, so a small document takes little and a large one makes few
  // calls.
  void Grow(size_t bytes) {
    // runs of 2 MB at first, up to 64 MB for large documents
    size_t run = std::max<size_t>(size_t(2) << 20, std::min<size_t>(given_, size_t(64) << 20));
    run = std::max(run, bytes);
    // The system hands over addresses at once and makes the pages when they are first touched; the
    // helper thread below takes that work off the threads making objects.
    void* p = ::mmap(nullptr, run, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    ::madvise(p, run, MADV_HUGEPAGE);
    // runStart_ stays at the beginning while next_ moves on; AskAhead needs it so as not to ask
    // for pages below the run.
    next_ = runStart_ = static_cast<char*>(p);
    end_ = next_ + run;
    // Counts the memory mapped so far, which sets the size of the next run and tells AskAhead when
    // a document is large.
    given_ += run;
  }
  // Large documents: a helper thread makes the pages (the kernel clears them, and may first gather
  // a huge page) a little ahead of the objects, so that the thread making objects seldom waits for
  // them. At most one page of kPage beyond the one in use is made ahead. Called under mutex_.
  static constexpr size_t kPage = size_t(2) << 20;
  void AskAhead() {
    // Nothing happens below 6 MB, so a small document starts no thread. With the run sizes of Grow
    // the total goes 2, 4, 8 MB, which puts the start at the third run.
    if (given_ < 3 * kPage || noHelper_) return;
    // The target is this address plus a quarter page, rounded up to a whole page. At 1.25 MB into
    // a page it is that page's end; at 1.6 MB it passes the end, and the target becomes the end of
    // the next page.
    const uintptr_t at = reinterpret_cast<uintptr_t>(next_);
    // the next page once the objects are in the last quarter of this one
    char* const to = std::min(end_, reinterpret_cast<char*>((at + kPage / 4 + kPage - 1) / kPage * kPage));
    // The same run and no further target means the helper has already been told. A new run needs
    // the second test, as its addresses may lie below the old ones.
    if (to <= aheadTo_ && aheadEnd_ == end_) return;
    // Rounded down to a page boundary but not below the run, because mmap need not place a run at
    // a multiple of 2 MB.
    aheadFrom_ = std::max(runStart_, reinterpret_cast<char*>(at / kPage * kPage));
    aheadTo_ = to, aheadEnd_ = end_;
    if (!helperStarted_) {
      // Set before the thread is made, under the mutex, so there is one attempt in the life of the
      // program.
      helperStarted_ = true;
      try {
        // Can be detached because the NodeMemory it works on is never freed, so this stays valid
        // as long as the thread runs.
        std::thread([this] { MakeAhead(); }).detach();
      } catch (const std::system_error&) {
        // Without a helper nothing is lost but time: pages are then made when an object first
        // touches them.
        noHelper_ = true;
        return;
      }
    }
    ahead_.notify_one();
  }
  [[noreturn]] void MakeAhead() {
    char* done = nullptr;
    char* runEnd = nullptr;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      // The condition compares the wishes with what is done, so a request made while the helper
      // was busy is seen before it sleeps, even if the notification itself came too early.
      ahead_.wait(lock, [&] { return aheadEnd_ != runEnd || aheadTo_ > done; });
      // A new run may lie at lower addresses, where the old done would wrongly say that its pages
      // exist.
      if (aheadEnd_ != runEnd) runEnd = aheadEnd_, done = nullptr;
      char* const from = std::max(done, aheadFrom_);
      char* const to = aheadTo_;
      // Noted before the lock is released, so the loop does not take up the same stretch again.
      done = to;
      if (from >= to) continue;
      // The kernel may need a while to clear the pages. Holding the mutex through it would stop
      // the threads this is meant to help.
      lock.unlock();
      // errno is read at once, before lock() could change it. EINVAL means the kernel does not
      // know the request; other failures count as passing. Filling in pages leaves their contents
      // alone, so the stretch may already hold objects.
      const bool made = ::madvise(from, static_cast<size_t>(to - from), MADV_POPULATE_WRITE) == 0 || errno != EINVAL;
      lock.lock();
      // From here on AskAhead returns early and sets no new targets, so this thread just sleeps in
      // its wait.
      if (!made) noHelper_ = true;  // a system without it: the pages are made as they are used
    }
  }
  // A thread's part of a run; what is left of it when the thread ends is kept for other threads.
  struct Local {
    char* next = nullptr;
    char* end = nullptr;
    // Filled by Get with objects taken from the shared lists. Just the owning thread touches them,
    // so taking one needs no lock.
    Free* free[kClasses] = {};
    // Runs when the thread ends. Without it the unused run and the freed objects in the thread's
    // lists would be out of reach for good.
    ~Local() {
      NodeMemory& m = Instance();
      std::lock_guard<std::mutex> lock(m.mutex_);
      if (next != end) m.spare_.push_back({next, end});
      next = end = nullptr;
      for (size_t k = 0; k < kClasses; ++k)
        while (Free* f = free[k]) {
          free[k] = f->next;
          f->next = m.free_[k].load(std::memory_order_relaxed);
          m.free_[k].store(f, std::memory_order_relaxed);
        }
    }
  };
  // (the library is loaded with the program: its thread data is reached without a look-up call)
  static thread_local Local local_ __attribute__((tls_model("initial-exec")));
  // Guards the shared runs, spare_, the helper's targets and changes to the shared free lists.
  // Those list heads are atomic as well, so that Get can glance at one without the lock.
  std::mutex mutex_;
  std::atomic<Free*> free_[kClasses] = {};
  std::vector<std::pair<char*, char*>> spare_;  // runs left by threads
  // From here to end_ lies the part of the current run not yet given to any thread.
  char* next_ = nullptr;
  char* end_ = nullptr;
  size_t given_ = 0;
  std::condition_variable ahead_;
  char* runStart_ = nullptr;
  char* aheadFrom_ = nullptr;  // the helper makes the pages from here
  char* aheadTo_ = nullptr;    // up to here
  char* aheadEnd_ = nullptr;  // of the run that ends here
  bool helperStarted_ = false, noHelper_ = false;
};
thread_local NodeMemory::Local NodeMemory::local_ __attribute__((tls_model("initial-exec")));

}  // namespace

// ---- points, children and the rest of an object ------------------------------------------------

SchVertices::Block* SchVertices::Allocate(size_t bytes, uint32_t room) {
  // Callers give the size of the points or packed bytes alone; the header is added here. The test
  // on the next line has to agree with the one in Release, or a block would go back to the wrong
  // allocator.
  bytes += sizeof(Block);
  void* p = bytes <= NodeMemory::kLargest ? NodeMemory::Get(bytes) : ::operator new(bytes);
  Block* b = static_cast<Block*>(p);
  // The list stays empty until the caller has filled the block and sets the count itself.
  b->count = 0;
  // Holds the capacity together with the marks kPacked and kUnpacked, which is why callers refuse
  // capacities above kSize before they get here.
  b->room = room;
  return b;
}

// Works the size out again from room: a packed block counts its capacity in bytes, a plain one in
// points. It must come to what Allocate was given, since Put finds the free list by it.
size_t SchVertices::BytesOf(const Block* b) {
  return sizeof(Block) + (b->packed() ? b->capacity() : b->capacity() * sizeof(TLocation));
}

void SchVertices::Release(Block* b) {
  if (!b) return;
  const size_t bytes = BytesOf(b);
  if (bytes <= NodeMemory::kLargest)
    NodeMemory::Put(b, bytes);
  else
    ::operator delete(b);
}

namespace {
// Folds the sign into the lowest bit so that small steps either way make small numbers: 0, -1, 1,
// -2 become 0, 1, 2, 3. Shifting as unsigned avoids overflow.
uint32_t Zig(int32_t d) { return (static_cast<uint32_t>(d) << 1) ^ static_cast<uint32_t>(d >> 31); }
// bytes of a varint by the leading zeros of its number
constexpr uint8_t kVarintBytes[33] = {5, 5, 5, 5, 4, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 3, 3,
                                      3, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1};
// The added 1 keeps zero away from __builtin_clz, which is undefined for it, and changes no other
// length. 300 has 23 leading zeros and takes two bytes.
size_t VarintSize(uint32_t u) { return kVarintBytes[__builtin_clz(u | 1)]; }
// Writes seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes AC
// 02. Returns the place after the last byte, so calls can be chained.
uint8_t* WriteVarint(uint8_t* w, uint32_t u) {
  while (u >= 0x80) *w++ = static_cast<uint8_t>(u | 0x80), u >>= 7;
  *w++ = static_cast<uint8_t>(u);
  return w;
}
}  // namespace

// Replaces the packed block by plain points of the exact number. The list's contents stay the
// same, just their form changes, which is how a const method may do it.
SchVertices::Block* SchVertices::Unpack() const {
  const uint32_t n = p_->count;
  if (n > Block::kSize) throw std::length_error("too many points");
  // The mark kUnpacked makes Pack leave this list alone later, so a list that is edited does not
  // go back and forth between the two forms.
  Block* b = Allocate(n * sizeof(TLocation), n | Block::kUnpacked);
  TLocation* w = b->points();
  ForEach([&](TLocation v) { *w++ = v; });
  b->count = n;
  // The old block is freed after ForEach has read it through p_.
  Release(p_);
  p_ = b;
  return b;
}

namespace {
// The numbers a packed list holds for points v (see SchVertices::ForEach), each given to put(x, y).
template <class Put>
void PackedSteps(const TLocation* v, uint32_t n, Put&& put) {
  // The first two points are given as steps from the one before, starting at the origin; from the
  // third on, it is the change of the step. (100, 0), (110, 0), (120, 5) give 200 0, 20 0 and 0
  // 10, so evenly spaced points take a byte a number.
  uint32_t px = 0, py = 0, dx = 0, dy = 0;
  for (uint32_t i = 0; i < n; ++i) {
    // Unsigned differences wrap instead of overflowing, and adding the steps up again wraps back
    // to the same coordinate.
    const uint32_t sx = static_cast<uint32_t>(v[i].X) - px, sy = static_cast<uint32_t>(v[i].Y) - py;
    if (i >= 2)
      put(Zig(static_cast<int32_t>(sx - dx)), Zig(static_cast<int32_t>(sy - dy)));
    else
      put(Zig(static_cast<int32_t>(sx)), Zig(static_cast<int32_t>(sy)));
    dx = sx, dy = sy;
    px = static_cast<uint32_t>(v[i].X), py = static_cast<uint32_t>(v[i].Y);
  }
}
}  // namespace

// Replaces plain points by a varint list where that takes less memory. It first rules out hopeless
// lists by an estimate, then packs into a scratch buffer, and gives up without a trace if the real
// size saves nothing.
void SchVertices::Pack() {
  // Nothing to do for an empty list, a packed one, or one that had to be unpacked before.
  if (!p_ || p_->room & (Block::kPacked | Block::kUnpacked)) return;
  const uint32_t n = p_->count;
  const TLocation* v = p_->points();
  // the first point whole, then at least a byte a number: where even that saves no step of eight
  // bytes (lines of two points, mostly), there is nothing to pack
  const size_t raw = (BytesOf(p_) + 7) / 8;
  // The test for zero has to come first, as n - 1 would wrap for an empty list.
  if (n == 0 || (sizeof(Block) + VarintSize(Zig(v[0].X)) + VarintSize(Zig(v[0].Y)) + 2 * (n - 1) + 7) / 8 >= raw) return;
  // One buffer a thread, kept at the size of the longest list so far, so that packing many lists
  // does not allocate for each.
  thread_local std::vector<uint8_t> scratch;
  if (scratch.size() < 10 * size_t(n)) scratch.resize(10 * size_t(n));  // five bytes a number at most
  uint8_t* w = scratch.data();
  // The inner call writes x and returns where y goes, so the pairs lie in the order x, y.
  PackedSteps(v, n, [&](uint32_t x, uint32_t y) { w = WriteVarint(WriteVarint(w, x), y); });
  const size_t bytes = static_cast<size_t>(w - scratch.data());
  // blocks come in steps of eight bytes: packed only where that saves a step
  if ((sizeof(Block) + bytes + 7) / 8 >= raw || bytes > Block::kSize) return;
  // The room is exactly the bytes used; a packed list has no space to grow and is unpacked before
  // a change.
  Block* b = Allocate(bytes, static_cast<uint32_t>(bytes) | Block::kPacked);
  std::memcpy(b->bytes(), scratch.data(), bytes);
  b->count = n;
  // v points into the old block, so it can be let go just now that the points have been written
  // elsewhere.
  Release(p_);
  p_ = b;
}

void SchVertices::CopyFrom(const SchVertices& o) {
  // Plain points go through assign, which makes a block of just the right size. A new block made
  // there carries no kUnpacked mark, so a copy may be packed even if its source may not.
  if (!o.p_ || !o.p_->packed()) {
    assign(o.p_ ? o.p_->points() : nullptr, o.p_ ? o.p_->points() + o.p_->count : nullptr);
    return;
  }
  // A packed list is copied byte for byte, without decoding, its marks included. The new block is
  // complete before the old one is released, so a failed allocation leaves this list as it was.
  Block* b = Allocate(o.p_->capacity(), o.p_->room);
  std::memcpy(b->bytes(), o.p_->bytes(), o.p_->capacity());
  b->count = o.p_->count;
  Release(p_);
  p_ = b;
}

void SchVertices::Reserve(size_t capacity) {
  // Capacity is counted in points below, which makes sense for plain points alone, so a packed
  // list is opened first.
  if (p_) Raw();
  // Room is never given back here; a smaller wish leaves the block in place.
  if (capacity <= (p_ ? p_->capacity() : 0)) return;
  if (capacity > Block::kSize) throw std::length_error("too many points");
  // The kUnpacked mark moves to the larger block; without it a list under edit would become open
  // to Pack again because it grew.
  Block* b = Allocate(capacity * sizeof(TLocation), static_cast<uint32_t>(capacity) | (p_ ? p_->room & Block::kUnpacked : 0));
  if (p_) {
    std::copy(p_->points(), p_->points() + p_->count, b->points());
    b->count = p_->count;
  }
  Release(p_);
  p_ = b;
}

// The points must not come from this list's own block unless its capacity equals their number:
// otherwise that block is released before the copy. An empty range, two nulls included, clears the
// list.
void SchVertices::assign(const TLocation* first, const TLocation* last) {
  const size_t n = static_cast<size_t>(last - first);
  if (n == 0) {
    Release(p_);
    p_ = nullptr;
    return;
  }
  if (n > Block::kSize) throw std::length_error("too many points");
  // A block is reused when it fits exactly, so lists set this way carry no spare room.
  if (!p_ || p_->packed() || p_->capacity() != n) {
    Block* b = Allocate(n * sizeof(TLocation), static_cast<uint32_t>(n));
    Release(p_);
    p_ = b;
  }
  std::copy(first, last, p_->points());
  p_->count = static_cast<uint32_t>(n);
}

void SchVertices::resize(size_t count, TLocation fill) {
  // An empty list holds no block at all, which is the state the other methods test for with p_.
  if (count == 0) {
    Release(p_);
    p_ = nullptr;
    return;
  }
  const size_t n = size();
  if (p_) Raw();
  // Making the list shorter changes just the count; the block keeps its size and the points beyond
  // the count are ignored.
  if (count > n) {
    // made to measure: points are set once they are counted
    if (!p_ || count > p_->capacity()) {
      if (count > Block::kSize) throw std::length_error("too many points");
      Block* b = Allocate(count * sizeof(TLocation), static_cast<uint32_t>(count) | (p_ ? p_->room & Block::kUnpacked : 0));
      if (p_) std::copy(p_->points(), p_->points() + n, b->points());
      Release(p_);
      p_ = b;
    }
    // The new points get the fill value before the count below takes them in, so no unset point is
    // ever part of the list.
    std::fill(p_->points() + n, p_->points() + count, fill);
  }
  p_->count = static_cast<uint32_t>(count);
}

void SchVertices::push_back(TLocation v) {
  const size_t n = size();
  if (p_) Raw();
  // Grows to 4 points first and then doubles: 4, 8, 16. A list made to measure with 5 points goes
  // to 10. Reserve also provides the block when there was none.
  if (n == (p_ ? p_->capacity() : 0)) Reserve(std::max<size_t>(4, 2 * n));
  p_->points()[n] = v;
  p_->count = static_cast<uint32_t>(n + 1);
}

// The sized form of operator delete passes on the class's size, which Put needs to find the right
// free list.
void* SchMore::operator new(size_t size) { return NodeMemory::Get(size); }
void SchMore::operator delete(void* p, size_t size) { NodeMemory::Put(p, size); }
void* SchChildren::List::operator new(size_t size) { return NodeMemory::Get(size); }
void SchChildren::List::operator delete(void* p, size_t size) { NodeMemory::Put(p, size); }

SchChildren::~SchChildren() { delete p_; }

void SchChildren::clear() {
  delete p_;
  p_ = nullptr;
}

const SchChildren::List& SchChildren::Empty() {
  static const List e;
  return e;
}

// The extra record is copied, not shared, so the two objects change independently. The owner comes
// along as it is, although no container has taken in the copy.
SchData::SchData(const SchData& o)
    : more_(o.more_ ? new SchMore(*o.more_) : nullptr),
      owner(o.owner),
      vertices(o.vertices),
      children(o.children),
      location(o.location),
      color(o.color),
      areaColor(o.areaColor),
      kind(o.kind),
      lineWidth(o.lineWidth),
      lineStyle(o.lineStyle),
      orientation(o.orientation),
      selected(o.selected),
      solid(o.solid),
      ownerPartId(o.ownerPartId) {}

SchData& SchData::operator=(const SchData& o) {
  if (this == &o) return *this;
  AssignFields(o);
  children = o.children;
  return *this;
}

// Copies all but the children, which lets Clone take over the values and then build children of
// its own.
void SchData::AssignFields(const SchData& o) {
  if (this == &o) return;
  // Made before the old record goes, so that a failed allocation leaves the object whole.
  SchMore* m = o.more_ ? new SchMore(*o.more_) : nullptr;
  delete more_;
  more_ = m;
  owner = o.owner;
  vertices = o.vertices;
  location = o.location;
  color = o.color, areaColor = o.areaColor;
  kind = o.kind;
  lineWidth = o.lineWidth, lineStyle = o.lineStyle, orientation = o.orientation;
  selected = o.selected, solid = o.solid;
  ownerPartId = o.ownerPartId;
}

SchData::~SchData() { delete more_; }

// Overwrites the pointer without looking at it, so it may be called just when there is no record
// yet; a second call would lose the first.
SchMore& SchData::MakeMore() { return *(more_ = new SchMore); }

const SchMore& SchData::Defaults() {
  static const SchMore d;
  return d;
}

namespace {

// What an object of the interfaces I... keeps after its data.
struct NoTail {};
// Interfaces without a line below keep nothing after the common data; for them radius(), text()
// and the like use the extra record instead.
template <class... I>
struct TailFor {
  using type = NoTail;
};
// The match is on the exact interface list, not on inheritance: a kind whose interface derives
// from ISch_Label still needs its own line to get the text tail.
template <> struct TailFor<ISch_Arc> { using type = SchArcTail; };
template <> struct TailFor<ISch_EllipticalArc> { using type = SchArcTail; };
template <> struct TailFor<ISch_Pie> { using type = SchArcTail; };
template <> struct TailFor<ISch_Ellipse> { using type = SchEllipseTail; };
template <> struct TailFor<ISch_Label> { using type = SchTextTail; };
template <> struct TailFor<ISch_NetLabel> { using type = SchTextTail; };
template <> struct TailFor<ISch_Parameter> { using type = SchTextTail; };
template <> struct TailFor<ISch_Designator> { using type = SchTextTail; };

// An object made with the interfaces I...: each method the interfaces declare is the object's own.
template <class... I>
class SchNode final : public I..., public SchObject {
 public:
  // An empty tail takes no room thanks to the attribute; the size check below relies on it.
  [[no_unique_address]] typename TailFor<I...>::type tail;

  static void* operator new(size_t size) { return NodeMemory::Get(size); }
  static void operator delete(void* p, size_t size) { NodeMemory::Put(p, size); }

  // The interfaces come with their own QueryInterface, AddRef and Release. These overrides send
  // them all to the one set in SchObject, so an object has a single count whichever interface is
  // used.
  HRESULT QueryInterface(const win::GUID& iid, void** out) override { return SchObject::QueryInterface(iid, out); }
  win::ULONG AddRef() override { return SchObject::AddRef(); }
  win::ULONG Release() override { return SchObject::Release(); }
#define HOST_SCH_FORWARD(name, parameters, arguments) \
  HRESULT name parameters { return SchObject::name arguments; }
  // Writes one override for each method in the list, each handing over to the SchObject method of
  // the same name. A method added to an interface has to be added to that list too, or the node
  // stays abstract.
  HOST_SCH_METHODS(HOST_SCH_FORWARD)
#undef HOST_SCH_FORWARD
};

// The many objects stay small: one table pointer and the data.
static_assert(sizeof(SchNode<ISch_Polyline>) == 72);
// An arc carries 24 bytes more than a polyline: two angles of eight bytes and two radii of four. A
// field added to the common data makes these checks fail.
static_assert(sizeof(SchNode<ISch_Arc>) == 96);

// The interfaces of each kind: one chain, and for a sheet its connectivity beside it.
enum Shape : uint8_t {
  kGraphical, kRectangle, kRoundRectangle, kLine, kEllipse, kArc, kEllipticalArc, kPie, kPolyline, kWire, kBus,
  kPolygon, kLabel, kNetLabel, kParameter, kDesignator, kJunction, kPin, kComponent, kLib, kSheet
};

// Kinds without an interface of their own become kGraphical. Create and Clone store the result in
// the object, and later casts and the final delete go by it.
Shape ShapeOf(int32_t kind) {
  switch (kind) {
    case eRectangle: return kRectangle;
    case eRoundRectangle: return kRoundRectangle;
    case eLine: return kLine;
    case eEllipse: return kEllipse;
    case eArc: return kArc;
    case eEllipticalArc: return kEllipticalArc;
    case ePie: return kPie;
    case ePolyline: return kPolyline;
    case eWire: return kWire;
    case eBus: return kBus;
    case ePolygon: return kPolygon;
    case eLabel: return kLabel;
    case eNetLabel: return kNetLabel;
    case eParameter: return kParameter;
    case eDesignator: return kDesignator;
    case eJunction: return kJunction;
    case ePin: return kPin;
    case eSchComponent: return kComponent;
    case eSchLib: return kLib;
    case eSheet: return kSheet;
    default: return kGraphical;
  }
}

// Carries a node type as a value, so a lambda can learn the type without an object being made.
template <class N>
struct Tag {
  using Node = N;
};

// f(Tag<node type>) for the shape.
template <class F>
decltype(auto) ForShape(uint8_t shape, F&& f) {
  // The one place where a stored shape number turns into a C++ type. It must list the same types
  // for making, casting and deleting, and f has to return the same type in each branch.
  switch (shape) {
    case kRectangle: return f(Tag<SchNode<ISch_Rectangle>>());
    case kRoundRectangle: return f(Tag<SchNode<ISch_RoundRectangle>>());
    case kLine: return f(Tag<SchNode<ISch_Line>>());
    case kEllipse: return f(Tag<SchNode<ISch_Ellipse>>());
    case kArc: return f(Tag<SchNode<ISch_Arc>>());
    case kEllipticalArc: return f(Tag<SchNode<ISch_EllipticalArc>>());
    case kPie: return f(Tag<SchNode<ISch_Pie>>());
    case kPolyline: return f(Tag<SchNode<ISch_Polyline>>());
    case kWire: return f(Tag<SchNode<ISch_Wire>>());
    case kBus: return f(Tag<SchNode<ISch_Bus>>());
    case kPolygon: return f(Tag<SchNode<ISch_Polygon>>());
    case kLabel: return f(Tag<SchNode<ISch_Label>>());
    case kNetLabel: return f(Tag<SchNode<ISch_NetLabel>>());
    case kParameter: return f(Tag<SchNode<ISch_Parameter>>());
    case kDesignator: return f(Tag<SchNode<ISch_Designator>>());
    case kJunction: return f(Tag<SchNode<ISch_Junction>>());
    case kPin: return f(Tag<SchNode<ISch_Pin>>());
    case kComponent: return f(Tag<SchNode<ISch_Component>>());
    case kLib: return f(Tag<SchNode<ISch_Lib>>());
    case kSheet: return f(Tag<SchNode<ISch_Lib, ISch_SheetConnectivity>>());
    default: return f(Tag<SchNode<ISch_GraphicalObject>>());
  }
}

// A new object with the interfaces of its kind.
SchObject* NewObject(int32_t kind) {
  // The return type is spelled out because each branch makes a different pointer type, and
  // ForShape needs one.
  return ForShape(ShapeOf(kind), [](auto tag) -> SchObject* { return new typename decltype(tag)::Node; });
}

}  // namespace

template <class F>
decltype(auto) SchObject::WithShape(F&& f) {
  // Casts this to its real node type. Nothing checks the cast at run time: it holds because shape_
  // was set from the same kind that chose the node in NewObject.
  return ForShape(shape_, [&](auto tag) -> decltype(auto) {
    return f(static_cast<typename decltype(tag)::Node*>(this));
  });
}

// Gives the object as interface T, or null if its node type does not derive from T. The cast moves
// the pointer to where that interface lies in the node. No reference is added. The instantiations
// below let other source files use it.
template <class T>
T* SchObject::As() {
  return WithShape([](auto* node) -> T* {
    if constexpr (std::is_base_of_v<T, std::remove_pointer_t<decltype(node)>>)
      return static_cast<T*>(node);
    else
      return nullptr;
  });
}

// every interface an object can be asked for by type
template ISch_BasicContainer* SchObject::As<ISch_BasicContainer>();
template ISch_GraphicalObject* SchObject::As<ISch_GraphicalObject>();
template ISch_ParametrizedGroup* SchObject::As<ISch_ParametrizedGroup>();
template ISch_Document* SchObject::As<ISch_Document>();
template ISch_Lib* SchObject::As<ISch_Lib>();
template ISch_SheetConnectivity* SchObject::As<ISch_SheetConnectivity>();
template ISch_Rectangle* SchObject::As<ISch_Rectangle>();
template ISch_RoundRectangle* SchObject::As<ISch_RoundRectangle>();
template ISch_Line* SchObject::As<ISch_Line>();
template ISch_Ellipse* SchObject::As<ISch_Ellipse>();
template ISch_Arc* SchObject::As<ISch_Arc>();
template ISch_EllipticalArc* SchObject::As<ISch_EllipticalArc>();
template ISch_Pie* SchObject::As<ISch_Pie>();
template ISch_Polyline* SchObject::As<ISch_Polyline>();
template ISch_Wire* SchObject::As<ISch_Wire>();
template ISch_Bus* SchObject::As<ISch_Bus>();
template ISch_Polygon* SchObject::As<ISch_Polygon>();
template ISch_Label* SchObject::As<ISch_Label>();
template ISch_NetLabel* SchObject::As<ISch_NetLabel>();
template ISch_ComplexText* SchObject::As<ISch_ComplexText>();
template ISch_Parameter* SchObject::As<ISch_Parameter>();
template ISch_Designator* SchObject::As<ISch_Designator>();
template ISch_Junction* SchObject::As<ISch_Junction>();
template ISch_Pin* SchObject::As<ISch_Pin>();
template ISch_Component* SchObject::As<ISch_Component>();

// Works for any node because each one derives from ISch_GraphicalObject. QueryInterface hands out
// this pointer for IUnknown as well, so comparing those tells whether two pointers mean the same
// object. Adds no reference.
ISch_GraphicalObject* SchObject::Face() {
  return WithShape([](auto* node) -> ISch_GraphicalObject* { return node; });
}

template <class Tail>
Tail* SchObject::TailAs() const {
  // WithShape exists for non-const objects alone, hence the cast. Null means this kind keeps no
  // such tail and the caller has to look in the extra record.
  return const_cast<SchObject*>(this)->WithShape([](auto* node) -> Tail* {
    if constexpr (std::is_same_v<decltype(node->tail), Tail>)
      return &node->tail;
    else
      return nullptr;
  });
}

void SchObject::CopyTail(const SchObject& from) {
  WithShape([&](auto* node) {
    using Node = std::remove_pointer_t<decltype(node)>;
    // Holds for two objects of the same shape, as the cast of from is not checked. Clone meets
    // this by making the copy from its own kind.
    node->tail = static_cast<const Node&>(from).tail;
  });
}

// Kinds with a text tail keep the text there, others in the extra record. Reader and writer must
// use the same order, or a value written would not be found again.
SchText& SchObject::text() {
  if (SchTextTail* t = TailAs<SchTextTail>()) return t->text;
  return more().text;
}
const SchText& SchObject::text() const {
  if (SchTextTail* t = TailAs<SchTextTail>()) return t->text;
  return Rare().text;
}
int32_t& SchObject::fontId() {
  if (SchTextTail* t = TailAs<SchTextTail>()) return t->fontId;
  return more().fontId;
}
int32_t SchObject::fontId() const {
  if (SchTextTail* t = TailAs<SchTextTail>()) return t->fontId;
  return Rare().fontId;
}
double& SchObject::startAngle() {
  if (SchArcTail* t = TailAs<SchArcTail>()) return t->startAngle;
  return more().startAngle;
}
double SchObject::startAngle() const {
  if (SchArcTail* t = TailAs<SchArcTail>()) return t->startAngle;
  return Rare().startAngle;
}
double& SchObject::endAngle() {
  if (SchArcTail* t = TailAs<SchArcTail>()) return t->endAngle;
  return more().endAngle;
}
double SchObject::endAngle() const {
  if (SchArcTail* t = TailAs<SchArcTail>()) return t->endAngle;
  return Rare().endAngle;
}
int32_t& SchObject::radius() {
  // Two kinds of tail have radii, so both are tried before the extra record. A round thing without
  // either still gets a place for its value.
  if (SchArcTail* t = TailAs<SchArcTail>()) return t->radius;
  if (SchEllipseTail* t = TailAs<SchEllipseTail>()) return t->radius;
  return more().radius;
}
int32_t SchObject::radius() const {
  if (SchArcTail* t = TailAs<SchArcTail>()) return t->radius;
  if (SchEllipseTail* t = TailAs<SchEllipseTail>()) return t->radius;
  return Rare().radius;
}
int32_t& SchObject::radius2() {
  if (SchArcTail* t = TailAs<SchArcTail>()) return t->radius2;
  if (SchEllipseTail* t = TailAs<SchEllipseTail>()) return t->radius2;
  return more().radius2;
}
int32_t SchObject::radius2() const {
  if (SchArcTail* t = TailAs<SchArcTail>()) return t->radius2;
  if (SchEllipseTail* t = TailAs<SchEllipseTail>()) return t->radius2;
  return Rare().radius2;
}

// Relaxed order is enough: the number guards no other data.
SchObject::SchObject() { MyLiveSlot().n.fetch_add(1, std::memory_order_relaxed); }

SchObject::~SchObject() {
  // A child may live on if someone else holds a reference to it; its plain owner pointer would
  // then lead to freed memory.
  for (auto& c : children)
    if (c) c->owner = nullptr;
  MyLiveSlot().n.fetch_sub(1, std::memory_order_relaxed);
}

// While other threads make or release objects, the slots are read at slightly different moments,
// so the sum is exact just when they are at rest.
int64_t SchObject::LiveCount() {
  int64_t n = 0;
  for (const LiveSlot& s : g_live) n += s.n.load();
  return n;
}

SchPtr SchObject::Create(int32_t kind, bool withParts) {
  SchPtr p(NewObject(kind));
  p->kind = kind;
  // Must be right before the last reference can go, because Release chooses the type to delete by
  // it.
  p->shape_ = ShapeOf(kind);
  switch (kind) {
    case eSchComponent: {
      // A reader that brings its own children asks for the bare component, so that they are not
      // there twice.
      if (!withParts) break;
      SchPtr d = Create(eDesignator);
      d->more().name = u"Designator";
      SchPtr c = Create(eParameter);
      // CommentChild finds the comment by this very name, so the two have to stay the same.
      c->more().name = u"Comment";
      p->Add(d.get());
      p->Add(c.get());
      p->more().changed = false;
      break;
    }
    case eLabel:
    case eNetLabel:
    case eDesignator:
    case eParameter:
      p->color = 0x800000;  // blue text
      break;
    case eWire:
      p->color = 0x800000;
      break;
    case eBus:
      p->color = 0x800000;
      p->lineWidth = eMedium;
      break;
    case eJunction:
      // Colours carry blue in the highest byte, so this is dark red, where 0x800000 above is dark
      // blue.
      p->color = 0x000080;
      break;
    case eSheet:
    case eSchLib:
      p->color = 0;
      p->areaColor = 0xD5FFFF;  // the sheet's pale yellow
      p->ownerPartId = -1;
      break;
    default:
      break;
  }
  return p;
}

// Copies the whole tree below the object, children of children included. The copy stands alone: it
// has no owner and starts without any outside reference but the one returned.
SchPtr SchObject::Clone() const {
  SchPtr p(NewObject(kind));
  p->shape_ = ShapeOf(kind);
  // Plain assignment would take over the list of children as well; here these are cloned one by
  // one below.
  p->AssignFields(*this);
  p->CopyTail(*this);
  p->owner = nullptr;
  if (!children.empty()) p->children.reserve(children.size());
  for (const auto& c : children) {
    SchPtr cc = c->Clone();
    // Linked by hand rather than through Add, which would search for a former owner and a document
    // to mark for each child.
    cc->owner = p.get();
    p->children.push_back(cc);
  }
  return p;
}

// The object itself if it is a document, else the nearest one above it, or null for a tree not yet
// placed in one.
SchObject* SchObject::Document() {
  SchObject* o = this;
  while (o && !o->IsDocument()) o = o->owner;
  return o;
}

SchObject* SchObject::DesignatorChild() const {
  for (const auto& c : children)
    if (c->kind == eDesignator) return c.get();
  return nullptr;
}

// Looks at direct children and needs both the kind and the name to match; a comment parameter that
// was renamed is no longer found.
SchObject* SchObject::CommentChild() const {
  for (const auto& c : children)
    if (c->kind == eParameter && c->more().name == u"Comment") return c.get();
  return nullptr;
}

void SchObject::MarkDocumentChanged() {
  // Objects outside a document have nothing to mark, so changes to them pass silently.
  if (SchObject* d = Document()) d->more().changed = true;
}

void SchObject::Add(SchObject* child) {
  // Holds the child while it changes hands: the old owner's reference goes in Remove, and it may
  // have been the last.
  SchPtr keep(child);
  // An object has one owner at a time. Adding it to the owner it already has moves it to the end
  // of the list. Callers must have ruled out null and cycles, as Insert does.
  if (child->owner) child->owner->Remove(child);
  child->owner = this;
  children.push_back(keep);
  MarkDocumentChanged();
}

bool SchObject::Remove(SchObject* child) {
  auto it = std::find_if(children.begin(), children.end(), [&](const SchPtr& p) { return p.get() == child; });
  if (it == children.end()) return false;
  // Keeps the child alive until the end of this method, so owner can be cleared after the list has
  // let go. Without another reference it is freed on return.
  SchPtr keep = *it;
  children.erase(it);
  child->owner = nullptr;
  MarkDocumentChanged();
  return true;
}

int32_t SchObject::SheetWidth() const {
  if (kind == eSchLib) return kLibraryExtent;
  const SchMore& m = Rare();
  return m.useCustomSheet ? m.customWidth : SheetStyleSize(m.sheetStyle).width;
}

int32_t SchObject::SheetHeight() const {
  if (kind == eSchLib) return kLibraryExtent;
  const SchMore& m = Rare();
  return m.useCustomSheet ? m.customHeight : SheetStyleSize(m.sheetStyle).height;
}

// Finds the object behind an interface pointer by a private id. A pointer to someone else's
// implementation does not know the id and gives null. The result carries no reference, so it must
// not be released.
SchObject* SchObject::From(win::IUnknown* unknown) {
  if (!unknown) return nullptr;
  void* self = nullptr;
  if (unknown->QueryInterface(IID_SchObjectSelf, &self) != win::S_OK) return nullptr;
  return static_cast<SchObject*>(self);
}

HRESULT SchObject::QueryInterface(const win::GUID& iid, void** out) {
  if (!out) return win::E_POINTER;
  *out = nullptr;
  if (iid == IID_SchObjectSelf) {
    *out = this;
    return win::S_OK;
  }
  // Both the kind and the type are asked below, as the type alone says too much: a sheet's node
  // derives from ISch_Lib, yet a sheet asked for ISch_Lib is refused because its kind is not
  // eSchLib.
  const bool doc = IsDocument();
  void* p = nullptr;
  if (iid == win::IID_of<win::IUnknown> || iid == win::IID_of<ISch_BasicContainer> ||
      iid == win::IID_of<ISch_GraphicalObject>)
    p = Face();
  else if (iid == win::IID_of<ISch_ParametrizedGroup> && (doc || kind == eSchComponent))
    p = As<ISch_ParametrizedGroup>();
  else if (iid == win::IID_of<ISch_Document> && doc)
    p = As<ISch_Document>();
  else if (iid == win::IID_of<ISch_Lib> && kind == eSchLib)
    p = As<ISch_Lib>();
  else if (iid == win::IID_of<ISch_SheetConnectivity> && kind == eSheet)
    p = As<ISch_SheetConnectivity>();
  else if (iid == win::IID_of<ISch_Rectangle> && In(kind, {eRectangle, eRoundRectangle}))
    p = As<ISch_Rectangle>();
  else if (iid == win::IID_of<ISch_RoundRectangle> && kind == eRoundRectangle)
    p = As<ISch_RoundRectangle>();
  else if (iid == win::IID_of<ISch_Line> && kind == eLine)
    p = As<ISch_Line>();
  else if (iid == win::IID_of<ISch_Ellipse> && kind == eEllipse)
    p = As<ISch_Ellipse>();
  else if (iid == win::IID_of<ISch_Arc> && In(kind, {eArc, eEllipticalArc, ePie}))
    p = As<ISch_Arc>();
  else if (iid == win::IID_of<ISch_EllipticalArc> && kind == eEllipticalArc)
    p = As<ISch_EllipticalArc>();
  else if (iid == win::IID_of<ISch_Pie> && kind == ePie)
    p = As<ISch_Pie>();
  else if (iid == win::IID_of<ISch_Polyline> && In(kind, {ePolyline, eWire, eBus}))
    p = As<ISch_Polyline>();
  else if (iid == win::IID_of<ISch_Wire> && kind == eWire)
    p = As<ISch_Wire>();
  else if (iid == win::IID_of<ISch_Bus> && kind == eBus)
    p = As<ISch_Bus>();
  else if (iid == win::IID_of<ISch_Polygon> && kind == ePolygon)
    p = As<ISch_Polygon>();
  else if (iid == win::IID_of<ISch_Label> && In(kind, {eLabel, eNetLabel, eDesignator, eParameter}))
    p = As<ISch_Label>();
  else if (iid == win::IID_of<ISch_NetLabel> && kind == eNetLabel)
    p = As<ISch_NetLabel>();
  else if (iid == win::IID_of<ISch_ComplexText> && In(kind, {eDesignator, eParameter}))
    p = As<ISch_ComplexText>();
  else if (iid == win::IID_of<ISch_Parameter> && In(kind, {eDesignator, eParameter}))
    p = As<ISch_Parameter>();
  else if (iid == win::IID_of<ISch_Designator> && kind == eDesignator)
    p = As<ISch_Designator>();
  else if (iid == win::IID_of<ISch_Junction> && kind == eJunction)
    p = As<ISch_Junction>();
  else if (iid == win::IID_of<ISch_Pin> && kind == ePin)
    p = As<ISch_Pin>();
  else if (iid == win::IID_of<ISch_Component> && kind == eSchComponent)
    p = As<ISch_Component>();
  // Reached for an unknown id and for one this kind does not offer; *out is null by then.
  if (!p) return win::E_NOINTERFACE;
  *out = p;
  AddRef();
  return win::S_OK;
}

win::ULONG SchObject::AddRef() { return ++refs_; }

win::ULONG SchObject::Release() {
  win::ULONG r = --refs_;
  // The object is deleted as its real node type, which runs the tail's destructor and gives Put
  // the true size.
  if (r == 0) WithShape([](auto* node) { delete node; });
  return r;
}

// Names the interface a call is recorded under. Methods declared by one interface are found by
// name; those shared by several kinds, such as GetLineWidth, go by the object, so a wire gives
// "ISch_Wire".
const char* SchObject::InterfaceName(const char* method) const {
  struct Entry {
    const char* iface;
    std::initializer_list<const char*> methods;
  };
  static const Entry table[] = {
      {"ISch_BasicContainer",
       {"GetObjectId", "AddSchObject", "RemoveSchObject", "CreateIterator", "DestroyIterator", "GetOwner"}},
      {"ISch_GraphicalObject",
       {"GetLocation", "SetLocation", "GetColor", "SetColor", "GetAreaColor", "SetAreaColor", "GetOwnerPartId",
        "SetOwnerPartId", "GetOwnerPartDisplayMode", "SetOwnerPartDisplayMode", "GetSelection", "SetSelection",
        "RotateBy90", "MoveBy"}},
      {"ISch_Label", {"GetText", "SetText", "GetFontId", "SetFontId"}},
      {"ISch_ComplexText", {"GetTextOption", "SetTextOption"}},
      {"ISch_Parameter", {"GetParameterOption", "SetParameterOption"}},
      {"ISch_Junction", {"GetSize", "SetSize"}},
      {"ISch_Pin",
       {"GetPinLength", "SetPinLength", "GetOuterSymbol", "SetOuterSymbol", "GetInnerSymbol", "SetInnerSymbol",
        "GetElectricalType", "SetElectricalType"}},
      {"ISch_Component",
       {"GetLibraryName", "SetLibraryName", "GetComment", "GetUniqueId", "SetUniqueId", "GetComponentOption",
        "SetComponentOption", "GetPartCount", "SetPartCount", "GetCurrentPartId", "SetCurrentPartId",
        "GetDisplayMode", "SetDisplayMode"}},
      {"ISch_Document",
       {"GetFileName", "GetSheetSizeX", "GetSheetSizeY", "GetSheetStyle", "SetSheetStyle", "GetUseCustomSheet",
        "SetUseCustomSheet", "GetCustomSheetWidth", "SetCustomSheetWidth", "GetCustomSheetHeight",
        "SetCustomSheetHeight", "GetExtentX", "GetExtentY", "GetTitleBlockOn", "SetTitleBlockOn",
        "GetReferenceZonesOn", "SetReferenceZonesOn", "GetBorderOn", "SetBorderOn", "GetShowTemplateGraphics",
        "SetShowTemplateGraphics", "GetDisplayOption", "SetDisplayOption", "RefreshGraphics"}},
      {"ISch_Lib",
       {"AddComponent", "RemoveComponent", "GetLockState", "SetLockState", "CreateLibraryIterator",
        "GetComponentCount"}},
      {"ISch_SheetConnectivity", {"GetConnectionsA", "GetConnectionsB"}},
  };
  // Built once, on the first call, since the lookup runs with nearly each recorded call. The keys
  // are views of string literals, which live as long as the program.
  static const std::unordered_map<std::string_view, const char*> byMethod = [] {
    std::unordered_map<std::string_view, const char*> index;
    for (const Entry& e : table)
      for (const char* x : e.methods) index.emplace(x, e.iface);
    return index;
  }();
  if (auto it = byMethod.find(method); it != byMethod.end()) return it->second;
  // Methods that several kinds declare carry the kind's own interface.
  switch (kind) {
    case eRectangle: return "ISch_Rectangle";
    case eRoundRectangle: return "ISch_RoundRectangle";
    case eLine: return "ISch_Line";
    case eEllipse: return "ISch_Ellipse";
    case eArc: return "ISch_Arc";
    case eEllipticalArc: return "ISch_EllipticalArc";
    case ePie: return "ISch_Pie";
    case ePolygon: return "ISch_Polygon";
    case ePolyline: return "ISch_Polyline";
    case eWire: return "ISch_Wire";
    case eBus: return "ISch_Bus";
    case eLabel: return "ISch_Label";
    case eNetLabel: return "ISch_NetLabel";
    case eDesignator: return "ISch_Designator";
    case eParameter: return "ISch_Parameter";
    case ePin: return "ISch_Pin";
    default: return "ISch_GraphicalObject";
  }
}

// ---- ISch_BasicContainer ----------------------------------------------------------------------

HRESULT SchObject::GetObjectId(int32_t& k) {
  if (HRESULT hr = Rec(InterfaceOf("GetObjectId"), "GetObjectId")) return hr;
  k = kind;
  return win::S_OK;
}

HRESULT SchObject::AddSchObject(ISch_BasicContainer* object) {
  if (HRESULT hr = Rec(InterfaceOf("AddSchObject"), "AddSchObject", static_cast<const void*>(object))) return hr;
  return Insert(SchObject::From(object));
}

// Holds the checks apart from the recording, so that AddSchObject and AddComponent share them and
// still record one call each.
HRESULT SchObject::Insert(SchObject* o) {
  // A null comes from From for a foreign object. Documents cannot be put into anything, and an
  // object not into itself.
  if (!o || o->IsDocument() || o == this) return win::E_INVALIDARG;
  if (!IsDocument() && kind != eSchComponent) return win::E_FAIL;
  // Refuses an object that already contains this one. Such a ring would keep itself alive by its
  // references, and the walks over children would not end.
  for (SchObject* a = owner; a; a = a->owner)
    if (a == o) return win::E_INVALIDARG;
  // The lock covers components alone; other objects can still be added to a locked library.
  if (kind == eSchLib && Rare().locked && o->kind == eSchComponent) return win::E_ACCESSDENIED;
  Add(o);
  return win::S_OK;
}

HRESULT SchObject::RemoveSchObject(ISch_BasicContainer* object) {
  if (HRESULT hr = Rec(InterfaceOf("RemoveSchObject"), "RemoveSchObject", static_cast<const void*>(object))) return hr;
  return Take(SchObject::From(object));
}

HRESULT SchObject::Take(SchObject* o) {
  if (!o) return win::E_INVALIDARG;
  if (kind == eSchLib && Rare().locked && o->kind == eSchComponent) return win::E_ACCESSDENIED;
  // Remove looks among the direct children, so an object deeper in the tree is refused even though
  // it belongs to this container.
  return Remove(o) ? win::S_OK : win::E_INVALIDARG;
}

HRESULT SchObject::CreateIterator(ISch_Iterator** iterator) {
  if (HRESULT hr = Rec(InterfaceOf("CreateIterator"), "CreateIterator")) return hr;
  if (!iterator) return win::E_POINTER;
  auto* it = new SchIterator(this);
  // The iterator starts at zero references; this is the caller's.
  it->AddRef();
  *iterator = it;
  return win::S_OK;
}

HRESULT SchObject::DestroyIterator(ISch_Iterator* iterator) {
  if (HRESULT hr = Rec(InterfaceOf("DestroyIterator"), "DestroyIterator", static_cast<const void*>(iterator))) return hr;
  auto& v = Iterators();
  // Compares addresses without calling through the pointer, so one that is no iterator of ours
  // does no harm. The iterator stays listed until its last Release, so a second call succeeds as
  // well.
  auto found = std::find_if(v.begin(), v.end(), [&](SchIterator* p) { return p == iterator; });
  if (found == v.end()) return win::E_INVALIDARG;
  (*found)->Destroy();
  return win::S_OK;
}

HRESULT SchObject::GetOwner(ISch_BasicContainer** o) {
  if (HRESULT hr = Rec(InterfaceOf("GetOwner"), "GetOwner")) return hr;
  if (!o) return win::E_POINTER;
  *o = nullptr;
  // An object at the top of its tree answers S_OK with null.
  if (owner) {
    *o = owner->Face();
    (*o)->AddRef();
  }
  return win::S_OK;
}

// ---- ISch_GraphicalObject ---------------------------------------------------------------------

#define SCH_GET(Method, Type, field)                                  \
  HRESULT SchObject::Method(Type& v) {                                 \
    if (HRESULT hr = Rec(InterfaceOf(#Method), #Method)) return hr;    \
    v = field;                                                         \
    return win::S_OK;                                                  \
  }
// These setters take any value. Where a range has to be kept, the setter is written out by hand
// below, as for SetLineWidth.
#define SCH_SET(Method, Type, field)                                  \
  HRESULT SchObject::Method(Type v) {                                  \
    if (HRESULT hr = Rec(InterfaceOf(#Method), #Method, v)) return hr; \
    field = v;                                                         \
    return win::S_OK;                                                  \
  }
// Reads through Rare(), so asking for a value does not go through the writing path of more().
#define SCH_GET_MORE(Method, Type, field)                             \
  HRESULT SchObject::Method(Type& v) {                                 \
    if (HRESULT hr = Rec(InterfaceOf(#Method), #Method)) return hr;    \
    v = Rare().field;                                                  \
    return win::S_OK;                                                  \
  }
// Hands SetRare a pointer to the member and the value, which keeps the writing of extra fields in
// one place.
#define SCH_SET_MORE(Method, Type, field)                             \
  HRESULT SchObject::Method(Type v) {                                  \
    if (HRESULT hr = Rec(InterfaceOf(#Method), #Method, v)) return hr; \
    SetRare(&SchMore::field, v);                                       \
    return win::S_OK;                                                  \
  }

HRESULT SchObject::GetLocation(TLocation& l) {
  if (HRESULT hr = Rec(InterfaceOf("GetLocation"), "GetLocation")) return hr;
  l = location;
  return win::S_OK;
}

HRESULT SchObject::SetLocation(const TLocation& l) {
  if (HRESULT hr = Rec(InterfaceOf("SetLocation"), "SetLocation", l.X, l.Y)) return hr;
  // Moves the reference point alone. Vertices, corner and children stay where they are; MoveBy
  // takes them along.
  location = l;
  return win::S_OK;
}

SCH_GET(GetColor, TColor, color)
SCH_SET(SetColor, TColor, color)
SCH_GET(GetAreaColor, TColor, areaColor)
SCH_SET(SetAreaColor, TColor, areaColor)
SCH_GET(GetOwnerPartId, int32_t, ownerPartId)
SCH_SET(SetOwnerPartId, int32_t, ownerPartId)
SCH_GET_MORE(GetOwnerPartDisplayMode, uint8_t, ownerPartDisplayMode)
SCH_SET_MORE(SetOwnerPartDisplayMode, uint8_t, ownerPartDisplayMode)
SCH_GET(GetSelection, bool, selected)
SCH_SET(SetSelection, bool, selected)

HRESULT SchObject::RotateBy90(const TLocation& centre, int32_t quarterTurns) {
  if (HRESULT hr = Rec(InterfaceOf("RotateBy90"), "RotateBy90", centre.X, centre.Y, quarterTurns)) return hr;
  Turn(centre, quarterTurns);
  return win::S_OK;
}

// Turns the object and all below it about one fixed point, so a component and its pins keep their
// places to each other. Documents are left as they are, and their contents with them.
void SchObject::Turn(TLocation centre, int32_t quarterTurns) {
  const int32_t t = ((quarterTurns % 4) + 4) % 4;
  if (t == 0 || IsDocument()) return;
  location = RotateQuarterTurns(location, centre, t);
  // a corner is kept where it is seen: by the shapes that have one, or once it was written
  if (hasMore() || HasCorner(kind)) more().corner = RotateQuarterTurns(more().corner, centre, t);
  for (auto& v : vertices) v = RotateQuarterTurns(v, centre, t);
  if (In(kind, {eArc, eEllipticalArc, ePie})) {
    // Both angles grow by the same amount and are reduced together, so the sweep stays the same.
    // 300 and 330 after one turn are 390 and 420, stored as 30 and 60; 200 and 300 become 290 and
    // 390 and stay so, the end above the start.
    double& a = startAngle();
    double& b = endAngle();
    a = TurnAngle(a, t);
    b = TurnAngle(b, t);
    if (a >= 360 && b >= 360) a -= 360, b -= 360;
  }
  if (t % 2 == 1) {
    // After an odd number of quarter turns width and height have changed places. Arcs and pies are
    // left out, as they have one radius.
    if (In(kind, {eEllipse, eEllipticalArc})) std::swap(radius(), radius2());
    if (kind == eRoundRectangle) std::swap(more().cornerXRadius, more().cornerYRadius);
  }
  orientation = (orientation + t) % 4;
  // The children get the original centre, not their parent's location.
  for (auto& c : children) c->Turn(centre, t);
}

HRESULT SchObject::MoveBy(const TLocation& delta) {
  if (HRESULT hr = Rec(InterfaceOf("MoveBy"), "MoveBy", delta.X, delta.Y)) return hr;
  Shift(delta);
  return win::S_OK;
}

// Adds the same step to each point the object keeps and to its children. Coordinates at the 32-bit
// limit stop there, so a shape pushed against it is squeezed.
void SchObject::Shift(TLocation delta) {
  if (IsDocument()) return;
  location = Offset(location, delta);
  // Same rule as in Turn: an extra record is not brought into being just to move a corner nobody
  // has set.
  if (hasMore() || HasCorner(kind)) more().corner = Offset(more().corner, delta);
  for (auto& v : vertices) v = Offset(v, delta);
  for (auto& c : children) c->Shift(delta);
}

// ---- shapes -----------------------------------------------------------------------------------

HRESULT SchObject::GetCorner(TLocation& c) {
  if (HRESULT hr = Rec(InterfaceOf("GetCorner"), "GetCorner")) return hr;
  c = Rare().corner;
  return win::S_OK;
}
HRESULT SchObject::SetCorner(const TLocation& c) {
  if (HRESULT hr = Rec(InterfaceOf("SetCorner"), "SetCorner", c.X, c.Y)) return hr;
  SetRare(&SchMore::corner, c);
  return win::S_OK;
}
SCH_GET(GetLineWidth, int32_t, lineWidth)
HRESULT SchObject::SetLineWidth(int32_t size) {
  if (HRESULT hr = Rec(InterfaceOf("SetLineWidth"), "SetLineWidth", size)) return hr;
  // An invalid class leaves the old width in place.
  if (size < eSmallest || size > eLarge) return win::E_INVALIDARG;
  lineWidth = size;
  return win::S_OK;
}
SCH_GET(GetLineStyle, int32_t, lineStyle)
HRESULT SchObject::SetLineStyle(int32_t style) {
  if (HRESULT hr = Rec(InterfaceOf("SetLineStyle"), "SetLineStyle", style)) return hr;
  if (style < eLineStyleSolid || style > eLineStyleDotted) return win::E_INVALIDARG;
  lineStyle = style;
  return win::S_OK;
}
SCH_GET(GetIsSolid, bool, solid)
SCH_SET(SetIsSolid, bool, solid)
SCH_GET_MORE(GetCornerXRadius, int32_t, cornerXRadius)
SCH_SET_MORE(SetCornerXRadius, int32_t, cornerXRadius)
SCH_GET_MORE(GetCornerYRadius, int32_t, cornerYRadius)
SCH_SET_MORE(SetCornerYRadius, int32_t, cornerYRadius)
SCH_GET(GetRadius, int32_t, std::as_const(*this).radius())
SCH_SET(SetRadius, int32_t, radius())
SCH_GET(GetSecondaryRadius, int32_t, std::as_const(*this).radius2())
SCH_SET(SetSecondaryRadius, int32_t, radius2())
SCH_GET(GetStartAngle, double, std::as_const(*this).startAngle())
SCH_GET(GetEndAngle, double, std::as_const(*this).endAngle())

HRESULT SchObject::SetStartAngle(double a) {
  if (HRESULT hr = Rec(InterfaceOf("SetStartAngle"), "SetStartAngle", a)) return hr;
  // NaN and infinity are kept out because the comparisons in Turn could never bring them back into
  // range. Finite values are stored as given, 450 included.
  if (!std::isfinite(a)) return win::E_INVALIDARG;
  startAngle() = a;
  return win::S_OK;
}

HRESULT SchObject::SetEndAngle(double a) {
  if (HRESULT hr = Rec(InterfaceOf("SetEndAngle"), "SetEndAngle", a)) return hr;
  if (!std::isfinite(a)) return win::E_INVALIDARG;
  endAngle() = a;
  return win::S_OK;
}

HRESULT SchObject::GetVerticesCount(int32_t& count) {
  if (HRESULT hr = Rec(InterfaceOf("GetVerticesCount"), "GetVerticesCount")) return hr;
  count = static_cast<int32_t>(vertices.size());
  return win::S_OK;
}

HRESULT SchObject::SetVerticesCount(int32_t count) {
  if (HRESULT hr = Rec(InterfaceOf("SetVerticesCount"), "SetVerticesCount", count)) return hr;
  if (count < 0 || count > kMaxVertices) return win::E_INVALIDARG;
  // Added points start on the last vertex, or on the location when there is none yet, so a list
  // still being filled has no stray points.
  vertices.resize(static_cast<size_t>(count), vertices.empty() ? location : vertices.back());
  return win::S_OK;
}

HRESULT SchObject::GetVertex(int32_t index, TLocation& v) {
  if (HRESULT hr = Rec(InterfaceOf("GetVertex"), "GetVertex", index)) return hr;
  // Vertices count from 1 here, so 0 is refused and the last valid index equals the count.
  if (index < 1 || index > static_cast<int32_t>(vertices.size())) return win::E_INVALIDARG;
  v = vertices[index - 1];
  return win::S_OK;
}

HRESULT SchObject::SetVertex(int32_t index, const TLocation& v) {
  if (HRESULT hr = Rec(InterfaceOf("SetVertex"), "SetVertex", index, v.X, v.Y)) return hr;
  if (index < 1 || index > static_cast<int32_t>(vertices.size())) return win::E_INVALIDARG;
  vertices[index - 1] = v;
  // The first vertex doubles as the location, so it has to follow. SetLocation does not work the
  // other way round.
  if (index == 1) location = v;
  // the host's objects are many: a list written up to its last point is packed
  if (index == static_cast<int32_t>(vertices.size())) vertices.Pack();
  return win::S_OK;
}

// ---- texts ------------------------------------------------------------------------------------

HRESULT SchObject::GetText(std::u16string& t) {
  if (HRESULT hr = Rec(InterfaceOf("GetText"), "GetText")) return hr;
  // as_const picks the reading form of text(), which goes through Rare() instead of more().
  t = std::as_const(*this).text();
  return win::S_OK;
}
HRESULT SchObject::SetText(const std::u16string& t) {
  if (HRESULT hr = Rec(InterfaceOf("SetText"), "SetText", t)) return hr;
  text() = t;
  return win::S_OK;
}
SCH_GET(GetFontId, int32_t, std::as_const(*this).fontId())
SCH_SET(SetFontId, int32_t, fontId())
SCH_GET(GetOrientation, int32_t, orientation)
HRESULT SchObject::SetOrientation(int32_t quarterTurns) {
  if (HRESULT hr = Rec(InterfaceOf("SetOrientation"), "SetOrientation", quarterTurns)) return hr;
  // Any number of turns is brought into 0 to 3: -1 is kept as 3 and 5 as 1. PinEnd and Turn use
  // the same four directions.
  orientation = ((quarterTurns % 4) + 4) % 4;
  return win::S_OK;
}
SCH_GET_MORE(GetTextOption, bool, textOption)
SCH_SET_MORE(SetTextOption, bool, textOption)
HRESULT SchObject::GetName(std::u16string& n) {
  if (HRESULT hr = Rec(InterfaceOf("GetName"), "GetName")) return hr;
  n = Rare().name;
  return win::S_OK;
}
HRESULT SchObject::SetName(const std::u16string& n) {
  if (HRESULT hr = Rec(InterfaceOf("SetName"), "SetName", n)) return hr;
  SetRare(&SchMore::name, n);
  return win::S_OK;
}
SCH_GET_MORE(GetParameterOption, bool, parameterOption)
SCH_SET_MORE(SetParameterOption, bool, parameterOption)

// ---- junctions and pins -----------------------------------------------------------------------

SCH_GET_MORE(GetSize, int32_t, junctionSize)
HRESULT SchObject::SetSize(int32_t size) {
  if (HRESULT hr = Rec(InterfaceOf("SetSize"), "SetSize", size)) return hr;
  if (size < eSmallest || size > eLarge) return win::E_INVALIDARG;
  SetRare(&SchMore::junctionSize, size);
  return win::S_OK;
}
SCH_GET_MORE(GetPinLength, int32_t, pinLength)
SCH_SET_MORE(SetPinLength, int32_t, pinLength)
SCH_GET_MORE(GetOuterSymbol, int32_t, outerSymbol)
SCH_SET_MORE(SetOuterSymbol, int32_t, outerSymbol)
SCH_GET_MORE(GetInnerSymbol, int32_t, innerSymbol)
SCH_SET_MORE(SetInnerSymbol, int32_t, innerSymbol)
SCH_GET_MORE(GetElectricalType, int32_t, electricalType)
SCH_SET_MORE(SetElectricalType, int32_t, electricalType)
HRESULT SchObject::GetDesignator(std::u16string& d) {
  // The interface is named outright because pins and components both have a GetDesignator, so a
  // lookup by method name could not tell them apart.
  if (HRESULT hr = Rec("ISch_Pin", "GetDesignator")) return hr;
  d = Rare().pinDesignator;
  return win::S_OK;
}
HRESULT SchObject::SetDesignator(const std::u16string& d) {
  if (HRESULT hr = Rec("ISch_Pin", "SetDesignator", d)) return hr;
  SetRare(&SchMore::pinDesignator, d);
  return win::S_OK;
}

// ---- components -------------------------------------------------------------------------------

HRESULT SchObject::GetLibraryName(std::u16string& n) {
  if (HRESULT hr = Rec(InterfaceOf("GetLibraryName"), "GetLibraryName")) return hr;
  n = Rare().libraryName;
  return win::S_OK;
}
HRESULT SchObject::SetLibraryName(const std::u16string& n) {
  if (HRESULT hr = Rec(InterfaceOf("SetLibraryName"), "SetLibraryName", n)) return hr;
  SetRare(&SchMore::libraryName, n);
  return win::S_OK;
}

HRESULT SchObject::GetDesignator(ISch_Designator** designator) {
  if (HRESULT hr = Rec("ISch_Component", "GetDesignator")) return hr;
  if (!designator) return win::E_POINTER;
  *designator = nullptr;
  // A component without a designator child gives S_OK and null, so the caller has to test the
  // pointer.
  if (SchObject* d = DesignatorChild())
    if (ISch_Designator* i = d->As<ISch_Designator>()) {
      *designator = i;
      // One count covers the object whichever interface is handed out, so counting on the object
      // serves the pointer just given.
      d->AddRef();
    }
  return win::S_OK;
}

HRESULT SchObject::GetComment(ISch_Parameter** comment) {
  if (HRESULT hr = Rec(InterfaceOf("GetComment"), "GetComment")) return hr;
  if (!comment) return win::E_POINTER;
  *comment = nullptr;
  if (SchObject* c = CommentChild())
    if (ISch_Parameter* i = c->As<ISch_Parameter>()) {
      *comment = i;
      c->AddRef();
    }
  return win::S_OK;
}

HRESULT SchObject::GetUniqueId(std::u16string& id) {
  if (HRESULT hr = Rec(InterfaceOf("GetUniqueId"), "GetUniqueId")) return hr;
  id = Rare().uniqueId;
  return win::S_OK;
}
HRESULT SchObject::SetUniqueId(const std::u16string& id) {
  if (HRESULT hr = Rec(InterfaceOf("SetUniqueId"), "SetUniqueId", id)) return hr;
  SetRare(&SchMore::uniqueId, id);
  return win::S_OK;
}
SCH_GET_MORE(GetComponentOption, int32_t, componentOption)
SCH_SET_MORE(SetComponentOption, int32_t, componentOption)
SCH_GET_MORE(GetPartCount, int32_t, partCount)
HRESULT SchObject::SetPartCount(int32_t count) {
  if (HRESULT hr = Rec(InterfaceOf("SetPartCount"), "SetPartCount", count)) return hr;
  // Zero is accepted, a negative count is not.
  if (count < 0) return win::E_INVALIDARG;
  SetRare(&SchMore::partCount, count);
  return win::S_OK;
}
SCH_GET_MORE(GetCurrentPartId, int32_t, currentPartId)
SCH_SET_MORE(SetCurrentPartId, int32_t, currentPartId)
SCH_GET_MORE(GetDisplayMode, uint8_t, displayMode)
SCH_SET_MORE(SetDisplayMode, uint8_t, displayMode)

// ---- documents --------------------------------------------------------------------------------

HRESULT SchObject::GetFileName(std::u16string& p) {
  if (HRESULT hr = Rec(InterfaceOf("GetFileName"), "GetFileName")) return hr;
  p = Rare().path;
  return win::S_OK;
}
HRESULT SchObject::GetSheetSizeX(int32_t& width) {
  if (HRESULT hr = Rec(InterfaceOf("GetSheetSizeX"), "GetSheetSizeX")) return hr;
  // Takes the size in force: the custom one if it is switched on, else that of the style, and a
  // fixed extent for a library.
  width = SheetWidth();
  return win::S_OK;
}
HRESULT SchObject::GetSheetSizeY(int32_t& height) {
  if (HRESULT hr = Rec(InterfaceOf("GetSheetSizeY"), "GetSheetSizeY")) return hr;
  height = SheetHeight();
  return win::S_OK;
}
SCH_GET_MORE(GetSheetStyle, int32_t, sheetStyle)
HRESULT SchObject::SetSheetStyle(int32_t style) {
  if (HRESULT hr = Rec(InterfaceOf("SetSheetStyle"), "SetSheetStyle", style)) return hr;
  if (style < 0 || style > eSheetLetter) return win::E_INVALIDARG;
  // Stored even while a custom size is in use; it shows in the sheet's size once that is switched
  // off.
  more().sheetStyle = style;
  more().changed = true;
  return win::S_OK;
}
SCH_GET_MORE(GetUseCustomSheet, bool, useCustomSheet)
HRESULT SchObject::SetUseCustomSheet(bool on) {
  if (HRESULT hr = Rec(InterfaceOf("SetUseCustomSheet"), "SetUseCustomSheet", on)) return hr;
  SchMore& m = more();
  // Both sizes at zero means none was ever given. Switching off and on again therefore keeps the
  // earlier custom size, while a first switch on an A4 sheet starts at 116929134 by 82677165.
  if (on && !m.useCustomSheet && m.customWidth == 0 && m.customHeight == 0) {
    // A custom sheet starts from the style's size.
    m.customWidth = SheetStyleSize(m.sheetStyle).width;
    m.customHeight = SheetStyleSize(m.sheetStyle).height;
  }
  m.useCustomSheet = on;
  m.changed = true;
  return win::S_OK;
}
SCH_GET_MORE(GetCustomSheetWidth, int32_t, customWidth)
HRESULT SchObject::SetCustomSheetWidth(int32_t width) {
  if (HRESULT hr = Rec(InterfaceOf("SetCustomSheetWidth"), "SetCustomSheetWidth", width)) return hr;
  // Zero is refused too, so once a size is set through these methods it no longer looks like the
  // unset state tested above.
  if (width <= 0) return win::E_INVALIDARG;
  more().customWidth = width;
  more().changed = true;
  return win::S_OK;
}
SCH_GET_MORE(GetCustomSheetHeight, int32_t, customHeight)
HRESULT SchObject::SetCustomSheetHeight(int32_t height) {
  if (HRESULT hr = Rec(InterfaceOf("SetCustomSheetHeight"), "SetCustomSheetHeight", height)) return hr;
  if (height <= 0) return win::E_INVALIDARG;
  more().customHeight = height;
  more().changed = true;
  return win::S_OK;
}
HRESULT SchObject::GetExtentX(int32_t& extent) {
  if (HRESULT hr = Rec(InterfaceOf("GetExtentX"), "GetExtentX")) return hr;
  // Same value as GetSheetSizeX; the extent does not depend on what is drawn.
  extent = SheetWidth();
  return win::S_OK;
}
HRESULT SchObject::GetExtentY(int32_t& extent) {
  if (HRESULT hr = Rec(InterfaceOf("GetExtentY"), "GetExtentY")) return hr;
  extent = SheetHeight();
  return win::S_OK;
}
SCH_GET_MORE(GetTitleBlockOn, bool, titleBlockOn)
SCH_SET_MORE(SetTitleBlockOn, bool, titleBlockOn)
SCH_GET_MORE(GetReferenceZonesOn, bool, referenceZonesOn)
SCH_SET_MORE(SetReferenceZonesOn, bool, referenceZonesOn)
SCH_GET_MORE(GetBorderOn, bool, borderOn)
SCH_SET_MORE(SetBorderOn, bool, borderOn)
SCH_GET_MORE(GetShowTemplateGraphics, bool, templateGraphicsOn)
SCH_SET_MORE(SetShowTemplateGraphics, bool, templateGraphicsOn)
SCH_GET_MORE(GetDisplayOption, bool, gridOn)
SCH_SET_MORE(SetDisplayOption, bool, gridOn)

HRESULT SchObject::RefreshGraphics() {
  if (HRESULT hr = Rec(InterfaceOf("RefreshGraphics"), "RefreshGraphics")) return hr;
  // Draws nothing itself; the count lets others see that a refresh was asked for.
  ++more().refreshCount;
  return win::S_OK;
}

HRESULT SchObject::AddComponent(ISch_Component* component) {
  if (HRESULT hr = Rec(InterfaceOf("AddComponent"), "AddComponent", static_cast<const void*>(component))) return hr;
  SchObject* c = SchObject::From(component);
  // Stricter than AddSchObject, which lets a library take other kinds as well.
  if (!c || c->kind != eSchComponent) return win::E_INVALIDARG;
  return Insert(c);
}

HRESULT SchObject::RemoveComponent(ISch_Component* component) {
  if (HRESULT hr = Rec(InterfaceOf("RemoveComponent"), "RemoveComponent", static_cast<const void*>(component))) return hr;
  SchObject* c = SchObject::From(component);
  if (!c || c->kind != eSchComponent) return win::E_INVALIDARG;
  return Take(c);
}

SCH_GET_MORE(GetLockState, bool, locked)
SCH_SET_MORE(SetLockState, bool, locked)

HRESULT SchObject::CreateLibraryIterator(ISch_Iterator** iterator) {
  if (HRESULT hr = Rec(InterfaceOf("CreateLibraryIterator"), "CreateLibraryIterator")) return hr;
  if (!iterator) return win::E_POINTER;
  // The same iterator as from CreateIterator: without a filter it gives the components' pins and
  // graphics too, not just the components.
  auto* it = new SchIterator(this);
  it->AddRef();
  *iterator = it;
  return win::S_OK;
}

HRESULT SchObject::GetComponentCount(int32_t& count) {
  if (HRESULT hr = Rec(InterfaceOf("GetComponentCount"), "GetComponentCount")) return hr;
  // Counts direct children that are components; other objects in the library do not add to the
  // number.
  count = static_cast<int32_t>(
      std::count_if(children.begin(), children.end(), [](const SchPtr& c) { return c->kind == eSchComponent; }));
  return win::S_OK;
}

// Wires, with the pin ends that touch them. The points are worked out anew on each call, so
// keeping the array is cheaper than asking again.
HRESULT SchObject::GetConnectionsA(IConnectionsArray** connections) {
  if (HRESULT hr = Rec(InterfaceOf("GetConnectionsA"), "GetConnectionsA")) return hr;
  if (!connections) return win::E_POINTER;
  *connections = new ConnectionsArray(ComputeConnections(*this, false));
  (*connections)->AddRef();
  return win::S_OK;
}

// The same for buses, where pins play no part.
HRESULT SchObject::GetConnectionsB(IConnectionsArray** connections) {
  if (HRESULT hr = Rec(InterfaceOf("GetConnectionsB"), "GetConnectionsB")) return hr;
  if (!connections) return win::E_POINTER;
  *connections = new ConnectionsArray(ComputeConnections(*this, true));
  (*connections)->AddRef();
  return win::S_OK;
}

#undef SCH_GET
#undef SCH_SET
#undef SCH_GET_MORE
#undef SCH_SET_MORE

// ---- iteration and connectivity ---------------------------------------------------------------

namespace {
// Parents come before their children and siblings in list order. A child the filter leaves out is
// still searched, so pins are found although their component is not wanted.
void Collect(SchObject& c, int level, int maxLevel, TObjectSet kinds, std::vector<SchPtr>& out) {
  for (const auto& child : c.children) {
    // The range test protects the shift. A kind outside 0 to 63 can be collected just when there
    // is no filter.
    if (kinds == 0 || (child->kind >= 0 && child->kind < 64 && ((kinds >> child->kind) & 1))) out.push_back(child);
    if (maxLevel < 0 || level < maxLevel) Collect(*child, level + 1, maxLevel, kinds, out);
  }
}
}  // namespace

std::vector<SchPtr> CollectObjects(SchObject& container, int32_t depth, TObjectSet kinds) {
  std::vector<SchPtr> out;
  // Turns the depth into the last level to visit: 0 stops at the container's own children, 1 adds
  // their children, and -1 has no limit. On a sheet the pins of a component are at level 1.
  const int maxLevel = depth <= eIterateFirstLevel ? 0 : depth == eIterateTwoLevels ? 1 : -1;
  Collect(container, 0, maxLevel, kinds, out);
  return out;
}

namespace {
// p lies on the line through a and b when the cross product is zero, and between them when it is
// inside their box. For (0,0) to (10,0), the point (5,0) gives 0 and passes, (5,1) gives 10 and
// fails; there is no tolerance.
bool OnSegment(TLocation p, TLocation a, TLocation b) {
  const int64_t cross = (int64_t(b.X) - a.X) * (int64_t(p.Y) - a.Y) - (int64_t(b.Y) - a.Y) * (int64_t(p.X) - a.X);
  if (cross != 0) return false;
  return std::min(a.X, b.X) <= p.X && p.X <= std::max(a.X, b.X) && std::min(a.Y, b.Y) <= p.Y &&
         p.Y <= std::max(a.Y, b.Y);
}

// Arms of one wire at p: an end counts 1, a pass through (interior vertex or segment) counts 2.
int Arms(const SchVertices& v, TLocation p) {
  // A line of one point or none has no direction and counts as touching nothing.
  if (v.size() < 2) return 0;
  int arms = 0;
  // Two separate tests, so a closed line that begins and ends at p counts 2.
  if (v.front() == p) ++arms;
  if (v.back() == p) ++arms;
  for (size_t i = 1; i + 1 < v.size(); ++i)
    if (v[i] == p) arms += 2;
  // Points on a vertex are left out here because they were counted above. A line that crosses p
  // twice adds 2 each time.
  for (size_t i = 0; i + 1 < v.size(); ++i)
    if (OnSegment(p, v[i], v[i + 1]) && !(v[i] == p) && !(v[i + 1] == p)) arms += 2;
  return arms;
}
}  // namespace

namespace {
// Widens the box by the points of o's children at all depths; o itself does not count. The caller
// sets the start values, which decide what an empty container gives. Texts count with their
// location alone, not their length.
void Bounds(const SchObject& o, int64_t& l, int64_t& b, int64_t& r, int64_t& t) {
  auto add = [&](int64_t x, int64_t y) {
    l = std::min(l, x), r = std::max(r, x), b = std::min(b, y), t = std::max(t, y);
  };
  for (const auto& cp : o.children) {
    const SchObject& c = *cp;
    add(c.location.X, c.location.Y);
    if (HasCorner(c.kind)) add(c.more().corner.X, c.more().corner.Y);
    for (TLocation v : c.vertices) add(v.X, v.Y);
    // Arcs and pies count as full circles, so the box can be larger than the visible part but
    // never cuts it off.
    if (c.kind == eEllipse || c.kind == eArc || c.kind == eEllipticalArc || c.kind == ePie) {
      const int64_t rx = c.radius(), ry = c.kind == eArc || c.kind == ePie ? rx : c.radius2();
      add(int64_t(c.location.X) - rx, int64_t(c.location.Y) - ry);
      add(int64_t(c.location.X) + rx, int64_t(c.location.Y) + ry);
    }
    // A pin's location is one end of it; the other end is found from its length and direction.
    if (c.kind == ePin) {
      int64_t x, y;
      PinEnd(c.location, c.more().pinLength, c.orientation, x, y);
      add(x, y);
    }
    Bounds(c, l, b, r, t);
  }
}

}  // namespace

bool SchObjectBounds(const SchObject& document, int32_t& left, int32_t& bottom, int32_t& right, int32_t& top) {
  // Starts inside out, so the first point sets all four sides. If l is still greater than r at the
  // end, there was no point at all, and the caller's variables are left alone.
  int64_t l = INT64_MAX, b = INT64_MAX, r = INT64_MIN, t = INT64_MIN;
  Bounds(document, l, b, r, t);
  if (l > r) return false;
  left = Saturate(int64_t(l)), bottom = Saturate(int64_t(b)), right = Saturate(int64_t(r)), top = Saturate(int64_t(t));
  return true;
}

void SchPictureArea(const SchObject& document, int32_t& left, int32_t& bottom, int32_t& right, int32_t& top) {
  if (document.kind == eSheet) {
    // A sheet is shown as its whole page, whatever lies on it. The lower bound of 1 keeps the area
    // from being empty.
    left = 0, bottom = 0, right = std::max(1, document.SheetWidth()), top = std::max(1, document.SheetHeight());
    return;
  }
  int64_t l = 0, b = 0, r = 0, t = 0;  // the origin is always shown
  Bounds(document, l, b, r, t);
  // A tenth of the longer side, at least 1'000'000: a drawing of 30'000'000 by 10'000'000 gets
  // 3'000'000 all round. An empty library shows 1'000'000 each way from the origin.
  const int64_t margin = std::max<int64_t>(1'000'000, std::max(r - l, t - b) / 10);
  left = Saturate(int64_t(l - margin));
  bottom = Saturate(int64_t(b - margin));
  right = Saturate(int64_t(r + margin));
  top = Saturate(int64_t(t + margin));
}

// Gives a point for each place where a wire (or bus) ends, with the number of arms meeting there.
// Lines that merely cross give none, as the candidates come from line ends alone.
std::vector<SchConnectionPoint> ComputeConnections(SchObject& sheet, bool buses) {
  std::vector<const SchObject*> lines;
  std::vector<TLocation> manual;
  std::vector<TLocation> pinEnds;
  // every level, without taking references
  auto walk = [&](auto&& self, const SchObject& container) -> void {
    for (const auto& child : container.children) {
      const SchObject* o = child.get();
      // The size test also protects front() and back() below.
      if (o->kind == (buses ? eBus : eWire) && o->vertices.size() >= 2) lines.push_back(o);
      if (o->kind == eJunction) manual.push_back(o->location);
      if (!buses && o->kind == ePin) {
        int64_t x, y;
        PinEnd(o->location, o->more().pinLength, o->orientation, x, y);
        // Limited to 32 bits so that it can be compared with the vertices, which are stored that
        // way.
        pinEnds.push_back({Saturate(x), Saturate(y)});
      }
      self(self, *o);
    }
  };
  // A lambda cannot name itself, so it is handed in as its own first argument.
  walk(walk, sheet);
  std::vector<TLocation> candidates;
  for (const SchObject* l : lines) {
    candidates.push_back(l->vertices.front());
    candidates.push_back(l->vertices.back());
  }
  // Sorting puts equal points next to each other, which unique needs, and gives the result a fixed
  // order by X, then Y.
  std::sort(candidates.begin(), candidates.end(),
            [](TLocation a, TLocation b) { return a.X != b.X ? a.X < b.X : a.Y < b.Y; });
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  std::vector<SchConnectionPoint> out;
  for (TLocation p : candidates) {
    int count = 0;
    // For a wire from (0,0) to (10,0) and another from (5,0) to (5,5), the point (5,0) gets 2 from
    // the first, which runs through, and 1 from the second, which ends there: 3 in all.
    for (const SchObject* l : lines) count += Arms(l->vertices, p);
    // Each pin end at the point adds one arm, so a pin on the loose end of a wire makes 2.
    count += static_cast<int>(std::count(pinEnds.begin(), pinEnds.end(), p));
    SchConnectionPoint c;
    c.location = p;
    c.objectCount = count;
    // A junction on the spot marks it as manual without changing the count; a junction away from
    // all line ends gives no point of its own.
    c.manual = std::find(manual.begin(), manual.end(), p) != manual.end();
    out.push_back(c);
  }
  return out;
}

}  // namespace host
