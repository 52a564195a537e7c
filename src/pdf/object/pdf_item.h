// The root of the PDF object model, and references between objects.
//
// Getters lend what they answer. A lent object stays valid while its container holds it; one that
// has a number stays valid until the page is unloaded, or for as long as someone holds a Ref to it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "pdf/object/pdf_store.h"
#include "runtime/object.h"

namespace veltrip {

class PdfArray;
class PdfBoolean;
class PdfDecimal;
class PdfDictionary;
class PdfIndirect;
class PdfInteger;
class PdfName;
class PdfSmart;
class PdfStream;
class PdfString;

enum class PdfKind : uint8_t {
  kNull,
  kBoolean,
  kInteger,
  kDecimal,
  kString,
  kName,
  kArray,
  kDictionary,
  kStream,
  kIndirect,
};

class PdfItem : public Generic {
  GCO_CLASS(PdfItem, Generic);

 public:
  // Reads one object. Null at ">>" or "]", and for a literal string that the data cuts off.
  // References and object heads are recognised only in the document's own file.
  static Ref<PdfItem> Parse(PdfStore* doc, PdfItem* parent, FFs& stream);

  PdfKind GetKind() const { return kind_; }
  PdfStore* GetStore() const { return store_; }
  PdfDoc* GetDoc() const { return store_ ? store_->AsDoc() : nullptr; }
  // The array or dictionary that holds a direct object.
  PdfItem* GetParent() const { return parent_; }
  // 0 for a direct object; a reference answers the id it refers to.
  PdfObjectId GetId() const { return {number_, generation_}; }
  uint32_t GetObjNum() const { return number_; }
  int GetGeneration() const { return generation_; }

  // The object itself when it is of that kind, else null. A stream is a dictionary too.
  bool IsNull() const { return kind_ == PdfKind::kNull; }
  PdfIndirect* AsIndirect();
  PdfBoolean* AsBoolean();
  PdfInteger* AsInteger();
  PdfDecimal* AsDecimal();
  PdfString* AsString();
  PdfName* AsName();
  PdfArray* AsArray();
  PdfDictionary* AsDictionary();
  PdfStream* AsStream();
  // An array, dictionary or stream.
  PdfSmart* AsSmart();
  // The value of an integer or a real.
  std::optional<double> ToNumber() const;

  // The target of a reference, loaded if need be and null when absent; any other object itself.
  PdfItem* Resolve() { return kind_ == PdfKind::kIndirect ? store_->Get(number_) : this; }
  // What a container stores for this object: itself when direct, else a reference to it.
  Ref<PdfItem> MakeRef();
  // Gives a direct object a number in its document, which then holds it.
  void MakeIndirect();
  // A direct copy that belongs to another document. Containers and references cannot be copied.
  Ref<PdfItem> CopyTo(PdfStore* doc);

  // A change to a direct object counts as a change to the numbered object around it.
  bool IsChanged() const { return Has(kChanged); }
  void MarkChanged();
  void ClearChanged(int64_t position);
  void Register();

  // Keeps the object, and the containers around it, loaded for the life of the document.
  void Keep();
  bool IsKept() const { return Has(kKept); }
  // Unloads the unchanged objects reachable from here and drops their companions.
  void Purge() { PurgeAt(0); }

  // The id under which a numbered object is written.
  PdfObjectId IdForWriting();
  // Writes "n g obj", the value and "endobj"; null stands for the document's file. Answers where
  // the object starts.
  virtual int64_t WriteObject(FFs* stream);
  // Writes a reference to a numbered object, the value of a direct one.
  void WriteRef(FFs& stream);
  // Writes the value and one space.
  virtual void WriteBody(FFs& stream);

 protected:
  enum Flag : uint8_t { kChanged = 1, kRegistered = 2, kKept = 4, kPurging = 8 };

  PdfItem(PdfStore* store, PdfKind kind, PdfObjectId id = {})
      : store_(store), number_(id.number), generation_(id.generation), kind_(kind) {}

  bool Has(Flag flag) const { return (state_ & flag) != 0; }
  void Set(Flag flag, bool on) { state_ = on ? state_ | flag : state_ & ~flag; }
  void SetId(PdfObjectId id);
  virtual void PurgeAt(int depth);
  virtual Ref<PdfItem> Duplicate();

 private:
  friend class PdfIndirect;
  friend class PdfParser;
  friend class PdfSmart;

  PdfStore* store_ = nullptr;
  PdfItem* parent_ = nullptr;
  uint32_t number_ = 0;
  uint16_t generation_ = 0;
  PdfKind kind_ = PdfKind::kNull;
  uint8_t state_ = 0;
};

// A reference to a numbered object, which is loaded only when a getter needs it.
class PdfIndirect final : public PdfItem {
  GCO_CLASS(PdfIndirect, PdfItem);

 public:
  PdfIndirect(PdfStore* doc, PdfObjectId id) : PdfItem(doc, PdfKind::kIndirect, id) {}

  static Ref<PdfIndirect> New(PdfStore* doc, PdfObjectId id);
  // Numbers the object if it is direct.
  static Ref<PdfIndirect> FromObject(PdfItem& object);
  // A reference to a fresh number, whose object SetTarget supplies later.
  static Ref<PdfIndirect> NewReserved(PdfStore* doc);

  void SetTarget(Ref<PdfItem> object);
  void WriteBody(FFs& stream) override;

 private:
  void PurgeAt(int depth) override;
};

// An integer as it is, a real rounded to the nearest; `fallback` for anything else or nothing.
int PDF_ToInt(PdfItem* item, int fallback);
// Raises SyntaxError in place of a fallback.
int PDF_ToInt(PdfItem* item);

// Reads one object from a text, which cannot hold references.
Ref<PdfItem> PDF_ParseString(PdfStore* doc, PdfItem* parent, std::string_view text);

}  // namespace veltrip
