// An independent read position on a random-access stream: what Clone makes.
#pragma once

#include "stream/ffs_filter.h"

namespace veltrip {

// Its positions are those of the source, whose own position it never disturbs.
class FFsTap final : public FFsFilter {
  GCO_CLASS(FFsTap, FFsFilter);

 public:
  // From the source's position to its end. The source must be read-only and random-access.
  static Ref<FFsTap> New(Ref<FFs> source);

  Ref<FFs> Clone() override;
  bool Seek(int64_t offset, SeekOrigin origin = FFS_BEGIN) override;
  int64_t Tell() override { return position_ - static_cast<int64_t>(Unread()); }
  int64_t Length() override { return end_; }
  void Flush() override { Seek(0, FFS_END); }

 private:
  FFsTap(Ref<FFs> source, int64_t position, int64_t end);

  int Fill() override;

  int64_t position_;  // of ReadLimit
  int64_t end_;
};

}  // namespace veltrip
