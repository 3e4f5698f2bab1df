// TMetafile and TMetafileCanvas over the stand-in's enhanced metafiles.
#include "vcl/metafile.h"

#include <vector>

#include "vcl/exceptions.h"
#include "win/user32.h"

namespace vcl {

TMetafile::~TMetafile() { SetHandle(nullptr); }

void TMetafile::SetHandle(win::HENHMETAFILE Value) {
  if (FHandle && FHandle != Value) win::DeleteEnhMetaFile(FHandle);
  FHandle = Value;
}

win::HENHMETAFILE TMetafile::ReleaseHandle() {
  win::HENHMETAFILE h = FHandle;
  FHandle = nullptr;
  return h;
}

namespace {
win::ENHMETAHEADER HeaderOf(win::HENHMETAFILE h) {
  win::ENHMETAHEADER header;
  header.nRecords = 0;
  header.rclFrame = {};
  if (h) win::GetEnhMetaFileHeader(h, sizeof(header), &header);
  return header;
}
}  // namespace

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

void TMetafile::LoadFromClipboardFormat(uint16_t AFormat, win::HANDLE AData) {
  if (AFormat != win::CF_ENHMETAFILE || !AData) throw EInvalidGraphic("Unsupported clipboard format");
  win::HENHMETAFILE copy = win::CopyEnhMetaFileA(static_cast<win::HENHMETAFILE>(AData), nullptr);
  if (!copy) throw EInvalidGraphic("Unsupported clipboard format");
  SetHandle(copy);
}

void TMetafile::LoadFromStream(TStream* Stream) {
  const int64_t n = Stream->Size() - Stream->Position();
  if (n <= 0 || n > 0x7FFFFFFF) throw EInvalidGraphic("Invalid metafile");
  std::vector<uint8_t> bytes(static_cast<size_t>(n));
  Stream->ReadBuffer(bytes.data(), int32_t(n));
  win::HENHMETAFILE h = win::SetEnhMetaFileBits(win::UINT(n), bytes.data());
  if (!h) throw EInvalidGraphic("Invalid metafile");
  SetHandle(h);
}

void TMetafile::SaveToStream(TStream* Stream) const {
  if (!FHandle) return;
  const win::UINT n = win::GetEnhMetaFileBits(FHandle, 0, nullptr);
  std::vector<uint8_t> bytes(n);
  win::GetEnhMetaFileBits(FHandle, n, bytes.data());
  Stream->WriteBuffer(bytes.data(), int32_t(n));
}

void TMetafile::LoadFromFile(const std::string& FileName) {
  TFileStream s(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&s);
}

void TMetafile::SaveToFile(const std::string& FileName) const {
  TFileStream s(FileName, fmCreate);
  SaveToStream(&s);
}

TMetafileCanvas::TMetafileCanvas(TMetafile* AMetafile, win::HDC ReferenceDevice)
    : FMetafile(AMetafile), FHandle(win::CreateEnhMetaFileW(ReferenceDevice, nullptr, nullptr, nullptr)) {
  if (!FHandle) throw EOutOfResources("Out of system resources");
}

TMetafileCanvas::~TMetafileCanvas() {
  win::HENHMETAFILE h = win::CloseEnhMetaFile(FHandle);
  if (FMetafile)
    FMetafile->SetHandle(h);
  else if (h)
    win::DeleteEnhMetaFile(h);
}

}  // namespace vcl
