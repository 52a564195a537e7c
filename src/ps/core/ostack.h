// A stack of PostScript objects. Its memory is reserved whole, so a reference to an entry stays
// valid until that entry is popped. Depth 0 is the top. Beneath the bottom lie kGuardEntries
// nulls, which are never written: code that checks the types of the top few entries may read
// them before it knows that the stack holds so many.
#pragma once

#include <cstddef>
#include <span>

#include "ps/core/object.h"
#include "runtime/error.h"
#include "runtime/memory.h"

namespace veltrip {

class OStack {
 public:
  static constexpr size_t kGuardEntries = 3;

  // Empties the stack and gives it room for `maximum` entries. The last `reserve` of them are
  // opened only while an error is being handled.
  void Init(size_t maximum, size_t reserve, ErrorCode overflow);
  void Free();

  size_t Size() const { return static_cast<size_t>(top_ - bottom_); }
  bool Empty() const { return top_ == bottom_; }

  // Everything that reads or pops raises stackunderflow when the entries are not there.
  void Require(size_t count) const {
    if (Size() < count) RaiseUnderflow();
  }
  PsObject& operator[](size_t depth) {
    Require(depth + 1);
    return *(top_ - 1 - depth);
  }
  // The top `count` entries, deepest first.
  std::span<PsObject> Top(size_t count) {
    Require(count);
    return {top_ - count, count};
  }
  std::span<PsObject> Entries() const { return {bottom_, top_}; }
  // Reads the `out.size()` numbers that lie beneath the top `skip` entries, deepest first.
  void GetNumbers(std::span<float> out, size_t skip = 0) {
    const PsObject* entry = Top(out.size() + skip).data();
    for (float& number : out) number = entry++->AsNumber();
  }

  void Push(PsObject object) {
    if (top_ >= limit_) RaiseOverflow();
    *top_++ = object;
  }
  void PushInt(int32_t value) { Push(PsObject::Integer(value)); }
  void PushReal(double value) { Push(PsObject::Real(value)); }
  void PushBool(bool value) { Push(PsObject::Boolean(value)); }
  void PushAll(std::span<const PsObject> objects);
  // Raises the overflow error now, unless `count` more entries fit.
  void RequireRoom(size_t count) const {
    if (count > static_cast<size_t>(limit_ - top_)) RaiseOverflow();
  }

  void Pop(size_t count = 1) {
    Require(count);
    top_ -= count;
  }
  // Each leaves the operand in place when its type is wrong.
  PsObject PopObject() { return Popped((*this)[0]); }
  int32_t PopInt() { return Popped((*this)[0].AsInt()); }
  float PopNumber() { return Popped((*this)[0].AsNumber()); }
  bool PopBool() { return Popped((*this)[0].AsBool()); }

  // Replaces the top `count` entries, at least one, by `result`.
  void Replace(size_t count, PsObject result) {
    (*this)[count - 1] = result;
    top_ -= count - 1;
  }
  // Pops whatever lies above the first `size` entries.
  void Truncate(size_t size);
  // The number of entries above the topmost mark; unmatchedmark without one.
  size_t CountToMark() const;

 private:
  friend class Exec;

  template <typename T>
  T Popped(T value) {
    --top_;
    return value;
  }
  [[noreturn]] static void RaiseUnderflow();
  [[noreturn]] void RaiseOverflow() const;
  void OpenReserve() { limit_ = bottom_ + maximum_; }
  // Does nothing while the reserve is in use.
  void CloseReserve();

  PsObject* top_ = nullptr;  // one past the top entry
  PsObject* bottom_ = nullptr;
  PsObject* limit_ = nullptr;
  size_t maximum_ = 0;
  size_t reserve_ = 0;
  ErrorCode overflow_ = Error::LimitCheck;
  Buffer<std::byte> memory_;
};

}  // namespace veltrip
