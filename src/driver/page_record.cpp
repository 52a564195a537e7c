#include "driver/page_record.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <type_traits>

#include "color/clr.h"
#include "color/clr_pat.h"
#include "function/function.h"
#include "image/image_buffer.h"
#include "runtime/props.h"
#include "runtime/scope.h"
#include "shading/shader_spec.h"
#include "shading/tri_mesh.h"

namespace veltrip {
namespace {

// Paint can spread this far beyond the outline that it is given: anti-aliasing, dilation and
// rounding to whole pixels.
constexpr double kPaintMargin = 2;
// Rows of an image are copied this many at a time, at least one.
constexpr size_t kCopyBytes = size_t{1} << 20;
// How much of the file is read at once.
constexpr uint64_t kReadAhead = uint64_t{1} << 20;

// The fixed part of a request's data, as it lies in memory.
template <typename T>
void Put(std::vector<uint8_t>& out, const T& value) {
  static_assert(std::is_trivially_copyable_v<T>);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
  out.insert(out.end(), bytes, bytes + sizeof(T));
}

template <typename T>
void PutAll(std::vector<uint8_t>& out, std::span<const T> values) {
  static_assert(std::is_trivially_copyable_v<T>);
  Put(out, static_cast<uint64_t>(values.size()));
  const auto* bytes = reinterpret_cast<const uint8_t*>(values.data());
  out.insert(out.end(), bytes, bytes + values.size_bytes());
}

// Reads what Put wrote, in the same order.
class Cursor {
 public:
  explicit Cursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  template <typename T>
  T Take() {
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    std::memcpy(&value, Advance(sizeof(T)).data(), sizeof(T));
    return value;
  }
  // Borrows the bytes, which need not be aligned for T; so they are copied into `out`.
  template <typename T>
  std::span<const T> TakeAll(std::vector<T>& out) {
    const auto count = static_cast<size_t>(Take<uint64_t>());
    const std::span<const uint8_t> bytes = Advance(count * sizeof(T));
    out.resize(count);
    if (count > 0) std::memcpy(out.data(), bytes.data(), bytes.size());
    return out;
  }

 private:
  std::span<const uint8_t> Advance(size_t size) {
    RT_ASSERT(size <= bytes_.size());
    const std::span<const uint8_t> taken = bytes_.first(size);
    bytes_ = bytes_.subspan(size);
    return taken;
  }

  std::span<const uint8_t> bytes_;
};

void PutPath(std::vector<uint8_t>& out, const Pth* path) {
  Put(out, path != nullptr);
  if (!path) return;
  PutAll(out, path->Kinds());
  PutAll(out, path->Points());
}

bool SameState(const DvState& a, const DvState& b) {
  return a.color_space == b.color_space && a.blend_mode == b.blend_mode &&
         a.fill_alpha == b.fill_alpha && a.stroke_alpha == b.stroke_alpha &&
         a.overprint == b.overprint && a.overprint_mode == b.overprint_mode &&
         a.initial_clip == b.initial_clip && a.transfer == b.transfer;
}

// Only when it surely does; a NaN misses nothing.
bool Misses(const GxRect& a, const GxRect& b) {
  return a.x1 < b.x0 || a.x0 > b.x1 || a.y1 < b.y0 || a.y0 > b.y1;
}

std::optional<GxRect> BoundsOf(const Pth* path, double margin) {
  if (!path || path->IsEmpty()) return std::nullopt;
  return path->GetBBox().Inflated(margin);
}

// The rows of a kept image, from memory or from the file. The rows past those that the image
// delivered when it was kept are missing here too.
class KeptRows final : public ImageSource {
  GCO_CLASS(KeptRows, ImageSource);

 public:
  KeptRows(const ImageInfo& info, const PageStore& store, const PageStore::Place& rows,
           int delivered)
      : ImageSource(info),
        store_(store),
        rows_(rows),
        memory_(store.View(rows)),
        delivered_(delivered) {}

  int ReadRows(uint8_t* rows, int count) override {
    const int taken = std::clamp(delivered_ - next_, 0, count);
    const size_t size = RowSize() * static_cast<size_t>(taken);
    const uint64_t at = RowSize() * static_cast<uint64_t>(next_);
    if (!memory_.empty()) {
      std::copy_n(memory_.begin() + static_cast<ptrdiff_t>(at), size, rows);
    } else {
      store_.Read(rows_, at, {rows, size});
    }
    next_ += taken;
    return taken;
  }
  const uint8_t* BorrowRow(uint8_t* scratch) override {
    if (memory_.empty() || next_ >= delivered_) return ImageSource::BorrowRow(scratch);
    return memory_.data() + RowSize() * static_cast<size_t>(next_++);
  }
  int SkipRows(int count) override {
    const int skipped = std::clamp(delivered_ - next_, 0, count);
    next_ += skipped;
    return skipped;
  }

