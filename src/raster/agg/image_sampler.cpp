#include "raster/agg/image_sampler.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace veltrip {
namespace {

constexpr int kWeightShift = 8;
constexpr uint32_t kWholeWeight = 1 << kWeightShift;
constexpr uint32_t kHalfWeight = kWholeWeight / 2;
// A pixel covers at most this many samples along an axis.
constexpr double kScaleLimit = 200;
// Settles positions that lie exactly between two samples, whatever rounding brought them there.
constexpr double kTieBreak = 1e-6;

// Each byte's own value, as a table that the samples of a row look up.
constexpr auto kByteValues = [] {
  std::array<uint8_t, 256> values{};
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<uint8_t>(i);
  return values;
}();

constexpr uint64_t kEveryByte = ~uint64_t{0} / UINT8_MAX;

// Eight bytes of a row, which need not be aligned.
uint64_t BlockAt(const uint8_t* bytes) {
  uint64_t block = 0;
  std::memcpy(&block, bytes, sizeof block);
  return block;
}

// A place along one axis of the image, in fixed point.
using Position = int64_t;
constexpr int kPositionShift = 24;

Position ToPosition(double samples) {
  constexpr double kFar = kMaxPixelCoordinate / 2.0;
  return FloorCast<Position>((std::clamp(samples, -kFar, kFar) + kTieBreak) *
                             (1 << kPositionShift));
}

// From a place on the whole image to one on the rows that start at `origin`.
Position ToPosition(double samples, int32_t origin) {
  return ToPosition(samples) - (Position{origin} << kPositionShift);
}

// The samples along one axis of the image that make up a pixel, and their weights. A filtered
// pixel takes each sample by the share of the pixel that it covers, and it covers at least one
// sample, so that nothing the image holds can fall between pixels.
class AxisKernel {
 public:
  // `scale` is the number of image pixels in a page pixel.
  AxisKernel(const ImageSampling& sampling, int size, double scale)
      : size_(size),
        repeats_(sampling.repeats),
        radius_(std::clamp(scale, 1.0, kScaleLimit) / 2 + kHalfSample),
        taps_(sampling.filtered ? CeilToPixel(2 * radius_ - kTieBreak) : 1),
        lead_(static_cast<Position>((radius_ - 0.5) * (1 << kPositionShift))),
        weights_(taps_ == 1 ? 0 : kPhases * taps_) {}

  int taps() const { return taps_; }

  int32_t Nearest(Position position) const { return Index(position >> kPositionShift); }

  // For a kernel that reaches no further than the two nearest samples.
  struct Neighbours {
    int32_t first = 0;
    int32_t second = 0;
    uint32_t second_weight = 0;
  };
  Neighbours Between(Position position) const {
    position -= lead_;
    const int64_t first = position >> kPositionShift;
    return {Index(first), Index(first + 1), static_cast<uint32_t>(PhaseOf(position))};
  }

  // The same place of a repeating image within its first period; otherwise the position itself.
  Position Reduced(Position position) const {
    if (!repeats_) return position;
    const Position period = Position{size_} << kPositionShift;
    return (position % period + period) % period;
  }
  // The sum of two reduced positions, reduced.
  Position Advanced(Position position, Position step) const {
    const Position period = Position{size_} << kPositionShift;
    return repeats_ && position + step >= period ? position + step - period : position + step;
  }

  // Fills `taps()` indexes, and answers as many weights, which add up to kWholeWeight.
  const uint16_t* Place(Position position, int32_t* indexes) {
    static constexpr uint16_t kOnlyWeight = kWholeWeight;
    if (taps_ == 1) {
      *indexes = Nearest(position);
      return &kOnlyWeight;
    }
    position -= lead_;
    for (int tap = 0; tap < taps_; ++tap) indexes[tap] = Index((position >> kPositionShift) + tap);
    const size_t phase = PhaseOf(position);
    if (!weighed_[phase]) Weigh(phase);
    return &weights_[phase * taps_];
  }

 private:
  static constexpr size_t kPhases = kWholeWeight;

