/*
 * Keeps the entries in one vector sorted by key, so that lookup is a binary search and both
 * iteration and output follow the order of the keys. Typed getters go through Get, which walks a
 * path by way of Find, and then narrow the result to the wanted kind. Changes end in Put, which
 * inserts at the sorted place, adopts and disowns values, and marks the dictionary as changed. The
 * iterator reads the same vector by index.
 */
#include "pdf/object/pdf_dictionary.h"

#include <algorithm>
#include <charconv>

#include "pdf/object/pdf_objects.h"
#include "pdf/object/pdf_writer.h"
#include "runtime/numeric.h"

namespace veltrip {
namespace {

// A longer chain of /Parent entries is taken to be a loop.
constexpr int kMaxAncestors = 1024;

// Strips one slash at most, since a name from a document may hold more of them.
std::string_view Bare(std::string_view key) { return key.substr(key.starts_with('/') ? 1 : 0); }

// Text that is no number, or too large for an int, gives null, but a number outside the array
// makes Get raise RangeCheck.
PdfItem* GetElement(PdfArray& array, std::string_view index_text) {
  int index = 0;
  const char* end = index_text.data() + index_text.size();
  if (std::from_chars(index_text.data(), end, index).ec != std::errc()) return nullptr;
  return array.Get(index);
}

template <typename T>
T* Narrow(PdfItem* item, T* (PdfItem::*as)()) {
  return item ? (item->*as)() : nullptr;
}

template <typename T>
Ref<PdfArray> MakeArray(PdfStore* doc, void (PdfArray::*set)(std::span<const T>),
                        std::span<const T> values) {
  Ref<PdfArray> array = PdfArray::New(doc);
  (array.get()->*set)(values);
  return array;
}

}  // namespace

PdfDictionary::PdfDictionary(PdfStore* doc, PdfKind kind, PdfDictionary* contents)
    : PdfSmart(doc, kind) {
  if (!contents) return;
  // The values are released by their old owner before this dictionary adopts them, and `contents`
  // is left empty.
  entries_ = std::exchange(contents->entries_, {});
  for (Entry& entry : entries_) {
    contents->Disown(entry.value.get());
    entry.value = Adopt(*entry.value);
  }
}

PdfDictionary::~PdfDictionary() {
  SetCompanion(nullptr);  // it may borrow the values
  for (const Entry& entry : entries_) Disown(entry.value.get());
}

// Answers where the key is or would be inserted, so the caller must compare the key found there.
// With /A and /C stored, both B and C give 1.
size_t PdfDictionary::LowerBound(std::string_view bare_key) const {
  const auto bare = [](const Entry& entry) { return Bare(entry.key); };
  return std::ranges::lower_bound(entries_, bare_key, {}, bare) - entries_.begin();
}

void PdfDictionary::SortEntries() {
  // Reversed, a stable sort puts the last of equal keys first, where std::unique keeps it.
  std::ranges::reverse(entries_);
  // Sorting by the full key agrees with LowerBound, because stored keys carry their leading '/'.
  // Entries appended as /B 1, /A 2, /B 3 end as /A 2, /B 3.
  std::ranges::stable_sort(entries_, {}, &Entry::key);
  const auto same_key = [](const Entry& a, const Entry& b) { return a.key == b.key; };
  entries_.erase(std::unique(entries_.begin(), entries_.end(), same_key), entries_.end());
}

PdfItem* PdfDictionary::GetRaw(std::string_view key) const {
  key = Bare(key);
  const size_t index = LowerBound(key);
  const bool found = index < entries_.size() && Bare(entries_[index].key) == key;
  return found ? entries_[index].value.get() : nullptr;
}

PdfItem* PdfDictionary::Find(std::string_view key) {
  PdfItem* value = GetRaw(key);
  return value ? value->Resolve() : nullptr;
}

// For "Kids/0/Contents" it looks up Kids, takes element 0 of that array and looks up Contents in
// the result. A step that is missing, or that meets an item which is neither dictionary nor array,
// ends the walk with null.
PdfItem* PdfDictionary::Get(std::string_view path) {
  path = Bare(path);
  PdfItem* item = this;
  while (item) {
    const std::string_view step = path.substr(0, path.find('/'));
    if (PdfDictionary* dictionary = item->AsDictionary()) {
      item = dictionary->Find(step);
    } else {
      item = item->AsArray() ? GetElement(*item->AsArray(), step) : nullptr;
    }
    // The last step is the whole rest of the path. Stopping here also keeps remove_prefix from
    // running past the end.
    if (step.size() == path.size()) break;
    path.remove_prefix(step.size() + 1);
  }
  return item;
}

// The raw value is tested because Find resolves references and would hide whether there was one.
PdfDictionary* PdfDictionary::GetRefDictionary(std::string_view key) {
  return Narrow(GetRaw(key), &PdfItem::AsIndirect) ? Narrow(Find(key), &PdfItem::AsDictionary)
                                                   : nullptr;
}

PdfItem* PdfDictionary::GetInherited(std::string_view key) {
  PdfDictionary* node = this;
  for (int level = 0; node && level <= kMaxAncestors; ++level) {
    PdfItem* value = node->Find(key);
    // A null object counts as no entry, so the search goes on to the parent.
    if (value && !value->IsNull()) return value;
    node = node->GetRefDictionary("/Parent");
  }
  return nullptr;
}

bool PdfDictionary::GetBool(std::string_view path, bool fallback) {
  const PdfBoolean* value = Narrow(Get(path), &PdfItem::AsBoolean);
  return value ? value->GetValue() : fallback;
}

int PdfDictionary::GetInt(std::string_view path, int fallback) {
  return PDF_ToInt(Get(path), fallback);
}

int64_t PdfDictionary::GetInt64(std::string_view path, int64_t fallback) {
  const PdfItem* item = Get(path);
  const std::optional<double> value = item ? item->ToNumber() : std::nullopt;
  // Far from the ends of the type, so that callers may add two of them.
  constexpr double kLargest = 0x1p53;
  // Clamped before rounding, because llround has no specified result for a value outside its type.
  // Two results add up to 2^54 at most.
  return value ? std::llround(std::clamp(*value, -kLargest, kLargest)) : fallback;
}

double PdfDictionary::GetNumber(std::string_view path, double fallback) {
  const PdfItem* item = Get(path);
  return item ? item->ToNumber().value_or(fallback) : fallback;
}

std::string_view PdfDictionary::GetName(std::string_view path) {
  const PdfName* name = Narrow(Get(path), &PdfItem::AsName);
  return name ? name->GetText() : std::string_view();
}

std::optional<std::string_view> PdfDictionary::GetString(std::string_view path) {
  PdfString* string = GetStringObject(path);
  return string ? std::optional(string->GetData()) : std::nullopt;
}

PdfString* PdfDictionary::GetStringObject(std::string_view path) {
  return Narrow(Get(path), &PdfItem::AsString);
}

PdfArray* PdfDictionary::GetArray(std::string_view path) {
  return Narrow(Get(path), &PdfItem::AsArray);
}

PdfDictionary* PdfDictionary::GetDictionary(std::string_view path) {
  return Narrow(Get(path), &PdfItem::AsDictionary);
}

PdfStream* PdfDictionary::GetStream(std::string_view path) {
  return Narrow(Get(path), &PdfItem::AsStream);
}

bool PdfDictionary::GetNumberArray(std::string_view path, std::span<double> values) {
  PdfArray* array = GetArray(path);
  // When an element raises, the values before it have already been overwritten.
  if (array) array->GetNumbers(values);
  return array != nullptr;
}

bool PdfDictionary::GetBoolArray(std::string_view path, std::span<bool> values) {
  PdfArray* array = GetArray(path);
  if (array) array->GetBools(values);
  return array != nullptr;
}

int PdfDictionary::GetNumberArrayFrom(std::string_view path, std::span<double> values, int first) {
  PdfArray* array = GetArray(path);
  return array ? array->GetNumbersFrom(values, first) : 0;
}

bool PdfDictionary::TryGetNumberArray(std::string_view path, std::span<double> values) {
  PdfArray* array = GetArray(path);
  if (!array || static_cast<size_t>(array->Count()) != values.size()) return false;
  // Tests each element before the first is written, so `values` changes only on success and
  // GetNumbers has nothing left to raise.
  for (int i = 0; i < array->Count(); ++i) {
    if (!array->Get(i)->ToNumber()) return false;
  }
  array->GetNumbers(values);
  return true;
}

std::optional<GxMatrix> PdfDictionary::GetMatrix(std::string_view path) {
  std::array<double, 6> values = {};
  if (!GetNumberArray(path, values)) return std::nullopt;
  return GxMatrix::FromDoubles(values);
}

std::optional<GxRect> PdfDictionary::GetBBox() {
  // Some producers write this inside-out box for a form that draws nothing.
  constexpr double kEmptyBoxMark = 32768;
  std::array<double, 4> values = {};
  if (!GetNumberArray("/BBox", values)) return std::nullopt;
  const GxRect box = {values[0], values[1], values[2], values[3]};
  // Normalising the marked box would turn an empty one into one from -32768 to 32768. Another box
  // gets its corners ordered: [100 200 0 0] becomes [0 0 100 200].
  return box.x0 == kEmptyBoxMark && box.x1 == -kEmptyBoxMark ? box : box.Normalized();
}

// Takes one key, not a path. The position is found first and stays valid, since nothing before its
// use changes the vector; inserting there keeps the order that LowerBound needs. Null for an
// absent key alters no entry but still marks the dictionary as changed.
void PdfDictionary::Put(std::string_view key, Ref<PdfItem> object) {
  const auto position = entries_.begin() + static_cast<ptrdiff_t>(LowerBound(Bare(key)));
  PdfItem* old_value = GetRaw(key);
  Disown(old_value);
  if (object && old_value) {
    position->value = Adopt(*object);
  } else if (object) {
    entries_.insert(position, {std::string(1, '/').append(Bare(key)), Adopt(*object)});
  } else if (old_value) {
    entries_.erase(position);
  }
  MarkChanged();
}

void PdfDictionary::PutRef(std::string_view key, PdfItem& object) {
  Put(key, PdfIndirect::FromObject(object));
}

void PdfDictionary::PutNull(std::string_view key) { Put(key, PdfNull::New(GetStore())); }

void PdfDictionary::PutBool(std::string_view key, bool value) {
  Put(key, PdfBoolean::New(GetStore(), value));
}

void PdfDictionary::PutInt(std::string_view key, int value) {
  Put(key, PdfInteger::New(GetStore(), value));
}

void PdfDictionary::PutNumber(std::string_view key, double value) {
  Put(key, PdfDecimal::New(GetStore(), value));
}

void PdfDictionary::PutName(std::string_view key, std::string_view text) {
  Put(key, PdfName::New(GetStore(), text));
}

void PdfDictionary::PutString(std::string_view key, std::string_view bytes) {
  Put(key, PdfString::New(GetStore(), bytes));
}

void PdfDictionary::PutBoolArray(std::string_view key, std::span<const bool> values) {
  Put(key, MakeArray(GetStore(), &PdfArray::SetBools, values));
}

void PdfDictionary::PutIntArray(std::string_view key, std::span<const int> values) {
  Put(key, MakeArray(GetStore(), &PdfArray::SetInts, values));
}

void PdfDictionary::PutNumberArray(std::string_view key, std::span<const double> values) {
  Put(key, MakeArray(GetStore(), &PdfArray::SetNumbers, values));
}

void PdfDictionary::PutRect(std::string_view key, const GxRect& rect) {
  PutNumberArray(key, std::array{rect.x0, rect.y0, rect.x1, rect.y1});
}

// The key is looked up as a path but stored as a key, so it must be a single step. A value of
// another kind under it is replaced.
PdfDictionary* PdfDictionary::EnsureDictionary(std::string_view key) {
  if (!GetDictionary(key)) Put(key, New(GetStore()));
  return GetDictionary(key);
}

PdfArray* PdfDictionary::EnsureArray(std::string_view key) {
  if (!GetArray(key)) Put(key, PdfArray::New(GetStore()));
  return GetArray(key);
}

std::string PdfDictionary::AddResource(std::string_view category, PdfItem& object) {
  // The object needs its number first, because the name is made from it.
  object.MakeIndirect();
  std::string name(1, '/');
  // Object 12 in /Font gives /F12, or /F12_ if that name belongs to another object.
  name.append(Bare(category).substr(0, 1)).append(std::to_string(object.GetObjNum()));
  PdfDictionary* members = EnsureDictionary(category);
  // The file may already use the name for something else.
  while (members->GetRaw(name) && members->GetRaw(name)->GetObjNum() != object.GetObjNum()) {
    name += '_';
  }
  // Here the name is either free or already refers to this object, so adding the object again
  // stores no second entry.
  if (!members->GetRaw(name)) members->PutRef(name, object);
  return name;
}

// Entries must hold a value: Put removes a key instead of storing null, and this loop relies on
// it.
void PdfDictionary::ForEachElement(FunctionRef<void(PdfItem&)> visit) {
  for (const Entry& entry : entries_) visit(*entry.value);
}

void PdfDictionary::WriteBody(FFs& stream) {
  stream.PutString("<<");
  for (const Entry& entry : entries_) {
    stream.PutC('\n');
    PDF_WriteName(stream, entry.key);
    entry.value->WriteRef(stream);
  }
  stream.PutString("\n>> ");
}

Ref<PdfDiterator> PdfDiterator::New(PdfDictionary* dictionary) {
  return dictionary ? Make<PdfDiterator>(*dictionary) : nullptr;
}

// The place is an index, checked against the current size at each call, so a change to the
// dictionary cannot leave it dangling. It can shift the entries, though: after an earlier key is
// inserted, Next meets the same entry again.
std::string_view PdfDiterator::Key() const {
  return AtEnd() ? std::string_view() : dictionary_->Entries()[index_].key;
}

PdfItem* PdfDiterator::RawValue() const {
  return AtEnd() ? nullptr : dictionary_->Entries()[index_].value.get();
}

PdfItem* PdfDiterator::Value() const { return AtEnd() ? nullptr : RawValue()->Resolve(); }

}  // namespace veltrip
