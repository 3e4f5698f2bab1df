/*
 * Turns lines, arcs, dots, texts and other shapes into entities of a new drawing and saves it
 * through the engine. Each shape method packs its values into a small filling function and hands
 * it to WriteEntity, which either runs it at once or pushes it into a ring emptied by a second
 * thread. Both ways end in WriteNow, so an entity gets the same engine calls in the same order.
 * NewDrawing must come first, then the layers, since entities look theirs up by name; queued
 * writing has to be ended before SaveDrawing, which does not wait for it.
 */
#include "dwg_writer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <new>
#include <thread>
#include <utility>

#include "dwg_engine.h"
#include "rt_progress.h"
#include "rt_strings.h"

namespace ex {

namespace {

constexpr double kPi = 3.14159265358979323846;
double Rad(double deg) { return deg * kPi / 180.0; }

// Uninitialised storage for one entity, with the record at its full engine size however small the
// struct laid over it.
struct EntityBuffers {
  alignas(8) uint8_t header[dwg::EntityHeaderSize];
  alignas(8) uint8_t record[dwg::EntityRecordSize];
};

// Only kept here for callers to compare with; BeginQueuedWrites starts a queue without looking at
// it.
std::atomic<uint32_t> g_queueMinRecords{20000};
std::atomic<uint32_t> g_queueSlots{1u << 16};
std::atomic<uint32_t> g_queuesStarted{0};

}  // namespace

void SetQueuedWrites(uint32_t minRecords, uint32_t slots) {
  g_queueMinRecords = minRecords;
  // Rounds up to a power of 2, which the ring's index mask needs: 1000 gives 1024, 0 gives 2. The
  // cap of 2^24 slots of 64 bytes keeps a ring within 1 GiB. A queue already running keeps its
  // size.
  uint32_t n = 2;
  while (n < slots && n < (1u << 24)) n *= 2;
  g_queueSlots = n;
}

uint32_t QueuedWritesMinRecords() { return g_queueMinRecords; }

uint32_t QueuedWritesStarted() { return g_queuesStarted; }

namespace {

// An entity's engine calls, in the order the drawing's protocol gives them.
template <class Record, class Fill>
void WriteNow(const TWriteTarget& t, int16_t type, const std::string* layer, Fill& fill) {
  EntityBuffers b;  // the engine's defaults fill both
  auto* header = reinterpret_cast<dwg::EntityHeader*>(b.header);
  // The type goes in before the defaults call, as nothing else in the buffers says which kind of
  // entity to prepare.
  header->EntType = type;
  // Has to run before the filling, which sets only some fields and would otherwise be overwritten.
  eda::edaSetEntityDefaults(t.drawing, b.header, b.record);
  fill(*reinterpret_cast<Record*>(b.record), t);
  // Without a layer, as for a sequence end, the header keeps the layer the defaults gave it.
  if (layer) eda::edaFindLayerByName(t.drawing, layer->c_str(), header->Layer.Bytes);
  eda::edaGenerateObjhandle(t.drawing, header->Handle.Bytes);
  eda::edaAddEntityToList(t.drawing, t.list, b.header, b.record);
}

}  // namespace

// A ring of entity writes between the thread that walks (the producer) and the thread that makes the
// engine calls (the consumer). A slot is one cache line: the entity's type, its layer and the
// filling of its record (a larger filling is held on the heap); counts are published in batches,
// and each side's own state sits on lines of its own.
class TEntityQueue {
 public:
  // The run function both writes and destroys the filling, so it must be called exactly once for
  // each pushed job; with write false it only destroys.
  struct alignas(64) Job {
    void (*run)(const TWriteTarget&, Job&, bool write);
    const std::string* layer;
    int16_t type;
    // Room for five doubles: AddArc's filling just fits, while AddText's, which also holds a
    // string, goes to the heap.
    alignas(8) unsigned char fill[40];
  };
  static_assert(sizeof(Job) == 64);

  TEntityQueue(const TWriteTarget& target, uint32_t slots) : target_(target), ring_(slots), mask_(slots - 1) {
    // Started in the body because thread_ is declared before published_, wake_ and stop_; in the
    // initializer list the thread could read them before they exist.
    thread_ = std::thread([this] { Consume(); });
  }
  // The join is needed, since destroying a joinable std::thread ends the program. A consumer error
  // is dropped here; call Finish to receive it.
  ~TEntityQueue() {
    try {
      Finish();
    } catch (...) {
    }
  }

