// What an interpreted page sent to its driver, kept so that each band of the page is drawn from it
// without interpreting the page again. The recorder stands in front of the driver while the page
// runs; the record then plays the page into the driver for each band. A tiling pattern that the
// driver repeats is kept as what painted its cell.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "driver/page_store.h"
#include "driver/ps_dv.h"
#include "driver/stacked_driver.h"

namespace veltrip {

class PageRecord {
 public:
  // `memory_bound` is how many bytes of data stay in memory before the rest goes to a file.
  explicit PageRecord(size_t memory_bound);
  PageRecord(const PageRecord&) = delete;
  PageRecord& operator=(const PageRecord&) = delete;
  ~PageRecord();

  // False when the page did something that only the interpreter can do again.
  bool IsReplayable() const { return replayable_; }

  // Sends the page's requests to `driver` once more. Requests that paint only outside `visible`,
  // in device space, are left out.
  void Replay(PsDv& driver, DvContext& context, const std::optional<GxRect>& visible) const;

 private:
  friend class PageRecorder;

  struct Entry;
  class Player;

  // Where the entries that painted one cell of a tiling pattern lie.
  struct Cell {
    PageStore::Place entries;
    size_t count = 0;
  };
  // The key under which the driver keeps the cell of one pattern that it rendered last, from the
  // band that made the record on. Each cell gets a key of its own, so that no other is taken for
  // it.
  struct CellKeeping {
    Ref<Generic> key;
    uint32_t cell = 0;
  };

  // Entries go to the store this many at a time.
  static constexpr size_t kChunkEntries = 4096;

  void AddEntry(const Entry& entry);
  // Keeps what painted one cell of a tiling pattern; answers its number.
  uint32_t AddCell(std::span<const Entry> entries);
  std::vector<Entry> EntriesOf(const Cell& cell) const;

  std::vector<PageStore::Place> chunks_;  // of entries, in their order
  std::vector<Entry> entries_;            // those after the chunks
  std::vector<DvState> states_;
  std::vector<Ref<Generic>> objects_;  // the colour spaces, shadings and clips that requests share
  std::vector<Cell> cells_;            // by number
  mutable std::vector<CellKeeping> kept_cells_;  // by pattern, for every band
  uint32_t patterns_ = 0;                        // that tiled with a cell
  PageStore store_;
  // Tells what the driver keeps for this record from what it keeps for others.
  const uint64_t serial_;
  uint32_t soft_masks_ = 0;  // the last number given to one
  bool replayable_ = true;
};

class PageRecorder final : public StackedDriver {
  GCO_CLASS(PageRecorder, StackedDriver);

 public:
  // `visible` is the part of the page, in device space, that the driver is drawing meanwhile.
  static Ref<PageRecorder> New(size_t memory_bound, const GxRect& visible);
  PageRecorder(size_t memory_bound, const GxRect& visible);
  ~PageRecorder() override;

  DvAnswer Handle(DvRequest request, DvArgs* args, DvContext& context) override;

  // The record so far; the recorder keeps no more after this.
  std::unique_ptr<PageRecord> Take();

 private:
  class CellKey;

  DvAnswer KeepImage(DvImageArgs& args, const DvContext& context);
  DvAnswer KeepTiling(DvTilePatternArgs& args, const DvContext& context);
  CellKey& CellKeyOf(Generic& pattern);
  // The cells that the driver kept for the record stay with the record alone.
  void ForgetCellKeys();
  DvAnswer KeepPaint(DvRequest request, DvArgs* args, DvContext& context);
  void KeepRows(Image& image, std::vector<uint8_t>& data, std::optional<ErrorRecord>& failure);
  void Keep(DvRequest request, DvArgs* args, const DvContext& context);
  bool DescribePaint(DvRequest request, const DvArgs* args, std::vector<uint8_t>& data,
                     std::optional<GxRect>& bounds);
  bool DescribeOther(DvRequest request, const DvArgs* args, std::vector<uint8_t>& data);
  void AddEntry(DvRequest request, std::span<const uint8_t> data,
                const std::optional<GxRect>& bounds, const DvContext& context);
  uint32_t StateOf(const DvContext& context);
  uint32_t ObjectOf(Generic* object);
  PageStore::Place GlyphPlace(std::span<const uint8_t> coverage);
  uint32_t SoftMaskOf(const Generic* mask, DvRequest request);

  std::unique_ptr<PageRecord> record_;
  const GxRect visible_;
  bool passing_ = false;  // a request on to the driver, which the requests that it sends belong to
  std::vector<PageRecord::Entry>* cell_ = nullptr;  // where the entries of a cell being painted go
  std::unordered_map<const Generic*, uint32_t> object_numbers_;
  std::unordered_map<const Generic*, uint32_t> soft_masks_;
  // Kept coverage, by where the interpreter had it.
  std::unordered_map<const uint8_t*, PageStore::Place> glyphs_;
  std::vector<uint8_t> glyph_scratch_;
  std::vector<Ref<CellKey>> cell_keys_;  // made for this record
};

}  // namespace veltrip
