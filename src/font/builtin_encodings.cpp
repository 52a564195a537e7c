#include "font/builtin_encodings.h"

#include <algorithm>
#include <array>

#include "font/glyph_list.h"
#include "runtime/error.h"

namespace veltrip {
namespace {

#include "font/tables/encodings.inc"

// The positions of a list's names in the order of the names, and among equal names in their own
// order, so that the first found is the first in the list. Empty names are left out.
template <size_t kSize>
struct NameOrder {
  std::array<uint16_t, kSize> positions{};
  size_t count = 0;

  std::span<const uint16_t> Positions() const { return std::span(positions).first(count); }
};

template <size_t kSize>
constexpr NameOrder<kSize> OrderByName(std::span<const std::string_view, kSize> list) {
  NameOrder<kSize> order;
  for (size_t position = 0; position < kSize; ++position) {
    if (!list[position].empty()) order.positions[order.count++] = static_cast<uint16_t>(position);
  }
  std::sort(order.positions.begin(), order.positions.begin() + order.count,
            [&](uint16_t a, uint16_t b) { return list[a] != list[b] ? list[a] < list[b] : a < b; });
  return order;
}

constexpr const BuiltInEncoding& EncodingOf(EncodingNumber number) {
  return kEncodings[static_cast<int>(number) - static_cast<int>(EncodingNumber::kStandard)];
}

// The lists that are searched by name, each sorted in a constant expression of its own, which
// keeps within the bounds that compilers set to those.
constexpr auto kFullStandardOrder = OrderByName(std::span(kFullStandardEncoding));
constexpr auto kMacRomanOrder =
    OrderByName(std::span(EncodingOf(EncodingNumber::kMacRoman).glyph_names));
constexpr auto kMacExpertOrder =
    OrderByName(std::span(EncodingOf(EncodingNumber::kMacExpert).glyph_names));
constexpr auto kSymbolOrder =
    OrderByName(std::span(EncodingOf(EncodingNumber::kSymbol).glyph_names));
constexpr auto kZapfDingbatsOrder =
    OrderByName(std::span(EncodingOf(EncodingNumber::kZapfDingbats).glyph_names));

// A list of names with its order, searched by halves.
struct NameList {
  std::span<const std::string_view> names;
  std::span<const uint16_t> order;
};

template <size_t kSize>
NameList ListOf(EncodingNumber number, const NameOrder<kSize>& order) {
  return {EncodingOf(number).glyph_names, order.Positions()};
}

// FullStandardEncoding for the Latin text encodings, otherwise the encoding itself.
NameList ReferenceList(EncodingNumber number) {
  using enum EncodingNumber;
  if (number == kMacExpert) return ListOf(number, kMacExpertOrder);
  if (number == kSymbol) return ListOf(number, kSymbolOrder);
  if (number == kZapfDingbats) return ListOf(number, kZapfDingbatsOrder);
  return {kFullStandardEncoding, kFullStandardOrder.Positions()};
}

std::optional<size_t> Position(const NameList& list, std::string_view name) {
  const auto found = std::ranges::lower_bound(
      list.order, name, {}, [&](uint16_t position) { return list.names[position]; });
  if (name.empty() || found == list.order.end() || list.names[*found] != name) return std::nullopt;
  return *found;
}

std::optional<size_t> PositionOrAlternate(const NameList& list, std::string_view name) {
  if (const auto position = Position(list, name)) return position;
  for (const std::string_view alternate : StdFont_GlyphAlternates(name)) {
    if (const auto position = Position(list, alternate)) return position;
  }
  return std::nullopt;
}

}  // namespace

const BuiltInEncoding& BuiltInEncoding::Get(EncodingNumber number) {
  RT_ASSERT(IsBuiltIn(number));
  return EncodingOf(number);
}

std::span<const std::string_view> FullStandardEncoding() { return kFullStandardEncoding; }

std::optional<ReferenceGlyph> FindReferenceGlyph(EncodingNumber number, std::string_view name) {
  const NameList list = ReferenceList(number);
  const auto position = PositionOrAlternate(list, name);
  if (!position) return std::nullopt;
  return ReferenceGlyph{static_cast<uint16_t>(*position),
                        StdFont_GlyphNameToUnicode(list.names[*position])};
}

int StdFont_MacRomanCode(std::string_view name) {
  return static_cast<int>(
      PositionOrAlternate(ListOf(EncodingNumber::kMacRoman, kMacRomanOrder), name).value_or(0));
}

}  // namespace veltrip
