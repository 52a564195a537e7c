// Reads the images of a GIF file as RGB bytes. Rows come in the order in which they are stored, and
// neither transparency nor any other extension is applied.
#pragma once

#include <array>

#include "stream/ffs_filter.h"

namespace veltrip {

struct GifArea {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

class FFsGif final : public FFswEOD {
  GCO_CLASS(FFsGif, FFswEOD);

 public:
  static constexpr SlotCounts kSlots{8, FFS_INSTANCE_SLOTS + 1};

  enum class Next { kMalformed = -1, kEnd = 0, kImage = 1 };

  // Null when the source is not a GIF file, or its global colour table is cut short.
  static Ref<FFsGif> Open(Ref<FFs> source);

  const GifArea& GetScreen() const { return screen_; }
  int GetTableSize() const { return table_size_; }
  // Leaves the current image and moves to the next, whose pixels the stream then delivers.
  Next NextImage();
  const GifArea& GetImageArea() const { return image_; }

  void Close() override;

 private:
  using ColorTable = std::array<uint8_t, size_t{3} * 256>;

  explicit FFsGif(Ref<FFs> source);

  static void FillTables(MethodTables& tables);

  bool ReadColorTable(uint8_t flags, ColorTable& table);
  bool StartImage();
  // Warns once when an image's data ends before its last pixel.
  int Fill() override;

  GifArea screen_;
  GifArea image_;
  int table_size_ = 0;
  ColorTable global_colors_{};
  ColorTable colors_{};
  Ref<FFs> blocks_;   // the current image's data
  Ref<FFs> indexes_;  // and the same decoded
  uint64_t pixels_left_ = 0;
};

}  // namespace veltrip
