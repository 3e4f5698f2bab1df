// Schematic documents in the host's own file format: one JSON object per file.
//
//   {
//     "format": "cadhost-schematic", "version": 1,
//     "kind": "Sheet" | "SchLib",
//     "sheet": {"style": "A", "useCustomSheet": false, "customWidth": 0, "customHeight": 0,
//               "titleBlock": true, "referenceZones": true, "border": true, "templateGraphics": true,
//               "grid": true},
//     "locked": false,
//     "fonts": [{"id": 1, "size": 10, "rotation": 0, "underline": false, "italic": false, "bold": false,
//                "strikeOut": false, "name": "Times New Roman"}, ...],
//     "objects": [{"kind": "Polyline", "location": [x, y], "color": 128, ..., "children": [...]}, ...]
//   }
//
// Every object has "kind" (the schematic server's kind name) and "location"; the other fields are
// those of its kind (see WriteObject) and take their defaults when absent. Coordinates are host
// units, colours 0x00BBGGRR, texts UTF-8. Font ids are the file's own and are mapped into the
// server's font table when the file is read. Reading checks every field: a damaged file is
// refused as a whole.
//
// Files are written as they are made (no text of the whole document in memory), with one
// top-level object to a line and no spaces; any JSON layout and key order reads back the same.
// Reading parses the mapped file in one pass and builds the objects directly: the parser knows
// the fields above and skips (but checks) any other member.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "common/decimal_digits.h"
#include "common/save_file.h"
#include "host/sch_server.h"

namespace host {

namespace {

constexpr const char* kFormat = "cadhost-schematic";
constexpr int kVersion = 1;
constexpr int kMaxDepth = 32;
constexpr size_t kMaxVertices = 65535;
// Top-level objects to a part of a large document written side by side.
constexpr size_t kObjectsPerPart = 256;

bool IsText(int32_t k) { return k == eLabel || k == eNetLabel || k == eDesignator || k == eParameter; }
bool IsPolyline(int32_t k) { return k == ePolyline || k == eWire || k == eBus; }
bool IsArc(int32_t k) { return k == eArc || k == eEllipticalArc || k == ePie; }

// ---- writing ----

using cb::DigitCount;
using cb::EightDigits;

// Writes u < 100,000,000 at w, answers the end; the eight bytes from w may be written.
__attribute__((always_inline)) inline char* WriteBelow1e8(char* w, uint64_t u) {
  const unsigned n = DigitCount(u);
  const uint64_t digits = EightDigits(static_cast<uint32_t>(u)) >> (8 * (8 - n));
  std::memcpy(w, &digits, 8);
  return w + n;
}

// Writes the eight digits of u < 100,000,000 at w, leading zeros included.
__attribute__((always_inline)) inline char* WriteEight(char* w, uint64_t u) {
  const uint64_t digits = EightDigits(static_cast<uint32_t>(u));
  std::memcpy(w, &digits, 8);
  return w + 8;
}

// Writes v at w (room for 24 bytes) and answers the end: the leading digits, then groups of eight.
__attribute__((always_inline)) inline char* WriteInt(char* w, int64_t v) {
  constexpr uint64_t k8 = 100'000'000, k16 = k8 * k8;
  uint64_t u = static_cast<uint64_t>(v);
  if (v < 0) *w++ = '-', u = 0 - u;
  if (u < 10) {  // the many zeros and classes
    *w = static_cast<char>('0' + u);
    return w + 1;
  }
  if (u < k8) return WriteBelow1e8(w, u);
  if (u < 100 * k8) {  // nine or ten digits: one or two ahead of the eight
    static const char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    const uint64_t hi = u / k8;
    if (hi < 10) {
      *w++ = static_cast<char>('0' + hi);
    } else {
      std::memcpy(w, kPairs + 2 * hi, 2);
      w += 2;
    }
    return WriteEight(w, u % k8);
  }
  if (u < k16) return WriteEight(WriteBelow1e8(w, u / k8), u % k8);
  return WriteEight(WriteEight(WriteBelow1e8(w, u / k16), u / k8 % k8), u % k8);
}

// JSON text made piece by piece into a buffer that a sink empties when it fills up. Each piece
// makes room for itself first and is then written through a bare pointer.
class JsonOut {
 public:
  // sink(data, size) takes the text so far; 0 or an errno value (the first failure is kept).
  using Sink = int (*)(void* context, const char* data, size_t size);
  JsonOut(Sink sink, void* context, size_t initial = kChunk + 4096) : sink_(sink), context_(context) {
    Grow(initial);
  }

