// The SubFileDecode filter, which passes its source on up to a count or a marker and leaves the
// source just after that; and NullEncode, which passes everything on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "stream/ffs_filter.h"
#include "stream/marker_matcher.h"

namespace veltrip {

class FFsSub final : public FFswEOD {
  GCO_CLASS(FFsSub, FFswEOD);

 public:
  // With a marker, the data end before its first occurrence when `count` is 0, and otherwise after
  // that many occurrences. Without one they are `count` bytes, or all for 0.
  static Ref<FFsSub> Open(Ref<FFs> source, size_t count, std::string_view marker);
  static Ref<FFsSub> OpenWriter(Ref<FFs> target);

 private:
  FFsSub(Ref<FFs> source, size_t count, std::string_view marker);
  explicit FFsSub(Ref<FFs> target) : FFswEOD(std::move(target), FFS_WRITE) {}

  int Fill() override;
  void FlushBuffer() override { File->Write(TakePending()); }
  int FillByCount();
  void ScanForMarker();
  void Match(uint8_t byte);

  size_t count_ = 0;
  std::optional<MarkerMatcher> matcher_;
  std::string scanned_;  // outgrows the buffer when a long start of the marker turns out to be data
};

}  // namespace veltrip
