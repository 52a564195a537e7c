/*
 * Holds the PsObject operations that need more than a type check: bounded access to arrays and
 * strings, comparison, and type names. The type is checked before any index or length, so a wrong
 * operand raises typecheck rather than rangecheck.
 */
#include "ps/core/object.h"

#include <array>

#include "ps/core/calling_stream.h"
#include "ps/core/vm_state.h"
#include "runtime/pse.h"

namespace veltrip {

void PsObject::RaiseTypeCheck() { ERR_Raise(PSE::typecheck); }

FFs* PsObject::AsFile() const {
  Require(PsType::kFile);
  if (PsCallingStream::IsWaiting(Body<FFs>())) ERR_Raise(PSE::ioerror);
  return Body<FFs>();
}

Generic* PsObject::AsGState() const {
  Require(PsType::kGState);
  return Body<PsNativeCell>()->object.get();
}

const PsObject& PsObject::At(int64_t index) const {
  const std::span<const PsObject> elements = AsArray();
  // A negative index becomes a huge unsigned one, so one comparison refuses both ends.
  if (static_cast<uint64_t>(index) >= elements.size()) ERR_Raise(PSE::rangecheck);
  return elements[index];
}

void PsObject::GetNumbers(std::span<float> out) const {
  const std::span<const PsObject> elements = AsArray();
  if (elements.size() < out.size()) ERR_Raise(PSE::rangecheck);
  // An element that is not a number raises typecheck here, with the earlier ones already written
  // to `out`.
  for (size_t i = 0; i < out.size(); ++i) out[i] = elements[i].AsNumber();
}

PsObject PsObject::GetInterval(int64_t start, int64_t count) const {
  if (!IsArray() && !IsString()) RaiseTypeCheck();
  if (start < 0 || count < 0 || start + count > static_cast<int64_t>(Length())) {
    ERR_Raise(PSE::rangecheck);
  }
  PsObject part = WithLength(count);
  // The value is the body's address: skipping 2 elements adds 32 bytes in an array, 2 in a string.
  part.value_ += start * (IsArray() ? sizeof(PsObject) : 1);
  return part;
}

bool PsObject::Equals(const PsObject& other) const {
  if (Type() == other.Type() && !IsReal() && !IsString()) {
    // Arrays and dictionaries are equal when they share a body, not when their contents match.
    return value_ == other.value_ && Length() == other.Length();
  }
  if (IsNumber() && other.IsNumber()) return AsNumber() == other.AsNumber();
  // A name equals a string with the same text.
  return IsText() && other.IsText() && AsText() == other.AsText();
}

std::string_view PsObject::TypeName() const {
  // In the order of PsType, whose values index it.
  static constexpr std::array<std::string_view, 13> kNames = {
      "nulltype",   "integertype",  "realtype", "booleantype", "marktype",
      "savetype",   "operatortype", "nametype", "filetype",    "gstatetype",
      "stringtype", "arraytype",    "dicttype"};
  return IsPacked() ? "packedarraytype" : kNames.at(static_cast<size_t>(Type()));
}

}  // namespace veltrip
