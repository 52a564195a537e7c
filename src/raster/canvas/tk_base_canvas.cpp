#include "raster/canvas/tk_base_canvas.h"

#include <algorithm>
#include <utility>

#include "color/clr_pat.h"
#include "geometry/pth.h"
#include "image/image_buffer.h"
#include "raster/canvas/tk_img_imp.h"
#include "runtime/props.h"
#include "runtime/scope.h"

namespace veltrip {
namespace {

// Stands an image upright whose edges are within a hundredth of the axes.
GxMatrix SnapToAxes(GxMatrix m) {
  const auto negligible = [](double slant, double extent) {
    constexpr double kSlantRatio = 100;
    return std::fabs(slant) * kSlantRatio < std::fabs(extent);
  };
  if (negligible(m.b, m.d) && negligible(m.c, m.a))
    m.b = m.c = 0;
  else if (negligible(m.d, m.b) && negligible(m.a, m.c))
    m.a = m.d = 0;
  return m;
}

bool IsCollapsed(const GxMatrix& m) {
  const auto tiny = [](double value) { return std::fabs(value) < kTkEpsilon; };
  return !m.IsFinite() || (tiny(m.a) && tiny(m.c)) || (tiny(m.b) && tiny(m.d));
}

}  // namespace

tk_BaseCanvas::tk_BaseCanvas(tk_Plugins plugins) : plugins_(std::move(plugins)) {
  RT_ASSERT(plugins_.val);
  if (!plugins_.img) plugins_.img = std::make_unique<tk_IMGImp>();
}

// The page.

void tk_BaseCanvas::Close() {
  Unwind();
  plugins_.val->Close();
}

void tk_BaseCanvas::SetPageSize(int width, int height) {
  ResizePage(width, height);
  EditState().default_matrix = GetMatrix();
}

void tk_BaseCanvas::ResizePage(int width, int height) {
  Unwind();
  plugins_.val->SetTargetSize(*this, width, height);
  ForgetAppliedClip();
}

void tk_BaseCanvas::ShowPage() {
  UnwindOpenings();
  if (GetOutputMode() == tk_OutputMode::kFlattened) plugins_.val->FlattenPage();
  plugins_.val->ShowPage();
}

void tk_BaseCanvas::ApplyClip() {
  if (!HasClipNews()) return;  // as for each glyph of a line of text
  const ClipNews news = TakeClipNews();
  if (news.reset) plugins_.val->ResetClip();
  for (const Ref<tk_Path>& path : news.paths) plugins_.val->AddClip(path);
}

// Paths.

void tk_BaseCanvas::Fill(FillRule rule) {
  PaintFill(rule);
  NewPath();
}

void tk_BaseCanvas::FillStroke(FillRule rule) {
  PaintFill(rule);
  Stroke();
}

void tk_BaseCanvas::Stroke() {
  if (GetPath().IsEmpty()) return;
  ApplyClip();
  if (State().stroke.IsPattern() || !plugins_.val->Stroke(State(), GetPath())) StrokeByOutline();
  NewPath();
}

void tk_BaseCanvas::StrokeByOutline() {
  const ScopedValue<tk_Paint> fill(EditState().fill, State().stroke);
  const ScopedValue<bool> smooth(EditState().draft_fill, false);
  StrokePath();
  PaintFill(FillRule::kNonZero);
}

void tk_BaseCanvas::PaintFill(FillRule rule) {
  if (GetPath().IsEmpty()) return;
  EditState().fill_rule = rule;
  ApplyClip();
  if (!State().fill.IsPattern()) return plugins_.val->Fill(State(), GetPath());
  if (const Ref<ClrPat> pattern = Cast<ClrPat>(State().fill.space)) FillWithPattern(*pattern);
}

// Patterns. They paint themselves in the canvas's user space, by way of whoever drives the canvas.

void tk_BaseCanvas::FillWithPattern(ClrPat& pattern) {
  pattern.SetValues(State().fill.Values());
  if (const auto tile = plugins_.pat ? pattern.GetTileInfo() : std::nullopt) {
    const tk_Tiling tiling = {
        pattern, tile->DeviceMatrix * GetMatrix(), {tile->XStep, tile->YStep}};
    if (const Ref<tk_PatternDesc> cell = FindCell(pattern, *Ref(tile->Pattern), tiling)) {
      ApplyClip();
      return plugins_.pat->Fill(State(), GetPath(), *cell, tiling);
    }
  }
  const Ref<Pth> path = tk_PathToUser(GetPath());
  GSave();
  const ScopeExit restore([this] { GRestore(); });
  pattern.FillPath(*path, State().fill_rule);
}

Ref<tk_PatternDesc> tk_BaseCanvas::FindCell(ClrPat& pattern, Generic& key,
                                            const tk_Tiling& tiling) {
  if (const Ref<tk_PatternDesc> kept = Props::Find<tk_PatternDesc>(key)) {
    if (plugins_.pat->IsValidFor(*kept, tiling)) return kept;
    Props::Detach(key, *kept);
  }
  Ref<tk_PatternDesc> cell = RenderCell(pattern, tiling);
  if (cell) Props::Attach(key, cell);
  return cell;
}

Ref<tk_PatternDesc> tk_BaseCanvas::RenderCell(ClrPat& pattern, const tk_Tiling& tiling) {
  const bool draft_fill = State().draft_fill;
  GSave();
  const ScopeExit restore([&] {
    GRestore();
    SetDraftFill(draft_fill);
  });
  std::optional<tk_CellPlace> place;
  if (!OpenFrame(FrameKind::kCell,
                 [&] { return (place = plugins_.pat->BeginCell(tiling)).has_value(); }))
    return nullptr;

  Ref<tk_PatternDesc> cell;
  {
    const ScopeExit close([&] {
      UnwindOpenings();
      CloseFrame(FrameKind::kCell);
      cell = plugins_.pat->EndCell();
    });
    SetMatrix(GetMatrix() * place->to_cell);
    const Ref<Pth> period = Pth::FromRect(place->cell);
    period->Transform(GetMatrix().Inverse());
    NewPath();
    SetFillAlpha(1);
    SetStrokeAlpha(1);
    SetBlendMode(BlendMode::kNormal);
    pattern.FillPathUnclipped(*period, FillRule::kNonZero);
  }
  return cell;
}

bool tk_BaseCanvas::IsInCell() const {
  return std::ranges::find(frames_, FrameKind::kCell, &Frame::kind) != frames_.end();
}

// Images.

bool tk_BaseCanvas::DrawImage(Image& image, const tk_ImagePlace& place,
                              const tk_TwoColors* colors) {
  const tk_ImagePlace device = {SnapToAxes(place.matrix * GetMatrix()), place.window};
  if (IsCollapsed(device.matrix) || device.window.IsEmpty()) return false;
  ApplyClip();
  return plugins_.img->DrawImage(*this, image, device, colors);
}

void tk_BaseCanvas::DrawCoverage(const tk_Coverage& coverage, const GxMatrix& matrix,
                                 bool same_paint) {
  // Only coverage that the plug-in painted leaves its paint ready for the next.
  const bool paint_ready = std::exchange(coverage_paint_ready_, false) && same_paint;
  if (coverage.width <= 0 || coverage.height <= 0) return;
  ApplyClip();
  const GxMatrix device = matrix * GetMatrix();
  const bool unscaled = device.Linear() == GxMatrix::Scaling(coverage.width, coverage.height);
  if (unscaled &&
      plugins_.img->DrawCoverage(State(), coverage, GxIPt::Floor(device.Origin()), paint_ready)) {
    coverage_paint_ready_ = true;
    return;
  }

  ImageInfo info = MakeImageInfo(coverage.width, coverage.height, 1, 8);
  info.BytesPerRow = CheckedCast<int32_t>(coverage.stride);
  info.RowAlign = -1;
  info.Flipped = 1;
  info.MaskType = kSoftStencilMask;
  const std::span rows(const_cast<uint8_t*>(coverage.data), coverage.stride * coverage.height);
  DrawImage(*ImageBuffer::Over(info, rows), {matrix});
}

// Text.

void tk_BaseCanvas::BeginText() {
  text_emulated_ = false;
  if (plugins_.txt) plugins_.txt->BeginText(*this);
}

void tk_BaseCanvas::EndText() {
  (plugins_.txt && !text_emulated_ ? *plugins_.txt : text_emulation_).EndText(*this);
}

void tk_BaseCanvas::ShowText(std::span<const uint8_t> codes) {
  const tk_TextState& text = State().text;
  if (codes.empty() || !text.font) return;
  ApplyClip();
  std::vector<GxPoint> origins = {TextRenderingMatrix().Origin()};
  for (const uint8_t code : codes) {
    AdvanceText(text.font->GetWidthOfMapped(code), true, code == text.space_code);
    origins.push_back(TextRenderingMatrix().Origin());
  }
  const bool several = codes.size() > 1;
  const bool has_space = std::ranges::find(codes, text.space_code) != codes.end();
  const tk_TextRun run = {codes, origins, several && text.char_spacing != 0,
                          several && has_space && text.word_spacing != 0};

  const ScopedValue<uint32_t> flags(EditState().text.render_flags);
  const ScopedValue<Ref<Fnt>> font(EditState().text.font);
  if (OfferText(run)) return;
  text_emulated_ = true;
  text_emulation_.ShowText(*this, run);
}

// When the plug-in does not do all of it, leaves the flags and font for what remains in the state.
bool tk_BaseCanvas::OfferText(const tk_TextRun& run) {
  if (!plugins_.txt || State().fill.IsPattern()) return false;
  if (plugins_.txt->ShowText(*this, run)) return true;
  const uint32_t flags = State().text.render_flags;
  if (flags != tk_text::kFill && (flags & tk_text::kFill)) {
    SetTextRenderMode(tk_text::kFill);
    SetTextRenderMode(plugins_.txt->ShowText(*this, run) ? flags & ~tk_text::kFill : flags);
  }
  if (Ref<Fnt> substitute = plugins_.txt->GetSubstituteFont(*this))
    SetFont(std::move(substitute), State().text.size);
  return false;
}

// Groups and soft masks.

// The back end keeps a clip for each raster. The one below must be complete before it is left.
bool tk_BaseCanvas::OpenFrame(FrameKind kind, FunctionRef<bool()> begin) {
  ApplyClip();
  SaveClip();
  ScopeExit abandon([this] { RestoreClip(); });
  if (!begin()) return false;
  abandon.Cancel();
  frames_.push_back({kind, std::move(EditState().soft_mask)});
  InitClip();
  return true;
}

bool tk_BaseCanvas::CloseFrame(FrameKind kind) {
  if (frames_.empty() || frames_.back().kind != kind) return false;
  SetSoftMask(std::move(frames_.back().outer_mask));
  frames_.pop_back();
  RestoreClip();
  return true;
}

bool tk_BaseCanvas::BeginGroup(const tk_GroupSpec& spec) {
  tk_GroupSpec device = spec;
  device.box = GetMatrix().TransformBBox(spec.box);
  if (!plugins_.xpc || !(std::min(device.box.Width(), device.box.Height()) >= kTkEpsilon))
    return false;
  return OpenFrame(FrameKind::kGroup, [&] { return plugins_.xpc->BeginGroup(device); });
}

void tk_BaseCanvas::EndGroup() {
  if (CloseFrame(FrameKind::kGroup)) plugins_.xpc->EndGroup(State());
}

bool tk_BaseCanvas::BeginSoftMask(const tk_SoftMaskSpec& spec) {
  tk_SoftMaskSpec device = spec;
  device.box = GetMatrix().TransformBBox(spec.box);
  return plugins_.xpc &&
         OpenFrame(FrameKind::kSoftMask, [&] { return plugins_.xpc->BeginSoftMask(device); });
}

Ref<tk_SoftMask> tk_BaseCanvas::EndSoftMask() {
  if (!CloseFrame(FrameKind::kSoftMask)) return nullptr;
  SetSoftMask(plugins_.xpc->EndSoftMask());
  return State().soft_mask;
}

// Stops at a cell, which the call that is rendering it closes.
void tk_BaseCanvas::UnwindOpenings() {
  while (!frames_.empty() && frames_.back().kind != FrameKind::kCell) {
    if (CloseFrame(FrameKind::kSoftMask))
      WarnOnError([this] { plugins_.xpc->EndSoftMask(); });
    else
      WarnOnError([this] { EndGroup(); });
  }
}

void tk_BaseCanvas::Unwind() {
  UnwindOpenings();
  ClearSoftMask();
}

// Shadings.

bool tk_BaseCanvas::Shade(ShadingType type) {
  return plugins_.grd && plugins_.grd->BeginShade(type);
}

void tk_BaseCanvas::ShadePiece(std::span<tk_ShadeVertex> corners) {
  if (!plugins_.grd) return;
  ApplyClip();
  for (tk_ShadeVertex& corner : corners) corner.point = GetMatrix().Transform(corner.point);
  plugins_.grd->ShadePiece(State(), corners);
}

void tk_BaseCanvas::EndShade() {
  if (plugins_.grd) plugins_.grd->EndShade();
}

}  // namespace veltrip
