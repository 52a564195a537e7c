// Reads a PNG file, whole and at once, and delivers it as rows of RGB bytes from the top.
// Transparent pixels are laid over the file's background colour, or over white.
#pragma once

#include "runtime/memory.h"
#include "stream/ffs_filter.h"

namespace veltrip {

struct PngInfo {
  int width = 0;
  int height = 0;
  int components = 0;
};

class FFsPng final : public FFsFilter {
  GCO_CLASS(FFsPng, FFsFilter);

 public:
  static constexpr SlotCounts kSlots{9, FFS_INSTANCE_SLOTS};

  // Null when the source is not a PNG file, is damaged, or is too large.
  static Ref<FFsPng> Open(Ref<FFs> source);

  const PngInfo& GetInfo() const { return info_; }

 private:
  FFsPng(Ref<FFs> source, const PngInfo& info, veltrip::Buffer<uint8_t> pixels);

  static void FillTables(MethodTables& tables);

  PngInfo info_;
};

}  // namespace veltrip