  static size_t PhaseOf(Position position) {
    return (position >> (kPositionShift - kWeightShift)) & (kPhases - 1);
  }

  // The overlap of each sample with the pixel. Rounds the running sum, so that nothing is lost.
  void Weigh(size_t phase) {
    const double center = radius_ - 1 + static_cast<double>(phase) / kPhases;
    const double reach = radius_ - kHalfSample;  // half the pixel, in samples
    const auto weight = [&](int tap) {
      const double offset = tap - center;  // from the pixel's centre to the sample's
      return std::max(
          0.0, std::min(offset + kHalfSample, reach) - std::max(offset - kHalfSample, -reach));
    };
    double total = 0, sum = 0;
    for (int tap = 0; tap < taps_; ++tap) total += weight(tap);
    for (int tap = 0, given = 0; tap < taps_; ++tap) {
      sum += weight(tap);
      const int due = RoundToPixel(sum / total * kWholeWeight);
      weights_[phase * taps_ + tap] = static_cast<uint16_t>(due - std::exchange(given, due));
    }
    weighed_[phase] = true;
  }

  int32_t Index(int64_t index) const {
    if (index < 0 || index >= size_) [[unlikely]]
      index = repeats_ ? (index % size_ + size_) % size_ : std::clamp<int64_t>(index, 0, size_ - 1);
    return static_cast<int32_t>(index);
  }

  static constexpr double kHalfSample = 0.5;

  int size_;
  bool repeats_;
  double radius_;  // from the pixel's centre to the farthest centre of a sample that counts
  int taps_;
  Position lead_;                  // from the first sample that can count to the position
  std::vector<uint16_t> weights_;  // by phase
  std::array<bool, kPhases> weighed_{};
};

// The weighted sum of pixels of up to four bytes, two bytes to a multiplication.
class WordMixer {
 public:
  void Add(const uint8_t* pixel, uint32_t weight) {
    uint32_t word = 0;
    std::memcpy(&word, pixel, sizeof word);
    even_ += (word & kEvenBytes) * weight;
    odd_ += ((word >> 8) & kEvenBytes) * weight;
  }
  void Store(uint8_t* pixel) const {
    const uint32_t word = ((even_ >> kWeightShift) & kEvenBytes) | (odd_ & ~kEvenBytes);
    std::memcpy(pixel, &word, sizeof word);
  }

 private:
  static constexpr uint32_t kEvenBytes = 0x00FF00FF;
  static constexpr uint32_t kHalves = kHalfWeight * 0x00010001;

  uint32_t even_ = kHalves;
  uint32_t odd_ = kHalves;
};

template <typename Channel>
bool FitsWord(int values) {
  return sizeof(Channel) == 1 && (values == 3 || values == 4);
}

// One pixel from the pixels of a row. May write a byte beyond it.
template <typename Channel>
[[gnu::always_inline]] inline void MixPixel(const uint8_t* row, const int32_t* indexes,
                                            const uint16_t* weights, int taps, int values,
                                            uint8_t* out) {
  if (FitsWord<Channel>(values)) {
    WordMixer mixer;
#pragma GCC unroll 4
    for (int tap = 0; tap < taps; ++tap)
      mixer.Add(row + static_cast<size_t>(indexes[tap]) * values, weights[tap]);
    return mixer.Store(out);
  }
  for (int i = 0; i < values; ++i) {
    const Channel* samples = reinterpret_cast<const Channel*>(row) + i;
    uint32_t sum = kHalfWeight;
    for (int tap = 0; tap < taps; ++tap)
      sum += samples[static_cast<size_t>(indexes[tap]) * values] * uint32_t{weights[tap]};
    reinterpret_cast<Channel*>(out)[i] = static_cast<Channel>(sum >> kWeightShift);
  }
}

#ifdef __SSE2__
// The weights of the taps of two pixels, each repeated for the four bytes of its pixel.
using PairWeights = std::array<uint16_t, 8>;

// Two pixels of four bytes from the pixels of a row, as MixPixel makes them: each byte is summed
// in a lane of 16 bits, which holds the sum as a half of WordMixer's word does.
[[gnu::always_inline]] inline void MixPixelPair(const uint8_t* row, const int32_t* indexes,
                                                const PairWeights* weights, int taps, int values,
                                                uint8_t* out) {
  const auto load = [&](int32_t index) {
    uint32_t word = 0;
    std::memcpy(&word, row + static_cast<size_t>(index) * values, sizeof word);
    return _mm_cvtsi32_si128(static_cast<int>(word));
  };
  const __m128i zero = _mm_setzero_si128();
  __m128i sums = _mm_set1_epi16(kHalfWeight);
#pragma GCC unroll 4
  for (int tap = 0; tap < taps; ++tap) {
    const __m128i pair = _mm_unpacklo_epi32(load(indexes[tap]), load(indexes[taps + tap]));
    const __m128i weight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights[tap].data()));
    sums = _mm_add_epi16(sums, _mm_mullo_epi16(_mm_unpacklo_epi8(pair, zero), weight));
  }
  const __m128i mixed = _mm_packus_epi16(_mm_srli_epi16(sums, kWeightShift), zero);
  const auto store = [](uint8_t* at, __m128i word) {
    const int bytes = _mm_cvtsi128_si32(word);
    std::memcpy(at, &bytes, sizeof bytes);
  };
  store(out, mixed);
  store(out + values, _mm_srli_si128(mixed, 4));
}
#endif

