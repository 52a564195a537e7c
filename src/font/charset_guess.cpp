#include "font/charset_guess.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "font/charset.h"
#include "font/code_map.h"
#include "font/unicode_blocks.h"

namespace veltrip {
namespace {

using enum UnicodeBlock;

// A character in one of the blocks decides, provided that one of the letters, if any, occurs too.
struct Rule {
  int charset = charset::kNone;
  std::initializer_list<UnicodeBlock> blocks;
  std::u16string_view letters = {};
};

constexpr Rule kRules[] = {
    {charset::kHangul, {kHangulSyllables, kHangulJamo}},
    {charset::kBig5, {kBopomofo, kBopomofoExtended}},
    {charset::kShiftJis,
     {kKangxiRadicals, kCjkPunctuation, kHiragana, kKatakana, kKatakanaExtensions, kEnclosedCjk,
      kCjkCompatibility, kCjkExtensionA, kCjkIdeographs, kCjkCompatibilityIdeographs,
      kCjkCompatibilityForms, kHighSurrogates, kEnclosedAlphanumerics}},
    {charset::kHebrew, {kHebrew}},
    {charset::kVietnamese, {kVietnameseLetters}},
    {charset::kArabic, {kArabic}},
    {charset::kThai, {kThai}},
    {charset::kGreek, {kGreek, kGreekExtended}},
    {charset::kThai, {kIpaExtensions, kPhoneticExtensions}},
    {charset::kCyrillic, {kCyrillic}},
    {charset::kVietnamese,
     {kLatinExtendedB, kCombiningMarks},
     u"ĂăĐđĨĩŨũƠơƯư\u0300\u0301\u0303\u0309\u0323"},
    {charset::kEastEuropean, {kLatinExtendedA}, u"ĎďĚěĹĺĽľŇňŐőŔŕŘřŚśŞşŢţŤťŮůŰű"},
    {charset::kTurkish, {kLatinExtendedA}, u"ĞğİıŞş"},
    {charset::kBaltic, {kLatinExtendedA}, u"ĀāĒēĖėĢģĪīĮįĶķĻļŅņŌōŖŗŚśŪūŲų"},
    {charset::kJohab, {kMiscellaneousTechnical}},
};

class BlockCounts {
 public:
  explicit BlockCounts(std::u16string_view characters) {
    for (const char16_t character : characters) {
      if (const auto block = StdFont_UnicodeBlock(character)) ++counts_[static_cast<int>(*block)];
    }
  }

  size_t Sum(std::initializer_list<UnicodeBlock> blocks) const {
    size_t sum = 0;
    for (const UnicodeBlock block : blocks) sum += counts_[static_cast<int>(block)];
    return sum;
  }

 private:
  std::array<size_t, kUnicodeBlockCount> counts_{};
};

}  // namespace

int GuessCharset(std::u16string_view characters) {
  const BlockCounts counts(characters);
  const size_t total = characters.size() - counts.Sum({kNotACharacter});
  if (counts.Sum({kSpecials}) > total / 8) return charset::kUnusable;
  if (counts.Sum({kPrivateUse}) > total / 2) return charset::kPrivateUse;
  for (const Rule& rule : kRules) {
    if (counts.Sum(rule.blocks) == 0) continue;
    if (rule.letters.empty() || characters.find_first_of(rule.letters) != characters.npos)
      return rule.charset;
  }
  const size_t western = counts.Sum({kBasicLatin, kLatin1Supplement, kLatinExtendedA,
                                     kSpacingModifiers, kGeneralPunctuation, kCurrencySymbols,
                                     kLetterlikeSymbols, kMathematicalOperators});
  return western + total / 10 >= total ? charset::kPlainText : charset::kNone;
}

int CMap_GuessCharset(const CodeMapBlock& block) {
  std::u16string characters;
  if (block.single_byte_map) {
    std::ranges::copy_if(*block.single_byte_map, std::back_inserter(characters),
                         [](uint16_t value) { return value != 0; });
  }
  for (size_t length = 1; length <= kMaxCodeLength; ++length) {
    for (const ValueRange& range : block.value_ranges[length - 1]) {
      if (length == 1 && block.single_byte_map && range.prefix_length == 0) continue;
      characters += block.Prefix(range);
      characters += static_cast<char16_t>(range.value);
    }
  }
  return GuessCharset(characters);
}

}  // namespace veltrip
