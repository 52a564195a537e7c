// The JPX filter: a JP2 file or JPEG 2000 code stream to rows of gray, RGB or CMYK samples of 1, 2,
// 4 or 8 bits, over OpenJPEG; luma and chroma of the spaces that a colour box enumerates become
// RGB. It only decodes, and holds the whole image while it is open, a byte a sample, decoded strip
// by strip.
#pragma once

#include <optional>
#include <vector>

#include "stream/ffs_filter.h"

namespace veltrip {

// The detail worth decoding: the pixels that an image covers each way, and the most pixels that
// it may have in all for what the page can show of it.
struct JpxFit {
  double width = 0;
  double height = 0;
  double most_pixels = 0;
};

// Of the rows delivered, which leave out alpha and other extra channels.
struct JpxInfo {
  int width = 0;
  int height = 0;
  int components = 0;
  int bits = 8;
};

// What a host is told of the image: its full size, all its components and the first one's depth.
struct JpxHostView {
  int32_t width = 0;
  int32_t height = 0;
  int32_t components = 3;
  int32_t bits = 8;
};

class FFsJpx final : public FFswEOD {
  GCO_CLASS(FFsJpx, FFswEOD);

 public:
  static constexpr SlotCounts kSlots{9, FFS_INSTANCE_SLOTS + 1};

  // Decodes at once unless that is deferred to the first read. Raises IOError for damaged data,
  // for images that are subsampled, signed, of mixed depths or of a depth that image rows do
  // not pack (8, 4, 2 and 1 bits do), or in another colour space, and, after a warning, for one
  // whose decoding would hold more memory than an image's decoder may. Each strip decoded is
  // charged to the page, and decoding stops where the page has no work left: the rows end there.
  static Ref<FFsJpx> Open(Ref<FFs> file, StreamMode mode);
  // Decodes at the first read or question, whatever the setting.
  static Ref<FFsJpx> OpenDeferred(Ref<FFs> file);
  // For filters opened from now on, in every thread.
  static bool GetDeferDecode();
  static void SetDeferDecode(bool defer);

  // Nothing before the image is decoded.
  std::optional<JpxInfo> GetInfo() const { return info_; }
  // For an image whose colour space is given elsewhere: delivers the first `count` components of
  // the code stream as they are, and applies no palette or colour box of the file. False when the
  // image is already decoded.
  bool KeepCodeStreamComponents(int count);
  // Decodes a lower resolution that the code stream has, where that still has the detail wanted,
  // or where the whole would have more pixels than the page can show or hold more memory than an
  // image's decoder may, with a warning. False when the image is already decoded.
  bool FitTo(const JpxFit& fit);
  void Close() override;

 private:
  explicit FFsJpx(Ref<FFs> file) : FFswEOD(std::move(file), FFS_READ, kDefaultBufferSize) {}

  static void FillTables(MethodTables& tables);
  // What a host asks: the image's size, all its components and the first one's depth, answering
  // 1; before decoding 0, 0, 3 and 8, answering 0. Any output may be null.
  int32_t DescribeForHost(int32_t* width, int32_t* height, int32_t* components,
                          int32_t* bits) const;

  int Fill() override;
  void Decode();
  void PackRow(size_t width);

  std::vector<std::vector<uint8_t>> planes_;  // the image's colour components, a byte a sample
  std::optional<JpxHostView> host_;
  int decoded_rows_ = 0;
  std::optional<JpxInfo> info_;
  int kept_components_ = 0;  // 0 for the colours that the file describes
  std::optional<JpxFit> fit_;
  int next_row_ = 0;
};

}  // namespace veltrip
