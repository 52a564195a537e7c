// Character sets: what the codes of a font stand for. Values up to 255 are the Windows
// character-set numbers; a negative value is the same set written vertically.
#pragma once

namespace veltrip::charset {

inline constexpr int kNone = 0;  // single-byte codes that go through the font's encoding
inline constexpr int kPlainText = 1;
inline constexpr int kSymbolicText = 2;
inline constexpr int kShiftJis = 128;
inline constexpr int kHangul = 129;
inline constexpr int kJohab = 130;
inline constexpr int kGb2312 = 134;
inline constexpr int kBig5 = 136;
inline constexpr int kGreek = 161;
inline constexpr int kTurkish = 162;
inline constexpr int kVietnamese = 163;
inline constexpr int kHebrew = 177;
inline constexpr int kArabic = 178;
inline constexpr int kBaltic = 186;
inline constexpr int kCyrillic = 204;
inline constexpr int kThai = 222;
inline constexpr int kEastEuropean = 238;
inline constexpr int kLastWindowsSet = 255;
inline constexpr int kPrivateUse = 0x1000;    // mostly private-use characters
inline constexpr int kGlyphIndexes = 0x2000;  // codes are glyph indexes
inline constexpr int kIdentity = 0x4000;      // codes are CIDs of no known collection
inline constexpr int kUnusable = 0x8000;      // mostly replacement characters

}  // namespace veltrip::charset
