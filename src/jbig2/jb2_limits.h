// The errors of the JBIG2 decoder, and the limits that keep a few bytes of data from asking for
// unbounded memory or time.
#pragma once

#include <cstdint>
#include <utility>

#include "runtime/error.h"
#include "stream/progress.h"

namespace veltrip {

[[noreturn]] inline void Jb2_RaiseFormatError(SourceLocation where = SourceLocation::Here()) {
  ERR_RaiseMsg(Error::SyntaxError, "JBig2 Data Format Error", where);
}

[[noreturn]] inline void Jb2_RaiseRangeError(SourceLocation where = SourceLocation::Here()) {
  ERR_RaiseMsg(Error::RangeCheck, "JBig2 Data Range Error", where);
}

// The most bytes in one bitmap or array.
inline constexpr uint64_t kJb2MaxAllocation = 0x8000000;

inline void Jb2_CheckAllocation(uint64_t count, uint64_t size) {
  if (size != 0 && count > kJb2MaxAllocation / size) Jb2_RaiseRangeError();
}

// The work left for one page. Arithmetic data never runs out, so its length limits nothing.
class Jb2Budget {
 public:
  // For making, decoding or placing a bitmap of checked size.
  void Spend(int width, int height) {
    Take(static_cast<uint64_t>(width + kRowCost) * height + kItemCost);
  }
  void SpendOnItems(uint64_t count) { Take(count * kItemCost); }
  // For symbols and patterns that stay in memory, where even an empty one takes room.
  void SpendOnKeeping(uint64_t count) { Take(count * kKeepingCost); }
  // For the bytes that symbols kept for the page hold, which damaged data may ask for in each of
  // many symbols of large declared size.
  void Hold(uint64_t bytes) {
    if (bytes > held_left_) Jb2_RaiseRangeError();
    held_left_ -= bytes;
  }
  // For pixels decoded after arithmetic data has run out, which damaged data may ask for in every
  // one of many regions.
  void SpendPastEnd(uint64_t pixels) {
    if (pixels > past_end_left_) Jb2_RaiseRangeError();
    past_end_left_ -= pixels;
  }

 private:
  // In pixels.
  static constexpr int kRowCost = 8;
  static constexpr uint64_t kItemCost = 128;
  static constexpr uint64_t kKeepingCost = 1024;
  static constexpr uint64_t kPerPage = uint64_t{1} << 32;
  static constexpr uint64_t kPastEndPerPage = uint64_t{1} << 24;
  static constexpr uint64_t kHeldPerPage = uint64_t{64} << 20;

  void Take(uint64_t cost) {
    if (cost > left_) Jb2_RaiseRangeError();
    left_ -= cost;
    FFS_CountWork(cost);
  }

  uint64_t left_ = kPerPage;
  uint64_t past_end_left_ = kPastEndPerPage;
  uint64_t held_left_ = kHeldPerPage;
};

// Tells the page's watch of the pixels done row by row, no more often than it listens: each row of
// a small bitmap is too little to tell of on its own. Flush once the rows are done.
class Jb2RowTally {
 public:
  // Decoding is charged to the page as well, one step for so many pixels, as it costs; the page
  // may then have no work left, and the decoding stops. 0 charges nothing.
  explicit Jb2RowTally(uint64_t pixels_per_page_step = 0)
      : pixels_per_page_step_(pixels_per_page_step) {}

  // False once the page has no work left for more rows.
  bool Count(int pixels) {
    pending_ += static_cast<uint64_t>(pixels);
    if (pending_ >= kWorkPerStep) Flush();
    return go_on_;
  }
  void Flush() {
    const uint64_t pixels = std::exchange(pending_, 0);
    FFS_CountWork(pixels);
    if (pixels_per_page_step_ != 0 && pixels != 0)
      go_on_ = FFS_ChargeWork((pixels + pixels_per_page_step_ - 1) / pixels_per_page_step_);
  }

 private:
  uint64_t pixels_per_page_step_;
  uint64_t pending_ = 0;
  bool go_on_ = true;
};

// What decoding costs the page: a step is some 30 ns of work, and a pixel decoded one by one from
// arithmetic data takes up to 6, of MMR data about 1.
inline constexpr uint64_t kJb2DecodedPixelsPerStep = 4;
inline constexpr uint64_t kJb2MmrPixelsPerStep = 32;

}  // namespace veltrip