 private:
  const PageStore& store_;
  const PageStore::Place rows_;
  const std::span<const uint8_t> memory_;
  const int delivered_;
  int next_ = 0;
};

// A shading as it was when it was painted. The interpreter's own follows the painting under way,
// and may read its description from memory that the page gives back.
class KeptShading final : public ShaderSpec {
  GCO_CLASS(KeptShading, ShaderSpec);

 public:
  explicit KeptShading(ShaderSpec& painted)
      : ShaderSpec(painted.GetType(), &painted.GetColorSpace(),
                   painted.GetBBox().value_or(GxRect{}),
                   {painted.GetFunctions().begin(), painted.GetFunctions().end()}),
        matrix_(painted.GetMatrix()),
        has_alpha_(painted.HasAlpha()) {
    SetData(painted.GetData());
    SetExtent(painted.GetExtent());
    for (const std::string_view key : kNumberKeys) {
      if (std::optional<std::vector<double>> numbers = painted.GetNumbers(key)) {
        numbers_.emplace_back(key, std::move(*numbers));
      }
    }
    // Some descriptions raise for a number that they lack.
    for (size_t i = 0; i < kIntKeys.size(); ++i) {
      int value = 0;
      if (!rt_seh_filter([&] { value = painted.GetInt(kIntKeys[i]); })) ints_[i] = value;
    }
  }

  std::optional<std::vector<double>> GetNumbers(std::string_view key) override {
    const auto found = std::ranges::find(numbers_, key, &Numbers::first);
    if (found == numbers_.end()) return std::nullopt;
    return found->second;
  }
  int GetInt(std::string_view key) override {
    const auto found = std::ranges::find(kIntKeys, key);
    const std::optional<int> value =
        found == kIntKeys.end() ? std::nullopt : ints_[found - kIntKeys.begin()];
    if (!value) ERR_Raise(ShaderError::SyntaxError);
    return *value;
  }
  GxMatrix GetMatrix() const override { return matrix_; }
  bool HasAlpha() const override { return has_alpha_; }
  const MeshRows* GetMeshRows() override {
    const bool is_triangles =
        GetType() == ShadingType::kFreeForm || GetType() == ShadingType::kLattice;
    if (!rows_ && is_triangles) rows_ = std::make_unique<MeshRows>(*TriMesh::New(*this));
    return rows_.get();
  }

 private:
  using Numbers = std::pair<std::string_view, std::vector<double>>;

  // All that the painters read.
  static constexpr std::array<std::string_view, 5> kNumberKeys = {"Coords", "Domain", "Extend",
                                                                  "Matrix", "Decode"};
  static constexpr std::array<std::string_view, 4> kIntKeys = {
      "BitsPerFlag", "BitsPerCoordinate", "BitsPerComponent", "VerticesPerRow"};

  const GxMatrix matrix_;
  const bool has_alpha_;
  std::vector<Numbers> numbers_;
  std::array<std::optional<int>, kIntKeys.size()> ints_;
  std::unique_ptr<MeshRows> rows_;
};

// Numbers the records, so that no two have the same.
constinit std::atomic<uint64_t> records_made{0};

// A tiling pattern as the driver is given it beside a record: in front of the interpreter's pattern
// while the record is made, and for the record's cell while the record is played. The driver keeps
// the cell that it renders under a key of the record's own, so that the record knows which of its
// cells the driver paints with.
class TilingStandIn final : public ClrPat {
  GCO_CLASS(TilingStandIn, ClrPat);

 public:
  // Paints the path with the pattern: only the cell for `cell`, as FillPathUnclipped does.
  using Painter = std::function<void(const Pth& path, FillRule rule, bool cell)>;

  TilingStandIn(Ref<Clr> underlying, const PdfTileInfo& tile, Painter painter)
      : ClrPat(std::move(underlying)), tile_(tile), painter_(std::move(painter)) {}

  Ref<Clr> Clone() const override { return Make<TilingStandIn>(*this); }
  void FillPath(const Pth& path, FillRule rule) override { painter_(path, rule, false); }
  void FillPathUnclipped(const Pth& path, FillRule rule) override { painter_(path, rule, true); }
  PatternPaintType GetPaintType() const override { return tile_.PaintType; }
  std::optional<PdfTileInfo> GetTileInfo() const override { return tile_; }
  ShaderSpec* GetShadingSpec() const override { return nullptr; }
  Ref<ImageSource> GetCellImage(GxMatrix* /*to_device*/) override { return nullptr; }

 private:
  const PdfTileInfo tile_;
  const Painter painter_;
};

// The key under which the driver keeps a cell that it renders from a record.
class KeptCellKey final : public Generic {
  GCO_CLASS(KeptCellKey, Generic);
};

// The fixed part of a kept tiling; the underlying space is one of the record's objects.
struct KeptTiling {
  PdfTileInfo tile;  // without its pattern
  uint32_t pattern = 0;
  uint32_t cell = 0;
  uint32_t underlying = 0;
  ColorValues values{};
  int32_t value_count = 0;
};

// The fixed part of a kept image; the colour space is one of the record's objects.
struct KeptImageHead {
  ImageInfo info;  // without its colour space and mask
  PageStore::Place rows;
  int delivered = 0;
  uint32_t color_space = 0;
  bool has_mask = false;
};

}  // namespace

// Trivially copied, so that entries can be kept in the store.
struct PageRecord::Entry {
  PageStore::Place data;
  std::array<float, 4> bounds{};  // in device space, of all that the request paints
  uint32_t state = 0;
  DvRequest request = DvRequest::kPage;
  bool bounded = false;

