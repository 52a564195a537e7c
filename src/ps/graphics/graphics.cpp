/*
 * Keeps the current graphics state above a stack of saved ones, and brings the driver's clip and
 * soft mask up to date before a request that depends on them. `gsave` and `save` push onto the
 * same stack: `Restore` takes a `gsave` entry away but only copies a `save` entry, which leaves
 * through `OnRestore`. Each entry reserves virtual memory when pushed, and `DropSaved` gives it
 * back. A `restore` passes through `BeforeRestore`, `OnRestore` and `AfterRestore`, with a flag
 * carrying a change of page device from the first to the last. `PSGX_OpenDevice` has to settle the
 * driver's capabilities before `InitState` builds a state from them.
 */
#include "ps/graphics/graphics.h"

#include <algorithm>
#include <utility>

#include "color/clr_index.h"
#include "driver/device_defaults.h"
#include "geometry/curve.h"
#include "ps/graphics/color/ps_ht.h"
#include "ps/graphics/paint.h"
#include "ps/graphics/ps_color.h"
#include "ps/graphics/ps_matrix.h"
#include "runtime/scope.h"

namespace veltrip {
namespace {

constexpr char kDeviceDefaultsFile[] = "dvrdef.dat";
// The clip level of a driver that takes one rectangle and nothing else.
constexpr int kRectangleClipLevel = 1;

// Paths built separately still match when rule, points and kinds agree, so a program that sets the
// same clip again does not cause another request.
bool SamePath(const ClipPath& a, const ClipPath& b) {
  if (a == b) return true;
  return a.rule == b.rule && std::ranges::equal(a.path->Points(), b.path->Points()) &&
         std::ranges::equal(a.path->Kinds(), b.path->Kinds());
}

// `PATH_Flatten` divides by `pixel_size`, so a zero must not survive. The negative clip levels are
// the marks that `PSGX_OpenDevice` set before the driver answered.
void RepairCaps(DvCaps& caps) {
  if (caps.vector_cliplvl < 0) caps.vector_cliplvl = caps.cliplvl;
  if (caps.image_cliplvl < 0) caps.image_cliplvl = caps.cliplvl;
  if (caps.pixel_size == 0) caps.pixel_size = 1;
  if (caps.glyph_dpi == 0) caps.glyph_dpi = caps.ydpi;
}

}  // namespace

size_t PSGX_HeldBytes(const GxBlock& block) {
  const auto* indexed = Cast<ClrIndex>(block.color_space.get());
  const PsHt* halftone = block.color.halftone.get();
  // Kept clips count by their own size only: three of them add 3 * sizeof(ClpState), whatever
  // their paths hold.
  return sizeof(GxBlock) + block.path->HeldBytes() + block.saved_clips.size() * sizeof(ClpState) +
         (indexed ? indexed->GetTable().size() : 0) + (halftone ? halftone->HeldBytes() : 0) +
         (block.soft_mask ? block.soft_mask->GetSize() : 0);
}

PsGraphics::PsGraphics(PsiContext& ctx) : ctx_(ctx) {
  // The current path grows without passing through `Push`, so its size is asked for through a
  // callback instead of being reserved.
  ctx_.vm.MeasureOutside([this] { return current_.block.path->HeldBytes(); });
}

PsGraphics::~PsGraphics() {
  // The device's state pointer and the callback both lead into this object, so they are cleared
  // before its members go.
  ctx_.device.state = nullptr;
  ctx_.vm.MeasureOutside(nullptr);
  DropSaved(saved_.begin());
}

void PsGraphics::InitState() {
  const DvCaps& caps = ctx_.device.caps;
  GxBlock& block = current_.block;
  block = {};
  if (!caps.use_clmatrix) {
    block.x_resolution = caps.xdpi;
    block.y_resolution = caps.ydpi;
  }
  block.ctm = PSMATRIX_Default(ctx_);
  block.overprint_mode = caps.overprint_mode;
  block.clip = initial_clip_ = ClpState::Initial(ctx_.device);
  PSCOLOR_InitState(ctx_, block);
  // `InImageData` compares against this address, so later changes assign into `current_` and never
  // replace the object.
  ctx_.device.state = &block;
  ctx_.device.device_matrix = block.ctm;
}

void PsGraphics::Push(bool by_save) {
  // Entries of both kinds count, but only `gsave` is refused: with 8192 held, `Save` raises
  // limitcheck while `OnSave` still pushes.
  if (!by_save && saved_.size() >= kMaxDepth) ERR_Raise(PSE::limitcheck);
  // The saved state and the current one share the path until the current one changes it; then
  // there are two, so a job that saves and extends a long path in a loop meets VMerror.
  const size_t held = PSGX_HeldBytes(current_.block);
  // Reserving comes before the push, so an error here leaves the stack as it was. The amount is
  // kept in the entry because exactly that much must be given back.
  ctx_.vm.Reserve(held);
  saved_.push_back({current_, by_save, held});
  // The new level starts without kept clips; those of the outer level wait in the saved copy.
  current_.block.saved_clips.clear();
  SendNotice(DvNotice::kSave);
}

void PsGraphics::Save() { Push(false); }

void PsGraphics::Restore() {
  // This reference keeps the old device alive for its end-of-page procedure, since the assignments
  // below may drop the last other one. Both page procedures run with the restored state already
  // current.
  const Ref<PageDev> left = current_.page_device;
  if (!saved_.empty()) {
    if (saved_.back().by_save) {
      current_ = saved_.back().state;
    } else {
      // The entry is dropped after its state has been moved out, which is harmless because
      // `DropSaved` reads only `by_save` and `held`.
      current_ = std::move(saved_.back().state);
      DropSaved(saved_.end() - 1);
    }
  }
  SendNotice(DvNotice::kRestore);
  if (left.get() == current_.page_device.get()) return;
  PSUTIL_RunEndPage(ctx_, *left, EndPageReason::kDeviceChange);
  PSUTIL_RunBeginPage(ctx_, *current_.page_device);
}

void PsGraphics::RestoreAll() {
  while (!saved_.empty() && !saved_.back().by_save) Restore();
}

// Goes back to the state saved at `depth`. The states that `save` made above it must stay, since
// their levels are still open.
void PsGraphics::RestoreQuietly(size_t depth) {
  // `depth` is the index of the scope's own entry. If that is 3 and two more `gsave` entries lie
  // at 4 and 5, state 3 comes back and all three go. If the entry is already gone, nothing
  // happens.
  if (depth >= saved_.size() || saved_[depth].by_save) return;
  const auto first = saved_.begin() + static_cast<ptrdiff_t>(depth);
  current_ = std::move(first->state);
  DropSaved(first, true);
  // This runs from the destructor of `GsaveScope`, which an error must not leave.
  if (ctx_.device.caps.gstate_notices) WarnOnError([&] { SendNotice(DvNotice::kRestore); });
}

void PsGraphics::SetState(const GxBlock& block) {
  // A glyph procedure cannot start to paint by changing its state.
  const bool no_paint = current_.block.no_paint || block.no_paint;
  // The page device lies beside the block and not in it, so it stays as it was.
  current_.block = block;
  current_.block.no_paint = no_paint;
  SendNotice(DvNotice::kSetGState);
}

void PsGraphics::OnSave() { Push(true); }

// Where the state lies that was saved while `depth` saves were open; the end when there is none.
size_t PsGraphics::PositionOfSave(size_t depth) const {
  for (size_t position = 0; position < saved_.size(); ++position) {
    // `depth` goes down only at `save` entries. For the stack save, gsave, save, depth 0 gives
    // position 0, depth 1 gives 2, and depth 2 gives 3, the end.
    if (saved_[position].by_save && depth-- == 0) return position;
  }
  return saved_.size();
}

void PsGraphics::BeforeRestore(size_t depth) {
  const size_t position = PositionOfSave(depth);
  if (position == saved_.size()) return;
  const Ref<PageDev> left = current_.page_device;
  if (left.get() == saved_[position].state.page_device.get()) return;
  // The old device ends its page while the old state is still current; the new one begins in
  // `AfterRestore`, once `OnRestore` has put its state in place.
  PSUTIL_RunEndPage(ctx_, *left, EndPageReason::kDeviceChange);
  begin_page_after_restore_ = true;
}

void PsGraphics::OnRestore(size_t depth, PsLevel /*first_level*/) {
  const size_t position = PositionOfSave(depth);
  if (position == saved_.size()) return;
  current_ = std::move(saved_[position].state);
  // Unlike `Restore`, this drops the `save` entry itself, with everything above it.
  DropSaved(saved_.begin() + static_cast<ptrdiff_t>(position));
}

void PsGraphics::DropSaved(std::vector<SavedState>::iterator first, bool only_by_gsave) {
  const auto dropped = [&](const SavedState& saved) {
    if (only_by_gsave && saved.by_save) return false;
    ctx_.vm.Unreserve(saved.held);
    return true;
  };
  // The predicate also gives back the reservation, which is sound because `remove_if` applies it
  // exactly once to each element.
  saved_.erase(std::remove_if(first, saved_.end(), dropped), saved_.end());
}

void PsGraphics::AfterRestore() {
  SendNotice(DvNotice::kRestore);
  // The flag is cleared before the procedure runs, so an error in it cannot make a later `restore`
  // begin a page again.
  if (std::exchange(begin_page_after_restore_, false)) {
    PSUTIL_RunBeginPage(ctx_, *current_.page_device);
  }
}

void PsGraphics::SendNotice(DvNotice notice) {
  if (!ctx_.device.caps.gstate_notices) return;
  DvNoticeArgs args;
  args.notice = notice;
  ctx_.device.Send(DvRequest::kGStateNotice, args);
}

void PsGraphics::UpdateDriver() {
  // `exchange` yields the epoch seen last time. When it differs from the device's, what was
  // recorded as sent no longer holds and is forgotten.
  if (std::exchange(clip_epoch_, ctx_.device.clip_epoch) != ctx_.device.clip_epoch) {
    sent_clip_.reset();
    sent_soft_mask_.reset();
  }
  UpdateClip();
  UpdateSoftMask();
}

void PsGraphics::UpdateClip() {
  const ClpState& clip = current_.block.clip;
  if (sent_clip_ && sent_clip_->IsCopyOf(clip)) return;
  const bool same_paths = sent_clip_ && !clip.Paths().empty() &&
                          std::ranges::equal(sent_clip_->Paths(), clip.Paths(), SamePath);
  if (!same_paths && ctx_.device.caps.cliplvl != 0) SendClip(clip);
  // Recorded only after sending, so a clip that the driver refused is tried again next time.
  sent_clip_ = clip;
}

void PsGraphics::SendClip(const ClpState& clip) {
  const int level = ctx_.device.caps.cliplvl;
  DvClipArgs args;
  // Declared out here because `args.paths` points at it until `Send` returns.
  ClipPath outline;
  if (level >= kPathClipLevel) {
    args.paths = clip.Paths();
  } else if (level == kRectangleClipLevel && !clip.IsSimple()) {
    // The painting operators clip for the driver, so its own clipping is turned off, once.
    if (!sent_clip_ || sent_clip_->Complexity() != 1) return;
  } else if (!clip.IsUnclipped()) {
    outline = {clip.Outline(), FillRule::kEvenOdd};
    args.paths = {&outline, 1};
  }
  if (ctx_.device.Send(DvRequest::kClip, args) != DvAnswer::kDone) ERR_Raise(PSE::unregistered);
}

void PsGraphics::UpdateSoftMask() {
  const Ref<DvPsiSoftMask>& mask = current_.block.soft_mask;
  // With nothing recorded, a mask request goes out only if `SetSoftMask` was ever called; other
  // jobs never send one.
  const bool known = sent_soft_mask_ ? sent_soft_mask_->get() == mask.get() : !uses_soft_masks_;
  if (known) return;
  DvSoftMaskArgs args = mask ? mask->Handle() : DvSoftMaskArgs{};
  ctx_.device.Send(DvRequest::kSetSoftMask, args);
  // Holding a reference keeps the mask's address from being reused, so comparing pointers stays
  // reliable.
  sent_soft_mask_ = mask;
}

void PsGraphics::SetSoftMask(Ref<DvPsiSoftMask> mask) {
  current_.block.soft_mask = std::move(mask);
  uses_soft_masks_ = true;
  sent_soft_mask_.reset();
}

DvAnswer PsGraphics::Send(DvRequest request, DvArgs& args) {
  // Answered as done, so that a caller does not turn to another way of painting.
  if (InImageData()) return DvAnswer::kDone;
  UpdateDriver();
  return ctx_.device.Send(request, args);
}

DvAnswer PsGraphics::Paint(DvRequest request, DvArgs& args) {
  if (current_.block.null_device) return DvAnswer::kDone;
  const DvAnswer answer = Send(request, args);
  if (answer == DvAnswer::kDone) ++ctx_.device.page_marks;
  return answer;
}

// The depth is taken before `Save` pushes, which makes it the index of the new entry.
GsaveScope::GsaveScope(PsiContext& ctx) : graphics_(PSGX(ctx)), depth_(graphics_.saved_.size()) {
  graphics_.Save();
}

void PSGX_OpenDevice(PsiContext& ctx) {
  DvCaps& caps = ctx.device.caps;
  caps = PSGX_ReadDeviceDefaults(kDeviceDefaultsFile);
  // The marks are set after the defaults are read and before the driver opens, so `RepairCaps` can
  // tell which levels the driver left alone.
  caps.vector_cliplvl = caps.image_cliplvl = -1;
  DvOpenArgs open;
  open.caps = &caps;
  if (ctx.device.Send(DvRequest::kOpen, open) != DvAnswer::kDone) ERR_Raise(PSE::unregistered);
  RepairCaps(caps);
  PSGX(ctx).InitState();

  if (caps.int_direct || !caps.int_table) return;
  PSCOLOR_BuildColorTable(ctx);
  DvColorArgs colors;
  colors.pens = caps.pens;
  if (ctx.device.Send(DvRequest::kColor, colors) != DvAnswer::kDone) ERR_Raise(PSE::unregistered);
}

void PSGX_InitPageDevice(PsiContext& ctx) { PSGX(ctx).SetPageDevice(PageDev::New(ctx)); }

void PSCLIP_Clip(PsiContext& ctx, Ref<Pth> path, FillRule rule) {
  const DvCaps& caps = ctx.device.caps;
  if (!caps.ccurves || PATH_HasOpenSubpath(*path)) {
    // The path may be shared with the caller, so it is copied before being flattened or closed; a
    // closed path on a driver with curves is used as it is.
    path = path->Copy();
    if (!caps.ccurves) PATH_Flatten(ctx, *path);
    path->CloseSubpathsWithLines();
  }
  GxBlock& block = PSGX_Block(ctx);
  block.clip.AddPath(std::move(path), rule, caps);
  block.initial_clip = false;
}

void PSCLIP_InitClip(PsiContext& ctx) {
  PsGraphics& graphics = PSGX(ctx);
  graphics.Block().clip = graphics.InitialClip();
  graphics.Block().initial_clip = true;
}

bool PATH_HasOpenSubpath(const Pth& path) {
  bool found = false;
  path.ForEachSubpath([&](size_t first, size_t count) {
    // A square of four points counts as open, and as closed with a fifth back on the first. A lone
    // point is closed.
    found = found || path.Points()[first] != path.Points()[first + count - 1];
  });
  return found;
}

void PATH_FlattenForStroke(PsiContext& ctx, Pth& path) {
  if (path.IsEmpty()) return;
  const DvCaps& caps = ctx.device.caps;
  const GxBlock& block = PSGX_Block(ctx);
  // Halved because a line reaches half its width to either side: a device width of 6 gives 3 to
  // compare with the threshold.
  const double half_width = PSSTROKE_DeviceLength(block.ctm, block.stroke.width) / 2;
  path.FlattenForStroke(block.flatness, caps.xdpi / caps.pixel_size, caps.pixel_size,
                        /*split_cusps=*/half_width > kThinHalfWidth * caps.pixel_size);
  path.DropDuplicatePoints(kGxEpsilon);
}

void PATH_Flatten(PsiContext& ctx, Pth& path) {
  if (path.IsEmpty()) return;
  const DvCaps& caps = ctx.device.caps;
  // The resolution is that of whole pixels: 1200 dpi with a `pixel_size` of 2 flattens as for 600.
  path.Flatten(PSGX_Block(ctx).flatness, caps.xdpi / caps.pixel_size);
  path.DropDuplicatePoints(kGxEpsilon);
}

}  // namespace veltrip