  void Raw(std::string_view t) {
    Need(t.size());
    std::memcpy(w_, t.data(), t.size());
    w_ += t.size();
  }
  void Char(char c) {
    Need(1);
    *w_++ = c;
  }
  // `,"key":` (without the comma for the first member); keys are literals, copied at their length
  template <size_t N>
  void Key(const char (&key)[N]) {
    Need(N + 3);
    if (!first_) *w_++ = ',';
    first_ = false;
    *w_++ = '"';
    std::memcpy(w_, key, N - 1);
    w_ += N - 1;
    *w_++ = '"';
    *w_++ = ':';
  }
  void Open() { Char('{'), first_ = true; }
  void Close() { Char('}'), first_ = false; }
  void Int(int64_t v) {
    Need(24);
    w_ = WriteInt(w_, v);
  }
  void Real(double v) {
    Need(48);
    char* const b = w_;
    w_ = std::to_chars(b, b + 40, v).ptr;
    if (std::find_if(b, w_, [](char c) { return c == '.' || c == 'e' || c == 'n' || c == 'i'; }) == w_)
      *w_++ = '.', *w_++ = '0';
  }
  void Bool(bool v) { Raw(v ? "true" : "false"); }
  void Point(TLocation p) {
    Need(2 * 24 + 3);
    *w_++ = '[';
    w_ = WriteInt(w_, p.X);
    *w_++ = ',';
    w_ = WriteInt(w_, p.Y);
    *w_++ = ']';
  }
  void Text(std::string_view utf8) {
    Need(utf8.size() * 6 + 2);
    *w_++ = '"';
    for (char ch : utf8) {
      const auto c = static_cast<unsigned char>(ch);
      if (c == '"' || c == '\\') {
        *w_++ = '\\';
        *w_++ = ch;
      } else if (c < 0x20) {
        static const char hex[] = "0123456789abcdef";
        const char esc[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
        std::memcpy(w_, esc, sizeof esc);
        w_ += sizeof esc;
      } else {
        *w_++ = ch;
      }
    }
    *w_++ = '"';
  }
  void Text(const std::u16string& s) { Text(std::string_view(ToUtf8(s))); }

  // Hands a full buffer to the sink; call between objects.
  void Flush(bool all = false) {
    const size_t used = static_cast<size_t>(w_ - buf_.get());
    if (used < (all ? 1 : kChunk) || !sink_) return;
    if (!error_) error_ = sink_(context_, buf_.get(), used);
    w_ = buf_.get();
  }
  // Text made elsewhere, after the text so far (the sink takes it in pieces of a chunk or more:
  // the system takes many small writes slowly).
  void Put(const char* data, size_t size) {
    if (size >= kChunk && sink_) {
      Flush(true);
      if (!error_) error_ = sink_(context_, data, size);
      return;
    }
    Raw(std::string_view(data, size));
    Flush();
  }
  int Error() const { return error_; }
  const char* Data() const { return buf_.get(); }
  size_t Size() const { return static_cast<size_t>(w_ - buf_.get()); }
  void Clear() { w_ = buf_.get(), first_ = true; }
  std::string Contents() const { return std::string(buf_.get(), static_cast<size_t>(w_ - buf_.get())); }

 private:
  static constexpr size_t kChunk = 1 << 20;
  void Need(size_t n) {
    if (static_cast<size_t>(end_ - w_) < n) Grow(n);
  }
  void Grow(size_t n) {
    const size_t used = static_cast<size_t>(w_ - buf_.get());
    const size_t cap = std::max(2 * static_cast<size_t>(end_ - buf_.get()), used + n);
    std::unique_ptr<char[]> b(new char[cap]);
    if (used) std::memcpy(b.get(), buf_.get(), used);
    buf_ = std::move(b);
    w_ = buf_.get() + used;
    end_ = buf_.get() + cap;
  }
  std::unique_ptr<char[]> buf_;
  char* w_ = nullptr;
  char* end_ = nullptr;
  Sink sink_;
  void* context_;
  bool first_ = true;
  int error_ = 0;
};

// usedFonts: server font id to file font id.
void WriteObject(JsonOut& j, const SchObject& o, const std::unordered_map<int32_t, int32_t>& usedFonts) {
  const int32_t k = o.kind;
  const SchMore& m = o.more();
  j.Open();
  j.Key("kind");
  j.Char('"');
  j.Raw(SchKindName(k));
  j.Char('"');
  j.Key("location");
  j.Point(o.location);
  j.Key("color");
  j.Int(o.color);
  j.Key("areaColor");
  j.Int(o.areaColor);
  if (o.ownerPartId) j.Key("ownerPartId"), j.Int(o.ownerPartId);
  if (m.ownerPartDisplayMode) j.Key("ownerPartDisplayMode"), j.Int(m.ownerPartDisplayMode);
  if (k == eRectangle || k == eRoundRectangle || k == eLine) j.Key("corner"), j.Point(m.corner);
  if (k == eRectangle || k == eRoundRectangle || k == eLine || k == eEllipse || IsArc(k) || IsPolyline(k) ||
      k == ePolygon)
    j.Key("lineWidth"), j.Int(o.lineWidth);
  if (k == eLine || IsPolyline(k)) j.Key("lineStyle"), j.Int(o.lineStyle);
  if (k == eRectangle || k == eRoundRectangle || k == eEllipse || k == ePolygon || k == ePie)
    j.Key("solid"), j.Bool(o.solid);
  if (k == eRoundRectangle) {
    j.Key("cornerXRadius"), j.Int(m.cornerXRadius);
    j.Key("cornerYRadius"), j.Int(m.cornerYRadius);
  }
  if (k == eEllipse || IsArc(k)) j.Key("radius"), j.Int(o.radius());
  if (k == eEllipse || k == eEllipticalArc) j.Key("secondaryRadius"), j.Int(o.radius2());
  if (IsArc(k)) {
    j.Key("startAngle"), j.Real(o.startAngle());
    j.Key("endAngle"), j.Real(o.endAngle());
  }
  if (IsPolyline(k) || k == ePolygon) {
    j.Key("vertices");
    j.Char('[');
    bool first = true;
    o.vertices.ForEach([&](TLocation v) {
      if (!first) j.Char(',');
      first = false;
      j.Point(v);
    });
    j.Char(']');
  }
  if (IsText(k)) {
    j.Key("text"), j.Text(o.text());
    j.Key("fontId"), j.Int(usedFonts.at(o.fontId()));
  }
  if (IsText(k) || k == ePin || k == eSchComponent) j.Key("orientation"), j.Int(o.orientation);
  if (k == eDesignator || k == eParameter) {
    j.Key("name"), j.Text(m.name);
    j.Key("textOption"), j.Bool(m.textOption);
    j.Key("parameterOption"), j.Bool(m.parameterOption);
  }
  if (k == eJunction) j.Key("size"), j.Int(m.junctionSize);
  if (k == ePin) {
    j.Key("length"), j.Int(m.pinLength);
    j.Key("outerSymbol"), j.Int(m.outerSymbol);
    j.Key("innerSymbol"), j.Int(m.innerSymbol);
    j.Key("electricalType"), j.Int(m.electricalType);
    j.Key("name"), j.Text(m.name);
    j.Key("designator"), j.Text(m.pinDesignator);
  }
  if (k == eSchComponent) {
    j.Key("libraryName"), j.Text(m.libraryName);
    j.Key("uniqueId"), j.Text(m.uniqueId);
    j.Key("componentOption"), j.Int(m.componentOption);
    j.Key("partCount"), j.Int(m.partCount);
    j.Key("currentPartId"), j.Int(m.currentPartId);
    j.Key("displayMode"), j.Int(m.displayMode);
  }
  if (!o.children.empty()) {
    j.Key("children");
    j.Char('[');
    for (size_t i = 0; i < o.children.size(); ++i) {
      if (i) j.Char(',');
      WriteObject(j, *o.children[i], usedFonts);
    }
    j.Char(']');
  }
  j.Close();
}

// The file numbers its fonts 1, 2, ... in order of first use.
void NumberFonts(const SchObject& o, std::unordered_map<int32_t, int32_t>& used, std::vector<int32_t>& order) {
  if (IsText(o.kind) && used.try_emplace(o.fontId(), static_cast<int32_t>(order.size() + 1)).second)
    order.push_back(o.fontId());
  for (const auto& c : o.children) NumberFonts(*c, used, order);
}

// Part k of the top-level objects, as one pass writes it.
void WritePart(JsonOut& out, const SchObject& document, const std::unordered_map<int32_t, int32_t>& used,
               size_t perPart, size_t k) {
  out.Clear();
  for (size_t i = k * perPart, e = std::min(document.children.size(), i + perPart); i < e; ++i) {
    out.Raw(i ? ",\n" : "\n");
    WriteObject(out, *document.children[i], used);
  }
}

// The top-level objects written as in one pass, in parts of perPart objects made side by side into
// slots by workers and by the calling thread, which hands the parts to j in order. While the part it
// hands on next is being made, the calling thread makes the next parts itself; a part that stays
// unmade for long (its worker kept off the processor) it makes again itself, and the worker's copy
// is dropped. At most kSlots parts are made ahead of the one handed on.
void WriteObjectsInParts(JsonOut& j, const SchObject& document, const std::unordered_map<int32_t, int32_t>& used,
                         size_t perPart) {
  constexpr size_t kSlots = 8;
  constexpr auto kPatience = std::chrono::milliseconds(8);
  const size_t parts = (document.children.size() + perPart - 1) / perPart;
  struct Slot {
    JsonOut out{nullptr, nullptr, size_t(1) << 15};
    size_t made = SIZE_MAX;  // the part it holds
    bool busy = false;       // a part is being made in it
  };
  std::vector<Slot> slots(kSlots);
  std::mutex m;
  std::condition_variable workers, caller;  // what each waits on
  size_t next = 0, handed = 0;  // the next part to make; the parts handed on
  bool stop = false;
  std::exception_ptr failure;
  // Makes the next part when its slot is free; false when there is none to make now. Called and
  // answering with the lock held.
  auto makeNext = [&](std::unique_lock<std::mutex>& l) {
    if (stop || next >= parts || next >= handed + kSlots || slots[next % kSlots].busy) return false;
    const size_t k = next++;
    Slot& s = slots[k % kSlots];
    s.busy = true;
    l.unlock();
    try {
      WritePart(s.out, document, used, perPart, k);
    } catch (...) {
      l.lock();
      if (!failure) failure = std::current_exception();
      s.busy = false, stop = true;
      workers.notify_all();
      caller.notify_one();
      return true;
    }
    l.lock();
    s.busy = false;
    s.made = k;
    if (k == handed) caller.notify_one();
    workers.notify_one();  // its slot may be the one another waits for
    return true;
  };
  auto work = [&] {
    std::unique_lock<std::mutex> l(m);
    while (!stop && next < parts)
      if (!makeNext(l)) workers.wait(l);
  };
  JsonOut own(nullptr, nullptr, size_t(1) << 15);  // a part made again here
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t wanted = std::min<size_t>({cores - 1, parts - 1, 3});
  std::vector<std::thread> threads;
  try {
    for (size_t t = 0; t < wanted; ++t) threads.emplace_back(work);
  } catch (const std::system_error&) {
    // fewer workers: the calling thread makes more parts itself
  }
  std::unique_lock<std::mutex> l(m);
  try {
    for (size_t k = 0; k < parts && !failure; ++k) {
      Slot& s = slots[k % kSlots];
      const auto giveUp = std::chrono::steady_clock::now() + kPatience;
      while (s.made != k && !failure)
        if (!makeNext(l) && (next == k || caller.wait_until(l, giveUp) == std::cv_status::timeout)) break;
      if (failure) break;
      const bool ready = s.made == k;
      if (!ready && next == k) ++next;  // not to be made by a worker
      l.unlock();
      if (ready) {
        j.Put(s.out.Data(), s.out.Size());
      } else {
        WritePart(own, document, used, perPart, k);
        j.Put(own.Data(), own.Size());
      }
      l.lock();
      handed = k + 1;
      workers.notify_one();
    }
  } catch (...) {
    if (!l.owns_lock()) l.lock();
    if (!failure) failure = std::current_exception();
  }
  stop = true;
  workers.notify_all();
  l.unlock();
  for (std::thread& t : threads) t.join();
  if (failure) std::rethrow_exception(failure);
}

void WriteDocument(JsonOut& j, const SchObject& document, const SchFontManager& fonts, size_t perPart = 0) {
  std::unordered_map<int32_t, int32_t> used;
  std::vector<int32_t> order;
  for (const auto& c : document.children) NumberFonts(*c, used, order);
  j.Open();
  j.Key("format"), j.Text(std::string_view(kFormat));
  j.Key("version"), j.Int(kVersion);
  j.Key("kind"), j.Text(std::string_view(document.kind == eSchLib ? "SchLib" : "Sheet"));
  j.Raw(",\n\"sheet\":");
  j.Open();
  j.Key("style"), j.Text(std::string_view(SheetStyleName(document.more().sheetStyle)));
  j.Key("useCustomSheet"), j.Bool(document.more().useCustomSheet);
  j.Key("customWidth"), j.Int(document.more().customWidth);
  j.Key("customHeight"), j.Int(document.more().customHeight);
  j.Key("titleBlock"), j.Bool(document.more().titleBlockOn);
  j.Key("referenceZones"), j.Bool(document.more().referenceZonesOn);
  j.Key("border"), j.Bool(document.more().borderOn);
  j.Key("templateGraphics"), j.Bool(document.more().templateGraphicsOn);
  j.Key("grid"), j.Bool(document.more().gridOn);
  j.Close();
  if (document.kind == eSchLib) j.Raw(",\"locked\":"), j.Bool(document.more().locked);
  j.Raw(",\n\"fonts\":[");
  for (size_t i = 0; i < order.size(); ++i) {
    const SchFontSpec& s = fonts.Spec(order[i]);
    j.Raw(i ? ",\n" : "\n");
    j.Open();
    j.Key("id"), j.Int(static_cast<int64_t>(i + 1));
    j.Key("size"), j.Int(s.size);
    j.Key("rotation"), j.Int(s.rotation);
    j.Key("underline"), j.Bool(s.underline);
    j.Key("italic"), j.Bool(s.italic);
    j.Key("bold"), j.Bool(s.bold);
    j.Key("strikeOut"), j.Bool(s.strikeOut);
    j.Key("name"), j.Text(s.name);
    j.Close();
  }
  j.Raw("],\n\"objects\":[");
  if (perPart && document.children.size() > perPart) {
    WriteObjectsInParts(j, document, used, perPart);
  } else {
    for (size_t i = 0; i < document.children.size(); ++i) {
      j.Raw(i ? ",\n" : "\n");
      WriteObject(j, *document.children[i], used);
      j.Flush();
    }
  }
  j.Raw("]}\n");
}

// ---- reading ----

// A JSON value in the text: parsed when asked for, or already read where an object's members
// were met in their usual form.
// (No member initializers: an object's table of members is made afresh for every object.)
struct Value {
  const char* p;  // first byte of the value; null when the member is absent
  enum Got : uint8_t { kRaw, kInt, kReal, kPoint, kText, kVertices } got;
  int64_t i;              // kInt
  double d;               // kReal
  int32_t x, y;           // kPoint
  const char* text;       // kText: the characters between the quotes, no escapes among them
  size_t size;
  explicit operator bool() const { return p != nullptr; }
  TLocation Pt() const { return {x, y}; }
  std::string_view Text() const { return {text, size}; }
};

// Digits eight at a time: the count of ASCII digits the eight bytes at p begin with (little-endian:
// the first byte is the lowest), and the value of n <= 8 such digits.
__attribute__((always_inline)) inline uint64_t Load8(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}
__attribute__((always_inline)) inline unsigned LeadingDigits(uint64_t w) {
  const uint64_t x = w ^ 0x3030303030303030ull;  // digits become 0 to 9
  // a byte above 9 gets its high bit (a carry out of it can only mark bytes after it)
  const uint64_t other = ((x + 0x7676767676767676ull) | x) & 0x8080808080808080ull;
  return other ? static_cast<unsigned>(__builtin_ctzll(other)) >> 3 : 8;
}
__attribute__((always_inline)) inline uint64_t DigitsValue(uint64_t w, unsigned n) {
  if (n == 0) return 0;
  w = (w & 0x0F0F0F0F0F0F0F0Full) << (8 * (8 - n));  // the n digits at the top, zeros before them
  w = (w * 10 + (w >> 8)) & 0x00FF00FF00FF00FFull;
  w = (w * 100 + (w >> 16)) & 0x0000FFFF0000FFFFull;
  return (w * 10000 + (w >> 32)) & 0xFFFFFFFFull;
}
// The end of the digits from p on (at most e).
inline const char* SkipDigits(const char* p, const char* e) {
  while (e - p >= 8) {
    const unsigned n = LeadingDigits(Load8(p));
    p += n;
    if (n < 8) return p;
  }
  while (p < e && *p >= '0' && *p <= '9') ++p;
  return p;
}

// Where in the document a field is read: "top level", "sheet", "font 2", "object 3.1 (Pin)". The
// text is made only for a message.
struct Where {
  Where(const char* l) : label(l) {}  // a fixed place
  Where(const char* l, size_t i) : label(l), index(i) {}
  Where(const Where* p, size_t i) : parent(p), index(i) {}
  const char* label = nullptr;
  const Where* parent = nullptr;  // the object holding this one
  size_t index = 0;               // 1, 2, ... (0: none)
  int32_t kind = -1;              // shown after it, when set

