#include "font/code_map.h"

#include <algorithm>
#include <map>
#include <utility>

#include "runtime/error.h"

namespace veltrip {
namespace {

constexpr size_t kMaxCodespaceRanges = 256;
constexpr size_t kMaxValueRanges = 1 << 20;
constexpr uint32_t kByteMask = 0xFF;

// Keeps of each range what no later one covers.
std::vector<ValueRange> WithoutOverlaps(const std::vector<ValueRange>& ranges) {
  std::map<uint32_t, ValueRange> by_low;
  const auto split_before = [&](uint32_t code) {
    auto next = by_low.lower_bound(code);
    if (next == by_low.begin()) return next;
    ValueRange& head = std::prev(next)->second;
    if (head.high < code) return next;
    ValueRange tail = head;
    tail.value = head.ValueOf(code);
    tail.low = code;
    head.high = code - 1;
    return by_low.emplace_hint(next, code, tail);
  };
  for (const ValueRange& range : ranges) {
    if (range.high != UINT32_MAX) split_before(range.high + 1);
    const auto first = split_before(range.low);
    by_low.erase(first, by_low.upper_bound(range.high));
    by_low.emplace(range.low, range);
  }
  std::vector<ValueRange> result;
  result.reserve(by_low.size());
  for (const auto& entry : by_low) result.push_back(entry.second);
  return result;
}

void OrderRanges(std::vector<ValueRange>& ranges) {
  std::vector<ValueRange> sorted = ranges;
  std::ranges::stable_sort(sorted, {}, &ValueRange::low);
  const auto overlap = [](const ValueRange& a, const ValueRange& b) { return a.high >= b.low; };
  const bool disjoint = std::ranges::adjacent_find(sorted, overlap) == sorted.end();
  ranges = disjoint ? std::move(sorted) : WithoutOverlaps(ranges);
}

}  // namespace

uint32_t CodeValue(std::string_view code) {
  uint32_t value = 0;
  for (const char byte : code) value = value << 8 | static_cast<uint8_t>(byte);
  return value;
}

size_t CodespaceRange::MatchingBytes(std::string_view input) const {
  size_t count = 0;
  for (; count < length && count < input.size(); ++count) {
    const size_t shift = 8 * (length - 1 - count);
    const auto byte = static_cast<uint8_t>(input[count]);
    if (byte < (low >> shift & kByteMask) || byte > (high >> shift & kByteMask)) break;
  }
  return count;
}

void CodeMapBlock::AddCodespace(const CodespaceRange& range) {
  if (codespace.size() == kMaxCodespaceRanges) ERR_Raise(Error::LimitCheck);
  codespace.push_back(range);
}

void CodeMapBlock::AddRange(size_t code_length, const ValueRange& range) {
  std::vector<ValueRange>& ranges = value_ranges[code_length - 1];
  if (ranges.size() == kMaxValueRanges) ERR_Raise(Error::LimitCheck);
  if (range.low <= range.high) ranges.push_back(range);
}

void CodeMapBlock::Inherit(std::shared_ptr<const CodeMapBlock> base) {
  parent = std::move(base);
  if (!parent->codespace.empty()) codespace = parent->codespace;
  if (!parent->notdef_ranges.empty()) notdef_ranges = parent->notdef_ranges;
}

void CodeMapBlock::Seal() {
  // Many ToUnicode CMaps declare two-byte codes and then map single bytes.
  if (!HasCodesOfLength(1) && !value_ranges[0].empty() && value_ranges[1].empty() && !parent)
    codespace = {{0, kByteMask, 1}};
  uniform_length_ = codespace.empty() ? kUnitSize : codespace.front().length;
  for (const CodespaceRange& range : codespace) {
    if (range.length != uniform_length_) uniform_length_ = 0;
  }
  SplitIntoRows();
  for (std::vector<ValueRange>& ranges : value_ranges) OrderRanges(ranges);
  if (HasCodesOfLength(1) || !value_ranges[0].empty()) FillSingleByteMap();
}

bool CodeMapBlock::HasCodesOfLength(size_t length) const {
  return std::ranges::find(codespace, length, &CodespaceRange::length) != codespace.end();
}

// Where only some second bytes make a code, a range over several first bytes skips the others.
bool CodeMapBlock::IsRowByRow(const ValueRange& range) const {
  if (range.low >> 8 == range.high >> 8 || (range.low & kByteMask) > (range.high & kByteMask))
    return false;
  const auto admits_all = [&](const CodespaceRange& space) {
    return space.length == 2 && space.low <= range.low && range.low <= space.high &&
           (space.low & kByteMask) == 0 && (space.high & kByteMask) == kByteMask;
  };
  return HasCodesOfLength(2) && std::ranges::none_of(codespace, admits_all);
}

void CodeMapBlock::SplitIntoRows() {
  for (const ValueRange& range : std::exchange(value_ranges[1], {})) {
    if (!IsRowByRow(range)) {
      AddRange(2, range);
      continue;
    }
    const uint32_t width = (range.high & kByteMask) - (range.low & kByteMask) + 1;
    for (ValueRange row = range; row.low <= range.high; row.low += kEncodingSize) {
      row.high = row.low + width - 1;
      AddRange(2, row);
      row.value += width;
    }
  }
}

void CodeMapBlock::FillSingleByteMap() {
  CodeTable table{};
  const auto for_each_byte = [](const ValueRange& range, auto visit) {
    for (uint32_t code = range.low; code <= std::min(range.high, kByteMask); ++code) visit(code);
  };
  for (const ValueRange& range : notdef_ranges)
    for_each_byte(range, [&](uint32_t code) { table[code] = range.value; });
  const auto overlay = [&](const std::optional<CodeTable>& values) {
    for (int code = 0; values && code < kEncodingSize; ++code) {
      if ((*values)[code] != 0) table[code] = (*values)[code];
    }
  };
  if (parent) overlay(parent->single_byte_map);
  for (const ValueRange& range : value_ranges[0]) {
    for_each_byte(range, [&](uint32_t code) {
      table[code] = range.prefix_length == 0 ? range.ValueOf(code) : 0;
    });
  }
  overlay(single_byte_map);
  single_byte_map = table;
}

size_t CodeMapBlock::CodeLength(std::string_view input) const {
  if (uniform_length_ != 0) return uniform_length_;
  // An invalid code is as long as the codes that it resembles most.
  size_t best_match = 0;
  size_t length = 1;
  for (const CodespaceRange& range : codespace) {
    const size_t match = range.MatchingBytes(input);
    if (match == range.length) return match;
    if (match > best_match) {
      best_match = match;
      length = range.length;
    }
  }
  return best_match == 0 && !HasCodesOfLength(1) ? kUnitSize : length;
}

const ValueRange* CodeMapBlock::FindRange(uint32_t code, size_t length) const {
  const std::vector<ValueRange>& ranges = value_ranges[length - 1];
  const auto range = std::ranges::lower_bound(ranges, code, {}, &ValueRange::high);
  return range != ranges.end() && range->low <= code ? &*range : nullptr;
}

void CodeMapBlock::AppendValue(uint32_t code, size_t length, UnitOrder order,
                               std::string& output) const {
  if (length == 1 && single_byte_map && (*single_byte_map)[code] != 0)
    return AppendUnit(output, (*single_byte_map)[code], order);
  for (const CodeMapBlock* block = this; block; block = block->parent.get()) {
    if (const ValueRange* range = block->FindRange(code, length)) {
      for (const char16_t unit : block->Prefix(*range)) AppendUnit(output, unit, order);
      return AppendUnit(output, range->ValueOf(code), order);
    }
  }
  AppendUnit(output, notdef_ranges.empty() ? kUnmapped : notdef_ranges.front().value, order);
}

void CodeMapBlock::Convert(std::string_view input, UnitOrder input_order, UnitOrder output_order,
                           std::string& output) const {
  const bool native_input = input_order == UnitOrder::kNative;
  while (!input.empty()) {
    const size_t length = native_input ? kUnitSize : CodeLength(input);
    if (length > input.size()) break;
    const uint32_t code =
        native_input ? ReadUnit(input, input_order) : CodeValue(input.substr(0, length));
    AppendValue(code, length, output_order, output);
    input.remove_prefix(length);
  }
}

std::u16string CodeMapBlock::FindMultiUnit(uint32_t code) const {
  for (size_t length = 1; length <= kMaxCodeLength; ++length) {
    const ValueRange* range = FindRange(code, length);
    if (range && range->prefix_length != 0)
      return std::u16string(Prefix(*range)) + static_cast<char16_t>(range->ValueOf(code));
  }
  return parent ? parent->FindMultiUnit(code) : std::u16string();
}

size_t CodeMapBlock::MappingCount() const {
  size_t count = 0;
  for (const std::vector<ValueRange>& ranges : value_ranges) count += ranges.size();
  return count;
}

size_t CodeMapBlock::MultiUnitCount() const {
  size_t count = parent ? parent->MultiUnitCount() : 0;
  for (const std::vector<ValueRange>& ranges : value_ranges) {
    for (const ValueRange& range : ranges) {
      if (range.prefix_length != 0) count += size_t{range.high} - range.low + 1;
    }
  }
  return count;
}

bool CodeMapBlock::IsIdentityUCS() const {
  constexpr uint32_t kFirstPrintable = '!';
  const std::vector<ValueRange>& bytes = value_ranges[0];
  return name == "Adobe-Identity-UCS" && notdef_ranges.empty() && codespace.size() == 1 &&
         HasCodesOfLength(1) && MappingCount() == 1 && bytes.size() == 1 &&
         bytes[0].low == kFirstPrintable && bytes[0].value == kFirstPrintable;
}

}  // namespace veltrip
