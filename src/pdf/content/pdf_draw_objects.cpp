// The operators that paint whole objects: images, forms with their groups, and shadings.

#include <cmath>

#include "pdf/content/inline_image_data.h"
#include "pdf/content/pdf_blend_modes.h"
#include "pdf/content/pdf_draw.h"
#include "pdf/content/pdf_image.h"
#include "pdf/content/pdf_shade.h"
#include "pdf/file/pdf_doc.h"
#include "pdf/object/pdf_errors.h"
#include "pdf/object/pdf_geometry.h"
#include "runtime/scope.h"

namespace veltrip {
namespace {

constexpr GxRect kUnitSquare = {0, 0, 1, 1};

// The box of a form in the space that it is drawn in.
std::optional<GxRect> PlacedBox(PdfStream& form) {
  const auto box = PDF_ReadBox(form);
  if (!box) return std::nullopt;
  return PDF_ReadMatrix(form).value_or(GxMatrix()).TransformBBox(*box);
}

uint32_t ReadGroupFlags(PdfDictionary& group) {
  return (group.GetBool("/I", false) ? kGroupIsolated : 0) |
         (group.GetBool("/K", false) ? kGroupKnockout : 0);
}

}  // namespace

// The name is a copy, so that the operands can make room for those of a form.
void PdfDraw::DoXObject(const std::string& name) {
  operands_.Clear();
  const auto object = stream_.resources->GetXObject(name);
  if (!object) return;
  marks_.IfVisible(*pdi_, object->GetStream(), [&] {
    if (PdfStream* image = object->AsImage()) return DoImage(name, *image);
    DoForm(name, object->GetStream());
  });
}

// Null, after a warning, for an image whose dictionary does not fit its data.
Ref<PdfImage> PdfDraw::ReadImage(FunctionRef<Ref<PdfImage>()> read) {
  CountWork(kImageCost);
  Ref<PdfImage> image;
  if (const auto damage = DamageIn([&] { image = read(); })) {
    Warn("image skipped:", *damage);
  }
  return image;
}

void PdfDraw::DoImage(std::string_view name, PdfStream& stream) {
  if (pdi_->DoImageXObject(name, stream) || pdi_->CanSkip(kUnitSquare)) return;
  const Ref<PdfImage> image = ReadImage([&] {
    return PdfImage::New(stream_.resources, stream, progress_, ImageFit(), &content_cache_);
  });
  if (!image) return;
  pdi_->WithSavedStateAndPath([&] {
    if (stream.GetStream("/SMask")) pdi_->ClearSoftMask();
    if (DamageIn([&] { pdi_->DrawImage(*image); }))
      Warn("exception raised during image processing");
  });
}

// The image's unit square in device pixels. An image that the page shows whole needs no more
// detail; one that reaches beyond the page needs no more pixels than a level more of detail than
// the page's own, each way. Content drawn without a page has no such bound.
JpxFit PdfDraw::ImageFit() const {
  constexpr double kLevelEachWay = 4;
  const GxMatrix ctm = pdi_->GetMatrix();
  const GxRect page = pdi_->GetBaseMatrix().TransformBBox(page_box_);
  const double page_pixels = page.Width() * page.Height();
  return {std::hypot(ctm.a, ctm.b), std::hypot(ctm.c, ctm.d),
          page_pixels > 0 ? kLevelEachWay * page_pixels : HUGE_VAL};
}

// Whatever becomes of the image, its data is passed over. Data that cannot be decoded, or that
// is not followed by "EI", ends at the first "EI" that stands as a word, however far its decoder
// read.
void PdfDraw::DoInlineImage() {
  FFs& content = *stream_.content;
  const Ref<InlineImageData> data = Make<InlineImageData>(Ref<FFs>(&content));
  Ref<PdfImage> image = ReadImage(
      [&] { return PdfImage::NewInline(doc_, stream_.resources, content, data, progress_); });
  bool damaged = false;
  if (image) {
    const auto damage = DamageIn([&] {
      if (marks_.IsPainting() && !pdi_->CanSkip(kUnitSquare)) pdi_->DrawImage(*image);
    });
    if (damage) Warn("exception raised during image processing");
    const auto skip_damage = DamageIn([&] { image->SkipRest(); });
    damaged = damage || skip_damage;
    image = nullptr;
  }
  const bool ended = !DamageIn([&] { PdfImage::SkipPastInlineEnd(*data); });
  const bool cut = (damaged || !ended) && data->HasEnd();
  if (cut) Warn("inline image data cut at the first EI");
  Ref<FFs> rest = data->Rest(cut);
  if (rest.get() != &content) {
    stream_.resumed = rest;
    stream_.content = rest.get();
  }
  if (!cut && !ended) ERR_Raise(PDE::IOError);
}

void PdfDraw::DoForm(std::string_view name, PdfStream& form) {
  if (pdi_->DoFormXObject(name, form)) return;
  if (const auto box = PlacedBox(form); box && pdi_->CanSkip(*box)) return;
  PdfDictionary* group = form.GetDictionary("/Group");
  const uint32_t flags = group ? ReadGroupFlags(*group) : 0;
  const Ref<Clr> space = group ? GroupSpace(*group) : nullptr;
  if (!group || !NeedsGroup(form, flags, space.get())) return DrawForm(form);
  const GxRect box = VisiblePartOf(form);
  if (!box.IsEmpty() && pdi_->BeginGroup(box, space.get(), flags)) {
    RunThenFinish([&] { DrawFormGroup(form); }, [&] { pdi_->EndGroup(); });
  } else {
    const ScopedValue flattened(flattened_alpha_, pdi_->GetAlpha().value_or(AlphaState()));
    DrawForm(form);
  }
}

// Most groups look the same when their content is painted straight onto what lies below. One that
// blends in another colour model differs where its content mixes colours.
bool PdfDraw::NeedsGroup(PdfStream& form, uint32_t flags, const Clr* space) const {
  const auto alpha = pdi_->GetAlpha();
  if (!alpha) return false;
  if (pdi_->PaintsTransparently() || alpha->stroke < kNearlyOpaque || (flags & kGroupKnockout) ||
      ((flags & kGroupIsolated) && PDF_FormBlends(form)))
    return true;
  PdfDictionary* resources = form.GetDictionary("/Resources");
  PdfDictionary* const roots[] = {resources};
  return resources && BlendsApart(space) && PDF_FindTransparency(roots).mixes;
}

// That of the group's colour space, or else `fallback`, if it is the count of a device model.
int PdfDraw::GroupComponents(PdfDictionary& group, int fallback) const {
  int components = fallback;
  if (PdfItem* space = group.Find("/CS")) {
    std::ignore = rt_seh_filter([&] {
      components = PdfRes::ColorSpaceFromObject(stream_.resources, *space)->GetNComponents();
    });
  }
  return IsDeviceModel(DeviceModelOf(components)) ? components : kDefaultGroupComponents;
}

// Null for the space of what lies below, and for one that a group cannot blend in.
Ref<Clr> PdfDraw::GroupSpace(PdfDictionary& group) const {
  PdfItem* object = group.Find("/CS");
  if (!object) return nullptr;
  Ref<Clr> space;
  std::ignore =
      rt_seh_filter([&] { space = PdfRes::ColorSpaceFromObject(stream_.resources, *object); });
  return space && IsDeviceModel(CLR_ModelOfColors(*space)) ? space : nullptr;
}

// Whether a group in the space blends in a model other than that of what lies below. A CMYK group
// on a target of more inks blends in those.
bool PdfDraw::BlendsApart(const Clr* space) const {
  const ColorModel below = pdi_->PaintModel();
  if (!space || below == ColorModel::kUnknown) return false;
  const ColorModel model = CLR_ModelOfColors(*space);
  return model != below && !(model == ColorModel::kCmyk && !IsDeviceModel(below));
}

// All zeros when nothing of the form can be seen.
GxRect PdfDraw::VisiblePartOf(PdfStream& form) const {
  const GxRect visible = VisibleBox();
  const GxRect part = visible.Intersect(PlacedBox(form).value_or(visible));
  return part.IsEmpty() ? GxRect() : part;
}

void PdfDraw::DrawForm(PdfStream& form) {
  const auto matrix = PDF_ReadMatrix(form);
  if (matrix && !matrix->TryInverse()) return;
  pdi_->WithSavedStateAndPath([&] {
    pdi_->EndPath();  // a path left open must not become part of the clip
    if (matrix) pdi_->Concat(*matrix);
    if (const auto box = PDF_ReadBox(form)) pdi_->ClipToRect(*box);
    Run(form.GetDictionary("/Resources"), form);
  });
}

void PdfDraw::DrawFormGroup(PdfStream& form) {
  const ScopedValue whole(flattened_alpha_, {});
  pdi_->WithSavedState([&] {
    pdi_->ResetTransparency();
    pdi_->ClearSoftMask();
    DrawForm(form);
  });
}

void PdfDraw::DrawFormSoftMask(PdfStream& form) {
  Detached(/*colors_locked=*/false, [&] { DrawFormGroup(form); });
}

void PdfDraw::DoShading(std::string_view name) {
  const Ref<PdfShade> shading = stream_.resources->GetShading(name);
  if (!shading) return;
  shading->SetPDi(pdi_, progress_);
  if (!pdi_->DoShading(name, *shading))
    shading->PaintArea(VisibleBox(), nullptr, FillRule::kNonZero);
}

}  // namespace veltrip
