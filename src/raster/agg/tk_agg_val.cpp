/*
 * Paints paths into the top one of a stack of layers, with the page at the bottom and such things
 * as pattern cells above it. Each paint call first puts the graphics state into that target, then
 * adds a shape and rasterizes it with a coverage curve. SetTargetSize attaches the page, and until
 * then Target raises an error. All layers share one workspace, which holds the rasterizers and the
 * settings that Open reads.
 */
#include "raster/agg/tk_agg_val.h"

#include "raster/agg/path_flattening.h"
#include "runtime/settings.h"

namespace veltrip {
namespace {

constexpr double kDefaultGamma = 0.75;
constexpr double kDefaultDilation = 0.75;
constexpr int kOwnChannels = 3;
constexpr int kOwnBits = 8;
// The most by which the matrix may distort circles for a round pen to do.
constexpr double kPenDistortion = 0.2;
constexpr size_t kStrokeChunkElements = 100;

// Each curve falls back to the general gamma where its key is not set. If only AggStrokeGamma is
// set, to 1, strokes get a curve of their own while fills and images copy the general one of 0.75.
tk_AggVAL::Curves ReadCurves() {
  const double gamma = ini_GetDouble("AggDefaultGamma", kDefaultGamma);
  const CoverageCurve general(gamma);
  const auto curve = [&](std::string_view key) {
    const double own = ini_GetDouble(key, gamma);
    return own == gamma ? general : CoverageCurve(own);
  };
  const CoverageCurve fill = curve("AggFillGamma");
  return {general, fill, fill.Binary(), curve("AggStrokeGamma"), curve("AggImageGamma")};
}

// The nodes of the first subpaths that together have enough elements; a curve is one element.
size_t ChunkSize(std::span<const tk_PathNode> nodes) {
  // A break comes only before a move, so no subpath is split, however long. With subpaths of a
  // move and 59 lines each, the second starts at element 60 and is kept, and the third starts at
  // 120 and ends the chunk at 120 nodes. The first node is always taken, so a caller that loops
  // over the rest makes progress.
  size_t size = 0;
  for (size_t elements = 0; size < nodes.size(); ++elements) {
    if (elements >= kStrokeChunkElements && nodes[size].kind == PthKind::kMove) break;
    size += nodes[size].kind == PthKind::kCurve ? 3 : 1;
  }
  return size;
}

}  // namespace

// The last component of a buffer is alpha, so one with 4 components has 3 colour channels. Whether
// the buffer is the caller's is settled here, since SetTargetSize may later put one of its own in
// the same member.
tk_AggVAL::tk_AggVAL(Ref<ImageBuffer> buffer)
    : buffer_(std::move(buffer)),
      has_caller_buffer_(buffer_),
      page_colors_(buffer_ ? buffer_->GetColorSpace() : nullptr,
                   buffer_ ? buffer_->NComponents() - 1 : kOwnChannels,
                   buffer_ ? buffer_->BitsPerComponent() : kOwnBits),
      curves_(ReadCurves()) {}

void tk_AggVAL::Open() {
  workspace_.clip_curve = CoverageCurve(ini_GetDouble("AggClipGamma", CoverageCurve::kAnyCover));
  workspace_.draft = ini_GetBool("AggDraftMode", false);
  workspace_.gradient_diffusion = ini_GetBool("AggGradientDiffusion", true);
  workspace_.gradient_dilation = ini_GetDouble("AggGradientDilate", kDefaultDilation);
}

// The layers go first, because the page's target refers to the buffer.
void tk_AggVAL::Close() {
  layers_.clear();
  if (!has_caller_buffer_) buffer_.reset();
}

// A caller's buffer is not erased here: whoever draws a page erases it, and once is enough.
void tk_AggVAL::SetTargetSize(tk_Canvas& canvas, int width, int height) {
  const tk_GState& state = canvas.State();
  // Flips y, as rows run downward. At a resolution of 144 against the state's 72, with a height of
  // 200 and the origin at 0, y = 0 maps to 200 and y = 100 to 0.
  canvas.SetMatrix({static_cast<double>(resolution_.x) / state.x_resolution, 0, 0,
                    -static_cast<double>(resolution_.y) / state.y_resolution,
                    static_cast<double>(device_origin_.x),
                    static_cast<double>(height) - device_origin_.y});
  if (has_caller_buffer_) {
    if (layers_.empty()) AttachPage();
    return;
  }
  // A page of the same size keeps its buffer and layers, and is not erased again.
  if (buffer_ && buffer_->Width() == width && buffer_->Height() == height) return;
  Close();
  buffer_ = ImageBuffer::New(
      MakeImageInfo(std::max(width, 1), std::max(height, 1), kOwnChannels + 1, kOwnBits));
  AttachPage();
  if (canvas.GetOutputMode() == tk_OutputMode::kOpaque) EraseWhite();
}

void tk_AggVAL::SetPageBox(const GxIRect& page) {
  page_box_ = page;
  workspace_.page_origin = {page.x0, page.y0};
  workspace_.rasterizer.SetPageBox(page);
  workspace_.clip_rasterizer.SetPageBox(page);
}

// Needs a buffer and an empty stack, so that the page becomes the bottom layer.
void tk_AggVAL::AttachPage() {
  layers_.push_back({std::make_unique<AggTarget>(workspace_, page_colors_.Converter(),
                                                 page_colors_.format(), *buffer_),
                     &page_colors_});
}

AggTarget& tk_AggVAL::Target() const {
  if (layers_.empty()) ERR_RaiseMsg(Error::Failure, "the canvas has no page");
  return *layers_.back().target;
}

void tk_AggVAL::EraseWhite() {
  Target().surface().FillAll(PackedColor(Colors().format(), Colors().White(), 1));
}

void tk_AggVAL::EraseClear() { Target().surface().FillAll({}); }

void tk_AggVAL::FlattenPage() { Target().surface().FlattenOnWhite(); }

// A target keeps its settings from one call to the next, so all of these are set each time. An
// override given to PushLayer wins over the state's blend mode, and kSrcOver stands for no
// override.
AggTarget& tk_AggVAL::ApplyCompositing(const tk_GState& state) {
  AggTarget& target = Target();
  const BlendOp override_op = layers_.back().override_op;
  target.SetSoftMask(Cast<tk_AggSoftMask>(state.soft_mask));
  target.SetAlpha(state.fill.alpha);
  target.SetBlendOp(override_op != BlendOp::kSrcOver
                        ? override_op
                        : BlendOpForMode(static_cast<int>(state.blend_mode)));
  return target;
}

AggTarget& tk_AggVAL::ApplyPaintState(const tk_GState& state) {
  AggTarget& target = ApplyCompositing(state);
  if (state.blend_mode == BlendMode::kNormal && state.overprint.stroke) {
    target.SetBlendOp(BlendOp::kOverprint);
    target.SetColorantMask(state.overprint.colorants ? &*state.overprint.colorants : nullptr);
  }
  return target;
}

// The colour is converted anew for each call, because layers may differ in colour model and number
// of channels.
AggTarget& tk_AggVAL::ApplyPaint(const tk_GState& state, const tk_Paint& paint) {
  AggTarget& target = ApplyPaintState(state);
  ColorValues storage;
  const std::span<double> channels = std::span(storage).first(target.format().channels);
  Colors().ConvertColor(*paint.space, paint.Values(), channels);
  target.SetFillColor(channels, paint.alpha);
  return target;
}

void tk_AggVAL::Fill(const tk_GState& state, const tk_Path& path) {
  AggTarget& target = ApplyPaint(state, state.fill);
  if (!target.IsVisible(path, 0)) return;
  AddPath(target.BeginShape(), path);
  target.FillRasterized(state.fill_rule, FillCurve(state));
}

// Returns false, with the target untouched, where a round pen would be too far from the true
// shape: an aspect ratio of 1.3 is refused, one of 1.1 is drawn. A stroke that is out of sight
// returns true, as there is nothing left to do.
bool tk_AggVAL::Stroke(const tk_GState& state, const tk_Path& path) {
  if (std::fabs(state.aspect_ratio - 1) > kPenDistortion ||
      std::fabs(state.diagonal_ratio - 1) > kPenDistortion)
    return false;
  // One factor serves for the width, the dashes and their phase. At a scale of 2, a width of 3
  // becomes 6 and dashes of 4 and 2 become 8 and 4.
  const double scale = state.diagonal_scale;
  decltype(tk_Dash::lengths) dashes;
  std::ranges::transform(state.dash.Lengths(), dashes.begin(),
                         [=](double length) { return length * scale; });
  StrokePen pen = {state.line, std::span(dashes).first(state.dash.count), state.dash.phase * scale};
  pen.style.width *= scale;

  AggTarget& target = ApplyPaint(state, state.stroke);
  // The pen's reach counts too, since a path just outside the visible part can still have a stroke
  // that shows.
  if (!target.IsVisible(path, pen.Reach())) return true;
  for (std::span<const tk_PathNode> rest = path.Nodes(); !rest.empty();) {
    const size_t size = ChunkSize(rest);
    stroker_.AddStroke(target.BeginShape(), rest.first(size), pen);
    // Outlines of a stroke overlap themselves at joins and crossings, where the even-odd rule
    // would leave holes.
    target.FillRasterized(FillRule::kNonZero, curves_.stroke);
    rest = rest.subspan(size);
  }
  return true;
}

// The layer keeps only a pointer to `colors`, which must outlive it.
AggTarget& tk_AggVAL::PushLayer(RasterColors& colors, const GxIRect& box,
                                const PackedColor& background, BlendOp override_op) {
  layers_.push_back({std::make_unique<AggTarget>(workspace_, colors.Converter(), colors.format(),
                                                 box, background),
                     &colors, override_op});
  return Target();
}

// The page itself is never popped. The target is moved out before its entry goes, and the caller
// then owns it and can still read its surface.
std::unique_ptr<AggTarget> tk_AggVAL::PopLayer() {
  RT_ASSERT(layers_.size() > 1);
  std::unique_ptr<AggTarget> target = std::move(layers_.back().target);
  layers_.pop_back();
  return target;
}

}  // namespace veltrip