  void SetBounds(const std::optional<GxRect>& box) {
    bounded = box.has_value();
    if (box) {
      bounds = {static_cast<float>(box->x0), static_cast<float>(box->y0),
                static_cast<float>(box->x1), static_cast<float>(box->y1)};
    }
  }
  // Only when it surely does; a NaN misses nothing.
  bool Misses(const GxRect& visible) const {
    return bounded && (bounds[2] < visible.x0 || bounds[0] > visible.x1 || bounds[3] < visible.y0 ||
                       bounds[1] > visible.y1);
  }

  // A clip replaces the whole clip, so one that nothing used before the next need not be played.
  static void Append(std::vector<Entry>& entries, const Entry& entry) {
    if (entry.request == DvRequest::kClip && !entries.empty() &&
        entries.back().request == DvRequest::kClip) {
      entries.back() = entry;
    } else {
      entries.push_back(entry);
    }
  }
};

// Plays the entries of a record into a driver. Numbered soft masks become the driver's own again.
class PageRecord::Player {
 public:
  Player(const PageRecord& record, PsDv& driver, DvContext& context)
      : record_(record), driver_(driver), context_(context), path_(Pth::New()) {}

  void Play(const Entry& entry) {
    if (entry.state != state_number_) {
      state_number_ = entry.state;
      state_ = record_.states_[entry.state];
    }
    Cursor data(Data(entry.data));
    switch (entry.request) {
      case DvRequest::kPage:
        return PlayFixed<DvPageArgs>(entry.request, data);
      case DvRequest::kClip:
        return PlayClip(data);
      case DvRequest::kLine:
        return PlayWithPath<DvLineArgs>(entry.request, data);
      case DvRequest::kPoly:
        return PlayWithPath<DvPolyArgs>(entry.request, data);
      case DvRequest::kShade:
        return PlayShade(data);
      case DvRequest::kTilePattern:
        return PlayTiling(data);
      case DvRequest::kGlyphMask:
        return PlayGlyph(data);
      case DvRequest::kImageObject:
        return PlayImage(data);
      case DvRequest::kBeginXpcGroup:
        return PlayGroup(data);
      case DvRequest::kBeginSoftMask:
        return PlayMaskStart(data);
      case DvRequest::kEndSoftMask:
      case DvRequest::kSetSoftMask:
      case DvRequest::kDiscardSoftMask:
        return PlaySoftMask(entry.request, data.Take<uint32_t>());
      default:
        Send(entry.request, nullptr);
    }
  }

  DvState& state() { return state_; }

 private:
  // Entries lie in the file in their order, so it is read ahead.
  std::span<const uint8_t> Data(const PageStore::Place& place) {
    if (place.size == 0) return {};
    if (const std::span<const uint8_t> kept = record_.store_.View(place); !kept.empty()) {
      return kept;
    }
    const bool ahead = place.offset >= window_.offset &&
                       place.offset + place.size <= window_.offset + window_.size;
    if (!ahead) {
      window_ = record_.store_.FileWindow(place.offset, std::max<uint64_t>(place.size, kReadAhead));
      scratch_.resize(static_cast<size_t>(window_.size));
      record_.store_.Read(window_, 0, scratch_);
    }
    return std::span<const uint8_t>(scratch_).subspan(
        static_cast<size_t>(place.offset - window_.offset), static_cast<size_t>(place.size));
  }

  template <typename T>
  T* ObjectAt(uint32_t number) const {
    return static_cast<T*>(record_.objects_[number].get());
  }

  DvAnswer Send(DvRequest request, DvArgs* args) { return driver_.Handle(request, args, context_); }

  template <typename Args>
  void PlayFixed(DvRequest request, Cursor& data) {
    Args args = data.Take<Args>();
    Send(request, &args);
  }

  const Pth* TakePath(Cursor& data) { return TakePath(data, *path_); }
  const Pth* TakePath(Cursor& data, Pth& path) {
    if (!data.Take<bool>()) return nullptr;
    const std::span<const PthKind> kinds = data.TakeAll(kinds_);
    path.Assign(kinds, data.TakeAll(points_));
    return &path;
  }

  template <typename Args>
  void PlayWithPath(DvRequest request, Cursor& data) {
    Args args = data.Take<Args>();
    args.path = TakePath(data);
    Send(request, &args);
  }

  void PlayClip(Cursor& data) {
    DvClipArgs args;
    args.merge_rectangles = data.Take<bool>();
    if (data.Take<bool>()) args.device_rect = data.Take<GxIRect>();
    clips_.resize(static_cast<size_t>(data.Take<uint64_t>()));
    for (ClipPath& clip : clips_) {
      clip.path = ObjectAt<Pth>(data.Take<uint32_t>());
      clip.rule = data.Take<FillRule>();
    }
    args.paths = clips_;
    Send(DvRequest::kClip, &args);
  }

