/*
 * Reads symbol numbers and positions from one coder and composes the symbols into a bitmap.
 * Jb2_TextRegion takes the segment's fields in stream order, prepares the coder and hands over to
 * Jb2_DecodeText, which goes strip by strip and instance by instance; Place paints one symbol and
 * answers where the next step is counted from. Reads advance the shared coder and reader, so
 * another order of reads would give the data another meaning.
 */
#include "jbig2/jb2_text.h"

namespace veltrip {
namespace {

using enum Jb2Field;

Jb2Bitmap ReadRefined(Jb2SymbolCoder& coder, const Jb2Bitmap& symbol, Jb2Budget& budget) {
  const int64_t wider = coder.Read(kRefinedWidth);
  const int64_t taller = coder.Read(kRefinedHeight);
  const int64_t dx = coder.Read(kRefinedX);
  const int64_t dy = coder.Read(kRefinedY);
  Jb2Bitmap refined({symbol.width() + wider, symbol.height() + taller}, budget);
  // The shift rounds down for a shrinking symbol too: a width change of -3 moves the reference by
  // -2, where a division would give -1.
  coder.ReadRefinement(refined, symbol, (wider >> 1) + dx, (taller >> 1) + dy, budget);
  return refined;
}

// `s` runs along the strip and `t` across it. Whichever corner the position names, the symbol
// starts at `s`; answers where it ends.
int64_t Place(const Jb2TextLayout& layout, const Jb2Bitmap& symbol, int64_t s, int64_t t,
              Jb2Bitmap& bitmap, Jb2Budget& budget) {
  if (layout.transposed) {
    bitmap.Compose(symbol, layout.from_right ? t - symbol.width() + 1 : t, s, layout.op, budget);
    // The last row covered, not the one after it: a symbol 10 high at `s` 5 covers 5 to 14 and
    // answers 14.
    return s + symbol.height() - 1;
  }
  bitmap.Compose(symbol, s, layout.from_top ? t : t - symbol.height() + 1, layout.op, budget);
  return s + symbol.width() - 1;
}

void ChooseTables(Jb2SymbolCoder& coder, Jb2Flags flags) {
  constexpr int kCustom = Jb2SymbolCoder::kCustom, kForbidden = Jb2SymbolCoder::kForbidden;
  coder.ChooseTable(kFirstS, flags, {6, 7, kForbidden, kCustom});
  coder.ChooseTable(kStepS, flags, {8, 9, 10, kCustom});
  coder.ChooseTable(kStripStep, flags, {11, 12, 13, kCustom});
  for (const Jb2Field field : {kRefinedWidth, kRefinedHeight, kRefinedX, kRefinedY})
    coder.ChooseTable(field, flags, {14, 15, kForbidden, kCustom});
  coder.ChooseTable(kRefinementSize, flags, {1, kCustom});
}

}  // namespace

const Jb2Bitmap& Jb2_ReadSymbol(Jb2SymbolCoder& coder, const Jb2Symbols& symbols) {
  const size_t id = coder.ReadId();
  if (id >= symbols.size()) Jb2_RaiseRangeError();
  return *symbols[id];
}

// The budget keeps the count of steps, and so their sums, far within 64 bits.
void Jb2_DecodeText(Jb2SymbolCoder& coder, const Jb2TextLayout& layout, const Jb2Symbols& symbols,
                    Jb2Bitmap& bitmap, Jb2Budget& budget) {
  budget.SpendOnItems(layout.instances);
  const int strip_size = 1 << layout.strip_bits;
  // The first step is negated, and the loop adds another before anything is placed: with strips of
  // 4, steps of 1 and 3 put the first strip at -4 + 12 = 8.
  int64_t strip_t = -coder.Read(kStripStep) * strip_size;
  int64_t first_s = 0;
  for (int64_t left = layout.instances; left > 0 && !coder.RanOut();) {
    strip_t += coder.Read(kStripStep) * strip_size;
    // Counted from the start of the strip before, not from its last symbol.
    first_s += coder.Read(kFirstS);
    for (int64_t s = first_s; left > 0 && !coder.RanOut();) {
      const int64_t t =
          strip_t + (strip_size > 1 ? coder.ReadPlain(kInstanceT, layout.strip_bits) : 0);
      const Jb2Bitmap& symbol = Jb2_ReadSymbol(coder, symbols);
      if (layout.refines && coder.ReadPlain(kIsRefined, 1) != 0)
        s = Place(layout, ReadRefined(coder, symbol, budget), s, t, bitmap, budget);
      else
        s = Place(layout, symbol, s, t, bitmap, budget);
      --left;
      // Read after the last instance as well, so that the coder moves past the end of the strip;
      // no value means that the strip is over.
      const std::optional<int64_t> step = coder.ReadOrEnd(kStepS);
      if (!step) break;
      s += *step + layout.spacing;
    }
  }
}

Jb2Bitmap Jb2_TextRegion(Jb2SegmentInput& input, Jb2Size size) {
  constexpr int kSpacingBits = 5, kSpacingSign = 1 << (kSpacingBits - 1);
  Bio& reader = input.reader;
  Jb2Flags flags(reader.Read<uint16_t>());
  const bool huffman = flags.TakeFlag();
  // Braced initializers run in order, so each field takes the bits that follow those of the field
  // above it.
  Jb2TextLayout layout = {.refines = flags.TakeFlag(),
                          .strip_bits = flags.Take(2),
                          .from_top = flags.TakeFlag(),
                          .from_right = flags.TakeFlag(),
                          .transposed = flags.TakeFlag(),
                          .op = static_cast<Jb2Operator>(flags.Take(2))};
  Jb2Bitmap bitmap(size, input.budget, flags.TakeFlag());
  // Extends the sign of a five-bit number: 31 becomes 15 - 16 = -1, and 3 becomes 19 - 16 = 3.
  layout.spacing = (flags.Take(kSpacingBits) ^ kSpacingSign) - kSpacingSign;

  const std::vector<const Jb2Huffman*> tables = input.Referred<Jb2Huffman>();
  Jb2SymbolCoder coder(reader, huffman, flags.Take(1), tables);
  if (huffman) ChooseTables(coder, Jb2Flags(reader.Read<uint16_t>()));
  if (layout.refines) coder.refinement().ReadAdaptivePixels(reader);
  layout.instances = reader.Read<uint32_t>();

  const Jb2Symbols symbols = input.ReferredSymbols();
  if (huffman) coder.UseIdTable(Jb2Huffman::ReadSymbolIds(reader, symbols.size()));
  coder.Start(symbols.size());
  Jb2_DecodeText(coder, layout, symbols, bitmap, input.budget);
  return bitmap;
}

}  // namespace veltrip
