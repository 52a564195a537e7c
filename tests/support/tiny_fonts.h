// The smallest font programs that FreeType takes, built by hand. Each has 1000 units to the em, an
// empty glyph 0, and a glyph 1 that is the square from (100, 0) to (600, 500) and advances by 700.
#pragma once

#include <initializer_list>
#include <map>
#include <string>

namespace veltrip {

// Only the low 16 bits of a value are kept, high byte first: -200 becomes FF 38. A 32-bit field
// therefore takes two values.
inline std::string BigEndianWords(std::initializer_list<int> values) {
  std::string bytes;
  for (const int value : values) bytes += {static_cast<char>(value >> 8), static_cast<char>(value)};
  return bytes;
}

inline std::string ByteString(std::initializer_list<int> values) {
  return {values.begin(), values.end()};
}

// The map sorts the tables by tag, the order an sfnt directory calls for. The four shared tables
// replace any of the same name in `own_tables`, and checksums are left 0.
inline std::string SfntOf(const std::string& tag,
                          const std::map<std::string, std::string>& own_tables) {
  std::map<std::string, std::string> tables = own_tables;
  tables["head"] = BigEndianWords({1, 0, 0, 0, 0,   0, 0x5F0F, 0x3CF5, 0, 1000, 0, 0, 0, 0,
                                   0, 0, 0, 0, 100, 0, 600,    500,    0, 8,    2, 0, 0});
  tables["hhea"] = BigEndianWords({1, 0, 800, -200, 0, 700, 0, 0, 600, 1, 0, 0, 0, 0, 0, 0, 0, 2});
  tables["maxp"] = BigEndianWords({1, 0, 2, 4, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0});
  tables["hmtx"] = BigEndianWords({300, 0, 700, 100});
  const int count = static_cast<int>(tables.size());
  std::string directory = tag + BigEndianWords({count, 0, 0, 0});
  std::string data;
  for (const auto& [name, table] : tables) {
    // Offsets count from the start of the file, past a 12-byte header and 16 bytes for each table:
    // with 7 tables the first is at 124. Only the low word is filled, so the font must stay under
    // 64 KB.
    const int offset = 12 + 16 * count + static_cast<int>(data.size());
    directory += name + BigEndianWords({0, 0, 0, offset, 0, static_cast<int>(table.size())});
    // Tables start at multiples of 4. The size is unsigned, so the negation wraps and leaves the
    // padding: 54 bytes get 2 more. The directory keeps the unpadded length.
    data += table + std::string(-table.size() % 4, '\0');
  }
  return directory + data;
}

// After the box come the last point's index, no instructions, four on-curve flags packed in two
// words, then x and y steps. They trace (100, 0), (100, 500), (600, 500), (600, 0).
inline std::string TrueTypeSquareGlyph() {
  return BigEndianWords(
      {1, 100, 0, 600, 500, 3, 0, 0x0101, 0x0101, 100, 0, 500, 0, 0, 500, 0, -500});
}

// Its one character map takes `code` to glyph 1.
inline std::string TinyTrueType(int platform = 3, int encoding = 1, int code = 'A') {
  const std::string glyph = TrueTypeSquareGlyph();
  // The short form of loca holds halved offsets, so the 34-byte glyph ends at 17. Glyph 0 starts
  // and ends at 0, which makes it empty.
  return SfntOf(BigEndianWords({1, 0}),
                {{"cmap", BigEndianWords({0, 1, platform, encoding, 0, 12, 6, 12, 0, code, 1, 1})},
                 {"glyf", glyph},
                 {"loca", BigEndianWords({0, 0, static_cast<int>(glyph.size()) / 2})}});
}

// Glyph 1 is named "A" and has that code; when CID-keyed it has CID 34.
inline std::string TinyCff(bool cid_keyed) {
  // Always three bytes whatever the value, so the sizes and offsets worked out below do not shift
  // with the numbers.
  const auto number = [](int value) { return ByteString({28}) + BigEndianWords({value}); };
  // An index of one object with one-byte offsets counted from 1, so the object must stay under 255
  // bytes.
  const auto index_of = [](const std::string& only) {
    return ByteString({0, 1, 1, 1, static_cast<int>(only.size()) + 1}) + only;
  };
  // The 700 is one argument more than the horizontal move needs, so it is read as the advance. The
  // lines then alternate: right 500, up 500, left 500, and the outline closes itself.
  const std::string square = number(700) + number(100) + ByteString({22}) + number(500) +
                             number(500) + number(-500) + ByteString({6, 14});
  const std::string char_strings =
      ByteString({0, 2, 1, 1, 2, static_cast<int>(square.size()) + 2, 14}) + square;
  const std::string private_dict = number(0) + ByteString({21});
  constexpr int kBody = 100;  // where the tables start: Private, charset, FDSelect, FDArray, glyphs
  const std::string has_private = number(4) + number(kBody) + ByteString({18});
  // The private dictionary takes 4 bytes, charset and FDSelect 3 each, which puts them at kBody,
  // +4 and +7, and FDArray at +10. A change of any size here must be matched in the offsets below.
  const std::string body =
      private_dict + ByteString({0, 0, 34}) + ByteString({0, 0, 0}) + index_of(has_private);
  // The operator that marks a font as CID-keyed must come first in the top dictionary.
  std::string top = cid_keyed ? number(1) + number(1) + number(0) + ByteString({12, 30}) +
                                    number(kBody + 7) + ByteString({12, 37}) + number(kBody + 10) +
                                    ByteString({12, 36})
                              : has_private;
  top += number(kBody + 4) + ByteString({15}) + number(kBody + static_cast<int>(body.size())) +
         ByteString({17});
  std::string font =
      ByteString({1, 0, 4, 1}) + index_of("Tiny") + index_of(top) + ByteString({0, 0, 0, 0});
  // Zeros fill the gap up to kBody so that the fixed offsets hold. Everything before must fit in
  // those 100 bytes, or it would be cut off here.
  font.resize(kBody);
  return font + body + char_strings;
}

inline std::string TinyOpenType(bool cid_keyed) {
  return SfntOf("OTTO", {{"CFF ", TinyCff(cid_keyed)}});
}

}  // namespace veltrip
