// TMetafile and TMetafileCanvas over the stand-in's enhanced metafiles.
#include "vcl/metafile.h"

#include <cmath>
#include <vector>

#include "vcl/exceptions.h"
#include "win/gdi.h"
#include "win/user32.h"

namespace vcl {

// Goes through SetHandle so that a handle still held is deleted.
TMetafile::~TMetafile() { SetHandle(nullptr); }

// Takes ownership of Value and deletes the handle held before. The equality test matters: without
// it, setting the same handle again would delete the one being kept.
void TMetafile::SetHandle(win::HENHMETAFILE Value) {
  if (FHandle == Value) return;
  if (FHandle) win::DeleteEnhMetaFile(FHandle);
  FHandle = Value;
  Changed(this);
}

// Hands ownership to the caller, who must delete the handle. The object is left empty, so its
// destructor frees nothing.
win::HENHMETAFILE TMetafile::ReleaseHandle() {
  win::HENHMETAFILE h = FHandle;
  FHandle = nullptr;
  return h;
}

namespace {

const bool registered = [] {
  TPicture::RegisterFileFormat<TMetafile>("emf", "Enhanced Metafiles");
  return true;
}();

// The two fields that callers read are zeroed first, so a null handle or a failed call yields no
// records and an empty frame.
win::ENHMETAHEADER HeaderOf(win::HENHMETAFILE h) {
  win::ENHMETAHEADER header;
  header.nRecords = 0;
  header.rclFrame = {};
  if (h) win::GetEnhMetaFileHeader(h, sizeof(header), &header);
  return header;
}
}  // namespace

// The frame is in .01 mm, so a result of 2540 means 25.4 mm. The subtraction is done in 64 bits
// because two 32-bit edges can differ by more than an int holds.
int TMetafile::MMWidth() const {
  if (!FHandle) return 0;
  const auto h = HeaderOf(FHandle);
  return int(int64_t(h.rclFrame.right) - h.rclFrame.left);
}

int TMetafile::MMHeight() const {
  if (!FHandle) return 0;
  const auto h = HeaderOf(FHandle);
  return int(int64_t(h.rclFrame.bottom) - h.rclFrame.top);
}

int TMetafile::RecordCount() const { return FHandle ? int(HeaderOf(FHandle).nRecords) : 0; }

namespace {
// Screen pixels per .01 mm.
double PixelsPerMM100(bool x) {
  win::HDC screen = win::GetDC(nullptr);
  const int px = win::GetDeviceCaps(screen, x ? win::HORZRES : win::VERTRES);
  const int mm = win::GetDeviceCaps(screen, x ? win::HORZSIZE : win::VERTSIZE);
  win::ReleaseDC(nullptr, screen);
  // A screen 1920 pixels and 508 mm wide gives 1920 / 50800, about 0.038. If the device reports no
  // size, 96 pixels per inch is assumed.
  return mm > 0 ? px / (mm * 100.0) : 96 / 2540.0;
}
}  // namespace

int TMetafile::Width() const { return int(std::lround(MMWidth() * PixelsPerMM100(true))); }
int TMetafile::Height() const { return int(std::lround(MMHeight() * PixelsPerMM100(false))); }
void TMetafile::SetWidth(int) { throw EInvalidGraphicOperation("Cannot change the size of a recorded metafile"); }
void TMetafile::SetHeight(int) { throw EInvalidGraphicOperation("Cannot change the size of a recorded metafile"); }

void TMetafile::Draw(TCanvas* ACanvas, const TRect& Rect) {
  if (!FHandle || !ACanvas) return;
  const win::RECT r = Rect;
  win::PlayEnhMetaFile(ACanvas->Handle(), FHandle, &r);
}

// The clipboard takes over the data it is given, so it gets a copy and FHandle stays with this
// object.
void TMetafile::SaveToClipboardFormat(uint16_t& AFormat, win::HANDLE& AData, win::HPALETTE& APalette) {
  if (!FHandle) throw EInvalidGraphic("Unsupported clipboard format");
  AFormat = uint16_t(win::CF_ENHMETAFILE);
  AData = win::CopyEnhMetaFileA(FHandle, nullptr);
  APalette = nullptr;
}

// Copies the other metafile's handle so that each object deletes its own. Sources of other types
// are left to the base class.
void TMetafile::Assign(TPersistent* Source) {
  if (!Source) {
    Clear();
    return;
  }
  if (auto* other = dynamic_cast<TMetafile*>(Source)) {
    if (other == this) return;
    SetHandle(other->FHandle ? win::CopyEnhMetaFileA(other->FHandle, nullptr) : nullptr);
    return;
  }
  TPersistent::Assign(Source);
}

// AData still belongs to the clipboard, hence the copy. It is checked before SetHandle, so a
// failed load keeps the present picture.
void TMetafile::LoadFromClipboardFormat(uint16_t AFormat, win::HANDLE AData, win::HPALETTE) {
  if (AFormat != win::CF_ENHMETAFILE || !AData) throw EInvalidGraphic("Unsupported clipboard format");
  win::HENHMETAFILE copy = win::CopyEnhMetaFileA(static_cast<win::HENHMETAFILE>(AData), nullptr);
  if (!copy) throw EInvalidGraphic("Unsupported clipboard format");
  SetHandle(copy);
}

// Takes everything from the current position to the end of the stream. The size limit is the
// largest count that fits ReadBuffer's int32_t.
void TMetafile::LoadFromStream(TStream* Stream) {
  const int64_t n = Stream->Size() - Stream->Position();
  if (n <= 0 || n > 0x7FFFFFFF) throw EInvalidGraphic("Invalid metafile");
  std::vector<uint8_t> bytes(static_cast<size_t>(n));
  Stream->ReadBuffer(bytes.data(), int32_t(n));
  win::HENHMETAFILE h = win::SetEnhMetaFileBits(win::UINT(n), bytes.data());
  if (!h) throw EInvalidGraphic("Invalid metafile");
  SetHandle(h);
}

void TMetafile::SaveToStream(TStream* Stream) {
  if (!FHandle) return;
  // With a null buffer the call only returns the size needed.
  const win::UINT n = win::GetEnhMetaFileBits(FHandle, 0, nullptr);
  std::vector<uint8_t> bytes(n);
  win::GetEnhMetaFileBits(FHandle, n, bytes.data());
  Stream->WriteBuffer(bytes.data(), int32_t(n));
}

TMetafileCanvas::TMetafileCanvas(TMetafile* AMetafile, win::HDC ReferenceDevice)
    : FMetafile(AMetafile), FHandle(win::CreateEnhMetaFileW(ReferenceDevice, nullptr, nullptr, nullptr)) {
  if (!FHandle) throw EOutOfResources("Out of system resources");
}

// The drawing reaches the metafile only here, so the metafile must outlive the canvas and shows
// its old content until then.
TMetafileCanvas::~TMetafileCanvas() {
  win::HENHMETAFILE h = win::CloseEnhMetaFile(FHandle);
  if (FMetafile)
    FMetafile->SetHandle(h);
  else if (h)
    win::DeleteEnhMetaFile(h);
}

}  // namespace vcl
