// The graphics of one interpreter: the current graphics state, the states saved beneath it by
// `gsave` and `save`, and the way from them to the page driver.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "color/clr_pat.h"
#include "color/color_mgr.h"
#include "ps/core/context.h"
#include "ps/graphics/gx_block.h"
#include "ps/graphics/page_dev.h"

namespace veltrip {

class PsGraphics final : public PsService {
 public:
  static constexpr PsServiceSlot kSlot = PsServiceSlot::kGraphics;
  // Of `gsave` and `save` together.
  static constexpr size_t kMaxDepth = 8192;
  // Of `clipsave`, within one graphics state.
  static constexpr size_t kMaxClipSaves = 1024;

  explicit PsGraphics(PsiContext& ctx);
  ~PsGraphics() override;

  // The current state. It stays at one address while the interpreter runs; only its contents move.
  GxBlock& Block() { return current_.block; }
  // The state that `grestore` would bring back, or null. Good until the next save or restore.
  const GxBlock* Beneath() const { return saved_.empty() ? nullptr : &saved_.back().state.block; }
  // Puts the current state back to the defaults.
  void InitState();
  // The device's own clip, as `initclip` sets it.
  const ClpState& InitialClip() const { return initial_clip_; }

  const Ref<PageDev>& PageDevice() const { return current_.page_device; }
  void SetPageDevice(Ref<PageDev> device) { current_.page_device = std::move(device); }

  // `gsave`, `grestore`, `grestoreall` and `setgstate`.
  void Save();
  void Restore();
  void RestoreAll();
  void SetState(const GxBlock& block);

  // The current colour when it is a pattern, else null.
  ClrPat* CurrentPattern() const {
    const bool is_pattern = current_.block.color_space->GetType() == ClrType::kPattern;
    return is_pattern && !bypass_patterns ? Cast<ClrPat>(current_.block.color_space) : nullptr;
  }

  // Whether painting can have no effect, so that there is no need to work it out.
  bool DiscardsMarks() const {
    return current_.block.null_device || current_.block.no_paint ||
           ctx_.device.caps.discards_marks || InImageData();
  }
  // Whether this is a procedure that supplies an image's data to the driver, which can take no
  // other request meanwhile.
  bool InImageData() const { return ctx_.device.state != &current_.block; }
  // Brings the driver's clip and soft mask up to date; cheap when they are.
  void UpdateDriver();
  // Sends a request that reads the current state, after `UpdateDriver`.
  DvAnswer Send(DvRequest request, DvArgs& args);
  // The same for a request that paints: it counts as a mark on the page when it is done, and on
  // the null device it is done without being sent.
  DvAnswer Paint(DvRequest request, DvArgs& args);
  // Counts a mark that was not sent because it misses the clip. A page without `showpage` is shown
  // when it has marks, and that must not depend on which band is being drawn.
  void CountUnseenMark() { ++ctx_.device.page_marks; }
  void SendNotice(DvNotice notice);
  // Only for a driver with transparency; null removes the mask.
  void SetSoftMask(Ref<DvPsiSoftMask> mask);

  void OnSave() override;
  void BeforeRestore(size_t depth) override;
  void OnRestore(size_t depth, PsLevel first_level) override;
  void AfterRestore() override;

  // Set while the driver has a pattern's cell painted: no further pattern is offered to it.
  bool painting_device_cell = false;
  // A Pattern colour is painted like any other colour.
  bool bypass_patterns = false;
  // Set while glyphs are painted: colours are then those for text.
  bool rendering_glyphs = false;
  // Glyphs that are open with the driver, between DvBeginChar and DvEndChar.
  int device_glyph_nesting = 0;
  // The corner of this page's first bounding-box comment, where the host has not fixed an origin.
  std::optional<GxPoint> comment_origin;
  // Offered each image with its corners on the device; answers whether it has dealt with it.
  std::function<bool(Image&, const ImageQuad&)> image_hook;
  // `setcolor` sends DvSetColor.
  bool color_notices = false;
  // The path that the rectangle operators last built, to build the next one in while nothing else
  // holds it.
  Ref<Pth> spare_rectangles;
  // The space that the last device colour was set in, and the manager that made it: the next
  // device colour of as many components is set in it again while only the current state holds it.
  Ref<Clr> device_space;
  Ref<ColorMgr> device_space_manager;

 private:
  friend class GsaveScope;

  struct State {
    GxBlock block;
    Ref<PageDev> page_device;
  };
  struct SavedState {
    State state;
    bool by_save = false;  // `grestore` copies it and leaves it there
    size_t held = 0;       // reserved in VM for what the state holds of its own
  };

  void Push(bool by_save);
  // Drops the saved states from `first` on, or those of them that `gsave` made.
  void DropSaved(std::vector<SavedState>::iterator first, bool only_by_gsave = false);
  void RestoreQuietly(size_t depth);
  size_t PositionOfSave(size_t depth) const;
  void UpdateClip();
  void SendClip(const ClpState& clip);
  void UpdateSoftMask();

  PsiContext& ctx_;
  State current_;
  std::vector<SavedState> saved_;
  ClpState initial_clip_;
  bool begin_page_after_restore_ = false;

  // What the driver has in force, as far as we know.
  std::optional<ClpState> sent_clip_;
  std::optional<Ref<DvPsiSoftMask>> sent_soft_mask_;
  bool uses_soft_masks_ = false;
  uint32_t clip_epoch_ = 0;
};

// A `gsave` that is undone when the scope ends, however many states were left above it.
class GsaveScope {
 public:
  explicit GsaveScope(PsiContext& ctx);
  GsaveScope(const GsaveScope&) = delete;
  GsaveScope& operator=(const GsaveScope&) = delete;
  ~GsaveScope() { graphics_.RestoreQuietly(depth_); }

 private:
  PsGraphics& graphics_;
  size_t depth_ = 0;
};

inline PsGraphics& PSGX(PsiContext& ctx) { return ctx.Get<PsGraphics>(); }
inline GxBlock& PSGX_Block(PsiContext& ctx) { return PSGX(ctx).Block(); }

// Opens the driver and makes the first graphics state. Needs no virtual memory, so that it is all
// that a PDF document requires of the interpreter. Raises unregistered when the driver refuses.
void PSGX_OpenDevice(PsiContext& ctx);
// Gives the first state its page device, once virtual memory and the operators exist.
void PSGX_InitPageDevice(PsiContext& ctx);

// `clip` with any device-space path, which must not change afterwards; and `initclip`.
void PSCLIP_Clip(PsiContext& ctx, Ref<Pth> path, FillRule rule);
void PSCLIP_InitClip(PsiContext& ctx);

}  // namespace veltrip
