/*
 * Reads a driver's capabilities from a text file whose lines have meaning only by position.
 * DefaultsReader hands out one value at a time, skipping blank and comment lines, and
 * PSGX_ReadDeviceDefaults asks for them in the file's order. The number of pen lines depends on
 * the count before them, and font names take whatever follows the flags.
 */
#include "driver/device_defaults.h"

#include <optional>
#include <string_view>

#include "runtime/numeric.h"
#include "runtime/text.h"
#include "stream/services.h"

namespace veltrip {
namespace {

constexpr size_t kMaxLineLength = 255;
constexpr size_t kMaxValueLength = 79;
constexpr size_t kMaxPens = 256;
constexpr size_t kMaxFontNames = 256;
constexpr size_t kPenComponents = 4;

// In the order of their lines, after the clip rectangle.
constexpr bool DvCaps::*kFlags[] = {
    &DvCaps::butt_cap,      &DvCaps::round_cap,      &DvCaps::square_cap,
    &DvCaps::miter_join,    &DvCaps::round_join,     &DvCaps::bevel_join,
    &DvCaps::int_direct,    &DvCaps::int_direct_img, &DvCaps::int_table,
    &DvCaps::even_odd_fill, &DvCaps::zero_wind_fill, &DvCaps::ccurves,
    &DvCaps::lcurves,       &DvCaps::pcurves,        &DvCaps::image,
    &DvCaps::image_mask,    &DvCaps::image_mono,     &DvCaps::fonts,
    &DvCaps::text};

// Each reading takes the next line that is no comment, and answers zero at the end of the file.
class DefaultsReader {
 public:
  explicit DefaultsReader(FFs& file) : file_(file) {}

  // Without its leading spaces; good until the next reading.
  std::optional<std::string_view> Line() {
    while (FFS_ReadLine(file_, line_, kMaxLineLength)) {
      // A blank line or one of spaces alone is skipped like a comment, so it cannot stand for an
      // omitted value.
      const size_t start = line_.find_first_not_of(' ');
      if (start != std::string::npos && line_[start] != ';') {
        return std::string_view(line_).substr(start);
      }
    }
    return std::nullopt;
  }

  int Integer() { return ParseInt(Value().value_or("")).value_or(0); }

  // Only the first letter counts, in either case; another word or a missing line is a no.
  bool Yes() { return StartsWithIgnoreCase(Value().value_or(""), "y"); }

  ColorModel Model() {
    std::optional<std::string_view> value = Value();
    if (!value) return ColorModel::kUnknown;
    const std::string_view word = TakeWord(*value);
    // The match is exact and in capitals. Any other word means RGB, while only the end of the file
    // gives kUnknown.
    return word == "GRAY"   ? ColorModel::kGray
           : word == "CMYK" ? ColorModel::kCmyk
                            : ColorModel::kRgb;
  }

  GxRect Rectangle() {
    std::optional<std::string_view> value = Value();
    if (!value) return {};
    // Edges left off the line keep these values, so "10 20" gives 10, 20, 100, 100. A word that is
    // no number sets its edge to 0.
    GxRect rect = {0, 0, 100, 100};
    for (double* edge : {&rect.x0, &rect.y0, &rect.x1, &rect.y1}) {
      const std::string_view word = TakeWord(*value);
      if (!word.empty()) *edge = ParseDouble(word).value_or(0);
    }
    return rect;
  }

  std::optional<DvColor> Pen() {
    std::optional<std::string_view> value = Value();
    if (!value) return std::nullopt;
    DvColor pen{};
    for (uint16_t& component : std::span(pen).first(kPenComponents)) {
      // Missing or unreadable components become 0, and numbers out of range go to the nearest
      // limit: 70000 is stored as 65535 and -5 as 0.
      component = SaturateCast<uint16_t>(ParseInt(TakeWord(*value)).value_or(0));
    }
    return pen;
  }

 private:
  std::optional<std::string_view> Value() {
    const std::optional<std::string_view> line = Line();
    return line ? std::optional(line->substr(0, kMaxValueLength)) : line;
  }

  FFs& file_;
  std::string line_;
};

// A positive count is followed by that many pens; a negative one only gives their number.
void ReadPens(DefaultsReader& reader, DvCaps& caps) {
  const int count = reader.Integer();
  // Widened before abs, because the lowest int has no positive counterpart in an int. The cast
  // then brings that case back to the highest int.
  caps.npens = SaturateCast<int>(std::abs(int64_t{count}));
  for (int i = 0; i < count; ++i) {
    const std::optional<DvColor> pen = reader.Pen();
    if (!pen) return;
    // Pens past the limit are still read, so that the settings after them come from the right
    // lines; npens keeps the full count.
    if (caps.pens.size() < kMaxPens) caps.pens.push_back(*pen);
  }
}

void ReadFontNames(DefaultsReader& reader, DvCaps& caps) {
  while (caps.font_names.size() < kMaxFontNames) {
    const std::optional<std::string_view> line = reader.Line();
    if (!line) return;
    if (!Trim(*line).empty()) caps.font_names.emplace_back(Trim(*line));
  }
}

}  // namespace

DvCaps PSGX_ReadDeviceDefaults(FFs& file) {
  DefaultsReader reader(file);
  DvCaps caps;
  // Each call consumes a line, so the order of these reads is the file format. Moving one gives
  // every later setting the wrong line.
  for (int* value : {&caps.xdpi, &caps.ydpi, &caps.dev_height}) *value = reader.Integer();
  caps.native_color = reader.Model();
  caps.img_native_color = reader.Model();
  ReadPens(reader, caps);
  for (int* value : {&caps.n_dash, &caps.width, &caps.cliplvl}) *value = reader.Integer();
  caps.clip_rect = reader.Rectangle();
  for (const auto flag : kFlags) caps.*flag = reader.Yes();
  ReadFontNames(reader, caps);
  return caps;
}

DvCaps PSGX_ReadDeviceDefaults(const std::string& file_name) {
  const Ref<FFs> file = FFS_Open(file_name);
  return file ? PSGX_ReadDeviceDefaults(*file) : DvCaps{};
}

}  // namespace veltrip
