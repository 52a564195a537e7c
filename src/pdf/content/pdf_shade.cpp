/*
 * Reads a shading into a checked description and paints it over an area. PdfShade::New looks in
 * the cache first and otherwise has PdfShaderSpec::New read the object, where damage ends as a
 * warning and null. The painter and its output work on that one description, whose interface and
 * extent change from one painting to the next. SetPDi must therefore come before PaintArea, which
 * resets the extent when it ends.
 */
#include "pdf/content/pdf_shade.h"

#include "pdf/content/managed_cache.h"
#include "pdf/content/pdf_func.h"
#include "pdf/content/pdf_res.h"
#include "pdf/object/pdf_geometry.h"
#include "pdf/object/pdf_objects.h"
#include "runtime/scope.h"
#include "stream/services.h"

namespace veltrip {
namespace {

using Functions = std::vector<Ref<Function>>;

// Nothing when the entry is malformed.
std::optional<Functions> ReadFunctions(PdfDictionary& object) {
  PdfItem* entry = object.Find("/Function");
  // No entry is not malformed: it gives an empty list, and Read decides whether the shading type
  // can do without functions.
  if (!entry) return Functions();
  if (entry->AsDictionary()) return Functions{PdfFunc::New(entry->AsDictionary())};
  PdfArray* array = entry->AsArray();
  if (!array || array->Count() > PdfShaderSpec::kMaxFunctions) return std::nullopt;
  Functions functions;
  for (int i = 0; i < array->Count(); ++i) {
    functions.push_back(PdfFunc::New(array->GetDictionary(i)));
    // One element without a usable function spoils the whole list, since leaving it out would
    // shift the components after it.
    if (!functions.back()) return std::nullopt;
  }
  return functions;
}

// One function gives the whole colour, or there is one for each component.
void CheckFunctionCounts(const Functions& functions, const Clr& space) {
  if (functions.empty()) return;
  // For a space of three components, one function must give three values, or there must be three
  // functions; two functions raise. An array of one counts as a single function.
  const auto values = functions.size() == 1 ? functions.front()->NOutput() : std::ssize(functions);
  if (values != space.GetNComponents()) ERR_Raise(PdfException::SyntaxError);
}

}  // namespace

// A colour space, a function or mesh data that cannot be read makes the shading invalid too.
Ref<PdfShaderSpec> PdfShaderSpec::New(PdfDictionary& object) {
  Ref<PdfShaderSpec> spec;
  if (DamageIn([&] { spec = Read(object); })) spec = nullptr;
  // Serves both ways of failing: damage caught above, and the plain null that Read returns for a
  // bad entry.
  if (!spec) rt_Warning_Message("Invalid Shader Dictionary");
  return spec;
}

Ref<PdfShaderSpec> PdfShaderSpec::Read(PdfDictionary& object) {
  const auto type = static_cast<ShadingType>(object.GetInt("/ShadingType", 0));
  PdfItem* space_entry = object.Find("/ColorSpace");
  const auto box = PDF_ReadBox(object);
  if (type < ShadingType::kFunctional || type > ShadingType::kTensor) return nullptr;
  // A shading may lack /BBox, but one that is present and unreadable makes it invalid.
  if (!space_entry || (!box && object.Find("/BBox"))) return nullptr;
  const Ref<Clr> space = PdfRes::ColorSpaceFromObject(nullptr, *space_entry);
  const auto functions = ReadFunctions(object);
  const bool is_mesh = type >= ShadingType::kFreeForm;
  // A mesh needs a stream for its data and may have no functions; the other types need at least
  // one function.
  if (!functions || (is_mesh ? !object.AsStream() : functions->empty())) return nullptr;
  CheckFunctionCounts(*functions, *space);
  auto spec = Make<PdfShaderSpec>(object, type, space, box.value_or(GxRect()), *functions);
  if (is_mesh) {
    const Ref<FFs> data = object.AsStream()->OpenRead();
    // Unpacking takes the description as input, so the data is set after it is made. Bytes beyond
    // kMaxPackedBytes are not read.
    spec->SetData(ShaderData::Unpack(*spec, FFS_ReadUpTo(*data, ShaderData::kMaxPackedBytes)));
  }
  return spec;
}

PdfShaderSpec::PdfShaderSpec(PdfDictionary& object, ShadingType type, Ref<Clr> space,
                             const GxRect& box, Functions functions)
    : ShaderSpec(type, std::move(space), box, std::move(functions)), object_(object) {}

// A missing array gives nothing, while an element that is neither a boolean nor a number raises.
// Booleans count as 1 and 0, so [true false] comes back as {1, 0}.
std::optional<std::vector<double>> PdfShaderSpec::GetNumbers(std::string_view key) {
  PdfArray* array = object_.GetArray(key);
  if (!array) return std::nullopt;
  std::vector<double> numbers;
  for (int i = 0; i < array->Count(); ++i) {
    PdfItem* element = array->Get(i);
    const auto number =
        element->AsBoolean() ? element->AsBoolean()->GetValue() : element->ToNumber();
    if (!number) ERR_Raise(PDE::invalidobject);
    numbers.push_back(*number);
  }
  return numbers;
}

Ref<PdfShade> PdfShade::New(PdfDictionary& object) {
  return ManagedCache::FindOrMake<PdfShade>(object, [&] {
    const Ref<PdfShaderSpec> spec = PdfShaderSpec::New(object);
    Ref<PdfShade> shade;
    // A description that was read well can still fail when its painter is made, which ends in the
    // same warning and null.
    if (spec && DamageIn([&] { shade = Make<PdfShade>(spec); })) {
      rt_Warning_Message("Invalid Shader Dictionary");
      shade = nullptr;
    }
    return shade;
  });
}

// The output and the painter are both built from `*spec_`, so `spec_` must stay declared ahead of
// them.
PdfShade::PdfShade(Ref<PdfShaderSpec> spec)
    : spec_(std::move(spec)), output_(Make<PdfGrad>(*spec_)), painter_(Shader::Create(*spec_)) {
  painter_->SetOutput(*output_);
  spec_->ResetExtent();
}

void PdfShade::Paint() {
  if (!spec_->GetExtent().IsEmpty()) painter_->Paint();
}

void PdfShade::PaintArea(const GxRect& area, const Pth* path, FillRule rule) {
  // Set up before ClipExtent narrows the extent, so that the early return and an error undo it
  // too. The shading is shared, and a narrowed extent would cut the next painting short.
  const ScopeExit reset([&] { spec_->ResetExtent(); });
  if (area.IsEmpty() || !spec_->ClipExtent(area)) return;
  PDi& pdi = *spec_->GetPDi();
  // Clips are rounded outward to whole pixels.
  if (const auto clip = pdi.GetClipBBox()) spec_->NoteDeviceArea(clip->Inflated(1));
  pdi.WithSavedStateAndPath([&] {
    pdi.EndPath();
    if (spec_->GetBBox()) pdi.ClipToRect(*spec_->GetBBox());
    // True means that the interface paints the shading itself. Otherwise Paint delivers it in
    // pieces, and EndShading closes what was begun.
    if (!pdi.BeginShading(area, path, rule, *spec_)) {
      RunThenFinish([&] { Paint(); }, [&] { pdi.EndShading(); });
    }
  });
}

}  // namespace veltrip
