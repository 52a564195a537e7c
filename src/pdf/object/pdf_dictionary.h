// The PDF dictionary. A key may be given with or without its leading '/'.
// Getters resolve references, and answer null or the fallback for a missing or mistyped value.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/matrix.h"
#include "geometry/rect.h"
#include "pdf/object/pdf_smart.h"

namespace veltrip {

class PdfDictionary : public PdfSmart {
  GCO_CLASS(PdfDictionary, PdfSmart);

 public:
  struct Entry {
    std::string key;     // with its leading '/'
    Ref<PdfItem> value;  // as stored: call Resolve()
  };

  explicit PdfDictionary(PdfStore* doc) : PdfSmart(doc, PdfKind::kDictionary) {}
  ~PdfDictionary() override;

  static Ref<PdfDictionary> New(PdfStore* doc) { return Make<PdfDictionary>(doc); }
  // Reads on after the "<<".
  static Ref<PdfDictionary> Parse(PdfStore* doc, PdfItem* parent, FFs& stream);

  int Count() const { return static_cast<int>(entries_.size()); }
  // In the byte order of the keys. Valid until the dictionary changes.
  std::span<const Entry> Entries() const { return entries_; }

  // The value as stored, a reference unresolved.
  PdfItem* GetRaw(std::string_view key) const;
  // The value of exactly this key. Use it for names that come from the document: they may hold '/'.
  PdfItem* Find(std::string_view key);
  // The value at a path of keys and array indices, such as "Kids/0/Contents". The typed getters
  // below take paths too.
  PdfItem* Get(std::string_view path);
  // Null unless the value is a reference to a dictionary.
  PdfDictionary* GetRefDictionary(std::string_view key);
  // The value here, or else in the nearest dictionary above, by /Parent, that has one.
  PdfItem* GetInherited(std::string_view key);

  bool GetBool(std::string_view path, bool fallback);
  int GetInt(std::string_view path, int fallback);
  int64_t GetInt64(std::string_view path, int64_t fallback);
  double GetNumber(std::string_view path, double fallback);
  // With its leading '/'; empty when there is no name.
  std::string_view GetName(std::string_view path);
  // As PdfString::GetData.
  std::optional<std::string_view> GetString(std::string_view path);
  PdfString* GetStringObject(std::string_view path);
  PdfArray* GetArray(std::string_view path);
  PdfDictionary* GetDictionary(std::string_view path);
  PdfStream* GetStream(std::string_view path);

  // False, with `values` untouched, when there is no array. An array of another length raises
  // RangeCheck, and one with an element of another kind SyntaxError.
  bool GetNumberArray(std::string_view path, std::span<double> values);
  bool GetBoolArray(std::string_view path, std::span<bool> values);
  // Answers how many were read; see PdfArray::GetNumbersFrom.
  int GetNumberArrayFrom(std::string_view path, std::span<double> values, int first);
  // These two raise as GetNumberArray does. The box comes normalised.
  std::optional<GxMatrix> GetMatrix(std::string_view path = "/Matrix");
  std::optional<GxRect> GetBBox();
  // False, with `values` untouched, for anything but an array of exactly that many numbers.
  bool TryGetNumberArray(std::string_view path, std::span<double> values);

  // A numbered object is stored as a reference; null removes the key.
  void Put(std::string_view key, Ref<PdfItem> object);
  // Numbers the object if it is direct, and stores a reference to it.
  void PutRef(std::string_view key, PdfItem& object);
  void PutNull(std::string_view key);
  void PutBool(std::string_view key, bool value);
  void PutInt(std::string_view key, int value);
  void PutNumber(std::string_view key, double value);
  void PutName(std::string_view key, std::string_view text);
  void PutString(std::string_view key, std::string_view bytes);
  void PutBoolArray(std::string_view key, std::span<const bool> values);
  void PutIntArray(std::string_view key, std::span<const int> values);
  void PutNumberArray(std::string_view key, std::span<const double> values);
  void PutRect(std::string_view key, const GxRect& rect);
  void PutBBox(const GxRect& box) { PutRect("/BBox", box); }

  // The container under the key, made when it is missing or of another kind.
  PdfDictionary* EnsureDictionary(std::string_view key);
  PdfArray* EnsureArray(std::string_view key);
  PdfDictionary* EnsureResources() { return EnsureDictionary("/Resources"); }
  // On a resource dictionary: numbers the object, enters it under a category such as "/Font", and
  // answers its name there, such as "/F12". The same object always gets the same name.
  std::string AddResource(std::string_view category, PdfItem& object);

  void WriteBody(FFs& stream) override;

 protected:
  // Takes over the entries of `contents`, when given.
  PdfDictionary(PdfStore* doc, PdfKind kind, PdfDictionary* contents);

 private:
  friend class PdfParser;

  size_t LowerBound(std::string_view bare_key) const;
  // Restores the order after entries were appended; of equal keys the last stays.
  void SortEntries();
  void ForEachElement(FunctionRef<void(PdfItem&)> visit) override;

  std::vector<Entry> entries_;
};

// Steps through a dictionary's entries. It holds the dictionary, so it may be handed on.
class PdfDiterator final : public Generic {
  GCO_CLASS(PdfDiterator, Generic);

 public:
  // Null for null.
  static Ref<PdfDiterator> New(PdfDictionary* dictionary);
  explicit PdfDiterator(PdfDictionary& dictionary) : dictionary_(&dictionary) {}

  bool AtEnd() const { return index_ >= dictionary_->Entries().size(); }
  // Empty or null at the end.
  std::string_view Key() const;
  PdfItem* Value() const;
  PdfItem* RawValue() const;
  void Next() { ++index_; }

 private:
  Ref<PdfDictionary> dictionary_;
  size_t index_ = 0;
};

}  // namespace veltrip