  void PlayShade(Cursor& data) {
    DvShadeArgs args = data.Take<DvShadeArgs>();
    args.spec = ObjectAt<ShaderSpec>(data.Take<uint32_t>());
    args.path = TakePath(data);
    Send(DvRequest::kShade, &args);
  }

  // The driver renders the cell, when it has none kept, from the requests that painted it; it did
  // not have the pattern paint the path itself, or the record would hold what that sent instead.
  // The path stays the driver's meanwhile.
  void PlayTiling(Cursor& data) {
    DvTilePatternArgs args = data.Take<DvTilePatternArgs>();
    if (!tile_path_) tile_path_ = Pth::New();
    args.path = TakePath(data, *tile_path_);
    const auto kept = data.Take<KeptTiling>();
    PdfTileInfo tile = kept.tile;
    tile.Pattern = KeyOfCell(kept.pattern, kept.cell);
    const Ref<TilingStandIn> pattern =
        Make<TilingStandIn>(ObjectAt<Clr>(kept.underlying), tile,
                            [this, number = kept.cell](const Pth&, FillRule, bool cell) {
                              if (cell) PlayCell(record_.cells_[number]);
                            });
    pattern->SetValues(std::span(kept.values).first(static_cast<size_t>(kept.value_count)));
    args.pattern = pattern.get();
    Send(DvRequest::kTilePattern, &args);
  }

  // The cell that the driver kept for the pattern goes when another takes its place.
  Generic* KeyOfCell(uint32_t pattern, uint32_t cell) {
    std::vector<CellKeeping>& kept = record_.kept_cells_;
    if (kept.size() <= pattern) kept.resize(pattern + 1);
    if (!kept[pattern].key || kept[pattern].cell != cell)
      kept[pattern] = {Make<KeptCellKey>(), cell};
    return kept[pattern].key.get();
  }

  // The tiling goes on in the state that it began in.
  void PlayCell(const Cell& cell) {
    const ScopedValue<DvState> state(state_);
    const ScopedValue<uint32_t> state_number(state_number_);
    for (const Entry& entry : record_.EntriesOf(cell)) {
      if (context_.pdf_input) context_.progress.Step();
      Play(entry);
    }
  }

  void PlayGlyph(Cursor& data) {
    DvGlyphMaskArgs args = data.Take<DvGlyphMaskArgs>();
    const auto coverage = data.Take<PageStore::Place>();
    if (const std::span<const uint8_t> kept = record_.store_.View(coverage); !kept.empty()) {
      args.data = kept.data();
    } else {
      glyph_.resize(static_cast<size_t>(coverage.size));
      record_.store_.Read(coverage, 0, glyph_);
      args.data = glyph_.data();
    }
    Send(DvRequest::kGlyphMask, &args);
  }

  void PlayImage(Cursor& data) {
    DvImageArgs args = data.Take<DvImageArgs>();
    args.color_space = ObjectAt<Clr>(data.Take<uint32_t>());
    const Ref<Image> image = TakeImage(record_, data);
    args.source = image.get();
    Send(DvRequest::kImageObject, &args);
  }

  void PlayGroup(Cursor& data) {
    DvGroupArgs args = data.Take<DvGroupArgs>();
    args.color_space = ObjectAt<Clr>(data.Take<uint32_t>());
    Send(DvRequest::kBeginXpcGroup, &args);
  }

  void PlayMaskStart(Cursor& data) {
    DvBeginSoftMaskArgs args = data.Take<DvBeginSoftMaskArgs>();
    args.color_space = ObjectAt<Clr>(data.Take<uint32_t>());
    args.transfer = ObjectAt<Function>(data.Take<uint32_t>());
    args.backdrop = data.TakeAll(backdrop_);
    Send(DvRequest::kBeginSoftMask, &args);
  }

  void PlaySoftMask(DvRequest request, uint32_t number) {
    if (masks_.size() <= number) masks_.resize(number + 1);
    DvSoftMaskArgs args;
    if (request != DvRequest::kEndSoftMask) args.mask = masks_[number];
    Send(request, &args);
    if (request == DvRequest::kEndSoftMask) masks_[number] = std::move(args.mask);
    if (request == DvRequest::kDiscardSoftMask) masks_[number] = nullptr;
  }

 public:
  // What KeptImageHead and its rows describe, with its mask.
  static Ref<Image> TakeImage(const PageRecord& record, Cursor& data) {
    const auto head = data.Take<KeptImageHead>();
    Ref<Image> image = Make<KeptRows>(head.info, record.store_, head.rows, head.delivered);
    image->SetColorSpace(static_cast<Clr*>(record.objects_[head.color_space].get()));
    if (head.has_mask) image->SetMask(head.info.MaskType, TakeImage(record, data).get());
    return image;
  }

