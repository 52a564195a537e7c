// The colours of images as they were converted and reduced for one page, kept so that an image
// drawn again in the same way is neither decoded nor converted again. Only images whose rows and
// whose conversion are known by the objects that make them are kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "color/color_types.h"
#include "driver/dv_context.h"
#include "image/image_buffer.h"

namespace veltrip {

class ReducedImages {
 public:
  // Everything that decides the converted and reduced rows.
  struct Key {
    Ref<Generic> origin;          // whose data the samples are
    Ref<Generic> transform;       // that converts their colours
    std::vector<int32_t> layout;  // of the samples: size, components and bits
    std::vector<double> decode;
    std::vector<double> ranges;         // of the colour space
    ClrType base_type = ClrType::kRgb;  // of the space that the transform converts into
    int base_components = 0;
    uint32_t revision = 0;  // of the colour manager
    std::shared_ptr<const DvTransferTables> transfer;
    int width = 0;  // of the whole image as it is sent
    int height = 0;
    int bits = 0;  // of a sent component
    int components = 0;
    ColorModel model = ColorModel::kUnknown;
    bool levels = false;  // one-bit samples go as bytes of their mean

    bool operator==(const Key& other) const;
  };

  // A source over the rows kept for `key`, or null.
  Ref<ImageSource> Find(const Key& key) const;
  // Whether rows of `bytes` for `key` are to be kept once they are read: those asked for before,
  // that fit within the bound. Notes that they were asked for.
  bool WantsToKeep(const Key& key, size_t bytes);
  void Keep(const Key& key, Ref<ImageBuffer> rows);
  void Clear();

 private:
  static constexpr size_t kMaxBytes = size_t{8} << 20;

  struct Entry {
    Key key;
    Ref<ImageBuffer> rows;  // null while only asked for
  };

  Entry* FindEntry(const Key& key);
  const Entry* FindEntry(const Key& key) const;

  std::multimap<const Generic*, Entry> entries_;  // by origin
  size_t bytes_ = 0;
};

}  // namespace veltrip
