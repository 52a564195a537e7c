#include "color/profile_bounds.h"

#include <algorithm>

#include "runtime/bytes.h"
#include "runtime/error.h"
#include "runtime/format.h"

namespace veltrip {
namespace {

constexpr size_t kHeaderSize = 128;
constexpr size_t kTagEntrySize = 12;
// The engine reads no more tags than this.
constexpr uint32_t kMostTags = 100;
constexpr size_t kMostGridDimensions = 16;
// Above any table that is refused, so that a product of grid points cannot overflow.
constexpr uint64_t kEntriesCap = uint64_t{1} << 48;

constexpr uint32_t Signature(std::string_view four) {
  uint32_t value = 0;
  for (const char c : four) value = value << 8 | static_cast<uint8_t>(c);
  return value;
}

// Reads within the profile; what lies outside it reads as 0.
class ProfileReader {
 public:
  explicit ProfileReader(std::span<const uint8_t> data) : data_(data) {}

  template <std::integral T>
  T At(uint64_t offset) const {
    if (offset > data_.size() || data_.size() - offset < sizeof(T)) return 0;
    return LoadBigEndian<T>(data_.data() + offset);
  }

  // The entries of a grid of `inputs` dimensions, whose points along each are bytes at `points`,
  // and of `outputs` values at each point.
  uint64_t GridEntries(uint64_t points, int inputs, int outputs) const {
    uint64_t entries = static_cast<uint64_t>(outputs);
    for (int i = 0; i < std::min<int>(inputs, kMostGridDimensions); ++i)
      entries = std::min(entries * At<uint8_t>(points + i), kEntriesCap);
    return entries;
  }

 private:
  std::span<const uint8_t> data_;
};

struct TableCost {
  uint64_t entries = 0;
  uint64_t bytes = 0;
};

// The grid of a lookup table of the first version: one number of points for all dimensions.
TableCost LegacyTableCost(const ProfileReader& profile, uint64_t tag) {
  const int inputs = profile.At<uint8_t>(tag + 8);
  const int outputs = profile.At<uint8_t>(tag + 9);
  const uint64_t points = profile.At<uint8_t>(tag + 10);
  uint64_t entries = outputs;
  for (int i = 0; i < inputs; ++i) entries = std::min(entries * points, kEntriesCap);
  return {entries, entries * sizeof(uint16_t)};
}

// The grid of an A-to-B or B-to-A table, whose offset from the tag is at byte 24.
TableCost StagedTableCost(const ProfileReader& profile, uint64_t tag) {
  const uint32_t grid = profile.At<uint32_t>(tag + 24);
  if (grid == 0) return {};
  const uint64_t entries =
      profile.GridEntries(tag + grid, profile.At<uint8_t>(tag + 8), profile.At<uint8_t>(tag + 9));
  return {entries, entries * sizeof(uint16_t)};
}

// The grids among the elements of a floating-point table, which the engine keeps as floats.
TableCost ElementsCost(const ProfileReader& profile, uint64_t tag) {
  constexpr uint32_t kGridElement = Signature("clut");
  const uint32_t count = std::min(profile.At<uint32_t>(tag + 12), kMostTags);
  TableCost cost;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t element = tag + profile.At<uint32_t>(tag + 16 + 8 * uint64_t{i});
    if (profile.At<uint32_t>(element) != kGridElement) continue;
    const uint64_t entries = profile.GridEntries(element + 12, profile.At<uint16_t>(element + 8),
                                                 profile.At<uint16_t>(element + 10));
    cost.entries = std::min(cost.entries + entries, kEntriesCap);
    cost.bytes = cost.entries * sizeof(float);
  }
  return cost;
}

TableCost CostOfTag(const ProfileReader& profile, uint64_t tag) {
  switch (profile.At<uint32_t>(tag)) {
    case Signature("mft1"):
    case Signature("mft2"):
      return LegacyTableCost(profile, tag);
    case Signature("mAB "):
    case Signature("mBA "):
      return StagedTableCost(profile, tag);
    case Signature("mpet"):
      return ElementsCost(profile, tag);
    default:
      return {};
  }
}

}  // namespace

std::optional<std::string> ProfileRefusal(std::span<const uint8_t> data) {
  if (data.size() > kMaxProfileSize)
    return Format("it holds %llu bytes, more than %llu", uint64_t{data.size()},
                  uint64_t{kMaxProfileSize});
  const ProfileReader profile(data);
  const size_t table = kHeaderSize + sizeof(uint32_t);
  const uint64_t room = data.size() < table ? 0 : (data.size() - table) / kTagEntrySize;
  const uint64_t tags = std::min<uint64_t>({profile.At<uint32_t>(kHeaderSize), kMostTags, room});
  for (uint64_t i = 0; i < tags; ++i) {
    const uint64_t entry = table + i * kTagEntrySize;
    const TableCost cost = CostOfTag(profile, profile.At<uint32_t>(entry + 4));
    if (cost.bytes > kMaxProfileTableBytes) {
      const std::string_view name = AsText(data.subspan(entry, 4));
      return Format("its table %s of %llu entries would take more than %llu bytes", name,
                    cost.entries, kMaxProfileTableBytes);
    }
  }
  return std::nullopt;
}

bool AcceptsDocumentProfile(std::span<const uint8_t> data) {
  const std::optional<std::string> refusal = ProfileRefusal(data);
  if (refusal) rt_Warningf("ICC profile refused: %s", *refusal);
  return !refusal;
}

}  // namespace veltrip
