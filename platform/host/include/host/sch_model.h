// The schematic editor's object model: one object class for every kind (primitives, components,
// sheets and libraries); the kind decides which interfaces it hands out.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/record.h"
#include "hostapi/sch.h"

namespace host {

using namespace hostapi;

class SchObject;
using SchPtr = win::ComPtr<SchObject>;

// Internal identity: QueryInterface with this id hands out the SchObject itself (no reference).
inline constexpr win::GUID IID_SchObjectSelf = win::MakeGUID("{5C1A0E77-0B3D-4E2A-9C6F-3A8D2B7E4F10}");

// The kind's name ("Polyline", "SchComponent", ...), "" outside 0 to 60.
const char* SchKindName(int32_t kind);
// The kind for a name (exact), -1 when unknown.
int32_t SchKindByName(const std::string& name);
// The kinds CreateSchObject makes.
bool IsPlaceableKind(int32_t kind);

// Widths of the size classes, radii of the junction sizes (host units).
int32_t LineWidthOfClass(int32_t size);
int32_t JunctionRadiusOfSize(int32_t size);

// Sheet style sizes (host units).
struct SheetSize {
  int32_t width, height;
};
SheetSize SheetStyleSize(int32_t style);
const char* SheetStyleName(int32_t style);
int32_t SheetStyleByName(const std::string& name);

// Work area of a library.
inline constexpr int32_t kLibraryExtent = 1'000'000'000;

TLocation RotateQuarterTurns(TLocation p, TLocation centre, int32_t turns);
// The far end of a pin `length` long at `from`, pointing `orientation` quarter turns from +X, in
// 64 bits (the document reader refuses pins whose end does not fit 32 bits).
void PinEnd(TLocation from, int32_t length, int32_t orientation, int64_t& x, int64_t& y);

// A text of an object: one pointer, null while empty (most objects have none of their texts).
class SchText {
 public:
  SchText() = default;
  SchText(const std::u16string& s) { Set(s); }
  SchText(const char16_t* s) { Set(s); }
  // copies share the characters until one of them is given others
  SchText(const SchText& o) noexcept : p_(Share(o.p_)) {}
  SchText(SchText&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  SchText& operator=(const SchText& o) noexcept {
    Node* n = Share(o.p_);
    Release(p_);
    p_ = n;
    return *this;
  }
  SchText& operator=(SchText&& o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  SchText& operator=(const std::u16string& s) { return Set(s), *this; }
  SchText& operator=(std::u16string&& s) { return Set(std::move(s)), *this; }
  SchText& operator=(const char16_t* s) { return Set(s), *this; }
  ~SchText() { Release(p_); }

  const std::u16string& str() const { return p_ ? p_->s : Empty(); }
  operator const std::u16string&() const { return str(); }
  bool empty() const { return !p_; }
  size_t size() const { return str().size(); }
  friend bool operator==(const SchText& a, const SchText& b) { return a.str() == b.str(); }
  friend bool operator==(const SchText& a, const std::u16string& b) { return a.str() == b; }
  friend bool operator==(const SchText& a, const char16_t* b) { return a.str() == b; }

 private:
  struct Node {
    explicit Node(std::u16string&& v) : s(std::move(v)) {}
    std::atomic<uint32_t> refs{1};
    std::u16string s;
  };
  static Node* Share(Node* n) {
    if (n) n->refs.fetch_add(1, std::memory_order_relaxed);
    return n;
  }
  static void Release(Node* n) {
    if (n && n->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete n;
  }
  static const std::u16string& Empty() {
    static const std::u16string e;
    return e;
  }
  template <class S>
  void Set(S&& s) {
    std::u16string v(std::forward<S>(s));
    if (v.empty()) {
      Release(p_);
      p_ = nullptr;
    } else if (p_ && p_->refs.load(std::memory_order_acquire) == 1) {
      p_->s = std::move(v);
    } else {
      Node* n = new Node(std::move(v));
      Release(p_);
      p_ = n;
    }
  }
  Node* p_ = nullptr;
};

// The points of a polyline, polygon or wire: one pointer, null while there are none; the count
// is kept with the points (objects are many, most have a few points or none). A list written
// point by point through the host interface is packed once its last point is written (each point
// as its distance from the one before, in as few bytes as it takes); any other use than `size`,
// `ForEach` or a copy unpacks it again, for good.
class SchVertices {
 public:
  SchVertices() = default;
  SchVertices(const SchVertices& o) { CopyFrom(o); }
  SchVertices(SchVertices&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  SchVertices(std::initializer_list<TLocation> l) { assign(l.begin(), l.end()); }
  SchVertices(const std::vector<TLocation>& v) { assign(v.data(), v.data() + v.size()); }
  SchVertices& operator=(const SchVertices& o) {
    if (this != &o) CopyFrom(o);
    return *this;
  }
  SchVertices& operator=(SchVertices&& o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  SchVertices& operator=(std::initializer_list<TLocation> l) { return assign(l.begin(), l.end()), *this; }
  SchVertices& operator=(const std::vector<TLocation>& v) { return assign(v.data(), v.data() + v.size()), *this; }
  ~SchVertices() { Release(p_); }

  size_t size() const { return p_ ? p_->count : 0; }
  bool empty() const { return size() == 0; }
  TLocation* data() { return p_ ? Raw()->points() : nullptr; }
  const TLocation* data() const { return p_ ? Raw()->points() : nullptr; }
  TLocation* begin() { return data(); }
  TLocation* end() { return data() + size(); }
  const TLocation* begin() const { return data(); }
  const TLocation* end() const { return data() + size(); }
  TLocation& operator[](size_t i) { return data()[i]; }
  const TLocation& operator[](size_t i) const { return data()[i]; }
  TLocation& front() { return data()[0]; }
  const TLocation& front() const { return data()[0]; }
  TLocation& back() { return data()[size() - 1]; }
  const TLocation& back() const { return data()[size() - 1]; }
  std::vector<TLocation> vector() const { return std::vector<TLocation>(begin(), end()); }
  // f(point) for each point in order, packed or not.
  template <class F>
  void ForEach(F&& f) const {
    if (!p_) return;
    if (!p_->packed()) {
      for (const TLocation* v = p_->points(), *e = v + p_->count; v != e; ++v) f(*v);
      return;
    }
    // the first point, the second's step from it, then the change of each step from the one before
    const uint8_t* r = p_->bytes();
    uint32_t x = 0, y = 0, dx = 0, dy = 0;
    for (uint32_t i = 0; i < p_->count; ++i) {
      const uint32_t ex = Unzig(ReadVarint(r)), ey = Unzig(ReadVarint(r));
      if (i >= 2)
        dx += ex, dy += ey;
      else
        dx = ex, dy = ey;
      x += dx, y += dy;
      f(TLocation{static_cast<int32_t>(x), static_cast<int32_t>(y)});
    }
  }

  void assign(const TLocation* first, const TLocation* last);
  template <class It>
  void assign(It first, It last) {
    if constexpr (std::contiguous_iterator<It>) {
      const TLocation* a = std::to_address(first);
      assign(a, a + (last - first));
    } else {
      const std::vector<TLocation> v(first, last);
      assign(v.data(), v.data() + v.size());
    }
  }
  // New points take `fill`.
  void resize(size_t count, TLocation fill = {});
  void push_back(TLocation v);
  void clear() { resize(0); }
  // Packs the points (when they take less room so and were never unpacked).
  void Pack();
  bool packed() const { return p_ && p_->packed(); }

  friend bool operator==(const SchVertices& a, const SchVertices& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }
  friend bool operator==(const SchVertices& a, const std::vector<TLocation>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }

 private:
  struct Block {
    static constexpr uint32_t kPacked = 1u << 31, kUnpacked = 1u << 30, kSize = kUnpacked - 1;
    uint32_t count;
    uint32_t room;  // points (or bytes, packed) the block has, and the flags above
    bool packed() const { return (room & kPacked) != 0; }
    uint32_t capacity() const { return room & kSize; }
    TLocation* points() { return reinterpret_cast<TLocation*>(this + 1); }
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(this + 1); }
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(this + 1); }
    const TLocation* points() const { return reinterpret_cast<const TLocation*>(this + 1); }
  };
  static uint32_t ReadVarint(const uint8_t*& r) {
    uint32_t v = r[0];
    if (v < 0x80) return r += 1, v;
    v = (v & 0x7F) | uint32_t(r[1]) << 7;
    if (r[1] < 0x80) return r += 2, v;
    v = (v & 0x3FFF) | uint32_t(r[2]) << 14;
    if (r[2] < 0x80) return r += 3, v;
    v = (v & 0x1FFFFF) | uint32_t(r[3]) << 21;
    if (r[3] < 0x80) return r += 4, v;
    v = (v & 0xFFFFFFF) | uint32_t(r[4]) << 28;
    return r += 5, v;
  }
  static uint32_t Unzig(uint32_t u) { return (u >> 1) ^ (0u - (u & 1)); }
  static Block* Allocate(size_t bytes, uint32_t room);
  static void Release(Block* b);
  static size_t BytesOf(const Block* b);
  Block* Raw() const { return p_->packed() ? Unpack() : p_; }
  Block* Unpack() const;
  void CopyFrom(const SchVertices& o);
  void Reserve(size_t capacity);
  mutable Block* p_ = nullptr;
};

// The objects a container holds: one pointer, null while it holds none (only documents and
// components hold objects).
class SchChildren {
 public:
  // made from the objects' own memory
  struct List : std::vector<SchPtr> {
    using std::vector<SchPtr>::vector;
    List() = default;
    List(const std::vector<SchPtr>& v) : std::vector<SchPtr>(v) {}
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size);
  };
  using iterator = List::iterator;
  using const_iterator = List::const_iterator;
  SchChildren() = default;
  SchChildren(const SchChildren& o) : p_(o.p_ && !o.p_->empty() ? new List(*o.p_) : nullptr) {}
  SchChildren(SchChildren&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  SchChildren& operator=(std::vector<SchPtr>&& l) {
    if (l.empty()) {
      clear();
    } else {
      static_cast<std::vector<SchPtr>&>(list()) = std::move(l);
    }
    return *this;
  }
  SchChildren& operator=(const SchChildren& o) {
    if (this != &o) {
      SchChildren c(o);
      std::swap(p_, c.p_);
    }
    return *this;
  }
  SchChildren& operator=(SchChildren&& o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~SchChildren();

  List& list() { return p_ ? *p_ : *(p_ = new List); }
  const List& list() const { return p_ ? *p_ : Empty(); }
  size_t size() const { return p_ ? p_->size() : 0; }
  bool empty() const { return size() == 0; }
  iterator begin() { return list().begin(); }
  iterator end() { return list().end(); }
  const_iterator begin() const { return list().begin(); }
  const_iterator end() const { return list().end(); }
  List::reverse_iterator rbegin() { return list().rbegin(); }
  List::reverse_iterator rend() { return list().rend(); }
  List::const_reverse_iterator rbegin() const { return list().rbegin(); }
  List::const_reverse_iterator rend() const { return list().rend(); }
  SchPtr& operator[](size_t i) { return (*p_)[i]; }
  const SchPtr& operator[](size_t i) const { return (*p_)[i]; }
  SchPtr& front() { return p_->front(); }
  const SchPtr& front() const { return p_->front(); }
  SchPtr& back() { return p_->back(); }
  const SchPtr& back() const { return p_->back(); }
  void push_back(const SchPtr& c) { list().push_back(c); }
  void push_back(SchPtr&& c) { list().push_back(std::move(c)); }
  void pop_back() { p_->pop_back(); }
  iterator insert(const_iterator at, const SchPtr& c) { return list().insert(at, c); }
  iterator erase(const_iterator at) { return list().erase(at); }
  iterator erase(const_iterator first, const_iterator last) { return list().erase(first, last); }
  void reserve(size_t n) { list().reserve(n); }
  void clear();

 private:
  static const List& Empty();
  List* p_ = nullptr;
};

// What only some kinds of objects use (shapes with corners, pins, components, documents): kept
// apart and made the first time it is written.
struct SchMore {
  // texts, pins, components, documents
  SchText text;  // where the kind keeps none of its own
  SchText name;
  SchText pinDesignator;
  SchText libraryName, uniqueId;
  SchText path;  // documents
  double startAngle = 0, endAngle = 360;  // where the kind keeps none of its own
  int32_t radius = 0, radius2 = 0;
  int32_t fontId = 1;
  // shapes
  TLocation corner;
  int32_t cornerXRadius = 0, cornerYRadius = 0;
  // junctions and pins
  int32_t junctionSize = eSmall;
  int32_t pinLength = 2'000'000;  // 200 mil
  int32_t outerSymbol = 0, innerSymbol = 0, electricalType = ePinPassive;
  // components
  int32_t componentOption = 0, partCount = 1, currentPartId = 1;
  // documents
  int32_t sheetStyle = eSheetA;
  int32_t customWidth = 0, customHeight = 0;
  // Number of times RefreshGraphics was asked.
  int32_t refreshCount = 0;
  uint8_t ownerPartDisplayMode = 0;
  bool textOption = false;
  bool parameterOption = false;
  uint8_t displayMode = 0;  // components
  // documents
  bool useCustomSheet = false;
  bool titleBlockOn = true, referenceZonesOn = true, borderOn = true, templateGraphicsOn = true;
  bool gridOn = true;
  bool locked = false;
  bool changed = false;

  // made from the objects' own memory
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);
};

// What the arcs, ellipses and texts keep of their own, after the object (other kinds keep these in
// SchMore).
struct SchArcTail {
  double startAngle = 0, endAngle = 360;
  int32_t radius = 0, radius2 = 0;
};
struct SchEllipseTail {
  int32_t radius = 0, radius2 = 0;
};
struct SchTextTail {
  SchText text;
  int32_t fontId = 1;
};

// The data of one object; SchObject adds the interfaces. What every kind or the many kinds use is
// here, the rest in SchMore. (Ordered by size, so that nothing pads the fields of the many objects.)
struct SchData {
 private:
  friend class SchObject;
  struct SchMore* more_ = nullptr;

 public:
  SchObject* owner = nullptr;
  SchVertices vertices;
  SchChildren children;
  TLocation location;
  TColor color = 0x000080;  // dark red, the host's line colour
  TColor areaColor = 0xB0FFFF;
 private:
  std::atomic<uint32_t> refs_{0};  // the object's, not copied

 public:
  int16_t kind = 0;
  int8_t lineWidth = eSmall;
  int8_t lineStyle = eLineStyleSolid;
  int8_t orientation = 0;
  bool selected = false;
  bool solid = false;
 private:
  uint8_t shape_ = 0;  // SchObject's: which interfaces the object was made with (its kind's when it was made)

 public:
  int32_t ownerPartId = 0;  // the part of the component that owns it (a component's objects have one)

  // The rest: `more()` makes it when missing; the const one answers the defaults then.
  SchMore& more() { return more_ ? *more_ : MakeMore(); }
  const SchMore& more() const { return more_ ? *more_ : Defaults(); }
  bool hasMore() const { return more_ != nullptr; }

  SchData() = default;
  SchData(const SchData& o);
  SchData& operator=(const SchData& o);
  ~SchData();

 protected:
  // Everything but the children.
  void AssignFields(const SchData& o);

 private:
  SchMore& MakeMore();
  static const SchMore& Defaults();
};

// Every interface method of the schematic objects, as X(name, (parameters), (arguments)). An object
// answers each of them; the interfaces of its kind hand them out.
#define HOST_SCH_METHODS(X) \
  /* ISch_BasicContainer */ \
  X(GetObjectId, (int32_t& k), (k)) \
  X(AddSchObject, (ISch_BasicContainer* object), (object)) \
  X(RemoveSchObject, (ISch_BasicContainer* object), (object)) \
  X(CreateIterator, (ISch_Iterator** iterator), (iterator)) \
  X(DestroyIterator, (ISch_Iterator* iterator), (iterator)) \
  X(GetOwner, (ISch_BasicContainer** o), (o)) \
  /* ISch_GraphicalObject */ \
  X(GetLocation, (TLocation& l), (l)) \
  X(SetLocation, (const TLocation& l), (l)) \
  X(GetColor, (TColor& c), (c)) \
  X(SetColor, (TColor c), (c)) \
  X(GetAreaColor, (TColor& c), (c)) \
  X(SetAreaColor, (TColor c), (c)) \
  X(GetOwnerPartId, (int32_t& id), (id)) \
  X(SetOwnerPartId, (int32_t id), (id)) \
  X(GetOwnerPartDisplayMode, (uint8_t& mode), (mode)) \
  X(SetOwnerPartDisplayMode, (uint8_t mode), (mode)) \
  X(GetSelection, (bool& s), (s)) \
  X(SetSelection, (bool s), (s)) \
  X(RotateBy90, (const TLocation& centre, int32_t quarterTurns), (centre, quarterTurns)) \
  X(MoveBy, (const TLocation& delta), (delta)) \
  /* shapes */ \
  X(GetCorner, (TLocation& c), (c)) \
  X(SetCorner, (const TLocation& c), (c)) \
  X(GetLineWidth, (int32_t& size), (size)) \
  X(SetLineWidth, (int32_t size), (size)) \
  X(GetLineStyle, (int32_t& style), (style)) \
  X(SetLineStyle, (int32_t style), (style)) \
  X(GetIsSolid, (bool& s), (s)) \
  X(SetIsSolid, (bool s), (s)) \
  X(GetCornerXRadius, (int32_t& r), (r)) \
  X(SetCornerXRadius, (int32_t r), (r)) \
  X(GetCornerYRadius, (int32_t& r), (r)) \
  X(SetCornerYRadius, (int32_t r), (r)) \
  X(GetRadius, (int32_t& r), (r)) \
  X(SetRadius, (int32_t r), (r)) \
  X(GetSecondaryRadius, (int32_t& r), (r)) \
  X(SetSecondaryRadius, (int32_t r), (r)) \
  X(GetStartAngle, (double& a), (a)) \
  X(SetStartAngle, (double a), (a)) \
  X(GetEndAngle, (double& a), (a)) \
  X(SetEndAngle, (double a), (a)) \
  X(GetVerticesCount, (int32_t& count), (count)) \
  X(SetVerticesCount, (int32_t count), (count)) \
  X(GetVertex, (int32_t index, TLocation& v), (index, v)) \
  X(SetVertex, (int32_t index, const TLocation& v), (index, v)) \
  /* texts */ \
  X(GetText, (std::u16string& t), (t)) \
  X(SetText, (const std::u16string& t), (t)) \
  X(GetFontId, (int32_t& id), (id)) \
  X(SetFontId, (int32_t id), (id)) \
  X(GetOrientation, (int32_t& quarterTurns), (quarterTurns)) \
  X(SetOrientation, (int32_t quarterTurns), (quarterTurns)) \
  X(GetTextOption, (bool& on), (on)) \
  X(SetTextOption, (bool on), (on)) \
  X(GetName, (std::u16string& n), (n)) \
  X(SetName, (const std::u16string& n), (n)) \
  X(GetParameterOption, (bool& on), (on)) \
  X(SetParameterOption, (bool on), (on)) \
  /* junctions and pins */ \
  X(GetSize, (int32_t& size), (size)) \
  X(SetSize, (int32_t size), (size)) \
  X(GetPinLength, (int32_t& length), (length)) \
  X(SetPinLength, (int32_t length), (length)) \
  X(GetOuterSymbol, (int32_t& s), (s)) \
  X(SetOuterSymbol, (int32_t s), (s)) \
  X(GetInnerSymbol, (int32_t& s), (s)) \
  X(SetInnerSymbol, (int32_t s), (s)) \
  X(GetElectricalType, (int32_t& t), (t)) \
  X(SetElectricalType, (int32_t t), (t)) \
  X(GetDesignator, (std::u16string& d), (d)) \
  X(SetDesignator, (const std::u16string& d), (d)) \
  /* components */ \
  X(GetLibraryName, (std::u16string& n), (n)) \
  X(SetLibraryName, (const std::u16string& n), (n)) \
  X(GetDesignator, (ISch_Designator** designator), (designator)) \
  X(GetComment, (ISch_Parameter** comment), (comment)) \
  X(GetUniqueId, (std::u16string& id), (id)) \
  X(SetUniqueId, (const std::u16string& id), (id)) \
  X(GetComponentOption, (int32_t& option), (option)) \
  X(SetComponentOption, (int32_t option), (option)) \
  X(GetPartCount, (int32_t& count), (count)) \
  X(SetPartCount, (int32_t count), (count)) \
  X(GetCurrentPartId, (int32_t& id), (id)) \
  X(SetCurrentPartId, (int32_t id), (id)) \
  X(GetDisplayMode, (uint8_t& mode), (mode)) \
  X(SetDisplayMode, (uint8_t mode), (mode)) \
  /* documents */ \
  X(GetFileName, (std::u16string& p), (p)) \
  X(GetSheetSizeX, (int32_t& width), (width)) \
  X(GetSheetSizeY, (int32_t& height), (height)) \
  X(GetSheetStyle, (int32_t& style), (style)) \
  X(SetSheetStyle, (int32_t style), (style)) \
  X(GetUseCustomSheet, (bool& on), (on)) \
  X(SetUseCustomSheet, (bool on), (on)) \
  X(GetCustomSheetWidth, (int32_t& width), (width)) \
  X(SetCustomSheetWidth, (int32_t width), (width)) \
  X(GetCustomSheetHeight, (int32_t& height), (height)) \
  X(SetCustomSheetHeight, (int32_t height), (height)) \
  X(GetExtentX, (int32_t& extent), (extent)) \
  X(GetExtentY, (int32_t& extent), (extent)) \
  X(GetTitleBlockOn, (bool& on), (on)) \
  X(SetTitleBlockOn, (bool on), (on)) \
  X(GetReferenceZonesOn, (bool& on), (on)) \
  X(SetReferenceZonesOn, (bool on), (on)) \
  X(GetBorderOn, (bool& on), (on)) \
  X(SetBorderOn, (bool on), (on)) \
  X(GetShowTemplateGraphics, (bool& on), (on)) \
  X(SetShowTemplateGraphics, (bool on), (on)) \
  X(GetDisplayOption, (bool& on), (on)) \
  X(SetDisplayOption, (bool on), (on)) \
  X(RefreshGraphics, (), ()) \
  X(AddComponent, (ISch_Component* component), (component)) \
  X(RemoveComponent, (ISch_Component* component), (component)) \
  X(GetLockState, (bool& l), (l)) \
  X(SetLockState, (bool l), (l)) \
  X(CreateLibraryIterator, (ISch_Iterator** iterator), (iterator)) \
  X(GetComponentCount, (int32_t& count), (count)) \
  X(GetConnectionsA, (IConnectionsArray** connections), (connections)) \
  X(GetConnectionsB, (IConnectionsArray** connections), (connections))

// An object of any kind. Its interfaces come with it: every kind hands out one chain of
// interfaces (ISch_Pin, ISch_Arc, ISch_Lib, ...) through one table at the start of the object,
// a sheet also ISch_SheetConnectivity, so the object holds one or two table pointers whatever
// it is.
class SchObject : public SchData {
 public:
  // A new object of the kind with the host's defaults; a component gets its designator and comment
  // unless withParts is false (a file gives all its parts).
  static SchPtr Create(int32_t kind, bool withParts = true);
  // A deep copy without owner.
  SchPtr Clone() const;

  bool IsDocument() const { return kind == eSheet || kind == eSchLib; }
  SchObject* Document();  // the document this object is in (itself for a document), or null
  SchObject* DesignatorChild() const;
  SchObject* CommentChild() const;
  // Adds a child (taken out of any container it was in); marks the document changed.
  void Add(SchObject* child);
  bool Remove(SchObject* child);
  void MarkDocumentChanged();
  int32_t SheetWidth() const;
  int32_t SheetHeight() const;

  // Fields of the arcs, ellipses and texts (any kind has them; those kinds keep them with the object).
  SchText& text();
  const SchText& text() const;
  double& startAngle();
  double startAngle() const;
  double& endAngle();
  double endAngle() const;
  int32_t& radius();
  int32_t radius() const;
  int32_t& radius2();
  int32_t radius2() const;
  int32_t& fontId();
  int32_t fontId() const;

  // The host's own moves and turns (with children), not recorded as calls.
  void Shift(TLocation delta);
  void Turn(TLocation centre, int32_t quarterTurns);

  // From an interface of ours; null for foreign objects.
  static SchObject* From(win::IUnknown* unknown);
  // The object as its interface T (no reference taken); null when it was not made with T.
  template <class T>
  T* As();  // for each interface of the schematic objects
  // The object as every kind hands it out: IUnknown, ISch_BasicContainer, ISch_GraphicalObject.
  ISch_GraphicalObject* Face();

  HRESULT QueryInterface(const win::GUID& iid, void** out);
  win::ULONG AddRef();
  win::ULONG Release();
#define HOST_SCH_DECLARE(name, parameters, arguments) HRESULT name parameters;
  HOST_SCH_METHODS(HOST_SCH_DECLARE)
#undef HOST_SCH_DECLARE

  // Counts of live objects, for leak checks in tests.
  static int64_t LiveCount();

 protected:
  SchObject();
  ~SchObject();
  SchObject(const SchObject&) = delete;
  SchObject& operator=(const SchObject&) = delete;

 private:
  template <class F>
  decltype(auto) WithShape(F&& f);
  // The rest of the fields as read (defaults when never written); a default written where the
  // rest is missing leaves it missing.
  const SchMore& Rare() const { return more(); }
  template <class Tail>
  Tail* TailAs() const;
  void CopyTail(const SchObject& from);
  template <class T, class V>
  void SetRare(T SchMore::*field, const V& v) {
    if (!hasMore() && Rare().*field == v) return;
    more().*field = v;
  }
  // The interface a call of the method is recorded under.
  const char* InterfaceOf(const char* method) const { return RecordingActive() ? InterfaceName(method) : ""; }
  const char* InterfaceName(const char* method) const;
  HRESULT Insert(SchObject* o);
  HRESULT Take(SchObject* o);
};

// Points where wires (buses = false) or buses (true) of a sheet meet.
struct SchConnectionPoint {
  TLocation location;
  int32_t objectCount = 0;
  bool manual = false;
};
std::vector<SchConnectionPoint> ComputeConnections(SchObject& sheet, bool buses);

// Collects objects of a container as an iterator would (depth as TIterationDepth; kinds 0 = all).
std::vector<SchPtr> CollectObjects(SchObject& container, int32_t depth, TObjectSet kinds);

// The host rectangle the document's objects cover; false when it has none.
bool SchObjectBounds(const SchObject& document, int32_t& left, int32_t& bottom, int32_t& right, int32_t& top);
// The host rectangle a picture of the document shows: the sheet, or the objects of a library
// with a margin (and the origin).
void SchPictureArea(const SchObject& document, int32_t& left, int32_t& bottom, int32_t& right, int32_t& top);

// UTF-8 and UTF-16.
std::string ToUtf8(const std::u16string& s);
std::u16string FromUtf8(std::string_view s);

}  // namespace host
