// The method tables of colour managers, the colour-management module and colorant databases:
// adapters between the C shapes of veltrip/color.h and the classes' own operations.
#include <algorithm>
#include <utility>

#include "color/color_mgr_icc.h"
#include "color/color_mgr_inks.h"
#include "function/function.h"
#include "runtime/method_tables.h"
#include "runtime/numeric.h"
#include "runtime/text.h"
#include "stream/ffs.h"

namespace veltrip {
namespace {
namespace host {

using GivenProfile = Transferred<ColorProfile>;

// Triples of doubles cross the boundary as the std::array that has their layout.
static_assert(sizeof(CMM::Primaries) == 9 * sizeof(double));

// The C side has one number that stands for all modes, which becomes kAllColorModes here. Other
// numbers are cast as they are, with no check, so the caller must pass a real mode.
std::optional<ColorMode> ModeOrAll(int mode) {
  return mode == COLOR_ALL_MODES ? kAllColorModes : static_cast<ColorMode>(mode);
}

// The two pointers act as iterators, so each C string is copied into a std::string of its own. A
// negative count is raised to 0 and gives an empty list, while a positive one needs that many
// names that are not null.
std::vector<std::string> Names(const char* const* names, int count) {
  return {names, names + std::max(count, 0)};
}

// The operation is a template argument because ColorMgr and CMM name theirs differently and a
// method table needs a plain function for each.
template <typename Owner, Ref<ColorProfile> (Owner::*kOpen)(std::span<const uint8_t>)>
Ref<ColorProfile> OpenMemory(Owner& owner, const uint8_t* data, int length) {
  // A plain cast would turn a length of -1 into an enormous size, which is why the int goes
  // through SaturateCast.
  return (owner.*kOpen)({data, SaturateCast<size_t>(length)});
}

// The owner returns its result, whereas the C shape wants it written through a reference. The
// write comes after the computation, so lab may be the same object as xyz or white.
template <typename Owner>
void XYZToLab(Owner& owner, const CieColor& xyz, CieColor& lab, const CieColor& white) {
  lab = owner.XYZToLab(xyz, white);
}

// The reference that came with the call is moved on to the manager, so profile.object must not be
// used after this.
void SetProfile(ColorMgr& manager, ColorStage stage, ColorModel model, int mode,
                GivenProfile profile) {
  manager.SetProfile(stage, model, ModeOrAll(mode), std::move(profile.object));
}

// A null name is a request, not an error: it sets a null profile for the stage, model and mode,
// and the answer is then null too.
ColorProfile* SetProfileByName(ColorMgr& manager, ColorStage stage, ColorModel model, int mode,
                               const char* name) {
  if (name) return manager.SetProfileByName(stage, model, ModeOrAll(mode), NarrowPath(name));
  manager.SetProfile(stage, model, ModeOrAll(mode), nullptr);
  return nullptr;
}

Ref<Clr> ReplaceDeviceSpace(ColorMgr& manager, ColorModel model, Transferred<Clr> space) {
  return manager.ReplaceDeviceSpace(model, std::move(space.object));
}

// The vector that Names builds is a temporary that lives until the call returns, so the maker can
// read the names throughout it.
template <typename Maker>
Ref<Clr> NewDeviceN(Maker& maker, const char* const* names, int count, Clr* alternate,
                    Function* tint) {
  return maker.NewDeviceN(Names(names, count), alternate, tint);
}

void SetColorantDB(ColorMgr& manager, Transferred<ColorantDB> database) {
  manager.SetColorantDB(std::move(database.object));
}

void WhitePointFromTemp(CMM& cmm, int kelvin, CieColor& white) {
  white = cmm.WhitePointFromTemp(kelvin);
}

void XYZToxyY(CMM& cmm, const CieColor& xyz, CieColor& xyy) { xyy = cmm.XYZToxyY(xyz); }

// Without primaries the answer is the sRGB profile, and white and gammas are ignored. With them
// white is dereferenced and so must not be null, but gammas goes on as a pointer, null or not.
Ref<ColorProfile> NewRgbProfileXYZ(CMM& cmm, const CieColor* white, const CMM::Primaries* primaries,
                                   const CMM::Gammas* gammas) {
  return primaries ? cmm.NewRgbProfileXYZ(*white, *primaries, gammas) : cmm.NewSrgbProfile();
}

Ref<ColorMgrAlt> NewAlt(ColorMgr& delegate, GivenProfile working, RenderingIntent intent) {
  return Make<ColorMgrAlt>(&delegate, std::move(working.object), intent);
}

void InstallAlt(GivenProfile working, RenderingIntent intent) {
  ColorMgrAlt::Install(std::move(working.object), intent);
}

Ref<ColorMgrLab> NewLab(ColorMgr& delegate) { return Make<ColorMgrLab>(&delegate); }

// Without equivalents each ink gets the values of an empty CmykColor. A count of 0 or less gives
// no inks and reads neither array; otherwise names, and equivalents if given, must hold count
// entries.
std::vector<Colorant> Inks(const char* const* names, int count, const CmykColor* equivalents) {
  std::vector<Colorant> inks;
  for (int i = 0; i < count; ++i) {
    const CmykColor equivalent = equivalents ? equivalents[i] : CmykColor{};
    inks.push_back({names[i], {equivalent.begin(), equivalent.end()}});
  }
  return inks;
}

// Builds a manager on top of the given delegate and returns it, whereas InstallInks takes no
// delegate and returns nothing.
Ref<ColorMgrInks> NewInks(ColorMgr& delegate, const char* const* names, int count,
                          const CmykColor* equivalents, GivenProfile working,
                          RenderingIntent intent) {
  return Make<ColorMgrInks>(&delegate, Inks(names, count, equivalents), std::move(working.object),
                            intent);
}

void InstallInks(const char* const* names, int count, const CmykColor* equivalents,
                 GivenProfile working, RenderingIntent intent) {
  ColorMgrInks::Install(Inks(names, count, equivalents), std::move(working.object), intent);
}

ColorFileResult InstallInkFile(const char* path, GivenProfile working, RenderingIntent intent) {
  return ColorMgrInks::InstallFromFile(NarrowPath(path), std::move(working.object), intent);
}

ColorFileResult InstallTable(int n_components, const char* path) {
  return ColorantDBi::Install(n_components, NarrowPath(path));
}

ColorFileResult LoadFile(ColorantDBi& table, const char* path) {
  return table.LoadFile(NarrowPath(path));
}

// The parameter holds the stream until this function returns, so the table can read from it for
// the whole call.
ColorFileResult Load(ColorantDBi& table, Transferred<FFs> file) { return table.Load(*file.object); }

void Save(const ColorantDBi& table, Transferred<FFs> file) { table.Save(*file.object); }

void Add(ColorantDBi& table, std::string_view name, const double* values, int count) {
  table.Add(name, {values, SaturateCast<size_t>(count)});
}

// The pointer leads into the colorant's own values, so it is good only while the table keeps that
// colorant unchanged. Their number is not passed back, and the caller has to know it. An unknown
// name gives null.
const double* Lookup(const ColorantDBi& table, std::string_view name) {
  const Colorant* colorant = table.Lookup(name);
  return colorant ? colorant->values.data() : nullptr;
}

// An index outside 0 to Count() - 1 gives null and leaves values and count untouched. Either of
// these may be null when the caller does not want it; otherwise values needs room for
// kMaxColorComponents numbers. The text returned belongs to the string that GetName gives and must
// not be freed.
const char* GetCaptured(const ColorantDBCapture& capture, int index, double* values, int* count) {
  if (index < 0 || index >= capture.Count()) return nullptr;
  const ColorantDBCapture::Record& record = capture.Get(index);
  // One clamped number serves both the copy and the count, so the caller is never told of more
  // values than were written. A record of 4 values copies four and reports 4.
  const int n_values = std::clamp(SaturateCast<int>(record.n_values), 0, kMaxColorComponents);
  if (values) std::copy_n(record.values.begin(), n_values, values);
  if (count) *count = n_values;
  return capture.GetName(index).c_str();
}

}  // namespace host
}  // namespace

// Only the number of the first slot is given, so the order of this list decides which function
// each later slot gets. An entry added or moved in the middle would shift those after it away from
// the numbers that C callers use. Methods that already fit the C shape are listed directly, the
// others through an adapter in host.
void ColorMgr::FillTables(MethodTables& tables) {
  tables.InstanceSlots<
      &ColorMgr::GetCMM, &ColorMgr::AddProfileDirectory, &ColorMgr::LoadProfile,
      &host::OpenMemory<ColorMgr, &ColorMgr::OpenProfileFromMemory>, &ColorMgr::NewLabProfile,
      &ColorMgr::NewRgbProfile, &ColorMgr::NewGrayProfile, &host::XYZToLab<ColorMgr>,
      &ColorMgr::SetOutputModel, &host::SetProfile, &host::SetProfileByName, &ColorMgr::SetIntent,
      &ColorMgr::SetProofIntent, &ColorMgr::SetFlag, &ColorMgr::IsUnmanaged,
      &ColorMgr::GetOutputModel, &ColorMgr::GetProfile, &ColorMgr::GetDefaultProfile,
      &ColorMgr::NewWorkingSpaceProfile, &ColorMgr::NewTransform, &ColorMgr::Uninstall,
      &ColorMgr::GetDeviceTransform, &ColorMgr::NewTransformForProfile, &ColorMgr::GetOutputSpace,
      &ColorMgr::GetOutputSpaceForProfile, &ColorMgr::GetDeviceSpace, &host::ReplaceDeviceSpace,
      &host::NewDeviceN<ColorMgr>, &ColorMgr::NewSeparation, &host::SetColorantDB,
      &ColorMgr::GetColorantDB>(COLORMGR_GET_CMM);
}

void ColorMgrI::FillTables(MethodTables& tables) {
  tables.InstanceSlots<&ColorMgrI::Update>(COLORMGR_UPDATE);
}

// These are class slots because they run before there is a manager to call: one makes it, the
// others install it. The delegate of NewAlt is therefore an ordinary argument.
void ColorMgrAlt::FillTables(MethodTables& tables) {
  tables.ClassSlots<&host::NewAlt, &host::InstallAlt, &ColorMgrAlt::InstallByName>(COLOR_NEW);
}

void ColorMgrLab::FillTables(MethodTables& tables) {
  tables.ClassSlots<&host::NewLab, &ColorMgrLab::Install>(COLOR_NEW);
}

void ColorMgrInks::FillTables(MethodTables& tables) {
  tables.ClassSlots<&host::NewInks, &host::InstallInks, &host::InstallInkFile>(COLOR_NEW);
}

// OpenMemory and XYZToLab are the templates that ColorMgr uses too, instantiated here for the
// module.
void CMM::FillTables(MethodTables& tables) {
  tables.InstanceSlots<&CMM::OpenProfileFile, &host::OpenMemory<CMM, &CMM::OpenProfileMemory>,
                       &CMM::NewLabProfile, &CMM::NewGrayProfile, &CMM::NewRgbProfile,
                       &host::WhitePointFromTemp, &host::XYZToxyY, &host::XYZToLab<CMM>,
                       &host::NewRgbProfileXYZ, &CMM::NewTransform, &CMM::NewProofingTransform>(
      CMM_OPEN_PROFILE_FILE);
}

void ColorantDB::FillTables(MethodTables& tables) {
  tables.InstanceSlots<&host::NewDeviceN<ColorantDB>, &ColorantDB::NewSeparation>(
      COLORANT_DB_NEW_DEVICE_N);
}

// The class slots make or install a table and need none to start from, while the instance slots
// work on an existing one.
void ColorantDBi::FillTables(MethodTables& tables) {
  tables.ClassSlots<&ColorantDBi::New, &host::InstallTable>(COLOR_NEW);
  tables.InstanceSlots<&host::LoadFile, &host::Load, &host::Save, &host::Add, &host::Lookup>(
      COLORANT_TABLE_LOAD_FILE);
}

// Only the reading of a record needs an adapter, since it has to fill the caller's plain array and
// count.
void ColorantDBCapture::FillTables(MethodTables& tables) {
  tables.InstanceSlots<&ColorantDBCapture::Find, &ColorantDBCapture::Add, &ColorantDBCapture::Count,
                       &host::GetCaptured>(COLORANT_CAPTURE_FIND);
}

}  // namespace veltrip
