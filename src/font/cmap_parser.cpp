#include "font/cmap_parser.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "font/cid_collection.h"
#include "font/glyph_list.h"
#include "geometry/gxe.h"
#include "runtime/text.h"

namespace veltrip {
namespace {

constexpr size_t kMaxStackedValues = 128;
constexpr size_t kMaxUnits = 10;
constexpr size_t kMaxNameLength = 63;
constexpr size_t kMaxStringLength = 255;
constexpr uint32_t kMaxMultiUnitCodes = 0x7FFF;

enum class Section { kNone, kCodespace, kNotdefRange, kBfRange, kCidRange, kBfChar, kCidChar };

struct SectionName {
  std::string_view name;  // after "begin" and "end"
  Section section = Section::kNone;
};

constexpr SectionName kSections[] = {{"codespacerange", Section::kCodespace},
                                     {"notdefrange", Section::kNotdefRange},
                                     {"bfrange", Section::kBfRange},
                                     {"cidrange", Section::kCidRange},
                                     {"bfchar", Section::kBfChar},
                                     {"cidchar", Section::kCidChar}};

// The largest code of so many bytes; a range never reaches beyond it.
constexpr uint32_t LargestCode(size_t length) {
  return length >= sizeof(uint32_t) ? UINT32_MAX : (uint32_t{1} << 8 * length) - 1;
}

[[noreturn]] void RaiseInvalid() { ERR_RaiseMsg(Error::SyntaxError, "invalid cmap"); }

class Tokenizer {
 public:
  explicit Tokenizer(std::string_view text) : rest_(text) {}

  // Empty at the end of the text.
  std::string_view Next() {
    SkipBlanksAndComments();
    const std::string_view token = rest_.substr(0, rest_.empty() ? 0 : TokenLength());
    rest_.remove_prefix(token.size());
    return token;
  }

 private:
  void SkipBlanksAndComments() {
    while (!rest_.empty() && (IsWhite(rest_[0]) || rest_[0] == '%'))
      rest_.remove_prefix(rest_[0] == '%' ? std::min(rest_.find_first_of("\r\n"), rest_.size())
                                          : 1);
  }

  size_t TokenLength() const {
    constexpr std::string_view kDelimiters = "/<>[](%";
    switch (rest_[0]) {
      case '<':
        return rest_.starts_with("<<") ? 2 : std::min(rest_.find('>'), rest_.size()) + 1;
      case '(':
        return std::min(rest_.substr(0, kMaxStringLength).find_first_of(")\r\n"),
                        kMaxStringLength) +
               1;
      case '>':
      case '[':
      case ']':
        return 1;
      default:
        return std::find_if(
                   rest_.begin() + 1, rest_.end(),
                   [&](char c) { return IsWhite(c) || kDelimiters.find(c) != kDelimiters.npos; }) -
               rest_.begin();
    }
  }

  std::string_view rest_;
};

// A number or a hexadecimal string.
struct Value {
  uint32_t number = 0;  // of a long string, its first four bytes
  size_t length = 0;    // in bytes; 0 for a decimal number
  std::array<char, kMaxUnits * kUnitSize> bytes{};

  static Value FromDecimal(std::string_view token) {
    Value value;
    std::from_chars(token.data(), token.data() + token.size(), value.number);
    return value;
  }

  static Value FromHex(std::string_view token) {
    if (!token.ends_with('>')) RaiseInvalid();
    Value value;
    int high_digit = -1;
    for (const char c : token.substr(1, token.size() - 2)) {
      if (IsWhite(c)) continue;
      const int digit = HexDigitValue(c);
      if (digit < 0) RaiseInvalid();
      if (high_digit >= 0 && value.length < value.bytes.size())
        value.bytes[value.length++] = static_cast<char>(high_digit << 4 | digit);
      high_digit = high_digit < 0 ? digit : -1;
    }
    value.number = CodeValue(value.Text().substr(0, kMaxCodeLength));
    return value;
  }

  std::string_view Text() const { return {bytes.data(), length}; }
};

class CMapParser {
 public:
  CMapParser(std::string_view text, CMapMode mode) : tokens_(text), mode_(mode) {}

  CodeMapBlock Parse() {
    for (std::string_view token = tokens_.Next(); !token.empty(); token = tokens_.Next()) {
      if (token == "endcmap" && section_ == Section::kNone) break;
      HandleToken(token);
    }
    if (mode_ == CMapMode::kCodeToCid) NameCompanions();
    return std::move(block_);
  }

 private:
  static std::optional<Value> ValueOf(std::string_view token) {
    if (IsDigit(token[0])) return Value::FromDecimal(token);
    if (token[0] == '<' && token != "<<") return Value::FromHex(token);
    if (token[0] == '/') return Value{GlyphNameToCharacter(token.substr(1)), kUnitSize};
    return std::nullopt;
  }

  void HandleToken(std::string_view token) {
    if (section_ == Section::kNone && token[0] == '/') return HandleName(token.substr(1));
    if (section_ == Section::kNone) return HandleKeyword(token);
    if (token == "[") return HandleArray();
    const std::optional<Value> value = ValueOf(token);
    if (!value) return HandleKeyword(token);
    stack_.push_back(*value);
    ApplyCompleteEntry();
  }