  // For the producer thread only. The job is counted after its slot is filled, so an exception
  // while storing the filling leaves the slot unused.
  template <class Record, class Fill>
  void Push(int16_t type, const std::string* layer, Fill&& fill) {
    using F = std::decay_t<Fill>;
    // Unsigned subtraction stays right when the counters wrap: head 5 and tail 4294967290 give 11.
    // An old tailSeen_ can only make the ring look fuller than it is.
    if (head_ - tailSeen_ == ring_.size()) [[unlikely]]
      WaitForRoom();
    Job& j = ring_[head_ & mask_];
    j.layer = layer ? Layer(*layer) : nullptr;
    j.type = type;
    if constexpr (sizeof(F) <= sizeof(Job::fill) && alignof(F) <= 8) {
      new (j.fill) F(std::forward<Fill>(fill));
      j.run = [](const TWriteTarget& t, Job& job, bool write) {
        F* f = std::launder(reinterpret_cast<F*>(job.fill));
        // Destroys the filling even when the write throws, since the slot is later reused without
        // being cleared.
        struct Destroy {
          F* f;
          ~Destroy() { f->~F(); }
        } destroy{f};
        if (write) WriteNow<Record>(t, job.type, job.layer, *f);
      };
    } else {
      F* held = new F(std::forward<Fill>(fill));
      std::memcpy(j.fill, &held, sizeof held);
      j.run = [](const TWriteTarget& t, Job& job, bool write) {
        F* f;
        std::memcpy(&f, job.fill, sizeof f);
        // Takes the heap filling back, so it is freed on a write, a skipped write or an exception.
        std::unique_ptr<F> owned(f);
        if (write) WriteNow<Record>(t, job.type, job.layer, *f);
      };
    }
    // Publishes at 64, 128 and so on; a smaller remainder goes out in Finish or WaitForRoom.
    if ((++head_ & 63) == 0) Publish();
  }

  // Entities pushed so far.
  uint32_t Pushed() const { return head_; }

  // Waits for every entity pushed; raises what the consumer raised.
  void Finish() {
    // Lets Finish be called again: after the join a second call, such as the destructor's, skips
    // this part, and the exchange below raises an error only once.
    if (thread_.joinable()) {
      published_.store(head_, std::memory_order_release);
      stop_.store(true, std::memory_order_release);
      Wake();
      thread_.join();
    }
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
  }

 private:
  // The layer's name kept until the queue ends (the caller's may be a temporary).
  const std::string* Layer(const std::string& name) {
    // Compares with the last name only, which suits runs of one layer; A, B, A stores three
    // strings.
    if (!lastLayer_ || lastLayer_->size() != name.size() ||
        std::memcmp(lastLayer_->data(), name.data(), name.size()) != 0) [[unlikely]]
      lastLayer_ = &layers_.emplace_back(name);
    return lastLayer_;
  }

  void Publish() {
    // The release store pairs with the consumer's acquire load, so whoever sees the count also
    // sees the filled slots.
    published_.store(head_, std::memory_order_release);
    Wake();
    // The flag is only a hint and may be seen late; the error itself is read after the join in
    // Finish.
    if (failed_.load(std::memory_order_relaxed)) [[unlikely]]
      Finish();  // raises the consumer's failure
  }
  // Every change the consumer waits for is followed by a new wake count, so none is missed.
  void Wake() {
    wake_.fetch_add(1, std::memory_order_release);
    wake_.notify_one();
  }

  // Waits until half the ring is free: the consumer has the other half to do meanwhile.
  [[gnu::noinline]] void WaitForRoom() {
    // Jobs not yet published would never be consumed, and the wait below could then last forever.
    Publish();
    for (;;) {
      const uint32_t t = consumed_.load(std::memory_order_acquire);
      // With 65536 slots this goes on once at most 32768 jobs are left, so the producer does not
      // wake for each freed slot.
      if (head_ - t <= ring_.size() / 2) {
        tailSeen_ = t;
        return;
      }
      consumed_.wait(t, std::memory_order_acquire);
    }
  }

