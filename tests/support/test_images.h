// Small images made from sample values, and the sample values of an image.
#pragma once

#include <vector>

#include "image/image_buffer.h"
#include "image/packed_samples.h"

namespace veltrip {

using Samples = std::vector<uint32_t>;

// Samples run row by row with the components of a pixel side by side. At width 2 with 3 components
// a row takes 6, so sample 7 lands in row 1 at place 1.
inline Ref<ImageBuffer> BufferOf(const ImageInfo& info, const Samples& samples) {
  Ref<ImageBuffer> buffer = ImageBuffer::New(info);
  const size_t per_row = static_cast<size_t>(info.Width) * info.NComponents;
  for (size_t i = 0; i < samples.size(); ++i) {
    PutSample(buffer->Row(static_cast<int>(i / per_row)), i % per_row, info.BitsPerComponent,
              samples[i]);
  }
  return buffer;
}

inline Ref<ImageSource> SourceOf(const ImageInfo& info, const Samples& samples) {
  return BufferOf(info, samples)->OpenSource();
}

// Of all the rows that are left.
inline Samples SamplesOf(Image& image) {
  const Ref<ImageSource> source = image.OpenSource();
  Samples samples;
  // One row buffer serves for the whole image, and the loop ends at the first read that does not
  // deliver exactly one row.
  for (Buffer<uint8_t> row(image.RowSize()); source->ReadRows(row.data(), 1) == 1;) {
    for (int i = 0; i < image.Width() * image.NComponents(); ++i) {
      samples.push_back(GetSample(row.data(), i, image.BitsPerComponent()));
    }
  }
  return samples;
}

// NDecode counts pairs, so four numbers give 2. The numbers must fit in the fixed Decode array;
// the caller's info is untouched, being passed by value.
inline ImageInfo WithDecode(ImageInfo info, const std::vector<double>& decode) {
  info.NDecode = static_cast<int>(decode.size() / 2);
  std::ranges::copy(decode, info.Decode);
  return info;
}

}  // namespace veltrip