  // Keys are followed by their values; other uses of the same names are not.
  std::optional<std::string_view> TakeOperand(std::string_view first_characters) {
    Tokenizer ahead = tokens_;
    const std::string_view token = ahead.Next();
    if (token.empty() || first_characters.find(token[0]) == token.npos) return std::nullopt;
    tokens_ = ahead;
    return token;
  }

  void HandleName(std::string_view name) {
    if (name == "CMapName") {
      if (const auto value = TakeOperand("/")) block_.name = value->substr(1, kMaxNameLength);
    } else if (name == "Ordering") {
      if (const auto value = TakeOperand("("))
        ordering_ = value->substr(1, std::min(value->size() - 2, kMaxNameLength));
    } else if (name == "WMode") {
      if (const auto value = TakeOperand("01")) block_.vertical = *value == "1";
    } else {
      last_name_ = name.substr(0, kMaxNameLength);
    }
  }

  void HandleKeyword(std::string_view keyword) {
    if (keyword == "usecmap") block_.parent_name = last_name_;
    const bool inside = section_ != Section::kNone;
    const std::string_view prefix = inside ? "end" : "begin";
    if (!keyword.starts_with(prefix)) return;
    const auto* entry =
        std::ranges::find(kSections, keyword.substr(prefix.size()), &SectionName::name);
    if (entry == std::end(kSections) || (inside && entry->section != section_)) return;
    section_ = inside ? Section::kNone : entry->section;
    stack_.clear();
  }

  // An array gives one destination for each code of a range.
  void HandleArray() {
    if (stack_.size() != 2) ERR_RaiseMsg(GXE::RangeCheck, "not enough values");
    const size_t length = CodeLength();
    uint64_t code = stack_[0].number;
    size_t count = stack_.size();
    for (std::string_view token = tokens_.Next(); !token.empty() && token != "]";
         token = tokens_.Next()) {
      const std::optional<Value> value = ValueOf(token);
      if (!value) continue;
      if (section_ != Section::kBfRange && ++count > kMaxStackedValues)
        ERR_RaiseMsg(GXE::RangeCheck, "too many values");
      if (code <= stack_[1].number) AddMapping(length, code, code, *value);
      ++code;
    }
    stack_.clear();
  }

  // Of the codes on the stack, which start with a low and a high one.
  size_t CodeLength() const {
    if (mode_ == CMapMode::kToUnicodeBytes && stack_[0].number < kEncodingSize) return 1;
    const size_t length = std::max(stack_[0].length, stack_[1].length);
    return length == 0 ? kUnitSize : std::min(length, kMaxCodeLength);
  }

  void ApplyCompleteEntry() {
    if (stack_.size() == 2 && (section_ == Section::kBfChar || section_ == Section::kCidChar))
      stack_.insert(stack_.begin(), Value(stack_[0]));
    if (stack_.size() < (section_ == Section::kCodespace ? 2 : 3)) return;
    const uint32_t low = stack_[0].number;
    const uint32_t high = stack_[1].number;
    if (section_ == Section::kCodespace) {
      const bool bytes = mode_ == CMapMode::kToUnicodeBytes;
      block_.AddCodespace(bytes ? CodespaceRange{low & UINT8_MAX, high & UINT8_MAX, 1}
                                : CodespaceRange{low, high, CodeLength()});
    } else if (section_ == Section::kNotdefRange) {
      block_.notdef_ranges.push_back({low, high, static_cast<uint16_t>(stack_[2].number)});
    } else {
      AddMapping(CodeLength(), low, high, stack_[2]);
    }
    stack_.clear();
  }

  void AddMapping(size_t length, uint32_t low, uint32_t high, const Value& destination) {
    high = std::min(high, LargestCode(length));
    ValueRange range = {low, high, static_cast<uint16_t>(destination.number)};
    if (destination.length >= 2 * kUnitSize) {
      const std::u16string units = BytesToUnits(destination.Text(), UnitOrder::kProper);
      if (units.size() > 2 && high >= low && high - low >= kMaxMultiUnitCodes) RaiseInvalid();
      range.value = units.back();
      range.prefix_length = units.size() - 1;
      range.prefix_offset = block_.unit_pool.size();
      block_.unit_pool.append(units, 0, range.prefix_length);
    }
    block_.AddRange(length, range);
  }

  // Names the maps to and from Unicode, and the character set, by the CMap's character collection.
  void NameCompanions() {
    const CidCollection* collection = CidCollection::OfCMap(block_.name);
    if (!collection) collection = CidCollection::OfOrdering(ordering_);
    if (collection) {
      block_.charset = collection->charset;
      block_.from_unicode_name = collection->from_unicode;
    }
    if (collection && ordering_.empty()) ordering_ = collection->ordering;
    if (!ordering_.empty()) block_.to_unicode_name = "Adobe-" + std::string(ordering_) + "-UCS2";
    if (collection && block_.name == collection->to_unicode) block_.to_unicode_name = block_.name;
    block_.unicode_codes = block_.name.starts_with("Uni") && !block_.name.starts_with("Unidocs");
    if (block_.unicode_codes) block_.from_unicode_name = block_.name;
  }

  Tokenizer tokens_;
  CMapMode mode_ = CMapMode::kCodeToCid;
  Section section_ = Section::kNone;
  std::vector<Value> stack_;
  std::string_view last_name_;
  std::string_view ordering_;
  CodeMapBlock block_;
};

}  // namespace

CodeMapBlock CMap_Parse(std::string_view text, CMapMode mode) {
  return CMapParser(text, mode).Parse();
}

}  // namespace veltrip