  void Consume() {
    uint32_t tail = 0;
    bool write = true;
    for (;;) {
      // Read before the published count: a publish that falls between the two loads changes wake_,
      // so the wait below returns at once instead of sleeping through it.
      const uint32_t woken = wake_.load(std::memory_order_acquire);
      const uint32_t head = published_.load(std::memory_order_acquire);
      if (head == tail) {
        // the stop comes after the last count: seen, the count read again is the last
        if (stop_.load(std::memory_order_acquire)) {
          if (published_.load(std::memory_order_acquire) == tail) break;
          continue;
        }
        // Reports jobs done since the last full step; a producer in WaitForRoom may be waiting for
        // just these.
        consumed_.store(tail, std::memory_order_release);
        consumed_.notify_one();
        // the producer publishes every 64 entities: a short spin most often sees the next ones
        bool more = false;
        for (int i = 0; i < kSpins && !more; ++i) {
          __builtin_ia32_pause();
          more = wake_.load(std::memory_order_acquire) != woken;
        }
        if (more) continue;
        wake_.wait(woken, std::memory_order_acquire);
        continue;
      }
      while (tail != head) {
        Job& j = ring_[tail & mask_];
        try {
          j.run(target_, j, write);
        } catch (...) {
          // the rest is only undone: the walk learns of the failure at its next batch
          if (!error_) error_ = std::current_exception();
          // Later jobs are still run, without writing, so their fillings are freed and a producer
          // waiting for room is released.
          write = false;
          failed_.store(true, std::memory_order_relaxed);
        }
        if ((++tail & (consumedStep_ - 1)) == 0) {
          consumed_.store(tail, std::memory_order_release);
          consumed_.notify_one();
        }
      }
    }
    consumed_.store(tail, std::memory_order_release);
  }

