// Segments of a random-access stream, joined into a stream of their own. Several masks can share
// one source: each positions it before reading.
#pragma once

#include <span>
#include <vector>

#include "stream/ffs_filter.h"
#include "stream/progress.h"

namespace veltrip {

// A source that is too short ends the data without an error.
class FFsMask final : public FFswEOD {
  GCO_CLASS(FFsMask, FFswEOD);

 public:
  struct Segment {
    int64_t offset;
    int64_t length;
  };

  // Null without segments, or when the source cannot be read at random.
  static Ref<FFsMask> New(Ref<FFs> source, std::span<const Segment> segments);
  static Ref<FFsMask> New(Ref<FFs> source, int64_t offset, int64_t length);

  // Declares that all the data is one encoded stream, so that filters over it get large buffers.
  void AllowReadAhead() { read_ahead_ = true; }
  void SetProgress(FFS_ProgressProc callback, void* user_data) {
    progress_ = {callback, user_data};
  }

  Ref<FFs> Clone() override { return FFs::Clone(); }
  // Stops at the edges of the data, and always succeeds.
  bool Seek(int64_t offset, SeekOrigin origin = FFS_BEGIN) override;
  int64_t Tell() override { return position_ - static_cast<int64_t>(Unread()); }
  int64_t Length() override { return starts_.back(); }
  void Flush() override;
  void Close() override;
  size_t FilterBufferSize() const override;

 private:
  FFsMask(Ref<FFs> source, std::span<const Segment> segments);

  int Fill() override;
  ByteView ReadSource(int64_t offset, size_t count);

  std::vector<int64_t> offsets_;  // of each segment in the source
  std::vector<int64_t> starts_;   // of each segment in the joined data, then the total
  int64_t position_ = 0;          // of ReadLimit
  ByteView block_;                // what the last Fill delivered
  bool read_ahead_ = false;
  ProgressReporter progress_;
};

}  // namespace veltrip
