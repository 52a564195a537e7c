// A view of a stream that cannot seek, which counts positions from its own start and remembers
// enough of what it has read to step back a little.
#pragma once

#include "runtime/memory.h"
#include "stream/ffs.h"

namespace veltrip {

// Nobody else may read the parent while the view lives. Afterwards the parent continues after what
// the view consumed, unless the view has stepped back before the parent's present buffer.
class FFsSeekRel final : public FFs {
  GCO_CLASS(FFsSeekRel, FFs);

 public:
  static Ref<FFsSeekRel> New(Ref<FFs> parent, size_t look_back);

  void Close() override;
  Ref<FFs> Clone() override;
  // Not from FFS_END. False when the target is beyond the data or no longer remembered.
  bool Seek(int64_t offset, SeekOrigin origin = FFS_BEGIN) override;
  int64_t Tell() override { return limit_position_ - static_cast<int64_t>(Unread()); }
  int64_t Length() override { return -1; }
  int ChainDepth() const override { return depth_; }

 private:
  FFsSeekRel(Ref<FFs> parent, size_t look_back);

  int Fill() override;
  void TakeNextBlock();
  void HandPositionBack();
  int64_t BlockEnd() const { return block_start_ + static_cast<int64_t>(block_.size()); }

  Ref<FFs> parent_;
  size_t look_back_;
  int depth_;
  ByteView block_;  // in the parent's buffer
  int64_t block_start_ = 0;
  veltrip::Buffer<uint8_t> history_;  // the bytes just before the block
  int64_t limit_position_ = 0;        // of ReadLimit
};

}  // namespace veltrip
