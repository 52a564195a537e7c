/*
 * Checks a shading dictionary and serves its entries to the painters. `New` reads the type, the
 * colour space and the functions first, because the base class takes them when it is constructed,
 * and loads mesh data afterwards. Other entries are looked up in the dictionary when a painter
 * asks for them.
 */
#include "ps/graphics/shading/ps_shader_spec.h"

#include <utility>

#include "ps/graphics/color/cspace.h"
#include "ps/graphics/color/ps_function.h"
#include "ps/graphics/graphics.h"
#include "stream/services.h"

namespace veltrip {
namespace {

PsObject Required(const PsDict& dict, std::string_view key) {
  if (!dict.Has(key)) ERR_Raise(PSE::unregistered);
  return dict.Get(key);
}

int RequiredInt(const PsDict& dict, std::string_view key) {
  const PsObject value = Required(dict, key);
  if (!value.IsInteger()) ERR_Raise(PSE::unregistered);
  return value.AsInt();
}

std::vector<double> ToNumbers(std::span<const PsObject> array) {
  std::vector<double> numbers;
  // Booleans become 1 or 0, so an `Extend` of [true false] reads as 1, 0.
  for (const PsObject& element : array)
    numbers.push_back(element.IsBoolean() ? element.AsBool() : element.AsNumber());
  return numbers;
}

GxRect ReadBBox(const PsDict& dict) {
  constexpr size_t kSides = 4;
  std::vector<double> box = ToNumbers(dict.GetArray("BBox").value_or(std::span<const PsObject>()));
  if (box.size() > kSides) ERR_Raise(PSE::unregistered);
  // A missing or short box is filled up with zeros.
  box.resize(kSides);
  return {box[0], box[1], box[2], box[3]};
}

std::vector<Ref<Function>> ReadFunctions(PsiContext& ctx, const PsObject& given, int n_components) {
  if (!given.IsArray()) {
    const Ref<Function> function = PsFunction_New(ctx, given);
    // A single function gives all components at once, and may add one for alpha: in a space of
    // three components it has 3 or 4 outputs.
    const int extra_outputs = function->NOutput() - n_components;
    if (extra_outputs != 0 && extra_outputs != 1) ERR_Raise(PSE::rangecheck);
    return {function};
  }
  // An array needs one function of one output for each component. Functions beyond that number are
  // ignored.
  if (std::ssize(given.AsArray()) < n_components) ERR_Raise(PSE::unregistered);
  std::vector<Ref<Function>> functions;
  for (int i = 0; i < n_components; ++i) {
    functions.push_back(PsFunction_New(ctx, given.At(i)));
    if (functions.back()->NOutput() != 1) ERR_Raise(PSE::rangecheck);
  }
  return functions;
}

}  // namespace

Ref<PsShaderSpec> PsShaderSpec::New(PsiContext& ctx, const PsDict& dict) {
  const auto type = static_cast<ShadingType>(RequiredInt(dict, "ShadingType"));
  if (type < ShadingType::kFunctional || type > ShadingType::kTensor) ERR_Raise(PSE::unregistered);
  const bool is_mesh = type >= ShadingType::kFreeForm;

  const PsObject space_operand = Required(dict, "ColorSpace");
  if (CSPACE_Family(space_operand) == ClrType::kPattern) ERR_Raise(PSE::typecheck);
  Ref<Clr> space = CSPACE_New(ctx, space_operand);
  std::vector<Ref<Function>> functions;
  // A mesh may do without a function, as its data can hold the colours themselves; for the other
  // types a missing one is an error.
  if (!is_mesh || dict.Has("Function"))
    functions = ReadFunctions(ctx, Required(dict, "Function"), space->GetNComponents());

  Ref<PsShaderSpec> spec =
      Make<PsShaderSpec>(ctx, dict, type, std::move(space), std::move(functions));
  // Unpacking takes the spec itself, so this has to wait until the object is complete.
  if (is_mesh) spec->ReadMeshData();
  return spec;
}

PsShaderSpec::PsShaderSpec(PsiContext& ctx, const PsDict& dict, ShadingType type,
                           Ref<Clr> color_space, std::vector<Ref<Function>> functions)
    : ShaderSpec(type, std::move(color_space), ReadBBox(dict), std::move(functions)),
      ctx_(ctx),
      dict_(dict) {}

void PsShaderSpec::ReadMeshData() {
  const PsObject source = Required(dict_, "DataSource");
  if (source.IsString() && source.Length() == 0) ERR_Raise(PSE::unregistered);
  // An array holds plain numbers and is used as it is. Any other source is opened as a stream of
  // packed data, of which at most `kMaxPackedBytes` are read.
  SetData(source.IsArray()
              ? ShaderData(ToNumbers(source.AsArray()))
              : ShaderData::Unpack(*this, FFS_ReadUpTo(*PSDATA_OpenSource(ctx_, source),
                                                       ShaderData::kMaxPackedBytes)));
}

// An absent key gives nothing here, whereas `GetInt` raises an error for it.
std::optional<std::vector<double>> PsShaderSpec::GetNumbers(std::string_view key) {
  const auto array = dict_.GetArray(key);
  return array ? std::optional(ToNumbers(*array)) : std::nullopt;
}

int PsShaderSpec::GetInt(std::string_view key) { return RequiredInt(dict_, key); }

// Read afresh at each call, so it follows later changes to the matrix.
GxMatrix PsShaderSpec::GetMatrix() const { return PSGX_Block(ctx_).ctm; }

bool PsShaderSpec::HasAlpha() const {
  // Functions given as an array have one output each, so only a function that stands alone can
  // carry alpha.
  return NFunctions() == 1 && GetFunctions()[0]->NOutput() == GetNComponents() + 1;
}

}  // namespace veltrip
