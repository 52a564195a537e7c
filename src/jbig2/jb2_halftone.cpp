/*
 * Decodes pattern dictionaries, and halftone regions that draw from them. A dictionary is coded as
 * one wide bitmap with its patterns side by side, which is then cut up. A region reads its header
 * and grid, then a bit plane for each bit of the cells' values, and composes the pattern that each
 * value selects at the place the grid gives.
 */
#include "jbig2/jb2_halftone.h"

#include <bit>

namespace veltrip {
namespace {

// Positions are in 1/256 pixel.
struct Grid {
  // Members are initialized in the order of their declaration, so that order has to stay the order
  // of the fields in the data.
  explicit Grid(Bio& reader)
      : size{reader.Read<uint32_t>(), reader.Read<uint32_t>()},
        x(reader.Read<int32_t>()),
        y(reader.Read<int32_t>()),
        step_x(reader.Read<uint16_t>()),
        step_y(reader.Read<uint16_t>()) {}

  // Calls visit(column, row, x, y) with the pixel at which each cell's pattern goes.
  template <typename Visit>
  void ForEachCell(Visit visit) const {
    // With x = 0, row 0 and step_x = 384, column 3 lies at 1152 >> 8 = 4. The shift rounds down
    // for negative positions too.
    constexpr int kFractionBits = 8;
    for (int row = 0; row < size.height(); ++row) {
      for (int column = 0; column < size.width(); ++column) {
        visit(column, row, (x + row * step_y + column * step_x) >> kFractionBits,
              (y + row * step_x - column * step_y) >> kFractionBits);
      }
    }
  }

  Jb2Size size;
  int64_t x;
  int64_t y;
  int64_t step_x;
  int64_t step_y;
};

// Marks the cells whose pattern misses the region.
Jb2Bitmap CellsOutside(const Grid& grid, Jb2Size pattern, Jb2Size region, Jb2Budget& budget) {
  Jb2Bitmap outside(grid.size, budget);
  grid.ForEachCell([&](int column, int row, int64_t x, int64_t y) {
    if (x + pattern.width() <= 0 || x >= region.width() || y + pattern.height() <= 0 ||
        y >= region.height())
      outside.SetBlack(column, row);
  });
  return outside;
}

}  // namespace

Jb2PatDict Jb2PatDict::FromSegment(Jb2SegmentInput& input) {
  Bio& reader = input.reader;
  Jb2Flags flags(reader.Read<uint8_t>());
  const bool mmr = flags.TakeFlag();
  const Jb2Size size{reader.Read<uint8_t>(), reader.Read<uint8_t>()};
  const int64_t count = int64_t{reader.Read<uint32_t>()} + 1;
  // Together with the count of at least 1, this ensures a dictionary is never empty, which regions
  // rely on.
  if (size.width() == 0 || size.height() == 0) Jb2_RaiseFormatError();

  Jb2Bitmap all({count * size.width(), size.height()}, input.budget);
  if (mmr) {
    Jb2_DecodeMMR(reader, all);
  } else {
    Jb2GenericCoder coder(flags.Take(2));
    // One pattern's width to the left is the same pixel of the previous pattern.
    coder.MoveFirstAdaptivePixel({-size.width(), 0});
    Jb2MQ decoder(reader.Rest());
    coder.Decode(decoder, all, false, nullptr, &input.budget);
  }
  input.budget.SpendOnKeeping(count);
  Jb2PatDict dictionary;
  for (int x = 0; x < all.width(); x += size.width())
    dictionary.patterns.push_back(all.Extract(x, 0, size, input.budget));
  return dictionary;
}

Jb2Bitmap Jb2_HalftoneRegion(Jb2SegmentInput& input, Jb2Size size) {
  Bio& reader = input.reader;
  Jb2Budget& budget = input.budget;
  Jb2Flags flags(reader.Read<uint8_t>());
  const bool mmr = flags.TakeFlag();
  Jb2GenericCoder coder(flags.Take(2));
  const bool skips = flags.TakeFlag();
  const auto op = static_cast<Jb2Operator>(flags.Take(3));
  Jb2Bitmap region(size, budget, flags.TakeFlag());
  const Grid grid(reader);
  budget.SpendOnItems(static_cast<uint64_t>(grid.size.width()) * grid.size.height() / 2);

  const std::vector<const Jb2PatDict*> dictionaries = input.Referred<Jb2PatDict>();
  if (input.referred.size() != 1 || dictionaries.empty()) Jb2_RaiseFormatError();
  const std::vector<Jb2Bitmap>& patterns = dictionaries.front()->patterns;
  const Jb2Bitmap skipped =
      skips ? CellsOutside(grid, patterns.front(), size, budget) : Jb2Bitmap();

  // The bits of the gray values, most significant first and in Gray code.
  std::vector<Jb2Bitmap> planes(std::bit_width(patterns.size() - 1));
  Jb2MQ decoder(reader.Rest());
  // Sixteen patterns take 4 planes and seventeen take 5; a single one takes none, and each cell's
  // value is then 0. The coder's statistics carry over from plane to plane.
  for (Jb2Bitmap& plane : planes) {
    plane = Jb2Bitmap(grid.size, budget);
    if (mmr)
      Jb2_DecodeMMR(reader, plane);
    else
      coder.Decode(decoder, plane, false, skips ? &skipped : nullptr, &budget);
  }

  grid.ForEachCell([&](int column, int row, int64_t x, int64_t y) {
    // Each plane's bit is XORed with the value's bit before it: 1, 1, 0 gives binary 100, which is
    // 4.
    size_t value = 0;
    for (const Jb2Bitmap& plane : planes)
      value = value << 1 | ((value & 1) ^ plane.Pixel(column, row));
    // Five patterns take 3 planes, so values 5 to 7 can occur; they draw nothing.
    if (value < patterns.size()) region.Compose(patterns[value], x, y, op, budget);
  });
  return region;
}

}  // namespace veltrip
