/*
 * Wraps a loaded CMap block together with the byte orders of its input and output, and forwards
 * lookups to it. Blocks come by name through Named or from a stream, and the factories differ in
 * the orders and the read mode they pass on. The maps to and from Unicode are chosen by names and
 * flags in the block; uni2Map joins two tables, codes to CIDs and CIDs to Unicode. Blocks are held
 * by shared pointer, so a derived map can outlive the WideCMap it came from.
 */
#include "font/wide_cmap.h"

#include <algorithm>
#include <utility>

#include "font/charset.h"
#include "font/code_map_loader.h"
#include "font/unit_maps.h"
#include "runtime/text.h"

namespace veltrip {
namespace {

using enum UnitOrder;

// Codes, through a CMap if there is one, to CIDs and on to native Unicode. The large table for the
// second step is not read until it is needed; without it the CIDs themselves are the result.
class uni2Map final : public CharMap {
  GCO_CLASS(uni2Map, CharMap);

 public:
  uni2Map(CodeMapPtr codes, std::string to_unicode_name)
      : codes_(std::move(codes)), to_unicode_name_(std::move(to_unicode_name)) {}

  std::string_view GetName() const override { return to_unicode_name_; }

  size_t CodeLength(std::string_view input) const override {
    // Without a CMap the input is CIDs already, one unit each.
    return codes_ ? codes_->CodeLength(input) : kUnitSize;
  }

  void Convert(std::string_view input, std::string& output) const override {
    // The outer optional tells whether loading was tried, the pointer inside it whether that
    // succeeded. A missing table is thus looked for once and not at every call.
    if (!to_unicode_) to_unicode_ = CodeMap_Load(to_unicode_name_);
    // Declared outside the branch because input is made to view it and is read again in the second
    // step.
    std::string cids;
    if (codes_) {
      codes_->Convert(input, kProper, kProper, cids);
      input = cids;
    }
    if (*to_unicode_) {
      (*to_unicode_)->Convert(input, kProper, kNative, output);
    } else {
      output += Encoding_SwapBytes16(input);
    }
  }

 private:
  CodeMapPtr codes_;
  std::string to_unicode_name_;
  // Mutable because Convert is const and fills it on first use.
  mutable std::optional<CodeMapPtr> to_unicode_;
};

Ref<WideCMap> Named(std::string_view name, UnitOrder input_order, UnitOrder output_order) {
  WideCMap::Class();  // whose end frees the loaded blocks
  CodeMapPtr block = CodeMap_Load(name);
  // A failed load must end here as null, since the methods of WideCMap use block_ without a test.
  return block ? Make<WideCMap>(std::move(block), input_order, output_order) : nullptr;
}

Ref<WideCMap> ReadToUnicode(FFs& stream, CMapMode mode) {
  WideCMap::Class();
  CodeMapPtr block = CodeMap_Read(stream, mode, nullptr);
  // The reader marks such a map in its charset field, and it is dropped before a WideCMap is made
  // of it.
  if (block->charset == charset::kUnusable) return nullptr;
  return Make<WideCMap>(std::move(block), kProper, kNative);
}

}  // namespace

WideCMap::WideCMap(CodeMapPtr block, UnitOrder input_order, UnitOrder output_order)
    : block_(std::move(block)), input_order_(input_order), output_order_(output_order) {}

void WideCMap::FactoryDone() { CodeMap_FreeAll(); }

Ref<WideCMap> WideCMap::New(std::string_view name) { return Named(name, kProper, kProper); }

Ref<WideCMap> WideCMap::NewNative(std::string_view name) { return Named(name, kProper, kNative); }

Ref<WideCMap> WideCMap::FromStream(FFs& stream, const WideCMap* parent) {
  Class();
  // Hands on the parent's block, or a null one when there is no parent.
  CodeMapPtr block = CodeMap_Read(stream, CMapMode::kCodeToCid, parent ? parent->block_ : nullptr);
  return Make<WideCMap>(std::move(block), kProper, kProper);
}

Ref<WideCMap> WideCMap::FromStreamWide(FFs& stream) {
  return ReadToUnicode(stream, CMapMode::kToUnicodeWide);
}

Ref<WideCMap> WideCMap::FromStreamBytes(FFs& stream) {
  return ReadToUnicode(stream, CMapMode::kToUnicodeBytes);
}

Ref<WideCMap> WideCMap::OverrideUtf16() { return Named("Override-UTF16", kNative, kNative); }

Ref<WideCMap> WideCMap::SymbolUtf16() { return Named("Symbol-UTF16", kNative, kNative); }

Ref<WideCMap> WideCMap::ZapfDingbatsUtf16() {
  return Named("ZapfDingbats-UTF16", kNative, kNative);
}

std::string_view WideCMap::GetName() const { return block_->name; }

size_t WideCMap::CodeLength(std::string_view input) const {
  // The factories with native input take UTF-16, read one unit at a time; for proper input the
  // CMap itself decides the length.
  return input_order_ == kNative ? kUnitSize : block_->CodeLength(input);
}

void WideCMap::Convert(std::string_view input, std::string& output) const {
  block_->Convert(input, input_order_, output_order_, output);
}

Ref<CharMap> WideCMap::GetCodeToUnicodeMap() const {
  // Codes that are not Unicode need both steps, and the table for the second is left to the first
  // Convert.
  if (!block_->unicode_codes) return Make<uni2Map>(block_, block_->to_unicode_name);
  // The codes are Unicode already, so just their form changes, and the name tells which it is:
  // "UniJIS-UTF8-H" gets Utf8Map, while "UniGB-UCS2-H" falls through to the byte swap.
  if (Contains(block_->name, "UTF8")) return Utf8Map::New();
  if (Contains(block_->name, "UTF32")) return Utf32Map::New(true);
  return ProperToNativeMap::New();
}

Ref<CharMap> WideCMap::GetValueToUnicodeMap() const {
  // The values are the input here, so a null CMap leaves out the first step.
  return Make<uni2Map>(nullptr, block_->to_unicode_name);
}

Ref<CharMap> WideCMap::GetFromUnicodeMap() const {
  if (block_->unicode_codes) return NativeToProperMap::New();
  // Unlike the two maps above, this one loads at once, so a failed load shows as null.
  return Named(block_->from_unicode_name, kNative, kProper);
}

int WideCMap::GetCharset() const { return block_->charset; }

bool WideCMap::IsVertical() const { return block_->vertical; }

size_t WideCMap::GetMappingCount() const { return block_->MappingCount(); }

std::optional<CodeTable> WideCMap::GetByteTable() const { return block_->single_byte_map; }

bool WideCMap::IsIdentityUCS() const { return block_->IsIdentityUCS(); }

size_t WideCMap::GetMultiUnitCount() const { return block_->MultiUnitCount(); }

std::u16string WideCMap::LookupMultiUnit(uint32_t code) const {
  return block_->FindMultiUnit(code);
}

}  // namespace veltrip
