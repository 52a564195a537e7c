/*
 * Stores the elements of a PDF array as counted references and gives typed access to them. The
 * typed getters go through Get, which resolves references and fills gaps, and the bulk ones run
 * such a getter over a range by way of ReadFrom. The setters end in Put, which, like Insert and
 * Remove, keeps three things in step: the element, its tie to this array through Adopt and Disown,
 * and the mark that the array has changed.
 */
#include "pdf/object/pdf_array.h"

#include <algorithm>

#include "pdf/object/pdf_errors.h"
#include "pdf/object/pdf_scalars.h"

namespace veltrip {

PdfArray::~PdfArray() {
  SetCompanion(nullptr);  // it may borrow the elements
  for (const Ref<PdfItem>& element : elements_) Disown(element.get());
}

PdfItem* PdfArray::GetRaw(int index) const {
  return index >= 0 && index < Count() ? elements_[index].get() : nullptr;
}

// A gap or a dead reference is replaced in place by a null object, which the array keeps, so the
// pointer stays valid after the call. Reading may thus alter the elements, without marking the
// array as changed.
PdfItem* PdfArray::Get(int index) {
  if (index < 0 || index >= Count()) ERR_Raise(PdfException::RangeCheck);
  if (PdfItem* element = elements_[index] ? elements_[index]->Resolve() : nullptr) return element;
  Disown(elements_[index].get());
  elements_[index] = Adopt(*PdfNull::New(GetStore()));
  return elements_[index].get();
}

// Number 0 means a direct object. It must not take part in the comparison, or two unrelated direct
// objects would count as equal.
bool PdfArray::Contains(const PdfItem* object) const {
  return object && std::ranges::any_of(elements_, [object](const Ref<PdfItem>& element) {
           return element.get() == object || (element && element->GetObjNum() != 0 &&
                                              element->GetObjNum() == object->GetObjNum());
         });
}

bool PdfArray::GetBool(int index) {
  const PdfBoolean* boolean = Get(index)->AsBoolean();
  if (!boolean) ERR_Raise(PdfException::SyntaxError);
  return boolean->GetValue();
}

int PdfArray::GetInt(int index) { return PDF_ToInt(Get(index)); }

// GetRaw is asked first, so an index outside the array or a gap gives the fallback, and Get
// neither raises RangeCheck nor fills the gap.
int PdfArray::GetIntOr(int index, int fallback) {
  return GetRaw(index) ? PDF_ToInt(Get(index), fallback) : fallback;
}

double PdfArray::GetNumber(int index) {
  const std::optional<double> value = Get(index)->ToNumber();
  if (!value) ERR_Raise(PdfException::SyntaxError);
  return *value;
}

double PdfArray::GetNumberOr(int index, double fallback) {
  return GetRaw(index) ? Get(index)->ToNumber().value_or(fallback) : fallback;
}

std::string_view PdfArray::GetName(int index) {
  const PdfName* name = Get(index)->AsName();
  return name ? name->GetText() : std::string_view();
}

std::optional<std::string_view> PdfArray::GetString(int index) {
  PdfString* string = Get(index)->AsString();
  return string ? std::optional(string->GetData()) : std::nullopt;
}

void PdfArray::RequireCount(size_t count) const {
  if (count != elements_.size()) ERR_Raise(PdfException::RangeCheck);
}

// Reads what both sides have room for: from 6 elements, with `first` 4 and 4 values wanted, it
// reads 2 and answers 2. If `get` raises, the values before that one have already been written.
template <typename T>
int PdfArray::ReadFrom(std::span<T> values, int first, T (PdfArray::*get)(int)) {
  if (first < 0 || first >= Count()) return 0;
  const int count = static_cast<int>(std::min<size_t>(values.size(), Count() - first));
  for (int i = 0; i < count; ++i) values[i] = (this->*get)(first + i);
  return count;
}

void PdfArray::GetBools(std::span<bool> values) {
  RequireCount(values.size());
  ReadFrom(values, 0, &PdfArray::GetBool);
}

void PdfArray::GetInts(std::span<int> values) {
  RequireCount(values.size());
  GetIntsFrom(values, 0);
}

void PdfArray::GetNumbers(std::span<double> values) {
  RequireCount(values.size());
  GetNumbersFrom(values, 0);
}

int PdfArray::GetIntsFrom(std::span<int> values, int first) {
  return ReadFrom(values, first, &PdfArray::GetInt);
}

int PdfArray::GetNumbersFrom(std::span<double> values, int first) {
  return ReadFrom(values, first, &PdfArray::GetNumber);
}

// The lengths match by construction, so RangeCheck cannot occur, but an element that is no number
// still raises.
std::vector<double> PdfArray::GetAllNumbers() {
  std::vector<double> values(elements_.size());
  GetNumbers(values);
  return values;
}

void PdfArray::Put(int index, Ref<PdfItem> object) {
  RT_ASSERT(index >= 0 && object);
  // Putting at index 5 of a 2-element array makes it 6 long, with gaps at 2 to 4 that GetRaw shows
  // as null and Get fills.
  if (index >= Count()) elements_.resize(static_cast<size_t>(index) + 1);
  Disown(elements_[index].get());
  // Adopt's result is stored, not the object, because for a numbered object it is a reference.
  elements_[index] = Adopt(*object);
  MarkChanged();
}

void PdfArray::Insert(int index, Ref<PdfItem> object) {
  RT_ASSERT(index >= 0 && index < Count() && object);
  elements_.insert(elements_.begin() + index, Adopt(*object));
  MarkChanged();
}

void PdfArray::Remove(int index) {
  RT_ASSERT(index >= 0 && index < Count());
  Disown(elements_[index].get());
  elements_.erase(elements_.begin() + index);
  MarkChanged();
}

void PdfArray::PutNull(int index) { Put(index, PdfNull::New(GetStore())); }
void PdfArray::PutBool(int index, bool value) { Put(index, PdfBoolean::New(GetStore(), value)); }
void PdfArray::PutInt(int index, int value) { Put(index, PdfInteger::New(GetStore(), value)); }

void PdfArray::PutNumber(int index, double value) {
  Put(index, PdfDecimal::New(GetStore(), value));
}

void PdfArray::PutName(int index, std::string_view text) {
  Put(index, PdfName::New(GetStore(), text));
}

void PdfArray::PutString(int index, std::string_view bytes) {
  Put(index, PdfString::New(GetStore(), bytes));
}

// This and the next two setters overwrite from index 0 and never shorten: 3 values put into 5
// elements leave the last two as they were.
void PdfArray::SetBools(std::span<const bool> values) {
  for (int index = 0; const bool value : values) PutBool(index++, value);
}

void PdfArray::SetInts(std::span<const int> values) {
  for (int index = 0; const int value : values) PutInt(index++, value);
}

void PdfArray::SetNumbers(std::span<const double> values) {
  for (int index = 0; const double value : values) PutNumber(index++, value);
}

void PdfArray::ForEachElement(FunctionRef<void(PdfItem&)> visit) {
  for (const Ref<PdfItem>& element : elements_) {
    if (element) visit(*element);
  }
}

void PdfArray::WriteBody(FFs& stream) {
  stream.PutString("[ ");
  ForEachElement([&stream](PdfItem& element) { element.WriteRef(stream); });
  stream.PutString("] ");
}

}  // namespace veltrip