 private:
  const PageRecord& record_;
  PsDv& driver_;
  DvContext& context_;
  DvState state_;
  uint32_t state_number_ = UINT32_MAX;
  PageStore::Place window_;  // of the file, in `scratch_`
  std::vector<uint8_t> scratch_;
  std::vector<uint8_t> glyph_;
  Ref<Pth> path_;
  Ref<Pth> tile_path_;
  std::vector<PthKind> kinds_;
  std::vector<GxPoint> points_;
  std::vector<ClipPath> clips_;
  std::vector<double> backdrop_;
  std::vector<Ref<Generic>> masks_;  // by number
};

PageRecord::PageRecord(size_t memory_bound)
    : objects_(1), store_(memory_bound), serial_(++records_made) {}

PageRecord::~PageRecord() = default;

void PageRecord::AddEntry(const Entry& entry) {
  static_assert(std::is_trivially_copyable_v<Entry>);
  Entry::Append(entries_, entry);
  if (entries_.size() < kChunkEntries) return;
  const auto* bytes = reinterpret_cast<const uint8_t*>(entries_.data());
  chunks_.push_back(store_.Add({bytes, entries_.size() * sizeof(Entry)}));
  entries_.clear();
}

uint32_t PageRecord::AddCell(std::span<const Entry> entries) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(entries.data());
  cells_.push_back({store_.Add({bytes, entries.size_bytes()}), entries.size()});
  return static_cast<uint32_t>(cells_.size() - 1);
}

std::vector<PageRecord::Entry> PageRecord::EntriesOf(const Cell& cell) const {
  std::vector<Entry> entries(cell.count);
  if (cell.count > 0) {
    store_.Read(cell.entries, 0,
                {reinterpret_cast<uint8_t*>(entries.data()), cell.count * sizeof(Entry)});
  }
  return entries;
}

void PageRecord::Replay(PsDv& driver, DvContext& context,
                        const std::optional<GxRect>& visible) const {
  Player player(*this, driver, context);
  const ScopedValue<DvState*> state(context.state, &player.state());
  const auto play = [&](std::span<const Entry> entries) {
    for (const Entry& entry : entries) {
      if (visible && entry.Misses(*visible)) continue;
      // A PDF page counts its progress where it reads the content, which it does not now.
      if (context.pdf_input) context.progress.Step();
      player.Play(entry);
    }
  };
  std::vector<Entry> chunk(kChunkEntries);
  for (const PageStore::Place& place : chunks_) {
    const std::span<uint8_t> bytes(reinterpret_cast<uint8_t*>(chunk.data()),
                                   chunk.size() * sizeof(Entry));
    store_.Read(place, 0, bytes.first(static_cast<size_t>(place.size)));
    play(std::span(chunk).first(static_cast<size_t>(place.size) / sizeof(Entry)));
  }
  play(entries_);
}

// The recorder.

// Stands for a pattern in the driver's keeping while one record is made: so a cell that the driver
// kept from an earlier record is not found, and the record knows which of its cells the driver
// paints with. It goes with the pattern.
class PageRecorder::CellKey final : public Generic {
  GCO_CLASS(CellKey, Generic);

 public:
  CellKey(uint64_t record, uint32_t pattern) : record(record), pattern(pattern) {}

  const uint64_t record;
  const uint32_t pattern;        // its number in the record
  std::optional<uint32_t> cell;  // the last one painted
  // What the driver keeps the cell under, which goes on to the record's bands with the last cell;
  // the pattern keeps it no longer than the recorder.
  Ref<Generic> driver_key = Make<KeptCellKey>();
};

Ref<PageRecorder> PageRecorder::New(size_t memory_bound, const GxRect& visible) {
  return Make<PageRecorder>(memory_bound, visible);
}

PageRecorder::PageRecorder(size_t memory_bound, const GxRect& visible)
    : record_(std::make_unique<PageRecord>(memory_bound)), visible_(visible) {}

PageRecorder::~PageRecorder() { ForgetCellKeys(); }

std::unique_ptr<PageRecord> PageRecorder::Take() {
  ForgetCellKeys();
  object_numbers_.clear();
  soft_masks_.clear();
  glyphs_.clear();
  return std::move(record_);
}

// Requests that arrive while one is being passed on are the driver's own, but for those that a
// tiling pattern sends, which KeepTiling takes.
DvAnswer PageRecorder::Handle(DvRequest request, DvArgs* args, DvContext& context) {
  if (passing_ || !record_ || (!args && request != DvRequest::kEndXpcGroup)) {
    return Forward(request, args);
  }
  const ScopedValue<bool> passing(passing_, true);
  if (request == DvRequest::kTilePattern) {
    return KeepTiling(static_cast<DvTilePatternArgs&>(*args), context);
  }
  if (request == DvRequest::kImageObject)
    return KeepImage(static_cast<DvImageArgs&>(*args), context);
  if (request == DvRequest::kLine || request == DvRequest::kPoly ||
      request == DvRequest::kGlyphMask) {
    return KeepPaint(request, args, context);
  }
  if (request == DvRequest::kSetSoftMask || request == DvRequest::kDiscardSoftMask) {
    Keep(request, args, context);
    return Forward(request, args);
  }
  const DvAnswer answer = Forward(request, args);
  if (answer == DvAnswer::kDone) Keep(request, args, context);
  return answer;
}