// Works a whole row at a time, with the columns' samples and weights worked out once.
template <typename Channel>
class UprightSampler final : public ImageSampler {
 public:
  UprightSampler(ImageRows& rows, const ImageSampling& sampling, const GxIRect& area)
      : rows_(rows),
        to_image_(sampling.to_image),
        origin_(sampling.origin),
        area_(area),
        across_(sampling, rows.width(), std::fabs(to_image_.a)),
        down_(sampling, rows.height(), std::fabs(to_image_.d)),
        columns_(static_cast<size_t>(area.Width()) * across_.taps()),
        column_weights_(columns_.size()),
        row_indexes_(down_.taps()),
        out_(area.Width() * rows.PixelBytes() + ImageRows::kSlack) {
    rows.Keep(down_.taps() + 1);
    PlaceColumns();
  }

  const uint8_t* Sample(int x, int y, int) override {
    repeated_ = row_ && y == y_;
    if (!repeated_) MakeRow(y);
    if (!gathered_) Gather();
    gathered_ = true;
    return row_ + (x - area_.x0) * rows_.PixelBytes();
  }
  bool Repeated() const override { return repeated_; }

  // The nearest samples of a row, a byte each, are looked up at once.
  bool SampleThrough(int x, int y, int count, const uint8_t* table, size_t bytes, uint8_t* out,
                     const uint8_t* last) override {
    if (!FindsNearest(1)) return false;
    if (!FindRow(y, count * bytes, out, last)) return true;
    if (!ascending_) {
      LookUpPixels<int32_t>(source_row_, Columns(x, count), table, bytes, out);
      return true;
    }
    if (first_pixels_.empty()) PlaceFirstPixels();
    LookUpRuns(x - area_.x0, x - area_.x0 + count, table, bytes, out);
    return true;
  }

  // Each pixel is moved as four bytes, of which the last then becomes alpha.
  bool SampleOpaque(int x, int y, int count, uint8_t* out, const uint8_t* last) override {
    constexpr size_t kIn = 3, kOut = 4;
    if (!FindsNearest(kIn)) return false;
    if (!FindRow(y, count * kOut, out, last)) return true;
    constexpr uint8_t kOpaqueBlack[] = {0, 0, 0, UINT8_MAX};
    uint32_t alpha = 0;
    std::memcpy(&alpha, kOpaqueBlack, sizeof alpha);
    for (const int32_t column : Columns(x, count)) {
      uint32_t pixel = 0;
      std::memcpy(&pixel, source_row_ + column * kIn, sizeof pixel);
      pixel |= alpha;
      std::memcpy(out, &pixel, sizeof pixel);
      out += kOut;
    }
    return true;
  }

