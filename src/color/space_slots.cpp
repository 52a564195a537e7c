// The method tables of colour spaces, profiles and transforms: adapters between the C shapes of
// veltrip/color.h and the classes' own operations.
#include <algorithm>

#include "color/clr_cms.h"
#include "color/clr_device_n.h"
#include "color/clr_index.h"
#include "runtime/method_tables.h"
#include "runtime/numeric.h"
#include "stream/ffs.h"

namespace veltrip {
namespace {
namespace host {

// Answers with the number of values written, which the callers pass on or advance by. The array at
// out must have room for that many. A float array takes each double narrowed.
template <typename Number>
int CopyOut(std::span<const double> values, Number* out) {
  std::ranges::copy(values, out);
  return static_cast<int>(values.size());
}

// The ranges are written whatever the answer; the result only tells whether the space has ranges
// of its own to report.
bool GetRanges(const Clr& space, double* out) {
  CopyOut(space.GetRanges(), out);
  return space.HasRanges();
}

template <typename Number>
void SetValues(Clr& space, int count, const Number* values) {
  // Checked before the copy, since widened has room for kMaxColorComponents values and no more. A
  // count of 0 passes and hands on an empty span.
  if (count < 0 || count > kMaxColorComponents) ERR_Raise(Error::RangeCheck);
  ColorValues widened;
  std::copy_n(values, count, widened.begin());
  space.SetValues(std::span(widened).first(count));
}

template <typename Number>
int GetValues(const Clr& space, Number* out) {
  return CopyOut(space.GetValues(), out);
}

template <typename Number>
int GetResolvedValues(const Clr& space, Number* out) {
  return CopyOut(space.GetResolvedValues(), out);
}

template <ColorModel kModel, typename Number>
void GetColor(const Clr& space, Number* out) {
  ColorValues color;
  // The inner call fills color and answers how many components it set. The span only refers to
  // that storage, so CopyOut reads the finished values, for example three of them when three were
  // set.
  CopyOut(std::span(color).first(space.GetColor(kModel, color)), out);
}

template <ColorValues (Clr::*kGet)() const>
void GetExtreme(const Clr& space, double* out) {
  // The getter returns its values in a temporary, which lives until the end of this statement, so
  // the iterator into it stays good for the whole copy.
  std::copy_n((space.*kGet)().begin(), space.GetNComponents(), out);
}

void SetRgb(Clr& space, const double* rgb) { space.SetRgb({rgb[0], rgb[1], rgb[2]}); }

void SetColorMode(Clr& space, ColorMode mode) {
  // A C caller can pass any integer as the mode, so only those listed in kColorModes go through.
  if (std::ranges::count(kColorModes, mode) == 0) ERR_Raise(Error::RangeCheck);
  space.SetColorMode(mode);
}

// Answers with the full number of names even when fewer fit. With 5 names and room for 3, three
// pointers are written and the result is 5, so a call with no room just asks for the size.
int GetColorantNames(const Clr& space, const char** out, int room) {
  const std::span<const char* const> names = space.GetColorantNames();
  const int count = static_cast<int>(names.size());
  // Leaves a null first entry when the space has no colorant names. Without room, out is not
  // touched, and copy_n does nothing for a count of zero or less.
  if (room > 0) out[0] = nullptr;
  std::copy_n(names.begin(), std::min(count, room), out);
  return count;
}

void* GetScratch(Clr& space, int size) {
  // Null tells the caller that the scratch area is smaller than it asked for; nothing is grown
  // here. The signed size keeps the comparison free of unsigned conversion.
  return size <= std::ssize(space.GetScratch()) ? space.GetScratch().data() : nullptr;
}

Clr* GetBase(Clr& space) { return space.GetBase(); }

int GetEntry(const ClrIndex& space, int index, int* out) {
  // The copy returns the position after the last value written, so the difference is the number of
  // components in the entry.
  return static_cast<int>(std::ranges::copy(space.GetEntry(index), out).out - out);
}

const uint8_t* GetTable(const ClrIndex& space) { return space.GetTable().data(); }

// Answers with the same object that it was given, not with a new one.
ClrIndex* FlattenBase(ClrIndex& space) {
  space.FlattenBase();
  return &space;
}

Clr* GetSeparation(const ClrDevSeps& space, int index) {
  // The index comes from a C caller, so one outside the components gives null instead of reaching
  // GetSeparation.
  return index >= 0 && index < space.GetNComponents() ? &space.GetSeparation(index) : nullptr;
}

int GetDataSize(const ColorProfile& profile) { return SaturateCast<int>(profile.GetDataSize()); }

bool SaveToMemory(const ColorProfile& profile, uint8_t* buffer, int size) {
  // The cast turns a negative size into 0, where a plain conversion would make it an enormous
  // length.
  return profile.SaveToMemory({buffer, SaturateCast<size_t>(size)});
}

// The class works on doubles, so each colour is widened into source, transformed alone and
// narrowed again. For four components in and three out, each round moves in by 4 and out by 3.
void TransformColorsF(ColorXform& xform, const float* in, float* out, int count) {
  ColorValues source;
  ColorValues result;
  for (int i = 0; i < count; ++i, in += xform.GetNComponentsIn()) {
    std::copy_n(in, xform.GetNComponentsIn(), source.begin());
    xform.TransformColors(source.data(), result.data(), 1);
    out += CopyOut(std::span(result).first(xform.GetNComponentsOut()), out);
  }
}

}  // namespace host
}  // namespace

void Clr::FillTables(MethodTables& tables) {
  // Only the first slot is named, so the order of this list ties each function to its slot. Moving
  // or inserting an entry shifts the ones after it and must go together with the same change to
  // the slot numbering.
  tables.InstanceSlots<
      &Clr::IsSameColor, &Clr::GetType, &host::GetBase, &Clr::GetNComponents, &host::GetRanges,
      &host::SetValues<double>, &host::GetValues<double>, &host::GetResolvedValues<double>,
      &host::GetResolvedValues<float>, &host::GetColor<ColorModel::kGray, double>,
      &host::GetColor<ColorModel::kRgb, double>, &host::GetColor<ColorModel::kCmyk, double>,
      &host::SetValues<float>, &host::GetValues<float>, &host::GetColor<ColorModel::kGray, float>,
      &host::GetColor<ColorModel::kRgb, float>, &host::GetColor<ColorModel::kCmyk, float>,
      &Clr::GetDeviceFamily, &host::GetExtreme<&Clr::GetWhite>, &host::GetExtreme<&Clr::GetBlack>,
      &Clr::IsSubtractive, &Clr::IsNone, &host::SetRgb, &host::SetColorMode, &Clr::GetColorMode,
      &host::GetColorantNames, &host::GetScratch>(CLR_IS_SAME_COLOR);
}

void ClrIndirect::FillTables(MethodTables& tables) {
  tables.InstanceSlots<&ClrIndirect::ConvertRow8, &ClrIndirect::ConvertRow16>(CLR_CONVERT_ROW8);
}

void ClrIndex::FillTables(MethodTables& tables) {
  tables
      .InstanceSlots<&host::GetEntry, &ClrIndex::GetNEntries, &host::GetTable, &host::FlattenBase>(
          CLR_GET_ENTRY);
}

void ClrCms::FillTables(MethodTables& tables) {
  tables.InstanceSlots<&ClrCms::GetProfile, &ClrCms::SetBlocked>(CLR_GET_PROFILE);
}

void ClrDevSeps::FillTables(MethodTables& tables) {
  tables.InstanceSlots<&host::GetSeparation, &ClrDevSeps::WriteTintProcedure>(CLR_GET_SEPARATION);
}

void ColorProfile::FillTables(MethodTables& tables) {
  tables.InstanceSlots<&ColorProfile::GetModel, &ColorProfile::IsSubtractive,
                       &ColorProfile::GetNComponents, &ColorProfile::SaveToFile, &host::GetDataSize,
                       &host::SaveToMemory, &ColorProfile::IsSame>(PROFILE_GET_MODEL);
}

void ColorXform::FillTables(MethodTables& tables) {
  // TransformColors already takes doubles and goes in directly; only the float form needs an
  // adapter.
  tables.InstanceSlots<
      &ColorXform::GetModelIn, &ColorXform::GetNComponentsIn, &ColorXform::GetModelOut,
      &ColorXform::GetNComponentsOut, &ColorXform::GetIntent, &ColorXform::TransformRow8,
      &ColorXform::TransformRow16, &host::TransformColorsF, &ColorXform::TransformColors>(
      XFORM_GET_MODEL_IN);
}

}  // namespace veltrip
