// An image XObject or an inline image as an image source: its description, its mask, and its
// decoded rows. It serves for one drawing.
#pragma once

#include <optional>

#include "codec/filter/ffs_jpx.h"
#include "graphics/dv_progress.h"
#include "image/stream_image.h"
#include "pdf/content/content_cache.h"
#include "pdf/content/pdf_res.h"

namespace veltrip {

class PdfImage final : public FFsImageSource {
  GCO_CLASS(PdfImage, FFsImageSource);

 public:
  // Null, after a warning, when the data cannot be opened. A faulty description raises. The
  // samples that the image and its masks decode count towards `progress`, where there is one.
  // JPEG 2000 data decodes no more detail than `fit` asks for, where it can choose. The data of
  // the image and its masks is read through `cache`, where there is one.
  static Ref<PdfImage> New(const PdfRes* resources, PdfStream& stream,
                           DvProgress* progress = nullptr,
                           const std::optional<JpxFit>& fit = std::nullopt,
                           ContentCache* cache = nullptr);
  // Reads the dictionary after "BI". The rows come out of `content`, through `data` when that is
  // given: when done with the image, call SkipRest, release it, and call SkipPastInlineEnd.
  static Ref<PdfImage> NewInline(PdfStore* doc, const PdfRes* resources, FFs& content,
                                 Ref<FFs> data = nullptr, DvProgress* progress = nullptr);

  int ReadRows(uint8_t* rows, int count) override;
  // Reads past "EI"; raises IOError when there is none.
  static void SkipPastInlineEnd(FFs& content);

  // Null for an inline image.
  FFs* GetDataStream() const { return is_inline_ ? nullptr : GetStream(); }

 private:
  PdfImage(const ImageInfo& info, Ref<FFs> data, bool is_inline);

  struct Reading {
    const PdfRes* resources = nullptr;
    DvProgress* progress = nullptr;
    const std::optional<JpxFit>& fit;
    ContentCache* cache = nullptr;
  };

  // What the filters of the image decode, and what of it reached the image as rows.
  struct Decoding {
    uint64_t decoded = 0;
    uint64_t delivered = 0;
    uint64_t charged = 0;  // of the bytes decoded beyond those allowed
  };
  class DecodingWatch;

  static Ref<PdfImage> Read(const Reading& reading, PdfStream& stream, int depth);
  void ReadMasks(const Reading& reading, PdfStream& stream, int depth);
  bool TryAsExplicitMask();

  bool is_inline_ = false;
  DvProgress* progress_ = nullptr;
  uint64_t uncounted_bits_ = 0;  // of samples decoded, weighed by their depth, not yet a step
  Decoding decoding_;
};

}  // namespace veltrip
