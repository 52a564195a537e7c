// TIFF files. A reader delivers the rows of the first image, from strips that are stored plainly or
// fax-coded; a writer takes rows and stores them as one deflated strip.
#pragma once

#include "codec/format/tiff_directory.h"
#include "stream/ffs_filter.h"

namespace veltrip {

// What the samples of a written file are; the numbers are those of the colour types.
enum class TiffKind { kGray = 1, kRgb = 3, kCmyk = 4, kLab = 12 };

class FFsTiff final : public FFswEOD {
  GCO_CLASS(FFsTiff, FFswEOD);

 public:
  // A reader of a source that stands at its start. Null when that cannot seek, or is not a TIFF
  // file of a kind that can be read. Raises EOFError when it ends inside the directory.
  static Ref<FFsTiff> Open(Ref<FFs> source);
  // The caller writes packed rows from the top, 16-bit samples low byte first, and then closes the
  // stream. The target must be empty; null when it cannot seek. Raises RangeCheck for an unknown
  // kind, an empty image or more than 10 samples.
  static Ref<FFsTiff> OpenWriter(Ref<FFs> target, int width, int height, int bits_per_sample,
                                 int samples_per_pixel, bool extra_sample, TiffKind kind);

  int GetWidth() const { return static_cast<int>(directory_.width); }
  int GetHeight() const { return static_cast<int>(directory_.height); }
  int GetSamplesPerPixel() const { return static_cast<int>(directory_.samples_per_pixel); }
  int GetBitsPerSample() const { return static_cast<int>(directory_.bits_per_sample); }

  void Close() override;

 private:
  FFsTiff(Ref<FFs> file, StreamMode mode, TiffDirectory directory);

  // Warns when stored rows end early.
  int Fill() override;
  uint64_t ImageSize() const;
  Ref<FFs> OpenStrip(size_t index) const;
  void FlushBuffer() override;
  void WriteTrailer() override;

  TiffDirectory directory_;
  Ref<FFs> strip_;  // the one being read or written
  size_t next_strip_ = 0;
  uint64_t delivered_ = 0;
  int64_t header_position_ = 0;
};

}  // namespace veltrip
