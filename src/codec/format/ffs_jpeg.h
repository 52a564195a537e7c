// The DCT filter: JPEG data to rows of 8-bit samples and back, over libjpeg.
// YCbCr comes out as RGB and YCCK as CMYK; CMYK samples are passed on as they are stored.
#pragma once

#include <memory>
#include <optional>

#include "stream/ffs_filter.h"

namespace veltrip {

struct JpegInfo {
  int width = 0;
  int height = 0;
  int components = 0;
};

class JpegDecoder;
class JpegEncoder;

class FFsJpeg final : public FFswEOD {
  GCO_CLASS(FFsJpeg, FFswEOD);

 public:
  static constexpr SlotCounts kSlots{9, 22};

  // A decoder ignores the three sizes and reads nothing yet; it closes itself after the last row,
  // and raises "DataError" for data that it cannot decode, and "LimitCheck" after a warning for an
  // image of more scans or of more coefficients held whole than an image may have. The scans of
  // an image held whole are charged to the page's work as they are read, and stop where it has
  // none left. Null when an encoder refuses the sizes.
  static Ref<FFsJpeg> Open(Ref<FFs> file, int width, int height, int components, StreamMode mode);
  // For encoders opened from now on, in every thread. Answers the previous quality.
  static int SetQuality(int quality);

  ~FFsJpeg() override;

  // Reads the header if need be. Nothing when there is no image.
  std::optional<JpegInfo> GetInfo();
  // Whether the source has moved past the start of the JPEG data.
  bool SourceTouched() const;
  // While the source is untouched, the caller gets the JPEG data from its start.
  FFs* Source() override;

  size_t Read(ByteSpan out) override;
  void Close() override;

 private:
  FFsJpeg(Ref<FFs> file, StreamMode mode);

  static void FactoryInit();
  static void FillTables(MethodTables& tables);

  int Fill() override;
  void FlushBuffer() override;
  void WriteTrailer() override;
  size_t DecodeRows(ByteSpan out);
  void EndDecoding();

  std::unique_ptr<JpegDecoder> decoder_;
  std::unique_ptr<JpegEncoder> encoder_;
  std::optional<JpegInfo> info_;
  bool source_touched_ = false;
};

}  // namespace veltrip
