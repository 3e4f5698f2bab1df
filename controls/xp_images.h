// Bitmaps whose streamed form (a form's picture data) is compressed; ordinary BMP files otherwise.
#pragma once
#include "vcl/graphics.h"

namespace ctl {

class TCompressedBitmap : public vcl::TBitmap {
  VCL_CLASS(TCompressedBitmap, vcl::TBitmap)
 public:
  // The class library's bitmap data (a 32-bit size and a BMP file) inside a zlib stream.
  void ReadData(vcl::TStream* Stream) override;
  void WriteData(vcl::TStream* Stream) override;
};

}  // namespace ctl