  std::string Path() const {
    std::string s = parent ? parent->Path() + "." : std::string(label ? label : "");
    if (index) s += (parent ? "" : " ") + std::to_string(index);
    return s;
  }
  std::string Str() const {
    std::string s = Path();
    if (kind >= 0) s += std::string(" (") + SchKindName(kind) + ")";
    return s;
  }
};

class Parser {
 public:
  Parser(const char* data, size_t size, const std::string& name, SchFontManager& fonts)
      : begin_(data), end_(data + size), name_(name), fonts_(fonts) {}

  // The text is a mapping of the file: the pages read are given back as the reading goes (a
  // second look reads them from the file again).
  void Mapped() { mapped_ = true, given_ = begin_; }

  SchPtr Document();

 private:
  enum Field {
    fFormat, fVersion, fKind, fSheet, fLocked, fFonts, fObjects,
    fLocation, fColor, fAreaColor, fOwnerPartId, fOwnerPartDisplayMode, fCorner, fLineWidth, fLineStyle,
    fSolid, fCornerXRadius, fCornerYRadius, fRadius, fSecondaryRadius, fStartAngle, fEndAngle, fVertices,
    fText, fFontId, fOrientation, fName, fTextOption, fParameterOption, fSize, fLength, fOuterSymbol,
    fInnerSymbol, fElectricalType, fDesignator, fLibraryName, fUniqueId, fComponentOption, fPartCount,
    fCurrentPartId, fDisplayMode, fChildren,
    fStyle, fUseCustomSheet, fCustomWidth, fCustomHeight, fTitleBlock, fReferenceZones, fBorder,
    fTemplateGraphics, fGrid, fId, fRotation, fUnderline, fItalic, fBold, fStrikeOut,
    kFieldCount
  };
  // An object's members by field; those not met read as absent.
  struct Members {
    uint64_t seen = 0;
    Value v[kFieldCount];
    const Value& operator[](int f) const {
      static const Value kAbsent{};
      return (seen >> f) & 1 ? v[f] : kAbsent;
    }
    Value& Set(int f) {
      seen |= uint64_t(1) << f;
      Value& x = v[f];
      x.got = Value::kRaw;
      return x;
    }
  };
  static_assert(kFieldCount <= 64);

  [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
    throw SchFileError("'" + name_ + "' is not a valid schematic file: " + where + ": " + what);
  }
  [[noreturn]] void Fail(const Where& where, const std::string& what) const { Fail(where.Str(), what); }
  [[noreturn]] void Fail(const char* where, const std::string& what) const { Fail(std::string(where), what); }
  [[noreturn]] void Syntax(const char* p, const char* what) const {
    size_t line = 1 + static_cast<size_t>(std::count(begin_, p, '\n'));
    Fail("line " + std::to_string(line), what);
  }

  static int FieldOf(std::string_view key);
  // A key as the host writes it ("name": with nothing between, far from the end): its field (-1
  // for none) and p_ after the colon; false, with nothing read, for any other.
  bool PlainKey(int& field);
  // (the scans work on local copies of the positions: a char store could alias the members)
  void Space() {
    const char* p = p_;
    const char* const e = end_;
    if (p < e && static_cast<unsigned char>(*p) > ' ') return;
    while (p < e && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) ++p;
    p_ = p;
  }
  bool Peek(char c) {
    Space();
    return p_ < end_ && *p_ == c;
  }
  void Expect(char c) {
    if (!Peek(c)) Syntax(p_, p_ < end_ ? "unexpected character" : "unexpected end of the text");
    ++p_;
  }
  // A string's raw text between its quotes (escapes left in); p_ after the closing quote.
  std::string_view RawString(bool* escaped = nullptr);
  std::string_view CheckedString(const char* s, bool* escaped);
  void SkipNumber();
  void SkipValue();
  // Reads an object's members into m (the last of a repeated member counts), p_ after it;
  // take(field) may read a member's value itself (answering true) in place of skipping it.
  template <class Take>
  void ObjectWith(Members& m, Take&& take);
  void Object(Members& m);
  __attribute__((always_inline)) bool WholeNumber(const char*& at, int64_t& out) const;
  __attribute__((always_inline)) bool PointValue(const char*& p, TLocation& pt) const;
  bool FastValue(int f, Value& v);

