#include "pdf/object/pdf_item.h"

#include "pdf/object/pdf_objects.h"
#include "pdf/object/pdf_writer.h"
#include "runtime/numeric.h"

namespace veltrip {
namespace {

template <typename T>
T* As(PdfItem* item, bool is_of_kind) {
  return is_of_kind ? static_cast<T*>(item) : nullptr;
}

}  // namespace

PdfIndirect* PdfItem::AsIndirect() { return As<PdfIndirect>(this, kind_ == PdfKind::kIndirect); }
PdfBoolean* PdfItem::AsBoolean() { return As<PdfBoolean>(this, kind_ == PdfKind::kBoolean); }
PdfInteger* PdfItem::AsInteger() { return As<PdfInteger>(this, kind_ == PdfKind::kInteger); }
PdfDecimal* PdfItem::AsDecimal() { return As<PdfDecimal>(this, kind_ == PdfKind::kDecimal); }
PdfString* PdfItem::AsString() { return As<PdfString>(this, kind_ == PdfKind::kString); }
PdfName* PdfItem::AsName() { return As<PdfName>(this, kind_ == PdfKind::kName); }
PdfArray* PdfItem::AsArray() { return As<PdfArray>(this, kind_ == PdfKind::kArray); }
PdfStream* PdfItem::AsStream() { return As<PdfStream>(this, kind_ == PdfKind::kStream); }
PdfSmart* PdfItem::AsSmart() { return As<PdfSmart>(this, AsArray() || AsDictionary()); }

PdfDictionary* PdfItem::AsDictionary() {
  return As<PdfDictionary>(this, kind_ == PdfKind::kDictionary || kind_ == PdfKind::kStream);
}

std::optional<double> PdfItem::ToNumber() const {
  if (kind_ == PdfKind::kInteger) return static_cast<const PdfInteger*>(this)->GetValue();
  if (kind_ == PdfKind::kDecimal) return static_cast<const PdfDecimal*>(this)->GetValue();
  return std::nullopt;
}

void PdfItem::SetId(PdfObjectId id) {
  number_ = id.number;
  generation_ = id.generation;
}

Ref<PdfItem> PdfItem::MakeRef() {
  const bool storable = kind_ == PdfKind::kIndirect ? parent_ == nullptr : number_ == 0;
  if (storable) return this;
  return PdfIndirect::New(store_, GetId());
}

void PdfItem::MakeIndirect() {
  if (number_ != 0) return;
  SetId(store_->AddObject(this));
  parent_ = nullptr;
  Set(kChanged, true);
}

Ref<PdfItem> PdfItem::Duplicate() { ERR_Raise(Error::Unimplemented); }

Ref<PdfItem> PdfItem::CopyTo(PdfStore* doc) {
  Ref<PdfItem> copy = Duplicate();
  copy->store_ = doc;
  return copy;
}

void PdfItem::MarkChanged() {
  for (PdfItem* item = this; item && !item->IsChanged(); item = item->parent_) {
    item->Set(kChanged, true);
    if (item->number_ != 0) return store_->OnObjectChanged(item->number_);
  }
}

void PdfItem::ClearChanged(int64_t position) {
  Set(kChanged, false);
  if (number_ != 0) store_->OnObjectCleared(number_, position);
}

void PdfItem::Register() {
  if (number_ == 0 || Has(kRegistered)) return;
  store_->OnObjectRegistered(number_);
  Set(kRegistered, true);
}

void PdfItem::Keep() {
  for (PdfItem* item = this; item && !item->IsKept(); item = item->parent_) item->Set(kKept, true);
}

void PdfItem::PurgeAt(int /*depth*/) {
  if (number_ != 0 && !IsChanged()) store_->Unload(number_);  // may destroy this object
}

PdfObjectId PdfItem::IdForWriting() {
  RT_ASSERT(number_ != 0);
  const PdfObjectId id = store_->Renumber(this, GetId());
  RT_ASSERT(id.number != 0);
  return id;
}

int64_t PdfItem::WriteObject(FFs* stream) {
  FFs& out = stream ? *stream : PDF_OutputFile(*store_);
  const int64_t position = out.Tell();
  PDF_WriteObjectHead(out, IdForWriting());
  WriteBody(out);
  out.PutString("\nendobj\n\n");
  ClearChanged(position);
  return position;
}

void PdfItem::WriteRef(FFs& stream) {
  if (number_ == 0) {
    WriteBody(stream);
    Set(kChanged, false);
    return;
  }
  const PdfObjectId id = store_->Renumber(nullptr, GetId());
  if (id.number == 0) return PdfItem::WriteBody(stream);
  PDF_WriteInteger(stream, id.number);
  PDF_WriteInteger(stream, id.generation);
  stream.PutString("R ");
}

void PdfItem::WriteBody(FFs& stream) { stream.PutString("null "); }

Ref<PdfIndirect> PdfIndirect::New(PdfStore* doc, PdfObjectId id) {
  return Make<PdfIndirect>(doc, id);
}

Ref<PdfIndirect> PdfIndirect::FromObject(PdfItem& object) {
  object.MakeIndirect();
  return New(object.GetStore(), object.GetId());
}

Ref<PdfIndirect> PdfIndirect::NewReserved(PdfStore* doc) {
  return New(doc, doc->AddObject(nullptr));
}

void PdfIndirect::SetTarget(Ref<PdfItem> object) {
  object->SetId(GetId());
  object->parent_ = nullptr;
  object->Set(kChanged, true);
  GetStore()->SetObject(GetObjNum(), std::move(object));
}

void PdfIndirect::WriteBody(FFs& stream) {
  PdfItem* target = GetStore()->GetLoaded(GetObjNum());
  if (target && !target->AsIndirect()) target->WriteBody(stream);
}

void PdfIndirect::PurgeAt(int depth) {
  PdfItem* target = GetStore()->GetLoaded(GetObjNum());
  if (target && !target->AsIndirect()) target->PurgeAt(depth);
}

int PDF_ToInt(PdfItem* item, int fallback) {
  const std::optional<double> value = item ? item->ToNumber() : std::nullopt;
  return value ? RoundCast(*value) : fallback;
}

int PDF_ToInt(PdfItem* item) {
  if (!item || !item->ToNumber()) ERR_Raise(PdfException::SyntaxError);
  return PDF_ToInt(item, 0);
}

}  // namespace veltrip
