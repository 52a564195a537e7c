/*
 * Turns the ranges collected in a CMap dictionary into sorted tables, and looks up character codes
 * in them. PSTYPE0_CompileCMap must run first, while the CMap is the current dictionary; it leaves
 * the tables attached to the CodeMap entry. PSTYPE0_LookupCode fetches them from there and, if
 * they have no match, goes on to the CMap named by .usesmap. Codes of different byte lengths are
 * kept apart throughout.
 */
#include "ps/font/ps_code_map.h"

#include <algorithm>
#include <array>
#include <vector>

#include "font/code_map.h"

namespace veltrip {
namespace {

// The limit also ends a chain of CMaps that leads back to itself.
constexpr int kMaxUsedMaps = 32;

// It is attached to an empty dictionary, which copies of the CMap share and no program can forge.
class PsCodeMap final : public Generic {
  GCO_CLASS(PsCodeMap, Generic);

 public:
  // Each value of `codespace` is [low high], and of `ranges` [low high destination font].
  PsCodeMap(const PsDict& codespace, const PsDict& ranges) {
    for (const PsDictEntry& entry : codespace.Entries())
      codespace_.push_back(
          {Code(entry.value.At(0)), Code(entry.value.At(1)), LengthOf(entry.value)});
    // Find takes the first codespace range that fits, so a shorter code is preferred to a longer
    // one. Ranges of equal length keep their order.
    std::ranges::stable_sort(codespace_, {}, &CodespaceRange::length);
    for (const PsDictEntry& entry : ranges.Entries()) AddRange(entry.value);
    for (std::vector<Range>& group : ranges_) Order(group);
  }

  std::optional<PsCodeMatch> Find(std::string_view bytes) const {
    const auto space = std::ranges::find_if(codespace_, [&](const CodespaceRange& range) {
      return range.MatchingBytes(bytes) == range.length;
    });
    if (space == codespace_.end()) return std::nullopt;
    // The codespace range settles how many bytes belong to the code, and just the ranges of that
    // length are searched.
    const uint32_t code = CodeValue(bytes.substr(0, space->length));
    const Range* range = FindRange(ranges_[space->length - 1], code);
    if (!range) return std::nullopt;
    PsCodeMatch match = {space->length, range->font_index};
    // For a range from 0x20 with destination 100, code 0x25 gives 100 + 5 = 105.
    if (range->destination) match.value = *range->destination + (code - range->low);
    return match;
  }

 private:
  struct Range {
    uint32_t low = 0;
    uint32_t high = 0;
    std::optional<uint32_t> destination;
    int32_t font_index = 0;
    size_t rank = 0;     // of overlapping ranges the lowest wins
    uint32_t reach = 0;  // the highest code of this range and all those before it
  };

  static uint32_t Code(const PsObject& string) { return CodeValue(AsText(string.AsString())); }

  static size_t LengthOf(const PsObject& entry) {
    const size_t length = entry.At(0).Length();
    // The length less one serves as an array index, so a zero here would wrap.
    if (length == 0 || length > kMaxCodeLength) ERR_Raise(PSE::rangecheck);
    return length;
  }

  void AddRange(const PsObject& entry) {
    // <20> and <0020> have the same value but go to different groups, so they cannot match each
    // other.
    std::vector<Range>& group = ranges_[LengthOf(entry) - 1];
    Range range = {Code(entry.At(0)), Code(entry.At(1)), std::nullopt, entry.At(3).AsInt(),
                   group.size()};
    const PsObject& destination = entry.At(2);
    if (destination.IsInteger()) range.destination = destination.AsInt();
    if (destination.IsString()) range.destination = Code(destination);
    group.push_back(range);
  }

  // Sorting by `low` allows a binary search, and `reach` tells it when to stop. The ranges 10-50,
  // 20-25 and 60-70 get the reaches 50, 50 and 70.
  static void Order(std::vector<Range>& group) {
    std::ranges::sort(group, {}, &Range::low);
    uint32_t reach = 0;
    for (Range& range : group) range.reach = reach = std::max(reach, range.high);
  }

  // Starts at the last range whose `low` is not above the code and walks back. In that example
  // code 30 misses 20-25, whose reach of 50 says to go on, and then hits 10-50. The walk continues
  // after a hit, as an earlier range may have a better rank.
  static const Range* FindRange(const std::vector<Range>& group, uint32_t code) {
    const Range* best = nullptr;
    for (auto at = std::ranges::upper_bound(group, code, {}, &Range::low);
         at != group.begin() && (--at)->reach >= code;) {
      if (at->high >= code && (!best || at->rank < best->rank)) best = &*at;
    }
    return best;
  }

  std::vector<CodespaceRange> codespace_;
  std::array<std::vector<Range>, kMaxCodeLength> ranges_;  // by code length, less one
};

const PsDict& LoadDict(PsiContext& ctx, std::string_view key) {
  const PsObject* value = ctx.dicts.Load(key);
  if (!value) ERR_Raise(PSE::undefined);
  return value->AsDict();
}

}  // namespace

void PSTYPE0_CompileCMap(PsiContext& ctx) {
  LoadDict(ctx, ".nrange");  // must be there, though unmapped codes never consult it
  // Compiling comes before the Put, so an error in a range leaves CodeMap undefined.
  Ref<PsCodeMap> compiled = Make<PsCodeMap>(LoadDict(ctx, ".space"), LoadDict(ctx, ".range"));
  const PsObject holder = ctx.vm.NewDict();
  holder.AsDict().SetAttached(std::move(compiled), PsDict::Attachment::kLasting);
  ctx.dicts.Current().Put("CodeMap", holder);
}

std::optional<PsCodeMatch> PSTYPE0_LookupCode(const PsDict& cmap, std::string_view bytes) {
  const PsDict* current = &cmap;
  for (int depth = 0; current; current = current->GetDict(".usesmap"), ++depth) {
    const PsObject* holder = current->Find("CodeMap");
    const auto* compiled =
        holder && holder->IsDict() ? Cast<PsCodeMap>(holder->AsDict().GetAttached()) : nullptr;
    // A CodeMap entry without compiled tables attached is rejected just like a missing one.
    if (!compiled || depth == kMaxUsedMaps) ERR_Raise(PSE::invalidfont);
    // The first match ends the search, so a CMap's own ranges take precedence over those of the
    // CMaps it uses.
    if (const std::optional<PsCodeMatch> match = compiled->Find(bytes)) return match;
  }
  return std::nullopt;
}

}  // namespace veltrip