  // typed values
  enum class NumKind { None, Integer, Real };
  // The number at p (its syntax checked already); end is set after it.
  NumKind Number(const char* p, const char*& end, int64_t& i, bool& big, double& d) const;
  int64_t Int(const Value& v, const char* key, int64_t fallback, int64_t lo, int64_t hi, const Where& where);
  int32_t I32(const Value& v, const char* key, int32_t fallback, const Where& where, int64_t lo = INT32_MIN,
              int64_t hi = INT32_MAX) {
    return static_cast<int32_t>(Int(v, key, fallback, lo, hi, where));
  }
  bool Bool(const Value& v, const char* key, bool fallback, const Where& where);
  double Real(const Value& v, const char* key, double fallback, const Where& where);
  bool IsString(const Value& v) const { return v && *v.p == '"'; }
  std::string Utf8(const Value& v);
  std::u16string Text(const Value& v, const char* key, const Where& where);
  TLocation Pt(const char* p, const Where& where, const char* what);
  TLocation PtField(const Value& v, const char* key, TLocation fallback, const Where& where) {
    return !v ? fallback : v.got == Value::kPoint ? v.Pt() : Pt(v.p, where, key);
  }
  // Calls each(p, index) at every element of the list at v, which leaves p_ after the element;
  // answers the count.
  template <class Each>
  size_t List(const Value& v, Each&& each);

  void Fonts(const Value& v);
  // The object kind a text names; -1 when none.
  int32_t KindOf(const Value& v);
  SchPtr ReadObject(const char* at, const Where& where, int depth);
  void Extents(const SchObject& d, const Where& where) const;

  void LetGoOfRead() {
    if (!mapped_ || p_ <= given_ || static_cast<size_t>(p_ - given_) < giveStep_) return;
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const size_t n = static_cast<size_t>(p_ - given_) / page * page;
    ::madvise(const_cast<char*>(given_), n, MADV_DONTNEED);
    given_ += n;
  }

  const char* begin_;
  const char* end_;
  const char* p_ = nullptr;
  bool mapped_ = false;
  const char* given_ = nullptr;  // the pages before it were given back
  size_t giveStep_ = size_t(4) << 20;  // pages are given back this many bytes at a time
  std::string name_;
  SchFontManager& fonts_;
  struct FileFont {
    SchFontSpec spec;
    int32_t id = 0;  // in the server's table once an object uses it
  };
  std::unordered_map<int32_t, FileFont> fontMap_;  // by file id
  struct PendingFont {
    SchObject* object;
    int32_t fileId;
  };
  std::vector<PendingFont> pendingFonts_;
  std::vector<TLocation> vertices_;  // of the object being read
  // The top-level object's members; the objects list read in place when the fonts came before it.
  void TopObject(Members& m, std::vector<SchPtr>& objects, const char*& readAt, const char*& fontsAt);
  // The top level's list of objects at v, p_ after it.
  void TopObjects(const Value& v, std::vector<SchPtr>& objects);
  // A large list read in parts side by side; false (nothing kept) where the parts do not join up
  // or any part meets a fault.
  bool TopObjectsInParts(const Value& v, std::vector<SchPtr>& objects);
  SchPtr TopFields(const Members& top, bool fontsRead);
};

int Parser::FieldOf(std::string_view key) {
  struct Name {
    std::string_view name;
    int field;
  };
  static const Name kNames[] = {
      {"format", fFormat}, {"version", fVersion}, {"kind", fKind}, {"sheet", fSheet}, {"locked", fLocked},
      {"fonts", fFonts}, {"objects", fObjects}, {"location", fLocation}, {"color", fColor},
      {"areaColor", fAreaColor}, {"ownerPartId", fOwnerPartId}, {"ownerPartDisplayMode", fOwnerPartDisplayMode},
      {"corner", fCorner}, {"lineWidth", fLineWidth}, {"lineStyle", fLineStyle}, {"solid", fSolid},
      {"cornerXRadius", fCornerXRadius}, {"cornerYRadius", fCornerYRadius}, {"radius", fRadius},
      {"secondaryRadius", fSecondaryRadius}, {"startAngle", fStartAngle}, {"endAngle", fEndAngle},
      {"vertices", fVertices}, {"text", fText}, {"fontId", fFontId}, {"orientation", fOrientation},
      {"name", fName}, {"textOption", fTextOption}, {"parameterOption", fParameterOption}, {"size", fSize},
      {"length", fLength}, {"outerSymbol", fOuterSymbol}, {"innerSymbol", fInnerSymbol},
      {"electricalType", fElectricalType}, {"designator", fDesignator}, {"libraryName", fLibraryName},
      {"uniqueId", fUniqueId}, {"componentOption", fComponentOption}, {"partCount", fPartCount},
      {"currentPartId", fCurrentPartId}, {"displayMode", fDisplayMode}, {"children", fChildren},
      {"style", fStyle}, {"useCustomSheet", fUseCustomSheet}, {"customWidth", fCustomWidth},
      {"customHeight", fCustomHeight}, {"titleBlock", fTitleBlock}, {"referenceZones", fReferenceZones},
      {"border", fBorder}, {"templateGraphics", fTemplateGraphics}, {"grid", fGrid}, {"id", fId},
      {"rotation", fRotation}, {"underline", fUnderline}, {"italic", fItalic}, {"bold", fBold},
      {"strikeOut", fStrikeOut}};
  // by length and first letter: a few candidates at most
  constexpr size_t kLongest = 24;
  using Slot = std::vector<const Name*>;
  static const std::vector<Slot> table = [] {
    std::vector<Slot> t(kLongest * 26);
    for (const Name& n : kNames) t[n.name.size() * 26 + static_cast<size_t>(n.name[0] - 'a')].push_back(&n);
    return t;
  }();
  const size_t first = static_cast<unsigned char>(key.empty() ? 0 : key[0]) - 'a';
  if (key.size() >= kLongest || first >= 26) return -1;
  for (const Name* n : table[key.size() * 26 + first])
    if (n->name == key) return n->field;
  return -1;
}

namespace {

// The field names in slots of a hash that keeps them apart, each name in three words with zeros
// after it.
struct KeySlot {
  uint64_t w[3] = {0, 0, 0};
  size_t size = 0;
  int field = -1;
};
constexpr size_t kKeySlots = 256;
inline size_t KeyHash(const char* k, size_t n) {
  return (n + static_cast<unsigned char>(k[0]) * 3 + static_cast<unsigned char>(k[n - 1]) * 5 +
          static_cast<unsigned char>(k[n / 2]) * 13) % kKeySlots;
}

}  // namespace

__attribute__((always_inline)) inline bool Parser::PlainKey(int& field) {
  static const KeySlot* const slots = [] {
    auto* t = new KeySlot[kKeySlots];  // kept for the process
    for (int f = 0; f < kFieldCount; ++f) {
      // every field's name, found by the general look-up
      static const char* const kAll[] = {
          "format", "version", "kind", "sheet", "locked", "fonts", "objects", "location", "color", "areaColor",
          "ownerPartId", "ownerPartDisplayMode", "corner", "lineWidth", "lineStyle", "solid", "cornerXRadius",
          "cornerYRadius", "radius", "secondaryRadius", "startAngle", "endAngle", "vertices", "text", "fontId",
          "orientation", "name", "textOption", "parameterOption", "size", "length", "outerSymbol", "innerSymbol",
          "electricalType", "designator", "libraryName", "uniqueId", "componentOption", "partCount",
          "currentPartId", "displayMode", "children", "style", "useCustomSheet", "customWidth", "customHeight",
          "titleBlock", "referenceZones", "border", "templateGraphics", "grid", "id", "rotation", "underline",
          "italic", "bold", "strikeOut"};
      static_assert(sizeof kAll / sizeof kAll[0] == kFieldCount);
      const std::string_view name = kAll[f];
      if (FieldOf(name) != f || name.size() > sizeof(KeySlot::w)) std::abort();  // the tables disagree
      KeySlot& slot = t[KeyHash(name.data(), name.size())];
      if (slot.field >= 0) std::abort();  // two names in a slot
      std::memcpy(slot.w, name.data(), name.size());
      slot.size = name.size();
      slot.field = f;
    }
    return t;
  }();
  const char* const k = p_ + 1;
  if (end_ - k < 32 || *p_ != '"') return false;
  // the closing quote in the first 24 bytes, with no escape or control character before it
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  uint64_t w[3];
  size_t n = 24;
  for (size_t i = 0; i < 3; ++i) {
    w[i] = Load8(k + 8 * i);
    const uint64_t q = w[i] ^ (kOnes * '"'), b = w[i] ^ (kOnes * '\\');
    const uint64_t hit = (((q - kOnes) & ~q) | ((b - kOnes) & ~b) | ((w[i] - kOnes * 0x20) & ~w[i])) & kHigh;
    if (hit) {
      n = 8 * i + (static_cast<unsigned>(__builtin_ctzll(hit)) >> 3);
      break;
    }
  }
  if (n == 24 || k[n] != '"' || k[n + 1] != ':') return false;
  field = -1;
  if (n > 0) {
    const KeySlot& slot = slots[KeyHash(k, n)];
    if (slot.size == n) {
      bool same = true;
      for (size_t i = 0; i * 8 < n; ++i) {
        const uint64_t mask = n - 8 * i >= 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * (n - 8 * i))) - 1;
        same = same && (w[i] & mask) == slot.w[i];
      }
      if (same) field = slot.field;
    }
  }
  p_ = k + n + 2;
  return true;
}

std::string_view Parser::RawString(bool* escaped) {
  Expect('"');
  // the usual text: plain characters up to its quote
  const char* const s = p_;
  const char* const e = end_;
  const char* p = s;
  // eight bytes at a time: the first that is a quote, a backslash or a control character
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  for (; e - p >= 8; p += 8) {
    const uint64_t w = Load8(p);
    const uint64_t q = w ^ (kOnes * '"'), b = w ^ (kOnes * '\\');
    const uint64_t hit = (((q - kOnes) & ~q) | ((b - kOnes) & ~b) | ((w - kOnes * 0x20) & ~w)) & kHigh;
    if (hit) {
      p += __builtin_ctzll(hit) >> 3;
      break;
    }
  }
  for (; p < e; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"') {
      p_ = p + 1;
      if (escaped) *escaped = false;
      return {s, static_cast<size_t>(p - s)};
    }
    if (c < 0x20 || c == '\\') break;  // escapes and faults: the full reading below
  }
  return CheckedString(s, escaped);
}