 private:
  using Sum = std::conditional_t<sizeof(Channel) == 1, uint16_t, uint32_t>;

  // Where the samples are a piece of the image's row, there is no gathering to save.
  bool FindsNearest(size_t pixel_bytes) const {
    return down_.taps() == 1 && across_.taps() == 1 && !unscaled_ &&
           rows_.PixelBytes() == pixel_bytes && sizeof(Channel) == 1;
  }
  std::span<const int32_t> Columns(int x, int count) const {
    return std::span<const int32_t>(columns_).subspan(x - area_.x0, count);
  }
  // Takes the row of the image nearest row y; false where it is the last one again, and `out`
  // has the `bytes` of `last`.
  bool FindRow(int y, size_t bytes, uint8_t* out, const uint8_t* last) {
    repeated_ = row_ && y == y_;
    if (!repeated_) MakeRow(y);
    if (!last || !repeated_) return true;
    std::memcpy(out, last, bytes);
    return false;
  }

  // The nearest samples of the area's pixels, a byte each, are found as LookUpRuns finds them.
  void Gather() {
    if (!ascending_ || rows_.PixelBytes() != 1 || sizeof(Channel) != 1) {
      return GatherPixels<int32_t>(source_row_, columns_, rows_.PixelBytes(), out_.data());
    }
    if (first_pixels_.empty()) PlaceFirstPixels();
    LookUpRuns(0, area_.Width(), kByteValues.data(), 1, out_.data());
  }

  // Where the columns never go back, the pixels that eight samples in a row make up are next to
  // each other, and where those samples are alike, as most are in a bilevel image, the pixels
  // take one entry together. Pixels `begin` to `end` of the area are written.
  void LookUpRuns(int begin, int end, const uint8_t* table, size_t bytes, uint8_t* out) const {
    if (begin == end) return;
    if (bytes == 1)
      return LookUpRunsOf(begin, end, table, std::integral_constant<size_t, 1>(), out);
    if (bytes == sizeof(uint32_t))
      return LookUpRunsOf(begin, end, table, std::integral_constant<size_t, sizeof(uint32_t)>(),
                          out);
    LookUpRunsOf(begin, end, table, bytes, out);
  }

  [[gnu::always_inline]] void LookUpRunsOf(int begin, int end, const uint8_t* table, auto bytes,
                                           uint8_t* out) const {
    constexpr int32_t kBlock = sizeof(uint64_t);
    const int32_t limit = columns_[end - 1] + 1;  // no sample beyond is read
    const auto block_at = [&](int32_t column) { return BlockAt(source_row_ + column); };
    const int32_t* const columns = columns_.data();
    const uint8_t* const samples = source_row_;
    const auto look_up = [&](int from, int to) __attribute__((always_inline)) {
      for (; from < to; ++from, out += bytes)
        std::memcpy(out, table + samples[columns[from]] * bytes, bytes);
    };
    int pixel = begin;
    while (pixel < end && columns[pixel] + kBlock <= limit) {
      int32_t column = columns[pixel];
      const uint64_t block = block_at(column);
      const uint8_t sample = samples[column];
      if (block != sample * kEveryByte) {
        const int next = first_pixels_[column + kBlock];
        look_up(pixel, next);
        pixel = next;
        continue;
      }
      for (column += kBlock; column + kBlock <= limit && block_at(column) == block;)
        column += kBlock;
      const int next = std::min(end, first_pixels_[column]);
      FillPixels(table + sample * bytes, bytes, next - pixel, out);
      pixel = next;
    }
    look_up(pixel, end);
  }

  // Leaves `out` behind the pixels.
  [[gnu::always_inline]] static void FillPixels(const uint8_t* entry, auto bytes, int count,
                                                uint8_t*& out) {
    if constexpr (std::is_integral_v<decltype(bytes)>) {
      for (int i = 0; i < count; ++i, out += bytes) std::memcpy(out, entry, bytes);
    } else if constexpr (decltype(bytes)::value == 1) {
      std::memset(out, *entry, static_cast<size_t>(count));
      out += count;
    } else {
      std::array<uint8_t, bytes> copy;  // held apart from `out`, so that it is read once
      std::memcpy(copy.data(), entry, bytes);
      for (int i = 0; i < count; ++i, out += bytes) std::memcpy(out, copy.data(), bytes);
    }
  }

