/*
 * Turns a PostScript colour space operand, a name or an array that starts with one, into a colour
 * space object. CSPACE_New finds the family and hands the operand to that family's builder, which
 * calls back through NewInner for the space it builds on. Separation spaces over CMYK may be
 * recorded in the interpreter's directory on the way. DeviceN and duotone Indexed spaces look
 * there later, so what they become depends on which separations were set up before them.
 */
#include "ps/graphics/color/cspace.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "color/clr_device_n.h"
#include "color/clr_separation.h"
#include "color/samples.h"
#include "ps/graphics/color/color_service.h"
#include "ps/graphics/color/ps_cie_clr.h"
#include "ps/graphics/color/ps_clr_pat.h"
#include "ps/graphics/color/ps_function.h"
#include "runtime/settings.h"

namespace veltrip {
namespace {

constexpr size_t kMaxSeparationName = 63;
constexpr size_t kMaxColorantName = 255;
constexpr int kMaxHival = 4095;
// Of a Separation, DeviceN or Indexed array, the family included.
constexpr size_t kParameterCount = 4;

// The component count is used only for device and CIE-based families.
struct Family {
  std::string_view name;
  ClrType type;
  int n_components;  // 0 when the parameters decide
};

// The order of the rows does not matter, since they are searched by name or by type. The nesting
// rule goes by the order of ClrType instead.
constexpr Family kFamilies[] = {
    {"DeviceGray", ClrType::kGray, 1},       {"DeviceRGB", ClrType::kRgb, 3},
    {"DeviceCMYK", ClrType::kCmyk, 4},       {"CIEBasedABC", ClrType::kCieAbc, 3},
    {"CIEBasedA", ClrType::kCieA, 1},        {"CIEBasedDEF", ClrType::kCieDef, 3},
    {"CIEBasedDEFG", ClrType::kCieDefg, 4},  {"DeviceN", ClrType::kDeviceN, 0},
    {"Separation", ClrType::kSeparation, 0}, {"Indexed", ClrType::kIndexed, 0},
    {"Pattern", ClrType::kPattern, 0},
};

// An unknown family has no row, and so ends in a typecheck.
const Family& FamilyOf(ClrType type) {
  const Family* family = std::ranges::find(kFamilies, type, &Family::type);
  if (family == std::end(kFamilies)) ERR_Raise(PSE::typecheck);
  return *family;
}

// A copy, since the procedures that run meanwhile may change the array.
using Parameters = std::array<PsObject, kParameterCount>;

Parameters ParametersOf(const PsObject& operand) {
  // Elements after the fourth are ignored.
  if (operand.AsArray().size() < kParameterCount) ERR_Raise(PSE::rangecheck);
  return {operand.At(0), operand.At(1), operand.At(2), operand.At(3)};
}

// The special families come in the order in which they may build on one another, which bounds the
// nesting: this takes only the families before `limit`.
Ref<Clr> NewInner(PsiContext& ctx, const PsObject& operand, ClrType limit) {
  // An operand of unknown family raises a typecheck either way, here or in CSPACE_New, wherever
  // kUnknown stands in the order.
  if (CSPACE_Family(operand) >= limit) ERR_Raise(PSE::typecheck);
  return CSPACE_New(ctx, operand);
}

Ref<Clr> NewSeparation(PsiContext& ctx, const Parameters& parameters) {
  const std::string name(parameters[1].AsText().substr(0, kMaxSeparationName));
  Ref<Clr> alternate = NewInner(ctx, parameters[2], ClrType::kDeviceN);
  // This must be read now, as `alternate` is moved away below.
  const bool over_cmyk = alternate->GetType() == ClrType::kCmyk;
  // One tint goes in, and one value for each component of the alternate space comes out.
  const Ref<Function> tint = Make<PsProc>(ctx, parameters[3], 1, alternate->GetNComponents());
  Ref<Clr> space = CLR_NewSeparation(name, std::move(alternate), tint);
  // The cast makes sure that only a genuine ClrSep is recorded, whatever CLR_NewSeparation
  // returned.
  if (over_cmyk && Cast<ClrSep>(space) && SeparationDirectory::IsRecording(ctx.device.caps)) {
    PSCOLORS(ctx).separations.Record(name, *space);
  }
  return space;
}

std::vector<std::string> ColorantsOf(const PsObject& names) {
  // Checked before the names are copied, so an oversized array costs nothing.
  if (names.AsArray().size() > kMaxColorComponents) ERR_Raise(PSE::limitcheck);
  std::vector<std::string> colorants;
  for (const PsObject& name : names.AsArray())
    colorants.emplace_back(name.AsText().substr(0, kMaxColorantName));
  return colorants;
}

// Null unless every colorant is a known separation.
Ref<Clr> NewFromSeparations(PsiContext& ctx, std::span<const std::string> colorants,
                            Ref<Clr> cmyk) {
  const std::vector<Ref<Clr>> separations = PSCOLORS(ctx).separations.Find(colorants);
  return separations.empty() ? nullptr : ClrDevSeps::New(colorants, separations, std::move(cmyk));
}

Ref<Clr> NewDeviceN(PsiContext& ctx, const Parameters& parameters) {
  const std::vector<std::string> colorants = ColorantsOf(parameters[1]);
  Ref<Clr> alternate = NewInner(ctx, parameters[2], ClrType::kDeviceN);
  // Recorded separations are tried first, and when they cover all the colorants the tint procedure
  // is never looked at. They are combined over CMYK, so any other alternate space goes straight to
  // the procedure.
  if (alternate->GetType() == ClrType::kCmyk && !SeparationDirectory::IsForcedBySetting()) {
    // `alternate` is copied rather than moved here, because the code below still needs it when
    // this gives null.
    if (Ref<Clr> separated = NewFromSeparations(ctx, colorants, alternate)) return separated;
  }
  const Ref<Function> tint = Make<PsProc>(ctx, parameters[3], static_cast<int>(colorants.size()),
                                          alternate->GetNComponents());
  return CLR_NewDeviceN(colorants, std::move(alternate), tint);
}

// Runs the procedure once for each index and keeps the results as bytes, so the finished space
// needs no interpreter.
std::vector<uint8_t> SampleLookup(PsiContext& ctx, const PsObject& procedure, const Clr& base,
                                  int n_entries) {
  std::vector<uint8_t> table;
  ColorValues color;
  for (int index = 0; index < n_entries; ++index) {
    // The index goes onto the operand stack as an integer, and the call is therefore given no
    // inputs of its own.
    ctx.operands.PushInt(index);
    PSPROC_Call(ctx, procedure, {}, std::span(color).first(base.GetNComponents()));
    // A byte stands for a fraction of the component's range: over 0..100 the value 20 is the
    // fraction 0.2, stored as 51.
    for (int i = 0; i < base.GetNComponents(); ++i)
      table.push_back(RoundToSample<uint8_t>(base.GetRange(i).Fraction(color[i])));
  }
  return table;
}

Ref<Clr> NewIndexedOver(PsiContext& ctx, const Parameters& parameters, const Ref<Clr>& base) {
  // This is the highest index, not the number of entries: 255 means 256 entries. The upper limit
  // also keeps the size computed below small.
  const int hival = SaturateCast<int>(parameters[2].AsNumber());
  if (hival < 0 || hival > kMaxHival) ERR_Raise(PSE::rangecheck);
  const int n_entries = hival + 1;
  const PsObject& lookup = parameters[3];
  // An array is taken for a procedure, and anything else has to be a string.
  if (lookup.IsArray())
    return ClrIndex::New(base, n_entries, SampleLookup(ctx, lookup, *base, n_entries));
  // A highest index of 3 over RGB needs 4 * 3 = 12 bytes; a longer string is accepted.
  if (std::ssize(lookup.AsString()) < n_entries * base->GetNComponents())
    ERR_Raise(PSE::rangecheck);
  return ClrIndex::New(base, n_entries, lookup.AsString());
}

// An image editor defines a duotone as two Indexed spaces: one over the inks, and one that previews
// them. This is the first of the two when `preview` is the second, and otherwise null.
Ref<Clr> NewDuotoneInks(PsiContext& ctx, const PsObject& preview) {
  const PsObject* alternate = ctx.dicts.Load("PhotoshopDuotoneAltColorSpace");
  const PsObject* inks = ctx.dicts.Load("PhotoshopDuotoneColorSpace");
  // Both names must be defined, the alternate must equal the space being set, and the inks must be
  // an Indexed array. An ordinary Indexed space fails one of these tests and goes on as usual.
  if (!alternate || !alternate->Equals(preview) || !inks || !inks->IsArray() ||
      CSPACE_Family(*inks) != ClrType::kIndexed) {
    return nullptr;
  }
  const Parameters parameters = ParametersOf(*inks);
  if (CSPACE_Family(parameters[1]) != ClrType::kDeviceN) return nullptr;
  // The tint procedure of the DeviceN array is passed over: its colorants must all be known
  // separations, or there is no duotone.
  const Ref<Clr> base = NewFromSeparations(ctx, ColorantsOf(parameters[1].At(1)),
                                           CLR_GetDeviceSpace(ComponentsOf(ColorModel::kCmyk)));
  return base ? NewIndexedOver(ctx, parameters, base) : nullptr;
}

Ref<Clr> NewIndexed(PsiContext& ctx, const PsObject& operand) {
  const Parameters parameters = ParametersOf(operand);
  // The space itself is built first, so its errors are raised whether or not a duotone is found.
  Ref<Clr> space = NewIndexedOver(ctx, parameters, NewInner(ctx, parameters[1], ClrType::kIndexed));
  const Ref<Clr> inks = ctx.device.caps.separations ? NewDuotoneInks(ctx, operand) : nullptr;
  // Join may decline the pair, and then the plain space is used.
  const Ref<Clr> joined = inks ? ClrDevJoin::Join(*inks, *space) : nullptr;
  return joined ? joined : space;
}

Ref<Clr> NewPattern(PsiContext& ctx, const PsObject& operand) {
  // An array with nothing but the family name has no underlying space.
  if (operand.Length() < 2) return Make<PsClrPat>(nullptr, PsObject());
  const PsObject underlying = operand.At(1);
  // The operand is kept next to the space that was made from it.
  return Make<PsClrPat>(NewInner(ctx, underlying, ClrType::kPattern), underlying);
}

}  // namespace

// Only classifies: a value of another type, or a name that is not in the table, gives kUnknown and
// leaves the error to the caller.
ClrType CSPACE_Family(const PsObject& operand) {
  if (!operand.IsName() && !operand.IsArray()) return ClrType::kUnknown;
  const PsObject& name = operand.IsArray() ? operand.At(0) : operand;
  if (!name.IsText()) return ClrType::kUnknown;
  const Family* family = std::ranges::find(kFamilies, name.AsText(), &Family::name);
  return family == std::end(kFamilies) ? ClrType::kUnknown : family->type;
}

std::string_view CSPACE_FamilyName(ClrType family) { return FamilyOf(family).name; }

Ref<Clr> CSPACE_New(PsiContext& ctx, const PsObject& operand) {
  // An operand of no known family stops here with a typecheck, so the switch sees only families
  // from the table.
  const Family& family = FamilyOf(CSPACE_Family(operand));
  switch (family.type) {
    case ClrType::kSeparation:
      return NewSeparation(ctx, ParametersOf(operand));
    case ClrType::kDeviceN:
      return NewDeviceN(ctx, ParametersOf(operand));
    case ClrType::kIndexed:
      return NewIndexed(ctx, operand);
    case ClrType::kPattern:
      return NewPattern(ctx, operand);
    default:
      // Only device and CIE-based families get here. The comparison relies on ClrType listing the
      // device families before the CIE-based ones. With the setting on, a CIE-based space becomes
      // the device space with as many components: CIEBasedA turns into gray and CIEBasedDEFG into
      // CMYK, and its dictionary is not read.
      if (family.type <= ClrType::kCmyk || ini_GetBool("IgnoreCIEColors", false))
        return CLR_GetDeviceSpace(family.n_components);
      return PsCieClr::New(ctx, family.type, operand.At(1).AsDict());
  }
}

}  // namespace veltrip