std::string_view Parser::CheckedString(const char* s, bool* escaped) {
  p_ = s;
  bool esc = false;
  for (;;) {
    const char* q = static_cast<const char*>(std::memchr(p_, '"', static_cast<size_t>(end_ - p_)));
    if (!q) Syntax(s, "a text is not closed");
    // a quote after an odd number of backslashes is part of the text
    size_t slashes = 0;
    while (q - slashes > p_ && q[-1 - static_cast<ptrdiff_t>(slashes)] == '\\') ++slashes;
    p_ = q + 1;
    if (slashes % 2 == 0) break;
  }
  for (const char* c = s; c < p_ - 1; ++c) {
    if (static_cast<unsigned char>(*c) < 0x20) Syntax(c, "a control character in a text");
    if (*c != '\\') continue;
    esc = true;
    ++c;
    if (*c == 'u') {
      for (int k = 1; k <= 4; ++k)
        if (!std::isxdigit(static_cast<unsigned char>(c[k]))) Syntax(c, "bad escape in a text");
      c += 4;
    } else if (!std::strchr("\"\\/bfnrt", *c) || *c == 0) {
      Syntax(c, "bad escape in a text");
    }
  }
  if (escaped) *escaped = esc;
  return {s, static_cast<size_t>(p_ - 1 - s)};
}

void Parser::SkipNumber() {
  const char* s = p_;
  if (p_ < end_ && *p_ == '-') ++p_;
  auto digits = [&] {
    const char* const d = p_;
    p_ = SkipDigits(d, end_);
    return p_ > d;
  };
  if (p_ < end_ && *p_ == '0') ++p_;
  else if (!digits()) Syntax(s, "bad number");
  if (p_ < end_ && *p_ == '.') {
    ++p_;
    if (!digits()) Syntax(s, "bad number");
  }
  if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
    ++p_;
    if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
    if (!digits()) Syntax(s, "bad number");
  }
}

// Skips any value, nested lists and objects included, without recursion.
void Parser::SkipValue() {
  std::string open;  // the closing brackets awaited (short: no allocation)
  for (;;) {
    Space();
    if (p_ >= end_) Syntax(p_, "unexpected end of the text");
    const char c = *p_;
    if (c == '{' || c == '[') {
      ++p_;
      open.push_back(c == '{' ? '}' : ']');
      if (Peek(open.back())) {
        ++p_;
        open.pop_back();
      } else {
        if (c == '{') RawString(), Expect(':');
        continue;
      }
    } else if (c == '"') {
      RawString();
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      SkipNumber();
    } else {
      static const std::string_view words[] = {"true", "false", "null"};
      bool found = false;
      for (std::string_view w : words)
        if (static_cast<size_t>(end_ - p_) >= w.size() && std::string_view(p_, w.size()) == w) {
          p_ += w.size();
          found = true;
          break;
        }
      if (!found) Syntax(p_, "unexpected character");
    }
    // after a value: the next member or element, or the end of the containers
    for (;;) {
      if (open.empty()) return;
      if (Peek(',')) {
        ++p_;
        if (open.back() == '}') RawString(), Expect(':');
        break;
      }
      Expect(open.back());
      open.pop_back();
    }
  }
}

template <class Take>
void Parser::ObjectWith(Members& m, Take&& take) {
  m.seen = 0;
  Expect('{');
  if (Peek('}')) {
    ++p_;
    return;
  }
  for (;;) {
    int f;
    if (!PlainKey(f)) {
      bool escaped = false;
      std::string_view key = RawString(&escaped);
      Expect(':');
      f = escaped ? -1 : FieldOf(key);
    }
    Space();
    if (f >= 0) m.Set(f).p = p_;
    if (!take(f)) SkipValue();
    if (Peek(',')) {
      ++p_;
      continue;
    }
    Expect('}');
    return;
  }
}

void Parser::Object(Members& m) {
  ObjectWith(m, [](int) { return false; });
}

// A whole number as JSON writes it (no fraction, exponent or leading zero) of at most fifteen
// digits at p; false, with nothing read, for anything else.
inline bool Parser::WholeNumber(const char*& at, int64_t& out) const {
  const char* p = at;
  if (end_ - p < 25) return false;  // near the end (a sign and 24 bytes): the general reader
  const bool neg = *p == '-';
  p += neg;
  const uint64_t w1 = Load8(p);
  unsigned n = LeadingDigits(w1);
  if (n == 0) return false;
  uint64_t m;
  if (n == 1) {
    m = w1 & 0x0F;
  } else if (n < 8) {
    m = DigitsValue(w1, n);
  } else {
    // eight digits and a few more (coordinates mostly have eight to ten)
    m = DigitsValue(w1, 8);
    for (unsigned d; n < 16 && (d = static_cast<unsigned char>(p[n]) - '0') <= 9; ++n) m = m * 10 + d;
    if (n == 16) return false;
  }
  if (*p == '0' && n > 1) return false;
  const char c = p[n];
  if (c == '.' || c == 'e' || c == 'E') return false;
  out = neg ? -static_cast<int64_t>(m) : static_cast<int64_t>(m);
  at = p + n;
  return true;
}

// [x,y] of 32-bit whole numbers without spaces at p (before the end); false, with p anywhere, for
// anything else.
inline bool Parser::PointValue(const char*& p, TLocation& pt) const {
  if (*p != '[') return false;
  ++p;
  int64_t x, y;
  if (!WholeNumber(p, x) || *p != ',') return false;
  ++p;
  if (!WholeNumber(p, y) || *p != ']') return false;
  ++p;
  if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) return false;
  pt = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
  return true;
}

// Reads the value of an object's member f in one pass when it has its usual form (v.p is at it);
// otherwise leaves p_ there and answers false, for the general reading later.
bool Parser::FastValue(int f, Value& v) {
  if (p_ >= end_) return false;
  const char c = *p_;
  switch (f) {
    case fKind: case fText: case fName: case fDesignator: case fLibraryName: case fUniqueId: {
      if (c != '"') return false;
      bool escaped = false;
      const std::string_view t = RawString(&escaped);
      if (!escaped) v.got = Value::kText, v.text = t.data(), v.size = t.size();
      return true;  // an escaped text was checked: Utf8 reads it again
    }
    case fLocation: case fCorner:
    {
      const char* p = p_;
      TLocation pt;
      if (!PointValue(p, pt)) return false;
      p_ = p;
      v.got = Value::kPoint, v.x = pt.X, v.y = pt.Y;
      return true;
    }
    case fStartAngle: case fEndAngle: {
      if (c != '-' && (c < '0' || c > '9')) return false;
      SkipNumber();
      if (std::from_chars(v.p, p_, v.d).ec == std::errc()) v.got = Value::kReal;
      return true;
    }
    case fVertices: {
      // [[x,y],...] without spaces
      if (c != '[' || end_ - p_ < 2) return false;
      vertices_.clear();
      const char* p = p_ + 1;
      if (*p == ']') return p_ = p + 1, v.got = Value::kVertices, true;
      for (;;) {
        TLocation pt;
        if (vertices_.size() >= kMaxVertices || !PointValue(p, pt)) return false;
        vertices_.push_back(pt);
        if (*p == ',') {
          ++p;
          continue;
        }
        if (*p != ']') return false;
        p_ = p + 1;
        v.got = Value::kVertices;
        return true;
      }
    }
    case fChildren:
      return false;
    default:
      break;
  }
  if (c == '-' || (c >= '0' && c <= '9')) {
    if (WholeNumber(p_, v.i)) return v.got = Value::kInt, true;
    return false;
  }
  if (c == 't' || c == 'f' || c == 'n') {
    const std::string_view w = c == 't' ? "true" : c == 'f' ? "false" : "null";
    if (static_cast<size_t>(end_ - p_) < w.size() || std::string_view(p_, w.size()) != w) return false;
    p_ += w.size();
    return true;
  }
  return false;
}

