/*
 * Feeds two queues, one of mask rows and one of image rows, from a single source, and lets a slave
 * stream read each. A slave that finds its queue empty has the master read chunks; a chunk feeds
 * both queues, so the half that lags gathers what the other has pulled. A nonzero sample size
 * makes the master split pixels; otherwise it copies runs of whole rows. Each slave holds a
 * reference to the master, which keeps the queues alive.
 */
#include "ps/io/ffs_image_mask.h"

#include <algorithm>

#include "ps/io/ffs_image.h"

namespace veltrip {
namespace {

constexpr size_t kMaxChunkSize = size_t{1} << 28;

size_t ChunkSize(size_t rows, size_t width, size_t bits_per_pixel) {
  const size_t row_size = (width * bits_per_pixel + 7) / 8;
  // Dividing the limit keeps the product below from overflowing; `rows` must not be 0. Ten 1-bit
  // pixels take (10 + 7) / 8 = 2 bytes a row.
  if (row_size > kMaxChunkSize / rows) ERR_Raise(PSE::limitcheck);
  return rows * row_size;
}

}  // namespace

// One of the two halves.
class FFsImageMaskSlave final : public FFs {
  GCO_CLASS(FFsImageMaskSlave, FFs);

 public:
  FFsImageMaskSlave(Ref<FFsImageMaskMaster> master, veltrip::Buffer<uint8_t>& queue)
      : FFs(FFS_READ, 0), master_(std::move(master)), queue_(queue) {}

 private:
  int Fill() override {
    while (queue_.empty() && master_->ReadChunk()) continue;
    // The swap leaves the master an empty queue, so chunks that the other half pulls do not
    // disturb the bytes being delivered.
    taken_.clear();
    taken_.swap(queue_);
    return Deliver(ByteView(taken_));
  }

  Ref<FFsImageMaskMaster> master_;
  veltrip::Buffer<uint8_t>& queue_;  // the master's
  veltrip::Buffer<uint8_t> taken_;
};

Ref<FFsImageMaskMaster> FFsImageMaskMaster::New(PsiContext& ctx, ImageInfo& image, ImageInfo& mask,
                                                const PsObject& source, int interleave_type) {
  if (std::min({image.Width, image.Height, mask.Width, mask.Height}) <= 0)
    ERR_Raise(PSE::rangecheck);
  Ref<FFsImageMaskMaster> master = Make<FFsImageMaskMaster>();
  if (interleave_type == kInterleavedBySample) {
    master->OpenBySample(ctx, image, mask, source);
  } else {
    master->OpenByRow(ctx, image, mask, source);
  }
  return master;
}

Ref<FFs> FFsImageMaskMaster::MaskStream() { return Make<FFsImageMaskSlave>(this, mask_queue_); }

Ref<FFs> FFsImageMaskMaster::ImageStream() { return Make<FFsImageMaskSlave>(this, image_queue_); }

// The source is read as a wide image of one component, which brings its samples to whole bytes.
void FFsImageMaskMaster::OpenBySample(PsiContext& ctx, ImageInfo& image, ImageInfo& mask,
                                      const PsObject& source) {
  if (mask.Width != image.Width || mask.Height != image.Height) ERR_Raise(PSE::typecheck);
  ImageInfo samples = image;
  // The mask sample counts as one more component: 100 RGB pixels become 400 samples.
  samples.Width = SaturateCast<int>(int64_t{image.Width} * (image.NComponents + 1));
  samples.NComponents = 1;
  source_ = FFsImageMulti::New(ctx, samples, {&source, 1});

  image.BitsPerComponent = samples.BitsPerComponent;
  mask.BitsPerComponent = 1;
  sample_size_ = samples.BitsPerComponent / 8;
  color_size_ = sample_size_ * image.NComponents;
}

void FFsImageMaskMaster::OpenByRow(PsiContext& ctx, const ImageInfo& image, const ImageInfo& mask,
                                   const PsObject& source) {
  // The smaller height is the number of chunks: 100 image rows and 400 mask rows make 100 chunks,
  // each of 4 mask rows and then 1 image row.
  const int chunks = std::min(image.Height, mask.Height);
  if (image.Height % chunks != 0 || mask.Height % chunks != 0) ERR_Raise(PSE::typecheck);
  mask_chunk_size_ = ChunkSize(mask.Height / chunks, mask.Width, 1);
  image_chunk_size_ = ChunkSize(image.Height / chunks, image.Width,
                                static_cast<size_t>(image.BitsPerComponent) * image.NComponents);
  source_ = FFSIMAGE_OpenSingleSource(ctx, source);
}

bool FFsImageMaskMaster::ReadChunk() {
  if (!source_->HasData()) return false;
  if (sample_size_ != 0) {
    SplitRow();
  } else {
    Queue(mask_chunk_size_, mask_queue_);
    Queue(image_chunk_size_, image_queue_);
  }
  return true;
}

void FFsImageMaskMaster::SplitRow() {
  const ByteView row = source_->Available();
  const size_t pixel_size = sample_size_ + color_size_;
  for (size_t x = 0; x < row.size() / pixel_size; ++x) {
    const ByteView pixel = row.subspan(x * pixel_size, pixel_size);
    if (x % 8 == 0) mask_queue_.push_back(0);
    // The first pixel takes the top bit, and pixel 9 sets 0x40 in the second byte. As x starts at
    // 0, a new row also starts a new byte.
    if (pixel[0] != 0) mask_queue_.back() |= 0x80 >> x % 8;
    image_queue_.append(pixel.subspan(sample_size_));
  }
  source_->Consume(row.size());
}

void FFsImageMaskMaster::Queue(size_t size, Buffer<uint8_t>& queue) {
  // A chunk may span several fills of the source, and is left short when the data end.
  while (size > 0 && source_->HasData()) {
    const size_t step = std::min(size, source_->Unread());
    queue.append(source_->Available().first(step));
    source_->Consume(step);
    size -= step;
  }
}

}  // namespace veltrip
