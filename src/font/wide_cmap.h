// A CMap or encoding file as a character map: codes of one to four bytes to CIDs or to Unicode.
// Those loaded by name are read once and shared by all threads.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "font/builtin_encodings.h"
#include "font/char_map.h"

namespace veltrip {

class FFs;
struct CodeMapBlock;

class WideCMap final : public CharMap {
  GCO_CLASS(WideCMap, CharMap);

 public:
  // By name, from the search path or the encoding folder. Null when it is missing or broken, or the
  // name is not a plain one. New writes proper units, NewNative native ones.
  static Ref<WideCMap> New(std::string_view name);
  static Ref<WideCMap> NewNative(std::string_view name);

  // These raise SyntaxError or RangeCheck for a broken CMap.
  // Codes to proper CIDs. `parent` serves when the CMap itself has no usecmap.
  static Ref<WideCMap> FromStream(FFs& stream, const WideCMap* parent = nullptr);
  // A ToUnicode CMap, for multi-byte and for single-byte codes; it writes native units. Null when
  // it maps mostly to replacement characters.
  static Ref<WideCMap> FromStreamWide(FFs& stream);
  static Ref<WideCMap> FromStreamBytes(FFs& stream);

  // Native UTF-16 to the native units that a device's fonts expect; null without their files.
  static Ref<WideCMap> OverrideUtf16();
  static Ref<WideCMap> SymbolUtf16();
  static Ref<WideCMap> ZapfDingbatsUtf16();

  WideCMap(std::shared_ptr<const CodeMapBlock> block, UnitOrder input_order,
           UnitOrder output_order);

  std::string_view GetName() const override;
  size_t CodeLength(std::string_view input) const override;
  // A code that is not mapped gives the first notdef value, or 0xFFFF.
  void Convert(std::string_view input, std::string& output) const override;

  // This map's input codes to native UTF-16. It loads its table when it is first used.
  Ref<CharMap> GetCodeToUnicodeMap() const;
  // This map's proper output values to native UTF-16, loaded in the same way.
  Ref<CharMap> GetValueToUnicodeMap() const;
  // Native UTF-16 to proper CIDs, or to proper codes when those are Unicode; may be null.
  Ref<CharMap> GetFromUnicodeMap() const;

  // One of the charset values.
  int GetCharset() const;
  // Whether the CMap says /WMode 1.
  bool IsVertical() const;
  size_t GetMappingCount() const;
  // The value of each single-byte code, 0 where it has none; nothing when no such code is mapped.
  std::optional<CodeTable> GetByteTable() const;
  bool IsIdentityUCS() const;
  size_t GetMultiUnitCount() const;
  // The units of a code that stands for several; otherwise empty.
  std::u16string LookupMultiUnit(uint32_t code) const;

 private:
  static void FactoryDone();

  std::shared_ptr<const CodeMapBlock> block_;
  UnitOrder input_order_ = UnitOrder::kProper;
  UnitOrder output_order_ = UnitOrder::kProper;
};

}  // namespace veltrip