// The driver draws a line, a fill or a glyph without fail, so one that misses the band being drawn
// need not reach it; it counts as a step all the same. A cell takes all that paints it.
DvAnswer PageRecorder::KeepPaint(DvRequest request, DvArgs* args, DvContext& context) {
  std::vector<uint8_t> data;
  std::optional<GxRect> bounds;
  const bool kept = DescribePaint(request, args, data, bounds);
  DvAnswer answer = DvAnswer::kDone;
  if (kept && bounds && !cell_ && Misses(*bounds, visible_)) {
    if (!context.pdf_input) context.progress.Step();
  } else {
    answer = Forward(request, args);
  }
  if (kept && answer == DvAnswer::kDone) AddEntry(request, data, bounds, context);
  return answer;
}

// Keeps the rows of an image, and those of its mask, up to the first error.
void PageRecorder::KeepRows(Image& image, std::vector<uint8_t>& data,
                            std::optional<ErrorRecord>& failure) {
  const Ref<ImageSource> rows = image.OpenSource();
  if (!rows) ERR_RaiseMsg(Error::Failure, "an image without rows");
  KeptImageHead head;
  head.info = rows->GetInfo();
  head.info.ColorSpace = head.info.Mask = nullptr;
  head.info.BytesPerRow = static_cast<int32_t>(rows->RowSize());
  head.info.RowAlign = -1;
  head.rows = record_->store_.Allocate(uint64_t{rows->RowSize()} * rows->Height());
  const size_t row_size = rows->RowSize();
  const int rows_at_once = static_cast<int>(std::clamp<size_t>(
      kCopyBytes / row_size, 1, static_cast<size_t>(std::max(rows->Height(), 1))));
  Buffer<uint8_t> chunk =
      Buffer<uint8_t>::Uninitialized(row_size * static_cast<size_t>(rows_at_once));
  std::optional<ErrorRecord> error = rt_seh_filter([&] {
    while (head.delivered < rows->Height()) {
      const int wanted = std::min(rows_at_once, rows->Height() - head.delivered);
      const int done = std::max(rows->ReadRows(chunk.data(), wanted), 0);
      if (done == 0) break;
      record_->store_.Write(head.rows, uint64_t{row_size} * head.delivered,
                            std::span(chunk).first(row_size * static_cast<size_t>(done)));
      head.delivered += done;
    }
  });
  if (!failure) failure = std::move(error);
  head.color_space = ObjectOf(rows->GetColorSpace());
  Image* mask = rows->GetInfo().MaskType >= kExplicitMask ? rows->GetMask() : nullptr;
  head.has_mask = mask != nullptr;
  Put(data, head);
  if (mask) KeepRows(*mask, data, failure);
}

// The image is read once, and the driver is given the kept one, as each band is.
DvAnswer PageRecorder::KeepImage(DvImageArgs& args, const DvContext& context) {
  if (!args.source) return Forward(DvRequest::kImageObject, &args);
  std::vector<uint8_t> data;
  Put(data, args);
  Put(data, ObjectOf(args.color_space));
  std::optional<ErrorRecord> failure;
  KeepRows(*args.source, data, failure);

  Cursor cursor(std::span<const uint8_t>(data).subspan(sizeof(DvImageArgs) + sizeof(uint32_t)));
  const Ref<Image> kept = PageRecord::Player::TakeImage(*record_, cursor);
  DvImageArgs sent = args;
  sent.source = kept.get();
  const DvAnswer answer = Forward(DvRequest::kImageObject, &sent);
  // The driver has drawn the rows that came before the error, as it would have drawn them itself.
  if (failure) rt_RethrowException(*failure);
  if (answer != DvAnswer::kDone) return answer;

  AddEntry(DvRequest::kImageObject, data,
           GxIRect::BBox(args.corners).ToRect().Inflated(kPaintMargin), context);
  return answer;
}

