// A raster whose rows live in a memory-mapped file behind a 32-byte header, so that a large page
// can be backed by disk and opened again later.
#pragma once

#include <string>
#include <string_view>

#include "image/image_buffer.h"

namespace veltrip {

class FFs;

class ImageFile final : public ImageBuffer {
  GCO_CLASS(ImageFile, ImageBuffer);

 public:
  // `tag` is four characters that name the pixel layout; without one it is "RGB " for three
  // components and "CMYK" otherwise. Null when the file cannot be created.
  static Ref<ImageFile> Create(const std::string& path, const ImageInfo& info,
                               std::string_view tag = {});
  // Changes to the rows do not reach the file. Null unless the file holds all the rows it declares.
  static Ref<ImageFile> Open(const std::string& path);

  ImageFile(const ImageInfo& info, Ref<FFs> mapping, std::span<uint8_t> rows);

 private:
  Ref<FFs> mapping_;
};

}  // namespace veltrip