Parser::NumKind Parser::Number(const char* p, const char*& end, int64_t& i, bool& big, double& d) const {
  end = p;
  if (*p != '-' && (*p < '0' || *p > '9')) return NumKind::None;
  const bool neg = *p == '-';
  const char* const digits = p + neg;
  const char* e = digits;
  const char* const last = end_;
  uint64_t m = 0;
  if (last - e >= 16) {
    // up to sixteen digits in two words
    const uint64_t w1 = Load8(e);
    const unsigned n1 = LeadingDigits(w1);
    m = DigitsValue(w1, n1);
    e += n1;
    if (n1 == 8) {
      const uint64_t w2 = Load8(e);
      const unsigned n2 = LeadingDigits(w2);
      static const uint64_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
      m = m * kPow10[n2] + DigitsValue(w2, n2);
      e += n2;
    }
  }
  while (e < last && *e >= '0' && *e <= '9') m = m * 10 + static_cast<uint64_t>(*e - '0'), ++e;
  big = false;
  if (e == end_ || (*e != '.' && *e != 'e' && *e != 'E')) {
    end = e;
    if (e > digits && e - digits <= 18) {
      i = neg ? -static_cast<int64_t>(m) : static_cast<int64_t>(m);
      return NumKind::Integer;
    }
    if (std::from_chars(p, e, i).ec == std::errc()) return NumKind::Integer;
    // past the 64-bit range: a whole number that fits no field
    big = true;
    return NumKind::Integer;
  }
  if (*e == '.')
    for (++e; e < end_ && *e >= '0' && *e <= '9';) ++e;
  if (e < end_ && (*e == 'e' || *e == 'E')) {
    ++e;
    if (e < end_ && (*e == '+' || *e == '-')) ++e;
    while (e < end_ && *e >= '0' && *e <= '9') ++e;
  }
  end = e;
  if (std::from_chars(p, e, d).ec == std::errc::result_out_of_range) d = HUGE_VAL;
  return NumKind::Real;
}

int64_t Parser::Int(const Value& v, const char* key, int64_t fallback, int64_t lo, int64_t hi,
                    const Where& where) {
  if (!v) return fallback;
  if (v.got == Value::kInt) {
    if (v.i < lo || v.i > hi) Fail(where, std::string("\"") + key + "\" is out of range");
    return v.i;
  }
  int64_t x = 0;
  bool big = false;
  double d;
  const char* e;
  if (Number(v.p, e, x, big, d) != NumKind::Integer) Fail(where, std::string("\"") + key + "\" must be a whole number");
  if (big || x < lo || x > hi) Fail(where, std::string("\"") + key + "\" is out of range");
  return x;
}

bool Parser::Bool(const Value& v, const char* key, bool fallback, const Where& where) {
  if (!v) return fallback;
  if (*v.p == 't' || *v.p == 'f') return *v.p == 't';  // the words were checked while skipping
  Fail(where, std::string("\"") + key + "\" must be true or false");
}

double Parser::Real(const Value& v, const char* key, double fallback, const Where& where) {
  if (!v) return fallback;
  if (v.got == Value::kReal && std::isfinite(v.d)) return v.d;
  int64_t i = 0;
  bool big = false;
  double d = 0;
  const char* e;
  switch (Number(v.p, e, i, big, d)) {
    case NumKind::None: Fail(where, std::string("\"") + key + "\" must be a number");
    case NumKind::Integer:
      if (!big) return static_cast<double>(i);
      std::from_chars(v.p, e, d);
      return d;
    case NumKind::Real: break;
  }
  if (!std::isfinite(d)) Fail(where, std::string("\"") + key + "\" must be finite");
  return d;
}

std::string Parser::Utf8(const Value& v) {
  p_ = v.p;
  bool escaped = false;
  std::string_view raw = RawString(&escaped);
  if (!escaped) return std::string(raw);
  std::string out;
  out.reserve(raw.size());
  auto hex4 = [&](size_t at) -> uint32_t {
    uint32_t x = 0;
    if (at + 4 > raw.size()) Syntax(raw.data() + at, "bad escape in a text");
    for (size_t k = 0; k < 4; ++k) {
      const char h = raw[at + k];
      x <<= 4;
      if (h >= '0' && h <= '9') x |= uint32_t(h - '0');
      else if (h >= 'a' && h <= 'f') x |= uint32_t(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F') x |= uint32_t(h - 'A' + 10);
      else Syntax(raw.data() + at, "bad escape in a text");
    }
    return x;
  };
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\') {
      out += raw[i];
      continue;
    }
    if (++i >= raw.size()) Syntax(raw.data() + i, "bad escape in a text");
    switch (raw[i]) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '/': out += '/'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        // a surrogate pair is two escapes; a lone surrogate becomes U+FFFD
        std::u16string units(1, static_cast<char16_t>(hex4(i + 1)));
        i += 4;
        if (units[0] >= 0xD800 && units[0] < 0xDC00 && i + 6 < raw.size() && raw[i + 1] == '\\' && raw[i + 2] == 'u') {
          const uint32_t lo = hex4(i + 3);
          if (lo >= 0xDC00 && lo < 0xE000) {
            units += static_cast<char16_t>(lo);
            i += 6;
          }
        }
        out += ToUtf8(units);
        break;
      }
      default: Syntax(raw.data() + i, "bad escape in a text");
    }
  }
  return out;
}

std::u16string Parser::Text(const Value& v, const char* key, const Where& where) {
  if (!v) return {};
  if (v.got == Value::kText) return FromUtf8(v.Text());
  if (!IsString(v)) Fail(where, std::string("\"") + key + "\" must be a text");
  return FromUtf8(Utf8(v));
}

template <class Each>
size_t Parser::List(const Value& v, Each&& each) {
  p_ = v.p;
  Expect('[');
  size_t n = 0;
  if (Peek(']')) return ++p_, 0;
  for (;;) {
    Space();
    each(static_cast<const char*>(p_), n++);
    if (Peek(',')) {
      ++p_;
      continue;
    }
    Expect(']');
    return n;
  }
}

TLocation Parser::Pt(const char* p, const Where& where, const char* what) {
  auto bad = [&] { Fail(where, std::string("\"") + what + "\" must be a pair of whole numbers"); };
  if (*p != '[') bad();
  p_ = p + 1;
  int64_t xy[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    Space();
    bool big = false;
    double d;
    const char* e;
    if (p_ >= end_ || Number(p_, e, xy[k], big, d) != NumKind::Integer) bad();
    p_ = e;
    if (big || xy[k] < INT32_MIN || xy[k] > INT32_MAX) Fail(where, std::string("\"") + what + "\" is out of range");
    if (!Peek(k == 0 ? ',' : ']')) bad();
    ++p_;
  }
  return {static_cast<int32_t>(xy[0]), static_cast<int32_t>(xy[1])};
}

int32_t Parser::KindOf(const Value& v) {
  static const std::unordered_map<std::string_view, int32_t> kinds = [] {
    std::unordered_map<std::string_view, int32_t> t;
    for (int32_t k = 0; k <= 60; ++k) t.emplace(SchKindName(k), k);
    return t;
  }();
  bool escaped = false;
  std::string_view raw;
  if (v.got == Value::kText) {
    raw = v.Text();
  } else {
    p_ = v.p;
    raw = RawString(&escaped);
  }
  if (escaped) return SchKindByName(Utf8(v));
  const auto it = kinds.find(raw);
  return it == kinds.end() ? -1 : it->second;
}

void Parser::Fonts(const Value& v) {
  if (!v) return;
  if (*v.p != '[') Fail("fonts", "must be a list");
  List(v, [&](const char* at, size_t i) {
    const Where where("font", i + 1);
    if (*at != '{') Fail(where, "must be an object");
    p_ = at;
    Members m;
    Object(m);
    const char* const after = p_;
    if (!m[fId]) Fail(where, "has no \"id\"");
    const int32_t id = I32(m[fId], "id", 0, where, 1, INT32_MAX);
    SchFontSpec s;
    s.size = I32(m[fSize], "size", 10, where);
    s.rotation = I32(m[fRotation], "rotation", 0, where);
    s.underline = Bool(m[fUnderline], "underline", false, where);
    s.italic = Bool(m[fItalic], "italic", false, where);
    s.bold = Bool(m[fBold], "bold", false, where);
    s.strikeOut = Bool(m[fStrikeOut], "strikeOut", false, where);
    if (m[fName]) s.name = Text(m[fName], "name", where);
    if (fontMap_.count(id)) Fail(where, "repeats id " + std::to_string(id));
    fontMap_[id].spec = s;
    p_ = after;
  });
}

