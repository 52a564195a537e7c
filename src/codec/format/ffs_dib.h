// Windows bitmap files, without compression. The stream deals with the headers and the colour
// table; the rows pass through in the file's own layout: blue first, and padded to four bytes.
#pragma once

#include <array>

#include "stream/ffs_filter.h"

namespace veltrip {

struct DibInfo {
  int width = 0;
  int height = 0;
  int components = 0;
  int bits_per_component = 0;  // 5 for pixels of 16 bits
  bool top_down = false;       // otherwise the bottom row comes first
};

class FFsDIB final : public FFsFilter {
  GCO_CLASS(FFsDIB, FFsFilter);

 public:
  static constexpr SlotCounts kSlots{9, FFS_INSTANCE_SLOTS};

  // Blue, green, red and an unused byte.
  using ColorTable = std::array<std::array<uint8_t, 4>, 256>;

  // The caller then writes the rows from the top. Raises RangeCheck unless there are 3 or 4
  // components of 8 bits, and LimitCheck for a file of 4 GB or more.
  static Ref<FFsDIB> OpenWriter(Ref<FFs> target, int width, int height, int components,
                                int bits_per_component);
  // Stands at the first row. Null for a file that is malformed or compressed.
  static Ref<FFsDIB> OpenReader(Ref<FFs> source);

  const DibInfo& GetInfo() const { return info_; }
  // Entries that the file lacks are black.
  const ColorTable& GetColorTable() const { return colors_; }

 private:
  FFsDIB(Ref<FFs> file, StreamMode mode, const DibInfo& info);

  static void FillTables(MethodTables& tables);

  // Warns once when the file ends before its last row.
  int Fill() override;
  void FlushBuffer() override { File->Write(TakePending()); }

  DibInfo info_;
  ColorTable colors_{};
  uint64_t pixels_left_ = 0;  // bytes of rows still to come, by the headers
};

}  // namespace veltrip
