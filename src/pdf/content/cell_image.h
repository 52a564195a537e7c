// Recognises a pattern cell that does nothing but draw one image, which a device can then repeat
// without running the cell.
#pragma once

#include "image/image_buffer.h"
#include "pdf/object/pdf_stream.h"

namespace veltrip {

class CellImage {
 public:
  static CellImage AnalyseCell(PdfStream& cell);

  // A new source, and the matrix from its pixels to pattern space; null for any other cell.
  Ref<ImageSource> Open(GxMatrix& to_pattern) const;

 private:
  class Scanner;

  PdfStream* object_ = nullptr;  // an image XObject,
  Ref<ImageBuffer> pixels_;      // or the copy of an inline image
  GxMatrix matrix_;              // from the image's unit square to pattern space
};

}  // namespace veltrip
