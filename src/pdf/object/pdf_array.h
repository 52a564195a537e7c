// The PDF array. Getters resolve references; those without a fallback raise RangeCheck for an index
// outside the array, and the number and boolean ones SyntaxError for an element of another kind.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "pdf/object/pdf_smart.h"

namespace veltrip {

class PdfArray final : public PdfSmart {
  GCO_CLASS(PdfArray, PdfSmart);

 public:
  explicit PdfArray(PdfStore* doc) : PdfSmart(doc, PdfKind::kArray) {}
  ~PdfArray() override;

  static Ref<PdfArray> New(PdfStore* doc) { return Make<PdfArray>(doc); }
  // Reads on after the "[".
  static Ref<PdfArray> Parse(PdfStore* doc, PdfItem* parent, FFs& stream);

  int Count() const { return static_cast<int>(elements_.size()); }
  // Never null: a gap, or a reference to nothing, becomes the null object.
  PdfItem* Get(int index);
  // The element as stored, a reference unresolved; null outside the array.
  PdfItem* GetRaw(int index) const;
  // Whether an element is the object or a reference to it.
  bool Contains(const PdfItem* object) const;

  bool GetBool(int index);
  int GetInt(int index);
  int GetIntOr(int index, int fallback);
  double GetNumber(int index);
  double GetNumberOr(int index, double fallback);
  // With its leading '/'; empty when the element is no name.
  std::string_view GetName(int index);
  // As PdfString::GetData.
  std::optional<std::string_view> GetString(int index);
  PdfArray* GetArray(int index) { return Get(index)->AsArray(); }
  PdfDictionary* GetDictionary(int index) { return Get(index)->AsDictionary(); }
  PdfStream* GetStream(int index) { return Get(index)->AsStream(); }

  // These raise RangeCheck unless the array has exactly as many elements as `values`.
  void GetBools(std::span<bool> values);
  void GetInts(std::span<int> values);
  void GetNumbers(std::span<double> values);
  // These read from `first` on, as many as there are and fit, and answer how many.
  int GetIntsFrom(std::span<int> values, int first);
  int GetNumbersFrom(std::span<double> values, int first);
  std::vector<double> GetAllNumbers();

  // A numbered object is stored as a reference. An index past the end extends the array.
  void Put(int index, Ref<PdfItem> object);
  void Append(Ref<PdfItem> object) { Put(Count(), std::move(object)); }
  // For these two the index must lie within the array.
  void Insert(int index, Ref<PdfItem> object);
  void Remove(int index);

  void PutNull(int index);
  void PutBool(int index, bool value);
  void PutInt(int index, int value);
  void PutNumber(int index, double value);
  void PutName(int index, std::string_view text);
  void PutString(int index, std::string_view bytes);
  void SetBools(std::span<const bool> values);
  void SetInts(std::span<const int> values);
  void SetNumbers(std::span<const double> values);

  void WriteBody(FFs& stream) override;

 private:
  friend class PdfParser;

  template <typename T>
  int ReadFrom(std::span<T> values, int first, T (PdfArray::*get)(int));
  void RequireCount(size_t count) const;
  void ForEachElement(FunctionRef<void(PdfItem&)> visit) override;

  std::vector<Ref<PdfItem>> elements_;
};

}  // namespace veltrip
