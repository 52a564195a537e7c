/*
 * Builds page devices as arrays of PostScript values, where a key's row in the table is also the
 * index of its value. New runs the initial text of each row, and With copies the array and checks
 * each known entry of a request against the types that its row allows. Get and ToDict read the
 * values back by key name. The last two functions fetch BeginPage and EndPage from a device and
 * run them with their operands already pushed; a locked device has neither, so nothing runs for
 * it.
 */
#include "ps/graphics/page_dev.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>

#include "runtime/scope.h"

namespace veltrip {
namespace {

// Each kind is one bit, so a row of the table can allow several by combining them.
enum Allowed : unsigned {
  kNull = 1 << 0,
  kInteger = 1 << 1,
  kReal = 1 << 2,
  kBoolean = 1 << 3,
  kName = 1 << 4,
  kString = 1 << 5,
  kArray = 1 << 6,
  kProcedure = 1 << 7,
  kDict = 1 << 8,
  kPair = 1 << 9,  // an array of two numbers
};

struct Key {
  std::string_view name;
  unsigned allowed;
  std::string_view initial;  // a program that leaves the default
};

// Lookups go by name, so the order of rows is free, but their number must match kKeyCount: a
// surplus row does not compile, while a lacking one would leave an empty row at the end. A row
// that allows kDict allows nothing else and starts as a dictionary, which With relies on when it
// merges.
constexpr std::array<Key, PageDev::kKeyCount> kKeys = {{
    {"PageSize", kPair, "[792 792]"},
    {"MediaColor", kString | kNull, "null"},
    {"MediaWeight", kInteger | kReal | kNull, "null"},
    {"MediaType", kString | kNull, "null"},
    {"InputAttributes", kDict, "<< >>"},
    {"ManualFeed", kBoolean, "false"},
    {"ImagingBBox", kArray | kNull, "null"},
    {"OutputType", kString | kNull, "null"},
    {"OutputAttributes", kDict, "<< >>"},
    {"NumCopies", kInteger | kNull, "null"},
    {"Collate", kBoolean, "false"},
    {"Duplex", kBoolean, "false"},
    {"Tumble", kBoolean, "false"},
    {"OutputFaceUp", kBoolean, "false"},
    {"Jog", kInteger, "0"},
    {"Separations", kBoolean, "false"},
    {"HWResolution", kArray, "[400 400]"},
    {"Margins", kArray, "[0 0]"},
    {"NegativePrint", kBoolean, "false"},
    {"MirrorPrint", kBoolean, "false"},
    {"Orientation", kInteger, "0"},
    {"CutMedia", kInteger, "0"},
    {"AdvanceMedia", kInteger, "0"},
    {"AdvanceDistance", kInteger, "0"},
    {"Policies", kDict, "<< >>"},
    {"Install", kProcedure, "{}"},
    {"BeginPage", kProcedure, "{//pop}"},
    // Built, so that the procedure holds the value true where `//true` would give the operator.
    {"EndPage", kProcedure, "[/pop load /pop load true] cvx"},
    {"OutputDevice", kName | kString, "/Veltrisan-PSI"},
    {"ProcessColorModel", kName | kNull, "null"},
    {"DeviceRenderingInfo", kDict, "<< /VirtualColorDevice << >> >>"},
}};

// The length is tested first, so that elements 0 and 1 are read only when they exist.
bool IsPair(const PsObject& value) {
  return value.IsArray() && value.Length() == 2 && value.At(0).IsNumber() && value.At(1).IsNumber();
}

// One matching kind is enough. For MediaWeight, 75 passes as an integer and null passes as null,
// but a string matches no allowed bit and fails.
bool IsAllowed(const PsObject& value, unsigned allowed) {
  const std::pair<Allowed, bool> tests[] = {
      {kNull, value.IsNull()},       {kInteger, value.IsInteger()},     {kReal, value.IsReal()},
      {kBoolean, value.IsBoolean()}, {kName, value.IsName()},           {kString, value.IsString()},
      {kArray, value.IsArray()},     {kProcedure, value.IsProcedure()}, {kDict, value.IsDict()},
      {kPair, IsPair(value)}};
  return std::ranges::any_of(tests,
                             [&](auto test) { return (allowed & test.first) && test.second; });
}

// kKeyCount for an unknown key.
size_t IndexOf(std::string_view key) {
  // A failed search gives the end of the table, whose offset is kKeyCount.
  return std::ranges::find(kKeys, key, &Key::name) - kKeys.begin();
}

// The sheet that the host gives the page, in whole points as a printer takes it, so that the page
// set-up of a job that asks for that sheet changes nothing.
std::optional<PsObject> SheetOf(PsiContext& ctx) {
  // A sheet of 611.9 by 792.2 becomes 612 by 792.
  const GxPoint sheet = {std::round(ctx.page.sheet.x), std::round(ctx.page.sheet.y)};
  // Written as a negated conjunction so that NaN, which fails every comparison, is refused too. A
  // side of 0.4 rounds to 0 and is also refused, and this must come before the casts to int32_t.
  if (!(sheet.x >= 1 && sheet.y >= 1 && sheet.x <= INT32_MAX && sheet.y <= INT32_MAX)) {
    return std::nullopt;
  }
  const PsObject sides[] = {PsObject::Integer(static_cast<int32_t>(sheet.x)),
                            PsObject::Integer(static_cast<int32_t>(sheet.y))};
  return ctx.vm.NewArray(sides);
}

}  // namespace

Ref<PageDev> PageDev::New(PsiContext& ctx) {
  // Arrays, dictionaries and procedures made by the initial texts, and the sheet array below, are
  // allocated while global mode is off; the old mode returns on leaving.
  const ScopedValue<bool> local(ctx.vm.modes.global, false);
  Values values;
  std::ranges::transform(kKeys, values.begin(), [&](const Key& key) {
    // Each text must leave exactly one object on the operand stack, which is popped at once as the
    // value for that row.
    ctx.exec.ExecuteText(key.initial);
    return ctx.operands.PopObject();
  });
  // Without a usable sheet, PageSize keeps the value from its row.
  if (const std::optional<PsObject> sheet = SheetOf(ctx)) values[IndexOf("PageSize")] = *sheet;
  return Make<PageDev>(values, false);
}

Ref<PageDev> PageDev::With(const PsDict& request) const {
  if (locked_) return NewLocked();
  Values values = values_;
  for (const PsDictEntry& entry : request.Entries()) {
    // A key that is not a name is treated like an unknown one and skipped.
    const size_t index = entry.key.IsName() ? IndexOf(entry.key.AsText()) : kKeyCount;
    if (index == kKeyCount) continue;
    if (!IsAllowed(entry.value, kKeys[index].allowed)) ERR_Raise(PSE::configurationerror);
    if (!entry.value.IsDict()) {
      values[index] = entry.value;
    } else if (!entry.value.Equals(values[index])) {
      // Entries absent from the request stay as they were. The slot goes on holding the same
      // dictionary, and a request that passes that very dictionary back has nothing to copy.
      values[index].AsDict().CopyEntries(entry.value.AsDict());
    }
  }
  return Make<PageDev>(values, false);
}

// When either side is locked the answer is true without looking at the values.
bool PageDev::Equals(const PageDev& other) const {
  return locked_ || other.locked_ ||
         std::ranges::equal(values_, other.values_, &PsObject::IsSameObject);
}

const PsObject* PageDev::Get(std::string_view key) const {
  const size_t index = IndexOf(key);
  return locked_ || index == kKeyCount ? nullptr : &values_[index];
}

// A locked device gives an empty dictionary, as it has no keys to report.
PsObject PageDev::ToDict(PsVm& vm) const {
  const ScopedValue<bool> local(vm.modes.global, false);
  const PsObject dict = vm.NewDict(kKeyCount);
  if (locked_) return dict;
  for (size_t i = 0; i < kKeyCount; ++i) dict.AsDict().Put(kKeys[i].name, values_[i]);
  return dict;
}

void PSUTIL_RunBeginPage(PsiContext& ctx, const PageDev& device) {
  const PsObject* procedure = device.Get("BeginPage");
  if (!procedure) return;
  // The count is pushed now but the procedure runs later, so the calling operator must leave this
  // operand on top of the stack when it returns.
  ctx.operands.PushInt(ctx.job.showpage_count);
  ctx.exec.Push(*procedure);
}

// Runs the procedure before returning, unlike PSUTIL_RunBeginPage, because the caller needs the
// boolean it leaves. A device without the procedure answers true.
bool PSUTIL_RunEndPage(PsiContext& ctx, const PageDev& device, EndPageReason reason) {
  const PsObject* procedure = device.Get("EndPage");
  if (!procedure) return true;
  ctx.operands.PushInt(ctx.job.showpage_count);
  // The reason goes on top of the page count, so the procedure sees the reason first.
  ctx.operands.PushInt(static_cast<int32_t>(reason));
  ctx.exec.Execute(*procedure);
  return ctx.operands.PopBool();
}

}  // namespace veltrip
