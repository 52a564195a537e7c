// The operator "gs": graphics-state dictionaries, and the soft masks that they define.

#include "pdf/content/pdf_blend_modes.h"
#include "pdf/content/pdf_draw.h"
#include "pdf/content/pdf_func.h"
#include "pdf/content/pdf_line_state.h"
#include "pdf/object/pdf_geometry.h"
#include "pdf/object/pdf_objects.h"
#include "runtime/scope.h"

namespace veltrip {
namespace {

constexpr double kAbsent = -1;  // no entry read here may be negative

struct NumberEntry {
  std::string_view key;
  void (PDi::*set)(double);
};

constexpr NumberEntry kNumberEntries[] = {
    {"/LW", &PDi::SetLineWidth},
    {"/ML", &PDi::SetMiterLimit},
    {"/FL", &PDi::SetFlatness},
    {"/SM", &PDi::SetSmoothness},
};

// A missing entry and one that is not a boolean both give no value, while an explicit false is a
// value that callers pass on.
std::optional<bool> FindBool(PdfDictionary& state, std::string_view key) {
  PdfItem* item = state.Find(key);
  if (!item || !item->AsBoolean()) return std::nullopt;
  return item->AsBoolean()->GetValue();
}

void ApplyLineState(PDi& pdi, PdfDictionary& state) {
  for (const NumberEntry& entry : kNumberEntries) {
    // Zero passes the test and is set; only a missing entry, read as kAbsent, or a negative number
    // leaves the current value alone.
    if (const double value = state.GetNumber(entry.key, kAbsent); value >= 0)
      (pdi.*entry.set)(value);
  }
  if (const auto adjust = FindBool(state, "/SA")) pdi.SetStrokeAdjust(*adjust);
  // Unlike the numbers above, a missing cap or join is not filtered here but passed on as -1.
  PDF_SetLineCap(pdi, state.GetInt("/LC", -1));
  PDF_SetLineJoin(pdi, state.GetInt("/LJ", -1));
  // The path /D/0 reaches the array of lengths inside /D, and /D/1 the phase: [[3 2] 1] gives
  // lengths 3 and 2 with phase 1.
  if (PdfArray* lengths = state.GetArray("/D/0")) {
    PDF_SetDash(pdi, lengths->GetAllNumbers(), state.GetNumber("/D/1", 0));
  }
}

void ApplyOverprint(PDi& pdi, PdfDictionary& state) {
  OverprintChange change = {.stroke = FindBool(state, "/OP"), .fill = FindBool(state, "/op")};
  // Asks whether /op was given, not whether it is true. /OP true alone turns on both; with /op
  // false beside it, fill stays false.
  if (!change.fill) change.fill = change.stroke;
  if (const int mode = state.GetInt("/OPM", -1); mode >= 0) change.mode = mode;
  // Fill has taken over any value of stroke by now, so testing it covers both.
  if (change.fill || change.mode) pdi.SetOverprint(change);
}

// Empty unless /BC holds a colour.
std::vector<double> ReadBackdrop(PdfDictionary& mask) {
  PdfArray* backdrop = mask.GetArray("/BC");
  if (!backdrop || backdrop->Count() >= kMaxColorComponents) return {};
  return backdrop->GetAllNumbers();
}

}  // namespace

void PdfDraw::ApplyExtGState(std::string_view name) {
  PdfDictionary* state = stream_.resources->LookupDict("/ExtGState", name);
  // When the interface returns true, none of the entries below are applied.
  if (!state || pdi_->SetExtGState(name, *state)) return;
  ApplyLineState(*pdi_, *state);
  ApplyTransparency(*state);
  if (PdfDictionary* font = state->GetDictionary("/Font/0")) {
    SelectFont(name, PdfRes::FontFromDict(*font), state->GetNumber("/Font/1", 0));
  }
  if (const std::string_view intent = state->GetName("/RI"); !intent.empty()) {
    pdi_->SetRenderingIntent(GxAttr_IntentFromName(intent));
  }
  ApplyOverprint(*pdi_, *state);
  // A name, whichever it is, removes the current mask; a dictionary defines a new one.
  if (!state->GetName("/SMask").empty()) pdi_->ClearSoftMask();
  if (PdfDictionary* mask = state->GetDictionary("/SMask")) DefineSoftMask(*mask);
}

void PdfDraw::ApplyTransparency(PdfDictionary& state) {
  if (const auto mode = PDF_ReadBlendMode(state)) pdi_->SetBlendMode(*mode);
  const bool is_shape = state.GetBool("/AIS", false);
  const auto apply_alpha = [&](std::string_view key, PaintTarget target, double scale) {
    const double alpha = state.GetNumber(key, kAbsent);
    // The range test also drops kAbsent. An alpha of 0.5 with a flattened alpha of 0.5 sets 0.25.
    if (alpha >= 0 && alpha <= 1) pdi_->SetAlpha(alpha * scale, target, is_shape);
  };
  apply_alpha("/CA", PaintTarget::kStroke, flattened_alpha_.stroke);
  apply_alpha("/ca", PaintTarget::kFill, flattened_alpha_.fill);
}

void PdfDraw::DefineSoftMask(PdfDictionary& mask) {
  PdfStream* form = mask.GetStream("/G");
  PdfDictionary* group = form ? form->GetDictionary("/Group") : nullptr;
  // Without a form that has a /Group, the current mask is left as it was.
  if (!group) return;
  const std::vector<double> backdrop = ReadBackdrop(mask);
  // This reference keeps the function alive while the mask is drawn, since params gets only a bare
  // pointer.
  const Ref<Function> transfer = PdfFunc::New(mask.GetDictionary("/TR"));
  SoftMaskParams params = {.components = GroupComponents(*group, std::ssize(backdrop)),
                           .luminosity = mask.GetName("/S") != "/Alpha",
                           .transfer = transfer.get()};
  // A backdrop of three numbers is dropped if the group turns out to have one component.
  if (std::ssize(backdrop) == params.components) params.backdrop = backdrop;
  if (!pdi_->BeginSoftMask(VisiblePartOf(*form), params)) return;
  RunThenFinish([&] { DrawFormSoftMask(*form); }, [&] { pdi_->EndSoftMask(); });
}

}  // namespace veltrip
