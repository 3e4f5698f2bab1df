// libFuzzer entry: any bytes as an alpha image (zlib stream, plain or sized BMP), as the streamed
// data of a compressed bitmap and as a form's picture data of either class. Refusals raise the
// class library's exceptions; nothing else may happen.
#include <cstddef>
#include <cstdint>

#include "alpha_image.h"
#include "vcl/exceptions.h"
#include "xp_images.h"
#include "xp_skins.h"

namespace ctl {
// The fuzzer has no skins of its own.
const TSkinResource kSkinResources[1] = {};
const int kSkinResourceCount = 0;
}  // namespace ctl

namespace {

vcl::TMemoryStream* Stream(const uint8_t* data, size_t size, const char* prefix = nullptr) {
  auto* m = new vcl::TMemoryStream;
  if (prefix) {
    uint8_t n = uint8_t(std::char_traits<char>::length(prefix));
    m->WriteBuffer(&n, 1);
    m->WriteBuffer(prefix, n);
  }
  if (size) m->WriteBuffer(data, int32_t(size));
  m->SetPosition(0);
  return m;
}

template <class F>
void Refused(F f) {
  try {
    f();
  } catch (const vcl::Exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  Refused([&] {
    std::unique_ptr<vcl::TMemoryStream> s(Stream(data, size));
    ctl::TAlphaBitmap a;
    a.LoadFromStream(s.get());
    if (!a.Empty()) {
      vcl::TMemoryStream out;
      a.SaveToStream(&out);
      a.SetDisabled(true);
    }
  });
  Refused([&] {
    std::unique_ptr<vcl::TMemoryStream> s(Stream(data, size));
    ctl::TCompressedBitmap b;
    b.ReadData(s.get());
  });
  Refused([&] {
    std::unique_ptr<vcl::TMemoryStream> s(Stream(data, size, "TAlphaBitmap"));
    vcl::TPicture p;
    p.ReadData(s.get());
  });
  Refused([&] {
    std::unique_ptr<vcl::TMemoryStream> s(Stream(data, size, "TCompressedBitmap"));
    vcl::TPicture p;
    p.ReadData(s.get());
  });
  return 0;
}
