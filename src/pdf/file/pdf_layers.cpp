#include "pdf/file/pdf_layers.h"

#include <unordered_set>

#include "pdf/file/pdf_doc.h"
#include "pdf/object/pdf_objects.h"

namespace veltrip {
namespace {

std::vector<PdfLayer*> LayersIn(PdfDictionary& owner, std::string_view key) {
  std::vector<PdfLayer*> layers;
  PdfArray* array = UnlessDamaged([&] { return owner.GetArray(key); });
  for (int i = 0; array && i < array->Count(); ++i) {
    if (PdfLayer* layer = UnlessDamaged([&] { return PdfLayer::New(array->GetDictionary(i)); })) {
      layers.push_back(layer);
    }
  }
  return layers;
}

}  // namespace

void PdfLayers::Load() {
  if (!doc_.GetCatalog() || std::exchange(loaded_, true)) return;
  SurvivesDamage([this] {
    PdfDictionary* properties = doc_.GetCatalog()->GetDictionary("/OCProperties");
    if (!properties) return CollectIllustrationLayers();
    PdfDictionary* configuration = properties->GetDictionary("/D");
    if (!configuration) return;
    if (properties->GetArray("/OCGs"))
      ApplyConfiguration(*configuration, LayersIn(*properties, "/OCGs"));
    if (PdfArray* order = configuration->GetArray("/Order")) ListEntries(*order);
  });
}

void PdfLayers::CollectIllustrationLayers() {
  PdfPage* page = doc_.GetPage(0);
  PdfDictionary* resources = page ? page->GetResources() : nullptr;
  PdfDictionary* properties = resources ? resources->GetDictionary("/Properties") : nullptr;
  if (!properties) return;
  for (const PdfDictionary::Entry& entry : properties->Entries()) {
    PdfItem* value = entry.value->Resolve();
    if (value && value->AsDictionary() && PdfAILayer::New(*value->AsDictionary()))
      entries_.push_back(value);
  }
}

// Walks the nested arrays depth first, and none of them twice.
void PdfLayers::ListEntries(PdfArray& order) {
  std::unordered_set<PdfArray*> visited;
  for (std::vector<PdfItem*> waiting = {&order}; !waiting.empty();) {
    PdfItem* item = waiting.back();
    waiting.pop_back();
    PdfArray* array = item ? item->AsArray() : nullptr;
    if (!array) List(item);
    if (!array || !visited.insert(array).second) continue;
    for (int i = array->Count(); i-- > 0;)
      waiting.push_back(UnlessDamaged([&] { return array->Get(i); }));
  }
}

void PdfLayers::List(PdfItem* entry) {
  PdfLayer* layer = entry ? PdfLayer::New(entry->AsDictionary()) : nullptr;
  if (layer && layer->GetOrderIndex() < 0) layer->SetOrderIndex(static_cast<int>(entries_.size()));
  entries_.push_back(entry);
}

void PdfLayers::ApplyConfiguration(PdfDictionary& configuration,
                                   std::span<PdfLayer* const> groups) {
  const bool base_off = configuration.GetName("/BaseState") == "/OFF";
  for (PdfLayer* group : groups) group->SetVisible(!base_off);
  for (PdfLayer* group : LayersIn(configuration, "/ON")) group->SetVisible(true);
  for (PdfLayer* group : LayersIn(configuration, "/OFF")) group->SetVisible(false);
  for (PdfLayer* group : groups) {
    const std::string_view state =
        UnlessDamaged([&] { return group->GetDictionary().GetName("/Usage/View/ViewState"); });
    if (!state.empty()) group->SetVisible(state == "/ON");
  }
}

PdfLayer* PdfLayers::FindLayer(PdfDictionary& properties) {
  Load();
  PdfLayer* layer = PdfLayer::New(&properties);
  PdfOCMD* membership = Cast<PdfOCMD>(layer);
  return membership ? membership->GetMember() : layer;
}

int PdfLayers::GetCount() {
  Load();
  return static_cast<int>(entries_.size());
}

PdfLayers::Entry PdfLayers::GetEntry(int index) {
  PdfItem* item = index >= 0 && index < GetCount() ? entries_[index].get() : nullptr;
  if (item && item->AsString()) return {.text = item->AsString()->GetData()};
  PdfLayer* layer = item ? PdfLayer::New(item->AsDictionary()) : nullptr;
  return layer ? Entry{layer->GetName(), layer} : Entry{};
}

PdfDictionary& PdfLayers::EnsureProperties() {
  Load();
  PdfDictionary* catalog = doc_.GetCatalog();
  if (!catalog) ERR_Raise(PDE::PasswordRequired);
  if (!catalog->GetDictionary("/OCProperties")) {
    catalog->PutRef("/OCProperties", *PdfDictionary::New(&doc_));
    entries_.clear();  // the layers of an illustration count only without optional content
  }
  PdfDictionary& properties = *catalog->GetDictionary("/OCProperties");
  if (!properties.GetDictionary("/D"))
    properties.EnsureDictionary("/D")->PutName("/Intent", "/View");
  return properties;
}

PdfLayer* PdfLayers::NewLayer(std::string_view name, bool on) {
  PdfDictionary& properties = EnsureProperties();
  PdfDictionary& configuration = *properties.GetDictionary("/D");
  const Ref<PdfDictionary> group =
      PDF_ParseString(&doc_, nullptr, "<</Type /OCG /Intent [/View /Design]>>")->AsDictionary();
  group->PutString("/Name", name);
  group->MakeIndirect();
  properties.EnsureArray("/OCGs")->Append(group);
  configuration.EnsureArray(on ? "/ON" : "/OFF")->Append(group);
  PdfArray* order = configuration.EnsureArray("/Order");
  PdfArray* last = order->Count() > 0 ? order->GetArray(order->Count() - 1) : nullptr;
  (last ? last : order)->Append(group);
  List(group.get());
  PdfLayer* layer = PdfLayer::New(group.get());
  layer->SetVisible(on);
  return layer;
}

void PdfLayers::AddLabel(std::string_view text) {
  const Ref<PdfArray> section = PdfArray::New(&doc_);
  section->PutString(0, text);
  EnsureProperties().GetDictionary("/D")->EnsureArray("/Order")->Append(section);
  List(section->Get(0));
}

}  // namespace veltrip
