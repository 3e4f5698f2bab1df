// TClipboard over the stand-in's clipboard.
#include "vcl/clipbrd.h"

#include <cstring>

#include "vcl/exceptions.h"
#include "vcl/metafile.h"
#include "win/emf.h"
#include "win/user32.h"

namespace vcl {

// Clipboard access is bracketed by a counted Open and Close, so nested uses share one system open
// and only the outermost pair reaches Windows. A failed open throws before the count changes. Text
// and graphics are both stored through SetAsHandle.
void TClipboard::Open() {
  if (FOpenRefCount == 0 && !win::OpenClipboard(nullptr)) throw Exception("Cannot open clipboard");
  ++FOpenRefCount;
}

void TClipboard::Close() {
  // A surplus Close is ignored, which keeps the count from going negative.
  if (FOpenRefCount == 0) return;
  if (--FOpenRefCount == 0) win::CloseClipboard();
}

void TClipboard::Clear() {
  Open();
  win::EmptyClipboard();
  Close();
}

bool TClipboard::HasFormat(uint16_t Format) const { return win::IsClipboardFormatAvailable(Format) != 0; }

// The clipboard still owns the returned handle, so the caller must not free it.
win::HANDLE TClipboard::GetAsHandle(uint16_t Format) {
  Open();
  win::HANDLE h = win::GetClipboardData(Format);
  Close();
  return h;
}

void TClipboard::SetAsHandle(uint16_t Format, win::HANDLE Value) {
  Open();
  struct Closer {
    TClipboard* c;
    ~Closer() { c->Close(); }
  } closer{this};
  // Emptying first drops every earlier format, leaving Value as the sole content.
  win::EmptyClipboard();
  win::SetClipboardData(Format, Value);
}

std::string TClipboard::AsText() {
  Open();
  std::string text;
  if (win::HANDLE h = win::GetClipboardData(win::CF_TEXT)) {
    const char* p = static_cast<const char*>(win::GlobalLock(h));
    const size_t n = win::GlobalSize(h);
    // The block may be larger than its text, so the scan ends at the first NUL or at the block's
    // size.
    if (p) text.assign(p, strnlen(p, n));
    win::GlobalUnlock(h);
  }
  Close();
  return text;
}

void TClipboard::SetAsText(const std::string& Value) {
  // The extra byte holds the terminating NUL.
  win::HGLOBAL h = win::GlobalAlloc(win::GMEM_MOVEABLE, Value.size() + 1);
  if (!h) throw EOutOfMemory("Out of memory");
  char* p = static_cast<char*>(win::GlobalLock(h));
  std::memcpy(p, Value.c_str(), Value.size() + 1);
  win::GlobalUnlock(h);
  SetAsHandle(win::CF_TEXT, h);
}

void TClipboard::Assign(TPersistent* Source) {
  if (auto* g = dynamic_cast<TGraphic*>(Source)) {
    uint16_t format = 0;
    win::HANDLE data = nullptr;
    win::HPALETTE palette = nullptr;
    g->SaveToClipboardFormat(format, data, palette);
    SetAsHandle(format, data);
    return;
  }
  TPersistent::Assign(Source);
}

void TClipboard::AssignTo(TPersistent* Dest) {
  if (auto* m = dynamic_cast<TMetafile*>(Dest)) {
    Open();
    // Closes on every exit, including a throw from the load, and only after the metafile has used
    // the clipboard's handle.
    struct Closer {
      TClipboard* c;
      ~Closer() { c->Close(); }
    } closer{this};
    m->LoadFromClipboardFormat(win::CF_ENHMETAFILE, win::GetClipboardData(win::CF_ENHMETAFILE));
    return;
  }
  TPersistent::AssignTo(Dest);
}

TClipboard* Clipboard() {
  static TClipboard* c = new TClipboard;
  return c;
}

}  // namespace vcl