  // For each sample, the first pixel whose column is at or beyond it.
  void PlaceFirstPixels() {
    first_pixels_.resize(static_cast<size_t>(columns_.back()) + 2);
    int pixel = 0;
    for (size_t column = 0; column < first_pixels_.size(); ++column) {
      while (pixel < area_.Width() && static_cast<size_t>(columns_[pixel]) < column) ++pixel;
      first_pixels_[column] = pixel;
    }
  }

  void PlaceColumns() {
    const int taps = across_.taps();
    size_t at = 0;
    for (int x = area_.x0; x < area_.x1; ++x, at += taps) {
      const Position position = ToPosition((x + 0.5) * to_image_.a + to_image_.e, origin_.x);
      std::copy_n(across_.Place(position, &columns_[at]), taps, &column_weights_[at]);
    }
    const auto [first, last] = std::ranges::minmax(columns_);
    first_column_ = first;
    for (int32_t& index : columns_) index -= first;
    const auto breaks = [](int32_t a, int32_t b) { return b != a + 1; };
    unscaled_ = taps == 1 && std::ranges::adjacent_find(columns_, breaks) == columns_.end();
    ascending_ = taps == 1 && std::ranges::is_sorted(columns_);
    if (down_.taps() == 1) return;
    sums_.resize(static_cast<size_t>(last - first + 1) * rows_.values());
    mixed_.resize(sums_.size() + ImageRows::kSlack);
    if (rows_.values() == 1 && sizeof(Channel) == 1) PlaceRunsOfColumns();
#ifdef __SSE2__
    if (!FitsWord<Channel>(rows_.values())) return;
    pair_weights_.resize(static_cast<size_t>(area_.Width() / 2) * taps);
    for (size_t pair = 0; pair < pair_weights_.size() / taps; ++pair) {
      for (int tap = 0; tap < taps; ++tap) {
        PairWeights& weights = pair_weights_[pair * taps + tap];
        std::fill_n(weights.begin(), 4, column_weights_[2 * pair * taps + tap]);
        std::fill_n(weights.begin() + 4, 4, column_weights_[(2 * pair + 1) * taps + tap]);
      }
    }
#endif
  }

  // Where the pixels' first samples never go back, for each sample of a mixed row: the first pixel
  // whose first sample is at or beyond it, and the first whose last sample is.
  void PlaceRunsOfColumns() {
    const int taps = across_.taps(), width = area_.Width();
    const auto first_of = [&](int pixel) { return columns_[static_cast<size_t>(pixel) * taps]; };
    const auto last_of = [&](int pixel) {
      return columns_[static_cast<size_t>(pixel) * taps + taps - 1];
    };
    for (int pixel = 1; pixel < width; ++pixel) {
      if (first_of(pixel) < first_of(pixel - 1) || last_of(pixel) < last_of(pixel - 1)) return;
    }
    const size_t columns = sums_.size() + kRunBlock + 1;
    starting_pixels_.resize(columns);
    covering_pixels_.resize(columns);
    for (int column = 0, starting = 0, covering = 0; column < static_cast<int>(columns); ++column) {
      while (starting < width && first_of(starting) < column) ++starting;
      while (covering < width && last_of(covering) < column) ++covering;
      starting_pixels_[column] = starting;
      covering_pixels_[column] = covering;
    }
  }

  void MakeRow(int y) {
    y_ = y;
    const int32_t previous = row_indexes_[0];
    const uint16_t* const weights = down_.Place(
        ToPosition((y + 0.5) * to_image_.d + to_image_.f, origin_.y), row_indexes_.data());
    if (down_.taps() > 1) {
      MixRows(weights);
      MixColumns();
    } else if (!row_ || row_indexes_[0] != previous) {
      source_row_ = SourceRow(0);
      gathered_ = unscaled_;  // the columns are gathered when they are asked for
    } else {
      repeated_ = true;
    }
    row_ = unscaled_ ? source_row_ : out_.data();
  }

