/*
 * Reads halftone dictionaries into screens, and turns spot functions into square cells on request.
 * The constructor settles the type first, since the type decides which keys are read and whether
 * ReadScreen runs once, once per colour prefix, or once per component dictionary. Later calls for
 * a cell go through SampleCell, which runs the spot procedure for each pixel by way of SpotValue;
 * SpotCell keeps the values as levels, while SortedCell keeps only their order.
 */
#include "ps/graphics/color/ps_ht.h"

#include <algorithm>
#include <numeric>

#include "function/interval.h"
#include "ps/graphics/color/ps_function.h"
#include "ps/graphics/graphics.h"
#include "ps/io/ps_file.h"

namespace veltrip {
namespace {

constexpr size_t kMaxThresholdBytes = size_t{1} << 24;
constexpr int kMaxCellSide = 2048;
constexpr Interval kSpotRange = {-1, 1};
constexpr int kSpotLevels = 254;

PsObject Required(const PsDict& dict, const std::string& key) {
  if (!dict.Has(key)) ERR_Raise(PSE::typecheck);
  return dict.Get(key);
}

int ReadSize(const PsDict& dict, const std::string& key) {
  // A number beyond the range of int is held at its limit, so it cannot wrap round to a small or
  // negative size.
  const int size = SaturateCast<int>(Required(dict, key).AsNumber());
  if (size <= 0) ERR_Raise(PSE::unregistered);
  return size;
}

HalftoneType ReadType(const PsDict& dict) {
  const auto type = static_cast<HalftoneType>(Required(dict, "HalftoneType").AsInt());
  // The cast accepts whatever integer the dictionary holds, so the value is tested afterwards: 1
  // to 6, 10 and 16 pass, and 7, for one, raises typecheck.
  const bool known = (type >= HalftoneType::kSpot && type <= HalftoneType::kThresholdFile) ||
                     type == HalftoneType::kAngledThreshold || type == HalftoneType::kWideThreshold;
  if (!known) ERR_Raise(PSE::typecheck);
  return type;
}

bool HasSeveralScreens(HalftoneType type) {
  return type == HalftoneType::kColorSpot || type == HalftoneType::kColorThreshold ||
         type == HalftoneType::kByColorant;
}

// The size in bytes that a threshold file must supply. The angled type stores two squares, so
// sides of 3 and 4 need 9 + 16 = 25 bytes. The wide type has two bytes for each threshold and may
// add a second rectangle: 4 by 4 with 2 by 3 is 22 thresholds, or 44 bytes. The products are
// checked for overflow.
size_t ThresholdBytes(const PsDict& dict, HalftoneType type, const HalftoneScreen& screen) {
  if (type == HalftoneType::kAngledThreshold) {
    return CheckedMul(screen.width, screen.width) + CheckedMul(screen.height, screen.height);
  }
  size_t count = CheckedMul(screen.width, screen.height);
  if (type != HalftoneType::kWideThreshold) return count;
  if (dict.Has("Width2") && dict.Has("Height2"))
    count += CheckedMul(ReadSize(dict, "Width2"), ReadSize(dict, "Height2"));
  return CheckedMul(count, sizeof(uint16_t));
}

std::vector<uint8_t> ReadThresholds(const PsDict& dict, HalftoneType type, const std::string& key,
                                    const HalftoneScreen& screen) {
  const PsObject source = Required(dict, key);
  // Types 3 and 4 take a string, 6 and 16 a file, and 10 either one. A string is copied whole at
  // its own length, while a file must yield exactly the computed size.
  if (type < HalftoneType::kThresholdFile ||
      (type == HalftoneType::kAngledThreshold && source.IsString())) {
    const std::span<const uint8_t> bytes = source.AsString();
    if (bytes.empty()) ERR_Raise(PSE::unregistered);
    return {bytes.begin(), bytes.end()};
  }
  FFs& file = PSFILE_CheckRead(source.AsFile());
  const size_t size = ThresholdBytes(dict, type, screen);
  // Tested before the buffer is allocated, so that large dimensions in a dictionary raise
  // limitcheck and do not claim the memory first.
  if (size > kMaxThresholdBytes) ERR_Raise(PSE::limitcheck);
  std::vector<uint8_t> thresholds(size);
  if (file.Read(thresholds) < size) ERR_Raise(PSE::ioerror);
  return thresholds;
}

}  // namespace

PsHt::PsHt(PsiContext& ctx, const PsDict& dict)
    : ctx_(ctx),
      dictionary_(dict.Object()),
      type_(ReadType(dict)),
      x_resolution_(PSGX_Block(ctx).x_resolution),
      y_resolution_(PSGX_Block(ctx).y_resolution) {
  if (const PsObject* name = dict.Find("HalftoneName")) name_ = name->AsText();
  if (type_ == HalftoneType::kColorThreshold && dict.Has("TransferFunction"))
    ERR_Raise(PSE::typecheck);

  // The resolutions are already set by the initializer list at this point, and ReadScreen depends
  // on them for the size of a spot cell.
  if (type_ == HalftoneType::kByColorant) {
    ReadComponents(dict);
  } else if (HasSeveralScreens(type_)) {
    for (const char* colorant : kScreenColorants)
      screens_.push_back(ReadScreen(dict, type_, colorant));
  } else {
    screens_.push_back(ReadScreen(dict, type_, ""));
  }
}

// Entries whose value is no dictionary, such as the type itself, are passed over. A component may
// not hold several screens of its own, so the nesting ends after one level. The threshold limit
// applies to the sum over all components, not only to each of them.
void PsHt::ReadComponents(const PsDict& dict) {
  size_t threshold_bytes = 0;
  for (const PsDictEntry& entry : dict.Entries()) {
    if (!entry.value.IsDict()) continue;
    const HalftoneType type = ReadType(entry.value.AsDict());
    if (HasSeveralScreens(type)) ERR_Raise(PSE::typecheck);
    screens_.push_back(ReadScreen(entry.value.AsDict(), type, ""));
    screens_.back().colorant = entry.key.AsText();
    threshold_bytes += screens_.back().thresholds.size();
    if (threshold_bytes > kMaxThresholdBytes) ERR_Raise(PSE::limitcheck);
  }
}

HalftoneScreen PsHt::ReadScreen(const PsDict& dict, HalftoneType type,
                                const std::string& prefix) const {
  HalftoneScreen screen;
  // Without a prefix the screen is called "Gray"; ReadComponents then replaces that with the key
  // of the component.
  screen.colorant = prefix.empty() ? kScreenColorants.back() : prefix;
  if (type == HalftoneType::kSpot || type == HalftoneType::kColorSpot) {
    screen.angle = Required(dict, prefix + "Angle").AsNumber();
    screen.frequency = Required(dict, prefix + "Frequency").AsNumber();
    screen.spot_function = Required(dict, prefix + "SpotFunction").AsProcedure();
    if (screen.frequency <= 0) ERR_Raise(PSE::rangecheck);
    // At 600 pixels per inch and a frequency of 60 the cell is 10 pixels wide. A frequency of 2000
    // gives 0.3, which rounds to 0, and such a screen samples to an empty cell.
    screen.width = RoundCast(x_resolution_ / screen.frequency);
    screen.height = RoundCast(y_resolution_ / screen.frequency);
  } else {
    const bool angled = type == HalftoneType::kAngledThreshold;
    screen.width = ReadSize(dict, angled ? "Xsquare" : prefix + "Width");
    screen.height = ReadSize(dict, angled ? "Ysquare" : prefix + "Height");
    screen.thresholds = ReadThresholds(dict, type, prefix + "Thresholds", screen);
  }
  return screen;
}

const HalftoneScreen& PsHt::SpotScreen(size_t index) const {
  if (index >= screens_.size()) ERR_Raise(PSE::rangecheck);
  if (screens_[index].spot_function.IsNull()) ERR_Raise(PSE::typecheck);
  return screens_[index];
}

double PsHt::SpotValue(size_t index, double x, double y) const {
  double value = 0;
  PSPROC_Call(ctx_, SpotScreen(index).spot_function, std::array{x, y}, std::span(&value, 1));
  return value;
}

// The cell is a square on the screen's width, listed row after row. Since the procedure runs once
// per pixel, the side limit also bounds the work, at about four million calls.
std::vector<double> PsHt::SampleCell(size_t index) const {
  const HalftoneScreen& screen = SpotScreen(index);
  if (screen.width > kMaxCellSide) ERR_Raise(PSE::limitcheck);
  const auto coordinate = [&](int pixel) {
    // Maps pixels to the range from -1 to 1. With 600 pixels per inch and a frequency of 60, pixel
    // 0 gives -1, pixel 5 gives 0 and pixel 9 gives 0.8.
    return kSpotRange.At(pixel * screen.frequency / x_resolution_);
  };
  std::vector<double> values;
  for (int row = 0; row < screen.width; ++row) {
    for (int column = 0; column < screen.width; ++column) {
      // A procedure may answer any number. Clamping keeps the later fraction between 0 and 1, so
      // that SpotCell's conversion to a byte stays in range.
      values.push_back(kSpotRange.Clamp(SpotValue(index, coordinate(column), coordinate(row))));
    }
  }
  return values;
}

HalftoneCell PsHt::SpotCell(size_t index) const {
  HalftoneCell cell = {SpotScreen(index).width, {}};
  // The values -1, 0 and 1 become 0, 127 and 254.
  for (const double value : SampleCell(index))
    cell.levels.push_back(static_cast<uint8_t>(kSpotRange.Fraction(value) * kSpotLevels));
  return cell;
}

HalftoneCell PsHt::SortedCell(size_t index) const {
  const std::vector<double> values = SampleCell(index);
  std::vector<size_t> order(values.size());
  std::iota(order.begin(), order.end(), 0);
  // Sorts positions, not values, so that each rank can be written back to its pixel. Equal values
  // keep their row order, which makes the result repeatable.
  std::ranges::stable_sort(order, {}, [&](size_t position) { return values[position]; });

  HalftoneCell cell = {SpotScreen(index).width, std::vector<uint8_t>(values.size())};
  // Four pixels with the values 0.5, -1, 0 and 1 have the ranks 2, 0, 1 and 3, and get the levels
  // 127, 0, 63 and 191. The rank is below the count, so 255 itself is not reached.
  for (size_t rank = 0; rank < order.size(); ++rank)
    cell.levels[order[rank]] = UINT8_MAX * rank / order.size();
  return cell;
}

}  // namespace veltrip
