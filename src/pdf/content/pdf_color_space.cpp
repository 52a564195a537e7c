/*
 * Turns the names and arrays that describe PDF colour spaces into colour objects. FromObject sends
 * a name to FromName and an array to FromArray; device spaces are answered directly, and the
 * costlier families are built once, cached on their PDF object and cloned for the caller. Bases
 * and alternates come back in through Require, so reading is recursive and shares depth_ as its
 * bound. DefaultColorSpaces uses the same reading to swap the device spaces for as long as it
 * lives.
 */
#include "pdf/content/pdf_color_space.h"

#include "color/clr_device_n.h"
#include "color/clr_icc.h"
#include "color/clr_index.h"
#include "color/profile_bounds.h"
#include "font/std_font.h"
#include "pdf/content/managed_cache.h"
#include "pdf/content/pdf_clr_pat.h"
#include "pdf/content/pdf_func.h"
#include "pdf/object/pdf_objects.h"
#include "runtime/scope.h"
#include "runtime/settings.h"

namespace veltrip {
namespace {

constexpr int kMaxNesting = 16;
constexpr int kMaxIndexedEntries = 256;

struct DeviceSpace {
  std::string_view name;
  std::string_view abbreviation;
  std::string_view default_name;
  ColorModel model;
};
// DefaultColorSpaces uses one index for this table and for replaced_, so there must be a row for
// each entry of kDeviceModels, and the order must not change between installing and restoring.
constexpr DeviceSpace kDeviceSpaces[] = {
    {"/DeviceGray", "/G", "/DefaultGray", ColorModel::kGray},
    {"/DeviceRGB", "/RGB", "/DefaultRGB", ColorModel::kRgb},
    {"/DeviceCMYK", "/CMYK", "/DefaultCMYK", ColorModel::kCmyk},
};

[[noreturn]] void RaiseMalformed(SourceLocation where = SourceLocation::Here()) {
  ERR_Raise(PdfException::SyntaxError, where);
}

// Null beyond the end of the array.
PdfItem* ElementAt(PdfArray& array, int index) {
  return index < array.Count() ? array.Get(index) : nullptr;
}

// An element that is missing and one of the wrong type both end as a SyntaxError.
template <typename T>
T& RequireElement(PdfArray& array, int index) {
  T* element = Cast<T>(ElementAt(array, index));
  if (!element) RaiseMalformed();
  return *element;
}

// Null tells the caller to look further. Without `abbreviations`, /G is no device space and can
// still be the name of a resource.
Ref<Clr> FindDeviceSpace(std::string_view name, bool abbreviations) {
  for (const DeviceSpace& space : kDeviceSpaces) {
    if (name == space.name || (abbreviations && name == space.abbreviation)) {
      return CLR_GetDeviceSpace(ComponentsOf(space.model));
    }
  }
  return nullptr;
}

// The cache keeps one object for all who name the space; a clone lets each caller set a colour
// without changing it for the others.
Ref<Clr> CloneOf(const Ref<Clr>& space) { return space ? space->Clone() : nullptr; }

// The fourth element of a Separation or DeviceN array.
Ref<Function> ReadTintTransform(PdfArray& array, int colorants, const Clr& alternate) {
  Ref<Function> tint = PdfFunc::New(&RequireElement<PdfDictionary>(array, 3));
  // The function must fit on both sides: two colorants over a CMYK alternate need 2 inputs and 4
  // outputs.
  if (tint->NInput() != colorants || tint->NOutput() != alternate.GetNComponents())
    RaiseMalformed();
  return tint;
}

std::string ReadIndexedTable(PdfItem* source, size_t size) {
  if (!source) RaiseMalformed();
  if (PdfString* text = source->AsString()) {
    // A string that is too short raises, and a longer one is cut to size.
    if (text->GetBytes().size() < size) ERR_Raise(PDE::LimitCheck);
    return std::string(text->GetBytes().substr(0, size));
  }
  if (!source->AsStream()) ERR_Raise(PDE::invalidobject);
  // Filled with zeros first, so entries that a short stream does not reach have a defined value.
  std::string table(size, '\0');
  source->AsStream()->OpenRead()->Read(AsWritableBytes(table));
  return table;
}

CieColor ReadWhitePoint(PdfDictionary& dictionary) {
  PdfArray* white = dictionary.GetArray("/WhitePoint");
  if (!white) return kDefaultWhitePoint;
  return {white->GetNumber(0), white->GetNumber(1), white->GetNumber(2)};
}

Ref<Clr> ReadCalGray(PdfDictionary& dictionary) {
  return ClrIcc::NewCalGray(ReadWhitePoint(dictionary), dictionary.GetNumber("/Gamma", 1));
}

Ref<Clr> ReadCalRgb(PdfDictionary& dictionary) {
  // The identity matrix and gammas of 1 stand unless the dictionary gives its own.
  std::array<double, 9> primaries = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::array<double, 3> gammas = {1, 1, 1};
  dictionary.TryGetNumberArray("/Matrix", primaries);
  dictionary.TryGetNumberArray("/Gamma", gammas);
  return ClrIcc::NewCalRgb(ReadWhitePoint(dictionary), primaries, gammas);
}

Ref<Clr> OrDeviceSpace(Ref<Clr> space, ColorModel model) {
  return space ? space : CLR_NewDeviceSpace(ComponentsOf(model));
}

}  // namespace

// Device names are tried before the resources, so a resource called /DeviceRGB cannot take the
// place of the built-in space. An unknown name gives null and does not raise; Require turns that
// into an error where a space is needed.
Ref<Clr> PdfColorSpaceReader::FromName(std::string_view name, bool abbreviations) {
  if (Ref<Clr> device = FindDeviceSpace(name, abbreviations)) return device;
  if (name == "/Pattern") return abbreviations ? nullptr : PdfClrPat::New(nullptr);
  PdfItem* resource = resources_ ? resources_->Lookup("/ColorSpace", name) : nullptr;
  return resource ? FromObject(resource, abbreviations) : nullptr;
}

// For bases and alternates, which must exist and cannot be patterns.
Ref<Clr> PdfColorSpaceReader::Require(PdfItem* object, bool abbreviations) {
  Ref<Clr> space = FromObject(object, abbreviations);
  if (!space || space->GetType() == ClrType::kPattern) RaiseMalformed();
  return space;
}

Ref<Clr> PdfColorSpaceReader::FromObject(PdfItem* object, bool abbreviations) {
  // A name can lead to a resource that is a name again, and an array to further spaces. If /CS0
  // were defined as /CS0, the lookup would go round without end but for this bound.
  const NestingGuard nesting(depth_, kMaxNesting);
  if (object && object->AsName()) return FromName(object->AsName()->GetText(), abbreviations);
  if (!object || !object->AsArray()) RaiseMalformed();
  return FromArray(*object->AsArray(), abbreviations);
}

Ref<Clr> PdfColorSpaceReader::FromArray(PdfArray& array, bool abbreviations) {
  const std::string_view family = RequireElement<PdfName>(array, 0).GetText();
  if (Ref<Clr> device = FindDeviceSpace(family, abbreviations)) return device;
  if (family == "/Pattern") {
    return PdfClrPat::New(array.Count() > 1 ? Require(array.Get(1)) : nullptr);
  }
  if (family == "/ICCBased") {
    // Many arrays name one stream.
    auto& stream = RequireElement<PdfStream>(array, 1);
    return CloneOf(ManagedCache::FindOrMake<Clr>(stream, [&] { return ReadIccBased(stream); }));
  }
  // Device, Pattern and ICCBased spaces have returned by now; the rest are cached on the array
  // itself.
  return CloneOf(
      ManagedCache::FindOrMake<Clr>(array, [&] { return ReadFamily(array, abbreviations); }));
}

Ref<Clr> PdfColorSpaceReader::ReadFamily(PdfArray& array, bool abbreviations) {
  const std::string_view family = array.GetName(0);
  // Fetched only by the families that call it. In a Separation or DeviceN array element 1 is a
  // name or an array, and asking for a dictionary there would raise.
  const auto parameters = [&]() -> auto& { return RequireElement<PdfDictionary>(array, 1); };
  if (family == "/Separation") return ReadSeparation(array);
  if (family == "/DeviceN") return ReadDeviceN(array);
  if (family == "/Indexed" || (abbreviations && family == "/I")) {
    return ReadIndexed(array, abbreviations);
  }
  if (family == "/CalGray") {
    return OrDeviceSpace(BlocksIcc() ? nullptr : ReadCalGray(parameters()), ColorModel::kGray);
  }
  if (family == "/CalRGB") {
    return OrDeviceSpace(BlocksIcc() ? nullptr : ReadCalRgb(parameters()), ColorModel::kRgb);
  }
  if (family == "/Lab") return ClrIccLab::New(ReadWhitePoint(parameters()));
  ERR_Raise(PDE::notimplemented);
}

Ref<Clr> PdfColorSpaceReader::ReadSeparation(PdfArray& array) {
  const std::string_view name = WithoutSlash(RequireElement<PdfName>(array, 1).GetText());
  const Ref<Clr> alternate = Require(ElementAt(array, 2));
  return CLR_NewSeparation(name, alternate, ReadTintTransform(array, 1, *alternate));
}

Ref<Clr> PdfColorSpaceReader::ReadDeviceN(PdfArray& array) {
  auto& list = RequireElement<PdfArray>(array, 1);
  if (list.Count() >= kMaxColorComponents) ERR_Raise(PDE::LimitCheck);
  std::vector<std::string> names;
  for (int i = 0; i < list.Count(); ++i) {
    names.emplace_back(WithoutSlash(RequireElement<PdfName>(list, i).GetText()));
  }
  const Ref<Clr> alternate = Require(ElementAt(array, 2));
  // Read before the colorants are tried, so a malformed tint transform raises even where the
  // colorants would be used in its place.
  const Ref<Function> tint = ReadTintTransform(array, list.Count(), *alternate);
  if (Ref<Clr> inks = ReadColorants(array, names, *alternate)) return inks;
  return CLR_NewDeviceN(names, alternate, tint);
}

// An NChannel space as the sum of its colorants; null unless that is asked for and all are given.
Ref<Clr> PdfColorSpaceReader::ReadColorants(PdfArray& array, std::span<const std::string> names,
                                            const Clr& alternate) {
  auto* attributes = Cast<PdfDictionary>(ElementAt(array, 4));
  if (!attributes || !ini_GetBool("PdfDeviceNColorants", false)) return nullptr;
  PdfDictionary* colorants = attributes->GetDictionary("/Colorants");
  if (!colorants || attributes->GetName("/Subtype") != "/NChannel") return nullptr;
  std::vector<Ref<Clr>> separations;
  for (const std::string& name : names) {
    // The names lost their slash in ReadDeviceN, and the dictionary's keys have it. One colorant
    // that is absent or cannot be read gives up the whole sum, and ReadDeviceN goes on with the
    // tint transform.
    auto* colorant = Cast<PdfArray>(colorants->Find("/" + name));
    if (!colorant || rt_seh_filter([&] { separations.push_back(ReadSeparation(*colorant)); })) {
      return nullptr;
    }
  }
  return ClrDevSeps::New(names, separations, alternate.Clone());
}

Ref<Clr> PdfColorSpaceReader::ReadIndexed(PdfArray& array, bool abbreviations) {
  const Ref<Clr> base = Require(ElementAt(array, 1), abbreviations);
  const int highest = PDF_ToInt(ElementAt(array, 2), -1);
  // A missing number counts as -1 and is refused here. The value is the highest index, not the
  // count: 3 over an RGB base means 4 entries and a table of 12 bytes, and 255 is the largest
  // allowed.
  if (highest < 0 || highest >= kMaxIndexedEntries) RaiseMalformed();
  const int entries = highest + 1;
  const std::string table =
      ReadIndexedTable(ElementAt(array, 3), CheckedMul(entries, base->GetNComponents()));
  return ClrIndex::New(base, entries, AsBytes(table));
}

// Tries the profile, then /Alternate, then the device space with /N components, and raises only
// when the last has no match either.
Ref<Clr> PdfColorSpaceReader::ReadIccBased(PdfStream& stream) {
  const int components = stream.GetInt("/N", 0);
  if (!BlocksIcc()) {
    Buffer<uint8_t> profile;
    const auto error = rt_seh_filter([&] { profile = stream.ReadAll(kMaxProfileSize); });
    // An abort must stop the work, so it goes on to the caller. Other errors only cost the
    // profile, and the alternate is tried.
    if (error && error->code == Error::Abort) rt_RethrowException(*error);
    if (error && error->code == Error::LimitCheck)
      rt_Warningf("ICC profile refused: it holds more than %llu bytes", uint64_t{kMaxProfileSize});
    if (Ref<Clr> space = error ? nullptr : ClrIcc::New(profile, components)) return space;
  }
  // The result is cached on the stream, which pages with different resources may share, so the
  // alternate must not depend on the resources of whichever came first. A name that only they
  // define gives null here, and /N decides.
  const ScopedValue built_in_names_only(resources_, nullptr);
  PdfItem* alternate = stream.Find("/Alternate");
  if (Ref<Clr> space = alternate ? FromObject(alternate, false) : nullptr) {
    // The stream's samples and colours have /N components, whatever stands in for the profile.
    if (space->GetType() == ClrType::kPattern ||
        (components != 0 && space->GetNComponents() != components)) {
      RaiseMalformed();
    }
    return space;
  }
  // A missing /N reads as 0 and ends here, as does 2, which no device space has.
  if (!IsDeviceModel(DeviceModelOf(components))) RaiseMalformed();
  return CLR_GetDeviceSpace(components);
}

// The resources have the say when there are any; the setting is asked only without them.
bool PdfColorSpaceReader::BlocksIcc() const {
  return resources_ ? resources_->BlocksIcc() : ini_GetBool("PdfBlockICC", false);
}

DefaultColorSpaces::DefaultColorSpaces(const PdfRes& resources) {
  PdfDictionary* dictionary = resources.GetDictionary();
  PdfDictionary* named = dictionary ? dictionary->GetDictionary("/ColorSpace") : nullptr;
  if (!named) return;
  // All are read before the first is installed, because reading may raise.
  std::array<Ref<Clr>, kDeviceModels.size()> spaces;
  for (size_t i = 0; i < spaces.size(); ++i) {
    const std::string_view name = kDeviceSpaces[i].default_name;
    if (named->Find(name)) spaces[i] = PdfRes::ColorSpaceByName(&resources, name);
  }
  for (size_t i = 0; i < spaces.size(); ++i) {
    const ColorModel model = kDeviceSpaces[i].model;
    // A default that does not fit is passed over without an error, such as a /DefaultRGB with four
    // components, and the device space stays as it is.
    if (!spaces[i] || spaces[i]->GetType() == ClrType::kPattern) continue;
    if (spaces[i]->GetNComponents() != ComponentsOf(model)) continue;
    manager_ = &ColorMgr::Current();
    // What was installed before is kept for the destructor. Models that were not replaced leave
    // their entry empty.
    replaced_[i] = manager_->ReplaceDeviceSpace(model, spaces[i]);
  }
}

// Restores through the manager that was changed, even if another is current by now. Nested objects
// must go in reverse order, so that each puts back what it found.
DefaultColorSpaces::~DefaultColorSpaces() {
  for (size_t i = 0; i < replaced_.size(); ++i) {
    if (replaced_[i]) manager_->ReplaceDeviceSpace(kDeviceSpaces[i].model, *replaced_[i]);
  }
}

}  // namespace veltrip
