/*
 * Gives a forward-only parent positions and a short step back by lending out the parent's own
 * buffer, block after block. Bytes are copied only when a block is left behind, into a history of
 * at most look_back_ bytes. Reading runs through the history, then the block, then the next block,
 * and limit_position_ tells Fill how far that has gone.
 */
#include "stream/ffs_seek_rel.h"

#include <algorithm>

namespace veltrip {

FFsSeekRel::FFsSeekRel(Ref<FFs> parent, size_t look_back)
    : FFs(FFS_READ, 0),
      parent_(std::move(parent)),
      look_back_(look_back),
      depth_(parent_->ChainDepth() + 1) {
  if (depth_ > kMaxChainDepth) ERR_Raise(Error::LimitCheck);
}

Ref<FFsSeekRel> FFsSeekRel::New(Ref<FFs> parent, size_t look_back) {
  return Make<FFsSeekRel>(std::move(parent), look_back);
}

void FFsSeekRel::Close() {
  HandPositionBack();
  block_ = {};
  FFs::Close();
}

void FFsSeekRel::HandPositionBack() {
  // If the parent has moved on from this block, its pointers are left alone.
  if (block_.empty() || parent_->ReadLimit != std::to_address(block_.end())) return;
  parent_->ReadPtr = block_.data() + std::max<int64_t>(Tell() - block_start_, 0);
}

Ref<FFs> FFsSeekRel::Clone() {
  HandPositionBack();
  Ref<FFs> clone = parent_->Clone();
  return clone ? New(std::move(clone), look_back_) : nullptr;
}

void FFsSeekRel::TakeNextBlock() {
  // Must run before the parent refills the buffer under block_. With look_back_ 10, a full history
  // and a block of 4, the oldest 4 bytes go and 6 stay.
  const ByteView newest = block_.last(std::min(block_.size(), look_back_));
  const size_t kept = std::min(history_.size(), look_back_ - newest.size());
  std::shift_left(history_.begin(), history_.end(), static_cast<ptrdiff_t>(history_.size() - kept));
  history_.resize(kept);
  history_.append(newest);

  if (!block_.empty()) parent_->ReadPtr = parent_->ReadLimit;
  limit_position_ = block_start_ = BlockEnd();
  block_ = {};
  DiscardInput();
  block_ = parent_->Available();
}

int FFsSeekRel::Fill() {
  // Otherwise the history has just been read, and the block already held comes next.
  if (limit_position_ == BlockEnd()) TakeNextBlock();
  limit_position_ = BlockEnd();
  return Deliver(block_);
}

bool FFsSeekRel::Seek(int64_t offset, SeekOrigin relative) {
  RT_ASSERT(relative == FFS_BEGIN || relative == FFS_CURRENT);
  const std::optional<int64_t> target = SeekTarget(offset, relative, *this);
  if (!target || *target < block_start_ - std::ssize(history_)) return false;
  while (*target > BlockEnd()) {
    TakeNextBlock();
    // The data ended before the target, and the view now stands at that end.
    if (block_.empty()) return false;
  }
  const bool in_history = *target < block_start_;
  const ByteView bytes = in_history ? ByteView(history_) : block_;
  limit_position_ = in_history ? block_start_ : BlockEnd();
  if (!Deliver(bytes.last(limit_position_ - *target))) DiscardInput();
  return true;
}

}  // namespace veltrip
