/*
 * Keeps named colorants in a table and answers requests for Separation and DeviceN spaces from it,
 * or records such requests as they pass. In the table, lines from a file go through Add, which
 * files them under a normalised key, and Lookup builds the same key to find them. DeviceN requests
 * are split into one Separation request for each name, in both databases. The recording one
 * answers null each time, so its use shows only in its list of entries.
 */
#include "color/colorant_db.h"

#include <algorithm>
#include <utility>

#include "color/clr_device_n.h"
#include "color/clr_separation.h"
#include "color/color_mgr.h"
#include "color/colorant_file.h"
#include "color/device_spaces.h"
#include "runtime/text.h"
#include "stream/services.h"

namespace veltrip {
namespace {

constexpr size_t kMaxLineLength = 256;
constexpr size_t kMaxKeyLength = 127;

// Drops spaces, control characters and bytes above 127, which are negative as signed char, and
// upper-cases the rest: "Spot Blue 2" becomes "SPOTBLUE2". Names that agree in their first 127
// kept characters share a key.
std::string NormalisedName(std::string_view name) {
  std::string key;
  for (const char c : name) {
    if (static_cast<signed char>(c) > ' ' && key.size() < kMaxKeyLength)
      key.push_back(static_cast<char>(ToUpper(c)));
  }
  return key;
}

Ref<Clr> NewOutputSpace(const Clr* alternate) {
  return ColorMgr::Current().GetOutputSpace(alternate ? alternate->GetDeviceFamily()
                                                      : ColorModel::kUnknown);
}

}  // namespace

// At least one component is required, since NewSeparation reads the first value of a colorant
// unchecked.
ColorantDBi::ColorantDBi(int n_components) : n_components_(n_components) {
  if (n_components < 1 || n_components > kMaxColorComponents) ERR_Raise(Error::RangeCheck);
}

ColorFileResult ColorantDBi::Install(int n_components, std::string_view path) {
  Ref<ColorantDBi> database = New(n_components);
  if (database->LoadFile(path) != ColorFileResult::kOk) return ColorFileResult::kMalformed;
  // Reached only after a complete load, so a bad file leaves the installed database as it was.
  ColorMgr::Current().SetColorantDB(std::move(database));
  return ColorFileResult::kOk;
}

ColorFileResult ColorantDBi::LoadFile(std::string_view path) {
  const Ref<FFs> file = FFS_Open(std::string(path));
  return file ? Load(*file) : ColorFileResult::kCannotOpen;
}

// Colorants read before a malformed line stay in the database; Install avoids a half-filled one by
// loading into a new object.
ColorFileResult ColorantDBi::Load(FFs& file) {
  while (const std::optional<std::string> line = ReadColorantLine(file, kMaxLineLength)) {
    const std::optional<Colorant> colorant = ParseColorantLine(*line, n_components_);
    if (!colorant) return ColorFileResult::kMalformed;
    Add(colorant->name, colorant->values);
  }
  return ColorFileResult::kOk;
}

void ColorantDBi::Save(FFs& file) const {
  FFS_printf(file, "# %d components\n\n", n_components_);
  for (const auto& [key, colorant] : colorants_) {
    for (const double value : colorant.values) FFS_printf(file, "%g ", value);
    FFS_printf(file, "(%s)\n", colorant.name);
  }
}

void ColorantDBi::Add(std::string_view name, std::span<const double> values) {
  if (std::ssize(values) != n_components_) ERR_Raise(Error::RangeCheck);
  colorants_[NormalisedName(name)] = {std::string(name), {values.begin(), values.end()}};
}

const Colorant* ColorantDBi::Lookup(std::string_view name) const {
  const auto found = colorants_.find(NormalisedName(name));
  return found == colorants_.end() ? nullptr : &found->second;
}

Ref<Clr> ColorantDBi::NewSeparation(std::string_view name, Clr* alternate, Function*) {
  if (ClrNone::IsNoneName(name)) return ClrNone::New();
  const Colorant* colorant = Lookup(name);
  if (!colorant) {
    rt_Log(ERR_LOG_GENERAL, "can't find separation %s", name);
    return nullptr;
  }
  // The negative first value is a marker, so it is tested before the values can serve as a colour.
  if (colorant->values[0] < 0) return ClrNone::New();
  Ref<Clr> output = NewOutputSpace(alternate);
  // The stored values are coordinates in the output space, so they fit only a space with the same
  // number of components.
  if (output->GetNComponents() != n_components_) return nullptr;
  return ClrSepTint::New(std::move(output), name, colorant->values);
}

Ref<Clr> ColorantDBi::NewDeviceN(std::span<const std::string> names, Clr* alternate, Function*) {
  std::vector<Ref<Clr>> separations;
  for (const std::string& name : names)
    separations.push_back(NewSeparation(name, alternate, nullptr));
  // One unknown name gives up the whole space, since each tint needs a separation.
  if (std::ranges::any_of(separations, [](const Ref<Clr>& space) { return !space; }))
    return nullptr;
  // When all are "None" the result paints nothing, and still takes one tint for each name.
  return ClrDevSeps::New(names, separations, NewOutputSpace(alternate));
}

ColorantDBCapture::Record* ColorantDBCapture::Find(std::string_view name) {
  const auto found = by_name_.find(name);
  return found == by_name_.end() ? nullptr : found->second;
}

ColorantDBCapture::Record& ColorantDBCapture::Add(std::string_view name) {
  entries_.push_back({std::string(name), {}});
  Entry& entry = entries_.back();
  // The key is a view of the name inside the entry, so it must be taken after the push. A deque
  // does not move its elements when it grows at the end, which keeps both view and pointer valid.
  by_name_.emplace(entry.name, &entry.record);
  return entry.record;
}

Ref<Clr> ColorantDBCapture::NewSeparation(std::string_view name, Clr*, Function* tint) {
  // The first request for a name wins; later ones do not evaluate their tint function.
  if (Find(name)) return nullptr;
  Record full_tint;
  if (tint) {
    full_tint.n_values = std::min(tint->NOutput(), kMaxColorComponents);
    tint->Evaluate(std::array{1.0}, full_tint.values);
  }
  // Without a tint function the record is still added, with zero values.
  Add(name) = full_tint;
  return nullptr;
}

Ref<Clr> ColorantDBCapture::NewDeviceN(std::span<const std::string> names, Clr* alternate,
                                       Function* tint) {
  for (int i = 0; i < std::min<int>(std::ssize(names), kMaxColorComponents); ++i) {
    // The adapter is a temporary that lives until this call ends, long enough for the tint to be
    // evaluated. Names beyond kMaxColorComponents are not recorded.
    NewSeparation(names[i], alternate, tint ? Make<FunctionAdapterNiM>(tint, i).get() : nullptr);
  }
  return nullptr;
}

}  // namespace veltrip
