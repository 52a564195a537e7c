// Pages, annotations, and the running of one content stream inside another.

#include "pdf/content/pdf_draw.h"

#include <algorithm>

#include "pdf/content/pdf_blend_modes.h"
#include "pdf/content/pdf_color_space.h"
#include "pdf/file/pdf_doc.h"
#include "pdf/interactive/pdf_annot.h"
#include "pdf/object/pdf_errors.h"
#include "pdf/object/pdf_geometry.h"
#include "runtime/scope.h"
#include "runtime/settings.h"
#include "stream/progress.h"

namespace veltrip {
namespace {

// An appearance whose box is narrower or lower than this is not drawn.
constexpr double kMinAppearanceSize = 0.1;

constexpr int kDefaultMaskCacheSize = 65536;
constexpr int kDefaultMaskCacheEntries = 64;

GxRect ChoosePageBox(PdfPage& page) {
  const GxRect crop = page.GetBox(PgExtType::kCropBox);
  const GxRect media = page.GetBox(PgExtType::kMediaBox);
  return crop.Width() + crop.Height() > media.Width() + media.Height() ? media : crop;
}

// From the appearance's own space onto the annotation's rectangle.
std::optional<GxMatrix> PlaceAppearance(PdfStream& appearance, const GxRect& rect) {
  const GxMatrix matrix = PDF_ReadMatrix(appearance).value_or(GxMatrix());
  const auto own_box = PDF_ReadBox(appearance);
  if (!own_box) return matrix;
  const GxRect box = matrix.TransformBBox(*own_box);
  if (box.Width() < kMinAppearanceSize || box.Height() < kMinAppearanceSize) return std::nullopt;
  const double sx = rect.Width() / box.Width();
  const double sy = rect.Height() / box.Height();
  return matrix * GxMatrix{sx, 0, 0, sy, rect.x0 - box.x0 * sx, rect.y0 - box.y0 * sy};
}

}  // namespace

PdfDraw::PdfDraw(PdfDoc* doc) : doc_(doc), marks_(doc, false) {
  operands_.SetWarner([this](std::string_view why) { Warn(why); });
  // Every soft mask is rendered afresh. Hosts still set these limits, and see them read in the log.
  ini_GetInt("PdfSMaskCacheMaxK", kDefaultMaskCacheSize);
  ini_GetInt("PdfSMaskCacheMaxN", kDefaultMaskCacheEntries);
}

void PdfDraw::DrawPage(int /*index*/, PdfPage& page, Ref<FFs> contents) {
  const ScopeExit unload([&] {
    content_cache_.Clear();
    page.Unload();
  });
  PdfRes resources = PdfRes::NewForPage(page);
  const ScopedValue on_page(page_, &page);
  const ScopedValue in_page(stream_, {.resources = &resources});
  const DefaultColorSpaces defaults(resources);
  const double unit = page.GetUserUnit();
  unit_matrix_ = unit != 0 ? GxMatrix::Scaling(unit, unit) : GxMatrix();
  page_box_ = ChoosePageBox(page);
  marks_ = MarkedContent(doc_, skip_artifacts_);
  warnings_ = 0;
  const int32_t work_limit = ini_GetInt("PdfPageWorkLimit", kDefaultPageWorkLimit);
  progress_->work = 0;
  progress_->work_limit = work_limit > 0 ? static_cast<uint64_t>(work_limit) : 0;
  const ScopeExit no_limit([this] { progress_->work_limit = 0; });
  page_ended_ = false;
  RunThenFinish([&] { DrawPageContent(page, std::move(contents)); }, [&] { pdi_->EndPage(); });
}

// The annotations are drawn after the content, inside the page's group when it has one.
void PdfDraw::DrawPageContent(PdfPage& page, Ref<FFs> contents) {
  if (!contents) contents = page.OpenContents();
  const bool annotations = ini_GetBool("PdfAnnotations", true);
  bool annotations_drawn = false;
  const auto draw_contents = [&] {
    if (!contents) return;
    pdi_->Concat(unit_matrix_);
    Run(nullptr, *contents);
  };
  RunThenFinish(
      [&] {
        pdi_->WithSavedState([&] {
          pdi_->BeginPage({page_box_.x1, page_box_.y1});
          pdi_->ClipToRect(page_box_);
          const Ref<Clr> space = PageGroupSpace(page);
          if (!NeedsPageGroup(page, annotations, space.get()) ||
              !pdi_->BeginGroup(page_box_, space.get(), kGroupIsolated))
            return draw_contents();
          RunThenFinish(
              [&] {
                pdi_->WithSavedState(draw_contents);
                marks_.EndLayers(*pdi_);
                if (annotations) DrawAnnotations(page);
                annotations_drawn = true;
              },
              [&] { pdi_->EndGroup(); });
        });
      },
      [&] { marks_.EndLayers(*pdi_); });
  if (annotations && !annotations_drawn) DrawAnnotations(page);
}

// The page's objects blend with a transparent backdrop, and the result goes onto the white paper.
// That is the same as blending with the paper for most modes, so only a page that uses others is
// drawn into a group of its own; and one whose group blends in a model other than the target's,
// where anything mixes colours. Appearances that are generated mix colours only by their alpha,
// so they are made for this only when that counts.
bool PdfDraw::NeedsPageGroup(PdfPage& page, bool annotations, const Clr* space) {
  const bool apart = BlendsApart(space);
  std::vector<PdfDictionary*> resources = {page.GetResources()};
  std::vector<Ref<PdfStream>> appearances;
  const Ref<PdfAnnots> list = annotations ? PdfAnnots::ForDrawing(page) : nullptr;
  for (int i = 0; list && i < list->Count(); ++i) {
    PdfAnnot* annotation = list->Get(i);
    if (!annotation || !annotation->IsPrintable()) continue;
    Ref<PdfStream> appearance =
        apart ? annotation->GetAppearance() : Ref<PdfStream>(annotation->GetStoredAppearance());
    if (!appearance) continue;
    std::ignore = DamageIn([&] { resources.push_back(appearance->GetDictionary("/Resources")); });
    appearances.push_back(std::move(appearance));
  }
  std::erase(resources, nullptr);
  const TransparencyUse use = PDF_FindTransparency(resources);
  return use.changes_paper || (use.mixes && apart);
}

Ref<Clr> PdfDraw::PageGroupSpace(PdfPage& page) const {
  PdfDictionary* page_dictionary = page.GetDictionary();
  PdfDictionary* group = page_dictionary ? page_dictionary->GetDictionary("/Group") : nullptr;
  return group ? GroupSpace(*group) : nullptr;
}

// A fault in one annotation costs only that one.
void PdfDraw::DrawAnnotations(PdfPage& page) {
  const Ref<PdfAnnots> annotations = PdfAnnots::ForDrawing(page);
  for (int i = 0; annotations && i < annotations->Count(); ++i) {
    PdfAnnot* annotation = annotations->Get(i);
    if (!annotation || !annotation->GetRect() || !annotation->IsPrintable()) continue;
    const auto damage = DamageIn([&] {
      marks_.IfVisible(*pdi_, *annotation->GetDictionary(), [&] { DrawAnnotation(*annotation); });
    });
    if (damage) Warn("annotation skipped:", *damage);
    marks_.EndLayers(*pdi_);
  }
}

void PdfDraw::DrawAnnotation(PdfAnnot& annotation) {
  const bool handled = pdi_->DrawAnnotation(annotation);
  RunThenFinish(
      [&] {
        const Ref<PdfStream> appearance = handled ? nullptr : annotation.GetAppearance();
        if (appearance) DrawAppearance(*appearance, *annotation.GetRect());
      },
      [&] { pdi_->EndAnnotation(); });
}

void PdfDraw::DrawAppearance(PdfStream& appearance, const GxRect& rect) {
  const auto placement = PlaceAppearance(appearance, rect);
  if (!placement || !placement->TryInverse()) return;
  pdi_->WithSavedState([&] {
    pdi_->Concat(unit_matrix_);
    if (doc_->GetXfaState() != PdfXfaState::kStatic) {
      if (pdi_->CanSkip(rect)) return;
      pdi_->ClipToRect(rect);
    }
    pdi_->Concat(*placement);
    Run(appearance.GetDictionary("/Resources"), appearance);
  });
}

void PdfDraw::Run(PdfDictionary* resources, FFs& content) {
  if (page_ended_) return;
  CountWork(kStreamCost);
  const NestingGuard nesting(nesting_, kMaxNesting);
  const OperandStack::Frame frame(operands_);
  PdfRes own_resources(resources, stream_.resources);
  const DefaultColorSpaces defaults(own_resources);
  const ScopedValue running(stream_, {.content = &content,
                                      .resources = &own_resources,
                                      .matrix = pdi_->GetMatrix(),
                                      .colors_locked = stream_.colors_locked,
                                      .in_glyph = stream_.in_glyph});
  pdi_->WithSavedState([&] {
    RunThenFinish([&] { Interpret(); },
                  [&] {
                    for (; stream_.open_saves > 0; --stream_.open_saves) pdi_->Restore();
                  });
  });
}

void PdfDraw::Run(PdfDictionary* resources, PdfStream& content) {
  if (std::ranges::find(running_, &content) != running_.end()) {
    Warn("content stream that calls itself skipped");
    return;
  }
  running_.push_back(&content);
  const ScopeExit leave([&] { running_.pop_back(); });
  Run(resources, *content_cache_.Open(content));
}

void PdfDraw::RunGlyph(PdfDictionary* resources, PdfStream& procedure) {
  const ScopedValue in_glyph(stream_.in_glyph, true);
  Run(resources, procedure);
}

void PdfDraw::RunPattern(PdfDictionary* resources, PdfStream& content) {
  const ScopedValue counted(pattern_state_, pattern_state_ < 0 ? -1 : pattern_state_ + 1);
  pattern_operators_ = 0;
  Run(resources, content);
}

void PdfDraw::RunUncounted(PdfDictionary* resources, PdfStream& content) {
  RT_ASSERT(InPattern() == 0);
  const ScopedValue uncounted(pattern_state_, -1);
  pattern_operators_ = 0;
  Run(resources, content);
}

void PdfDraw::Detached(bool colors_locked, FunctionRef<void()> work) {
  const ScopedValue marks(marks_, MarkedContent(doc_, skip_artifacts_));
  const ScopedValue alpha(flattened_alpha_, {});
  const ScopedValue colors(stream_.colors_locked, colors_locked);
  const ScopedValue glyph(stream_.in_glyph, false);
  RunThenFinish(work, [&] { marks_.EndLayers(*pdi_); });
}

// While the tokens of the content are read, what its filters decode is charged to the page, and
// a stream that decodes more than the page may take ends there, however few tokens it gives.
class PdfDraw::DecodingWatch final : public WorkWatch {
 public:
  explicit DecodingWatch(PdfDraw& draw) : draw_(draw) {}