// What is drawn from a point and an extent must lie in the coordinate range as the points do.
void Parser::Extents(const SchObject& d, const Where& where) const {
  auto fits = [](int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
  auto around = [&](int32_t c, int32_t r) { return fits(int64_t(c) - r) && fits(int64_t(c) + r); };
  if (d.kind == ePin) {
    int64_t x, y;
    PinEnd(d.location, d.more().pinLength, d.orientation, x, y);
    if (!fits(x) || !fits(y)) Fail(where, "its end (\"location\" + \"length\") is out of range");
  }
  if (d.kind == eEllipse || IsArc(d.kind)) {
    const bool twoRadii = d.kind == eEllipse || d.kind == eEllipticalArc;
    if (!around(d.location.X, d.radius()) || !around(d.location.Y, twoRadii ? d.radius2() : d.radius()))
      Fail(where, std::string("\"location\" +/- \"") + (twoRadii && around(d.location.X, d.radius()) ? "secondaryRadius" : "radius") +
                      "\" is out of range");
  }
}

SchPtr Parser::ReadObject(const char* at, const Where& where, int depth) {
  if (depth > kMaxDepth) Fail(where, "objects are nested too deeply");
  if (*at != '{') Fail(where, "must be an object");
  p_ = at;
  Members m;
  ObjectWith(m, [&](int f) { return f >= 0 && FastValue(f, m.v[f]); });
  const char* const after = p_;
  if (!IsString(m[fKind])) Fail(where, "has no \"kind\"");
  const int32_t k = KindOf(m[fKind]);
  if (k < 0 || !IsPlaceableKind(k) || k == eSheet) Fail(where, "unknown object kind \"" + Utf8(m[fKind]) + "\"");
  SchPtr o = SchObject::Create(k, false);  // the file holds a component's parts
  SchObject& d = *o;
  Where at2 = where;
  at2.kind = k;
  if (!m[fLocation]) Fail(at2, "has no \"location\"");
  d.location = PtField(m[fLocation], "location", {}, at2);
  d.color = static_cast<TColor>(Int(m[fColor], "color", d.color, 0, 0xFFFFFFFF, at2));
  d.areaColor = static_cast<TColor>(Int(m[fAreaColor], "areaColor", d.areaColor, 0, 0xFFFFFFFF, at2));
  if (m[fOwnerPartId]) d.ownerPartId = I32(m[fOwnerPartId], "ownerPartId", 0, at2);
  if (m[fOwnerPartDisplayMode])
    d.more().ownerPartDisplayMode =
        static_cast<uint8_t>(Int(m[fOwnerPartDisplayMode], "ownerPartDisplayMode", 0, 0, 255, at2));
  if (m[fCorner]) d.more().corner = PtField(m[fCorner], "corner", d.more().corner, at2);
  d.lineWidth = I32(m[fLineWidth], "lineWidth", d.lineWidth, at2, 0, 3);
  d.lineStyle = I32(m[fLineStyle], "lineStyle", d.lineStyle, at2, 0, 2);
  d.solid = Bool(m[fSolid], "solid", d.solid, at2);
  if (m[fCornerXRadius]) d.more().cornerXRadius = I32(m[fCornerXRadius], "cornerXRadius", 0, at2);
  if (m[fCornerYRadius]) d.more().cornerYRadius = I32(m[fCornerYRadius], "cornerYRadius", 0, at2);
  if (m[fRadius]) d.radius() = I32(m[fRadius], "radius", 0, at2);
  if (m[fSecondaryRadius]) d.radius2() = I32(m[fSecondaryRadius], "secondaryRadius", 0, at2);
  if (m[fStartAngle]) d.startAngle() = Real(m[fStartAngle], "startAngle", d.startAngle(), at2);
  if (m[fEndAngle]) d.endAngle() = Real(m[fEndAngle], "endAngle", d.endAngle(), at2);
  if (m[fVertices].got == Value::kVertices) {
    d.vertices.assign(vertices_.begin(), vertices_.end());
  } else if (m[fVertices]) {
    if (*m[fVertices].p != '[') Fail(at2, "\"vertices\" must be a list");
    List(m[fVertices], [&](const char* p, size_t i) {
      if (i >= kMaxVertices) Fail(at2, "has too many vertices");
      d.vertices.push_back(Pt(p, at2, "vertices"));
    });
  }
  if (m[fText]) d.text() = Text(m[fText], "text", at2);
  if (m[fFontId]) {
    const int32_t id = I32(m[fFontId], "fontId", 1, at2);
    auto f = fontMap_.find(id);
    if (f == fontMap_.end()) Fail(at2, "font id " + std::to_string(id) + " is not in the font list");
    d.fontId() = 0;
    pendingFonts_.push_back({&d, id});  // registered once the whole document has read
  }
  d.orientation = I32(m[fOrientation], "orientation", 0, at2, 0, 3);
  if (m[fName]) d.more().name = Text(m[fName], "name", at2);
  if (m[fTextOption]) d.more().textOption = Bool(m[fTextOption], "textOption", false, at2);
  if (m[fParameterOption]) d.more().parameterOption = Bool(m[fParameterOption], "parameterOption", false, at2);
  if (m[fSize]) d.more().junctionSize = I32(m[fSize], "size", d.more().junctionSize, at2, 0, 3);
  if (m[fLength]) d.more().pinLength = I32(m[fLength], "length", d.more().pinLength, at2);
  if (m[fOuterSymbol]) d.more().outerSymbol = I32(m[fOuterSymbol], "outerSymbol", 0, at2);
  if (m[fInnerSymbol]) d.more().innerSymbol = I32(m[fInnerSymbol], "innerSymbol", 0, at2);
  if (m[fElectricalType])
    d.more().electricalType = I32(m[fElectricalType], "electricalType", d.more().electricalType, at2);
  if (m[fDesignator]) d.more().pinDesignator = Text(m[fDesignator], "designator", at2);
  if (m[fLibraryName]) d.more().libraryName = Text(m[fLibraryName], "libraryName", at2);
  if (m[fUniqueId]) d.more().uniqueId = Text(m[fUniqueId], "uniqueId", at2);
  if (m[fComponentOption]) d.more().componentOption = I32(m[fComponentOption], "componentOption", 0, at2);
  if (m[fPartCount]) d.more().partCount = I32(m[fPartCount], "partCount", 1, at2, 0);
  if (m[fCurrentPartId]) d.more().currentPartId = I32(m[fCurrentPartId], "currentPartId", 1, at2);
  if (m[fDisplayMode])
    d.more().displayMode = static_cast<uint8_t>(Int(m[fDisplayMode], "displayMode", 0, 0, 255, at2));
  Extents(d, at2);
  if (m[fChildren]) {
    if (k != eSchComponent) Fail(at2, "only components hold other objects");
    if (*m[fChildren].p != '[') Fail(at2, "\"children\" must be a list");
    List(m[fChildren], [&](const char* p, size_t i) {
      SchPtr child = ReadObject(p, Where(&where, i + 1), depth + 1);
      child->owner = o.get();
      d.children.push_back(child);
    });
  }
  p_ = after;
  return o;
}

void Parser::TopObject(Members& m, std::vector<SchPtr>& objects, const char*& readAt, const char*& fontsAt) {
  ObjectWith(m, [&](int f) {
    if (f != fObjects || readAt || !m[fFonts] || p_ >= end_ || *p_ != '[') return false;
    // the usual order (fonts, then objects): the objects are read as the text is checked
    const char* const at = p_;
    Fonts(m[fFonts]);
    fontsAt = m[fFonts].p;
    readAt = at;
    TopObjects(m[fObjects], objects);
    return true;
  });
}

void Parser::TopObjects(const Value& v, std::vector<SchPtr>& objects) {
  if (TopObjectsInParts(v, objects)) return;
  List(v, [&](const char* p, size_t i) {
    objects.push_back(ReadObject(p, Where("object", i + 1), 0));
    LetGoOfRead();
  });
}

bool Parser::TopObjectsInParts(const Value& v, std::vector<SchPtr>& objects) {
  // A part starts at a line that begins with an object (the host writes one to a line; a raw line
  // break is never inside a JSON text) and is kept only where the part before it, read from a
  // known start, ended exactly there: then it read what one pass reads. Otherwise, and on any
  // fault, the list is read again in one pass, which says what is wrong as it always did.
  constexpr size_t kPartSize = size_t(1) << 20;
  const size_t size = static_cast<size_t>(end_ - v.p);
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t wanted = std::min<size_t>({size / kPartSize, cores, 8});
  if (wanted < 2) return false;
  p_ = v.p;
  Expect('[');
  Space();
  std::vector<const char*> starts{p_};
  for (size_t k = 1; k < wanted; ++k) {
    const char* at = std::max(v.p + size * k / wanted, starts.back() + 1);
    const char* found = nullptr;
    while (at < end_) {
      const void* nl = std::memchr(at, '\n', static_cast<size_t>(end_ - at));
      if (!nl) break;
      at = static_cast<const char*>(nl) + 1;
      if (at < end_ && *at == '{') {
        found = at;
        break;
      }
    }
    if (!found) break;
    starts.push_back(found);
  }
  const size_t parts = starts.size();
  if (parts < 2) return false;
  struct Part {
    explicit Part(const Parser& p) : parser(p) { parser.pendingFonts_.clear(); }
    Parser parser;
    std::vector<SchPtr> objects;
    bool ok = false;
  };
  std::vector<std::unique_ptr<Part>> part;
  for (size_t k = 0; k < parts; ++k) part.push_back(std::make_unique<Part>(*this));
  auto run = [&](size_t k) {
    Part& w = *part[k];
    Parser& r = w.parser;
    const char* const stop = k + 1 < parts ? starts[k + 1] : nullptr;
    try {
      r.p_ = starts[k];
      if (r.mapped_) {
        // the pages this part reads wholly are its own to give back
        const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
        r.given_ = reinterpret_cast<const char*>((reinterpret_cast<uintptr_t>(starts[k]) + page - 1) / page * page);
        r.giveStep_ = size_t(2) << 20;
      }
      for (size_t i = 0;; ++i) {
        if (stop && r.p_ >= stop) {
          w.ok = r.p_ == stop;
          return;
        }
        w.objects.push_back(r.ReadObject(r.p_, Where("object", i + 1), 0));
        r.LetGoOfRead();
        if (r.Peek(',')) {
          ++r.p_;
          r.Space();
          continue;
        }
        r.Expect(']');
        w.ok = !stop;  // a part before the last one must not reach the end
        return;
      }
    } catch (...) {
      w.ok = false;
    }
  };
  std::vector<std::thread> threads;
  try {
    for (size_t k = 1; k < parts; ++k) threads.emplace_back(run, k);
  } catch (const std::system_error&) {
    // fewer threads than asked for: the rest of the parts are read here
  }
  for (size_t k = threads.size() + 1; k < parts; ++k) run(k);
  run(0);
  for (std::thread& t : threads) t.join();
  bool ok = true;
  for (const auto& w : part) ok = ok && w->ok;
  if (!ok) return false;
  size_t count = 0;
  for (const auto& w : part) count += w->objects.size();
  objects.reserve(objects.size() + count);
  for (auto& w : part) {
    for (SchPtr& o : w->objects) objects.push_back(std::move(o));
    pendingFonts_.insert(pendingFonts_.end(), w->parser.pendingFonts_.begin(), w->parser.pendingFonts_.end());
  }
  p_ = part.back()->parser.p_;
  return true;
}

SchPtr Parser::TopFields(const Members& top, bool fontsRead) {
  if (!IsString(top[fFormat]) || Utf8(top[fFormat]) != kFormat) Fail("top level", "not a schematic document");
  const int64_t version = Int(top[fVersion], "version", 0, 0, INT32_MAX, "top level");
  if (version != kVersion) Fail("top level", "version " + std::to_string(version) + " is not supported");
  if (!IsString(top[fKind])) Fail("top level", "has no \"kind\"");
  const std::string kind = Utf8(top[fKind]);
  if (kind != "Sheet" && kind != "SchLib") Fail("top level", "unknown document kind \"" + kind + "\"");
  SchPtr d = SchObject::Create(kind == "Sheet" ? eSheet : eSchLib);
  if (const Value s = top[fSheet]) {
    if (*s.p != '{') Fail("sheet", "must be an object");
    p_ = s.p;
    Members m;
    Object(m);
    if (const Value st = m[fStyle]) {
      if (!IsString(st) || SheetStyleByName(Utf8(st)) < 0) Fail("sheet", "unknown \"style\"");
      d->more().sheetStyle = SheetStyleByName(Utf8(st));
    }
    d->more().useCustomSheet = Bool(m[fUseCustomSheet], "useCustomSheet", false, "sheet");
    d->more().customWidth = I32(m[fCustomWidth], "customWidth", 0, "sheet", 0);
    d->more().customHeight = I32(m[fCustomHeight], "customHeight", 0, "sheet", 0);
    if (d->more().useCustomSheet && (d->more().customWidth <= 0 || d->more().customHeight <= 0))
      Fail("sheet", "a custom sheet needs a width and a height");
    d->more().titleBlockOn = Bool(m[fTitleBlock], "titleBlock", true, "sheet");
    d->more().referenceZonesOn = Bool(m[fReferenceZones], "referenceZones", true, "sheet");
    d->more().borderOn = Bool(m[fBorder], "border", true, "sheet");
    d->more().templateGraphicsOn = Bool(m[fTemplateGraphics], "templateGraphics", true, "sheet");
    d->more().gridOn = Bool(m[fGrid], "grid", true, "sheet");
  }
  d->more().locked = Bool(top[fLocked], "locked", false, "top level");
  if (!fontsRead) Fonts(top[fFonts]);
  return d;
}

SchPtr Parser::Document() {
  p_ = begin_;
  if (!Peek('{')) Syntax(p_, p_ < end_ ? "the top level must be an object" : "the file is empty");
  // The file is refused on the first fault in this order: its syntax anywhere, the top level's
  // fields, the objects in turn; nothing (not even the font table) changes before all is read.
  Members top;
  std::vector<SchPtr> objects;
  const char* readAt = nullptr;   // the objects list read while checking the text
  const char* fontsAt = nullptr;  // the fonts it was read with
  SchPtr d;
  try {
    TopObject(top, objects, readAt, fontsAt);
    Space();
    if (p_ != end_) Syntax(p_, "text after the document");
  } catch (const SchFileError&) {
    if (!readAt) throw;
    // what the objects' reading met may not be the first fault: check in the order above
    fontMap_.clear();
    pendingFonts_.clear();
    objects.clear();
    p_ = begin_;
    Peek('{');
    Object(top);
    Space();
    if (p_ != end_) Syntax(p_, "text after the document");
    if (top[fObjects].p == readAt && top[fFonts].p == fontsAt) {
      TopFields(top, false);
      throw;
    }
    readAt = nullptr;  // a member came again: the last one counts, read below
  }
  if (readAt && (top[fObjects].p != readAt || top[fFonts].p != fontsAt)) {
    // a repeated member: the last one counts
    objects.clear();
    pendingFonts_.clear();
    fontMap_.clear();
    readAt = nullptr;
  }
  d = TopFields(top, readAt != nullptr);
  if (!readAt)
    if (const Value objs = top[fObjects]) {
      if (*objs.p != '[') Fail("objects", "must be a list");
      TopObjects(objs, objects);
    }
  for (const PendingFont& f : pendingFonts_) {
    FileFont& font = fontMap_.at(f.fileId);
    if (!font.id) font.id = fonts_.IdOf(font.spec);
    f.object->fontId() = font.id;
  }
  for (SchPtr& o : objects) o->owner = d.get();
  d->children = std::move(objects);
  d->more().changed = false;
  return d;
}

int WriteToFd(void* context, const char* data, size_t size) {
  return static_cast<cb::WriteBehind*>(context)->Write(data, size);
}

}  // namespace

