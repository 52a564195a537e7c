/*
 * Reads a shared source from a position of its own. Seek only notes the target and drops the
 * buffer; Fill moves the source, reads at most one buffer and puts the source back, so several
 * taps can take turns on one source.
 */
#include "stream/ffs_tap.h"

#include <algorithm>

#include "runtime/scope.h"

namespace veltrip {

FFsTap::FFsTap(Ref<FFs> source, int64_t position, int64_t end)
    : FFsFilter(std::move(source), FFS_READ | FFS_RANDOM), position_(position), end_(end) {}

Ref<FFsTap> FFsTap::New(Ref<FFs> ffs) {
  RT_ASSERT(ffs->IsRead() && ffs->IsRandom() && !ffs->IsWrite());
  if (ffs->Closed) ERR_Raise(Error::IOError);
  return Make<FFsTap>(ffs, ffs->Tell(), ffs->Length());
}

Ref<FFs> FFsTap::Clone() {
  if (!ReadPtr) ERR_Raise(Error::IOError);
  // Built on the source and not on this tap, so clones of clones do not pile up.
  return Make<FFsTap>(File, Tell(), end_);
}

bool FFsTap::Seek(int64_t offset, SeekOrigin origin) {
  const std::optional<int64_t> target = SeekTarget(offset, origin, *this);
  if (Closed || !target) return false;
  position_ = *target;
  DiscardInput();
  return true;
}

int FFsTap::Fill() {
  if (position_ >= end_) return EndOfData();
  if (File->Closed) ERR_Raise(Error::IOError);
  const ScopeExit put_source_back = [this, before = File->Tell()] { File->Seek(before); };
  const size_t wanted = std::min<uint64_t>(end_ - position_, BufferSize);
  const size_t count = File->Seek(position_) ? File->Read({Buffer, wanted}) : 0;
  // end_ promised more data, so reading nothing is an error and not the end.
  if (count == 0) ERR_Raise(Error::IOError);
  position_ += static_cast<int64_t>(count);
  return Deliver(count);
}

}  // namespace veltrip