  const uint8_t* SourceRow(int tap) {
    return rows_.Row(row_indexes_[tap]) + first_column_ * rows_.PixelBytes();
  }

  void MixRows(const uint16_t* weights) {
    const size_t count = sums_.size();
    Sum* const __restrict sums = sums_.data();
    Channel* const __restrict mixed = mixed_.data();
    // Rows that take no share of the pixel add nothing, and are left out.
    int first = 0, last = down_.taps() - 1;
    while (first < last && weights[first] == 0) ++first;
    while (last > first && weights[last] == 0) --last;
    for (int tap = first; tap <= last; ++tap) {
      const auto* const __restrict row = reinterpret_cast<const Channel*>(SourceRow(tap));
      const Sum weight = weights[tap];
      if (tap == first && tap == last) {
        for (size_t i = 0; i < count; ++i)
          mixed[i] =
              static_cast<Channel>(static_cast<Sum>(kHalfWeight + row[i] * weight) >> kWeightShift);
      } else if (tap == first) {
        for (size_t i = 0; i < count; ++i)
          sums[i] = static_cast<Sum>(kHalfWeight + row[i] * weight);
      } else if (tap < last) {
        for (size_t i = 0; i < count; ++i) sums[i] = static_cast<Sum>(sums[i] + row[i] * weight);
      } else {
        for (size_t i = 0; i < count; ++i)
          mixed[i] =
              static_cast<Channel>(static_cast<Sum>(sums[i] + row[i] * weight) >> kWeightShift);
      }
    }
  }

  // The usual counts get loops of their own, in which they are constants.
  void MixColumns() {
    const int taps = across_.taps(), values = rows_.values();
    if (sizeof(Channel) == 1 && !starting_pixels_.empty()) {
      if (taps == 2) return MixRunsOfColumns(2);
      if (taps == 3) return MixRunsOfColumns(3);
      return MixRunsOfColumns(taps);
    }
    if (taps == 2 && values == 1) return MixColumns(2, 1);
    if (taps == 2 && values == 3) return MixColumns(2, 3);
    if (taps == 2 && values == 4) return MixColumns(2, 4);
    if (taps == 3 && values == 1) return MixColumns(3, 1);
    if (taps == 3 && values == 3) return MixColumns(3, 3);
    if (taps == 3 && values == 4) return MixColumns(3, 4);
    if (values == 1) return MixColumns(taps, 1);
    MixColumns(taps, values);
  }

  [[gnu::always_inline]] void MixColumns(int taps, int values) {
    const auto* const row = reinterpret_cast<const uint8_t*>(mixed_.data());
    const int32_t* indexes = columns_.data();
    const uint16_t* weights = column_weights_.data();
    uint8_t* out = out_.data();
    int left = area_.Width();
#ifdef __SSE2__
    if (FitsWord<Channel>(values)) {
      for (const PairWeights* pair = pair_weights_.data(); left >= 2;
           left -= 2, indexes += 2 * taps, weights += 2 * taps, pair += taps) {
        MixPixelPair(row, indexes, pair, taps, values, out);
        out += 2 * values;
      }
    }
#endif
    for (; left > 0; --left, indexes += taps, weights += taps) {
      MixPixel<Channel>(row, indexes, weights, taps, values, out);
      out += values * sizeof(Channel);
    }
  }