std::string FormatSchDocument(const SchObject& document, const SchFontManager& fonts, size_t objectsPerPart) {
  JsonOut j(nullptr, nullptr);
  WriteDocument(j, document, fonts, objectsPerPart);
  return j.Contents();
}

SchPtr ParseSchDocument(const std::string& text, const std::string& name, SchFontManager& fonts) {
  return Parser(text.data(), text.size(), name, fonts).Document();
}

SchPtr LoadSchFile(const std::string& path, SchFontManager& fonts) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw SchFileError("Cannot open '" + path + "': " + std::strerror(errno));
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int e = errno ? errno : EISDIR;
    ::close(fd);
    throw SchFileError("Cannot read '" + path + "': " + std::strerror(e));
  }
  const size_t size = static_cast<size_t>(st.st_size);
  if (size == 0) {
    ::close(fd);
    return Parser("", 0, path, fonts).Document();
  }
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  const int e = errno;
  ::close(fd);
  if (map == MAP_FAILED) throw SchFileError("Cannot read '" + path + "': " + std::strerror(e));
  ::madvise(map, size, MADV_SEQUENTIAL);
  struct Unmap {
    void* p;
    size_t n;
    ~Unmap() { ::munmap(p, n); }
  } unmap{map, size};
  Parser parser(static_cast<const char*>(map), size, path, fonts);
  parser.Mapped();
  return parser.Document();
}

void SaveSchFile(const SchObject& document, const std::string& path, const SchFontManager& fonts) {
  int e = cb::SaveFileWith(path, [&](int fd) {
    cb::WriteBehind sink(fd);
    JsonOut j(WriteToFd, &sink);
    // large documents are written in parts side by side
    const size_t perPart = document.children.size() >= 16 * kObjectsPerPart ? kObjectsPerPart : 0;
    WriteDocument(j, document, fonts, perPart);
    j.Flush(true);
    return j.Error();
  });
  if (e) throw SchFileError("Cannot write '" + path + "': " + cb::SaveErrorText(e));
}

}  // namespace host
