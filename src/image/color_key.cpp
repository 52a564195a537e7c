/*
 * Splits a colour-keyed image into its own rows and a 1-bit mask, both fed by one shared splitter.
 * When either side asks for a row and has none waiting, the splitter reads one source row, tests
 * its pixels against the key, and queues a row for both sides. The two can therefore be read in
 * any order and at different speeds, with rows kept in memory for the side that is behind.
 */
#include "image/color_key.h"

#include <algorithm>
#include <array>
#include <deque>
#include <utility>

#include "image/packed_samples.h"
#include "runtime/memory.h"

namespace veltrip {

// Reads the source once on behalf of both the image and its mask.
class ColorKeySplitter {
 public:
  enum Side { kImage, kMask };

  explicit ColorKeySplitter(Ref<ImageSource> source) : source_(std::move(source)) {}

  int ReadRows(Side side, uint8_t* rows, int count) {
    std::deque<Buffer<uint8_t>>& waiting = waiting_[side];
    int done = 0;
    // Waiting rows go first, and the source is read only when they run out. At its end the count
    // returned is short.
    for (; done < count && (!waiting.empty() || SplitRow()); ++done) {
      rows = std::ranges::copy(waiting.front(), rows).out;
      waiting.pop_front();
    }
    return done;
  }

 private:
  bool SplitRow() {
    Buffer<uint8_t> row(source_->RowSize());
    if (source_->ReadRows(row.data(), 1) != 1) return false;
    const size_t width = source_->Width();
    Buffer<uint8_t> mask((width + 7) / 8);
    for (size_t x = 0; x < width; ++x) {
      // Only bits of keyed pixels are put, so the others depend on the new buffer being zeroed.
      if (IsKeyed(row.data(), x)) PutSample(mask.data(), x, 1, 1);
    }
    waiting_[kImage].push_back(std::move(row));
    waiting_[kMask].push_back(std::move(mask));
    return true;
  }

  bool IsKeyed(const uint8_t* row, size_t x) const {
    const ImageInfo& info = source_->GetInfo();
    const size_t components = info.NComponents;
    for (size_t k = 0; k < components; ++k) {
      const auto raw = static_cast<int>(GetSample(row, x * components + k, info.BitsPerComponent));
      // Both bounds are inclusive, and one sample outside its range keeps the pixel visible. With
      // ranges 250 to 255, 250 to 255 and 0 to 5, pixel (252, 255, 6) is not keyed.
      if (raw < info.ColorKey[2 * k] || raw > info.ColorKey[2 * k + 1]) return false;
    }
    return true;
  }

  Ref<ImageSource> source_;
  std::array<std::deque<Buffer<uint8_t>>, 2> waiting_;  // by side
};

namespace {

class ImageMaskFromChromaKey final : public ImageSource {
  GCO_CLASS(ImageMaskFromChromaKey, ImageSource);

 public:
  ImageMaskFromChromaKey(const Image& image, std::shared_ptr<ColorKeySplitter> splitter)
      : ImageSource(MakeImageInfo(image.Width(), image.Height(), 1, 1)),
        splitter_(std::move(splitter)) {}

  int ReadRows(uint8_t* rows, int count) override {
    return splitter_->ReadRows(ColorKeySplitter::kMask, rows, count);
  }

 private:
  // Shared with the image, so the mask can still be read after the image is gone.
  std::shared_ptr<ColorKeySplitter> splitter_;
};

}  // namespace

ImageExplicitFromChromaKey::ImageExplicitFromChromaKey(const Ref<ImageSource>& source)
    : ImageSource(source->GetInfo()), splitter_(std::make_shared<ColorKeySplitter>(source)) {
  SetMask(kLockStepMask, Make<ImageMaskFromChromaKey>(*source, splitter_).get());
}

int ImageExplicitFromChromaKey::ReadRows(uint8_t* rows, int count) {
  return splitter_->ReadRows(ColorKeySplitter::kImage, rows, count);
}

}  // namespace veltrip