  static constexpr int kSpins = 2000;
  // the consumer's
  const TWriteTarget target_;
  std::vector<Job> ring_;
  const uint32_t mask_;
  // A quarter of the ring, at most 1024: 8 slots give 2, 65536 give 1024. Uses mask_, which must
  // stay declared above it.
  const uint32_t consumedStep_ = std::min<uint32_t>(1024, std::max<uint32_t>(1, mask_ / 4 + 1));  // a power of 2
  std::exception_ptr error_;  // read after the join
  alignas(64) std::atomic<uint32_t> consumed_{0};
  std::atomic<bool> failed_{false};
  // the producer's
  alignas(64) uint32_t head_ = 0;  // jobs pushed
  uint32_t tailSeen_ = 0;          // jobs done, as the producer last saw
  // A deque because appending leaves earlier strings where they are; queued jobs hold pointers to
  // them.
  std::deque<std::string> layers_;
  const std::string* lastLayer_ = nullptr;
  std::thread thread_;
  alignas(64) std::atomic<uint32_t> published_{0};
  std::atomic<uint32_t> wake_{0};
  std::atomic<bool> stop_{false};
};

// Gives the chord ends and bulge of a counterclockwise arc. From 350 to 10 degrees the sweep is
// 360 - 350 + 10 = 20, so the bulge is tan(5°), about 0.087. Equal angles count as a full circle.
TBulgeSegment ArcToBulgeSegment(double cx, double cy, double r, double startDeg, double endDeg) {
  const double a = Rad(startDeg), b = Rad(endDeg);
  double sweep = b > a ? b - a : 2 * kPi - a + b;
  // From 360 to 0 the formula above gives a sweep of 0, though a whole turn is meant.
  if (std::nearbyint(endDeg) == 0 && std::nearbyint(startDeg) == 360) sweep = 2 * kPi;
  TBulgeSegment s{};
  s.bulge = std::tan(sweep / 4);
  s.fullCircle = std::nearbyint(sweep * 180.0 / kPi) == 360;
  // One bulge cannot describe a whole turn, so two opposite points are given and the caller joins
  // them by two half circles.
  if (s.fullCircle) {
    s.x1 = cx + r;
    s.y1 = cy;
    s.x2 = cx - r;
    s.y2 = cy;
  } else {
    // The first point is the arc's end and the second its start: radius 100 from 0 to 90 degrees
    // gives (0,100), then (100,0).
    s.x1 = std::nearbyint(cx + r * std::cos(b));
    s.y1 = std::nearbyint(cy + r * std::sin(b));
    s.x2 = std::nearbyint(cx + r * std::cos(a));
    s.y2 = std::nearbyint(cy + r * std::sin(a));
  }
  return s;
}

TDXFInterface::TDXFInterface() = default;

TDXFInterface::~TDXFInterface() {
  try {
    // The queue's thread makes engine calls, so it has to be finished before the engine is closed
    // and freed.
    queue_.reset();
    if (DwgEngineLoaded()) eda::edaCloseAd2();
    FreeDwgEngine();
  } catch (...) {
  }
  SetDwgEngineLoaded(false);
}

bool TDXFInterface::StartEngine() { return StartDwgEngine(); }

// The queue copies the target, so the drawing must already exist. False means no thread could be
// started; queue_ is then empty and entities are written directly.
bool TDXFInterface::BeginQueuedWrites() {
  if (queue_) return true;
  try {
    queue_ = std::make_unique<TEntityQueue>(Target(), g_queueSlots.load());
    ++g_queuesStarted;
  } catch (const std::system_error&) {
    queue_.reset();
    return false;
  }
  return true;
}

void TDXFInterface::EndQueuedWrites() {
  if (!queue_) return;
  // Moved out first, so queue_ is empty and later entities go directly to the engine even if
  // Finish raises.
  std::unique_ptr<TEntityQueue> q = std::move(queue_);
  entityCount_ += int32_t(q->Pushed());
  q->Finish();
}

void TDXFInterface::NewDrawing(const std::string& outputPath, int16_t release, int32_t units, int32_t minX,
                               int32_t minY, int32_t maxX, int32_t maxY) {
  outputPath_ = outputPath;
  unitsPerInch_ = 10000000;
  // Set before the extents below are converted: 1.0 for units 0, otherwise 25.4, the millimetres
  // in an inch.
  scale_ = units == 0 ? 1.0 : 25.4;
  entityCount_ = 0;
  release_ = release;
  drawing_ = eda::edaNewFile(0, 0, 0, release);
  if (auto* h = static_cast<dwg::DrawingHeader*>(eda::edaHeaderPointer(drawing_))) {
    h->ExtMin = {Conv(minX), Conv(minY), 0};
    h->ExtMax = {Conv(maxX), Conv(maxY), 0};
    h->Measurement = static_cast<int16_t>(units);
    h->Field126B = 1;
  }
  dwg::ObjectHandle block{};
  eda::edaFindBlockheaderByName(drawing_, "*MODEL_SPACE", block.Bytes);
  modelSpace_ = eda::edaEntityList(drawing_, block.Bytes);
}

// The drawing is closed whether or not saving worked, so another try needs a new drawing. Queued
// entities are in the reported count only after EndQueuedWrites.
bool TDXFInterface::SaveDrawing(int16_t release, int16_t format) {
  int16_t saved = eda::edaSaveFile(drawing_, outputPath_.c_str(), format, release, 0, 6, 1, 49);
  // The error is fetched before the file is closed, while it still belongs to the save; a null
  // text becomes an empty one.
  const char* reason = saved ? nullptr : eda::edaErrorStr(eda::edaError());
  saveError_ = reason ? reason : "";
  eda::edaCloseFile(drawing_);
  drawing_ = 0;
  if (saved)
    rt::SendStatusBarCommand(rt::StatusCode::FirstText,
                             u"Wrote '" + rt::PathToWide(outputPath_) +
                                 rt::AnsiToWide("': " + std::to_string(entityCount_) + " entities."));
  return saved != 0;
}

void TDXFInterface::AddLayer(const std::string& name, int16_t colour) {
  alignas(8) uint8_t buffer[dwg::LayerRecordSize] = {};
  auto* layer = reinterpret_cast<dwg::LayerRecord*>(buffer);
  eda::edaSetDefaultLayer(drawing_, layer);
  layer->Color = colour;
  // Leaves a byte for the terminator, so at most 519 characters are kept.
  std::string n = name.substr(0, sizeof layer->Name - 1);
  std::memcpy(layer->Name, n.c_str(), n.size() + 1);
  eda::edaGenerateObjhandle(drawing_, layer->Handle.Bytes);
  eda::edaAddLayer(drawing_, layer);
}

// A queued filling runs later on another thread, so it must own copies of its values, never
// references to the caller's. Direct writes are counted here, queued ones when the queue ends.
template <class Record, class Fill>
void TDXFInterface::WriteEntity(int16_t type, const std::string* layer, Fill fill) {
  if (queue_) [[likely]] {
    queue_->Push<Record>(type, layer, std::move(fill));
    return;
  }
  WriteNow<Record>(Target(), type, layer, fill);
  ++entityCount_;
}

// Must be followed by its vertices and EndPolyline with no other entity between, because the list
// order alone ties them together.
void TDXFInterface::BeginPolyline(const std::string& layer, bool closed, double width) {
  const double w = Conv(width);
  WriteEntity<dwg::PolylineRecord>(19, &layer, ([=](dwg::PolylineRecord& r, const TWriteTarget&) {
                r.StartWidth = w;
                r.EndWidth = w;
                r.Field18 = 8;
                r.Flags = closed ? 1 : 0;
              }));
}

// The bulge shapes the segment from this vertex to the next one.
void TDXFInterface::AddVertex(const std::string& layer, double x, double y, double width, double bulge) {
  const double w = Conv(width);
  WriteEntity<dwg::VertexRecord>(20, &layer, ([=](dwg::VertexRecord& r, const TWriteTarget& t) {
                r.X = t.Conv(x);
                r.Y = t.Conv(y);
                r.Z = 0;
                r.StartWidth = w;
                r.EndWidth = w;
                r.Bulge = bulge;
              }));
}

// The filling is empty, so the record type does not matter and the defaults stay.
void TDXFInterface::EndPolyline() {
  WriteEntity<dwg::VertexRecord>(17, nullptr, ([](dwg::VertexRecord&, const TWriteTarget&) {}));
}

void TDXFInterface::AddPolyline(const TVertexList& points, const std::string& layer, double width, double bulge,
                                bool closed) {
  if (points.Count() < 2) return;
  BeginPolyline(layer, closed, width);
  for (size_t i = 0; i < points.Count(); ++i) AddVertex(layer, points[i].first, points[i].second, width, bulge);
  EndPolyline();
}

// Draws a filled disc as two half circles with a wide line. Diameter 100 gives width 50 and a path
// radius of 25, so the line covers everything from the centre out to 50.
void TDXFInterface::AddDot(int32_t x, int32_t y, int32_t diameter, const std::string& layer) {
  const int32_t w = diameter / 2;
  BeginPolyline(layer, true, w);
  const int32_t h = (diameter - w) / 2;
  AddVertex(layer, double(x) - h, y, w, 1);
  AddVertex(layer, double(x) + h, y, w, 1);
  EndPolyline();
}

void TDXFInterface::AddArc(double cx, double cy, double radius, double startDeg, double endDeg, double width,
                           const std::string& layer) {
  if (radius == 0) return;
  TBulgeSegment s = ArcToBulgeSegment(cx, cy, radius, startDeg, endDeg);
  if (width == 0 && release_ >= 5) {
    // Release 13 on: an arc with no width is exactly a circle or an arc entity (and its ends,
    // of diameter 0, would draw nothing)
    if (s.fullCircle) {
      AddCircle(cx, cy, radius, layer);
      return;
    }
    WriteEntity<dwg::ArcRecord>(8, &layer, ([=](dwg::ArcRecord& r, const TWriteTarget& t) {
                  r.Center.X = t.Conv(cx);
                  r.Center.Y = t.Conv(cy);
                  r.Radius = t.Conv(radius);
                  r.StartAngle = Rad(startDeg);
                  r.EndAngle = Rad(endDeg);
                }));
    return;
  }
  if (s.fullCircle) {
    BeginPolyline(layer, true, width);
    AddVertex(layer, s.x1, s.y1, width, 1);
    AddVertex(layer, s.x2, s.y2, width, 1);
  } else {
    BeginPolyline(layer, false, width);
    // The path runs from the arc's end back to its start, so clockwise, which a negative bulge
    // expresses.
    AddVertex(layer, s.x1, s.y1, width, -s.bulge);
    AddVertex(layer, s.x2, s.y2, width, 0);
  }
  EndPolyline();
  // Dots as wide as the line round off its flat ends.
  const auto d = static_cast<int32_t>(std::trunc(width));
  AddDot(static_cast<int32_t>(s.x1), static_cast<int32_t>(s.y1), d, layer);
  AddDot(static_cast<int32_t>(s.x2), static_cast<int32_t>(s.y2), d, layer);
}

// Approximates an elliptic arc by chords of at most 5 degrees. From 350 to 10 the sweep is 20, so
// n is 4 and the vertices lie at 350, 355, 360, 365 and 10.
void TDXFInterface::AddArcSegments(double cx, double cy, double rx, double ry, double startDeg, double endDeg,
                                   double width, const std::string& layer) {
  double sweep = endDeg - startDeg;
  if (sweep < 0) sweep += 360;
  BeginPolyline(layer, false, width);
  const int n = static_cast<int>(std::ceil(sweep / 5));
  for (int i = 0; i <= n; ++i) {
    // The last vertex uses endDeg itself, so the path ends there even when the sweep is no
    // multiple of 5.
    double angle = i == n ? endDeg : startDeg + 5.0 * i;
    AddVertex(layer, cx + rx * std::cos(Rad(angle)), cy + ry * std::sin(Rad(angle)), width, 0);
  }
  EndPolyline();
}

void TDXFInterface::AddSolid(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                             const std::string& layer) {
  WriteEntity<dwg::QuadRecord>(11, &layer, ([=](dwg::QuadRecord& r, const TWriteTarget& t) {
                // Z is kept from the defaults, as only X and Y are known here.
                r.Corner1 = {t.Conv(x1), t.Conv(y1), r.Corner1.Z};
                r.Corner2 = {t.Conv(x2), t.Conv(y2), r.Corner2.Z};
                r.Corner3 = {t.Conv(x3), t.Conv(y3), r.Corner3.Z};
                r.Corner4 = r.Corner3;
              }));
}

void TDXFInterface::AddCircle(double cx, double cy, double radius, const std::string& layer) {
  WriteEntity<dwg::CircleRecord>(3, &layer, ([=](dwg::CircleRecord& r, const TWriteTarget& t) {
                r.Center.X = t.Conv(cx);
                r.Center.Y = t.Conv(cy);
                r.Radius = t.Conv(radius);
              }));
}

void TDXFInterface::AddEllipse(double cx, double cy, double rx, double ry, const std::string& layer) {
  WriteEntity<dwg::EllipseRecord>(5, &layer, ([=](dwg::EllipseRecord& r, const TWriteTarget& t) {
                r.Center.X = t.Conv(cx);
                r.Center.Y = t.Conv(cy);
                // The ratio is minor to major and may not exceed 1, so the longer radius becomes
                // the axis: 30 by 40 gives axis (0,40) and ratio 0.75. Two zero radii give 1.0
                // instead of 0/0.
                if (rx >= ry) {
                  r.MajorAxis = {t.Conv(rx), 0, r.MajorAxis.Z};
                  r.Ratio = rx != 0 ? ry / rx : 1.0;
                } else {
                  r.MajorAxis = {0, t.Conv(ry), r.MajorAxis.Z};
                  r.Ratio = rx / ry;
                }
              }));
}

void TDXFInterface::AddText(double x, double y, double widthFactor, double height, double rotationDeg,
                            const std::string& text, const std::string& layer) {
  WriteEntity<dwg::TextRecord>(7, &layer, ([=](dwg::TextRecord& r, const TWriteTarget& t) {
                r.Insertion.X = t.Conv(x);
                r.Insertion.Y = t.Conv(y);
                r.Height = t.Conv(height);
                r.Rotation = Rad(rotationDeg);
                r.WidthFactor = widthFactor;
                r.Byte39 = 0;
                // Cut to 940 bytes so that the copy below, terminator included, stays within Text.
                std::string s = rt::ShortStr(text).substr(0, sizeof r.Text - 1);
                std::memcpy(r.Text, s.c_str(), s.size() + 1);
              }));
}

}  // namespace ex
