// Splits the one data source of a masked image, in which mask and image alternate by sample or by
// row, into a stream of mask rows and a stream of image rows. Either may be read ahead of the
// other.
#pragma once

#include "image/image.h"
#include "ps/core/context.h"

namespace veltrip {

class FFsImageMaskMaster final : public Generic {
  GCO_CLASS(FFsImageMaskMaster, Generic);

 public:
  static constexpr int kInterleavedBySample = 1;

  // Sets the depths in both descriptions to those of the rows delivered. Raises typecheck for sizes
  // that cannot be interleaved in that way.
  static Ref<FFsImageMaskMaster> New(PsiContext& ctx, ImageInfo& image, ImageInfo& mask,
                                     const PsObject& source, int interleave_type);

  // Ask for each once.
  Ref<FFs> MaskStream();
  Ref<FFs> ImageStream();

 private:
  friend class FFsImageMaskSlave;

  FFsImageMaskMaster() = default;

  void OpenBySample(PsiContext& ctx, ImageInfo& image, ImageInfo& mask, const PsObject& source);
  void OpenByRow(PsiContext& ctx, const ImageInfo& image, const ImageInfo& mask,
                 const PsObject& source);
  // Adds the next rows to both queues; false at the end of the data.
  bool ReadChunk();
  void SplitRow();
  void Queue(size_t size, Buffer<uint8_t>& queue);

  Ref<FFs> source_;
  Buffer<uint8_t> mask_queue_;
  Buffer<uint8_t> image_queue_;

  // By row: the bytes of mask, and then of image, that make a chunk.
  size_t mask_chunk_size_ = 0;
  size_t image_chunk_size_ = 0;
  // By sample, where a chunk is one row of the source: the bytes of a mask sample and of a colour.
  size_t sample_size_ = 0;
  size_t color_size_ = 0;
};

}  // namespace veltrip
