/*
 * Sets up the stack's memory and limits, and does the bulk and error work behind the inline pushes
 * and pops. Pushes are checked against `limit_`, which sits below the true maximum while the
 * reserve is closed.
 */
#include "ps/core/ostack.h"

#include <algorithm>
#include <memory>

#include "runtime/pse.h"

namespace veltrip {

void OStack::Init(size_t maximum, size_t reserve, ErrorCode overflow) {
  // Left uninitialised but for the guard, so that only the pages in use are ever touched.
  memory_ = Buffer<std::byte>::Uninitialized((kGuardEntries + maximum) * sizeof(PsObject));
  auto* guard = reinterpret_cast<PsObject*>(memory_.data());
  std::uninitialized_fill_n(guard, kGuardEntries, PsObject());
  top_ = bottom_ = guard + kGuardEntries;
  maximum_ = maximum;
  reserve_ = reserve;
  overflow_ = overflow;
  CloseReserve();
}

void OStack::Free() { *this = {}; }

void OStack::PushAll(std::span<const PsObject> objects) {
  // Checked for all at once, so an overflow leaves the stack unchanged.
  RequireRoom(objects.size());
  top_ = std::copy(objects.begin(), objects.end(), top_);
}

void OStack::Truncate(size_t size) {
  top_ = bottom_ + std::min(size, Size());
  // Popping may have brought the stack back below the reserve.
  CloseReserve();
}

size_t OStack::CountToMark() const {
  for (const PsObject* entry = top_; entry != bottom_;) {
    if ((--entry)->IsMark()) return top_ - entry - 1;
  }
  ERR_Raise(PSE::unmatchedmark);
}

void OStack::CloseReserve() {
  // With a maximum of 500 and a reserve of 10, the limit returns to 490 once fewer than 490
  // entries remain.
  if (Size() + reserve_ < maximum_) limit_ = bottom_ + (maximum_ - reserve_);
}

void OStack::RaiseUnderflow() { ERR_Raise(PSE::stackunderflow); }

void OStack::RaiseOverflow() const { ERR_Raise(overflow_); }

}  // namespace veltrip