// The driver renders a tiling pattern's cell once and repeats it, and the record keeps what
// painted the cell. Where the driver has the pattern paint the path itself instead, what that
// sends is part of the page.
DvAnswer PageRecorder::KeepTiling(DvTilePatternArgs& args, const DvContext& context) {
  ClrPat* const pattern = Cast<ClrPat>(args.pattern);
  std::optional<PdfTileInfo> tile = pattern ? pattern->GetTileInfo() : std::nullopt;
  if (!tile || !tile->Pattern) {
    const DvAnswer answer = Forward(DvRequest::kTilePattern, &args);
    // The driver may have had the interpreter paint the pattern, which it cannot do later.
    if (answer == DvAnswer::kDone) record_->replayable_ = false;
    return answer;
  }
  CellKey& key = CellKeyOf(*tile->Pattern);
  tile->Pattern = key.driver_key.get();
  bool painted_itself = false;
  const auto paint = [&](const Pth& path, FillRule rule, bool cell) {
    const ScopedValue<bool> taking(passing_, false);
    if (!cell) {
      painted_itself = true;
      return pattern->FillPath(path, rule);
    }
    std::vector<PageRecord::Entry> entries;
    {
      const ScopedValue<std::vector<PageRecord::Entry>*> into(cell_, &entries);
      pattern->FillPathUnclipped(path, rule);
    }
    key.cell = record_->AddCell(entries);
  };
  const Ref<TilingStandIn> stand_in = Make<TilingStandIn>(pattern->GetUnderlying(), *tile, paint);
  stand_in->SetValues(pattern->GetValues());
  DvTilePatternArgs sent = args;
  sent.pattern = stand_in.get();
  const DvAnswer answer = Forward(DvRequest::kTilePattern, &sent);
  if (answer != DvAnswer::kDone || painted_itself) return answer;
  if (!key.cell) {
    record_->replayable_ = false;
    return answer;
  }
  std::vector<PageRecord::CellKeeping>& kept_cells = record_->kept_cells_;
  if (kept_cells.size() <= key.pattern) kept_cells.resize(key.pattern + 1);
  kept_cells[key.pattern] = {key.driver_key, *key.cell};

  std::vector<uint8_t> data;
  Put(data, args);
  PutPath(data, args.path);
  KeptTiling kept = {*tile, key.pattern, *key.cell, ObjectOf(stand_in->GetUnderlying())};
  kept.tile.Pattern = nullptr;
  const std::span<const double> values = stand_in->GetValues();
  std::ranges::copy(values, kept.values.begin());
  kept.value_count = static_cast<int32_t>(values.size());
  Put(data, kept);
  AddEntry(DvRequest::kTilePattern, data, BoundsOf(args.path, kPaintMargin), context);
  return answer;
}

// A key that an earlier record left goes, and the cell that the driver kept under it.
PageRecorder::CellKey& PageRecorder::CellKeyOf(Generic& pattern) {
  if (CellKey* key = Props::Find<CellKey>(pattern)) {
    if (key->record == record_->serial_) return *key;
    Props::Detach(pattern, *key);
  }
  const Ref<CellKey> key = Make<CellKey>(record_->serial_, record_->patterns_++);
  cell_keys_.push_back(key);
  return *static_cast<CellKey*>(Props::Attach(pattern, key)->object());
}

void PageRecorder::ForgetCellKeys() {
  for (const Ref<CellKey>& key : cell_keys_) key->driver_key = nullptr;
  cell_keys_.clear();
}

void PageRecorder::Keep(DvRequest request, DvArgs* args, const DvContext& context) {
  std::vector<uint8_t> data;
  std::optional<GxRect> bounds;
  if (!DescribePaint(request, args, data, bounds) && !DescribeOther(request, args, data)) return;
  AddEntry(request, data, bounds, context);
}

void PageRecorder::AddEntry(DvRequest request, std::span<const uint8_t> data,
                            const std::optional<GxRect>& bounds, const DvContext& context) {
  PageRecord::Entry entry;
  entry.request = request;
  entry.state = StateOf(context);
  entry.SetBounds(bounds);
  entry.data = record_->store_.Add(data);
  if (cell_) {
    PageRecord::Entry::Append(*cell_, entry);
  } else {
    record_->AddEntry(entry);
  }
}

// False for a request that paints nothing, or is no painting.
bool PageRecorder::DescribePaint(DvRequest request, const DvArgs* args, std::vector<uint8_t>& data,
                                 std::optional<GxRect>& bounds) {
  switch (request) {
    case DvRequest::kLine: {
      const auto& line = static_cast<const DvLineArgs&>(*args);
      Put(data, line);
      PutPath(data, line.path);
      constexpr double kLeastMiter = 1.5;  // covers a square cap
      const double width = std::max<double>(line.width, line.width_f);
      bounds = BoundsOf(line.path,
                        width / 2 * std::max<double>(line.miter_limit, kLeastMiter) + kPaintMargin);
      return bounds.has_value();
    }
    case DvRequest::kPoly: {
      const auto& poly = static_cast<const DvPolyArgs&>(*args);
      Put(data, poly);
      PutPath(data, poly.path);
      bounds = BoundsOf(poly.path, kPaintMargin);
      return bounds.has_value();
    }
    case DvRequest::kShade: {
      const auto& shade = static_cast<const DvShadeArgs&>(*args);
      Put(data, shade);
      Put(data, shade.spec ? ObjectOf(Make<KeptShading>(*shade.spec).get()) : 0);
      PutPath(data, shade.path);
      // A shading is clipped to its box, where it has one.
      bounds = BoundsOf(shade.path, kPaintMargin);
      if (const auto corners = shade.spec ? shade.spec->GetDeviceCorners() : std::nullopt) {
        const GxRect box = GxRect::BBox(*corners).Inflated(kPaintMargin);
        bounds = bounds ? bounds->Intersect(box) : box;
      }
      return true;
    }
    case DvRequest::kGlyphMask: {
      const auto& glyph = static_cast<const DvGlyphMaskArgs&>(*args);
      if (glyph.width <= 0 || glyph.height <= 0 || !glyph.data) return false;
      Put(data, glyph);
      const std::span<const uint8_t> coverage(
          glyph.data, static_cast<size_t>(glyph.bytes_per_row) * (glyph.height - 1) +
                          static_cast<size_t>(glyph.width));
      Put(data, GlyphPlace(coverage));
      bounds = GxRect{static_cast<double>(glyph.x), static_cast<double>(glyph.y - glyph.box_height),
                      static_cast<double>(glyph.x + glyph.box_width), static_cast<double>(glyph.y)}
                   .Inflated(kPaintMargin);
      return true;
    }
    default:
      return false;
  }
}

