// The blocks of Unicode's basic plane, by which the script of a character map is guessed.
// A block is known by its place in the list; only those that a caller tests have a name.
#pragma once

#include <optional>
#include <string_view>

namespace veltrip {

enum class UnicodeBlock {
  kBasicLatin = 0,
  kLatin1Supplement = 1,
  kLatinExtendedA = 2,
  kLatinExtendedB = 3,
  kIpaExtensions = 4,
  kSpacingModifiers = 5,
  kCombiningMarks = 6,
  kGreek = 7,
  kCyrillic = 8,
  kHebrew = 11,
  kArabic = 12,
  kThai = 25,
  kPhoneticExtensions = 45,
  kVietnameseLetters = 47,
  kGreekExtended = 49,
  kGeneralPunctuation = 50,
  kCurrencySymbols = 52,
  kLetterlikeSymbols = 54,
  kMathematicalOperators = 57,
  kMiscellaneousTechnical = 58,
  kEnclosedAlphanumerics = 61,
  kKangxiRadicals = 75,
  kCjkPunctuation = 77,
  kHiragana = 78,
  kKatakana = 79,
  kBopomofo = 80,
  kHangulJamo = 81,
  kBopomofoExtended = 83,
  kKatakanaExtensions = 84,
  kEnclosedCjk = 85,
  kCjkCompatibility = 86,
  kCjkExtensionA = 87,
  kCjkIdeographs = 89,
  kHangulSyllables = 92,
  kHighSurrogates = 93,
  kPrivateUse = 96,
  kCjkCompatibilityIdeographs = 97,
  kCjkCompatibilityForms = 102,
  kSpecials = 106,
  kNotACharacter = 107,
};

inline constexpr int kUnicodeBlockCount = 108;

std::optional<UnicodeBlock> StdFont_UnicodeBlock(char16_t value);
bool StdFont_AnyInBlock(std::u16string_view values, UnicodeBlock block);

}  // namespace veltrip