  // A pixel of a byte whose samples are all alike takes their value, as their weights add up to a
  // whole; in a bilevel image most are, and runs of them are found eight samples at a time.
  [[gnu::always_inline]] void MixRunsOfColumns(int taps) {
    const auto* const row = reinterpret_cast<const uint8_t*>(mixed_.data());
    const auto size = static_cast<int32_t>(sums_.size());
    const int width = area_.Width();
    uint8_t* const out = out_.data();
    const auto mix = [&](int from, int to) __attribute__((always_inline)) {
      for (int pixel = from; pixel < to; ++pixel) {
        const size_t at = static_cast<size_t>(pixel) * taps;
        MixPixel<uint8_t>(row, &columns_[at], &column_weights_[at], taps, 1, out + pixel);
      }
    };
    int pixel = 0;
    while (pixel < width) {
      const int32_t column = columns_[static_cast<size_t>(pixel) * taps];
      if (column + kRunBlock > size) break;
      const uint64_t block = BlockAt(row + column);
      if (block == row[column] * kEveryByte) {
        int32_t end = column + kRunBlock;
        while (end + kRunBlock <= size && BlockAt(row + end) == block) end += kRunBlock;
        if (const int next = covering_pixels_[end]; next > pixel) {
          std::memset(out + pixel, row[column], static_cast<size_t>(next - pixel));
          pixel = next;
          continue;
        }
      }
      const int next = std::max(pixel + 1, starting_pixels_[column + kRunBlock]);
      mix(pixel, next);
      pixel = next;
    }
    mix(pixel, width);
  }

  static constexpr int32_t kRunBlock = sizeof(uint64_t);

  ImageRows& rows_;
  const GxMatrix to_image_;
  const GxIPt origin_;
  const GxIRect area_;
  AxisKernel across_;
  AxisKernel down_;
  std::vector<int32_t> columns_;  // counted from `first_column_`
  std::vector<uint16_t> column_weights_;
#ifdef __SSE2__
  std::vector<PairWeights> pair_weights_;  // of the pixels two by two, where they fit a word
#endif
  std::vector<int32_t> row_indexes_;
  int32_t first_column_ = 0;
  bool unscaled_ = false;             // the row is a piece of the image's own
  bool ascending_ = false;            // of one tap, and never going back
  std::vector<int> first_pixels_;     // by column, where they ascend; made when first wanted
  std::vector<int> starting_pixels_;  // by column of a mixed row of bytes, where pixels ascend
  std::vector<int> covering_pixels_;
  std::vector<Sum> sums_;
  std::vector<Channel> mixed_;
  std::vector<uint8_t> out_;
  const uint8_t* row_ = nullptr;
  const uint8_t* source_row_ = nullptr;  // of the image, where a row of it is the nearest
  bool gathered_ = true;                 // out_ holds the samples of source_row_ that row_ needs
  int y_ = 0;
  bool repeated_ = false;
};

// Works a pixel at a time, on the whole image.
template <typename Channel>
class SlantedSampler final : public ImageSampler {
 public:
  SlantedSampler(ImageRows& rows, const ImageSampling& sampling, const GxIRect& area)
      : rows_(rows),
        to_image_(sampling.to_image),
        origin_(sampling.origin),
        across_(sampling, rows.width(), Scale(to_image_.a, to_image_.c)),
        down_(sampling, rows.height(), Scale(to_image_.b, to_image_.d)),
        columns_(across_.taps()),
        row_indexes_(down_.taps()),
        mixed_(down_.taps() * rows.PixelBytes() + ImageRows::kSlack),
        out_(area.Width() * rows.PixelBytes() + ImageRows::kSlack) {
    rows.Keep(rows.height());
  }

  // The usual sizes of a pixel get loops of their own.
  const uint8_t* Sample(int x, int y, int count) override {
    const size_t bytes = rows_.PixelBytes();
    if (across_.taps() == 2 && down_.taps() == 2 && FitsWord<Channel>(rows_.values()))
      Walk(x, y, count, [this](Position u, Position v, uint8_t* out) { MixFour(u, v, out); });
    else if (down_.taps() > 1)
      Walk(x, y, count, [this](Position u, Position v, uint8_t* out) { Mix(u, v, out); });
    else if (bytes == 1)
      Pick(x, y, count, std::integral_constant<size_t, 1>());
    else if (bytes == 3 || bytes == 4)
      Pick(x, y, count, std::integral_constant<size_t, 4>());
    else
      Pick(x, y, count, bytes);
    return out_.data();
  }

 private:
  // Both axes share the limit on the kernel's area.
  double Scale(double per_x, double per_y) const {
    const double area = std::hypot(to_image_.a, to_image_.c) * std::hypot(to_image_.b, to_image_.d);
    return std::hypot(per_x, per_y) * std::sqrt(std::min(1.0, kScaleLimit / area));
  }