  void Step() override {
    draw_.CountWork(kWorkPerStep / kDecodedBytesPerStep);
    if (draw_.page_ended_) ERR_Raise(PDE::LimitCheck);
  }
  bool Charge(uint64_t steps) override { return draw_.progress_->StepWork(steps); }

 private:
  PdfDraw& draw_;
};

std::optional<std::string_view> PdfDraw::ReadUntilKeyword() {
  DecodingWatch watch(*this);
  const ScopedWorkWatch watching(watch);
  return operands_.ReadUntilKeyword(*stream_.content, doc_);
}

// Operators catch their own faults. One in the data ends this stream, and only this one.
void PdfDraw::Interpret() {
  const auto damage = DamageIn([&] {
    while (!stream_.stopped && !page_ended_) {
      const auto keyword = ReadUntilKeyword();
      if (!keyword) return;
      Execute(*keyword);
      operands_.Clear();
      if (pattern_state_ > 0) CountPatternOperator();
      CountWork(kOperatorCost);
    }
  });
  if (damage && !page_ended_) Warn("content stream cut short by", *damage);
}

void PdfDraw::Warn(std::string_view message) { Warn(message, {}); }

// A page that meets the same fault again and again, as a pattern cell may, says so only so often,
// and the message is made only when it is said.
void PdfDraw::Warn(std::string_view what, const ErrorRecord& damage) {
  constexpr int kMaxWarnings = 100;
  CountWork(kFaultCost);
  if (warnings_ > kMaxWarnings) return;
  if (++warnings_ > kMaxWarnings)
    return rt_Warning_Message("further faults of this page are not reported");
  if (damage.code.empty()) return rt_Warning_Message(what);
  rt_Warning_Message(Format("%s %s:%s", what, damage.code, damage.message));
}

void PdfDraw::CountWork(uint64_t cost) {
  progress_->Step(cost);
  if (!progress_->IsSpent() || page_ended_) return;
  page_ended_ = true;
  rt_Warning_Message("page ended: it takes more work than PdfPageWorkLimit allows");
}

void PdfDraw::CountPatternOperator() {
  if (++pattern_operators_ <= kMaxPatternOperators) return;
  stream_.stopped = true;
  if (ini_ObjGetBool(page_, "PatternWarning").value_or(false)) return;
  rt_Warning_Message("MAX_PDF_PATTERN_OPERATORS EXCEEDED");
  if (page_) ini_ObjSetBool(*page_, "PatternWarning", true);
}

// The clip holds the page's box, except in a cell that a device repeats, which may lie anywhere.
GxRect PdfDraw::VisibleBox() const {
  if (const auto clip = pdi_->GetUserClipBox()) return *clip;
  const auto to_user = pdi_->GetMatrix().TryInverse();
  return to_user ? (pdi_->GetBaseMatrix() * *to_user).TransformBBox(page_box_) : GxRect();
}

}  // namespace veltrip