// The page, clips and the brackets of transparency; false for the requests that are not kept.
bool PageRecorder::DescribeOther(DvRequest request, const DvArgs* args,
                                 std::vector<uint8_t>& data) {
  switch (request) {
    case DvRequest::kPage:
      Put(data, static_cast<const DvPageArgs&>(*args));
      return true;
    case DvRequest::kClip: {
      const auto& clip = static_cast<const DvClipArgs&>(*args);
      Put(data, clip.merge_rectangles);
      Put(data, clip.device_rect.has_value());
      if (clip.device_rect) Put(data, *clip.device_rect);
      Put(data, static_cast<uint64_t>(clip.paths.size()));
      for (const ClipPath& path : clip.paths) {
        Put(data, ObjectOf(path.path.get()));
        Put(data, path.rule);
      }
      return true;
    }
    case DvRequest::kBeginXpcGroup: {
      const auto& group = static_cast<const DvGroupArgs&>(*args);
      Put(data, group);
      Put(data, ObjectOf(group.color_space));
      return true;
    }
    case DvRequest::kEndXpcGroup:
      return true;
    case DvRequest::kBeginSoftMask: {
      const auto& mask = static_cast<const DvBeginSoftMaskArgs&>(*args);
      Put(data, mask);
      Put(data, ObjectOf(mask.color_space));
      Put(data, ObjectOf(mask.transfer));
      PutAll(data, mask.backdrop);
      return true;
    }
    case DvRequest::kEndSoftMask:
    case DvRequest::kSetSoftMask:
    case DvRequest::kDiscardSoftMask: {
      const auto& mask = static_cast<const DvSoftMaskArgs&>(*args);
      if (request == DvRequest::kEndSoftMask && !mask.mask) return false;
      Put(data, SoftMaskOf(mask.mask.get(), request));
      return true;
    }
    default:
      return false;
  }
}

// Requests carry their geometry in device space, so the matrix is not kept; and the driver looks at
// the colour space only for overprint, which most pages never set.
uint32_t PageRecorder::StateOf(const DvContext& context) {
  DvState state = context.state ? *context.state : DvState();
  state.ctm = {};
  if (!state.overprint) state.color_space = nullptr;
  std::vector<DvState>& states = record_->states_;
  if (states.empty() || !SameState(states.back(), state)) states.push_back(state);
  return static_cast<uint32_t>(states.size() - 1);
}

uint32_t PageRecorder::ObjectOf(Generic* object) {
  if (!object) return 0;
  const auto [found, added] =
      object_numbers_.try_emplace(object, static_cast<uint32_t>(record_->objects_.size()));
  if (added) record_->objects_.emplace_back(object);
  return found->second;
}

// The same coverage is kept once, however often glyphs show it. Glyphs come from a cache, so the
// same one usually lies in the same place; what lies there is compared all the same.
PageStore::Place PageRecorder::GlyphPlace(std::span<const uint8_t> coverage) {
  const auto [found, added] = glyphs_.try_emplace(coverage.data());
  PageStore::Place& place = found->second;
  if (!added && place.size == coverage.size()) {
    if (const std::span<const uint8_t> kept = record_->store_.View(place); !kept.empty()) {
      if (std::ranges::equal(kept, coverage)) return place;
    } else {
      glyph_scratch_.resize(coverage.size());
      record_->store_.Read(place, 0, glyph_scratch_);
      if (std::ranges::equal(glyph_scratch_, coverage)) return place;
    }
  }
  place = record_->store_.Add(coverage);
  return place;
}

// Masks get numbers in the order they end; 0 is no mask.
uint32_t PageRecorder::SoftMaskOf(const Generic* mask, DvRequest request) {
  if (!mask) return 0;
  if (request == DvRequest::kEndSoftMask) {
    const uint32_t number = ++record_->soft_masks_;
    soft_masks_[mask] = number;
    return number;
  }
  const auto found = soft_masks_.find(mask);
  if (found == soft_masks_.end()) return 0;
  const uint32_t number = found->second;
  if (request == DvRequest::kDiscardSoftMask) soft_masks_.erase(found);
  return number;
}

}  // namespace veltrip
