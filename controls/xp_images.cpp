/*
 * Sends a bitmap's streamed data through zlib and, while the program runs, makes that class the
 * one TPicture uses for "bmp".
 */
#include "xp_images.h"

#include "tarvexzlib.h"
#include "vcl/exceptions.h"

namespace ctl {

// Damaged zlib data and a stream that ends too early both surface as EInvalidGraphic.
void TCompressedBitmap::ReadData(vcl::TStream* Stream) {
  try {
    TDecompressionStream z(Stream);
    vcl::TBitmap::ReadData(&z);
  } catch (const vcl::EZlibError& e) {
    throw vcl::EInvalidGraphic(std::string("Bitmap data is damaged: ") + e.what());
  } catch (const vcl::EReadError&) {
    throw vcl::EInvalidGraphic("Bitmap data is damaged");
  }
}

void TCompressedBitmap::WriteData(vcl::TStream* Stream) {
  TCompressionStream z(clMax, Stream);
  vcl::TBitmap::WriteData(&z);
  z.Finish();
}

namespace {
struct Registration {
  Registration() {
    // Removed first, so "bmp" leads to the compressed class alone; "bmpx" keeps the plain one
    // registered.
    vcl::TPicture::UnregisterGraphicClass(vcl::TBitmap::StaticClass());
    vcl::TPicture::RegisterFileFormat<TCompressedBitmap>("bmp", "Bitmaps");
    vcl::TPicture::RegisterFileFormat("bmpx", "Bitmaps", vcl::TBitmap::StaticClass());
  }
  ~Registration() {
    vcl::TPicture::UnregisterGraphicClass(TCompressedBitmap::StaticClass());
    vcl::TPicture::RegisterFileFormat("bmp", "Bitmaps", vcl::TBitmap::StaticClass());
  }
} registration;
}  // namespace

}  // namespace ctl