  template <typename Visit>
  void Walk(int x, int y, int count, Visit visit) {
    static constexpr double kLongestStep = 1 << 16;
    const auto to_step = [](double samples) {
      return RoundCast<Position>(std::clamp(samples, -kLongestStep, kLongestStep) *
                                 (1 << kPositionShift));
    };
    const GxPoint start = to_image_.Transform({x + 0.5, y + 0.5});
    const Position step_u = across_.Reduced(to_step(to_image_.a));
    const Position step_v = down_.Reduced(to_step(to_image_.b));
    const size_t bytes = rows_.PixelBytes();
    uint8_t* out = out_.data();
    Position u = across_.Reduced(ToPosition(start.x, origin_.x));
    Position v = down_.Reduced(ToPosition(start.y, origin_.y));
    for (; count > 0; --count) {
      visit(u, v, out);
      u = across_.Advanced(u, step_u);
      v = down_.Advanced(v, step_v);
      out += bytes;
    }
  }

  void Pick(int x, int y, int count, auto copied_bytes) {
    Walk(x, y, count, [=, this, bytes = rows_.PixelBytes()](Position u, Position v, uint8_t* out) {
      std::memcpy(out, rows_.Row(down_.Nearest(v)) + across_.Nearest(u) * bytes, copied_bytes);
    });
  }

  [[gnu::always_inline]] void MixFour(Position u, Position v, uint8_t* out) {
    const auto columns = across_.Between(u), lines = down_.Between(v);
    const size_t left = columns.first * rows_.PixelBytes(),
                 right = columns.second * rows_.PixelBytes();
    const uint8_t *const upper = rows_.Row(lines.first), *const lower = rows_.Row(lines.second);
    const uint32_t lower_right = (columns.second_weight * lines.second_weight) >> kWeightShift;
    WordMixer mixer;
    mixer.Add(upper + left,
              kWholeWeight - columns.second_weight - lines.second_weight + lower_right);
    mixer.Add(upper + right, columns.second_weight - lower_right);
    mixer.Add(lower + left, lines.second_weight - lower_right);
    mixer.Add(lower + right, lower_right);
    mixer.Store(out);
  }

  // Mixes along each row, then mixes the results as though they were a row.
  void Mix(Position u, Position v, uint8_t* out) {
    const uint16_t* const column_weights = across_.Place(u, columns_.data());
    const uint16_t* const row_weights = down_.Place(v, row_indexes_.data());
    const int values = rows_.values();
    for (int tap = 0; tap < down_.taps(); ++tap) {
      const uint8_t* row = rows_.Row(std::exchange(row_indexes_[tap], tap));
      MixPixel<Channel>(row, columns_.data(), column_weights, across_.taps(), values,
                        &mixed_[tap * rows_.PixelBytes()]);
    }
    MixPixel<Channel>(mixed_.data(), row_indexes_.data(), row_weights, down_.taps(), values, out);
  }

  ImageRows& rows_;
  const GxMatrix to_image_;
  const GxIPt origin_;
  AxisKernel across_;
  AxisKernel down_;
  std::vector<int32_t> columns_;
  std::vector<int32_t> row_indexes_;
  std::vector<uint8_t> mixed_;
  std::vector<uint8_t> out_;
};

template <typename Channel>
std::unique_ptr<ImageSampler> NewSampler(ImageRows& rows, const ImageSampling& sampling,
                                         const GxIRect& area) {
  if (sampling.IsUpright()) return std::make_unique<UprightSampler<Channel>>(rows, sampling, area);
  return std::make_unique<SlantedSampler<Channel>>(rows, sampling, area);
}

}  // namespace

std::unique_ptr<ImageSampler> ImageSampler::New(ImageRows& rows, const ImageSampling& sampling,
                                                const GxIRect& area) {
  return rows.IsWide() ? NewSampler<uint16_t>(rows, sampling, area)
                       : NewSampler<uint8_t>(rows, sampling, area);
}

}  // namespace veltrip
